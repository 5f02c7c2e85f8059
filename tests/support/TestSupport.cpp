/*
 * Helpers for waiting on events, isolating files and environment variables, naming tests and
 * saving pictures. Waiting runs JUCE's message loop, so posted callbacks are delivered while a
 * test waits; waitUntil and pump therefore belong on the message thread. TempFolder and
 * ScopedEnvironment undo their work in their destructors, so overlapping changes to one variable
 * must end in reverse order.
 */
#include "support/TestSupport.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kz::test
{
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    // The counter is 32 bits wide and may wrap, so the loop tests the signed difference. From
    // 0xFFFFFFF0 with 21 ms to go, end is 5 and the difference starts at -21, not yet up.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    for (;;)
    {
        if (predicate())
            return true;

        // The loop runs once more after the time is up: a process held up by a busy machine past
        // the time-out still delivers what was posted in the meantime before the last look.
        const bool timeIsUp = (juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0;
        mm->runDispatchLoopUntil (5);

        if (timeIsUp)
            return predicate();
    }
}

void pump (int ms)
{
    waitUntil ([] { return false; }, ms);
}

long threadWakeUps (const juce::String& threadName)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        // Linux keeps at most 15 bytes of a thread's name here, so a longer threadName finds
        // nothing and the result is -1. Among threads of the same name, the first one found
        // counts.
        if (task.getChildFile ("comm").loadFileAsString().trim() != threadName)
            continue;

        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    }

    return -1;
}

TempFolder::TempFolder()
{
    // mkdtemp picks a name nobody else holds and creates the folder in one step.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kz-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    // mkdtemp replaces the X's inside pattern itself, so the folder's path is read from it
    // afterwards.
    if (::mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (juce::String (pattern));
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

ScopedEnvironment::ScopedEnvironment (const char* nameToSet, const juce::File& folder)
    : ScopedEnvironment (nameToSet, folder.getFullPathName())
{
}

ScopedEnvironment::ScopedEnvironment (const char* nameToSet, const juce::String& value)
    : name (nameToSet)
{
    if (auto* old = std::getenv (name))
    {
        previous = old;
        // Kept apart from the text, because a variable set to an empty value must come back as
        // set, not be removed.
        hadPrevious = true;
    }

    ::setenv (name, value.toRawUTF8(), 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (hadPrevious)
        ::setenv (name, previous.toRawUTF8(), 1);
    else
        ::unsetenv (name);
}

std::string testName (const juce::String& text)
{
    // Signs are spelt out so that "-3" and "+3" get different names. "-3.5 dB" becomes
    // "minus_3_5_dB".
    const auto spelt = text.replace ("-", " minus ").replace ("+", " plus ");
    std::string name;
    bool gap = false;

    for (auto c : spelt)
    {
        // The limit of 128 drops accented and other non-ASCII letters, which isLetterOrDigit
        // accepts; they count as gaps.
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            // An underscore is added only when another character follows, so a run of gaps gives
            // one and none stands at either end.
            if (gap && ! name.empty())
                name += '_';
            name += (char)c;
            gap = false;
        }
        else
        {
            gap = true;
        }
    }

    return name.empty() ? "empty" : name;
}

juce::File saveSnapshot (juce::Component& component, const juce::String& name)
{
    return saveSnapshot (component.createComponentSnapshot (component.getLocalBounds()), name);
}

juce::File saveSnapshot (const juce::Image& image, const juce::String& name)
{
    juce::File dir;

    if (auto* bin = std::getenv ("KZ_TEST_BIN_DIR"))
        dir = juce::File (bin).getSiblingFile ("snapshots");
    else
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kz-snapshots");

    dir.createDirectory();
    auto file = dir.getChildFile (name + ".png");

    // Written aside and moved into place, so that a reader never sees half a picture.
    juce::TemporaryFile temp (file);
    {
        // The inner block closes the stream before the file is moved. If opening or encoding
        // fails, an empty File is returned and the earlier picture stays.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};
    }
    temp.overwriteTargetFileWithTemporary();
    return file;
}
} // namespace kz::test
