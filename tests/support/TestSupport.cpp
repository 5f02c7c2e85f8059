#include "support/TestSupport.h"

#include <cstdlib>

namespace kz::test
{
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (! predicate())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return predicate();

        mm->runDispatchLoopUntil (5);
    }

    return true;
}

void pump (int ms)
{
    waitUntil ([] { return false; }, ms);
}

TempFolder::TempFolder()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kz-test", {}, false);
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

ScopedConfigHome::ScopedConfigHome()
{
    if (auto* old = std::getenv ("XDG_CONFIG_HOME"))
    {
        previous = old;
        hadPrevious = true;
    }

    setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1);
}

ScopedConfigHome::~ScopedConfigHome()
{
    if (hadPrevious)
        setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");
}

juce::File saveSnapshot (juce::Component& component, const juce::String& name)
{
    juce::File dir;

    if (auto* bin = std::getenv ("KZ_TEST_BIN_DIR"))
        dir = juce::File (bin).getSiblingFile ("snapshots");
    else
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kz-snapshots");

    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");
    auto image = component.createComponentSnapshot (component.getLocalBounds());

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace kz::test
