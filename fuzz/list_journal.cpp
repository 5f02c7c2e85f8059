// Fuzz target: the copy of a pedal's effect list kept in the user's data folder while the list is written.
//
// Any bytes must be read as two lists or refused, without a crash; two lists written back into a journal read
// back the same.

#include "zoom/zxn/ZxNModuleInstaller.h"

#include <cstddef>
#include <cstdint>

namespace
{
juce::MemoryBlock imageOf (const ZxNZdl::Categories& categories)
{
    ZxNZdl list (nullptr);
    list.rebuildIndex (categories);
    juce::MemoryBlock bytes;
    list.serialize (bytes);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ZxNZdl::Categories next, previous;
    if (! ZxNListJournal::parse (juce::MemoryBlock (data, size), next, previous))
        return 0;

    const auto nextImage = imageOf (next);
    const auto previousImage = imageOf (previous);
    if (nextImage.isEmpty() || previousImage.isEmpty())
        return 0;

    juce::MemoryOutputStream out;
    out.write ("KZZL", 4);
    for (const auto* image : { &nextImage, &previousImage })
    {
        out.writeInt ((int)image->getSize());
        out.write (image->getData(), image->getSize());
    }

    ZxNZdl::Categories nextAgain, previousAgain;
    if (! ZxNListJournal::parse (out.getMemoryBlock(), nextAgain, previousAgain) || imageOf (nextAgain) != nextImage ||
        imageOf (previousAgain) != previousImage)
        __builtin_trap();

    return 0;
}
