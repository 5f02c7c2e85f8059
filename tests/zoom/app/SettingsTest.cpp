/*
 * Runs the real application object against a temporary user folder and checks what it keeps in its
 * settings file, and how its recent lists, idle state, names and theme behave. A test first puts
 * any settings file it needs on disk, then calls start(), then acts through the application object
 * or its product adapter. In-memory state is read back from those objects, while the stored state
 * is parsed afresh from disk, so the two can be checked separately. The application object is a
 * singleton, so it is deleted after each test to keep state from leaking into the next.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "cmn/core/FileURL.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/app/PlimMain.h"

#include <sys/stat.h>

namespace
{
// The exact set of keys a first start must store; a default added to or dropped from the written
// set has to be matched here.
const juce::StringArray writtenDefaults{ "check.updates.on.startup", "plim.dont.show.quick.start",
                                         "warm.indicators.color",    "backup.name.template",
                                         "auto.save.changes",        "flat.effect.controls",
                                         "change.param.on.release" };

/** A fresh application object over an empty user folder, deleted again afterwards. */
class AppObject : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the object goes while its temporary
    // folder and XDG_CONFIG_HOME are still in place.
    void TearDown() override { PlimMain::deleteInstance(); }

    // Creates and initialises the singleton. Stored settings are read here, so a test that
    // supplies a settings file must write it before this call.
    PlimMain& start()
    {
        auto* app = PlimMain::getInstance();
        app->initialise();
        return *app;
    }

    juce::File settingsFile() const
    {
        return config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg");
    }

    // Reads the disk each time, so it shows only what has been saved; null when the file is
    // missing or is not XML.
    std::unique_ptr<juce::XmlElement> storedXml() const { return juce::parseXML (settingsFile()); }

    // Keys come in file order, and the list is empty when there is no readable file, so callers
    // sort it or only ask whether it contains a key.
    juce::StringArray storedKeys() const
    {
        juce::StringArray keys;

        if (auto xml = storedXml())
            for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
                keys.add (e->getStringAttribute ("name"));

        return keys;
    }

    // Built before the test body runs, so the variable already points at the empty folder when
    // start() is called.
    kz::test::ScopedConfigHome config;
};

TEST_F (AppObject, FirstStartWritesExactlyTheSevenDefaultsAfterTheDelay)
{
    auto& app = start();
    EXPECT_FALSE (settingsFile().exists()); // saved about 3 s later, not at once

    // The delayed save needs the message loop, which waitUntil pumps; 5 s leaves about 2 s beyond
    // the expected delay.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return settingsFile().existsAsFile(); }, 5000));
    auto keys = storedKeys();
    // Array comparison depends on order, so both sides are sorted the same way.
    keys.sort (false);
    auto expected = writtenDefaults;
    expected.sort (false);
    EXPECT_EQ (keys, expected);

    auto& props = app.getProperties();
    // The fallback is the opposite of the expected value here and in the next check, so a missing
    // key would fail the test.
    EXPECT_FALSE (props.getBoolValue ("check.updates.on.startup", true));
    EXPECT_TRUE (props.getBoolValue ("change.param.on.release", false));
    EXPECT_EQ (props.getValue ("backup.name.template"), "'%dev' %d-%b-%Y %I-%M %p");
    EXPECT_TRUE (props.getBoolValue ("dark.theme", true));

    // The folder and the file are private to the user.
    struct stat info
    {
    };
    // The mask 0777 drops the file type bits and leaves the permissions: 0600 lets only the owner
    // read and write, and 0700 on the folder also lets the owner enter it.
    ASSERT_EQ (::stat (settingsFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    ASSERT_EQ (::stat (settingsFile().getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (AppObject, StoredValuesWinAndDeletedDefaultsComeBack)
{
    // The user folder starts out empty, so the parent must exist before the file can be written.
    settingsFile().getParentDirectory().createDirectory();
    // Holds an override of a default, a key that is not among the defaults, and a value that is
    // itself XML.
    settingsFile().replaceWithText (
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"change.param.on.release\" val=\"0\"/>\n"
        "  <VALUE name=\"user.key\" val=\"kept\"/>\n"
        "  <VALUE name=\"sortcuts\"><KEYMAPPINGS basedOnDefaults=\"1\">"
        "<MAPPING commandId=\"2711\" description=\"x\" key=\"ctrl + K\"/></KEYMAPPINGS></VALUE>\n"
        "</PROPERTIES>\n");

    auto& app = start();
    auto& adapter = app.getProductAdapter();
    EXPECT_FALSE (adapter.getChangeParamOnRelease());  // the stored 0 wins over the written default
    EXPECT_FALSE (adapter.getCheckUpdatesOnStartup()); // absent: the written default, not the getter's true
    EXPECT_EQ (app.getProperties().getValue ("user.key"), "kept");

    // Saves now instead of waiting for the delayed save, so the file can be parsed on the next
    // line.
    app.saveSettings();
    auto xml = storedXml();
    ASSERT_NE (xml, nullptr);

    // The key mappings stay a child element, not an escaped attribute.
    auto* shortcuts = xml->getChildByAttribute ("name", "sortcuts");
    ASSERT_NE (shortcuts, nullptr);
    EXPECT_FALSE (shortcuts->hasAttribute ("val"));
    ASSERT_NE (shortcuts->getChildByName ("KEYMAPPINGS"), nullptr);
    EXPECT_TRUE (storedKeys().contains ("check.updates.on.startup"));
}

TEST_F (AppObject, UnreadableSettingsFileIsKeptAsBackup)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText ("this is not a settings document");

    auto& app = start();
    app.saveSettings();

    auto backup = settingsFile().getSiblingFile ("Kestrum Zoom.cfg.bak");
    ASSERT_TRUE (backup.existsAsFile());
    EXPECT_EQ (backup.loadFileAsString(), "this is not a settings document");
    // The settings file itself has been replaced by a valid one holding the defaults.
    EXPECT_TRUE (storedKeys().contains ("warm.indicators.color"));
}

TEST_F (AppObject, SettersSaveAtOnceButAnUnchangedWarmFlagDoesNot)
{
    auto& app = start();
    auto& adapter = app.getProductAdapter();

    // The message loop is not pumped between the setter and the check, so the file can only come
    // from a save made inside the setter.
    adapter.setAutoSaveChanges (true);
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_TRUE (storedKeys().contains ("auto.save.changes"));

    // With the file gone, its reappearance reveals a write: setting true over true leaves it
    // missing, setting false brings it back.
    settingsFile().deleteFile();
    EXPECT_TRUE (adapter.getWarmIndicatorsColour());
    adapter.setWarmIndicatorsColour (true);
    EXPECT_FALSE (settingsFile().exists());

    adapter.setWarmIndicatorsColour (false);
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (adapter.getWarmIndicatorsColour());

    adapter.setHaveAnyBackup();
    EXPECT_TRUE (adapter.getHaveAnyBackup());
}

TEST_F (AppObject, RecentFilesAndFolders)
{
    kz::test::TempFolder files;
    // The plus sign checks that a name survives the trip through FileURL unchanged; separate
    // parent folders let the folder checks tell the two files apart.
    auto a = files.get().getChildFile ("one/a+1.zg3n");
    auto b = files.get().getChildFile ("two/b.zg3n");
    a.create();
    b.create();

    auto& app = start();
    app.addRecentFile ("backup", cmn::FileURL (a));
    app.addRecentFile ("backup", cmn::FileURL (b));
    app.addRecentFile ("backup", cmn::FileURL (a));
    app.addRecentFile ("unknown", cmn::FileURL (a)); // not registered: ignored

    // Adding a, b, a gives a, b: a file added again moves to the front and is not listed twice.
    EXPECT_EQ (app.getRecentFiles ("backup"), juce::StringArray (a.getFullPathName(), b.getFullPathName()));
    EXPECT_TRUE (app.getRecentFiles ("unknown").isEmpty());
    EXPECT_EQ (app.getProperties().getValue ("recent_backup_files"), a.getFullPathName() + "\n" + b.getFullPathName());
    EXPECT_EQ (app.getRecentFolder ("backup", {}), a.getParentDirectory());

    // The newest file whose folder still exists decides: first "one", then "two" once "one" is
    // gone, and with both gone the caller's fallback.
    a.getParentDirectory().deleteRecursively();
    EXPECT_EQ (app.getRecentFolder ("backup", {}), b.getParentDirectory());
    b.getParentDirectory().deleteRecursively();
    EXPECT_EQ (app.getRecentFolder ("backup", files.get()), files.get());
}

TEST_F (AppObject, WithoutARecentFolderTheDocumentsFolderIsProposedElseTheHomeFolder)
{
    auto& app = start();

    // The last two cases differ only in whether Papers exists: a listed folder that is missing
    // gives the home folder instead.
    const struct
    {
        const char* userDirs; // the desktop's list of user folders; none when empty
        const char* folder;   // made in the home folder; none when empty
        const char* proposed; // relative to the home folder
    } cases[] = {
        { "", "", "" },
        { "", "Documents", "Documents" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "Papers", "Papers" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "", "" },
    };

    for (const auto& c : cases)
    {
        // A new home for each case keeps folders from carrying over; the application started once
        // above, so HOME has to be looked up at each call.
        kz::test::TempFolder home;
        kz::test::ScopedEnvironment homeVariable{ "HOME", home.get() };

        if (*c.userDirs != 0)
        {
            // The list lies in the home folder's own .config, not in the folder XDG_CONFIG_HOME
            // names.
            const auto userDirs = home.get().getChildFile (".config/user-dirs.dirs");
            ASSERT_TRUE (userDirs.getParentDirectory().createDirectory() && userDirs.replaceWithText (c.userDirs));
        }
        if (*c.folder != 0)
        {
            ASSERT_TRUE (home.get().getChildFile (c.folder).createDirectory());
        }

        const auto expected = *c.proposed != 0 ? home.get().getChildFile (c.proposed) : home.get();
        EXPECT_EQ (app.getRecentFolder ("backup", {}).getFullPathName(), expected.getFullPathName())
            << c.userDirs << " " << c.folder;
        // A fallback folder that does not exist is passed over, giving the same answer as no
        // fallback.
        EXPECT_EQ (app.getRecentFolder ("backup", home.get().getChildFile ("gone")).getFullPathName(),
                   expected.getFullPathName());
    }
}

TEST_F (AppObject, RecentListsAreReadBackAtStart)
{
    settingsFile().getParentDirectory().createDirectory();
    // Leading spaces, a CR LF separator and a trailing line feed must all vanish, leaving two
    // clean paths and no empty entry.
    settingsFile().replaceWithText (
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"recent_preset_files\" val=\"  /x/1.zg3n&#13;&#10;/x/2.zg3n&#10;\"/>\n"
        "</PROPERTIES>\n");
    auto& app = start();
    EXPECT_EQ (app.getRecentFiles ("preset"), juce::StringArray ({ "/x/1.zg3n", "/x/2.zg3n" }));
}

TEST_F (AppObject, BusyCounterAndModalStateHoldBackIdle)
{
    auto& app = start();
    auto& adapter = app.getProductAdapter();
    EXPECT_TRUE (adapter.isIdle());

    // Calls nest: two begins and one end leave a count of one, still busy, and only the second end
    // makes it idle.
    app.beginBusy();
    app.beginBusy();
    app.endBusy();
    EXPECT_FALSE (adapter.isIdle());
    app.endBusy();
    EXPECT_TRUE (adapter.isIdle());

    juce::Component modal;
    modal.enterModalState (false);
    EXPECT_FALSE (adapter.isIdle());
    modal.exitModalState (0);
    EXPECT_TRUE (adapter.isIdle());
}

TEST_F (AppObject, NamesVersionAndNotices)
{
    auto& app = start();
    EXPECT_EQ (app.getVersionString(), "4.3.1  free");
    EXPECT_EQ (cmn::Version::current().getEditionSuffix(), " free");
    EXPECT_EQ (app.getProductName(), "Kestrum Zoom");
    // The extension may be given with or without its dot, and a space in the name is kept.
    EXPECT_EQ (app.getUserDataFile ("ZoomG3n", ".descr"),
               config.get().getChildFile ("Kestrum Zoom").getChildFile ("ZoomG3n.descr"));
    EXPECT_EQ (app.getUserDataFile ("Zoom G3n", "rank"),
               config.get().getChildFile ("Kestrum Zoom").getChildFile ("Zoom G3n.rank"));
    EXPECT_EQ (PlimAppAdapter::getTrademarkNoticeTitle(), "Trademark Legal Notice");
    EXPECT_TRUE (PlimAppAdapter::getGeneralTrademarkNotice().contains ("service names \n used in this application"));
}

TEST_F (AppObject, ThemeChoice)
{
    auto& app = start();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &app.getDarkTheme());
    EXPECT_EQ (app.setTheme (0), 0);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &app.getLightTheme());
    // The return value is the theme actually applied: the out-of-range 5 becomes 2, which is the
    // dark theme.
    EXPECT_EQ (app.setTheme (5), 2);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &app.getDarkTheme());
}

} // namespace
