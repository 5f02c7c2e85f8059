/*
 * Feeds a PlimParamNumControl made-up mouse, wheel and text input and checks its value, label
 * text, painted frame and the calls its listeners get. The Knob fixture sets the theme, builds the
 * knob and attaches a Recorder, so a test reads the outcome from those two. A drag goes through
 * press, dragBy and release in that order. Notifications arrive inside the call that caused them,
 * except in change-on-release mode, where a drag's value is posted and the message loop has to run
 * before it is counted.
 */
#include "EditorsTestSupport.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamNumControl.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** Counts what the knob tells its listeners. */
struct Recorder : PlimParamNumControl::Listener
{
    // Keeps the values in the order they came, so a test can check both how many were sent and
    // what the last one was.
    void paramNumControlValueChanged (PlimParamNumControl* c) override { values.add (c->getValue()); }
    void paramNumControlDragStarted (PlimParamNumControl*) override { ++starts; }
    void paramNumControlDragEnded (PlimParamNumControl*) override { ++ends; }

    juce::Array<double> values;
    int starts = 0, ends = 0;
};

/** A knob set up as the parameter editors set it up, on a 0..100 range with step 1. */
struct Knob : StandardTheme
{
    // StandardTheme is a base class, so the theme is in place before the knob member is built and
    // goes only after the knob is destroyed.
    Knob (double minimum = 0, double maximum = 100, double step = 1)
    {
        knob.setSliderStyle (7);
        // The box scales with the font. The layout test at the end repeats the factors 3.33 and
        // 1.7, so change them together.
        knob.setTextBoxStyle (2, false, PlimLayout::rnd ((float)PlimLayout::letterWidth() * 3.33f),
                              PlimLayout::rnd ((float)PlimLayout::fontHeight() * 1.7f));
        knob.setRange (minimum, maximum, step);
        knob.setSize (120, 50);
        knob.addListener (&recorder);
    }

    const juce::ModifierKeys left{ juce::ModifierKeys::leftButtonModifier };
    const juce::Point<float> start{ 30.0f, 25.0f };

    void press() { knob.mouseDown (mouseAt (knob, start, left, start)); }
    void dragBy (float dx, float dy, juce::ModifierKeys mods = {})
    {
        // Offsets count from the press and not from the last drag, so dragBy (0, 0) brings the
        // pointer back to where it started. The given modifiers are added to the left button,
        // which stays held.
        knob.mouseDrag (
            mouseAt (knob, start + juce::Point<float> (dx, dy), left.withFlags (mods.getRawFlags()), start, true));
    }
    void release (float dx, float dy)
    {
        knob.mouseUp (mouseAt (knob, start + juce::Point<float> (dx, dy), {}, start, true));
    }

    // The label notifies synchronously, so the knob has read the text and told its listeners by
    // the time this returns.
    void type (const juce::String& text) { knob.getValueLabel()->setText (text, juce::sendNotificationSync); }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details{ 0.0f, deltaY, false, false, false };
        knob.mouseWheelMove (mouseAt (knob, start, {}, start).withNewPosition (start), details);
        juce::Thread::sleep (2); // the knob skips an event with the same time stamp as the last one taken
    }

    PlimParamNumControl knob;
    Recorder recorder;
};
} // namespace

TEST (ParamNumControl, AbsoluteDragsSweepTheRangeOver250PixelsRightAndUp)
{
    struct Case
    {
        float dx, dy;
        double expected;
    };

    // With y growing downwards, the value moves by (dx - dy) / 250 of the range, so right and up
    // add together: 125 + 125 is the whole travel and gives 100. 400 right and 300 up would be 280
    // and stops at 100; 62 right gives 24.8, snapped to 25.
    for (const auto& c : { Case{ 125, 0, 50 }, Case{ 0, -125, 50 }, Case{ 125, -125, 100 }, Case{ 400, -300, 100 },
                           Case{ -125, 0, 0 }, Case{ 62, 0, 25 } })
    {
        Knob k;
        k.press();
        k.dragBy (c.dx, c.dy);
        EXPECT_EQ (k.knob.getValue(), c.expected) << c.dx << "," << c.dy;
        // Dragging left from 0 changes nothing, so the case that expects 0 compares the last value
        // with itself; the others must have reported their result.
        EXPECT_EQ (k.recorder.values.getLast(), c.expected == 0 ? k.recorder.values.getLast() : c.expected);
        k.release (c.dx, c.dy);
        // One start and one end for each gesture, also where the value stayed at 0.
        EXPECT_EQ (k.recorder.starts, 1);
        EXPECT_EQ (k.recorder.ends, 1);
    }
}

TEST (ParamNumControl, DragFromTheMiddleMovesRelativeToTheStartValue)
{
    Knob k;
    k.knob.setValue (40, PlimParamNumControl::noNotification);
    k.press();
    // 25 pixels are a tenth of the 250-pixel travel, which is 10 on this range: 40 + 10 = 50.
    k.dragBy (25, 0);
    EXPECT_EQ (k.knob.getValue(), 50);
    k.dragBy (25, 25); // right 25, down 25: back at the start value
    EXPECT_EQ (k.knob.getValue(), 40);
}

TEST (ParamNumControl, VelocityDragWithCtrlMovesBySpeedNotDistance)
{
    Knob k;
    k.knob.setValue (50, PlimParamNumControl::noNotification);
    k.press();
    k.dragBy (1, 0, juce::ModifierKeys::ctrlModifier); // a 1-pixel step is below the threshold
    EXPECT_EQ (k.knob.getValue(), 50);
    // The pointer was at 1, so this is a step of 150 pixels. A fifth of the 0..100 range is 20,
    // hence the upper bound of 50 + 20 = 70 below.
    k.dragBy (1 + 150, 0, juce::ModifierKeys::ctrlModifier); // a fast step moves 0.2 of the range at most
    EXPECT_GT (k.knob.getValue(), 50);
    EXPECT_LE (k.knob.getValue(), 70);
    k.release (151, 0);
}

TEST (ParamNumControl, TypedTextReadsTheLeadingNumberAndIsKeptInRange)
{
    struct Case
    {
        const char* text;
        double minimum, expected;
        const char* shown;
    };

    // Leading plus signs and spaces are skipped, and reading stops at the first character that
    // cannot continue the number, so the comma ends "1,5" at 1. Text without a number ends at the
    // minimum, here 0 and 5. 33.6 snaps to the step and becomes 34.
    for (const auto& c : { Case{ "+ 12abc", 0, 12, "12" }, Case{ "1,5", 0, 1, "1" }, Case{ "abc", 0, 0, "0" },
                           Case{ "abc", 5, 5, "5" }, Case{ "  ++ 7", 0, 7, "7" }, Case{ "250", 0, 100, "100" },
                           Case{ "-4", -10, -4, "-4" }, Case{ "33.6", 0, 34, "34" } })
    {
        Knob k (c.minimum, 100, 1);
        // 50 differs from each expected value, so each case has to send exactly one notification.
        k.knob.setValue (50, PlimParamNumControl::noNotification);
        k.type (c.text);
        EXPECT_EQ (k.knob.getValue(), c.expected) << c.text;
        EXPECT_EQ (k.knob.getValueLabel()->getText(), juce::String (c.shown)) << c.text;
        ASSERT_EQ (k.recorder.values.size(), 1) << c.text; // told at once
        EXPECT_EQ (k.recorder.starts, 1);
        EXPECT_EQ (k.recorder.ends, 1);
    }
}

TEST (ParamNumControl, TypingTheShownValueAgainSendsNothingAndRestoresTheText)
{
    Knob k;
    k.knob.setValue (20, PlimParamNumControl::noNotification);
    // 20.2 snaps to 20, the current value, so nothing is sent, but the label still has to go back
    // from "20.2" to "20".
    k.type ("20.2");
    EXPECT_EQ (k.knob.getValue(), 20);
    EXPECT_EQ (k.knob.getValueLabel()->getText(), "20");
    EXPECT_TRUE (k.recorder.values.isEmpty());
}

TEST (ParamNumControl, DecimalsShownFollowTheStep)
{
    struct Case
    {
        double step, value;
        const char* text;
        int places;
    };

    for (const auto& c :
         { Case{ 0.5, 2.5, "2.5", 1 }, Case{ 1, 3, "3", 0 }, Case{ 0.01, 1.25, "1.25", 2 }, Case{ 10, 30, "30", 0 } })
    {
        Knob k (0, 100, c.step);
        k.knob.setValue (c.value, PlimParamNumControl::noNotification);
        EXPECT_EQ (k.knob.getNumDecimalPlacesToDisplay(), c.places) << c.step;
        EXPECT_EQ (k.knob.getValueLabel()->getText(), juce::String (c.text)) << c.step;
    }
}

// From 0 upwards the shown number is one more than the stored value: 7 is shown as 8, and a typed
// 8 is stored as 7. Negative values pass unchanged both ways.
TEST (ParamNumControl, OneBasedDisplayShiftsNonNegativeIntegersOnly)
{
    Knob k (-10, 100, 1);
    k.knob.oneBasedDisplay = true;
    k.knob.setValue (0, PlimParamNumControl::noNotification);
    k.knob.updateText();
    EXPECT_EQ (k.knob.getTextFromValue (0), "1");
    EXPECT_EQ (k.knob.getTextFromValue (-3), "-3");
    k.type ("1");
    EXPECT_EQ (k.knob.getValue(), 0);
    k.type ("-3");
    EXPECT_EQ (k.knob.getValue(), -3);
    k.type ("8");
    EXPECT_EQ (k.knob.getValue(), 7);
    EXPECT_EQ (k.knob.getValueLabel()->getText(), "8");
}

TEST (ParamNumControl, WheelMovesFifteenHundredthsOfItsDeltaButAtLeastOneStep)
{
    Knob k;
    k.knob.setValue (50, PlimParamNumControl::noNotification);
    // 0.15 x 1.0 x 100 = 15, so 50 becomes 65.
    k.wheel (1.0f);
    EXPECT_EQ (k.knob.getValue(), 65);
    k.wheel (-0.01f); // 0.15 of a step only: still one step
    EXPECT_EQ (k.knob.getValue(), 64);
    EXPECT_EQ (k.recorder.values.size(), 2); // at once, each
    EXPECT_EQ (k.recorder.starts, 2);

    // At the maximum a further turn up changes nothing, so the count of values stays at 2.
    k.knob.setValue (100, PlimParamNumControl::noNotification);
    k.wheel (1.0f);
    EXPECT_EQ (k.knob.getValue(), 100);
    EXPECT_EQ (k.recorder.values.size(), 2);

    Knob fine (0, 1, 0.01);
    fine.wheel (0.5f);
    // Compared with a tolerance because 0.08 has no exact binary form.
    EXPECT_NEAR (fine.knob.getValue(), 0.08, 1e-9); // 0.075 snapped to the step
}

TEST (ParamNumControl, ChangeOnReleaseSendsOneNotificationAfterADragThatChangedTheValue)
{
    Knob k;
    k.knob.setChangeNotificationOnlyOnRelease (true);
    k.press();
    // 50 pixels give 20 and 100 give 40, and neither is reported while the button is held.
    k.dragBy (50, 0);
    k.dragBy (100, 0);
    EXPECT_TRUE (k.recorder.values.isEmpty());
    k.release (100, 0);
    EXPECT_TRUE (k.recorder.values.isEmpty()); // delivered later, on the message thread
    kz::test::pump (50);
    ASSERT_EQ (k.recorder.values.size(), 1);
    // Only the final value is sent; the 20 passed on the way is not reported.
    EXPECT_EQ (k.recorder.values[0], 40);

    // A drag back to the starting value sends nothing at all.
    k.press();
    // From 40, 60 pixels lead to 64, and offset 0 returns to the 40 held at the press.
    k.dragBy (60, 0);
    k.dragBy (0, 0);
    k.release (0, 0);
    // A release notification would come late, so the unchanged count means something only after
    // the message loop has run.
    kz::test::pump (50);
    EXPECT_EQ (k.recorder.values.size(), 1);

    // Wheel and text still notify at once.
    k.wheel (1.0f);
    EXPECT_EQ (k.recorder.values.size(), 2);
    k.type ("3");
    EXPECT_EQ (k.recorder.values.size(), 3);
}

TEST (ParamNumControl, ProgrammaticValuesSendNothingAndAnEmptyRangeCannotBeMoved)
{
    Knob k;
    k.knob.setValue (30, PlimParamNumControl::noNotification);
    kz::test::pump (20);
    EXPECT_TRUE (k.recorder.values.isEmpty());

    // With minimum and maximum equal there is nowhere to move, and not even a drag start may be
    // reported.
    Knob empty (0, 0, 1);
    empty.press();
    empty.dragBy (125, 0);
    empty.wheel (1.0f);
    EXPECT_EQ (empty.knob.getValue(), 0);
    EXPECT_EQ (empty.recorder.starts, 0);
    EXPECT_TRUE (empty.recorder.values.isEmpty());
}

TEST (ParamNumControl, DisabledKnobIgnoresMouseAndWheelAndItsBoxIsNotEditable)
{
    Knob k;
    k.knob.setEnabled (false);
    k.press();
    // On an enabled knob this drag alone would give 50.
    k.dragBy (125, 0);
    k.wheel (1.0f);
    EXPECT_EQ (k.knob.getValue(), 0);
    EXPECT_FALSE (k.knob.getValueLabel()->isEditableOnSingleClick());
    k.knob.setEnabled (true);
    EXPECT_TRUE (k.knob.getValueLabel()->isEditableOnSingleClick());
}

TEST (ParamNumControl, StripShowsTheFirstFrameAtTheMinimumAndTheLastAtTheMaximum)
{
    Knob k;
    // A negative frame stands for a missing strip; the test ends here then, since the frame
    // numbers below would mean nothing.
    ASSERT_GE (k.knob.getStripFrame(), 0) << "the knob strip did not load";
    EXPECT_EQ (k.knob.getStripFrame(), 0);
    k.knob.setValue (100, PlimParamNumControl::noNotification);
    // Frames run from 0 to 126, so the middle of the range is 0.5 x 126 = 63.
    EXPECT_EQ (k.knob.getStripFrame(), 126);
    k.knob.setValue (50, PlimParamNumControl::noNotification);
    EXPECT_EQ (k.knob.getStripFrame(), 63);
}

TEST (ParamNumControl, EmptyRangePaintsAtTheStartOfTheTravel)
{
    for (bool flat : { true, false })
    {
        Knob k (5, 5, 1);
        k.knob.flatLook = flat;
        k.knob.setValue (5, PlimParamNumControl::noNotification);
        // A range of length 0 has no proportion to compute, so the position has to be the start of
        // the travel and not the result of a division by zero.
        EXPECT_EQ (k.knob.getPaintedPosition(), 0.0);
        EXPECT_EQ (k.knob.getStripFrame(), 0);
        auto image = k.knob.createComponentSnapshot (k.knob.getLocalBounds());
        EXPECT_TRUE (image.isValid());

        // Painted like the minimum of a real range.
        Knob reference (0, 10, 1);
        reference.knob.flatLook = flat;
        auto expected = reference.knob.createComponentSnapshot (reference.knob.getLocalBounds());
        // Only the slider area is compared, because the value boxes differ: one shows 5, the other
        // 0.
        const auto slider = k.knob.getSliderRect();
        int differing = 0;

        for (int y = slider.getY(); y < slider.getBottom(); ++y)
            for (int x = slider.getX(); x < slider.getRight(); ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differing, 0) << (flat ? "flat" : "strip");
    }
}

TEST (ParamNumControl, ListenerDeletingTheKnobStopsTheNotificationThere)
{
    StandardTheme theme;

    // Owns the knob and destroys it from inside the knob's own callback, while the knob is still
    // busy notifying.
    struct Deleter : PlimParamNumControl::Listener
    {
        void paramNumControlValueChanged (PlimParamNumControl*) override
        {
            ++calls;
            knob.reset();
        }
        std::unique_ptr<PlimParamNumControl> knob;
        int calls = 0;
    };

    // Path 0 changes the value by a drag, path 1 by typed text and path 2 by the wheel.
    for (int path = 0; path < 3; ++path)
    {
        Deleter deleter;
        Recorder earlier;
        deleter.knob = std::make_unique<PlimParamNumControl>();
        // This reference dangles once the callback has run, so after the input the checks look
        // only at deleter and earlier.
        auto& knob = *deleter.knob;
        knob.setSliderStyle (7);
        knob.setTextBoxStyle (2, false, 40, 30);
        knob.setRange (0, 100, 1);
        knob.setSize (120, 50);
        knob.addListener (&earlier); // registered first, so told last: never reached
        knob.addListener (&deleter);
        const juce::Point<float> p{ 30, 25 };
        const juce::ModifierKeys left{ juce::ModifierKeys::leftButtonModifier };

        if (path == 0)
        {
            knob.mouseDown (mouseAt (knob, p, left, p));
            knob.mouseDrag (mouseAt (knob, p + juce::Point<float> (50, 0), left, p, true));
        }
        else if (path == 1)
        {
            knob.getValueLabel()->setText ("42", juce::sendNotificationSync);
        }
        else
        {
            juce::MouseWheelDetails details{ 0.0f, 1.0f, false, false, false };
            knob.mouseWheelMove (mouseAt (knob, p, {}, p), details);
        }

        EXPECT_EQ (deleter.knob, nullptr) << path;
        EXPECT_EQ (deleter.calls, 1) << path;
        EXPECT_TRUE (earlier.values.isEmpty()) << path;
        EXPECT_EQ (earlier.ends, 0) << path;
        // Lets anything still queued by the destroyed knob be delivered while both listeners are
        // alive.
        kz::test::pump (20);
    }
}

TEST (ParamNumControl, EditorLayoutPutsTheValueBoxRightAndCentred)
{
    Knob k;
    const auto box = k.knob.getValueLabel()->getBounds();
    const int tw = PlimLayout::rnd ((float)PlimLayout::letterWidth() * 3.33f);
    const int th = PlimLayout::rnd ((float)PlimLayout::fontHeight() * 1.7f);
    // The box stops 4 pixels short of the right edge, while the slider area gives up only the
    // box's width, so the two overlap by 4 pixels.
    EXPECT_EQ (box, juce::Rectangle<int> (120 - tw - 4, (50 - th) / 2, tw, th));
    EXPECT_EQ (k.knob.getSliderRect(), juce::Rectangle<int> (0, 0, 120 - tw, 50));
}
