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

// After the other headers: Xlib defines macros (None, Bool, Status) that clash with their names.
#include <X11/Xlib.h>

namespace
{
/** A window that counts the close requests it gets. */
struct ClosableWindow : juce::DocumentWindow
{
    ClosableWindow()
        : juce::DocumentWindow ("Closable", juce::Colours::grey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setBounds (40, 40, 240, 160);
        setVisible (true);
    }

    void closeButtonPressed() override { ++closeRequests; }

    int closeRequests = 0;
};

/** Sends a close request to the window as a window manager's close button does, from a connection of its
    own, and returns once the X server has passed it on. */
bool sendCloseRequest (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = XOpenDisplay (nullptr);

    if (peer == nullptr || display == nullptr)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)(juce::pointer_sized_uint)peer->getNativeHandle();
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

/** A request of the program that waits for the X server's reply, made outside the window system's own
    event handling. */
struct RoundTrip
{
    const char* name;
    std::function<void (juce::ComponentPeer&)> make;
};

void PrintTo (const RoundTrip& roundTrip, std::ostream* out) { *out << roundTrip.name; }

class StrandedCloseRequest : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P (StrandedCloseRequest, ReachesTheWindowWithoutAnyOtherEvent)
{
    TestApp app;
    TestApplication application (app);
    application.startForegroundTracking();
    ClosableWindow window;
    ASSERT_NE (window.getPeer(), nullptr);
    // Shown and painted: no event of its own is still to come.
    kz::test::pump (500);

    // The close request reaches the program's connection first; the reply to the program's own request
    // follows it, and Xlib reads both, keeping the request in its queue where the message loop's poll of
    // the connection does not see it.
    ASSERT_TRUE (sendCloseRequest (window));
    GetParam().make (*window.getPeer());

    EXPECT_TRUE (kz::test::waitUntil ([&] { return window.closeRequests == 1; }, 2000))
        << "the close request was left waiting for another event";
    kz::test::pump (200);
    EXPECT_EQ (window.closeRequests, 1) << "handled once";
}

INSTANTIATE_TEST_SUITE_P (
    Quit, StrandedCloseRequest,
    ::testing::Values (
        RoundTrip{ "windowMinimisedState", [] (juce::ComponentPeer& peer) { (void)peer.isMinimised(); } },
        RoundTrip{ "pointerPosition", [] (juce::ComponentPeer&)
                   { (void)juce::Desktop::getInstance().getMainMouseSource().getRawScreenPosition(); } }),
    [] (const ::testing::TestParamInfo<RoundTrip>& info) { return std::string (info.param.name); });
} // namespace
