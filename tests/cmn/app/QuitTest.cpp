#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/app/Application.h"
#include "support/TestSupport.h"

namespace
{
struct TestApplication : cmn::Application
{
    explicit TestApplication (TestApp& a) : app (a) {}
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
