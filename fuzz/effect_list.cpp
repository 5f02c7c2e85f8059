// Fuzz target: the pedal's effect list file (FLST_SEQ.ZT2) as the program reads it.
//
// Any bytes must parse without a crash; a parsed list, copied and written back (when it fits the file), must
// read back into the same categories and entries.

#include "zoom/zxn/ZxNZdl.h"

#include <cstddef>
#include <cstdint>

namespace
{
juce::String describe (const ZxNZdl::Categories& categories)
{
    juce::String text;
    for (const auto& category : categories)
    {
        text << "[" << (int)category->id;
        for (const auto& e : category->entries)
            text << " " << e->fileName << "/" << e->version << "/" << (int)e->favourite << "/" << (int)e->installed
                 << "/" << e->effectId;
        text << "]";
    }
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream input (data, size, false);
    ZxNZdl::Categories parsed;
    if (ZxNZdl::parse (input, parsed).isNotEmpty())
        return 0;

    ZxNZdl list (nullptr);
    list.rebuildIndex (parsed);
    const auto copy = list.clone();

    juce::MemoryBlock bytes;
    if (copy->serialize (bytes).isNotEmpty())
        return 0;

    if (bytes.getSize() != (size_t)ZxNZdl::defaultFileSize)
        __builtin_trap();

    juce::MemoryInputStream again (bytes, false);
    ZxNZdl::Categories reparsed;
    if (ZxNZdl::parse (again, reparsed).isNotEmpty() || describe (reparsed) != describe (list.getCategories()))
        __builtin_trap();

    return 0;
}
