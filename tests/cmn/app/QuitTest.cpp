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
