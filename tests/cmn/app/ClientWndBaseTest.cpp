#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/app/ClientWndBase.h"
#include "cmn/app/WelcomeViewBase.h"
#include "cmn/ui/LobbyViewBase.h"
#include "support/TestSupport.h"

namespace
{
using Log = juce::StringArray;

/** Views that paint themselves in one colour and log the framework's hooks. */
template <typename Base> struct LoggedView : Base
{
    template <typename... Args>
    LoggedView (Log& l, juce::String n, juce::Colour c, Args&&... args)
        : Base (std::forward<Args> (args)...),
          log (l),
          name (std::move (n)),
          colour (c)
    {
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    void aboutToShow() override { log.add (name + ".aboutToShow"); }
    void transitionStarting() override { log.add (name + ".transitionStarting"); }
    void becameCurrent() override { log.add (name + ".becameCurrent"); }

    Log& log;
    juce::String name;
    juce::Colour colour;
};

struct TestEditorView : LoggedView<cmn::EditorViewBase>
{
    TestEditorView (Log& l, const std::shared_ptr<cmn::DocBase>& doc)
        : LoggedView<cmn::EditorViewBase> (l, "editor", juce::Colours::darkgreen, doc)
    {
    }

    bool canClose (bool quitting) override
    {
        log.add ("editor.canClose(" + juce::String (quitting ? "true" : "false") + ")");
        return allowClose;
    }

    void setCovered (bool covered) override
    {
        log.add ("editor.setCovered(" + juce::String (covered ? "true" : "false") + ")");
    }

    bool allowClose = true;
};

/** A lobby with three pages and the exit page. */
struct TestLobby : cmn::LobbyViewBase
{
    void createPages (int, cmn::ClientWndBase*) override
    {
        for (int id : { 0, 3, 7 })
            pages.add (new cmn::LobbyPageBase (id, this, "Page " + juce::String (id)));

        addExitPage();
    }
};

struct TestClient : cmn::ClientWndBase
{
    explicit TestClient (Log& l)
        : log (l)
    {
    }

    juce::String getLatestVersionUrl() override { return "https://updates.example/v.json"; }

    std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override
    {
        log.add ("createLobbyView");
        return std::make_shared<LoggedView<TestLobby>> (log, "lobby", juce::Colours::darkred);
    }

    std::shared_ptr<cmn::ViewBase> createWelcomeView() override
    {
        log.add ("createWelcomeView");
        return std::make_shared<LoggedView<cmn::ViewBase>> (log, "welcome", juce::Colours::darkblue);
    }

    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>& doc) override
    {
        log.add ("createEditorView");
        return std::make_shared<TestEditorView> (log, doc);
    }

    void documentActivated (const std::shared_ptr<cmn::DocBase>& doc) override
    {
        log.add (doc != nullptr ? "documentActivated(doc)" : "documentActivated(none)");
    }

    void viewActivated (const std::shared_ptr<cmn::ViewBase>&) override { log.add ("viewActivated"); }
    void viewShown() override { log.add ("viewShown"); }

    Log& log;
};

class ClientWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client = std::make_unique<TestClient> (log);
        ASSERT_TRUE (client->initialise());
        client->setSize (640, 400);
        window = std::make_unique<juce::DocumentWindow> ("client test", juce::Colours::black, 0, true);
        window->setContentNonOwned (client.get(), true);
        window->setVisible (true);

        // Views slide only in a window on the screen; a busy display may take a while to map it.
        ASSERT_TRUE (kz::test::waitUntil ([&] { return client->isShowing(); }, 10000));
    }

    void TearDown() override
    {
        window->clearContentComponent();
        client.reset();
        window.reset();
    }

    /** The entries logged since the last call. */
    Log take()
    {
        Log result;
        for (int i = consumed; i < log.size(); ++i)
            result.add (log[i]);
        consumed = log.size();
        return result;
    }

    void waitForSwitch()
    {
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! client->isSwitchingViews(); }, 10000));
    }

    Log log;
    int consumed = 0;
    TestApp app;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<juce::DocumentWindow> window;
};

TEST_F (ClientWindow, WelcomeEditorLobbyBackAndQuitFromTheLobby)
{
    EXPECT_EQ (app.getMainComponent(), client.get());

    client->showInitialView();
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    EXPECT_EQ (take(), Log ({ "createWelcomeView", "welcome.aboutToShow", "welcome.becameCurrent", "viewActivated" }));

    // Opening a document: the editor slides in from the right.
    auto doc = std::make_shared<cmn::DocBase>();
    client->showView (cmn::ClientWndBase::editorShown, doc, true);
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::switchingViews);
    kz::test::pump (120);
    EXPECT_TRUE (kz::test::saveSnapshot (*client, "client-window-mid-slide").existsAsFile());
    waitForSwitch();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return log.contains ("viewShown"); }, 5000)); // posted
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown);
    EXPECT_EQ (take(), Log ({ "createEditorView", "welcome.transitionStarting", "editor.transitionStarting",
                              "documentActivated(doc)", "editor.aboutToShow", "editor.becameCurrent", "viewActivated",
                              "viewShown" }));

    // The lobby covers the editor, which stays; no document change.
    client->showView (cmn::ClientWndBase::lobbyShown, doc, true, 7, 1);
    waitForSwitch();
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::lobbyShown);
    auto* lobby = dynamic_cast<cmn::LobbyViewBase*> (client->getLobbyView().get());
    ASSERT_NE (lobby, nullptr);
    ASSERT_NE (lobby->getCurrentPage(), nullptr);
    EXPECT_EQ (lobby->getCurrentPage()->getPageId(), 7);
    EXPECT_NE (client->getEditorView(), nullptr);
    EXPECT_EQ (take(), Log ({ "editor.transitionStarting", "createLobbyView", "editor.setCovered(true)",
                              "editor.transitionStarting", "lobby.transitionStarting", "lobby.aboutToShow",
                              "lobby.becameCurrent", "viewActivated" }));

    // showLobby while the lobby is shown only selects the page.
    client->showLobby (3);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return lobby->getCurrentPage()->getPageId() == 3; }, 5000)); // posted
    EXPECT_TRUE (take().isEmpty());

    // Back: the lobby slides away, the editor is uncovered and current again.
    client->showDocumentView();
    waitForSwitch();
    kz::test::pump (30);
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown);
    EXPECT_EQ (client->getLobbyView(), nullptr);
    EXPECT_EQ (take(),
               Log ({ "editor.transitionStarting", "lobby.transitionStarting", "editor.transitionStarting",
                      "editor.setCovered(false)", "editor.aboutToShow", "editor.becameCurrent", "viewActivated" }));
    EXPECT_EQ (app.quitRequests, 0);

    // Quit from the lobby: the quit runs once the lobby has slid away.
    client->showView (cmn::ClientWndBase::lobbyShown, doc, true);
    waitForSwitch();
    client->scheduleQuit();
    client->showDocumentView();
    waitForSwitch();
    EXPECT_TRUE (kz::test::waitUntil ([&] { return app.quitRequests == 1; }, 5000));
    EXPECT_TRUE (client->canQuit());
    take();

    // Closing the document: the editor slides out, uncovering the welcome view.
    client->showView (cmn::ClientWndBase::welcomeShown, nullptr, true);
    waitForSwitch();
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);
    EXPECT_EQ (client->getEditorView(), nullptr);
    EXPECT_TRUE (take().contains ("documentActivated(none)"));
    EXPECT_TRUE (client->canQuit());
}

TEST_F (ClientWindow, ASecondSwitchFinishesTheFirstAtOnce)
{
    client->showInitialView();
    auto first = std::make_shared<cmn::DocBase>();
    auto second = std::make_shared<cmn::DocBase>();

    client->showView (cmn::ClientWndBase::editorShown, first, true);
    EXPECT_TRUE (client->isSwitchingViews());
    client->showView (cmn::ClientWndBase::editorShown, second, true);

    // The first switch completed before the second began.
    EXPECT_EQ (client->getCurrentDocument(), first);
    waitForSwitch();
    EXPECT_EQ (client->getCurrentDocument(), second);
    EXPECT_EQ (log.joinIntoString ("|").indexOf ("viewShown"), log.joinIntoString ("|").lastIndexOf ("viewShown"))
        << "viewShown runs once per client";
}

TEST_F (ClientWindow, HiddenClientSwitchesAtOnceAndCurrentViewIsKept)
{
    client->showInitialView();
    client->showView (cmn::ClientWndBase::welcomeShown, nullptr, true);
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::welcomeShown);

    window->setVisible (false);
    client->showView (cmn::ClientWndBase::editorShown, std::make_shared<cmn::DocBase>(), true);
    EXPECT_EQ (client->getViewKind(), cmn::ClientWndBase::editorShown);
}

TEST_F (ClientWindow, EditorViewIsAskedBeforeQuitting)
{
    client->showInitialView();
    client->showView (cmn::ClientWndBase::editorShown, std::make_shared<cmn::DocBase>(), false);
    auto editor = std::dynamic_pointer_cast<TestEditorView> (client->getEditorView());
    ASSERT_NE (editor, nullptr);

    editor->allowClose = false;
    EXPECT_FALSE (client->canQuit());
    editor->allowClose = true;
    EXPECT_TRUE (client->canQuit());
    EXPECT_TRUE (log.contains ("editor.canClose(true)"));
}

//==============================================================================
struct CountingWelcome : cmn::WelcomeViewBase
{
};

TEST (WelcomeView, PostsTheStartUpStepOnceWhenFirstShowing)
{
    TestApp app;
    {
        CountingWelcome hidden;
        kz::test::pump (700);
        EXPECT_EQ (app.startUpPosts, 0) << "never shown: nothing posted";
    }

    auto view = std::make_unique<CountingWelcome>();
    view->setSize (100, 100);
    juce::DocumentWindow window ("welcome", juce::Colours::black, 0, true);
    window.setContentNonOwned (view.get(), true);
    window.setVisible (true);

    EXPECT_TRUE (kz::test::waitUntil ([&] { return app.startUpPosts == 1; }, 2000));
    window.setVisible (false);
    window.setVisible (true);
    kz::test::pump (1200);
    EXPECT_EQ (app.startUpPosts, 1);
    window.clearContentComponent();
}

TEST (WelcomeView, LooksHalfASecondAfterItIsBuiltHoweverLongTheRestOfTheStartTakes)
{
    // Built early in the program's start, shown, and then the start goes on for a second before the
    // message loop first turns: the first look comes half a second after construction, so at once when
    // the loop turns, not half a second after that.
    TestApp app;
    juce::DocumentWindow window ("welcome", juce::Colours::black, 0, true);
    const auto builtAt = juce::Time::getMillisecondCounterHiRes();
    auto view = std::make_unique<CountingWelcome>();
    view->setSize (100, 100);
    window.setContentNonOwned (view.get(), true);
    window.setVisible (true);

    juce::Thread::sleep (1000);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return app.startUpPosts == 1; }, 3000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - builtAt, 1350.0);
    window.clearContentComponent();
}
} // namespace

TEST_F (ClientWindow, AnEditorViewStillSlidingInIsAskedBeforeQuitting)
{
    client->showInitialView();
    client->showView (cmn::ClientWndBase::editorShown, std::make_shared<cmn::DocBase>(), true);
    ASSERT_TRUE (client->isSwitchingViews());

    TestEditorView* sliding = nullptr;
    for (auto* child : client->getChildren())
        if (auto* editor = dynamic_cast<TestEditorView*> (child))
            sliding = editor;
    ASSERT_NE (sliding, nullptr);

    // Edited as it slides in: the quit waits for its answer.
    sliding->allowClose = false;
    EXPECT_FALSE (client->canQuit());
    EXPECT_TRUE (log.contains ("editor.canClose(true)"));
    sliding->allowClose = true;
    EXPECT_TRUE (client->canQuit());
    waitForSwitch();
}

namespace
{
/** An editor view whose question lets the test act while it is open. */
struct AskingEditorView : TestEditorView
{
    AskingEditorView (Log& l, bool& goneFlag)
        : TestEditorView (l, nullptr),
          gone (goneFlag)
    {
    }

    ~AskingEditorView() override { gone = true; }

    /** Asks, and tells whether the view was still there once the question had closed. */
    bool askAndStillThere()
    {
        bool* flag = &gone;
        {
            const AskingScope asking (*this);
            whileAsking();
        }
        return ! *flag;
    }

    std::function<void()> whileAsking;
    bool& gone;
};
} // namespace

TEST (EditorView, AViewLetGoWhileItAsksLivesUntilItsCallHasReturnedToTheLoop)
{
    TestApp app;
    Log log;
    bool gone = false;
    auto view = std::make_shared<AskingEditorView> (log, gone);
    auto* asking = view.get();

    // Its last owner lets go while the question is up (the pedal unplugged, another view shown).
    asking->whileAsking = [&] { view.reset(); };
    EXPECT_TRUE (asking->askAndStillThere());
    EXPECT_FALSE (gone);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return gone; }, 2000)) << "let go once the loop runs again";

    // A view nobody lets go of stays.
    bool keptGone = false;
    auto kept = std::make_shared<AskingEditorView> (log, keptGone);
    kept->whileAsking = [] {};
    EXPECT_TRUE (kept->askAndStillThere());
    kz::test::pump (100);
    EXPECT_FALSE (keptGone);
}

namespace
{
TEST (WelcomeView, AViewBuiltLaterLooksOnceHalfASecondAfterItIsShownAndASecondViewLooksAgain)
{
    // The start is long over (the loop has turned for a while) when the pedal is unplugged and a new welcome
    // view comes: it looks about half a second after it is built, not at once, and only once; a view built
    // hidden and shown a second later looks within half a second of showing; each view posts its step once.
    TestApp app;
    kz::test::pump (300);
    juce::DocumentWindow window ("welcome", juce::Colours::black, 0, true);

    for (int round = 1; round <= 2; ++round)
    {
        auto view = std::make_unique<CountingWelcome>();
        view->setSize (100, 100);
        const auto builtAt = juce::Time::getMillisecondCounterHiRes();
        window.setContentNonOwned (view.get(), true);
        window.setVisible (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return app.startUpPosts == round * 2 - 1; }, 3000));
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - builtAt;
        EXPECT_GT (tookMs, 400.0) << "round " << round;
        EXPECT_LT (tookMs, 900.0) << "round " << round;
        window.clearContentComponent();
        window.setVisible (false);

        auto hidden = std::make_unique<CountingWelcome>();
        hidden->setSize (100, 100);
        kz::test::pump (1200);
        EXPECT_EQ (app.startUpPosts, round * 2 - 1) << "not shown yet";
        const auto shownAt = juce::Time::getMillisecondCounterHiRes();
        window.setContentNonOwned (hidden.get(), true);
        window.setVisible (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return app.startUpPosts == round * 2; }, 3000));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - shownAt, 700.0) << "round " << round;
        kz::test::pump (1200);
        EXPECT_EQ (app.startUpPosts, round * 2) << "once per view";
        window.clearContentComponent();
        window.setVisible (false);
    }
}
} // namespace
