// Classic patch images of every layout (MS-50G and MS-70CDR, MS-60B, the 1on family), read, changed and
// written back.
#include "zoom/classic/ZoomPatchData.h"
#include "zoom/classic/ZoomPatchLayout.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const int families[] = { 0x58, 0x5F, 0x61, 0x63, 0x64, 0x65, 0x66, 0x71, 0x73 };

    // The first byte is needed for the choice below; a single byte goes on with an empty image.
    if (size < 1)
        return 0;

    // The first byte makes both choices: 0x83 is 131, 131 % 9 is 5, which gives family 0x65, and
    // its top bit passes true.
    const auto family = families[data[0] % std::size (families)];
    ZoomPatchData patch (family, (data[0] & 0x80) != 0);
    auto image = std::make_shared<juce::MemoryBlock> (data + 1, size - 1);

    if (patch.setRawData (image).failed())
        return 0;

    const auto chain = patch.getChain();
    patch.setName (patch.getName() + "x");

    for (int slot = 0; slot < patch.getSlotCount(); ++slot)
        for (int p = 0; p < ZoomPatchData::getParamsPerSlot(); ++p)
            patch.setParam (slot, p, patch.getParam (slot, p));

    patch.setChain (chain, patch.getPatchValues(), 0);
    patch.writeImage();

    ZoomPatchData again (family, (data[0] & 0x80) != 0);
    // Reads a copy of the written image; the result is not compared, so only a crash counts.
    again.setRawData (std::make_shared<juce::MemoryBlock> (*patch.getRawData()));
    return 0;
}
