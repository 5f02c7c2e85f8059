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

        pedal = &*pedals.emplace_back (kz::emulator::makeZxnLivePedal (*ports, kz::emulator::ZxnModel::byId ("zg3n"),
                                                                       catalogue ("effects-zxn.xml"), {}, &zxnActions,
                                                                       &zxnProtocol));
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

    dialogs->callbacks[0](cmn::FileURL());
    kz::test::pump (100);
    EXPECT_FALSE (view->isRefreshSuspended()) << "cancelled: the editors follow the pedal again";
}

namespace
{
/** The client on a pedal for a user whose home folder has no documents folder, as on many desktops. */
class ClientOnPedalWithoutDocuments : public ClientOnPedal
{
protected:
    /** The files of a folder that the dialog shows for a request: those its patterns let through, filtered as
        the system's dialog filters them. */
    static juce::StringArray listedBy (const FileDialogRequest& request, const juce::File& folder)
    {
        const juce::WildcardFileFilter filter (request.getPatterns().joinIntoString (";"), "*", "shown");
        juce::StringArray listed;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            if (filter.isFileSuitable (file))
                listed.add (file.getFileName());

        return listed;
    }

    kz::test::TempFolder home;
    kz::test::ScopedEnvironment homeVariable{ "HOME", home.get() };
};
} // namespace

TEST_F (ClientOnPedalWithoutDocuments, ExportAndBackupStartInTheHomeFolderAndTheRestoreDialogListsATypedBackup)
{
    ASSERT_FALSE (home.get().getChildFile ("Documents").exists());
    ASSERT_TRUE (openG3nInClient());
    const int cell = device->getCurrentCell();

    // Export: the dialog starts in the home folder with the patch's name; the user takes it as proposed.
    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 1u);
    EXPECT_FALSE (dialogs->requests[0].forOpening);
    const auto proposed = dialogs->requests[0].initialFile;
    EXPECT_EQ (proposed.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    EXPECT_EQ (proposed.getFileName(), device->getPresetName (cell).trim() + ".zg3n");
    dialogs->callbacks[0](cmn::FileURL (proposed));

    const auto exported = home.get().findChildFiles (juce::File::findFiles, false, "*.zg3n");
    ASSERT_EQ (exported.size(), 1);
    PlimFileManager::Presets read;
    ASSERT_EQ (device->getFileManager()->readPatchFileFromURL (cmn::FileURL (exported[0]), read, false), "");
    ASSERT_EQ (read.size(), 1u);
    EXPECT_EQ (bytesOf (read[0]->getRawData()), bytesOf (device->getCellData (cell)));

    // Backup: the dialog starts in the home folder too; the user types a bare name.
    EXPECT_TRUE (perform (CommandIDs::createBackup));
    ASSERT_EQ (dialogs->callbacks.size(), 2u);
    EXPECT_EQ (dialogs->requests[1].initialFile.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    dialogs->callbacks[1](cmn::FileURL (home.get().getChildFile ("mybackup")));

    const auto backup = home.get().getChildFile ("mybackup.zg3n_Backup");
    EXPECT_TRUE (backup.existsAsFile());
    EXPECT_FALSE (home.get().getChildFile ("mybackup").exists());
    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return boxes->texts.contains ("The backup \"mybackup\" is complete."); }, 5000))
        << boxes->texts.joinIntoString (" | ");

    // Restore: the dialog starts where the backup went and lists it, and nothing else there.
    EXPECT_TRUE (perform (CommandIDs::restoreBackup));
    ASSERT_EQ (dialogs->callbacks.size(), 3u);
    const auto& restore = dialogs->requests[2];
    EXPECT_TRUE (restore.forOpening);
    EXPECT_EQ (restore.initialFile.getFullPathName(), home.get().getFullPathName());
    EXPECT_EQ (listedBy (restore, restore.initialFile), juce::StringArray ("mybackup.zg3n_Backup"));
    dialogs->callbacks[2](cmn::FileURL());
}

TEST_F (ClientOnPedalWithoutDocuments, AFailedExportNamesTheFileAndTheNextDialogStartsWhereItCanWrite)
{
    ASSERT_TRUE (openG3nInClient());

    // The user picks a folder that is gone by the time the file is written.
    const auto gone = home.get().getChildFile ("usb stick");
    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 1u);
    dialogs->callbacks[0](cmn::FileURL (gone.getChildFile ("lead")));

    const auto target = gone.getChildFile ("lead.zg3n").getFullPathName();
    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return boxes->texts.contains ("No such file or directory: \"" + target + "\""); }, 5000))
        << boxes->texts.joinIntoString (" | ");

    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 2u);
    EXPECT_EQ (dialogs->requests[1].initialFile.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    dialogs->callbacks[1](cmn::FileURL());
}

TEST_F (ClientOnPedal, TheEditorCommandsDoNothingWithoutAnEditor)
{
    client = std::make_shared<PlimClientWnd> (manager);
    ASSERT_TRUE (client->initialise());

    for (auto id :
         { CommandIDs::cutPatch, CommandIDs::copyPatch, CommandIDs::pastePatch, CommandIDs::clearPatch,
           CommandIDs::revertChanges, CommandIDs::applyChanges, CommandIDs::nextPatch, CommandIDs::prevPatch,
           CommandIDs::editorMode, CommandIDs::appendEffect, CommandIDs::removeEffect, CommandIDs::effectOptions })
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
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return pedal->getEditBuffer() == bytesOf (device->getCellData (target)); }));
    EXPECT_EQ (device->getPresetDescription (target), "from the forum");
    EXPECT_EQ (pedal->getCellImage (target), memoryBefore[(size_t)target]) << "nothing is stored before Apply";

    EXPECT_TRUE (perform (CommandIDs::applyChanges));
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return pedal->getCellImage (target) == bytesOf (device->getCellData (target)); }, 10000));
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
