#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "zoom/app/PlimApplication.h"
#include "cmn/core/DesktopLauncher.h"
#include "zoom/device/PlimFileAssociations.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/online/PlimForumManager.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"

#include <csignal>
#include <sys/wait.h>

// After the other headers: Xlib defines macros (None, Bool, Status) that clash with their names.
#include "support/WindowManager.h"

namespace
{
juce::File applicationBinary() { return kz::test::builtProgram ("KestrumZoom"); }

class RunningApplication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application = std::make_unique<PlimApplication>();
        application->initialise ("--first");
    }

    void TearDown() override
    {
        application->shutdown();
        application.reset();
    }

    PlimMain& app() { return *PlimMain::getInstanceWithoutCreating(); }

    kz::test::ScopedConfigHome config;
    kz::test::TempFolder runtime, dataHome;
    kz::test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", runtime.get() };
    kz::test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", dataHome.get() };
    std::unique_ptr<PlimApplication> application;
};

TEST_F (RunningApplication, ShowsItsMainWindowInTheDarkTheme)
{
    auto* window = app().getMainWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isShowing(); }, 10000));
    EXPECT_EQ (window->getName(), "Kestrum Zoom");
    EXPECT_EQ (app().getCommandLine(), "--first");
    EXPECT_NE (dynamic_cast<PlimClientWnd*> (app().getMainComponent()), nullptr);

    auto limits = app().getWindowLimits();
    EXPECT_GE (window->getWidth(), juce::jmin (1024, limits.workWidth));

    kz::test::pump (300);
    auto* client = app().getMainComponent();
    auto snapshot = client->createComponentSnapshot (client->getLocalBounds());
    auto centre = snapshot.getPixelAt (snapshot.getWidth() / 2, snapshot.getHeight() / 2);
    EXPECT_LT (centre.getBrightness(), 0.3f) << "the default theme is the dark one";
    EXPECT_TRUE (kz::test::saveSnapshot (*client, "main-window-dark").existsAsFile());
}

TEST_F (RunningApplication, ScanningStartsOnceTheWelcomeViewShows)
{
    auto manager = app().getProductAdapter().getDeviceManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_FALSE (manager->isScanningStarted());

    // The welcome view posts the start-up command at its first 500 ms tick while showing, well
    // before the client's own fallback 2000 ms after start. Counted from the moment the window
    // shows, so that a slow display does not count against the welcome view.
    auto* window = app().getMainWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isShowing(); }, 10000));
    const auto shown = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->isScanningStarted(); }, 10000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - shown, 1500u);
}

TEST_F (RunningApplication, SecondStartHandsOverItsCommandLineAndShowsNoWindow)
{
    auto binary = applicationBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    const auto pid = kz::test::spawnProcess ({ binary.getFullPathName(), "--open", "/tmp/a+b.zg3n" });
    const int code = kz::test::waitForExit (pid, 60000);

    if (code < 0)
        ::kill (pid, SIGKILL);

    EXPECT_EQ (code, 0) << "the second start ends by itself";
    EXPECT_TRUE (kz::test::waitUntil ([&] { return app().getCommandLine() == "--open /tmp/a+b.zg3n"; }, 30000))
        << app().getCommandLine();

    // The second process saved nothing: the settings folder holds only what the first wrote.
    auto settings = config.get().getChildFile ("Kestrum Zoom").getChildFile ("Kestrum Zoom.cfg");
    EXPECT_FALSE (settings.getSiblingFile ("Kestrum Zoom.cfg.bak").exists());
}

TEST_F (RunningApplication, AnotherInstanceRestoresAMinimisedWindow)
{
    auto* window = app().getMainWindow();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isShowing(); }, 10000));

    // Only a window manager minimises a window; it takes the window over as it starts.
    kz::test::WindowManager windowManager;
    if (! windowManager.start())
        GTEST_SKIP() << "needs the openbox window manager to minimise the window: " << windowManager.why();

    window->setMinimised (true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isMinimised(); }, 5000));

    application->anotherInstanceStarted ("again");
    EXPECT_EQ (app().getCommandLine(), "again");
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! window->isMinimised(); }, 2000));
}
} // namespace

namespace
{
TEST_F (RunningApplication, MainWindowCarriesTheApplicationPicture)
{
    auto* client = dynamic_cast<PlimClientWnd*> (app().getMainComponent());
    ASSERT_NE (client, nullptr);
    EXPECT_TRUE (client->getWindowImage().isValid());
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
}
} // namespace

namespace
{
TEST_F (RunningApplication, MainWindowRegistersThePatchFileTypes)
{
    // One shared-mime-info package per registered model, under the user's own data folder, written by the
    // registration's worker.
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (60000));
    auto packages = dataHome.get().getChildFile ("mime/packages");
    EXPECT_EQ (packages.getNumberOfChildFiles (juce::File::findFiles, "*.xml"), 15);
    EXPECT_TRUE (dataHome.get().getChildFile ("applications").isDirectory());

    // The icons go into the user's theme as files, with the desktop's own tools run on them (those installed
    // here); no icon cache is built in the user's theme, where it would hide icons other programs add later.
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (60000));
    const auto theme = PlimFileAssociations::getIconThemeFolder (dataHome.get());
    EXPECT_TRUE (theme.getChildFile ("scalable/apps/kestrum-zoom.svg").existsAsFile());
    EXPECT_TRUE (theme.getChildFile ("48x48/mimetypes/kestrum-zoom-13.png").existsAsFile());
    EXPECT_TRUE (dataHome.get().findChildFiles (juce::File::findFiles, true, "icon-theme.cache").isEmpty());
}
} // namespace

namespace
{
struct RecordingLauncher : cmn::DesktopLauncher
{
    bool openFolder (const juce::File&) override { return true; }
    bool openAddress (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};

TEST_F (RunningApplication, TheClientWindowReachesTheForumClientThroughTheApplication)
{
    auto* client = dynamic_cast<PlimClientWnd*> (app().getMainComponent());
    ASSERT_NE (client, nullptr);
    auto forum = app().getProductAdapter().getForumManager();
    ASSERT_NE (forum, nullptr);

    // "Kestrum Community Forum" opens the forum's address in the system's browser.
    auto launcher = std::make_shared<RecordingLauncher>();
    cmn::DesktopLauncher::set (launcher);
    EXPECT_TRUE (client->perform (juce::ApplicationCommandTarget::InvocationInfo (CommandIDs::showCommunityForum)));
    cmn::DesktopLauncher::set (nullptr);
    EXPECT_EQ (launcher->opened, juce::StringArray (PlimForumManager::getForumUrl()));

    // A downloaded patch is taken from the forum client once: both its cell and patch are forgotten.
    ASSERT_NE (client->takeDownloadedPatch, nullptr);
    auto patch = std::make_shared<PlimPresetInfo>();
    forum->setInstallPatch (patch);
    forum->setInstallCell (7);
    const auto taken = client->takeDownloadedPatch();
    EXPECT_EQ (taken.cell, 7);
    EXPECT_EQ (taken.patch, patch);
    EXPECT_EQ (forum->getInstallCell(), -1);
    EXPECT_EQ (forum->getInstallPatch(), nullptr);

    // A closed pedal signs the user out.
    ASSERT_NE (client->signOutForum, nullptr);
    forum->setLoggedIn (true);
    client->signOutForum();
    EXPECT_FALSE (forum->isLoggedIn());
}
} // namespace

namespace
{
/** Every file under the folder with its contents and the time it was last written, one a line. */
juce::String filesWithContents (const juce::File& folder)
{
    juce::StringArray listing;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        listing.add (file.getRelativePathFrom (folder) + " " +
                     juce::String (file.getLastModificationTime().toMilliseconds()) + " " +
                     (file.isDirectory() ? juce::String ("(folder)") : file.loadFileAsString()));
    }
    listing.sort (false);
    return listing.joinIntoString ("\n");
}

TEST (StartWithoutADisplay, SaysWhyOnStandardErrorEndsWithStatusOneAndLeavesTheSettingsAlone)
{
    const auto binary = applicationBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    ASSERT_FALSE (juce::File ("/tmp/.X11-unix/X987").exists()) << "display :987 is meant not to exist";

    kz::test::ScopedConfigHome config;
    kz::test::TempFolder runtime, dataHome;
    kz::test::ScopedEnvironment runtimeVariable{ "XDG_RUNTIME_DIR", runtime.get() };
    kz::test::ScopedEnvironment dataVariable{ "XDG_DATA_HOME", dataHome.get() };

    // The settings of a user who has run the program before; the failed start leaves them as they are.
    const auto folder = config.get().getChildFile ("Kestrum Zoom");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Kestrum Zoom.cfg")
                     .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"dark.theme\" val=\"0\"/>\n</PROPERTIES>\n"));
    const auto settingsBefore = filesWithContents (config.get());
    // And a user starting it for the first time: no settings folder appears.
    kz::test::TempFolder firstConfig;

    struct Case
    {
        const char* how;
        juce::StringArray environment;
        const char* line;
    };
    const Case cases[] = {
        { "DISPLAY unset", { "-u", "DISPLAY" }, "Kestrum Zoom: no X display to open: DISPLAY is not set\n" },
        { "DISPLAY empty", { "DISPLAY=" }, "Kestrum Zoom: no X display to open: DISPLAY is not set\n" },
        { "no such display",
          { "DISPLAY=:987" },
          "Kestrum Zoom: no X display to open: cannot connect to DISPLAY=:987\n" },
    };

    for (const auto& c : cases)
    {
        for (const auto* home : { &config.get(), &firstConfig.get() })
        {
            SCOPED_TRACE (juce::String (c.how) + (home == &config.get() ? ", settings stored" : ", first start"));
            juce::StringArray command{ "/usr/bin/env" };
            command.addArray (c.environment);
            command.add ("XDG_CONFIG_HOME=" + home->getFullPathName());
            command.add (binary.getFullPathName());

            juce::ChildProcess program;
            ASSERT_TRUE (program.start (command, juce::ChildProcess::wantStdErr));
            const bool ended = program.waitForProcessToFinish (60000);
            if (! ended)
                program.kill();
            const auto error = program.readAllProcessOutput();

            EXPECT_TRUE (ended) << "the program ends by itself";
            EXPECT_EQ (program.getExitCode(), 1u);
            EXPECT_EQ (error, juce::String (c.line));
        }

        EXPECT_EQ (filesWithContents (config.get()), settingsBefore) << "nothing written to the settings";
        EXPECT_EQ (filesWithContents (firstConfig.get()), "") << "no settings folder made";
    }
}
} // namespace
