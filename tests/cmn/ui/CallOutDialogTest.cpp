/*
 * Opens modal call-out panels, sends them taps and keys, and checks how they are placed, closed
 * and painted. launchModal takes over a sized content, puts it in a panel beside its target and
 * makes the panel modal; topCallOut then fetches it. Closing has two stages: the modal state ends,
 * and the message loop deletes the panel later, which a SafePointer shows by turning null. For 500
 * ms after opening, a guard keeps taps and escape from closing the panel. The CallOuts fixture
 * supplies the application services and closes what a test leaves open.
 */
#include "ToolkitServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/HelpCalloutComp.h"
#include "cmn/ui/IDraggableComponent.h"
#include "support/TestSupport.h"
#include "PointerInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::CallOutDialog;
using kz::test::PointerInput;
using kz::test::waitUntil;

/** A window with a button to point call-outs at. */
struct Host : juce::Component
{
    explicit Host (juce::Point<int> topLeft)
    {
        // Counts the clicks that get through to the button, so a test can prove that the modal
        // state held a tap back.
        control.onClick = [this] { ++clicks; };
        addAndMakeVisible (control);
        setBounds (topLeft.x, topLeft.y, 400, 300);
        // This puts the button's centre at (200, 55) in the window; the escape test relies on
        // these numbers to bring it under the pointer.
        control.setBounds (150, 40, 100, 30);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().editorBackgroundColour); }

    // Screen coordinates, because the call-out is a desktop window of its own and is placed
    // against its target there.
    juce::Rectangle<int> target() const { return control.getScreenBounds(); }

    juce::TextButton control{ "Tap tempo" };
    int clicks = 0;
};

// Null when nothing is modal and also when the modal component is no call-out; with two call-outs
// open it gives the upper one.
CallOutDialog* topCallOut() { return dynamic_cast<CallOutDialog*> (juce::Component::getCurrentlyModalComponent()); }

int callOutsOnDesktop()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<CallOutDialog*> (desktop.getComponent (i)) != nullptr ? 1 : 0;

    return n;
}

std::unique_ptr<juce::Component> contentOfSize (int w, int h)
{
    auto c = std::make_unique<juce::Component>();
    // The panel takes its size from the content, so the size has to be set before the launch.
    c->setSize (w, h);
    return c;
}

struct CallOuts : ::testing::Test
{
    CallOuts() { app.setTheme (0); }

    // Ends the modal state of whatever a test left open, stacked call-outs included, then lets the
    // message loop delete the panels while app and home still exist.
    ~CallOuts() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        kz::test::pump (50);
    }

    /** Opens a call-out and answers it, with its opening guard already past. */
    CallOutDialog& openPastGuard (juce::Rectangle<int> target, const juce::String& title = "Tempo")
    {
        CallOutDialog::launchModal (title, contentOfSize (120, 60), target);
        auto* callOut = topCallOut();
        EXPECT_NE (callOut, nullptr);
        // The guard lasts 500 ms, so the limit leaves room for a slow machine. The returned
        // reference is valid no longer than the panel; tests that close the panel wrap it in a
        // SafePointer.
        EXPECT_TRUE (waitUntil ([callOut] { return ! callOut->isOpeningGuardSet(); }, 2000));
        return *callOut;
    }

    // Declared before app, so it is in place when app is built and goes after app has been
    // destroyed.
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
};

//==============================================================================
struct PlacementCase
{
    // target and mainWindow are the input, and an empty rectangle stands for none. topLeft and
    // targetPoint are the expected results, in the coordinates of the display.
    const char* name;
    juce::Rectangle<int> target, mainWindow;
    juce::Point<int> topLeft;
    juce::Point<float> targetPoint;
};

class Placement : public ::testing::TestWithParam<PlacementCase>
{
};

// A 200 x 100 panel on a 1920 x 1080 display.
TEST_P (Placement, PicksTheNearestSideThatFits)
{
    const auto& c = GetParam();
    // A static calculation that opens no window, so the edges of a made-up display can be tested
    // on any machine.
    const auto p = CallOutDialog::computePlacement (200, 100, c.target, { 0, 0, 1920, 1080 }, c.mainWindow);
    EXPECT_EQ (p.topLeft, c.topLeft);
    EXPECT_EQ (p.targetPoint, c.targetPoint);
}

// The panel is centred on the target's edge and overlaps it by 4 pixels. For "below" the target
// point is (520, 320), so the left is 520 - 200 / 2 = 420 and the top 320 - 4 = 316. With the
// target at y = 1060 a panel below would end at 1176, past 1080, so it goes above, at 1060 + 4 -
// 100 = 964. At the right edge the left is 1900 + 4 - 200 = 1704.
INSTANTIATE_TEST_SUITE_P (
    CallOutDialog, Placement,
    ::testing::Values (
        // Below wins a tie with above: only a strictly nearer candidate replaces it.
        PlacementCase{ "below", { 500, 300, 40, 20 }, {}, { 420, 316 }, { 520.0f, 320.0f } },
        PlacementCase{ "aboveAtTheBottomEdge", { 500, 1060, 40, 20 }, {}, { 420, 964 }, { 520.0f, 1060.0f } },
        PlacementCase{ "leftAtTheRightEdge", { 1900, 500, 20, 20 }, {}, { 1704, 460 }, { 1900.0f, 510.0f } },
        PlacementCase{ "rightAtTheLeftEdge", { 0, 500, 20, 20 }, {}, { 16, 460 }, { 20.0f, 510.0f } },
        // A line of a target still has a side: only both dimensions 0 centre the panel.
        PlacementCase{ "zeroWidthTarget", { 500, 300, 0, 10 }, {}, { 400, 306 }, { 500.0f, 310.0f } },
        PlacementCase{ "centredOverTheMainWindow", {}, { 100, 100, 800, 600 }, { 400, 350 }, { 500.0f, 400.0f } },
        PlacementCase{ "centredOnTheDisplayWithoutMainWindow", {}, {}, { 860, 490 }, { 960.0f, 540.0f } },
        PlacementCase{ "centredOnTheDisplayWhenTheMainWindowIsOffIt",
                       {},
                       { 3000, 0, 800, 600 },
                       { 860, 490 },
                       { 960.0f, 540.0f } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (CallOuts, ANullContentShowsNothing)
{
    const int before = callOutsOnDesktop();
    CallOutDialog::launchModal ("Nothing", nullptr, {});
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (callOutsOnDesktop(), before);
}

TEST_F (CallOuts, TheTitleRowHoldsTheDismissButtonAndAnEmptyTitleHasNone)
{
    const int bold = (int)std::lround (cmn::getDefaultTheme().boldFont.getHeight() * 1.2f);

    for (auto title : { juce::String ("Rhythm"), juce::String() })
    {
        CallOutDialog::launchModal (title, contentOfSize (150, 80), {});
        auto* callOut = topCallOut();
        ASSERT_NE (callOut, nullptr);
        // Without a title the row has no height, so the content moves up to y = 20 and the dismiss
        // button, a square of the row's height, shrinks to nothing.
        const int t = title.isEmpty() ? 0 : bold;

        EXPECT_EQ (callOut->getTitleHeight(), t) << title;
        EXPECT_EQ (callOut->getContent().getPosition(), juce::Point<int> (20, 20 + t)) << title;
        // The frame takes 20 pixels on each side: 150 + 2 x 20 = 190. The title row adds to the
        // height alone.
        EXPECT_EQ (callOut->getWidth(), 150 + 40);
        EXPECT_EQ (callOut->getHeight(), 80 + t + 40);
        EXPECT_EQ (callOut->getDismissButton().getBounds(), juce::Rectangle<int> (20 + 150 - t, 20, t, t)) << title;
        EXPECT_TRUE (callOut->getContent().isVisible());

        // Closed and deleted before the next round, so that topCallOut() finds the new panel.
        callOut->exitModalState (0);
        kz::test::pump (30);
    }
}

TEST_F (CallOuts, TheOpeningGuardKeepsItOpenThenATapOnTheTargetDismissesItWithoutReachingTheControl)
{
    Host host ({ 200, 150 });
    CallOutDialog::launchModal ("Tempo", contentOfSize (120, 60), host.target());
    juce::Component::SafePointer<CallOutDialog> callOut (topCallOut());
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (callOut->isOpeningGuardSet());

    // Within the first 500 ms neither a tap elsewhere nor one on the target closes it.
    PointerInput::click (host, host.getScreenPosition() + juce::Point<int> (20, 250));
    PointerInput::click (host, host.target().getCentre());
    kz::test::pump (50);
    ASSERT_NE (callOut, nullptr);
    EXPECT_TRUE (callOut->isCurrentlyModal());

    ASSERT_TRUE (waitUntil ([&] { return ! callOut->isOpeningGuardSet(); }, 2000));
    PointerInput::click (host, host.target().getCentre());
    EXPECT_TRUE (callOut->isCurrentlyModal()) << "dismissed by a posted command, after the tap";
    EXPECT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000)) << "and deleted by its callback";
    EXPECT_EQ (host.clicks, 0) << "the modal state kept the tap from the control";
}

TEST_F (CallOuts, ATapElsewhereClosesItAtOnce)
{
    Host host ({ 200, 150 });
    juce::Component::SafePointer<CallOutDialog> callOut (&openPastGuard (host.target()));

    // The press alone closes the panel here, unlike a tap on the target, which goes through a
    // posted command. The object still exists afterwards, hidden and no longer modal, until the
    // message loop deletes it.
    PointerInput::press (host, host.getScreenPosition() + juce::Point<int> (20, 250));
    ASSERT_NE (callOut, nullptr);
    EXPECT_FALSE (callOut->isCurrentlyModal());
    EXPECT_FALSE (callOut->isVisible());
    PointerInput::release (host, host.getScreenPosition() + juce::Point<int> (20, 250));
    EXPECT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000));
}

TEST_F (CallOuts, EscapeOverTheTargetPostsTheDismissCommandAndElsewhereClosesAtOnce)
{
    // The display's pointer is never moved by tests: the target is put under it, or away from it.
    const auto pointer = juce::Desktop::getMousePosition();

    for (bool overTarget : { true, false })
    {
        // A window origin of pointer - (200, 55) puts the button's centre right under the pointer;
        // (-200, 200) starts the window 200 pixels below it.
        const auto offset = overTarget ? juce::Point<int> (-200, -55) : juce::Point<int> (-200, 200);
        Host host (pointer + offset);
        ASSERT_EQ (host.target().contains (pointer), overTarget);

        juce::Component::SafePointer<CallOutDialog> callOut (&openPastGuard (host.target()));
        EXPECT_TRUE (callOut->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        // Over the target the panel is still modal because the command is only posted; elsewhere
        // the modal state has ended before keyPressed() returns.
        EXPECT_EQ (callOut->isCurrentlyModal(), overTarget) << overTarget;
        EXPECT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000)) << overTarget;
    }
}

TEST_F (CallOuts, OtherKeysAreNotConsumedAndEscapeWithinTheGuardKeepsItOpen)
{
    CallOutDialog::launchModal ("Tuner", contentOfSize (100, 40), {});
    juce::Component::SafePointer<CallOutDialog> callOut (topCallOut());
    ASSERT_NE (callOut, nullptr);

    EXPECT_FALSE (callOut->keyPressed (juce::KeyPress ('a')));
    // Escape is consumed although the guard keeps the panel open, whereas 'a' is reported as
    // unhandled. The key has to arrive within the 500 ms, so nothing is waited for before it.
    EXPECT_TRUE (callOut->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    kz::test::pump (50);
    ASSERT_NE (callOut, nullptr);
    EXPECT_TRUE (callOut->isCurrentlyModal());
}

TEST_F (CallOuts, TheDismissButtonAndTheDismissCommandCloseIt)
{
    CallOutDialog::launchModal ("Tuner", contentOfSize (100, 40), {});
    juce::Component::SafePointer<CallOutDialog> callOut (topCallOut());
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (callOut->getDismissButton().getTooltip(), "Dismiss");
    EXPECT_FALSE (callOut->getDismissButton().getWantsKeyboardFocus());

    callOut->getDismissButton().triggerClick();
    EXPECT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000));

    CallOutDialog::launchModal ("Tuner", contentOfSize (100, 40), {});
    callOut = topCallOut();
    // The id next to the real one must leave the panel open, which shows that the handler checks
    // the id.
    callOut->postCommandMessage (CallOutDialog::dismissCommand + 1);
    kz::test::pump (50);
    ASSERT_NE (callOut, nullptr) << "other commands are ignored";
    callOut->dismiss();
    EXPECT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000));
}

TEST_F (CallOuts, TheMainWindowMinimisedClosesItWithinAFewHundredMilliseconds)
{
    CallOutDialog::launchModal ("Rhythm", contentOfSize (100, 40), {});
    juce::Component::SafePointer<CallOutDialog> callOut (topCallOut());
    ASSERT_NE (callOut, nullptr);

    kz::test::pump (300);
    ASSERT_NE (callOut, nullptr) << "stays while the main window is shown";

    // The test sends the panel no message about this: the panel has to notice the new state by its
    // own periodic check, whose delay is measured below.
    app.minimised = true;
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 30000));
    // A 200 ms watch, with room for a busy machine.
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 1500u);
}

//==============================================================================
TEST_F (CallOuts, AnUpperCallOutGuardsTheLowerOneUntilItGoes)
{
    Host host ({ 200, 150 });
    // The lower panel is past its own guard, so a guard found on it after the second launch comes
    // from the upper panel.
    juce::Component::SafePointer<CallOutDialog> lower (&openPastGuard (host.target(), "Lower"));
    CallOutDialog::launchModal ("Upper", contentOfSize (80, 40), {});
    juce::Component::SafePointer<CallOutDialog> upper (topCallOut());
    ASSERT_NE (upper, nullptr);
    ASSERT_NE (upper, lower);
    EXPECT_TRUE (lower->isOpeningGuardSet());

    upper->dismiss();
    ASSERT_TRUE (waitUntil ([&] { return upper == nullptr; }, 2000));
    EXPECT_FALSE (lower->isOpeningGuardSet());
    EXPECT_TRUE (lower->isCurrentlyModal());
}

// Run under the address sanitizer: the upper panel must not reach the lower one once it is gone.
TEST_F (CallOuts, ClosingTheLowerOfTwoFirstLeavesTheUpperSafeToClose)
{
    Host host ({ 200, 150 });
    juce::Component::SafePointer<CallOutDialog> lower (&openPastGuard (host.target(), "Lower"));
    CallOutDialog::launchModal ("Upper", contentOfSize (80, 40), {});
    juce::Component::SafePointer<CallOutDialog> upper (topCallOut());
    ASSERT_NE (upper, lower);

    // The reverse of the stacking order: the upper panel put a guard on the lower one, outlives
    // it, and must cope with its absence when it closes.
    lower->exitModalState (0);
    ASSERT_TRUE (waitUntil ([&] { return lower == nullptr; }, 2000));
    ASSERT_NE (upper, nullptr);

    upper->dismiss();
    EXPECT_TRUE (waitUntil ([&] { return upper == nullptr; }, 2000));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

//==============================================================================
TEST_F (CallOuts, AContentThatChangesSizeIsPlacedAgainstTheSameTarget)
{
    Host host ({ 200, 150 });
    auto& callOut = openPastGuard (host.target());
    const auto tip = callOut.getTargetPoint();
    EXPECT_EQ (tip, juce::Point<float> (host.target().getCentreX(), host.target().getBottom()));

    // Resizing the content makes the panel lay itself out again, 300 + 40 = 340 wide. With the
    // window at (200, 150) the tip is at (400, 220), so the new left edge is 400 - 340 / 2 = 230.
    callOut.getContent().setSize (300, 90);
    EXPECT_EQ (callOut.getWidth(), 340);
    EXPECT_EQ (callOut.getHeight(), 90 + callOut.getTitleHeight() + 40);
    EXPECT_EQ (callOut.getTargetPoint(), tip);
    EXPECT_EQ (callOut.getX(), (int)tip.x - 170) << "centred under the target again";
}

/** True when the bubble's arrow reaches the panel's target point, or the point lies outside the
    panel's window (the bubble then has no arrow). */
bool arrowReachesTarget (const CallOutDialog& callOut)
{
    const auto tip = callOut.getTargetPoint() - callOut.getPosition().toFloat();

    if (! callOut.getLocalBounds().toFloat().contains (tip))
        return true;

    // The half pixel is needed because a JUCE rectangle does not contain points on its right and
    // bottom edges. The test is against the outline's bounding box, not its exact shape.
    return callOut.getOutline().getBounds().expanded (0.5f).contains (tip);
}

TEST_F (CallOuts, DraggingTheFrameMovesThePanelWithinItsDisplayAndTheArrowKeepsItsTarget)
{
    // Wider than half the display, so that a drag towards the middle pushes it against an edge.
    Host host ({ 200, 150 });
    CallOutDialog::launchModal ("Tempo", contentOfSize (1200, 60), host.target());
    auto* callOut = topCallOut();
    ASSERT_NE (callOut, nullptr);
    const auto start = callOut->getPosition();
    const auto tip = callOut->getTargetPoint();
    EXPECT_TRUE (arrowReachesTarget (*callOut));

    // The title row lies inside the outline but outside the content; the window's corner does not.
    const juce::Point<int> grip (30, 20 + callOut->getTitleHeight() / 2);
    ASSERT_TRUE (callOut->hitTest (grip.x, grip.y));
    ASSERT_FALSE (callOut->hitTest (1, 1));

    // A window on the desktop follows the display's own pointer, which tests never move: the grip
    // is carried to where that pointer is, as far as the display allows.
    const auto pointer = juce::Desktop::getMousePosition();
    PointerInput::drag (*callOut, start + grip, start + grip + juce::Point<int> (30, 20));

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (callOut->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    // Dragging keeps the grip under the pointer, so the panel's corner wants to be at pointer
    // minus grip. On an area from 0 to 1920 the 1240-wide panel is then held to x 0 to 680. jlimit
    // needs a lower limit that is not above the upper one, so the display must be larger than the
    // panel.
    const auto wanted = pointer - grip;
    const juce::Point<int> expected (juce::jlimit (area.getX(), area.getRight() - callOut->getWidth(), wanted.x),
                                     juce::jlimit (area.getY(), area.getBottom() - callOut->getHeight(), wanted.y));
    EXPECT_EQ (callOut->getPosition(), expected);
    EXPECT_TRUE (area.contains (callOut->getScreenBounds()));
    EXPECT_EQ (callOut->getTargetPoint(), tip);
    EXPECT_TRUE (arrowReachesTarget (*callOut));
}

TEST_F (CallOuts, TheShadowIsRenderedOnceUntilTheOutlineChanges)
{
    Host host ({ 200, 150 });
    auto& callOut = openPastGuard (host.target());

    auto snapshot = callOut.createComponentSnapshot (callOut.getLocalBounds());
    const auto shadow = callOut.getCachedShadow();
    ASSERT_TRUE (shadow.isValid());
    snapshot = callOut.createComponentSnapshot (callOut.getLocalBounds());
    // JUCE images compare equal when they share the same pixel data, so a shadow rendered again
    // would differ even if it looked the same.
    EXPECT_EQ (callOut.getCachedShadow(), shadow) << "drawn from the cache";

    // A move alone changes the outline, because the arrow must go on pointing at the unmoved
    // target. The cache is dropped at once, before the next paint.
    callOut.setTopLeftPosition (callOut.getPosition() + juce::Point<int> (5, 5));
    EXPECT_TRUE (callOut.getCachedShadow().isNull());
}

TEST_F (CallOuts, ModalEventsReachAlertWindowsOtherCallOutsAndDraggedItemsOnly)
{
    CallOutDialog::launchModal ("Tuner", contentOfSize (100, 40), {});
    auto* callOut = topCallOut();
    ASSERT_NE (callOut, nullptr);

    // It has no members, so being an IDraggableComponent is what lets it through, in contrast to
    // the plain component, which is refused.
    struct Dragged : juce::Component, cmn::IDraggableComponent
    {
    } dragged;
    juce::AlertWindow alert ("Error", "Text", juce::MessageBoxIconType::WarningIcon);
    juce::Component plain;

    EXPECT_TRUE (callOut->canModalEventBeSentToComponent (&dragged));
    EXPECT_TRUE (callOut->canModalEventBeSentToComponent (&alert));
    EXPECT_TRUE (callOut->canModalEventBeSentToComponent (callOut));
    EXPECT_FALSE (callOut->canModalEventBeSentToComponent (&plain));
    EXPECT_FALSE (callOut->canModalEventBeSentToComponent (nullptr));
}

//==============================================================================
TEST_F (CallOuts, HelpTextGetsOneRowPerLineAndPointsAtItsTarget)
{
    const auto& font = cmn::getDefaultTheme().baseFont;
    // "\r\n", "\r" and "\n" each count as one line break; the one at the end leaves a fourth,
    // empty row.
    cmn::HelpCalloutComp help ("Name template\r\n%n: patch name\rwide line of the help text\n");
    EXPECT_EQ (help.getLines(),
               juce::StringArray ("Name template", "%n: patch name", "wide line of the help text", ""));
    EXPECT_EQ (help.getLineHeight(), juce::roundToInt (font.getHeight() + 0.5f));
    EXPECT_EQ (help.getLineHeight(), cmn::getDefaultTheme().fontHeightUnit);
    EXPECT_EQ (help.getHeight(), 4 * help.getLineHeight() + 20) << "the last line break makes an empty row";
    EXPECT_EQ (help.getWidth(), (int)std::ceil (font.getStringWidthFloat ("wide line of the help text")) + 20);

    Host host ({ 200, 150 });
    CallOutDialog::showHelpCallout ("Help", "One line", &host.control);
    auto* callOut = topCallOut();
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (callOut->getTargetArea(), host.target());
    EXPECT_NE (dynamic_cast<cmn::HelpCalloutComp*> (&callOut->getContent()), nullptr);
}

//==============================================================================
class CallOutSnapshot : public CallOuts, public ::testing::WithParamInterface<int>
{
};

TEST_P (CallOutSnapshot, TitledOverAControl)
{
    // The fixture's constructor has set theme 0, so the parameter's theme has to be chosen before
    // the window and the panel are built and painted.
    app.setTheme (GetParam());
    Host host ({ 200, 150 });
    CallOutDialog::showHelpCallout ("Backup file name",
                                    "%d: date of the backup\n%t: time of the backup\n%m: pedal model", &host.control);
    auto* callOut = topCallOut();
    ASSERT_NE (callOut, nullptr);
    kz::test::pump (50);

    // The scene as the user sees it: the window, and the call-out's window over it.
    auto scene = host.createComponentSnapshot (host.getLocalBounds());
    {
        juce::Graphics g (scene);
        // The panel's position is in screen coordinates; taking off the window's position gives
        // its place in the scene.
        g.drawImageAt (callOut->createComponentSnapshot (callOut->getLocalBounds()), callOut->getX() - host.getX(),
                       callOut->getY() - host.getY());
    }

    // The bubble's body is filled with the theme's window colour, its frame is drawn.
    const auto& theme = cmn::getDefaultTheme();
    const auto inBody = callOut->getContent().getBounds().getTopLeft() + juce::Point<int> (2, 2) +
                        callOut->getPosition() - host.getPosition();
    EXPECT_EQ (scene.getPixelAt (inBody.x, inBody.y), theme.windowBackgroundColour);

    juce::ImageComponent picture;
    picture.setImage (scene);
    picture.setBounds (scene.getBounds());
    kz::test::saveSnapshot (picture, GetParam() == 0 ? "callout-light" : "callout-dark");
}

INSTANTIATE_TEST_SUITE_P (CallOutDialog, CallOutSnapshot, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
