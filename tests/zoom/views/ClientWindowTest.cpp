/*
 * Checks the client window from two sides. ClientCommands runs it over a manager without pedals,
 * with a fake editor view and a recording device, so the effect of a command shows as entries in
 * lists. FirstPedalChecks runs it over emulated pedals and looks at what the window asks or shows
 * once one is opened. Both use TestClient, which creates the fake views and records quit requests
 * instead of quitting. Settings are shared through PlimMain, so a test changes them before it
 * takes the step that reads them.
 */
#include "ViewsTestSupport.h"

#include "cmn/app/EditorViewBase.h"
#include "cmn/core/OnlineUtils.h"
#include "support/FindChild.h"
#include "support/LocalHttpServer.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "cmn/ui/LobbyViewBase.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/editors/PlimUpdateEffectsComp.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorViewCommands.h"
#include "zoom/views/PlimPreferences.h"

namespace
{
using views_test::ConnectedDevice;

/** The online browser of a fake editor view: records the navigation it is asked for. */
struct FakeBrowser : PlimBrowserNavigation
{
    explicit FakeBrowser (juce::StringArray& log)
        : calls (log)
    {
    }

    void showStartPage() override { calls.add ("start"); }
    void goBack() override { calls.add ("back"); }
    void goForward() override { calls.add ("forward"); }
    void refresh() override { calls.add ("refresh"); }

    // The log belongs to the test and is only referred to, so the entries can still be read after
    // the browser has been released.
    juce::StringArray& calls;
};

/** Stands in for a pedal's editor view: answers the leave question as told and records what the
    client window asks of it. */
struct FakeEditorView : cmn::EditorViewBase, PlimEditorViewCommands
{
    explicit FakeEditorView (const std::shared_ptr<cmn::DocBase>& doc)
        : cmn::EditorViewBase (doc)
    {
    }

    // Keeps the flag of each call, so a test can tell both how often the user was asked and
    // whether it was for quitting (true) or just for leaving the pedal (false).
    bool canClose (bool quitting) override
    {
        asked.add (quitting);
        return answer;
    }
    void setCovered (bool) override {}

    int getMode() const override { return mode; }
    // The entry holds the mode's number: "mode 0" is the editor and "mode 1" the online browser.
    void setMode (int m) override
    {
        mode = m;
        calls.add ("mode " + juce::String (m));
    }
    // Null stands for a view without a browser. Resetting the pointer plays the end of the online
    // mode.
    PlimBrowserNavigation* getBrowserNavigation() override { return browser.get(); }
    juce::Component* findRhythmBlock() override { return &rhythmBlock; }
    void hideAppendButton() override { calls.add ("hide append"); }
    void updateAppendButton() override { calls.add ("update append"); }
    void installDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> patch) override
    {
        calls.add ("install " + juce::String (cell));
        installed = std::move (patch);
    }

    // What canClose replies; false plays a user who cancels the question about the modified patch.
    bool answer = true;
    juce::Array<bool> asked;
    int mode = editorMode;
    juce::StringArray calls;
    std::unique_ptr<FakeBrowser> browser;
    juce::Component rhythmBlock;
    std::shared_ptr<PlimPresetInfo> installed;
};

/** A connected pedal that records the cells selected and the pop-ups toggled (with their anchors). */
struct RecordingDevice : ConnectedDevice
{
    // An immediate selection is marked, "6!" against "6", so the expected strings check that flag
    // too. The current cell is not moved.
    void selectCell (int c, bool immediate) override { selected.add (juce::String (c) + (immediate ? "!" : "")); }
    bool isRhythmOn() const override { return rhythmOn; }
    // The open state is flipped along with the record, so the window sees which pop-ups are open.
    // An entry in toggled and the one in anchors at the same index belong together until a test
    // clears one of the lists.
    void toggleTuner (juce::Component* anchor) override
    {
        tunerOn = ! tunerOn;
        toggled.add ("tuner");
        anchors.add (anchor);
    }
    void toggleTapTempo (juce::Component* anchor) override
    {
        tapTempoOn = ! tapTempoOn;
        toggled.add ("tap");
        anchors.add (anchor);
    }
    void toggleRhythm (juce::Component* anchor) override
    {
        rhythmOn = ! rhythmOn;
        toggled.add ("rhythm");
        anchors.add (anchor);
    }

    bool rhythmOn = false;
    juce::StringArray selected, toggled;
    juce::Array<juce::Component*> anchors;
};

/** The product's client window with fake editor views, and the quit request it would make recorded
    in place of quitting the test program. */
struct TestClient : PlimClientWnd
{
    using PlimClientWnd::PlimClientWnd;

    // A document that is not a PlimDevice gets no view, and null is returned.
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>& doc) override
    {
        if (std::dynamic_pointer_cast<PlimDevice> (doc) == nullptr)
            return nullptr;

        return std::make_shared<FakeEditorView> (doc);
    }

    // Quitting takes two steps here: this one only sets a flag, and runScheduledAction clears it
    // and records what canQuit answers. Because the flag is swapped for false as it is read, one
    // request gives one answer.
    void scheduleQuit() override { quitScheduled = true; }
    void runScheduledAction() override
    {
        if (std::exchange (quitScheduled, false))
            quitAnswers.add (canQuit());
    }

    // Null when there is no editor view or when it is not a fake one.
    FakeEditorView* editor() const { return dynamic_cast<FakeEditorView*> (getEditorView().get()); }

    bool quitScheduled = false;
    juce::Array<bool> quitAnswers;
};

/** A local version-document server (and connection probe) counting the version requests. */
struct VersionServer
{
    // Points the connection probe and the version address at the local server through the
    // settings. The object has to exist before the check that reads them, and PlimMain before the
    // object.
    VersionServer()
    {
        auto& props = PlimMain::getInstanceWithoutCreating()->getProperties();
        props.setValue (cmn::OnlineUtils::probeHostsKey, server.getUrl ("/probe"));
        props.setValue (PlimClientWnd::versionUrlKey, server.getUrl ("/kestrum_zoom.json"));
    }

    // Declared before the server, whose handler counts into it: it is built first and destroyed
    // last. It is atomic because the handler may run on another thread than the test.
    std::atomic<int> versionRequests{ 0 };
    kz::test::LocalHttpServer server{ [this] (const juce::String& path)
                                      {
                                          // The connection probe gets the same reply but is not
                                          // counted, so the number stands for version requests
                                          // alone.
                                          if (path.contains ("kestrum_zoom.json"))
                                              ++versionRequests;
                                          return kz::test::LocalHttpServer::Reply::text ("{}");
                                      } };
};

/** Message boxes answered with a fixed button, each request kept. */
struct AnsweringPresenter : cmn::MessageBoxPresenter
{
    // Answers before it returns, so the code that asked gets its result while still in the call.
    // In the backup question an answer of 1 is OK and 0 is Cancel. The request is stored first, so
    // a box opened by the answer comes after it in the list.
    void present (const cmn::MessageBoxRequest& request) override
    {
        requests.push_back (request);

        if (request.onResult)
            request.onResult (answer);
    }

    int answer = 0;
    std::vector<cmn::MessageBoxRequest> requests;
};

/** Save and open dialogs answered with a fixed file. */
struct AnsweringFileDialogs : FileDialogPresenter
{
    // Calls back at once with the same file for each request. The titles are kept so that a test
    // can count the dialogs.
    void browse (const FileDialogRequest& request, Callback callback) override
    {
        requests.add (request.title);
        callback (cmn::FileURL (answer));
    }

    juce::File answer;
    juce::StringArray requests;
};

// Goes straight to the window and not through the command manager, so the window need not be set
// as a command target. The result tells whether the window took the command, not whether it had
// any effect.
bool perform (PlimClientWnd& client, juce::CommandID id)
{
    return client.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

// Uses the running application and never creates one, so it may be called only while PlimMain
// exists.
juce::PropertiesFile& settings() { return PlimMain::getInstanceWithoutCreating()->getProperties(); }

//==============================================================================
/** The client window (not on screen) over a device manager without pedals, showing its welcome
    view; a recording pedal can be shown in a fake editor view. */
class ClientCommands : public views_test::ProductApp
{
protected:
    void SetUp() override
    {
        ProductApp::SetUp();
        client = std::make_unique<TestClient> (manager);
        ASSERT_TRUE (client->initialise());
        // The online hooks only write down their names. They belong to this client object: a test
        // that creates another client starts without them.
        client->sharePatchOnline = [this] { hooks.add ("share"); };
        client->openOnlineBrowser = [this] { hooks.add ("browse"); };
        client->signOutForum = [this] { hooks.add ("sign out"); };
        client->getForumAddress = [] { return juce::String ("https://forum.example/forums"); };
        client->takeDownloadedPatch = [this]
        {
            hooks.add ("take download");
            return download;
        };
    }

    // The client is destroyed while the application it uses still exists, and a guide that a test
    // left open is closed before the base class cleans up.
    void TearDown() override
    {
        client.reset();
        cmn::QuickStartWizard::closeWizard();
        ProductApp::TearDown();
    }

    /** Shows the recording pedal in a fake editor view, at once. */
    FakeEditorView& showEditor()
    {
        // The reference handed back is good only as long as the window keeps this editor view.
        client->showView (cmn::ClientWndBase::editorShown, device, false);
        EXPECT_EQ (client->getActiveDevice(), device);
        return *client->editor();
    }

    // The virtual port system has nothing plugged in, so a scan through this manager finds no
    // pedal.
    std::shared_ptr<PlimHrdwDeviceManager> manager =
        std::make_shared<PlimHrdwDeviceManager> (std::make_shared<VirtualMidiPortSystem>());
    std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
    std::unique_ptr<TestClient> client;
    juce::StringArray hooks;
    PlimClientWnd::DownloadedPatch download;
};

TEST_F (ClientCommands, EveryCommandOfTheTableIsHandledAndNoOther)
{
    juce::Array<juce::CommandID> ids;
    client->getAllCommands (ids);
    // A command added to the table changes this count. It then has to be either harmless in the
    // loop below or listed among the acting ones, with a test of its own.
    ASSERT_EQ (ids.size(), 42);

    // Commands that would open windows or start work are left out here; they have tests of their own.
    const juce::Array<juce::CommandID> acting{
        CommandIDs::saveEffectsSetAsPreset, CommandIDs::initOnStartup,  CommandIDs::rescanDevices,
        CommandIDs::checkForUpdates,        CommandIDs::showQuickStart, CommandIDs::showOnlineGuide,
        CommandIDs::showCommunityForum,     CommandIDs::showScanLog,    CommandIDs::showOptions,
        CommandIDs::showAudioDevices,       CommandIDs::showHelp,       CommandIDs::sharePatch
    };

    for (auto id : ids)
    {
        if (acting.contains (id))
            continue;

        EXPECT_TRUE (perform (*client, id)) << id;
        // Lets posted work run now, so that a late change of view is blamed on the command that
        // caused it.
        kz::test::pump (10);
        EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown) << id;
    }

    // With the welcome view shown the editor-only commands reached nothing.
    EXPECT_TRUE (hooks.isEmpty()) << hooks.joinIntoString (", ");
    EXPECT_TRUE (boxes->texts.isEmpty()) << boxes->texts.joinIntoString (", ");
    EXPECT_TRUE (launcher->opened.isEmpty());
    EXPECT_TRUE (device->toggled.isEmpty());
    EXPECT_EQ (client->getLobbyView(), nullptr);

    // For ids that are not in the table the window has to return false, which says that it did not
    // take the command.
    for (juce::CommandID unknown : { 10018, 10031, 10046, 10099, 10103 })
        EXPECT_FALSE (perform (*client, unknown)) << unknown;
}

TEST_F (ClientCommands, WithTheWelcomeViewTheGeneralCommandsStillAct)
{
    EXPECT_TRUE (perform (*client, CommandIDs::sharePatch));
    EXPECT_EQ (hooks.joinIntoString (","), "share") << "sharing starts with the sign-in, pedal or not";

    EXPECT_TRUE (perform (*client, CommandIDs::showCommunityForum));
    EXPECT_EQ (launcher->opened, juce::StringArray ("https://forum.example/forums"));

    EXPECT_TRUE (perform (*client, CommandIDs::showQuickStart));
    auto* wizard = cmn::QuickStartWizard::getShownWizard();
    ASSERT_NE (wizard, nullptr);
    cmn::QuickStartWizard::closeWizard();
    // The guide may take a moment to go. Without this wait the next check could find the old one
    // and take it for a new one.
    kz::test::waitUntil ([] { return cmn::QuickStartWizard::getShownWizard() == nullptr; }, 2000);

    // Once per run: the command asks nothing more the second time.
    EXPECT_TRUE (perform (*client, CommandIDs::showQuickStart));
    kz::test::pump (50);
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);

    // Asking for the online guide is not bound by the once-per-run rule: it brings the wizard up
    // although it has been shown before.
    EXPECT_TRUE (perform (*client, CommandIDs::showOnlineGuide));
    EXPECT_NE (cmn::QuickStartWizard::getShownWizard(), nullptr);
}

TEST_F (ClientCommands, RescanWithNoPedalShowsTheWelcomeViewAndTheSplash)
{
    showEditor();
    ASSERT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown);

    // A refused leave question stops the rescan before anything changes.
    client->editor()->answer = false;
    // The command counts as handled even when the user refuses, so only the unchanged view tells
    // that the rescan was stopped.
    EXPECT_TRUE (perform (*client, CommandIDs::rescanDevices));
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown);
    EXPECT_EQ (PlimMain::getInstanceWithoutCreating()->getMessageSplash(), nullptr);

    client->editor()->answer = true;
    EXPECT_TRUE (perform (*client, CommandIDs::rescanDevices));
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);

    auto* splash = PlimMain::getInstanceWithoutCreating()->getMessageSplash();
    ASSERT_NE (splash, nullptr);
    EXPECT_EQ (splash->getText().getText(), "No supported devices found!");
}

TEST_F (ClientCommands, PrevAndNextSelectTheNeighbourCellButNothingPastEitherEnd)
{
    showEditor();

    // Each row gives the current cell, the command, the reply to the leave question and the
    // expected request, with "" for none. The cells run from 0 to 99, so previous at 0 and next at
    // 99 ask for nothing, while next at 98 still gives 99. No "!" is expected, as these selections
    // are not immediate.
    const struct
    {
        int cell;
        juce::CommandID command;
        bool leave;
        const char* selected;
    } cases[] = {
        { 5, CommandIDs::nextPatch, true, "6" }, { 5, CommandIDs::prevPatch, true, "4" },
        { 0, CommandIDs::prevPatch, true, "" },  { 99, CommandIDs::nextPatch, true, "" },
        { 1, CommandIDs::prevPatch, true, "0" }, { 98, CommandIDs::nextPatch, true, "99" },
        { 5, CommandIDs::nextPatch, false, "" }, // the user kept the modified patch
    };

    for (auto& c : cases)
    {
        // The recording device does not move when a cell is selected, so each row sets its own
        // starting cell.
        device->cell = c.cell;
        device->selected.clear();
        client->editor()->answer = c.leave;
        EXPECT_TRUE (perform (*client, c.command));
        EXPECT_EQ (device->selected.joinIntoString (","), c.selected) << c.cell << " " << c.command;
    }
}

TEST_F (ClientCommands, BrowserNavigationIsPostedAndDroppedWhenTheBrowserWentMeanwhile)
{
    auto& view = showEditor();

    // No browser: nothing at all.
    EXPECT_TRUE (perform (*client, CommandIDs::browserBack));
    kz::test::pump (20);

    juce::StringArray log;
    // The browser refers to the log, so it must be gone before the log leaves scope. The reset
    // near the end sees to that.
    view.browser = std::make_unique<FakeBrowser> (log);

    EXPECT_TRUE (perform (*client, CommandIDs::browserPatchList));
    EXPECT_EQ (log.joinIntoString (","), "start") << "the start page is shown at once";

    for (auto id : { CommandIDs::browserBack, CommandIDs::browserForward, CommandIDs::browserRefresh })
        EXPECT_TRUE (perform (*client, id));

    // The three navigation calls are still in the message queue, so the log holds just the start
    // page.
    EXPECT_EQ (log.size(), 1) << "navigation runs after the command returned";
    kz::test::pump (20);
    EXPECT_EQ (log.joinIntoString (","), "start,back,forward,refresh");

    // The online mode ends (the browser is released) before the posted call runs: it is dropped.
    EXPECT_TRUE (perform (*client, CommandIDs::browserRefresh));
    view.browser.reset();
    kz::test::pump (20);
    EXPECT_EQ (log.joinIntoString (","), "start,back,forward,refresh");
}

TEST_F (ClientCommands, DownloadedPatchIsInstalledOnlyIntoACellOfThePedal)
{
    auto& view = showEditor();
    auto patch = std::make_shared<PlimPresetInfo>();

    // In each row the view first goes back to "mode 0". An install follows only with a patch and a
    // cell from 0 to 99: 99 is the last to pass and 100 the first to be refused, -1 and -7 fail at
    // the lower end, and cell 3 without a patch installs nothing.
    const struct
    {
        int cell;
        bool withPatch;
        const char* calls;
    } cases[] = {
        { 3, true, "mode 0,install 3" }, { 0, true, "mode 0,install 0" }, { 99, true, "mode 0,install 99" },
        { -1, true, "mode 0" }, // no cell chosen: only back to the editor
        { -7, true, "mode 0" },          { 100, true, "mode 0" },         { 3, false, "mode 0" },
    };

    for (auto& c : cases)
    {
        view.calls.clear();
        // Written to the field and not through setMode, so that going online leaves no entry in
        // calls.
        view.mode = PlimEditorViewCommands::onlineMode;
        download.cell = c.cell;
        download.patch = c.withPatch ? patch : nullptr;
        hooks.clear();

        EXPECT_TRUE (perform (*client, CommandIDs::installDownloadedPatch));
        EXPECT_EQ (view.calls.joinIntoString (","), c.calls) << c.cell;
        EXPECT_EQ (hooks.joinIntoString (","), "take download") << "the forum client's download is taken once";
    }
}

TEST_F (ClientCommands, InstallingWithoutAPedalBringsBackTheWelcomeView)
{
    // The download on offer is a valid one, so the missing pedal is the only reason left for not
    // installing it.
    download.cell = 3;
    download.patch = std::make_shared<PlimPresetInfo>();
    EXPECT_TRUE (perform (*client, CommandIDs::installDownloadedPatch));
    kz::test::pump (20);
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    EXPECT_TRUE (hooks.isEmpty()) << "the download stays with the forum client";
}

TEST_F (ClientCommands, PedalCommandsReachTheDeviceAndTheEditorView)
{
    auto& view = showEditor();

    perform (*client, CommandIDs::toggleTuner);
    perform (*client, CommandIDs::tapTempo);
    perform (*client, CommandIDs::showDrumsPopup);
    EXPECT_EQ (device->toggled.joinIntoString (","), "tuner,tap,rhythm");
    // Tuner and tap tempo are toggled without an anchor; the drums pop-up is the one tied to a
    // component of the view.
    EXPECT_EQ (device->anchors[0], nullptr);
    EXPECT_EQ (device->anchors[1], nullptr);
    EXPECT_EQ (device->anchors[2], &view.rhythmBlock) << "the drums pop-up points at the chain's rhythm block";

    perform (*client, CommandIDs::effectDragStarted);
    perform (*client, CommandIDs::effectDragEnded);
    EXPECT_EQ (view.calls.joinIntoString (","), "hide append,update append");

    // The browser slides in with every pop-up of the pedal closed.
    view.calls.clear();
    device->toggled.clear();
    // The three commands above left tuner, tap tempo and rhythm open, so one toggle each closes
    // them. A pop-up that was already closed would be opened by a toggle.
    perform (*client, CommandIDs::sharedPatchesRepository);
    EXPECT_EQ (device->toggled.joinIntoString (","), "tuner,tap,rhythm");
    EXPECT_EQ (view.calls.joinIntoString (","), "mode 1");

    // In the online mode neither tap tempo nor the drums open, nor does the sign-in run again.
    device->toggled.clear();
    // The fake view still reports mode 1, which it was given by the command before.
    perform (*client, CommandIDs::tapTempo);
    perform (*client, CommandIDs::showDrumsPopup);
    perform (*client, CommandIDs::onlineMode);
    EXPECT_TRUE (device->toggled.isEmpty());
    EXPECT_FALSE (hooks.contains ("browse"));

    view.mode = PlimEditorViewCommands::editorMode;
    // The same command that did nothing in the online mode now reaches the hook that opens the
    // browser.
    perform (*client, CommandIDs::onlineMode);
    EXPECT_TRUE (hooks.contains ("browse"));
}

TEST_F (ClientCommands, EjectAsksFirstThenClosesThePopUpsAndThePedal)
{
    auto& view = showEditor();
    // The states are set directly so that the record is still empty. Tap tempo stays closed and
    // must not appear in the record later, since toggling it would open it.
    device->tunerOn = true;
    device->rhythmOn = true;

    view.answer = false;
    perform (*client, CommandIDs::ejectDevice);
    EXPECT_TRUE (device->toggled.isEmpty()) << "Cancel keeps the pedal open as it was";
    // Asked once, with false: the question is about leaving the pedal, not about quitting.
    EXPECT_EQ (view.asked, juce::Array<bool> (false));

    view.answer = true;
    perform (*client, CommandIDs::ejectDevice);
    EXPECT_EQ (device->toggled.joinIntoString (","), "tuner,rhythm") << "only the open pop-ups are closed";
    EXPECT_FALSE (device->tunerOn);
    EXPECT_FALSE (device->rhythmOn);
}

TEST_F (ClientCommands, AClosedPedalSignsTheForumUserOutAndBringsBackTheWelcomeView)
{
    showEditor();
    // The window's handler is called directly, as the manager of this fixture has no pedal to
    // close.
    client->deviceClosed();
    kz::test::pump (20);
    EXPECT_EQ (hooks.joinIntoString (","), "sign out");
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    EXPECT_EQ (client->getActiveDevice(), nullptr);
}

TEST_F (ClientCommands, ShownAndCurrentEditorViewsAreKeptApartUnderTheLobby)
{
    auto& view = showEditor();
    EXPECT_TRUE (client->isDeviceEditorShown());

    client->showView (cmn::ClientWndBase::lobbyShown, device, false);
    ASSERT_EQ (client->getViewKind(), cmn::ClientWndBase::lobbyShown);
    EXPECT_FALSE (client->isDeviceEditorShown());
    // The editor view is covered but still exists, so no view counts as shown while the reference
    // taken above stays usable.
    EXPECT_EQ (client->getShownEditorView(), nullptr);

    // Tuner acts on the shown view only; eject on the current one, which the lobby covers.
    perform (*client, CommandIDs::toggleTuner);
    EXPECT_TRUE (device->toggled.isEmpty());
    view.answer = false;
    perform (*client, CommandIDs::ejectDevice);
    EXPECT_EQ (view.asked.size(), 1);
}

//==============================================================================
TEST_F (ClientCommands, TheLobbyListsTheBackupPageOnlyOverAPedalsEditor)
{
    showEditor();
    client->showLobby (77); // no page has this id: the first one opens
    // The lobby need not be up yet when showLobby returns, so the view kind is polled.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 5000));
    auto* lobby = dynamic_cast<cmn::LobbyViewBase*> (client->getLobbyView().get());
    ASSERT_NE (lobby, nullptr);

    juce::StringArray sheets;
    for (int i = 0; i < lobby->getNumPages(); ++i)
        sheets.add (lobby->getPage (i)->getName());
    // One comparison covers both the pages and their order. Quit has to stay last, because the
    // quit test picks it as the last row.
    EXPECT_EQ (sheets.joinIntoString ("|"), "Preferences|Shortcut keys|Backup/Restore|Help|Quit");
    ASSERT_NE (lobby->getCurrentPage(), nullptr);
    EXPECT_EQ (lobby->getCurrentPage()->getName(), "Preferences");
}

TEST_F (ClientCommands, EscapeAndBackspaceLeaveTheLobbyForTheEditorOrTheWelcomeView)
{
    showEditor();

    for (auto key : { juce::KeyPress::escapeKey, juce::KeyPress::backspaceKey })
    {
        perform (*client, CommandIDs::showOptions);
        ASSERT_TRUE (
            kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 5000));
        // The key is handed to the lobby view itself, so the test does not depend on keyboard
        // focus.
        client->getLobbyView()->keyPressed (juce::KeyPress (key));
        EXPECT_TRUE (
            kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::editorShown; }, 5000))
            << key;
    }

    // Without a pedal Back leads to the welcome view.
    client->deviceClosed();
    ASSERT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    perform (*client, CommandIDs::showHelp);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 5000));
    client->getLobbyView()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::welcomeShown; }, 5000));
}

TEST_F (ClientCommands, QuitInTheLobbyLeavesItFirstAndAsksTheEditorAboutUnsavedChanges)
{
    auto& view = showEditor();
    view.answer = false; // the user cancels the question about the modified patch

    perform (*client, CommandIDs::showOptions);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::lobbyShown; }, 5000));
    auto* lobby = dynamic_cast<cmn::LobbyViewBase*> (client->getLobbyView().get());
    ASSERT_NE (lobby, nullptr);

    // Selecting the row of the last page, Quit, is all it takes to start quitting.
    lobby->getSheetList().selectRow (lobby->getNumPages() - 1);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! client->quitAnswers.isEmpty(); }, 5000));
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown) << "the lobby was left first";
    // This false is canQuit's result and follows from the refused question. The true below is
    // something else: the flag telling the view that the program wants to quit.
    EXPECT_EQ (client->quitAnswers, juce::Array<bool> (false));
    EXPECT_EQ (view.asked, juce::Array<bool> (true)) << "asked as for quitting";
}

//==============================================================================
TEST_F (ClientCommands, AChangedKeyMappingIsStoredAtExitAndRestoredAtTheNextStart)
{
    auto& commands = PlimMain::getInstanceWithoutCreating()->getCommandManager();
    auto* mappings = commands.getKeyMappings();
    const juce::KeyPress ctrlB ('b', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress ctrlK ('k', juce::ModifierKeys::ctrlModifier, 0);
    // Moves the backup command from its default Ctrl+B to Ctrl+K. Adding a key does not take the
    // old one away, so that has to be done separately.
    mappings->removeKeyPress (ctrlB);
    mappings->addKeyPress (CommandIDs::createBackup, ctrlK);

    // The mappings belong to the application's command manager, so the pointer stays good after
    // the client is gone.
    client.reset(); // shut-down stores the mappings
    auto stored = settings().getXmlValue (PlimSettings::Keys::shortcuts);
    ASSERT_NE (stored, nullptr);
    // The stored XML writes command ids in hexadecimal, so they are searched for in that form.
    EXPECT_TRUE (stored->toString().contains (juce::String::toHexString (CommandIDs::createBackup)))
        << stored->toString();
    EXPECT_FALSE (stored->toString().contains (juce::String::toHexString (CommandIDs::toggleTuner)))
        << "unchanged keys are not stored";

    // A new start begins with the table's defaults, then reads the stored mappings.
    mappings->resetToDefaultMappings();
    ASSERT_EQ (mappings->findCommandForKeyPress (ctrlB), CommandIDs::createBackup);
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());
    EXPECT_EQ (mappings->findCommandForKeyPress (ctrlK), CommandIDs::createBackup);
    // The value 0 means that no command has the key. It shows that the removal of Ctrl+B was
    // stored too, and not only the added Ctrl+K.
    EXPECT_EQ (mappings->findCommandForKeyPress (ctrlB), 0);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 0)),
               CommandIDs::toggleTuner);

    // Back to the defaults: no mapping is stored any more.
    mappings->resetToDefaultMappings();
    client.reset();
    stored = settings().getXmlValue (PlimSettings::Keys::shortcuts);
    // A missing value and an element without children both count as nothing stored.
    EXPECT_TRUE (stored == nullptr || stored->getNumChildElements() == 0);
}

TEST_F (ClientCommands, TheStartUpStepRunsAfterTwoSecondsWithTheUpdateCheckWhenEnabled)
{
    VersionServer server;
    // The server and the setting come first and the client is created anew after them, so that its
    // start-up finds both in place.
    settings().setValue (PlimSettings::Keys::checkUpdatesOnStartup, true);
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->isScanningStarted(); }, 5000));
    // The clock is started after initialise has returned, so the limit lies 100 ms below the two
    // seconds to allow for time already gone.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 1900u);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return server.versionRequests == 1; }, 5000));
}

TEST_F (ClientCommands, TheStartUpStepLeavesTheUpdateCheckOutWhenDisabled)
{
    VersionServer server;
    settings().setValue (PlimSettings::Keys::checkUpdatesOnStartup, false);
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());

    // The start-up step is run by its command instead of waiting two seconds for it.
    EXPECT_TRUE (perform (*client, CommandIDs::initOnStartup));
    EXPECT_TRUE (manager->isScanningStarted());
    // No event marks a request that is not made, so it gets half a second to show up.
    kz::test::pump (500);
    EXPECT_EQ (server.versionRequests, 0);

    // The manual check asks, and holds the device scan back until it has its answer.
    auto* adapter = PlimMain::getAdapter();
    EXPECT_TRUE (perform (*client, CommandIDs::checkForUpdates));
    // Read straight after the command, before the message loop runs again: the hold must begin
    // with the command and not with the server's answer.
    EXPECT_FALSE (adapter->isIdle());
    EXPECT_TRUE (kz::test::waitUntil ([&] { return server.versionRequests == 1; }, 5000));
    // The busy count has to return to 0 after the answer, or scans would stay held back.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return adapter->getBusyCount() == 0; }, 5000));
}

//==============================================================================
/** Emulated pedals found by the product's device manager and shown by the client window. */
class FirstPedalChecks : public views_test::EmulatedPedals
{
protected:
    void SetUp() override
    {
        EmulatedPedals::SetUp();
        // Both presenters are set after the base SetUp so that they are the ones in force when the
        // client starts.
        cmn::MessageBoxPresenter::set (answers);
        FileDialogPresenter::set (dialogs);
        dialogs->answer = folder.get().getChildFile ("pedal backup");
    }

    void TearDown() override
    {
        client.reset();
        cmn::QuickStartWizard::closeWizard();
        // The presenter is set for the whole program, so this fixture's one is taken out again
        // before the next test.
        FileDialogPresenter::set (nullptr);
        EmulatedPedals::TearDown();
    }

    /** Starts the client window over the manager, then scans and opens the first pedal found. */
    void startAndOpen (const juce::String& name)
    {
        client = std::make_unique<TestClient> (manager);
        ASSERT_TRUE (client->initialise());
        openAgain (name);
    }

    // Also serves to open a pedal a second time with the same client. It waits for the manager
    // first and then for the window, because the editor may be shown later than the device is
    // open. A failed ASSERT ends only this helper, and the calling test goes on.
    void openAgain (const juce::String& name)
    {
        scan();
        manager->openDevice (0);
        ASSERT_TRUE (waitForOpen (name));
        ASSERT_TRUE (kz::test::waitUntil ([&] { return client->isDeviceEditorShown(); }, 10000));
    }

    /** Plugs in a G3n whose effect list names no module, so that every module of the program is
        offered as an update. */
    void plugG3nWithoutModules()
    {
        // The model, its record and the memory layout all have to describe the same pedal, so the
        // record and the layout are both derived from this one model.
        const auto& model = kz::emulator::ZxnModel::byId ("zg3n");
        const auto* row = PlimModelRecord::findByModelId (model.id);
        const auto layout = kz::emulator::ZxnProtocol::Layout::forModel (model);

        kz::emu::PedalSetup setup;
        setup.portName = row->displayName.toUpperCase();
        setup.familyId = row->familyId;
        setup.subType = row->subType;
        setup.firmware = "2.00";
        // Taken from the layout, so that the number of cells announced matches the patch memory
        // loaded below.
        setup.numCells = layout.patchCount;

        auto pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        // Only the patches come from the catalogue. The file store is not filled from it, so the
        // modules are missing on this pedal.
        kz::emulator::ZxnPatchMemory (model, catalogue ("effects-zxn.xml")).loadInto (*pedal);
        auto protocol = std::make_unique<kz::emulator::ZxnProtocol> (layout);
        // The list must be in the store before the protocol is moved into the pedal, since the
        // local pointer is empty after that.
        protocol->getFiles().putFile (kz::emulator::ZxnFileStore::effectListName, { 0x00, 0x01 });
        pedal->addProtocol (std::move (protocol));
        pedals.push_back (std::move (pedal));
    }

    // Counts by title, so that other boxes the program may show do not disturb the result.
    int backupQuestions() const
    {
        int n = 0;
        for (auto& r : answers->requests)
            n += r.title == "Pedal backup" ? 1 : 0;
        return n;
    }

    std::shared_ptr<AnsweringPresenter> answers = std::make_shared<AnsweringPresenter>();
    std::shared_ptr<AnsweringFileDialogs> dialogs = std::make_shared<AnsweringFileDialogs>();
    kz::test::TempFolder folder;
    std::unique_ptr<TestClient> client;
};

TEST_F (FirstPedalChecks, OneBackupReminderInARunCancelRecordsItAndReopeningAsksNothing)
{
    // The quick start guide would come before the reminder and keep it away, so it is switched
    // off.
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    answers->answer = 0; // Cancel

    plugClassic (PlimModel::Ms50g);
    startAndOpen ("Zoom MS-50g");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return backupQuestions() == 1; }, 5000));

    // A reference into the list of requests, good only until the next box is recorded. It is not
    // used again once the pedal is reopened.
    const auto& question = answers->requests.back();
    EXPECT_EQ (question.text, "You don't have any backups yet. Want to make the backup right now?");
    EXPECT_EQ (question.buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (question.icon, juce::MessageBoxIconType::WarningIcon);
    // Set although the user cancelled, so the setting tells that the question was dealt with and
    // not that a backup exists.
    EXPECT_TRUE (settings().getBoolValue (PlimSettings::Keys::haveAnyBackup, false));
    EXPECT_TRUE (dialogs->requests.isEmpty()) << "Cancel makes no backup";
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);

    // Closing and opening the pedal again in the same run asks nothing.
    manager->closeDevice();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::welcomeShown; }, 5000));
    // With the setting removed, only the rule of one reminder per run is left to keep the second
    // question away.
    settings().removeValue (PlimSettings::Keys::haveAnyBackup);
    openAgain ("Zoom MS-50g");
    kz::test::pump (500);
    EXPECT_EQ (backupQuestions(), 1);
}

TEST_F (FirstPedalChecks, OkMakesABackupOfTheOpenPedal)
{
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    answers->answer = 1; // OK

    plugClassic (PlimModel::Ms50g);
    startAndOpen ("Zoom MS-50g");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return backupQuestions() == 1; }, 5000));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return dialogs->requests.size() == 1; }, 5000));
    // The folder belongs to this test and starts empty, so one file in it must be the backup,
    // whatever extension its name was given.
    EXPECT_TRUE (
        kz::test::waitUntil ([&] { return folder.get().getNumberOfChildFiles (juce::File::findFiles) == 1; }, 10000));
    EXPECT_TRUE (settings().getBoolValue (PlimSettings::Keys::haveAnyBackup, false));
}

TEST_F (FirstPedalChecks, AFreshInstallationSeesTheQuickStartFirst)
{
    // Neither the guide nor the reminder setting is touched here, as on a first start.
    plugClassic (PlimModel::Ms50g);
    startAndOpen ("Zoom MS-50g");
    ASSERT_TRUE (kz::test::waitUntil ([] { return cmn::QuickStartWizard::getShownWizard() != nullptr; }, 5000));
    kz::test::pump (300);
    EXPECT_EQ (backupQuestions(), 0);
    // The guide must not use up the reminder: the setting stays unset, so the question can still
    // come on a later start.
    EXPECT_FALSE (settings().getBoolValue (PlimSettings::Keys::haveAnyBackup, false));
}

TEST_F (FirstPedalChecks, PendingEffectUpdatesComeBeforeEverythingElse)
{
    plugG3nWithoutModules();
    startAndOpen ("Zoom G3n");

    const auto factory = manager->getDevice()->getEffectFactory();
    ASSERT_NE (factory, nullptr);
    // Without pending effects no dialog would be due, and the waits below would fail for the wrong
    // reason.
    ASSERT_FALSE (factory->getNewEffects().empty());

    const auto title = PlimUpdateEffectsComp::getDialogTitle (manager->getDevice()->getName());
    // Searches the desktop anew on each call, so no pointer is kept to a window that may have
    // closed. The return type is spelled out because the two returns, a window pointer and
    // nullptr, would otherwise not agree.
    auto findDialog = [&]() -> juce::DialogWindow*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* d = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i));
                d != nullptr && d->getName() == title)
                return d;
        return nullptr;
    };

    ASSERT_TRUE (kz::test::waitUntil ([&] { return findDialog() != nullptr; }, 5000));
    // Gives the guide and the reminder time to appear next to the dialog, if they were going to.
    kz::test::pump (300);
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);
    EXPECT_EQ (backupQuestions(), 0);

    // Ends the dialog without a choice so that it does not stay on screen into the tear-down; the
    // pump after it lets the window go.
    if (auto* dialog = findDialog())
        dialog->exitModalState (0);
    kz::test::pump (50);
}

TEST_F (FirstPedalChecks, WithABackupMadeNothingIsAsked)
{
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    settings().setValue (PlimSettings::Keys::haveAnyBackup, true);

    plugClassic (PlimModel::Ms50g);
    startAndOpen ("Zoom MS-50g");
    // Half a second for a guide or a question that must not come, as there is nothing to wait for.
    kz::test::pump (500);
    EXPECT_EQ (backupQuestions(), 0);
    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr);
}
} // namespace

namespace
{
// Returns the first call-out on the desktop with this title, or null. A call-out that sits inside
// another component would not be found.
cmn::CallOutDialog* findCallOut (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<cmn::CallOutDialog*> (desktop.getComponent (i));
            c != nullptr && c->getName() == title)
            return c;
    return nullptr;
}

TEST_F (FirstPedalChecks, TheScanLogIsShownOnlyWhenAPortCheckLeftAMessage)
{
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());

    plugClassic (PlimModel::Ms50g);
    // The pedal plugged in here is supported, so its port check leaves no message and the command
    // has nothing to show.
    scan();
    EXPECT_TRUE (perform (*client, CommandIDs::showScanLog));
    kz::test::pump (50);
    EXPECT_EQ (findCallOut ("Checking device error"), nullptr) << "nothing to show";

    // This pedal is one the program does not support, and the scan below logs a message for its
    // port. It is a local object, so it stays plugged in until the test ends.
    kz::emu::PedalEmulator unsupported (*ports, kz::emu::PedalSetup{ "ZOOM x", 0x6E, 5, "2.20", 0 });
    scan();
    ASSERT_TRUE (manager->getScanLog().isNotEmpty());
    EXPECT_TRUE (perform (*client, CommandIDs::showScanLog));
    auto* callOut = findCallOut ("Checking device error");
    ASSERT_NE (callOut, nullptr);
    callOut->dismiss();
    // Waits for the window to go, so that a later test looking for the same title does not find
    // this one.
    kz::test::waitUntil ([] { return findCallOut ("Checking device error") == nullptr; }, 2000);
}
} // namespace

namespace
{
// Takes the first alert window whatever its title, so it suits tests that have one box up at a
// time.
juce::AlertWindow* findAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return a;
    return nullptr;
}

TEST_F (FirstPedalChecks, SnapshotsOfTheBackupReminderAndTheScanLogInBothThemes)
{
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    cmn::MessageBoxPresenter::set (nullptr); // the theme's own alert windows
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());
    kz::emu::PedalEmulator unsupported (*ports, kz::emu::PedalSetup{ "ZOOM x", 0x6E, 5, "2.20", 0 });
    scan();

    // Both themes are declared outside the loop and so outlive the windows that are drawn with
    // them.
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    // The casts give both pointers the same type; a braced list of two different pointer types
    // would not compile here.
    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        // Lives for one round of the loop. That is why each window opened in the round has to be
        // gone before the round ends.
        editors_test::DefaultTheme asDefault (*theme);
        const juce::String suffix (theme->isDarkScheme() ? "dark" : "light");

        // An answered reminder sets this value, even after Cancel, so it is removed again for the
        // second theme.
        settings().removeValue (PlimSettings::Keys::haveAnyBackup);
        client->viewShown();
        ASSERT_TRUE (kz::test::waitUntil ([] { return findAlert() != nullptr; }, 5000));
        auto* alert = findAlert();
        kz::test::pump (100);
        EXPECT_EQ (alert->getName(), "Pedal backup");
        kz::test::saveSnapshot (*alert, "backup-reminder-" + suffix);
        // Closes the box as Cancel would, so no backup is started.
        alert->exitModalState (0);
        ASSERT_TRUE (kz::test::waitUntil ([] { return findAlert() == nullptr; }, 5000));

        client->showScanLog();
        auto* callOut = findCallOut ("Checking device error");
        ASSERT_NE (callOut, nullptr);
        kz::test::pump (100);
        kz::test::saveSnapshot (*callOut, "scan-log-" + suffix);
        callOut->dismiss();
        ASSERT_TRUE (kz::test::waitUntil ([] { return findCallOut ("Checking device error") == nullptr; }, 5000));
    }
}

// Works like findCallOut but counts, so that two logs lying on top of each other can be told from
// one.
int countCallOuts (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = dynamic_cast<cmn::CallOutDialog*> (desktop.getComponent (i));
            c != nullptr && c->getName() == title)
            ++count;
    return count;
}

TEST_F (FirstPedalChecks, TheScanLogWaitsForTheBoxInFrontAndThenShowsOnce)
{
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());
    kz::emu::PedalEmulator unsupported (*ports, kz::emu::PedalSetup{ "ZOOM x", 0x6E, 5, "2.20", 0 });
    scan();
    ASSERT_TRUE (manager->getScanLog().isNotEmpty());

    // The box the scan has just posted about the lost pedal is on screen when the scan asks for its log.
    cmn::MessageBoxPresenter::set (nullptr);
    cmn::MessageBoxRequest lost;
    lost.title = "Error";
    lost.text = "Device \"Zoom G3n\": connection lost or can't be made";
    lost.buttons = { "Ok" };
    // With the answering presenter taken out above, this puts up a real window that stays until
    // its button is clicked.
    cmn::MessageBoxPresenter::get().present (lost);
    ASSERT_TRUE (kz::test::waitUntil ([] { return findAlert() != nullptr; }, 5000));
    auto* box = findAlert();

    // Asked twice (each changed port list asks again) while the box is up.
    EXPECT_TRUE (perform (*client, CommandIDs::showScanLog));
    EXPECT_TRUE (perform (*client, CommandIDs::showScanLog));
    // Time for the log to show itself in spite of the box, in case it does not wait.
    kz::test::pump (400);
    EXPECT_EQ (countCallOuts ("Checking device error"), 0) << "nothing covers the box";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box) << "the box takes the clicks";

    // Its button ends it; then the log shows, once.
    auto* ok = kz::test::findChild<juce::TextButton> (*box);
    ASSERT_NE (ok, nullptr);
    // The click is posted, not carried out at once, so the box ends only when the wait below runs
    // the message loop.
    ok->triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([] { return findCallOut ("Checking device error") != nullptr; }, 5000));
    // The log was asked for twice; this leaves time for a second window to appear before they are
    // counted.
    kz::test::pump (400);
    EXPECT_EQ (countCallOuts ("Checking device error"), 1);
    EXPECT_EQ (findAlert(), nullptr);

    findCallOut ("Checking device error")->dismiss();
    kz::test::waitUntil ([] { return findCallOut ("Checking device error") == nullptr; }, 2000);
}
} // namespace

namespace
{
TEST_F (FirstPedalChecks, StartingWithAPedalConnectedShowsTheWelcomeViewThenTheEditor)
{
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    settings().setValue (PlimSettings::Keys::haveAnyBackup, true);
    plugClassic (PlimModel::Ms50g);

    // The helper startAndOpen is left out on purpose: the window has to scan and open the pedal by
    // itself, without a call to scan or openDevice from the test.
    client = std::make_unique<TestClient> (manager);
    ASSERT_TRUE (client->initialise());
    const auto start = juce::Time::getMillisecondCounter();
    // Read before the message loop runs, so it shows the view the window starts with even though a
    // pedal is plugged in.
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);

    // The welcome view's device picker opens the pedal the scan finds.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->isScanningStarted(); }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 1900u);
    // The wait covers the rest of the scan as well as the opening of the pedal, hence the longer
    // limit.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return client->isDeviceEditorShown(); }, 20000));
    EXPECT_EQ (client->getActiveDevice(), manager->getDevice());
}

TEST_F (FirstPedalChecks, EjectClosesThePedalSignsTheUserOutAndBringsBackTheWelcomeView)
{
    settings().setValue (PlimSettings::Keys::dontShowQuickStart, true);
    settings().setValue (PlimSettings::Keys::haveAnyBackup, true);
    plugClassic (PlimModel::Ms50g);
    startAndOpen ("Zoom MS-50g");
    int signOuts = 0;
    // Set after the pedal was opened, so only sign-outs from here on are counted.
    client->signOutForum = [&] { ++signOuts; };

    client->editor()->answer = false;
    EXPECT_TRUE (perform (*client, CommandIDs::ejectDevice));
    // Gives a close that was wrongly started time to take effect before the connection is checked.
    kz::test::pump (100);
    EXPECT_TRUE (manager->isDeviceConnected()) << "the user kept the pedal open";

    client->editor()->answer = true;
    EXPECT_TRUE (perform (*client, CommandIDs::ejectDevice));
    EXPECT_TRUE (kz::test::waitUntil ([&] { return client->getViewKind() == cmn::ClientWndBase::welcomeShown; }, 5000));
    EXPECT_FALSE (manager->isDeviceConnected());
    // The sign-out has to come exactly once: the refused eject must not cause one, and the real
    // one must not cause two.
    EXPECT_EQ (signOuts, 1);
    EXPECT_EQ (client->getActiveDevice(), nullptr);
}
} // namespace
