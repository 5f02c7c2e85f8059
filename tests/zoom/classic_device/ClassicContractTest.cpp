/*
 * Runs one end-to-end scenario for each classic model: the device manager finds an emulated pedal
 * on virtual ports, opens it and loads its patches, and the test then compares, edits and sends
 * patches back. SetUp attaches the pedal before openAndLoad scans, since the scan has to find it.
 * Expected values come from the pedal's own bytes, decoded and encoded on the emulator's side, so
 * an error in the program's codec cannot confirm itself. The edits build on each other: the rename
 * is still part of the image expected after the parameter change.
 */
#include "ClassicFixture.h"

#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimModelRecord.h"

using namespace classic_test;

namespace
{
/** Every classic model, scanned, opened and loaded end to end through the device manager against an
    emulated pedal holding factory patches from the shipped catalogues. */
class ClassicContract : public ClassicTest, public ::testing::WithParamInterface<PlimModel>
{
protected:
    void SetUp() override
    {
        ClassicTest::SetUp();
        const auto setup = kz::emu::PedalSetup::forModel (GetParam());
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (factoryOptions (setup.familyId)));
        manager = makeClassicManager (ports);
        manager->setIdleCheck ([] { return true; });
    }

    // The manager is null if SetUp stopped early. Otherwise scanning stops and the device closes
    // first, then the message loop runs for a while so that work posted by the closing is handled
    // while the manager still exists. The base fixture is torn down last.
    void TearDown() override
    {
        if (manager != nullptr)
        {
            manager->stopScanning();
            manager->closeDevice();
        }
        kz::test::pump (50);
        manager.reset();
        ClassicTest::TearDown();
    }

    // Returns null, which the test reports with the model's name, in three cases: the scan does
    // not list exactly this one model, the device is not connected within 30 seconds, or it is not
    // a BaseZoomDevice.
    zoom::BaseZoomDevice* openAndLoad()
    {
        manager->scanDevices();
        manager->stopScanning();
        if (manager->getDeviceNames() != juce::StringArray (PlimModelRecord::get (GetParam()).displayName))
            return nullptr;

        manager->openDevice (0);
        if (! kz::test::waitUntil ([this] { return manager->isDeviceConnected(); }, 30000))
            return nullptr;

        return dynamic_cast<zoom::BaseZoomDevice*> (manager->getDevice().get());
    }

    Bytes pedalCell (int cell) const { return bytesOf (pedal->getCellImage (cell)); }

    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    std::shared_ptr<PlimHrdwDeviceManager> manager;
};

TEST_P (ClassicContract, OpensLoadsDecodesEditsAndFollowsThePedal)
{
    const auto& row = PlimModelRecord::get (GetParam());
    const auto familyId = row.familyId;
    auto* device = openAndLoad();
    ASSERT_NE (device, nullptr) << row.displayName;

    EXPECT_EQ (device->getModelId(), row.modelId);
    EXPECT_EQ (device->getModelNumber(), row.modelNumber);
    EXPECT_EQ (device->getDeviceId(), familyId);
    ASSERT_EQ (device->getNumCells(), pedal->getNumCells());

    // Every cell decodes as the pedal wrote it, by the emulator's own reading of the bytes.
    int effectsSeen = 0;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        ASSERT_TRUE (device->isCellLoaded (cell)) << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedalCell (cell)) << cell;

        const auto expected = decodeOnPedalSide (familyId, pedalCell (cell));
        EXPECT_EQ (device->getPresetName (cell), juce::String (expected.name)) << cell;

        PlimEffectInfoSet chain;
        int selected = -1;
        device->getPresetEffects (cell, chain, &selected);
        // Must stop the test on a mismatch, because the loop below indexes expected.slots by the
        // size of chain.effects.
        ASSERT_EQ ((int)chain.effects.size(), expected.effectCount) << cell;

        for (size_t s = 0; s < chain.effects.size(); ++s)
        {
            const auto& slot = expected.slots[s];
            EXPECT_EQ (chain.effects[s]->getId(), slot.effectId) << cell << "/" << s;
            EXPECT_EQ (chain.effects[s]->getOn(), slot.onOff) << cell << "/" << s;
            for (int k = 0; k < chain.effects[s]->getNumParams() && k < 9; ++k)
                EXPECT_EQ (chain.effects[s]->getParamValue (k), slot.params[(size_t)k]) << cell << "/" << s;
            effectsSeen += slot.effectId != 0 ? 1 : 0;
        }

        if (device->hasPresetVolume())
        {
            EXPECT_EQ (chain.patchVolume, expected.volume) << cell;
        }
        if (ZoomPatchLayout::isMsFamily (familyId))
        {
            EXPECT_EQ (selected, expected.selected) << cell;
        }
    }

    // Models whose catalogue the fact tables fill carry real effects in their patches.
    if (device->getEffectFactory()->getEffects().size() > 1)
    {
        // Without this, a catalogue that decoded to nothing but effect id 0 on both sides would
        // pass all the comparisons above.
        EXPECT_GT (effectsSeen, 0);
    }

    // The poll learns the pedal's current cell.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == 0; }, 5000));

    // A name edit changes exactly the bytes the pedal's own packing gives for the new name.
    const int cell = 1;
    // The cell changes on the pedal only; the program has to learn of it through its own poll.
    pedal->setCurrentCell (cell);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == cell; }, 5000))
        << "a program change made on the pedal arrives through the poll";

    // Taken before any edit, and used as the base image for both encodes below, so bytes the edits
    // do not concern are expected unchanged.
    const auto original = pedalCell (cell);
    device->setPresetName (cell, "Lead");
    auto renamed = decodeOnPedalSide (familyId, original);
    renamed.name = "Lead";
    const auto expectedRename = renamed.encode (familyId, original);
    EXPECT_EQ (bytesOf (device->getCellData (cell)), expectedRename);
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getEditBuffer()) == expectedRename; }, 3000));

    // One parameter (or, on a model whose catalogue holds only the bypass, the patch volume).
    PlimEffectInfoSet chain;
    int selected = 0;
    device->getPresetEffects (cell, chain, &selected);
    auto edited = renamed;
    bool changed = false;
    for (size_t s = 0; s < chain.effects.size() && ! changed; ++s)
    {
        if (chain.effects[s]->getNumParams() > 1)
        {
            const auto value = chain.effects[s]->getParamValue (1);
            // Steps down from a positive value and up otherwise, so 5 becomes 4 and 0 becomes 1:
            // the value is sure to change and does not drop below zero.
            const auto newValue = value > 0 ? value - 1 : value + 1;
            chain.effects[s]->setParamValue (1, newValue);
            edited.slots[s].params[1] = newValue;
            changed = true;
        }
    }
    if (! changed)
    {
        ASSERT_TRUE (device->hasPresetVolume());
        // Picks a volume that differs from the current one: 30 becomes 31, anything else becomes
        // 30. Setting the same volume would make setPresetEffects report no change.
        chain.patchVolume = renamed.volume == 30 ? 31 : 30;
        edited.volume = chain.patchVolume;
    }

    EXPECT_TRUE (device->setPresetEffects (cell, chain, selected));
    // Encoding starts from the original bytes again, not from expectedRename. The name is still
    // included because edited was copied from renamed.
    const auto expectedEdit = edited.encode (familyId, original);
    EXPECT_EQ (bytesOf (device->getCellData (cell)), expectedEdit);
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getEditBuffer()) == expectedEdit; }, 3000));
    EXPECT_FALSE (device->setPresetEffects (cell, chain, selected)) << "the same chain again changes nothing";
}

// The suffix is the model id without its hyphens, which GoogleTest does not accept in a
// parameterised test name.
INSTANTIATE_TEST_SUITE_P (AllClassicModels, ClassicContract,
                          ::testing::Values (PlimModel::G1on, PlimModel::G1onAK, PlimModel::G1Xon, PlimModel::G1XonK,
                                             PlimModel::B1on, PlimModel::B1Xon, PlimModel::Ms50g, PlimModel::Ms60b,
                                             PlimModel::Ms70cdr),
                          [] (const ::testing::TestParamInfo<PlimModel>& info)
                          { return PlimModelRecord::get (info.param).modelId.removeCharacters ("-").toStdString(); });
} // namespace
