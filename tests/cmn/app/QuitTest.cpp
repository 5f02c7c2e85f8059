#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/app/Application.h"
#include "cmn/ui/FloatingWindow.h"
#include "support/TestSupport.h"

namespace
{
struct TestApplication : cmn::Application
{
    explicit TestApplication (TestApp& a)
        : app (a)
    {
    }
    cmn::AppBase* getAppObject() override { return &app; }
    TestApp& app;
};

TEST (Quit, ModalDialogsAreClosedFirstThenTheQuitIsRetried)
{
    TestApp app;
    TestApplication application (app);

    juce::Component dialog;
    dialog.enterModalState (false);

    application.systemRequestedQuit();
    EXPECT_FALSE (dialog.isCurrentlyModal());
    EXPECT_EQ (app.quitRequests, 0);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return app.quitRequests == 1; }, 1500)) << "retried about 500 ms later";
}

TEST (Quit, ARunningOperationIsNotCutShort)
{
    TestApp app;
    TestApplication application (app);
    app.operationRunning = true;

    juce::Component progress;
    progress.enterModalState (false);

    application.systemRequestedQuit();
    kz::test::pump (1200);
    EXPECT_TRUE (progress.isCurrentlyModal()) << "the operation's window stays";
    EXPECT_EQ (app.quitRequests, 0);

    app.operationRunning = false;
    progress.exitModalState (0);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return app.quitRequests == 1; }, 1500));
}

TEST (Quit, UnhandledExceptionText)
{
    std::runtime_error e ("boom");
    EXPECT_EQ (cmn::Application::describeException (&e), "boom");
    EXPECT_EQ (cmn::Application::describeException (nullptr), "");
}
} // namespace

namespace
{
struct SwitchableApplication : TestApplication
{
    using TestApplication::TestApplication;
    bool isAppInForeground() const override { return foreground; }
    bool foreground = true;
};

TEST (ForegroundTracking, FloatingWindowsFollowTheProgramAfterTheDamper)
{
    TestApp app;
    SwitchableApplication application (app);
    cmn::FloatingWindow tools ("Tools", juce::Colours::grey, 0);
    tools.setSize (100, 60);
    tools.setVisible (true);

    application.startForegroundTracking();
    kz::test::pump (300); // settles on "foreground"
    EXPECT_TRUE (tools.isVisible());

    // Away and back within the damper's 150 ms: nothing changes.
    application.foreground = false;
    kz::test::pump (60);
    application.foreground = true;
    kz::test::pump (400);
    EXPECT_TRUE (tools.isVisible());

    application.foreground = false;
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! tools.isVisible(); }, 1000));
    application.foreground = true;
    EXPECT_TRUE (kz::test::waitUntil ([&] { return tools.isVisible(); }, 1000));
}
} // namespace

namespace
{
/** An application object whose start-up makes a plain main window. */
struct WindowedApp : TestApp
{
    std::unique_ptr<juce::ResizableWindow> createMainWindow (const juce::String&) override
    {
        auto window = std::make_unique<juce::ResizableWindow> ("Main", true);
        window->setBounds (0, 0, 200, 150);
        return window;
    }
};

/** Counts the questions to the window system; the focus and the answer are the test's. */
struct WatchedApplication : cmn::Application
{
    explicit WatchedApplication (WindowedApp& a)
        : app (a)
    {
    }
    cmn::AppBase* getAppObject() override { return &app; }
    bool isForegroundProcess() const override { return focused; }
    bool isWindowMinimised (juce::ComponentPeer&) const override
    {
        ++questions;
        return minimised;
    }

    WindowedApp& app;
    bool focused = true;
    bool minimised = false;
    mutable int questions = 0;
};

TEST (ForegroundTracking, TheWindowSystemIsAskedOnlyWhenTheProgramComesBackOrTheAnswerIsOld)
{
    WindowedApp app;
    app.startup ({});
    ASSERT_NE (app.getMainWindow(), nullptr);
    WatchedApplication application (app);

    // The 50 ms poll of a program sitting in the foreground asks once, not twenty times a second.
    application.startForegroundTracking();
    kz::test::pump (1000);
    EXPECT_EQ (application.questions, 1);
    EXPECT_TRUE (application.isAppInForeground());

    // Minimising takes the focus away; coming back, the program asks again.
    application.minimised = true;
    application.focused = false;
    EXPECT_FALSE (application.isAppInForeground());
    EXPECT_EQ (application.questions, 1) << "a program in the background needs no answer";
    application.focused = true;
    EXPECT_FALSE (application.isAppInForeground());
    EXPECT_EQ (application.questions, 2);

    // A change the focus did not show is seen within two seconds.
    application.minimised = false;
    EXPECT_FALSE (application.isAppInForeground());
    EXPECT_TRUE (kz::test::waitUntil ([&] { return application.isAppInForeground(); }, 2500));
    EXPECT_EQ (application.questions, 3);

    // A hidden window is not showing, whatever the window system says.
    app.getMainWindow()->setVisible (false);
    EXPECT_FALSE (application.isAppInForeground());
    EXPECT_EQ (application.questions, 3);
    app.closeMainWindow();
}
} // namespace
