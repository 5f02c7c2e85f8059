// Where a box is on the screen, as the program believes and as the window system shows it, under a window
// manager that frames a new window at the screen's corner and moves the frame to the window's place a moment
// later (as any window manager does when the machine is busy and it is slow between the two steps).

#include "ToolkitServices.h"
#include "cmn/ui/AppBaseAlertWindow.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
using kz::test::pump;
using kz::test::waitUntil;

/** A window manager on the test's display, driven by the test on the message thread. The first window
    mapped while it runs is put into a frame at the screen's corner; the manager then stops, as if it were
    not given the processor, until the test lets it move the frame to the place the window asked for and
    show it there. It answers a window's request to move as the rules for window managers say: it moves the
    frame and tells the window where it now is. Windows mapped before it started are left alone. */
class CornerFramingWindowManager
{
public:
    CornerFramingWindowManager() = default;

    ~CornerFramingWindowManager()
    {
        if (display != nullptr)
            XCloseDisplay (display); // its frames go; the windows in them go back to the screen where they are
    }

    /** False, with the reason in why(), when there is no display or another window manager has it. */
    bool start()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return fail ("no X display");

        root = DefaultRootWindow (display);
        refused = false;
        auto* previousHandler = XSetErrorHandler (&CornerFramingWindowManager::noteRefusal);
        XSelectInput (display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync (display, False);
        XSetErrorHandler (previousHandler);
        return refused ? fail ("another window manager runs on the display") : true;
    }

    const char* why() const { return reason; }

    /** Handles the requests waiting for it, unless it has stopped between framing a window and placing it. */
    void poll()
    {
        while (! stopped && display != nullptr && XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == MapRequest)
                frameAtTheCorner (event.xmaprequest.window);
            else if (event.type == ConfigureRequest)
                configure (event.xconfigurerequest);
        }
    }

    /** A window was put into a frame at the corner, and the manager stopped there. */
    bool hasFramedAWindow() const { return stopped; }

    /** Moves the stopped frame to the place its window asked for, shows it, and handles requests again. */
    void finishPlacing()
    {
        for (auto& [frame, client] : frames)
            if (client.placing)
            {
                XMoveWindow (display, frame, client.asked.x, client.asked.y);
                XMapWindow (display, frame);
                client.placing = false;
            }

        XSync (display, False);
        stopped = false;
    }

    /** Moves a placed window's frame somewhere else, as a window manager may do on its own, and tells it. */
    void moveFrameOf (::Window window, juce::Point<int> to)
    {
        for (auto& [frame, client] : frames)
            if (client.window == window)
            {
                XMoveWindow (display, frame, to.x, to.y);
                tellWhereItIs (frame, client.window);
            }

        XSync (display, False);
    }

    /** Where the window really is on the screen, and its size. */
    juce::Rectangle<int> boundsOf (::Window window) const
    {
        ::Window ignored = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry (display, window, &ignored, &x, &y, &width, &height, &border, &depth);
        XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &ignored);
        return { x, y, (int)width, (int)height };
    }

private:
    struct Client
    {
        ::Window window = 0;
        juce::Point<int> asked;
        bool placing = false;
    };

    void frameAtTheCorner (::Window window)
    {
        ::Window ignoredRoot = 0;
        int x = 0, y = 0;
        unsigned width = 1, height = 1, border = 0, depth = 0;
        XGetGeometry (display, window, &ignoredRoot, &x, &y, &width, &height, &border, &depth);

        const auto frame = XCreateSimpleWindow (display, root, 0, 0, width, height, 0, 0, 0);
        XSelectInput (display, frame, SubstructureRedirectMask);
        XAddToSaveSet (display, window);
        XReparentWindow (display, window, frame, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);

        frames[frame] = { window, { x, y }, true };
        stopped = true;
    }

    void configure (const XConfigureRequestEvent& request)
    {
        for (auto& [frame, client] : frames)
        {
            if (client.window != request.window)
                continue;

            XWindowChanges changes{};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.sibling = request.above;
            changes.stack_mode = request.detail;
            XConfigureWindow (display, frame, (unsigned)request.value_mask & ~(unsigned)(CWBorderWidth | CWSibling),
                              &changes);
            XConfigureWindow (display, client.window, (unsigned)request.value_mask & (unsigned)(CWWidth | CWHeight),
                              &changes);
            tellWhereItIs (frame, client.window);
            return;
        }

        // A window it does not manage is configured as it asks.
        XWindowChanges changes{};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        XConfigureWindow (display, request.window, (unsigned)request.value_mask, &changes);
    }

    /** The notice a window manager sends a window whose frame it moved or left where it was. */
    void tellWhereItIs (::Window frame, ::Window window)
    {
        ::Window ignoredRoot = 0;
        int frameX = 0, frameY = 0, x = 0, y = 0;
        unsigned width = 1, height = 1, frameWidth = 1, frameHeight = 1, border = 0, depth = 0;
        XGetGeometry (display, window, &ignoredRoot, &x, &y, &width, &height, &border, &depth);
        XGetGeometry (display, frame, &ignoredRoot, &frameX, &frameY, &frameWidth, &frameHeight, &border, &depth);

        XEvent notice{};
        notice.xconfigure.type = ConfigureNotify;
        notice.xconfigure.display = display;
        notice.xconfigure.event = window;
        notice.xconfigure.window = window;
        notice.xconfigure.x = frameX + x;
        notice.xconfigure.y = frameY + y;
        notice.xconfigure.width = (int)width;
        notice.xconfigure.height = (int)height;
        XSendEvent (display, window, False, StructureNotifyMask, &notice);
    }

    static int noteRefusal (Display*, XErrorEvent* error)
    {
        if (error->error_code == BadAccess)
            refused = true;
        return 0;
    }

    bool fail (const char* what)
    {
        reason = what;
        return false;
    }

    static inline bool refused = false;
    Display* display = nullptr;
    ::Window root = 0;
    std::map<::Window, Client> frames;
    bool stopped = false;
    const char* reason = "";
};

/** Counts the moves of a component. */
struct MoveCounter : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool) override { moves += wasMoved ? 1 : 0; }
    int moves = 0;
};

class AlertBoxPlacement : public ::testing::Test
{
public:
    /** A box shown as laid out (0), or grown by so many pixels right after it showed, as a box does whose text
        comes after it: the window manager then still has the growth to make when it frames the box. */
    int growth = 0;

protected:
    void SetUp() override
    {
        app.setTheme (0);

        // The main window away from the screen's corner and from its middle.
        mainWindow.setBounds (300, 200, 700, 500);
        mainWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        mainWindow.setVisible (true);
        app.mainWindow = &mainWindow;
        ASSERT_TRUE (waitUntil ([&] { return mainWindow.isShowing(); }, 3000));
        pump (100);

        if (! manager.start())
            GTEST_SKIP() << "needs the display to itself: " << manager.why();
    }

    void TearDown() override
    {
        if (box != nullptr)
            box->removeComponentListener (&counter);
        box.reset();
        pump (50);
    }

    /** A progress box of the theme over the main window, shown as the program's progress window shows it. */
    void showBox()
    {
        box.reset (cmn::getDefaultTheme().createAlertWindow ("Moving patch...", {}, "Cancel", {}, {},
                                                             juce::MessageBoxIconType::NoIcon, 1, &mainWindow));
        box->addComponentListener (&counter);
        box->enterModalState (true, nullptr, false);
        if (growth > 0)
            box->setSize (box->getWidth(), box->getHeight() + growth);
        given = box->getScreenBounds();
        ASSERT_TRUE (mainWindow.getScreenBounds().contains (given)) << "the box placed " << given.toString();

        // The window manager frames the box at the corner and stops; the program then reads the box's place.
        ASSERT_TRUE (waitUntil (
            [&]
            {
                manager.poll();
                return manager.hasFramedAWindow();
            },
            5000));
        ASSERT_TRUE (waitUntil ([&] { return counter.moves > 0; }, 5000))
            << "the program never read the place of the framed box";
    }

    /** Lets the window manager place the frame and answer what the program asked meanwhile. */
    void finishPlacing()
    {
        manager.finishPlacing();
        for (int i = 0; i < 30; ++i)
        {
            pump (10);
            manager.poll();
        }
    }

    ::Window windowOf (juce::Component& c) { return (::Window) (juce::pointer_sized_uint)c.getPeer()->getNativeHandle(); }

    kz::test::ScopedConfigHome home;
    ToolkitServices app;
    juce::Component mainWindow;
    CornerFramingWindowManager manager;
    std::unique_ptr<juce::AlertWindow> box;
    MoveCounter counter;
    juce::Rectangle<int> given;
};
} // namespace

struct GrowthCase
{
    const char* name;
    int growth;
};

class AlertBoxFramedAtTheCorner : public AlertBoxPlacement, public ::testing::WithParamInterface<GrowthCase>
{
protected:
    void SetUp() override
    {
        growth = GetParam().growth;
        AlertBoxPlacement::SetUp();
    }
};

TEST_P (AlertBoxFramedAtTheCorner, StaysOverTheMainWindowAtTheSizeItWasGiven)
{
    showBox();
    EXPECT_EQ (box->getScreenBounds().toString(), given.toString())
        << "the box believes itself where and as its frame first was";

    // Placed, the box is where and as it was put, as the program believes and as the screen shows it: a box that
    // believed itself in the corner would ask to go there at its next layout, and the window manager obeys.
    finishPlacing();
    EXPECT_EQ (box->getScreenBounds().toString(), given.toString());
    EXPECT_EQ (manager.boundsOf (windowOf (*box)).toString(), given.toString()) << "where the screen shows it";
}

INSTANTIATE_TEST_SUITE_P (AlertBoxPlacement, AlertBoxFramedAtTheCorner,
                          ::testing::Values (GrowthCase{ "AsLaidOut", 0 }, GrowthCase{ "GrownAfterItShowed", 40 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AlertBoxPlacement, AMoveByTheWindowManagerOnceTheBoxIsOnTheScreenIsFollowed)
{
    showBox();
    finishPlacing();

    // The window manager (or the user through it) moves the shown box elsewhere: the box is where it was put.
    const juce::Point<int> elsewhere (40, 30);
    manager.moveFrameOf (windowOf (*box), elsewhere);
    ASSERT_TRUE (waitUntil ([&] { return box->getScreenPosition() == elsewhere; }, 3000))
        << "the box at " << box->getScreenBounds().toString();
    pump (100);
    EXPECT_EQ (box->getScreenPosition().toString(), elsewhere.toString());
    EXPECT_EQ (manager.boundsOf (windowOf (*box)).getPosition().toString(), elsewhere.toString());
}
