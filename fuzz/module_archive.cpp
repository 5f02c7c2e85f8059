// Fuzz target: the effect-module archive (a ZIP file named at build time) as the program reads modules from it.
//
// Any bytes must give either a module or one of the reader's error texts, without a crash; a module read is
// never empty and carries the name asked for.

#include "cmn/core/Utf8Text.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// Modules are asked for by catalogue names, which are text; a ZIP entry's name may be any bytes, which JUCE
// keeps as they are, and such a string breaks JUCE's own text functions.
bool isText (const juce::String& name)
{
    const auto* bytes = name.toRawUTF8();
    return cmn::Utf8Text::isValid (bytes, std::strlen (bytes));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    ZxNEffectFactory::setModuleArchiveSource (
        [&bytes] { return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (bytes, false), true); });

    // The names the archive claims to hold, and one it cannot.
    juce::StringArray names ("NOT_THERE.ZD2");
    {
        juce::ZipFile archive (new juce::MemoryInputStream (bytes, false), true);
        for (int i = 0; i < archive.getNumEntries() && names.size() < 9; ++i)
            if (const auto* entry = archive.getEntry (i); entry != nullptr && isText (entry->filename))
                names.add (entry->filename);
    }

    for (const auto& name : names)
    {
        auto effect = std::make_shared<PlimEffectInfo> (nullptr);
        effect->setFileName (name);

        juce::MemoryBlock module;
        juce::String fileName;
        const auto error = ZxNEffectFactory::readEffectModuleFile (effect, module, fileName);

        if (error.isEmpty() && (module.isEmpty() || fileName != name))
            __builtin_trap();
        // The name is compared forwards from the text's ": ": a name that is not valid UTF-8 (a ZIP entry's
        // bytes) decodes differently when read backwards from the end.
        if (error.isNotEmpty() && error.fromFirstOccurrenceOf (": ", false, false) != name)
            __builtin_trap();
    }

    ZxNEffectFactory::setModuleArchiveSource (nullptr);
    return 0;
}
