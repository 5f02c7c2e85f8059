/*
 * Checks that the patches loaded into the emulated pedal are understood alike by the emulator and
 * the product. Each cell's image goes through the emulator's decoder and then through the
 * product's patch class, and both have to write back the same bytes. The image is then packed by
 * one side and unpacked by the other, as for a transfer. Host and factory come from the shared
 * test support and use the same catalogue file as the patch memory.
 */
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

    struct Case
    {
        const char* id;
        PlimModel model;
        juce::uint32 mask, level;
        size_t realPatches;
    };

    // The last number is how many real patches the model has, and it decides which branch below
    // runs. zg3n has 8, so cells 0 to 7 are compared with real images; zb1xf has 5, so cells 5 to
    // 7 are checked as the emulator's own; zb3n has none, so 0 to 7 are.
    for (const auto& c : { Case{ "zg3n", PlimModel::G3n, 0xF00, 0x200, 8 },
                           Case{ "zb1xf", PlimModel::B1XFour, 0xF0000000, 0x10000000, 5 },
                           Case{ "zb3n", PlimModel::B3n, 0xF000, 0x2000, 0 } })
    {
        SCOPED_TRACE (c.id);
        const auto& model = ZxnModel::byId (c.id);
        kz::emulator::ZxnPatchMemory memory (model, shipped);
        const auto real = kz::emulator::ZxnPatchMemory::realPatches (model);
        ASSERT_EQ (real.size(), c.realPatches);

        VirtualMidiPortSystem ports;
        auto setup = kz::emu::PedalSetup::forModel (c.model);
        // The cell count goes into the setup before the pedal is built from it, which gives one
        // cell for each patch of the model.
        setup.numCells = model.numPatches;
        kz::emu::PedalEmulator pedal (ports, setup);
        memory.loadInto (pedal);

        TestHost host (model, std::make_shared<TestFactory> (shipped, c.mask, c.level));
        juce::StringArray names;

        for (int cell = 0; cell < pedal.getNumCells(); ++cell)
        {
            SCOPED_TRACE (cell);
            const auto block = pedal.getCellImage (cell);
            const Bytes image (static_cast<const juce::uint8*> (block.getData()),
                               static_cast<const juce::uint8*> (block.getData()) + block.getSize());
            ASSERT_EQ ((int)image.size(), model.patchDataSize);

            // The emulator's own reader takes every bit of a patch, real or its own.
            ZxnPatchImage read;
            ASSERT_TRUE (read.decode (image));
            EXPECT_EQ (read.encode (model.patchDataSize), image);

            if ((size_t)cell < real.size())
            {
                EXPECT_EQ (image, real[(size_t)cell].image) << "the real patches come first, byte for byte";
            }
            else if (cell < 8)
            {
                // The emulator's own patches have what real ones have.
                EXPECT_FALSE (read.secondText.empty());
                ASSERT_FALSE (read.units.empty());
                EXPECT_EQ (read.units[0].width, 2);
                EXPECT_NE (read.units[0].spare, 0);
            }

            ZxNPatchData patch (&host);
            ASSERT_EQ (patch.setRawData (rawOf (image)), "");
            names.add (patch.getName());
            // writeImage comes before imageOf so that the comparison sees what the patch wrote,
            // not merely the bytes handed to setRawData.
            ASSERT_TRUE (patch.writeImage());
            EXPECT_EQ (imageOf (patch), image) << "the product writes it back unchanged";

            // On the wire the image travels packed and guarded by its CRC; both sides agree on both.
            const auto packed = kz::emulator::ZxnWire::pack (image);
            const auto unpacked = ZxNUtils::unpack7Bit (packed.data(), (int)packed.size());
            ASSERT_EQ (unpacked.getSize(), image.size());
            EXPECT_EQ (
                ZxNUtils::crc32 (static_cast<const juce::uint8*> (unpacked.getData()), (unsigned)unpacked.getSize()),
                kz::emulator::ZxnWire::crc (image));
        }

        // The comparison is case-sensitive (false). Two cells with the same name would leave fewer
        // names than cells.
        names.removeDuplicates (false);
        EXPECT_EQ (names.size(), pedal.getNumCells()) << "every cell holds its own patch";
    }
}

TEST (ZxnPatchMemory, ModelWithoutCatalogueEffectsHoldsEmptyPatches)
{
    const auto& model = ZxnModel::byId ("zg1f");
    kz::emulator::ZxnPatchMemory memory (model, juce::File (KZ_ZXN_FIXTURES).getChildFile ("missing.xml"));
    EXPECT_TRUE (memory.getEffects().empty());

    // Without effects the memory still gives as many images as asked for, and the first is the
    // model's encoded empty patch.
    const auto images = memory.factoryImages (2);
    ASSERT_EQ (images.size(), 2u);
    EXPECT_EQ (images[0], ZxnPatchImage::emptyPatch (model).encode (model.patchDataSize));
}
