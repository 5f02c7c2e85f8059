/*
 * These tests run the patch file manager against a fake pedal and check names, dialog filters,
 * messages and written files. A test sets up the fixture's device, puts the user's choice into
 * dialogs->answer and the reply to a question into boxes->answer, then calls the manager. It
 * judges the outcome from what the fakes recorded (dialog requests, shown texts, device calls),
 * from the stored properties and recent lists, and from the files in the fixture's folder. Answers
 * must be set before the call, as the tests look at the results straight after it. The records
 * pile up within a test, so the loops over cases clear those they count or index.
 */
#include "FilesFixture.h"

using namespace files_test;

namespace
{
// Several listeners share one log, so the numbers in it show the order in which they were called
// across listeners. The log is held by reference and must outlive them.
struct RecordingListener : PlimFileManager::Listener
{
    RecordingListener (std::vector<int>& log, int id)
        : order (log),
          number (id)
    {
    }
    void patchImported() override { order.push_back (number); }
    std::vector<int>& order;
    int number;
};

class FileManager : public FilesTest
{
protected:
    // Asks the device anew on every call, so a test that replaces the device gets the new one's
    // manager. Settings made on the earlier manager, such as the clock, do not carry over.
    PlimFileManager& files() { return *device->getFileManager(); }

    /** A fixed local time: 13 December 2026, 15:07:42. */
    void fixClock()
    {
        // juce::Time counts months from 0, so 11 is December. The final true makes the fields
        // local time, which keeps the expected names the same in every time zone.
        files().setTimeSource ([] { return juce::Time (2026, 11, 13, 15, 7, 42, 500, true); });
    }

    /** Writes a file of records of the device's family for cells 0 .. n - 1. */
    juce::File writeRecords (const juce::String& name, int n, int deviceId = 0x63)
    {
        // Record i carries patchBytes (i, 40 + i), so record 0 holds patchBytes (0, 40) and each
        // record can be told from the others after a round trip.
        PlimFileManager::Presets presets;
        for (int i = 0; i < n; ++i)
        {
            auto record = std::make_shared<PlimPresetInfo>();
            record->setDeviceId (deviceId);
            record->setCellIndex (i);
            record->setName ("Rec " + juce::String (i));
            record->setDescription ("Desc " + juce::String (i));
            record->setRawData (rawOf (patchBytes (i, 40 + i)));
            presets.push_back (record);
        }
        const auto target = file (name);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a file. A failed write is reported, yet the caller still gets the path.
        EXPECT_EQ (files().writePatchFile (cmn::FileURL (target), presets), "");
        return target;
    }
};
} // namespace

TEST_F (FileManager, BackupNameFromTheTemplate)
{
    fixClock();

    const struct
    {
        const char* deviceName;
        // "%dev" starts like the day conversion "%d", and the first case has both: the device name
        // must go in first, or "%dev" would come out as "13ev".
        const char* nameTemplate;
        const char* expected;
    } cases[] = {
        { "Zoom G1on", "'%dev' %d-%b-%Y %I-%M %p", "'Zoom G1on' 13-Dec-2026 03-07 PM" },
        { "Zoom G1on", "%H:%M:%S", "15-07-42" }, // a colon in a time format becomes "-"
        { "Zoom G1on", "", "" },
        { "A%&B", "%dev", "A--B" }, // "%&" is no conversion and stays; then both become "-"
        { "a.b/c\\d*e?f", "%dev", "a-b-c-d-e-f" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.nameTemplate);
        // Each case needs a device with its own name, and so its own manager. The clock is set
        // again below because fixClock() reaches only the fixture's manager.
        FakeDevice named (1, 0x63, c.deviceName);
        PlimFileManager manager (&named);
        manager.setTimeSource ([] { return juce::Time (2026, 11, 13, 15, 7, 42, 500, true); });
        EXPECT_EQ (manager.formatBackupName (c.nameTemplate), c.expected);
    }

    // The written default template proposes the documented name; an empty one only the extension.
    app().getProperties().setValue ("backup.name.template", "'%dev' %d-%b-%Y %I-%M %p");
    // The template is read at each backup: the same manager proposes another name once the
    // property has changed.
    files().createBackup();
    app().getProperties().setValue ("backup.name.template", "");
    files().createBackup();

    // ASSERT, since the lines below index both requests.
    ASSERT_EQ (dialogs->requests.size(), 2u);
    EXPECT_EQ (dialogs->requests[0].initialFile.getFileName(), "'Zoom G1on' 13-Dec-2026 03-07 PM.G1on_Backup");
    EXPECT_EQ (dialogs->requests[1].initialFile.getFileName(), ".G1on_Backup");
    EXPECT_FALSE (dialogs->requests[0].forOpening);
    EXPECT_EQ (dialogs->requests[0].title, "Save file");
}

TEST_F (FileManager, DialogFilters)
{
    // The compatible list contains the model itself, which is why "*.G1on" appears twice in the
    // first filter below.
    device->compatible = { "G1on", "G1Xon" };
    device->native = "zptc";

    // The first argument tells opening from saving, the second backups from patches. Text and
    // pattern alternate between bars and a double bar ends the list. Only opening a patch offers
    // the compatible models.
    EXPECT_EQ (files().buildFilters (true, false),
               "All suported files|*.G1on;*.G1on;*.G1Xon;|Zoom G1on Patch Files|*.G1on||");
    // Saving offers the native format in place of the compatible models.
    EXPECT_EQ (files().buildFilters (false, false), "Zoom G1on Patch Files|*.G1on|Zoom patch format|*.zptc||");
    EXPECT_EQ (files().buildFilters (true, true), "Zoom G1on Backup Files|*.G1on_Backup||");
    EXPECT_EQ (files().buildFilters (false, true), "Zoom G1on Backup Files|*.G1on_Backup||");

    device->compatible.clear();
    // With no compatible models the combined entry disappears and the model's own remains.
    EXPECT_EQ (files().buildFilters (true, false), "Zoom G1on Patch Files|*.G1on||");

    FileDialogRequest request;
    request.filters = "All suported files|*.G1on;*.G1on;*.G1Xon;|Zoom G1on Patch Files|*.G1on||";
    // Four patterns go in and two come out: repeats are dropped and the first appearance sets the
    // order.
    EXPECT_EQ (request.getPatterns(), (juce::StringArray{ "*.G1on", "*.G1Xon" }));
}

TEST_F (FileManager, ImportQueuesTheFirstPatchIntoTheEditBuffer)
{
    // Three records, of which only the first may reach the device.
    const auto source = writeRecords ("three.G1on", 3);
    device->current = 4;
    device->getFileManager(); // made before the listeners are added
    // Taken before the import, to show below that cell 4 keeps its stored bytes.
    const auto before = bytesOf (device->getCellData (4));

    std::vector<int> order;
    RecordingListener first (order, 1), second (order, 2);
    files().addListener (&first);
    files().addListener (&second);
    files().addListener (&first); // listed once

    dialogs->answer = cmn::FileURL (source);
    files().openImportDialog();

    const auto calls = device->getCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].what, "load");
    EXPECT_FALSE (calls[0].immediate); // queued
    // The bytes of record 0, as writeRecords() made them.
    EXPECT_EQ (calls[0].data, patchBytes (0, 40));
    EXPECT_EQ (bytesOf (device->getCellData (4)), before); // the stored cell is not replaced
    // Unlike the stored bytes, the description of the current cell does change with the import.
    EXPECT_EQ (device->getPresetDescription (4), "Desc 0");
    // Listeners are called from the last added to the first. Had the repeated add counted, the log
    // would hold three numbers.
    EXPECT_EQ (order, (std::vector<int>{ 2, 1 }));
    EXPECT_EQ (app().getRecentFiles ("preset")[0], source.getFullPathName());
    EXPECT_TRUE (dialogs->requests[0].forOpening);
    EXPECT_EQ (dialogs->requests[0].title, "Open file");
    // The listeners are locals of this test while the device belongs to the fixture, so they are
    // taken off before they go out of scope.
    files().removeListener (&first);
    files().removeListener (&second);
}

TEST_F (FileManager, ImportFailuresChangeNothing)
{
    // 0x58 differs from the 0x63 that writeRecords() uses by default, so this file belongs to
    // another device family.
    const auto foreign = writeRecords ("foreign.G1on", 1, 0x58);
    const auto good = writeRecords ("good.G1on", 1);

    files().importPatch (cmn::FileURL (foreign));
    EXPECT_EQ (shownTexts(), juce::StringArray{ "Invalid device type: current 0x58" });

    // No valid current cell: ignored without a message.
    device->current = -1;
    files().importPatch (cmn::FileURL (good));
    // Still one text, the one from the foreign file: the second import added none.
    EXPECT_EQ (shownTexts().size(), 1);
    EXPECT_TRUE (device->getCalls().empty());

    // A cancelled dialog does nothing.
    dialogs->answer = {};
    files().openImportDialog();
    EXPECT_TRUE (device->getCalls().empty());
    // Covers all three attempts, as nothing was cleared in between.
    EXPECT_TRUE (app().getRecentFiles ("preset").isEmpty());
}

TEST_F (FileManager, ExportRefusesACellWithoutData)
{
    // With an answer ready, a dialog opened by mistake would lead to a written file, which the
    // checks below would catch.
    dialogs->answer = cmn::FileURL (file ("out.G1on"));

    const struct
    {
        const char* what;
        int current;
        bool emptyData;
    } cases[] = { { "no current cell", -1, false },
                  { "cell beyond the pedal", 99, false },
                  { "cell without data", 2, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the boxes are cleared. The dialog list must stay empty through all the cases, since
        // the refusal comes before any dialog.
        boxes->requests.clear();
        device->current = c.current;
        if (c.emptyData)
            device->store[2] = nullptr;

        files().exportPatch();
        EXPECT_EQ (shownTexts(), juce::StringArray{ PlimFileManager::noPatchDataText });
        EXPECT_TRUE (dialogs->requests.empty());
        EXPECT_FALSE (file ("out.G1on").exists());

        boxes->requests.clear();
        // An empty path tells the caller that no file was made; the user sees the same text as for
        // an export.
        EXPECT_EQ (files().writeCurrentPatchToTempFile(), "");
        EXPECT_EQ (shownTexts(), juce::StringArray{ PlimFileManager::noPatchDataText });
    }
}

TEST_F (FileManager, ExportAndDragOutNames)
{
    device->current = 3;
    // The outer spaces are there to be trimmed, and "/" and "?" cannot stand in a file name.
    device->names[3] = " a/b?c ";

    // The dialog proposes the name without the characters a file name cannot hold, with the extension.
    dialogs->answer = cmn::FileURL (file ("typed"));
    files().exportPatch();
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].initialFile.getFileName(), "abc.G1on");

    // A name typed without extension gets the model id.
    const auto written = file ("typed.G1on");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (file ("typed").exists());
    EXPECT_EQ (app().getRecentFiles ("preset")[0], written.getFullPathName());

    PlimFileManager::Presets read;
    ASSERT_EQ (files().readPatchFileFromURL (cmn::FileURL (written), read, false), "");
    ASSERT_EQ (read.size(), 1u);
    // The record keeps the number of the cell it came from.
    EXPECT_EQ (read[0]->getCellIndex(), 3);
    EXPECT_EQ (bytesOf (read[0]->getRawData()), bytesOf (device->getCellData (3)));

    // Dragged out, the same name has "-" in place of both characters.
    const auto temp = files().writeCurrentPatchToTempFile();
    EXPECT_EQ (juce::File (temp).getFileName(), "a-b-c.G1on");
    EXPECT_TRUE (files().isPatchFile (temp));
    EXPECT_EQ (app().getRecentFiles ("preset").size(), 1); // not added
    // The manager leaves the temporary file in place for the drag, so the test removes it.
    juce::File (temp).deleteFile();

    EXPECT_FALSE (files().isPatchFile (""));
    EXPECT_FALSE (files().isPatchFile (folder.get().getFullPathName()));
    EXPECT_FALSE (files().isPatchFile (file ("missing.G1on").getFullPathName()));
    // The right extension is not enough: the content must read as a patch too.
    file ("text.G1on").replaceWithText ("not a patch");
    EXPECT_FALSE (files().isPatchFile (file ("text.G1on").getFullPathName()));
}

TEST_F (FileManager, APatchNameWithADotTakenAsProposedIsExportedWithTheModelsExtension)
{
    device->current = 3;
    // The ".2" looks like an extension but is part of the name.
    device->names[3] = "Vol.2";

    // The user presses Save on the name the dialog proposes.
    const auto proposed = file ("Vol.2.G1on");
    dialogs->answer = cmn::FileURL (proposed);
    files().exportPatch();
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].initialFile.getFileName(), "Vol.2.G1on");

    // Written as proposed, so the patch filter of the open dialog and the file manager find it.
    EXPECT_TRUE (proposed.existsAsFile());
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles, "*.G1on"), 1);
    EXPECT_TRUE (files().isPatchFile (proposed.getFullPathName()));

    // The user takes the extension off the proposal: the name still gets it.
    ASSERT_TRUE (proposed.deleteFile());
    dialogs->answer = cmn::FileURL (file ("Vol.2"));
    files().exportPatch();
    EXPECT_TRUE (proposed.existsAsFile());
    EXPECT_FALSE (file ("Vol.2").exists());
    EXPECT_TRUE (files().isPatchFile (proposed.getFullPathName()));
    EXPECT_TRUE (shownTexts().isEmpty());
}

TEST_F (FileManager, BackupOfAHundredCells)
{
    // Replaced before fixClock(), so that the clock is set on the manager of the new device.
    device = std::make_shared<FakeDevice> (100);
    fixClock();
    const auto target = file ("all.G1on_Backup");
    dialogs->answer = cmn::FileURL (file ("all"));

    files().createBackup();

    // A name typed without extension gets the backup extension, so that the restore dialog lists it.
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_FALSE (file ("all").exists());
    PlimFileManager::Presets read;
    ASSERT_EQ (files().readPatchFileFromURL (cmn::FileURL (target), read, false), "");
    ASSERT_EQ (read.size(), 100u);
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (read[(size_t)i]->getCellIndex(), i);
        EXPECT_EQ (bytesOf (read[(size_t)i]->getRawData()), patchBytes (i, 1));
    }

    EXPECT_TRUE (app().getProperties().getBoolValue ("have.any.backup", false));
    EXPECT_EQ (app().getRecentFiles ("backup")[0], target.getFullPathName());
    EXPECT_EQ (shownTexts(), juce::StringArray{ "The backup \"all\" is complete." });
}

TEST_F (FileManager, ATypedNameNotEndingWithTheExtensionOfWhatIsSavedGetsIt)
{
    // Gives the last case a native extension that the typed name can match.
    device->native = "zptc";

    const struct
    {
        bool backup;
        const char* typed;
        const char* written;
        bool listed; // by the program's open dialog of the kind
    } cases[] = {
        { true, "mine.G1on_Backup", "mine.G1on_Backup", true },
        { true, "mine.g1on_backup", "mine.G1on_Backup", true }, // the dialog's own letters
        { true, "mine.bak", "mine.bak.G1on_Backup", true },
        { true, "before 1.5", "before 1.5.G1on_Backup", true },
        { true, "mine.G1on", "mine.G1on.G1on_Backup", true }, // a patch's extension is not a backup's
        { false, "Vol.2", "Vol.2.G1on", true },
        { false, "other.txt", "other.txt.G1on", true },
        { false, "take.G1on", "take.G1on", true },
        { false, "take.G1ON", "take.G1on", true },
        { false, "take.G1on_Backup", "take.G1on_Backup.G1on", true },
        { false, "raw.ZPTC", "raw.zptc", false }, // the native format, read when chosen by name
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        boxes->requests.clear();
        // The check below expects exactly two requests: the save dialog, then the open dialog.
        dialogs->requests.clear();
        dialogs->answer = cmn::FileURL (file (c.typed));

        if (c.backup)
            files().createBackup();
        else
            files().exportPatch();

        const auto written = file (c.written);
        EXPECT_TRUE (written.existsAsFile());
        // One file in all, so nothing was left under the typed name as well.
        EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_EQ (app().getRecentFiles (c.backup ? "backup" : "preset")[0], written.getFullPathName());
        EXPECT_EQ (shownTexts(), c.backup ? juce::StringArray ("The backup \"" + written.getFileNameWithoutExtension() +
                                                               "\" is complete.")
                                          : juce::StringArray());

        // Listed by the open dialog even where the desktop's dialogs compare letter case, and read back as the
        // restore and the import read it.
        dialogs->answer = {};
        // Opened only to record its patterns; the empty answer chooses nothing.
        files().browseForFile (true, c.backup, {}, [] (const cmn::FileURL&) {});
        ASSERT_EQ (dialogs->requests.size(), 2u);
        bool listed = false;
        for (const auto& pattern : dialogs->requests[1].getPatterns())
            listed = listed || written.getFileName().matchesWildcard (pattern, false);
        EXPECT_EQ (listed, c.listed);

        PlimFileManager::Presets read;
        EXPECT_EQ (files().readPatchFileFromURL (cmn::FileURL (written), read, false), "");
        EXPECT_EQ (read.size(), c.backup ? 10u : 1u);

        // Emptied for the next case, which counts the files again and must not meet an existing
        // target.
        folder.get().deleteRecursively();
        folder.get().createDirectory();
    }
}

TEST_F (FileManager, AnExtensionAddedToATypedNameReplacesAnExistingFileOnlyWhenTheUserAgrees)
{
    const struct
    {
        bool backup;
        const char* typed;
        const char* target;
    } cases[] = { { false, "song", "song.G1on" },
                  { true, "all", "all.G1on_Backup" },
                  { false, "Set.v2", "Set.v2.G1on" },
                  { true, "Set.v2", "Set.v2.G1on_Backup" },
                  { false, "take.G1ON", "take.G1on" } };

    for (const auto& c : cases)
    {
        // 0 refuses the replacement and 1 agrees to it.
        for (const int answer : { 0, 1 })
        {
            // The dialog warned about nothing: no file has the typed name.
            const auto target = file (c.target);
            // Written anew each round, because the round with answer 1 replaces it.
            ASSERT_TRUE (target.replaceWithText ("older file"));
            boxes->requests.clear();
            boxes->answer = answer;
            dialogs->answer = cmn::FileURL (file (c.typed));

            if (c.backup)
                files().createBackup();
            else
                files().exportPatch();

            const auto texts = shownTexts();
            ASSERT_FALSE (texts.isEmpty()) << c.typed;
            // The question comes first; an agreed backup adds its completion text after it.
            EXPECT_EQ (texts[0],
                       "There's already a file called \"" + juce::String (c.target) + "\". Do you want to replace it?");
            EXPECT_EQ (target.loadFileAsString() == "older file", answer == 0) << c.typed << " " << answer;
            EXPECT_FALSE (file (c.typed).exists());
        }
    }
}

TEST_F (FileManager, AFailedSaveNamesTheFileWithTheSystemsReason)
{
    // Never created, so both writes fail.
    const auto missing = folder.get().getChildFile ("no such folder");

    // Export and backup alike; the name gets its extension before the write.
    dialogs->answer = cmn::FileURL (missing.getChildFile ("song.v2"));
    files().exportPatch();
    dialogs->answer = cmn::FileURL (missing.getChildFile ("all"));
    files().createBackup();

    const auto path = [&] (const char* name) { return "\"" + missing.getChildFile (name).getFullPathName() + "\""; };
    const juce::StringArray expected{ "No such file or directory: " + path ("song.v2.G1on"),
                                      "No such file or directory: " + path ("all.G1on_Backup") };
    EXPECT_EQ (shownTexts(), expected);
    // A failed save does not create the folder on the way.
    EXPECT_FALSE (missing.exists());
    EXPECT_TRUE (app().getRecentFiles ("backup").isEmpty());
    EXPECT_FALSE (app().getProperties().getBoolValue ("have.any.backup", false));
}

TEST_F (FileManager, AFailedReadNamesTheFileWithTheSystemsReason)
{
    // A file gone between the dialog and the read, and a folder chosen by name.
    const juce::File gone[] = { file ("gone.G1on"), file ("gone.G1on_Backup") };
    // Folders named like patch and backup files exist but cannot be read, which gives another
    // reason than a missing file.
    const juce::File folders[] = { file ("a folder.G1on"), file ("a folder.G1on_Backup") };
    for (const auto& f : folders)
        ASSERT_TRUE (f.createDirectory());

    const struct
    {
        bool restore;
        juce::File chosen;
        const char* reason;
    } cases[] = {
        { false, gone[0], "No such file or directory" },
        { true, gone[1], "No such file or directory" },
        { false, folders[0], "Unable to open file for reading" },
        { true, folders[1], "Unable to open file for reading" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFileName());
        boxes->requests.clear();
        boxes->answer = 1; // the restore's question
        dialogs->answer = cmn::FileURL (c.chosen);

        if (c.restore)
            files().restoreBackup ({}, {});
        else
            files().openImportDialog();

        const auto texts = shownTexts();
        ASSERT_FALSE (texts.isEmpty());
        // The last text, because the restore shows its question before the error.
        EXPECT_EQ (texts[texts.size() - 1], juce::String (c.reason) + ": \"" + c.chosen.getFullPathName() + "\"");
        EXPECT_TRUE (device->getCalls().empty());
    }
}

TEST_F (FileManager, BackupWithACellWithoutDataWritesNothing)
{
    // The data object exists but is empty, where the export test uses a null pointer. Both count
    // as a cell without data.
    device->store[5] = std::make_shared<PlimRawPresetData>();
    const auto target = file ("b.G1on_Backup");
    target.replaceWithText ("older backup");
    dialogs->answer = cmn::FileURL (target);

    files().createBackup();

    EXPECT_EQ (shownTexts(), juce::StringArray{ PlimFileManager::noPatchDataText });
    // One empty cell stops the whole backup before the target is touched, so the older file
    // survives.
    EXPECT_EQ (target.loadFileAsString(), "older backup");
    EXPECT_FALSE (app().getProperties().getBoolValue ("have.any.backup", false));
    EXPECT_TRUE (app().getRecentFiles ("backup").isEmpty());
}
