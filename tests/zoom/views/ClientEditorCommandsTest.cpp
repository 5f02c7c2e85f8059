#include "EditorViewSupport.h"

#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"

namespace
{
using namespace views_test;

/** The product's client window on the desktop, following the device manager: opening a pedal brings
    its editor view. */
class ClientOnPedal : public EditorViewOnPedal
{
protected:
    void TearDown() override
    {
        if (client != nullptr)
        {
            client->removeFromDesktop();
            client.reset();
        }
        EditorViewOnPedal::TearDown();
    }

    bool openG3nInClient()
    {
        client = std::make_shared<PlimClientWnd> (manager);
        if (! client->initialise())
            return false;
        client->addToDesktop (0);
        client->setVisible (true);
        client->toFront (true);

        pedal = &*pedals.emplace_back (kz::emulator::makeZxnLivePedal (
            *ports, kz::emulator::ZxnModel::byId ("zg3n"), catalogue ("effects-zxn.xml"), {}, &zxnActions, &zxnProtocol));
        zxnProtocol->getFiles().fillForModel (kz::emulator::ZxnModel::byId ("zg3n"), catalogue ("effects-zxn.xml"));
        scan();
        manager->openDevice (0);

        if (! waitForOpen ("Zoom G3n") ||
            ! kz::test::waitUntil ([this] { return client->getShownPedalEditor() != nullptr; }, 10000))
            return false;

        view = client->getShownPedalEditor();
        device = manager->getDevice();
        return waitForShownCell();
    }

    bool perform (juce::CommandID id) { return client->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    bool pasteEnabled()
    {
        juce::ApplicationCommandInfo paste (CommandIDs::pastePatch);
        client->getCommandInfo (CommandIDs::pastePatch, paste);
        return (paste.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    }

    std::shared_ptr<PlimClientWnd> client;
};
} // namespace

TEST_F (ClientOnPedal, AnOpenedPedalGetsItsEditorViewAndCopyEnablesPaste)
{
    ASSERT_TRUE (openG3nInClient());
    EXPECT_EQ (view->getDevice(), device);
    EXPECT_FALSE (pasteEnabled());

    EXPECT_TRUE (perform (CommandIDs::copyPatch));
    EXPECT_TRUE (pasteEnabled()) << "enabled for the rest of the view's life";
    EXPECT_TRUE (clipboardText.contains ("Device cell: " + device->getCellLabel (device->getCurrentCell())));
    EXPECT_TRUE (PlimMain::getInstance()->hasClipboardPatch());
}

TEST_F (ClientOnPedal, NextAndPrevPatchMoveAlongTheCellsButNotPastTheFirst)
{
    ASSERT_TRUE (openG3nInClient());
    ASSERT_TRUE (pressCell (0));
    pedal->getTraffic().clear();

    EXPECT_TRUE (perform (CommandIDs::prevPatch));
    kz::test::pump (600);
    EXPECT_EQ (programChanges(), 0) << "no cell before the first";

    EXPECT_TRUE (perform (CommandIDs::nextPatch));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == 1; }, 10000));
    kz::test::pump (500);

    EXPECT_TRUE (perform (CommandIDs::prevPatch));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == 0; }, 10000));
}

TEST_F (ClientOnPedal, RevertAndApplyCommandsActOnTheShownEditor)
{
    ASSERT_TRUE (openG3nInClient());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const int cell = device->getCurrentCell();
    const auto stored = pedal->getCellImage (cell);
    pedal->getTraffic().clear();

    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    EXPECT_TRUE (perform (CommandIDs::revertChanges));
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), stored);

    const int loads = sent (0x28);
    turn (*findKnob());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->isPatchModified(); }));
    ASSERT_TRUE (waitForLoads (loads + 1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();
    const int stores = sent (0x45);
    EXPECT_TRUE (perform (CommandIDs::applyChanges));
    EXPECT_EQ (sent (0x45), stores + 1);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
}

TEST_F (ClientOnPedal, TheCellChoosersAnswerSavesTheEffectsSetWithoutApplyingTheCurrentCell)
{
    ASSERT_TRUE (openG3nInClient());
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    const int cell = device->getCurrentCell();
    const auto stored = pedal->getCellImage (cell);
    turn (*knob);
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();

    // Cancel does nothing.
    client->userChooseByCellSelector (-1, CommandIDs::saveEffectsSetAsPreset);
    kz::test::pump (200);
    EXPECT_TRUE (view->getModified());

    const int stores = sent (0x45);
    client->userChooseByCellSelector (cell + 6, CommandIDs::saveEffectsSetAsPreset);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == stored; }, 10000));
    kz::test::pump (300);
    EXPECT_EQ (sent (0x45), stores + 1) << "one store, into the chosen cell";
    EXPECT_NE (pedal->getCellImage (cell + 6), edited) << "the chosen cell keeps its own name";
    EXPECT_EQ (pedal->getCellImage (cell + 6), bytesOf (device->getCellData (cell + 6)));
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_FALSE (view->getModified());
}

TEST_F (ClientOnPedal, RestoreBackupSuspendsTheEditorUntilTheRequestEnds)
{
    ASSERT_TRUE (openG3nInClient());
    EXPECT_TRUE (perform (CommandIDs::restoreBackup));
    EXPECT_TRUE (view->isRefreshSuspended());

    ASSERT_EQ (dialogs->callbacks.size(), 1u) << "the backup file is asked for";
    EXPECT_TRUE (dialogs->requests[0].forOpening);

    dialogs->callbacks[0] (cmn::FileURL());
    kz::test::pump (100);
    EXPECT_FALSE (view->isRefreshSuspended()) << "cancelled: the editors follow the pedal again";
}

TEST_F (ClientOnPedal, TheEditorCommandsDoNothingWithoutAnEditor)
{
    client = std::make_shared<PlimClientWnd> (manager);
    ASSERT_TRUE (client->initialise());

    for (auto id : { CommandIDs::cutPatch, CommandIDs::copyPatch, CommandIDs::pastePatch, CommandIDs::clearPatch,
                     CommandIDs::revertChanges, CommandIDs::applyChanges, CommandIDs::nextPatch, CommandIDs::prevPatch,
                     CommandIDs::editorMode, CommandIDs::appendEffect, CommandIDs::removeEffect,
                     CommandIDs::effectOptions })
        EXPECT_TRUE (perform (id)) << id;

    EXPECT_EQ (client->getShownPedalEditor(), nullptr);
    EXPECT_FALSE (pasteEnabled());
}

TEST_F (ClientOnPedal, APatchDownloadedForCellFiveComesIntoItsEditBufferAndApplyStoresItThere)
{
    ASSERT_TRUE (openG3nInClient());
    const int target = 5;
    ASSERT_NE (device->getCurrentCell(), target);

    // The forum client hands over a patch of the same model (cell 3's, with a description of its own)
    // and the cell the user chose for it.
    auto patch = std::make_shared<PlimPresetInfo>();
    patch->fromDeviceCell (*device, 3);
    patch->setDescription ("from the forum");
    client->takeDownloadedPatch = [patch] { return PlimClientWnd::DownloadedPatch{ target, patch }; };

    std::vector<juce::MemoryBlock> memoryBefore;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        memoryBefore.push_back (pedal->getCellImage (cell));

    EXPECT_TRUE (perform (CommandIDs::installDownloadedPatch));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target && view->getModified(); }, 10000));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == bytesOf (device->getCellData (target)); }));
    EXPECT_EQ (device->getPresetDescription (target), "from the forum");
    EXPECT_EQ (pedal->getCellImage (target), memoryBefore[(size_t)target]) << "nothing is stored before Apply";

    EXPECT_TRUE (perform (CommandIDs::applyChanges));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getCellImage (target) == bytesOf (device->getCellData (target)); }, 10000));
    kz::test::pump (300);
    EXPECT_FALSE (view->getModified());
    EXPECT_NE (pedal->getCellImage (target), memoryBefore[(size_t)target]);

    // Only the chosen cell changed in the pedal's memory.
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        if (cell != target)
        {
            EXPECT_EQ (pedal->getCellImage (cell), memoryBefore[(size_t)cell]) << "cell " << cell;
        }
}
