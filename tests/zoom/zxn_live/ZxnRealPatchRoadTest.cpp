#include "ZxnLiveFixture.h"

#include "cmn/app/MessageBoxes.h"
#include "support/TestSupport.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimFileManager.h"

namespace zxn_live_test
{
namespace
{
    int int32At (const Bytes& bytes, size_t at) { return (int)juce::ByteOrder::littleEndianInt (bytes.data() + at); }

    /** Answers every question with OK and keeps the texts shown. */
    struct AnsweringBoxes : cmn::MessageBoxPresenter
    {
        void present (const cmn::MessageBoxRequest& r) override
        {
            texts.add (r.text);
            if (r.onResult)
                r.onResult (1);
        }

        juce::StringArray texts;
    };

    /** Answers every file dialog with one file. */
    struct FixedDialogs : FileDialogPresenter
    {
        void browse (const FileDialogRequest&, Callback callback) override { callback (answer); }
        cmn::FileURL answer;
    };

    class ZxnRealPatchRoad : public ZxnLiveFixture
    {
    protected:
        void SetUp() override
        {
            ZxnLiveFixture::SetUp();
            cmn::MessageBoxPresenter::set (boxes);
            FileDialogPresenter::set (dialogs);
        }

        void TearDown() override
        {
            if (second != nullptr)
                second->close();
            ZxnLiveFixture::TearDown();
            FileDialogPresenter::set (nullptr);
            cmn::MessageBoxPresenter::set (nullptr);
        }

        /** A second pedal of the model whose cells all hold the empty patch, opened with every cell read. */
        void openSecond (const ZxnModel& model)
        {
            secondPedal = kz::emulator::makeZxnLivePedal (*ports, model, shippedCatalogue(), clock, nullptr, nullptr,
                                                          "ZOOM SECOND");
            const auto empty = ZxnPatchImage::emptyPatch (model).encode (model.patchDataSize);
            for (int cell = 0; cell < secondPedal->getNumCells(); ++cell)
                secondPedal->setCellImage (cell, juce::MemoryBlock (empty.data(), empty.size()));

            second = createZxNModel (manager.get(), model.subType, "Second Pedal");
            second->setPortSystem (ports);
            second->setClock (clock);
            const auto opened = manager->opened.size();
            ASSERT_EQ (second->open (ports->getOutputNames().indexOf ("ZOOM SECOND"),
                                     ports->getInputNames().indexOf ("ZOOM SECOND"), false),
                       "");
            ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->opened.size() > opened; }, 60000));
            ASSERT_EQ (manager->opened.back().error, "");
            second->stopTimer();
        }

        void runRoad (const char* modelId);

        std::shared_ptr<AnsweringBoxes> boxes = std::make_shared<AnsweringBoxes>();
        std::shared_ptr<FixedDialogs> dialogs = std::make_shared<FixedDialogs>();
        std::unique_ptr<kz::emu::PedalEmulator> secondPedal;
        std::shared_ptr<ZxNDevice> second;
        kz::test::TempFolder folder;
    };
} // namespace

/** Reads every cell of a pedal of the model holding real patches, edits one parameter on the pedal's edit
    buffer, stores, backs up and restores into a second pedal: every other byte of every cell is what the pedal
    started with. */
void ZxnRealPatchRoad::runRoad (const char* modelId)
{
    {
        const auto& model = ZxnModel::byId (modelId);
        const auto real = kz::emulator::ZxnPatchMemory::realPatches (model);
        ASSERT_GE (real.size(), 5u);

        open (modelId);
        const auto numCells = pedal->getNumCells();
        std::vector<Bytes> original;
        for (int cell = 0; cell < numCells; ++cell)
            original.push_back (pedalImage (cell));
        ASSERT_EQ (original[0], real[0].image) << "the pedal holds the real patches";

        // Every cell read is the pedal's own image.
        for (int cell = 0; cell < numCells; ++cell)
            ASSERT_EQ (deviceImage (cell), original[(size_t)cell]) << "cell " << cell;

        // One parameter of the second effect of cell 0 (an amplifier or a filter) changed in the editor and on
        // the pedal's edit buffer, then stored.
        PlimEffectInfoSet set;
        int selected = 0;
        device->getPresetEffects (0, set, &selected);
        ASSERT_GE (set.effects.size(), 2u);
        const auto& edited = set.effects[1];
        ASSERT_GE (edited->getNumParams(), 1);
        const auto value = edited->getParamValue (0) == 1 ? 2 : 1;
        edited->setParamValue (0, value);
        ASSERT_TRUE (device->setPresetEffects (0, set, 1));

        const auto position = set.effects[0]->getSlots(); // the chain position of the second effect
        EXPECT_EQ (device->sendParameter (position, 0, value), "");
        settle();
        device->storeCurrentCell (false);
        settle();
        EXPECT_EQ (device->getLastStoreError(), "");

        // What the edit must change: parameter 1 of the second effect's first record, nothing else.
        auto expected = original;
        {
            auto& image = expected[0];
            const auto n = (size_t)int32At (image, 12);
            size_t at = 36 + 4 * n;
            at += 8 + (size_t)int32At (image, at + 4);
            at += 8 + (size_t)int32At (image, at + 4);
            const auto record = at + 8 + 24 * (size_t)position;
            const auto bits = ZxnPatchImage::paramBits (0);
            ZxnPatchImage::setBits (image.data() + record, bits.first, bits.second, (juce::uint32)value);
        }
        ASSERT_NE (expected[0], original[0]);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), expected[0]) << "the pedal's edit buffer";
        EXPECT_EQ (deviceImage (0), expected[0]);

        for (int cell = 0; cell < numCells; ++cell)
            ASSERT_EQ (pedalImage (cell), expected[(size_t)cell]) << "cell " << cell;

        // Backed up, and restored into a second pedal.
        const auto backup = folder.get().getChildFile (juce::String ("pedal.") + device->getModelId() + "_Backup");
        dialogs->answer = cmn::FileURL (backup);
        device->getFileManager()->createBackup();
        ASSERT_TRUE (backup.existsAsFile()) << boxes->texts.joinIntoString ("\n");

        openSecond (model);
        const auto runs = runner->runs.size();
        second->getFileManager()->restoreFromFile (cmn::FileURL (backup));
        ASSERT_TRUE (
            kz::test::waitUntil ([&] { return runner->runs.size() > runs && runner->lastCompleted(); }, 120000));
        settle();

        // The restore ends once its last message is sent; the pedal takes it in a moment later.
        kz::test::waitUntil (
            [&]
            {
                for (int cell = 0; cell < numCells; ++cell)
                    if (bytesOf (secondPedal->getCellImage (cell)) != expected[(size_t)cell])
                        return false;
                return true;
            },
            10000);

        for (int cell = 0; cell < numCells; ++cell)
        {
            ASSERT_EQ (bytesOf (secondPedal->getCellImage (cell)), expected[(size_t)cell]) << "cell " << cell;
            ASSERT_EQ (bytesOf (second->getCellData (cell)), expected[(size_t)cell]) << "cell " << cell;
        }
    }
}

TEST_F (ZxnRealPatchRoad, G3nPatchesKeepEveryOtherByteThroughEditStoreBackupAndRestore) { runRoad ("zg3n"); }

TEST_F (ZxnRealPatchRoad, B1XFourPatchesKeepEveryOtherByteThroughEditStoreBackupAndRestore) { runRoad ("zb1xf"); }
} // namespace zxn_live_test
