#include "ZxnTestSupport.h"

#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnWire.h"

#include "zoom/zxn/ZxNUtils.h"

#include <gtest/gtest.h>

using namespace zxn_test;

TEST (ZxnPatchMemory, EmulatedPedalHoldsFactoryPatchesTheProductReads)
{
    const auto shipped = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml");
    const auto& model = ZxnModel::byId ("zg3n");
    kz::emulator::ZxnPatchMemory memory (model, shipped);

    VirtualMidiPortSystem ports;
    auto setup = kz::emu::PedalSetup::forModel (PlimModel::G3n);
    setup.numCells = model.numPatches;
    kz::emu::PedalEmulator pedal (ports, setup);
    memory.loadInto (pedal);

    TestHost host (model, std::make_shared<TestFactory> (shipped, 0xF00, 0x200));
    juce::StringArray names;

    for (int cell = 0; cell < pedal.getNumCells(); ++cell)
    {
        const auto block = pedal.getCellImage (cell);
        const Bytes image (static_cast<const juce::uint8*> (block.getData()),
                           static_cast<const juce::uint8*> (block.getData()) + block.getSize());
        ASSERT_EQ ((int)image.size(), model.patchDataSize) << cell;

        ZxNPatchData patch (&host);
        ASSERT_EQ (patch.setRawData (rawOf (image)), "") << cell;
        names.addIfNotAlreadyThere (patch.getName());
        EXPECT_LE (patch.getUnits().size(), 3u);

        // On the wire the image travels packed and guarded by its CRC; both sides agree on both.
        const auto packed = kz::emulator::ZxnWire::pack (image);
        const auto unpacked = ZxNUtils::unpack7Bit (packed.data(), (int)packed.size());
        ASSERT_EQ (unpacked.getSize(), image.size());
        EXPECT_EQ (ZxNUtils::crc32 (static_cast<const juce::uint8*> (unpacked.getData()), (unsigned)unpacked.getSize()),
                   kz::emulator::ZxnWire::crc (image));
    }

    EXPECT_EQ (names.size(), pedal.getNumCells()) << "every cell holds its own patch";
}

TEST (ZxnPatchMemory, ModelWithoutCatalogueEffectsHoldsEmptyPatches)
{
    const auto& model = ZxnModel::byId ("zg1f");
    kz::emulator::ZxnPatchMemory memory (model, juce::File (KZ_ZXN_FIXTURES).getChildFile ("missing.xml"));
    EXPECT_TRUE (memory.getEffects().empty());

    const auto images = memory.factoryImages (2);
    ASSERT_EQ (images.size(), 2u);
    EXPECT_EQ (images[0], ZxnPatchImage::emptyPatch (model).encode (model.patchDataSize));
}
