/*
 * Runs the client window's commands against an emulated pedal and checks each result where it
 * should show: in the view, in the device's cell data and in the pedal's own memory and edit
 * buffer. A test first opens a pedal through the fixture, which sets view, device and pedal, then
 * sends commands through perform and waits for the effect with waitUntil or pump. File dialogs are
 * captured, so a command that asks for a file stays pending until the test calls the stored
 * callback. The later fixtures add a temporary home folder, then message boxes that answer
 * themselves, to write files under typed names and read them back.
 */
#include "ClientOnPedal.h"

#include "cmn/app/QuickStartWizard.h"
#include "cmn/ui/PeerInput.h"
#include "zoom/editors/PlimPresetInfoEditor.h"

#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/views/CommandIDs.h"

using namespace views_test;

TEST_F (ClientOnPedal, AnOpenedPedalGetsItsEditorViewAndCopyEnablesPaste)
{
    ASSERT_TRUE (openG3nInClient());
    EXPECT_EQ (view->getDevice(), device);
    // Paste has to start disabled, or the check after the copy could not show that copying enabled
    // it.
    EXPECT_FALSE (pasteEnabled());

    EXPECT_TRUE (perform (CommandIDs::copyPatch));
    EXPECT_TRUE (pasteEnabled()) << "enabled for the rest of the view's life";
    EXPECT_TRUE (clipboardText.contains ("Device cell: " + device->getCellLabel (device->getCurrentCell())));
    EXPECT_TRUE (PlimMain::getInstance()->hasClipboardPatch());
}

TEST_F (ClientOnPedal, NextAndPrevPatchMoveAlongTheCellsButNotPastTheFirst)
{
    ASSERT_TRUE (openG3nInClient());
    // Cell 0 is the one cell without a predecessor, so the first command below has nowhere to go.
    ASSERT_TRUE (pressCell (0));
    // Opening the pedal and selecting the cell cause traffic of their own. It is dropped so that
    // the zero expected below speaks only of the refused command.
    pedal->getTraffic().clear();

    EXPECT_TRUE (perform (CommandIDs::prevPatch));
    // There is no event to wait for when nothing should happen, so a late program change gets 600
    // ms to turn up before the count is read.
    kz::test::pump (600);
    EXPECT_EQ (programChanges(), 0) << "no cell before the first";

    EXPECT_TRUE (perform (CommandIDs::nextPatch));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == 1; }, 10000));
    // Lets the step to cell 1 settle on both sides before the step back is asked for.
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
    // The pedal's own copy of the cell, taken before the edit, is the yardstick for Revert.
    const auto stored = pedal->getCellImage (cell);
    pedal->getTraffic().clear();

    turn (*knob);
    // The edit must have reached the pedal before Revert is sent. Otherwise the edit buffer could
    // equal the stored image simply because nothing had changed yet.
    ASSERT_TRUE (waitForLoads (1));
    kz::test::pump (300);
    EXPECT_TRUE (perform (CommandIDs::revertChanges));
    kz::test::pump (300);
    EXPECT_EQ (pedal->getEditBuffer(), stored);

    // Revert may cause loads too, so the next wait counts on from here: with 2 seen so far, it
    // waits for the third.
    const int loads = sent (0x28);
    // The knob is looked up again, since the earlier pointer is good only while the editor keeps
    // the same component.
    turn (*findKnob());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->isPatchModified(); }));
    ASSERT_TRUE (waitForLoads (loads + 1));
    kz::test::pump (300);
    const auto edited = pedal->getEditBuffer();
    const int stores = sent (0x45);
    EXPECT_TRUE (perform (CommandIDs::applyChanges));
    // Read with no wait in between: the store has to be done by the time perform returns, and
    // there may be just one.
    EXPECT_EQ (sent (0x45), stores + 1);
    EXPECT_EQ (pedal->getCellImage (cell), edited);
}

/** The user turns a knob, types a new name into the name field and, without pressing Return, clicks Apply
    (true) or Revert (false) in the toolbar. */
class ClientNameThenButton : public ClientOnPedal, public ::testing::WithParamInterface<bool>
{
};

// Runs once per button with the name field still open for editing. The click has to settle that
// field as well as do its own work: Apply must leave "Typed" as the cell's name with nothing
// modified, while Revert must close the field and bring back the name read at the start.
TEST_P (ClientNameThenButton, TheButtonActsOnTheTypedName)
{
    ASSERT_TRUE (openMs50gInClient());
    // The toolbar's buttons post their commands; the client window carries them out, as in the main window.
    PlimMain::getInstance()->getCommandManager().setFirstCommandTarget (client.get());
    // The quick start guide the first opening shows is closed.
    cmn::QuickStartWizard::closeWizard();
    // A modal window still on screen would keep the clicks sent below from reaching the toolbar,
    // so the test waits until none is left.
    ASSERT_TRUE (kz::test::waitUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 2000));
    const int cell = device->getCurrentCell();
    const auto storedName = device->getPresetName (cell).trim();
    auto* knob = findKnob();
    ASSERT_NE (knob, nullptr);
    turn (*knob);
    // A button can be pressed only while it is on screen, so the test waits for the turned knob to
    // bring up Revert.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getToolbar().getRevertButton()->isShowing(); }, 5000));

    auto& nameField = view->getInfoEditor()->getNameField();
    nameField.showEditor();
    auto* editor = nameField.getCurrentTextEditor();
    // The field has a text editor only while it is being edited. The Revert case relies on the
    // same call to return null once the field has closed.
    ASSERT_NE (editor, nullptr);
    // The second argument sends the change message, as typing would. The field stays open, so the
    // text is still uncommitted when the button is pressed.
    editor->setText ("Typed", true);

    const bool apply = GetParam();
    // The press and the release are two events of the window system: the message loop runs between them.
    auto& button = apply ? *view->getToolbar().getApplyButton() : *view->getToolbar().getRevertButton();
    kz::test::PeerInput input;
    input.press (button, button.getLocalBounds().getCentre());
    kz::test::pump (100);
    input.release (button, button.getLocalBounds().getCentre());
    kz::test::pump (500);

    if (apply)
    {
        EXPECT_EQ (device->getPresetName (cell).trim(), "Typed");
        EXPECT_FALSE (view->getModified()) << "Apply left the typed name to be saved";
    }
    else
    {
        EXPECT_EQ (nameField.getCurrentTextEditor(), nullptr) << "the typed name still waits in its field";
        EXPECT_EQ (nameField.getText().trim(), storedName);
        EXPECT_EQ (device->getPresetName (cell).trim(), storedName);
        EXPECT_FALSE (view->getModified());
    }
}

// The last argument makes the test's name suffix from the parameter, so the cases read as Apply
// and Revert instead of 0 and 1. Suffixes must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (Buttons, ClientNameThenButton, ::testing::Values (true, false),
                          [] (const auto& info) { return std::string (info.param ? "Apply" : "Revert"); });

TEST_F (ClientOnPedal, TheCellChoosersAnswerSavesTheEffectsSetWithoutApplyingTheCurrentCell)
{
    ASSERT_TRUE (openG3nInClient());
    const auto edit = turnAKnobOfTheShownPatch();
    ASSERT_TRUE (edit.has_value());
    // Below, stored is what the current cell and the edit buffer have to return to, and edited is
    // what must not turn up unchanged in the chosen cell.
    const auto& [knob, cell, stored, edited, oldValue] = *edit;

    // Cancel does nothing.
    client->userChooseByCellSelector (-1, CommandIDs::saveEffectsSetAsPreset);
    kz::test::pump (200);
    // The edit has to survive Cancel, as the second answer below is the one that saves it.
    EXPECT_TRUE (view->getModified());

    const int stores = sent (0x45);
    // The target is a cell other than the current one, and cell + 6 must exist on the pedal.
    // Saving there also drops the edit from the current cell, so the edit buffer is expected to go
    // back to the stored image.
    client->userChooseByCellSelector (cell + 6, CommandIDs::saveEffectsSetAsPreset);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == stored; }, 10000));
    kz::test::pump (300);
    EXPECT_EQ (sent (0x45), stores + 1) << "one store, into the chosen cell";
    EXPECT_NE (pedal->getCellImage (cell + 6), edited) << "the chosen cell keeps its own name";
    // The device's data for the chosen cell and the pedal's memory must agree byte for byte after
    // the save.
    EXPECT_EQ (pedal->getCellImage (cell + 6), bytesOf (device->getCellData (cell + 6)));
    EXPECT_EQ (pedal->getCellImage (cell), stored);
    EXPECT_FALSE (view->getModified());
}

TEST_F (ClientOnPedal, RestoreBackupSuspendsTheEditorUntilTheRequestEnds)
{
    ASSERT_TRUE (openG3nInClient());
    EXPECT_TRUE (perform (CommandIDs::restoreBackup));
    // The editor stops following the pedal as soon as the command asks for a file, before any file
    // is chosen, so each way out of the dialog has to end the suspension.
    EXPECT_TRUE (view->isRefreshSuspended());

    ASSERT_EQ (dialogs->callbacks.size(), 1u) << "the backup file is asked for";
    EXPECT_TRUE (dialogs->requests[0].forOpening);

    // An empty file URL is the answer of a cancelled dialog.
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
    /** The files of a folder that the dialog shows for a request: those its patterns let through. The toolkit's
        own dialog ignores letter case, the desktop's may not: a file counts only when it passes both. */
    static juce::StringArray listedBy (const FileDialogRequest& request, const juce::File& folder)
    {
        const auto patterns = request.getPatterns();
        // The filter takes all file patterns as one list separated by semicolons; the "*" lets
        // folders through. It matches without regard to case, which is why the loop below does the
        // strict match.
        const juce::WildcardFileFilter filter (patterns.joinIntoString (";"), "*", "shown");
        juce::StringArray listed;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            // Stays false unless one pattern matches with case counted. For a pattern such as
            // *.zg3n, a file Loud.ZG3N passes the filter above but fails here, so it is not
            // listed.
            bool sameLetters = false;
            for (const auto& pattern : patterns)
                sameLetters = sameLetters || file.getFileName().matchesWildcard (pattern, false);

            if (sameLetters && filter.isFileSuitable (file))
                listed.add (file.getFileName());
        }

        // The order in which a folder's files are found is not fixed. The list is sorted with case
        // counted, so callers must sort their expected names the same way.
        listed.sort (false);
        return listed;
    }

    // The folder is declared before the variable because members are built in order and the
    // variable needs its path. On destruction the variable goes first. Both exist before SetUp
    // runs.
    kz::test::TempFolder home;
    kz::test::ScopedEnvironment homeVariable{ "HOME", home.get() };
};
} // namespace

TEST_F (ClientOnPedalWithoutDocuments, ExportAndBackupStartInTheHomeFolderAndTheRestoreDialogListsATypedBackup)
{
    // The start folders checked below mean something only if the home folder really has no
    // Documents folder in it.
    ASSERT_FALSE (home.get().getChildFile ("Documents").exists());
    ASSERT_TRUE (openG3nInClient());
    const int cell = device->getCurrentCell();

    // Export: the dialog starts in the home folder with the patch's name; the user takes it as proposed.
    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 1u);
    EXPECT_FALSE (dialogs->requests[0].forOpening);
    const auto proposed = dialogs->requests[0].initialFile;
    EXPECT_EQ (proposed.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    // The proposal is the trimmed patch name plus the model's extension: a patch named Lead would
    // be offered as Lead.zg3n.
    EXPECT_EQ (proposed.getFileName(), device->getPresetName (cell).trim() + ".zg3n");
    dialogs->callbacks[0](cmn::FileURL (proposed));

    const auto exported = home.get().findChildFiles (juce::File::findFiles, false, "*.zg3n");
    ASSERT_EQ (exported.size(), 1);
    PlimFileManager::Presets read;
    // The exported file is read back through the device's own file manager, so the checks cover
    // the whole round trip and not just the file's existence.
    ASSERT_EQ (device->getFileManager()->readPatchFileFromURL (cmn::FileURL (exported[0]), read, false), "");
    ASSERT_EQ (read.size(), 1u);
    EXPECT_EQ (bytesOf (read[0]->getRawData()), bytesOf (device->getCellData (cell)));

    // Backup: the dialog starts in the home folder too; the user types a name with a dot of its own.
    EXPECT_TRUE (perform (CommandIDs::createBackup));
    ASSERT_EQ (dialogs->callbacks.size(), 2u);
    EXPECT_EQ (dialogs->requests[1].initialFile.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    // The typed name already has a dot but not the backup extension. It has to become
    // my.backup.zg3n_Backup, with .backup kept as part of the name rather than replaced.
    dialogs->callbacks[1](cmn::FileURL (home.get().getChildFile ("my.backup")));

    const auto backup = home.get().getChildFile ("my.backup.zg3n_Backup");
    EXPECT_TRUE (backup.existsAsFile());
    EXPECT_FALSE (home.get().getChildFile ("my.backup").exists());
    // The closing message may come after the file exists, so it is polled. It quotes the name
    // without the extension that was added.
    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return boxes->texts.contains ("The backup \"my.backup\" is complete."); }, 5000))
        << boxes->texts.joinIntoString (" | ");

    // Restore: the dialog starts where the backup went and lists it, and nothing else there.
    EXPECT_TRUE (perform (CommandIDs::restoreBackup));
    ASSERT_EQ (dialogs->callbacks.size(), 3u);
    const auto& restore = dialogs->requests[2];
    EXPECT_TRUE (restore.forOpening);
    EXPECT_EQ (restore.initialFile.getFullPathName(), home.get().getFullPathName());
    // The exported .zg3n patch lies in the same folder, so patterns that are too wide would show
    // here as a second name.
    EXPECT_EQ (listedBy (restore, restore.initialFile), juce::StringArray ("my.backup.zg3n_Backup"));
    dialogs->callbacks[2](cmn::FileURL());
}

TEST_F (ClientOnPedalWithoutDocuments, AFailedExportNamesTheFileAndTheNextDialogStartsWhereItCanWrite)
{
    ASSERT_TRUE (openG3nInClient());

    // The user picks a folder that is gone by the time the file is written.
    const auto gone = home.get().getChildFile ("usb stick");
    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 1u);
    // The folder usb stick is never created, which makes the write fail just as a folder removed
    // in the meantime would.
    dialogs->callbacks[0](cmn::FileURL (gone.getChildFile ("lead.v2")));

    // The message has to quote the full path with the extension added: lead.v2 becomes
    // lead.v2.zg3n, not lead.zg3n.
    const auto target = gone.getChildFile ("lead.v2.zg3n").getFullPathName();
    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return boxes->texts.contains ("No such file or directory: \"" + target + "\""); }, 5000))
        << boxes->texts.joinIntoString (" | ");

    EXPECT_TRUE (perform (CommandIDs::exportPatch));
    ASSERT_EQ (dialogs->callbacks.size(), 2u);
    // The folder that failed must not become the next starting point; the second dialog opens in
    // the home folder again.
    EXPECT_EQ (dialogs->requests[1].initialFile.getParentDirectory().getFullPathName(), home.get().getFullPathName());
    dialogs->callbacks[1](cmn::FileURL());
}

namespace
{
/** Keeps the boxes the program shows and answers each question with its first button. */
struct AgreeingBoxes : CapturingPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        // The request goes to the base first, so it is on record before the answer below sets off
        // the next step.
        CapturingPresenter::present (request);
        // Only a box with two or more buttons counts as a question. A notice with a single button
        // gets no answer here.
        if (request.onResult && request.buttons.size() > 1)
            request.onResult (1);
    }
};

/** The client on a pedal, with patches and backups saved under names the user types and read back through the
    program's own open dialogs. */
class ClientSavingUnderTypedNames : public ClientOnPedalWithoutDocuments
{
protected:
    void SetUp() override
    {
        ClientOnPedalWithoutDocuments::SetUp();
        // Set after the base SetUp so that this presenter is the one in force. From here on the
        // messages are found in agreeing->texts, not in boxes->texts.
        cmn::MessageBoxPresenter::set (agreeing);
        answer = 2; // an imported patch not applied is discarded when the next comes in
    }

    // Looks for the whole text, not a part of it, among all boxes recorded so far. A message that
    // can come more than once must be removed between waits, or the old one ends the wait at once.
    bool waitForBox (const juce::String& text, int timeoutMs = 10000)
    {
        return kz::test::waitUntil ([&] { return agreeing->texts.contains (text); }, timeoutMs);
    }

    /** Exports a patch under each typed name and imports each written file; backs the pedal up under each name
        and restores each backup. */
    void saveAndReadUnderTypedNames (const juce::String& modelId)
    {
        // A failed ASSERT ends only this function, not the test. Both tests call it as their last
        // step, so nothing runs on after a failure.
        const auto backupExtension = modelId + "_Backup";
        // Pairs each typed name with the file expected on disk. An ending that is not the model's
        // stays and the extension is added, so Vol.2 gives Vol.2.zg3n. The model's own extension
        // is not doubled, and one typed in capitals is written in the model's spelling: Loud.ZG3N
        // gives Loud.zg3n.
        const struct
        {
            juce::String typed, written;
        } patches[] = {
            { "Vol.2", "Vol.2." + modelId },
            { "Set.v2", "Set.v2." + modelId },
            { "other.txt", "other.txt." + modelId },
            { "Lead." + modelId, "Lead." + modelId },
            { "Loud." + modelId.toUpperCase(), "Loud." + modelId },
        };
        // Here name is what the messages quote. Lead.zg3n_Backup is quoted as Lead because its
        // extension was typed, while other.txt keeps its .txt as part of the name.
        const struct
        {
            juce::String typed, written, name;
        } backups[] = {
            { "Vol.2", "Vol.2." + backupExtension, "Vol.2" },
            { "Set.v2", "Set.v2." + backupExtension, "Set.v2" },
            { "other.txt", "other.txt." + backupExtension, "other.txt" },
            { "Lead." + backupExtension, "Lead." + backupExtension, "Lead" },
        };

        // Each patch from a cell of its own, so that each import shows in the pedal's edit buffer.
        std::vector<juce::MemoryBlock> exported;
        juce::StringArray writtenPatches;
        for (size_t i = 0; i < std::size (patches); ++i)
        {
            SCOPED_TRACE (patches[i].typed);
            // With five patches, i runs from 0 to 4 and cells 1 to 5 are exported; cell 0 is left
            // free to return to.
            ASSERT_TRUE (pressCell ((int)i + 1));
            exported.push_back (pedal->getCellImage ((int)i + 1));
            // Neighbouring cells must differ, or an import that did nothing could still look right
            // in the edit buffer.
            ASSERT_NE (exported.back(), pedal->getCellImage ((int)i));

            ASSERT_TRUE (perform (CommandIDs::exportPatch));
            ASSERT_FALSE (dialogs->requests.back().forOpening);
            dialogs->callbacks.back() (cmn::FileURL (home.get().getChildFile (patches[i].typed)));
            EXPECT_TRUE (home.get().getChildFile (patches[i].written).existsAsFile());
            writtenPatches.add (patches[i].written);
        }

        // Leaving cell 5 takes the last exported patch out of the edit buffer, so the imports
        // below have to bring each one in themselves.
        ASSERT_TRUE (pressCell (0));
        writtenPatches.sort (false);

        for (size_t i = 0; i < std::size (patches); ++i)
        {
            SCOPED_TRACE (patches[i].written);
            ASSERT_TRUE (perform (CommandIDs::importPatch));
            ASSERT_TRUE (dialogs->requests.back().forOpening);
            EXPECT_EQ (listedBy (dialogs->requests.back(), home.get()), writtenPatches);
            dialogs->callbacks.back() (cmn::FileURL (home.get().getChildFile (patches[i].written)));
            EXPECT_TRUE (kz::test::waitUntil ([&] { return pedal->getEditBuffer() == exported[i]; }, 10000));
        }

        // No box may have come up during the exports and imports, not even a question this
        // presenter would have agreed to unseen.
        EXPECT_EQ (agreeing->texts, juce::StringArray()) << agreeing->texts.joinIntoString (" | ");
        // The last import was never applied; reverting it lets the backups start from an
        // unmodified patch.
        ASSERT_TRUE (perform (CommandIDs::revertChanges));

        // Cell 2 is overwritten with cell 3's image once the first backup exists, and restoring
        // that backup must bring back the image kept in stored.
        const int changedCell = 2;
        const auto stored = pedal->getCellImage (changedCell);
        juce::StringArray writtenBackups;

        // The loop variable has to stay a reference: the first backup is recognised below by
        // comparing addresses, and a copy would never match.
        for (const auto& backup : backups)
        {
            SCOPED_TRACE (backup.typed);
            ASSERT_TRUE (perform (CommandIDs::createBackup));
            dialogs->callbacks.back() (cmn::FileURL (home.get().getChildFile (backup.typed)));
            EXPECT_TRUE (waitForBox ("The backup \"" + backup.name + "\" is complete."))
                << agreeing->texts.joinIntoString (" | ");
            // The expected list grows by one name per round and is sorted again each time, since
            // listedBy returns sorted names.
            writtenBackups.add (backup.written);
            writtenBackups.sort (false);

            ASSERT_TRUE (perform (CommandIDs::restoreBackup));
            ASSERT_TRUE (dialogs->requests.back().forOpening);
            EXPECT_EQ (listedBy (dialogs->requests.back(), home.get()), writtenBackups);

            // The first backup is restored whole over a cell that took another patch on the pedal since; the others
            // are read and checked, and their restore cancelled before it writes.
            const bool whole = &backup == &backups[0];
            if (whole)
                pedal->setCellImage (changedCell, pedal->getCellImage (changedCell + 1));
            else
                runner->holdStarts();

            // Counted before the file is handed over, so that the one job this restore starts can
            // be told from earlier ones.
            const auto jobs = runner->runs.size();
            dialogs->callbacks.back() (cmn::FileURL (home.get().getChildFile (backup.written)));

            if (whole)
            {
                EXPECT_TRUE (waitForBox ("The backup \"" + backup.name + "\" is successfully restored.", 60000))
                    << agreeing->texts.joinIntoString (" | ");
                EXPECT_TRUE (kz::test::waitUntil ([&] { return pedal->getCellImage (changedCell) == stored; }, 10000));
            }
            else
            {
                ASSERT_TRUE (kz::test::waitUntil ([&] { return runner->runs.size() == jobs + 1; }, 10000))
                    << agreeing->texts.joinIntoString (" | ");
                // Cancel has to come before the release. The other way round, the job could begin
                // to write before it learns that it was cancelled.
                runner->cancel();
                runner->releaseStarts();
                EXPECT_TRUE (waitForBox ("Reading \"" + device->getName() + "\": canceled by user"));
                // This text does not name the backup, so it is the same in each round. Left in the
                // list, it would satisfy the next round's wait too early.
                agreeing->texts.removeString ("Reading \"" + device->getName() + "\": canceled by user");
            }
        }

        // The errors are recognised by how they begin, whatever file name or detail follows.
        for (const auto& text : agreeing->texts)
            for (const char* error : { "Unsupported file format:", "Invalid patch file format:", "Unable to" })
                EXPECT_FALSE (text.startsWith (error)) << text;
    }

    std::shared_ptr<AgreeingBoxes> agreeing = std::make_shared<AgreeingBoxes>();
};
} // namespace

TEST_F (ClientSavingUnderTypedNames, PatchesAndBackupsOfAG3nAreListedAndReadBackWhateverTheTypedName)
{
    ASSERT_TRUE (openG3nInClient());
    saveAndReadUnderTypedNames ("zg3n");
}

TEST_F (ClientSavingUnderTypedNames, PatchesAndBackupsOfAnMs50gAreListedAndReadBackWhateverTheTypedName)
{
    ASSERT_TRUE (openMs50gInClient());
    saveAndReadUnderTypedNames ("Ms50g");
}

TEST_F (ClientOnPedal, TheEditorCommandsDoNothingWithoutAnEditor)
{
    // The window is created by hand because the open functions would also plug in a pedal. Without
    // an editor, each command must still report that it was handled.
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
    // If the target were already the current cell, the test could not show that installing moves
    // to it.
    ASSERT_NE (device->getCurrentCell(), target);

    // The forum client hands over a patch of the same model (cell 3's, with a description of its own)
    // and the cell the user chose for it.
    auto patch = std::make_shared<PlimPresetInfo>();
    // The last checks expect cell 5's image to change, so the patch handed over must differ from
    // the one stored there.
    patch->fromDeviceCell (*device, 3);
    patch->setDescription ("from the forum");
    // The lambda shares ownership of the patch, which therefore lives as long as the hook does.
    // The constant target needs no capture.
    client->takeDownloadedPatch = [patch] { return PlimClientWnd::DownloadedPatch{ target, patch }; };

    // All cells are recorded, not just the target, so that a store into a wrong cell is noticed at
    // the end.
    std::vector<juce::MemoryBlock> memoryBefore;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        memoryBefore.push_back (pedal->getCellImage (cell));

    EXPECT_TRUE (perform (CommandIDs::installDownloadedPatch));
    // The installed patch counts as an unsaved edit of cell 5, so the view must show that cell and
    // report it as modified.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return view->getShownCell() == target && view->getModified(); }, 10000));
    // At this stage the device's data and the pedal's edit buffer hold the new patch, while the
    // pedal's memory still has the old one.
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
