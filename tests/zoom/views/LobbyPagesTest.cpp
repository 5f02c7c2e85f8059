/*
 * Exercises the preferences page and the backup page of the lobby. The preferences tests operate a
 * switch or the name template and compare the control with the application's settings in memory
 * and with the settings file read anew from disk. The backup tests fill the recent list through
 * AppServices, then follow a restore from a row or button to the object that restorerLookup()
 * returns. Much of this runs through the message loop, so the tests pump or wait before they read
 * a result.
 */
#include "ViewsTestSupport.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimLobbyPageBackup.h"
#include "zoom/views/PlimLobbyPagePrefs.h"

namespace
{
using editors_test::click;
using editors_test::mouseAt;

/** The settings as they are on disk now. */
std::unique_ptr<juce::PropertiesFile> settingsOnDisk()
{
    // A new PropertiesFile reads the file in its constructor, so it holds only what was really
    // written, not changes still waiting in the application's own object.
    const auto file = PlimMain::getInstance()->getProperties().getFile();
    return std::make_unique<juce::PropertiesFile> (file, juce::PropertiesFile::Options());
}

/** A page in a window of its own on the desktop, so that its controls can take the keyboard focus. */
template <typename Page> struct Shown
{
    template <typename... Args>
    explicit Shown (Args&&... args)
        : page (std::forward<Args> (args)...)
    {
        // The page is a member of this struct, so the window must not own it. With false the
        // window does not follow the page's size, which is why both are sized below.
        window.setContentNonOwned (&page, false);
        page.setSize (900, 620);
        window.setSize (900, 620);
        window.addToDesktop (0);
        window.setVisible (true);
        kz::test::waitUntil ([&] { return window.isShowing(); }, 10000);

        window.toFront (true);
        kz::test::waitUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000);
    }

    // Detaches the page while both members still exist; after that the window is destroyed first,
    // being declared last.
    ~Shown() { window.clearContentComponent(); }

    Page page;
    juce::ResizableWindow window{ "page", true };
};

class LobbyPages : public views_test::ProductApp
{
protected:
    void TearDown() override
    {
        // The screen saver flag and the lookup function are static and outlast a test. The lookup
        // set by the double-click test refers to a local restorer, so it must be replaced before
        // another page calls it. The function put back yields null when the editor view is not a
        // PlimBackupRestorer.
        juce::Desktop::setScreenSaverEnabled (true);
        PlimLobbyPageBackup::restorerLookup() = [] (cmn::ClientWndBase& client)
        { return dynamic_cast<PlimBackupRestorer*> (client.getEditorView().get()); };
        ProductApp::TearDown();
    }
};

TEST_F (LobbyPages, AFreshInstallShowsTheProductDefaults)
{
    PlimLobbyPagePrefs page (nullptr);

    const std::pair<const char*, bool> rows[] = {
        { "Check for updates on every startup", false },
        { "Prevent Screensaver while running", false },
        { "Warm indicators color", true },
        { "Auto save changes", false },
        { "Flat controls", false },
        { "Change param on release", true },
    };

    for (const auto& [caption, on] : rows)
    {
        auto* row = page.findRow (caption);
        ASSERT_NE (row, nullptr) << caption;
        EXPECT_EQ (row->getSwitch().getToggleState(), on) << caption;
    }

    EXPECT_EQ (page.getTemplateEditor().getEditor().getText(), "'%dev' %d-%b-%Y %I-%M %p");
    EXPECT_EQ (page.getName(), "Preferences");
    EXPECT_EQ (page.getPageId(), 0);
}

TEST_F (LobbyPages, EachSwitchStoresItsSettingAndSavesTheFileAtOnce)
{
    Shown<PlimLobbyPagePrefs> shown (nullptr);
    auto& page = shown.page;

    // The keys cannot be derived from the captions: "Flat controls" belongs to
    // flat.effect.controls. Pairing them here makes a switch that writes another row's key fail.
    const std::pair<const char*, const char*> rows[] = {
        { "Check for updates on every startup", "check.updates.on.startup" },
        { "Prevent Screensaver while running", "plim.prevent.screensaver" },
        { "Warm indicators color", "warm.indicators.color" },
        { "Auto save changes", "auto.save.changes" },
        { "Flat controls", "flat.effect.controls" },
        { "Change param on release", "change.param.on.release" },
    };

    for (const auto& [caption, key] : rows)
    {
        auto* row = page.findRow (caption);
        ASSERT_NE (row, nullptr) << caption;
        const bool before = row->getSwitch().getToggleState();

        click (row->getSwitch());
        kz::test::pump (20);

        EXPECT_EQ (row->getSwitch().getToggleState(), ! before) << caption;
        // The old state doubles as the fallback, so a key that was not written fails the check.
        // For "Warm indicators color" before is true: a missing key reads as true, while false is
        // expected.
        EXPECT_EQ (PlimMain::getInstance()->getProperties().getBoolValue (key, before), ! before) << caption;
        EXPECT_EQ (settingsOnDisk()->getBoolValue (key, before), ! before) << caption << " saved at once";
    }

    // What takes effect at once did.
    EXPECT_FALSE (juce::Desktop::isScreenSaverEnabled()) << "the screen saver is held off without a restart";
    // The loop flipped each switch once, so the warm colour, on by default, is off by now.
    juce::Colour bright, dim;
    PlimDrawUtils::getIndicatorColours (bright, dim);
    EXPECT_EQ (bright, juce::Colour (0xFFE5F9FFu)) << "indicators drawn from now on are cool";

    // The second click turns the row off again, which covers letting the screen saver back in as
    // well as holding it off.
    click (page.findRow ("Prevent Screensaver while running")->getSwitch());
    kz::test::pump (20);
    EXPECT_TRUE (juce::Desktop::isScreenSaverEnabled());
}

TEST_F (LobbyPages, TheWarmIndicatorsRowStandsBelowTheTemplateEditor)
{
    PlimLobbyPagePrefs page (nullptr);
    page.setSize (900, 620);

    const juce::Component* order[] = {
        page.findRow ("Check for updates on every startup"),
        page.findRow ("Prevent Screensaver while running"),
        page.findRow ("Auto save changes"),
        &page.getTemplateEditor(),
        page.findRow ("Warm indicators color"),
        page.findRow ("Flat controls"),
        page.findRow ("Change param on release"),
    };

    for (size_t i = 1; i < std::size (order); ++i)
    {
        ASSERT_NE (order[i], nullptr);
        // Rows may touch but not overlap: a row whose top equals the bottom of the one before
        // passes.
        EXPECT_GE (order[i]->getY(), order[i - 1]->getBottom()) << i;
        EXPECT_GT (order[i]->getHeight(), 0) << i;
    }

    // A page too short for everything cuts the rows instead of overlapping them.
    page.setSize (900, 120);
    // Height is not checked here, unlike above, since a row may be left with none; what counts is
    // that nothing reaches below the 120 pixels of the page.
    for (size_t i = 1; i < std::size (order); ++i)
        EXPECT_LE (order[i]->getBottom(), page.getHeight()) << i;
}

TEST_F (LobbyPages, TheTemplateStoresEveryKeystrokeAndEscapePutsBackTheOldOne)
{
    Shown<PlimBackupNameTemplate> shown;
    auto& editor = shown.page.getEditor();
    auto& props = PlimMain::getInstance()->getProperties();
    const juce::String original = "'%dev' %d-%b-%Y %I-%M %p";
    auto stored = [&] { return props.getValue ("backup.name.template"); };

    editor.grabKeyboardFocus();
    // The focus arrives through the window system, so it is waited for; Escape and the loss of
    // focus checked below mean nothing without it.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return editor.hasKeyboardFocus (false); }, 5000));
    editor.moveCaretToEnd();

    editor.insertTextAtCaret ("X");
    kz::test::pump (20);
    EXPECT_EQ (stored(), original + "X");
    EXPECT_EQ (settingsOnDisk()->getValue ("backup.name.template"), original + "X") << "saved with each keystroke";
    // A second character makes the Escape check stricter: undoing only the last keystroke would
    // leave original + "X" in the settings.
    editor.insertTextAtCaret ("Y");
    kz::test::pump (20);
    EXPECT_EQ (stored(), original + "XY");

    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    kz::test::pump (20);
    EXPECT_EQ (stored(), original);
    EXPECT_EQ (editor.getText(), original);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! editor.hasKeyboardFocus (false); }, 2000)) << "the field is left";

    // Escape with nothing typed since the focus came back changes nothing but the focus.
    props.setValue ("backup.name.template", "%dev only");
    // With false no change message is sent, so the field matches the value set above without
    // storing anything itself. The next focus must take "%dev only" as the text to go back to; one
    // remembered from the first round would bring the original template back.
    editor.setText ("%dev only", false);
    editor.grabKeyboardFocus();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return editor.hasKeyboardFocus (false); }, 5000));
    editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    kz::test::pump (20);
    EXPECT_EQ (stored(), "%dev only");
    EXPECT_EQ (editor.getText(), "%dev only");
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! editor.hasKeyboardFocus (false); }, 2000)) << "the field is left";

    // Return keeps the text as typed; clearing stores an empty template.
    editor.grabKeyboardFocus();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return editor.hasKeyboardFocus (false); }, 5000));
    editor.moveCaretToEnd();
    editor.insertTextAtCaret ("!");
    kz::test::pump (20);
    // The "!" was stored when it was typed, so Return only has to leave the text alone and give up
    // the focus.
    editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    kz::test::pump (20);
    EXPECT_EQ (stored(), "%dev only!");
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! editor.hasKeyboardFocus (false); }, 2000)) << "the field is left";

    // With true the change message goes out as it does for typing, although the field no longer
    // has the focus.
    editor.setText ({}, true);
    kz::test::pump (20);
    // getValue also gives an empty string for a missing key, so this check tells a stored empty
    // template from a removed entry.
    EXPECT_TRUE (props.containsKey ("backup.name.template"));
    EXPECT_EQ (stored(), "");
}

//==============================================================================
/** Backup files in a temporary folder, made recent in the order given (the last is the newest). */
struct RecentBackups
{
    explicit RecentBackups (const juce::StringArray& names)
    {
        for (auto& name : names)
        {
            auto file = folder.get().getChildFile (name + ".zbk");
            // The file is written before it is listed, because the page drops entries whose file
            // does not exist.
            file.replaceWithText ("backup");
            files.push_back (file);
            cmn::AppServices::get()->addRecentFile ("backup", cmn::FileURL (file));
        }
    }

    kz::test::TempFolder folder;
    // In the order of the names given, oldest first, which is the reverse of the page's rows.
    std::vector<juce::File> files;
};

// The names in row order, without the extension, so that they compare directly with those given to
// RecentBackups.
juce::StringArray rowsOf (PlimLobbyPageBackup& page)
{
    juce::StringArray rows;
    for (int i = 0; i < page.getNumRows(); ++i)
        rows.add (page.getRecentFiles().getURL (i).getFileNameWithoutExtension());
    return rows;
}

// Takes the editor view's place as the target of a restore and notes each file's name, so that
// order and repeats can be compared.
struct RecordingRestorer : PlimBackupRestorer
{
    void handleRestoreBackup (const cmn::FileURL& file) override { restored.add (file.getFileNameWithoutExtension()); }
    juce::StringArray restored;
};

TEST_F (LobbyPages, TheRecentBackupsAreListedNewestFirstWithoutTheFilesThatAreGone)
{
    RecentBackups backups ({ "first", "gone", "third" });
    // Deleted after it was listed but before the page is built, so the page meets an entry without
    // a file.
    backups.files[1].deleteFile();

    PlimLobbyPageBackup page (nullptr, nullptr);
    EXPECT_EQ (rowsOf (page), juce::StringArray ({ "third", "first" }));
    EXPECT_FALSE (page.getImportButton().isEnabled()) << "a freshly opened page selects nothing";
    EXPECT_EQ (page.getTooltipForRow (0), backups.folder.get().getFullPathName());
    // Two rows are left, 0 and 1, so row 2 is past the end and must give an empty text.
    EXPECT_EQ (page.getTooltipForRow (2), "");

    const auto appList = PlimMain::getInstance()->getRecentFiles ("backup");
    EXPECT_EQ (appList.size(), 2) << "the missing file left the application's list too";
    for (auto& item : appList)
        EXPECT_FALSE (item.contains ("gone"));

    page.getRecentList().selectRow (1);
    EXPECT_TRUE (page.getImportButton().isEnabled());
}

TEST_F (LobbyPages, NoBackupYetLeavesImportDisabledButTheBrowseButtonsPostTheirCommands)
{
    PlimLobbyPageBackup page (nullptr, nullptr);
    EXPECT_EQ (page.getNumRows(), 0);
    EXPECT_FALSE (page.getImportButton().isEnabled());

    click (page.getExportButton());
    click (page.getImportBrowseButton());
    // Asserted, because the two lines below index the list; the commands must arrive in the order
    // of the clicks.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return recorder.performed.size() >= 2; }, 3000));
    EXPECT_EQ (recorder.performed[0], 10002);
    EXPECT_EQ (recorder.performed[1], 10003);
}

TEST_F (LobbyPages, ANewBackupIsSelectedAtTheTopAndAtMostTenAreListed)
{
    // One file more than the page lists: of "backup 0" to "backup 10" the oldest drops out and
    // "backup 10" takes row 0.
    juce::StringArray names;
    for (int i = 0; i < 11; ++i)
        names.add ("backup " + juce::String (i));
    RecentBackups backups (names);

    PlimLobbyPageBackup page (nullptr, nullptr);
    EXPECT_EQ (page.getNumRows(), 10);
    EXPECT_EQ (rowsOf (page)[0], "backup 10");

    // A finished backup adds its file to the recent list: the page follows the settings file.
    auto fresh = backups.folder.get().getChildFile ("fresh.zbk");
    fresh.replaceWithText ("backup");
    cmn::AppServices::get()->addRecentFile ("backup", cmn::FileURL (fresh));
    // The page refreshes some time after the file was added, hence the wait. Indexing is fine even
    // with no rows, as a StringArray gives an empty string out of range.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return rowsOf (page)[0] == "fresh"; }, 3000));
    // The test selects nothing itself: the page was built without a selection and picks the new
    // row when it arrives.
    EXPECT_EQ (page.getRecentList().getSelectedRow(), 0);
    EXPECT_TRUE (page.getImportButton().isEnabled());
}

TEST_F (LobbyPages, DoubleClickReturnAndImportRestoreTheRowThroughTheEditorView)
{
    RecentBackups backups ({ "older", "newer" });
    RecordingRestorer restorer;
    // Returns the recorder whichever client is asked about. It is captured by reference, so it has
    // to outlive the restores run in this test.
    PlimLobbyPageBackup::restorerLookup() = [&] (cmn::ClientWndBase&) { return &restorer; };

    auto client = std::make_unique<PlimClientWnd> (nullptr);
    PlimLobbyPageBackup page (nullptr, client.get());

    // Without a selected row the import does nothing.
    click (page.getImportButton());
    // ListBox passes -1 when no row is selected, so the handler must accept it as a row number.
    page.returnKeyPressed (-1);
    kz::test::pump (30);
    EXPECT_TRUE (restorer.restored.isEmpty());

    // The newest comes first, so row 1 is "older" and row 0 "newer". The double click restores
    // "older", then Return and the button restore "newer" once each. Each action gets its own
    // pump, so its posted restore has run before the selection moves on.
    page.getRecentList().selectRow (1);
    page.listBoxItemDoubleClicked (1, mouseAt (page, {}, {}, {}));
    kz::test::pump (30);
    page.getRecentList().selectRow (0);
    page.returnKeyPressed (0);
    kz::test::pump (30);
    click (page.getImportButton());
    kz::test::pump (30);
    EXPECT_EQ (restorer.restored, juce::StringArray ({ "older", "newer", "newer" }));

    // A client window gone before the posted restore runs: nothing happens.
    click (page.getImportButton());
    // The client is destroyed between the click and the pump, while the restore is still queued.
    // The recorder is still alive and would note a fourth entry if the restore went ahead.
    client.reset();
    kz::test::pump (30);
    EXPECT_EQ (restorer.restored.size(), 3);
}
} // namespace

namespace
{
TEST_F (LobbyPages, SnapshotsInBothThemes)
{
    RecentBackups backups ({ "G3n 'Monday' 14-Dec-2026 07-30 PM", "MS-50G 'Tuesday' 15-Dec-2026 09-05 AM" });
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        // Declared before the pages, so they are built under this theme and destroyed before it is
        // released at the end of the pass.
        editors_test::DefaultTheme asDefault (*theme);
        const juce::String suffix (theme->isDarkScheme() ? "dark" : "light");

        PlimLobbyPagePrefs prefs (nullptr);
        prefs.setSize (900, 560);
        kz::test::saveSnapshot (prefs, "lobby-preferences-" + suffix);

        PlimLobbyPageBackup backup (nullptr, nullptr);
        backup.setSize (900, 560);
        // A selected row puts both the highlight and the enabled import button into the picture.
        backup.getRecentList().selectRow (0);
        kz::test::saveSnapshot (backup, "lobby-backup-" + suffix);

        // The rows' captions and switches are inside the page, and the buttons inside their groups.
        for (auto* row : { prefs.findRow ("Change param on release"), prefs.findRow ("Warm indicators color") })
            EXPECT_TRUE (prefs.getLocalBounds().contains (row->getBounds()));
        EXPECT_TRUE (backup.getLocalBounds().contains (backup.getImportButton().getBounds()));
        // More than two row heights, so that both backups fit without scrolling.
        EXPECT_GT (backup.getRecentList().getHeight(), 2 * backup.getRecentList().getRowHeight());
    }
}
} // namespace
