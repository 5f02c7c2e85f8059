/*
 * Implements a knob or slider with an optional editable value box. Mouse, wheel and typed input
 * are turned into a proposed value, passed through the overridable snapValue(), then rounded and
 * clamped in Pimpl::setValue(), which refreshes text and picture and notifies. The public class
 * holds the overridable hooks and forwards the rest to Pimpl, which keeps the state. Hooks and
 * listeners may delete the control, so the internal steps return false in that case and their
 * callers must stop without touching a member.
 */
#include "zoom/editors/PlimParamNumControl.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/editors/PlimBaseEditor.h"

#include <cmath>

namespace
{
/** The knob strip shared by every living control. */
struct KnobStrip
{
    static constexpr int resourceId = 54;
    // Counts living controls. The image is loaded when this goes from 0 to 1 and dropped when it
    // returns to 0, so each acquire() needs one release(). The count has no lock, so controls must
    // be created and destroyed on one thread.
    int users = 0;
    juce::Image image;

    static KnobStrip& get()
    {
        static KnobStrip strip;
        return strip;
    }

    void acquire()
    {
        if (users++ == 0)
            cmn::BinResManager::getImage (image, resourceId);
    }

    void release()
    {
        if (--users == 0)
            image = {};
    }
};

/** Exact comparison: values are compared as stored, never after arithmetic. */
bool sameValue (double a, double b) { return ! (a < b) && ! (a > b); }

// Styles are plain numbers sorted by these tests, and one style can pass several: 2 is a bar,
// horizontal and linear. Style 8 is neither rotary nor linear.
bool isRotary (int style) { return style >= 4 && style <= 7; }
bool isBar (int style) { return style == 2 || style == 3; }
bool isTwoValue (int style) { return style >= 9; }
bool isHorizontal (int style) { return style == 0 || style == 2 || style == 9 || style == 11; }
bool isVertical (int style) { return style == 1 || style == 3 || style == 10 || style == 12; }
bool isLinear (int style) { return ! isRotary (style) && style != 8; }
} // namespace

//==============================================================================
class PlimParamNumControl::Pimpl : public juce::AsyncUpdater, public juce::Label::Listener, public juce::Value::Listener
{
public:
    explicit Pimpl (PlimParamNumControl& o)
        : owner (o)
    {
        textBoxWidth = PlimLayout::rnd ((float)PlimLayout::letterWidth() * 5.33f);
        textBoxHeight = PlimLayout::rnd ((float)PlimLayout::fontHeight() * 1.1f);
    }

    ~Pimpl() override
    {
        // Both steps keep a late callback from reaching this object after its destruction.
        currentValue.removeListener (this);
        cancelPendingUpdate();
    }

    void registerValueListener() { currentValue.addListener (this); }

    //==============================================================================
    double constrain (double v) const
    {
        // Rounds to the nearest step counted from the minimum: with minimum 0 and interval 0.5,
        // 1.3 becomes 0.5 * floor(2.6 + 0.5) = 1.5. An interval of 0 leaves the value continuous.
        // The clamp must follow, because rounding can overshoot: in 0 to 11 with interval 3, 11
        // becomes 12 and is cut back to 11.
        if (interval > 0)
            v = minimum + interval * std::floor ((v - minimum) / interval + 0.5);

        return juce::jlimit (minimum, juce::jmax (minimum, maximum), v);
    }

    /** Sets the value; returns false when a listener deleted the control meanwhile. */
    bool setValue (double value, int notification)
    {
        value = constrain (value);

        // An unchanged value ends here without refreshing the text, so callers that changed the
        // text format must call updateText() themselves.
        if (sameValue (value, lastCurrentValue))
            return true;

        if (valueBox != nullptr)
            valueBox->hideEditor (true);

        // Set before currentValue is assigned: that assignment leads to valueChanged(), which
        // calls setValue() again and has to find the number already taken over.
        lastCurrentValue = value;

        if (! sameValue ((double)currentValue.getValue(), value))
            currentValue = value;

        updateText();
        owner.repaint();

        return notify (notification);
    }

    bool notify (int notification)
    {
        if (notification == noNotification)
            return true;

        // Pimpl dies with its owner, so after any hook this pointer is the one thing that may
        // still be looked at.
        juce::Component::SafePointer<PlimParamNumControl> alive (&owner);
        owner.valueChanged();

        if (alive == nullptr)
            return false;

        if (notification == syncNotification)
        {
            // Drops an earlier asynchronous notice, since the direct call below already reports
            // the current value.
            cancelPendingUpdate();
            return callListeners ([] (PlimParamNumControl::Listener& l, PlimParamNumControl* c)
                                  { l.paramNumControlValueChanged (c); });
        }

        // Several changes before the message loop runs are merged into one callback, which then
        // reads the latest value.
        triggerAsyncUpdate();
        return true;
    }

    /** Calls every listener, last registered first, stopping when the control is deleted. */
    template <typename Call> bool callListeners (Call&& call)
    {
        juce::Component::SafePointer<PlimParamNumControl> alive (&owner);

        for (int i = listeners.size(); --i >= 0;)
        {
            call (*listeners.getUnchecked (i), &owner);

            if (alive == nullptr)
                return false;

            // A callback may remove listeners. If five are registered and the call at index 3
            // removes three, i becomes 2 and the loop goes on at index 1 instead of reading past
            // the end.
            i = juce::jmin (i, listeners.size());
        }

        return true;
    }

    void handleAsyncUpdate() override
    {
        callListeners ([] (PlimParamNumControl::Listener& l, PlimParamNumControl* c)
                       { l.paramNumControlValueChanged (c); });
    }

    bool startDrag()
    {
        dragActive = true;
        juce::Component::SafePointer<PlimParamNumControl> alive (&owner);
        owner.startedDragging();

        if (alive == nullptr)
            return false;

        return callListeners ([] (PlimParamNumControl::Listener& l, PlimParamNumControl* c)
                              { l.paramNumControlDragStarted (c); });
    }

    bool endDrag()
    {
        // Makes the call harmless without an open drag, so mouseDown() and mouseUp() can both use
        // it and listeners get one end for each start.
        if (! dragActive)
            return true;

        dragActive = false;
        juce::Component::SafePointer<PlimParamNumControl> alive (&owner);
        owner.stoppedDragging();

        if (alive == nullptr)
            return false;

        thumbBeingDragged = -1;
        return callListeners ([] (PlimParamNumControl::Listener& l, PlimParamNumControl* c)
                              { l.paramNumControlDragEnded (c); });
    }

    /** A value change bracketed by drag-start and drag-end notifications, as for wheel and text. */
    bool setValueInsideDrag (double value) { return startDrag() && setValue (value, syncNotification) && endDrag(); }

    void updateText()
    {
        if (valueBox == nullptr)
            return;

        // The text comes from the owner's overridable method, so subclasses decide the format. It
        // is set without notification, otherwise it would return through labelTextChanged() as if
        // typed.
        const auto text = owner.getTextFromValue ((double)currentValue.getValue());

        if (text != valueBox->getText())
            valueBox->setText (text, juce::dontSendNotification);
    }

    void valueChanged (juce::Value& value) override
    {
        if (value.refersToSameSourceAs (currentValue))
            setValue ((double)currentValue.getValue(), noNotification);
    }

    void labelTextChanged (juce::Label* label) override
    {
        const auto newValue = owner.snapValue (owner.getValueFromText (label->getText()), notDragging);
        juce::Component::SafePointer<PlimParamNumControl> alive (&owner);

        if (! sameValue (newValue, (double)currentValue.getValue()))
            if (! setValueInsideDrag (newValue))
                return;

        // Restores the standard format even if the value did not move. With interval 0.1 and the
        // value at 5.0, typing 5.04 rounds back to 5.0, setValue() returns early, and this call
        // replaces the typed text.
        if (alive != nullptr)
            updateText();
    }

    //==============================================================================
    bool dragIsVelocity (const juce::MouseEvent& e) const
    {
        // Ctrl or Alt inverts the configured mode. Velocity also needs a range in which one pixel
        // covers at least one interval: 0 to 1000 over 100 pixels with interval 1 gives 10 and
        // qualifies, 0 to 100 over 200 pixels gives 0.5 and stays absolute.
        const bool key = userKeyOverridesVelocity && (e.mods.isCtrlDown() || e.mods.isAltDown());
        return velocityBased != key && (maximum - minimum) / sliderRegionSize >= interval;
    }

    void mouseDown (const juce::MouseEvent& e)
    {
        useDragEvents = false;
        mouseDragStartPos = mousePosWhenLastDragged = e.position;

        // Closes a drag that is still open before a new one starts, so start and end notices stay
        // paired.
        if (! endDrag())
            return;

        if (maximum > minimum)
        {
            useDragEvents = true;

            if (valueBox != nullptr)
                valueBox->hideEditor (true);

            thumbBeingDragged = 0;
            const double value = currentValue.getValue();
            lastAngle = rotaryStart + (rotaryEnd - rotaryStart) * owner.valueToProportionOfLength (value);
            // valueOnMouseDown stays fixed during the drag as the reference for relative moves,
            // while valueWhenLastDragged follows the pointer.
            valueWhenLastDragged = valueOnMouseDown = value;

            if (! startDrag())
                return;

            // The press counts as the first drag step, so styles that follow the pointer position
            // jump to it at once.
            mouseDrag (e);
        }
    }

    void mouseDrag (const juce::MouseEvent& e)
    {
        if (! useDragEvents || maximum <= minimum)
            return;

        int mode = notDragging;

        if (style == 4)
        {
            // mode stays notDragging for this style, so a snapValue() override that tests the mode
            // sees these moves as it sees typed values.
            handleRotaryDrag (e);
        }
        else if (dragIsVelocity (e))
        {
            mode = velocityDrag;
            handleVelocityDrag (e);
        }
        else
        {
            mode = absoluteDrag;
            handleAbsoluteDrag (e);
        }

        valueWhenLastDragged = juce::jlimit (minimum, maximum, valueWhenLastDragged);

        if (thumbBeingDragged == 0)
        {
            // The snapped result is not written back to valueWhenLastDragged. Slow velocity moves
            // can thus add up until they reach the next interval instead of being rounded away at
            // each event.
            const auto snapped = owner.snapValue (valueWhenLastDragged, mode);

            if (! setValue (snapped, sendChangeOnlyOnRelease ? noNotification : syncNotification))
                return;
        }

        mousePosWhenLastDragged = e.position;
    }

    void handleRotaryDrag (const juce::MouseEvent& e)
    {
        const auto centre = sliderRect.toFloat().getCentre();
        const auto dx = e.position.x - centre.x;
        const auto dy = e.position.y - centre.y;

        // Within 5 pixels of the centre a tiny move would swing the angle widely, so the value is
        // left as it is.
        if (dx * dx + dy * dy <= 25.0f)
            return;

        // With these arguments 0 points up and angles grow clockwise: a pointer straight to the
        // right gives atan2(1, 0), a quarter turn.
        auto angle = std::atan2 ((double)dx, (double)-dy);

        while (angle < 0.0)
            angle += juce::MathConstants<double>::twoPi;

        if (stopAtEnd && e.mouseWasDraggedSinceMouseDown())
        {
            // A jump of more than half a turn means the pointer crossed the top, where the raw
            // angle restarts at 0. From 6.2 to 0.1 the difference is 6.1, so a full turn is added
            // and the drag goes on at 6.38. The limits below then hold the knob at its end instead
            // of letting it flip to the other one.
            if (std::abs (angle - lastAngle) > juce::MathConstants<double>::pi)
                angle += angle > lastAngle ? -juce::MathConstants<double>::twoPi : juce::MathConstants<double>::twoPi;

            angle = angle >= lastAngle ? juce::jmin (angle, (double)juce::jmax (rotaryStart, rotaryEnd))
                                       : juce::jmax (angle, (double)juce::jmin (rotaryStart, rotaryEnd));
        }
        else
        {
            // Without an earlier drag angle to follow, the angle is moved into the turn that
            // begins at rotaryStart. In the gap below the knob the nearer end wins: with the
            // default ends 3.77 and 8.80, a pointer at 3.3 becomes 9.58, which is 0.47 from the
            // start and 0.79 from the end, so the start is taken.
            while (angle < rotaryStart)
                angle += juce::MathConstants<double>::twoPi;

            if (angle > rotaryEnd)
                angle = smallestAngleBetween (angle, rotaryStart) <= smallestAngleBetween (angle, rotaryEnd)
                            ? (double)rotaryStart
                            : (double)rotaryEnd;
        }

        const auto proportion = juce::jlimit (0.0, 1.0, (angle - rotaryStart) / (rotaryEnd - rotaryStart));
        valueWhenLastDragged = owner.proportionOfLengthToValue (proportion);
        lastAngle = angle;
    }

    static double smallestAngleBetween (double a1, double a2)
    {
        // Also measures across the full turn: 0.1 and 6.2 are 6.1 apart directly but 0.18 the
        // other way round, so the result is 0.18.
        return juce::jmin (std::abs (a1 - a2), std::abs (a1 + juce::MathConstants<double>::twoPi - a2),
                           std::abs (a2 + juce::MathConstants<double>::twoPi - a1));
    }

    void handleAbsoluteDrag (const juce::MouseEvent& e)
    {
        double difference;

        if (style == 7)
            difference = (e.position.x - mouseDragStartPos.x) + (mouseDragStartPos.y - e.position.y);
        else if (style == 5)
            difference = e.position.x - mouseDragStartPos.x;
        else if (style == 6 || (isLinear (style) && ! snapsToMousePosition))
            difference = mouseDragStartPos.y - e.position.y;
        else
        {
            const auto coordinate = isHorizontal (style) ? e.position.x : e.position.y;
            auto proportion = (coordinate - (float)sliderRegionStart) / (float)sliderRegionSize;

            // Screen y grows downwards while the value has to grow upwards.
            if (isVertical (style))
                proportion = 1.0f - proportion;

            valueWhenLastDragged = owner.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, (double)proportion));
            return;
        }

        // Measured from the press, not from the last event, so moving the pointer back restores
        // the old value. With 250 pixels for the whole travel, 50 pixels from proportion 0.4 lead
        // to 0.6.
        const auto position = juce::jlimit (
            0.0, 1.0, owner.valueToProportionOfLength (valueOnMouseDown) + difference / pixelsForFullDragExtent);
        valueWhenLastDragged = owner.proportionOfLengthToValue (position);
    }

    void handleVelocityDrag (const juce::MouseEvent& e)
    {
        const bool vertical = isVertical (style) || style == 6;
        double movement;

        if (style == 7)
            movement = (e.position.x - mousePosWhenLastDragged.x) + (mousePosWhenLastDragged.y - e.position.y);
        else if (isHorizontal (style) || style == 5)
            movement = e.position.x - mousePosWhenLastDragged.x;
        else
            movement = e.position.y - mousePosWhenLastDragged.y;

        const auto maxSpeed = (double)juce::jmax (200, sliderRegionSize);
        auto speed = juce::jmin (maxSpeed, std::abs (movement));

        if (! sameValue (speed, 0.0))
        {
            // The sine turns pointer speed into a share of the travel that starts near 0 and grows
            // faster with speed. With the default settings and maxSpeed 200, a move of 1 pixel
            // gives 0, one of 11 pixels about 0.0025, and the fastest 0.2.
            speed =
                0.2 * velocitySensitivity *
                (1.0 + std::sin (juce::MathConstants<double>::pi *
                                 (1.5 + juce::jmin (0.5, velocityOffset +
                                                             juce::jmax (0.0, speed - velocityThreshold) / maxSpeed))));

            // The curve works on the absolute speed, so the direction is put back here. Vertical
            // styles are flipped once more because screen y grows downwards.
            if (movement < 0)
                speed = -speed;

            if (vertical)
                speed = -speed;

            valueWhenLastDragged = owner.proportionOfLengthToValue (
                juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (valueWhenLastDragged) + speed));
            // Lets the pointer travel past the screen edge while hidden. The flag records that
            // restoreMousePosition() has to undo this.
            e.source.enableUnboundedMouseMovement (true, false);
            movedUnbounded = true;
        }
    }

    void restoreMousePosition()
    {
        if (! movedUnbounded)
            return;

        movedUnbounded = false;

        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumMouseSources(); ++i)
        {
            auto& source = *desktop.getMouseSource (i);

            if (! source.isUnboundedMouseMovementEnabled())
                continue;

            source.enableUnboundedMouseMovement (false);

            // Computes where the pointer would stand if the value had been reached by a relative
            // drag, so it reappears at a matching place. From proportion 0.4 to 0.6 this is 250 *
            // -0.2 = -50, which for style 6 puts it 50 pixels above the press. Styles not handled
            // below return to the point of the press.
            const auto d =
                pixelsForFullDragExtent * (owner.valueToProportionOfLength (valueOnMouseDown) -
                                           owner.valueToProportionOfLength ((double)currentValue.getValue()));
            auto pos = mouseDragStartPos;

            if (style == 7)
                pos += { (float)(-d / 2), (float)(d / 2) };
            else if (style == 5)
                pos += { (float)-d, 0.0f };
            else if (style == 6)
                pos += { 0.0f, (float)d };

            source.setScreenPosition (owner.localPointToGlobal (pos));
        }
    }

    void mouseUp()
    {
        if (owner.isEnabled() && useDragEvents && maximum > minimum)
        {
            restoreMousePosition();

            // The drag stored its values silently in this mode, so the change is reported once
            // here. The owner's hook runs now; the listeners' value callback is asynchronous and
            // comes after the drag-end call below.
            if (sendChangeOnlyOnRelease && ! sameValue (valueOnMouseDown, (double)currentValue.getValue()))
            {
                juce::Component::SafePointer<PlimParamNumControl> alive (&owner);
                owner.valueChanged();

                if (alive == nullptr)
                    return;

                triggerAsyncUpdate();
            }
        }

        // Runs even if the control was disabled during the drag, so a started drag is still
        // closed.
        endDrag();
    }

    bool mouseWheel (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        if (! scrollWheelEnabled || isTwoValue (style))
            return false;

        // The same wheel event can arrive twice, for instance through the value box, and must move
        // the value once. It still counts as handled.
        if (e.eventTime == lastMouseWheelTime)
            return true;

        lastMouseWheelTime = e.eventTime;

        if (maximum > minimum && ! e.mods.isAnyMouseButtonDown())
        {
            // Unlike a mouse press, the wheel keeps text being typed. Closing the editor can
            // commit it through labelTextChanged(), so the value is read afterwards.
            if (valueBox != nullptr)
                valueBox->hideEditor (false);

            const double value = currentValue.getValue();
            // The axis with the larger movement decides, and the sign is turned back for systems
            // that report reversed scrolling.
            const auto amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) *
                                (wheel.isReversed ? -1.0f : 1.0f);
            const auto position =
                juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (value) + (double)amount * 0.15);
            const auto delta = owner.proportionOfLengthToValue (position) - value;

            if (! sameValue (delta, 0.0))
            {
                // Moves by at least one interval, or small wheel steps would be rounded away. In 0
                // to 100 with interval 1, a deltaY of 0.02 at value 50 gives a delta of 0.3, which
                // is raised to 1 and leads to 51. At the end of the range the delta is 0 and
                // nothing is sent.
                const auto newValue = value + juce::jmax (interval, std::abs (delta)) * (delta < 0 ? -1.0 : 1.0);
                setValueInsideDrag (owner.snapValue (newValue, wheelMode));
            }
        }

        return true;
    }

    //==============================================================================
    void updateEditability()
    {
        // One click opens the editor, and losing the focus keeps the typed text.
        if (valueBox != nullptr)
            valueBox->setEditable (editableText && owner.isEnabled(), false, false);
    }

    void rebuildValueBox()
    {
        if (textBoxPosition != 0)
        {
            // The text is saved before the old box is destroyed and copied as it stands, so a new
            // box does not reformat it. A changed format needs updateText() afterwards.
            const auto previous =
                valueBox != nullptr ? valueBox->getText() : owner.getTextFromValue ((double)currentValue.getValue());
            valueBox.reset();
            // The unique_ptr takes ownership of the returned label. An override must not return
            // null, since the label is used right away.
            valueBox.reset (owner.createValueLabel());
            valueBox->setJustificationType (juce::Justification::centred);
            valueBox->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
            owner.addAndMakeVisible (valueBox.get());
            valueBox->setWantsKeyboardFocus (false);
            valueBox->setText (previous, juce::dontSendNotification);
            valueBox->setTooltip (owner.getTooltip());
            updateEditability();
            valueBox->addListener (this);

            if (isBar (style))
            {
                // In bar styles the box covers the whole control, so its mouse events are passed
                // on to the owner; otherwise the bar could not be dragged.
                valueBox->addMouseListener (&owner, false);
                valueBox->setMouseCursor (juce::MouseCursor::ParentCursor);
            }
        }
        else
        {
            valueBox.reset();
        }

        // The new box has no bounds yet; resized() leads to layout(), which places it.
        owner.resized();
        owner.repaint();
    }

    void layout()
    {
        const auto bounds = owner.getLocalBounds();
        const int w = bounds.getWidth(), h = bounds.getHeight();
        const int wW = PlimLayout::letterWidth();
        const bool sideways = textBoxPosition == 1 || textBoxPosition == 2;
        const int xSpace = sideways ? PlimLayout::rnd ((float)wW * 2.0f) : 0;
        const int ySpace = sideways ? 0 : wW;
        // The box gives way so that some room stays for the slider: about two letter widths beside
        // it, or one letter width above or below. With a letter width of 8, a box of 50 in a
        // control 60 wide is cut to 44.
        const int tw = juce::jmax (0, juce::jmin (textBoxWidth, w - xSpace));
        const int th = juce::jmax (0, juce::jmin (textBoxHeight, h - ySpace));

        juce::Rectangle<int> textRect;

        if (textBoxPosition != 0)
        {
            if (isBar (style))
                textRect = bounds;
            else
            {
                const int tx = textBoxPosition == 1 ? 0 : textBoxPosition == 2 ? w - tw - 4 : (w - tw) / 2;
                const int ty = textBoxPosition == 3 ? 0 : textBoxPosition == 4 ? h - th : (h - th) / 2;
                textRect = { tx, ty, tw, th };
            }
        }

        sliderRect = bounds;

        if (isBar (style))
            sliderRect = sliderRect.reduced (1);
        else
        {
            if (textBoxPosition == 1)
                sliderRect.removeFromLeft (tw);
            else if (textBoxPosition == 2)
                sliderRect.removeFromRight (tw);
            else if (textBoxPosition == 3)
                sliderRect.removeFromTop (th);
            else if (textBoxPosition == 4)
                sliderRect.removeFromBottom (th);

            // Keeps the ends of a linear track away from the border. A control 100 wide and 10
            // high gets min(8, 5, 50) + 2 = 7 pixels on each end.
            const int indent = juce::jmin (8, h / 2, w / 2) + 2;

            if (isHorizontal (style))
                sliderRect.reduce (indent, 0);
            else if (isVertical (style))
                sliderRect.reduce (0, indent);
        }

        if (valueBox != nullptr)
            valueBox->setBounds (textRect);

        if (isHorizontal (style))
        {
            sliderRegionStart = sliderRect.getX();
            // At least 1, because the drag code divides by this size. Styles that are neither
            // horizontal nor vertical leave the region as it was.
            sliderRegionSize = juce::jmax (1, sliderRect.getWidth());
        }
        else if (isVertical (style))
        {
            sliderRegionStart = sliderRect.getY();
            sliderRegionSize = juce::jmax (1, sliderRect.getHeight());
        }
    }

    //==============================================================================
    PlimParamNumControl& owner;
    int style = 0;
    juce::Array<PlimParamNumControl::Listener*> listeners;
    juce::Value currentValue, valueMin, valueMax;
    // lastCurrentValue is the value setValue() last accepted; it serves to detect changes and is
    // what gets painted.
    double lastCurrentValue = 0, lastValueMin = 0, lastValueMax = 0;
    double minimum = 0, maximum = 10, interval = 0;
    double valueWhenLastDragged = 0, valueOnMouseDown = 0;
    // 1 means value and travel are proportional. With symmetricSkew the curve is applied from the
    // middle of the range towards both ends.
    double skewFactor = 1.0;
    double lastAngle = 0;
    bool symmetricSkew = false;
    double velocitySensitivity = 1.0, velocityOffset = 0;
    double minMaxDiff = 0;
    int velocityThreshold = 1;
    // Angles are in radians, clockwise from the top. The defaults run from 216 to 504 degrees, a
    // sweep of 288 degrees with a gap of 72 at the bottom.
    float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
    float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;
    bool stopAtEnd = true;
    juce::Point<float> mouseDragStartPos, mousePosWhenLastDragged;
    int sliderRegionStart = 0, sliderRegionSize = 1;
    int thumbBeingDragged = -1;
    int pixelsForFullDragExtent = 250;
    juce::Time lastMouseWheelTime;
    juce::Rectangle<int> sliderRect;
    bool dragActive = false;
    // 0 means no box, 1 left, 2 right, 3 above and 4 below the slider; bar styles put the box over
    // the whole control for any position but 0.
    int textBoxPosition = 1;
    juce::String textSuffix;
    int numDecimalPlaces = 7;
    int textBoxWidth = 0, textBoxHeight = 0;
    bool editableText = true;
    bool velocityBased = false;
    bool userKeyOverridesVelocity = true;
    bool sendChangeOnlyOnRelease = false;
    bool useDragEvents = false;
    bool scrollWheelEnabled = true;
    bool snapsToMousePosition = true;
    bool movedUnbounded = false;
    std::unique_ptr<juce::Label> valueBox;
};

//==============================================================================
SPPlimParamNumControlLabel::SPPlimParamNumControlLabel() { setInterceptsMouseClicks (true, true); }

juce::MouseCursor SPPlimParamNumControlLabel::getMouseCursor() { return juce::MouseCursor::IBeamCursor; }

void SPPlimParamNumControlLabel::paint (juce::Graphics& g)
{
    auto& theme = cmn::getDefaultTheme();
    g.setColour (theme.outlineColour);
    g.drawRect (getLocalBounds(), 1);

    // During editing the text editor shows the text, so drawing it here as well would print it
    // twice.
    if (isBeingEdited() && isEnabled())
        return;

    g.setColour (isEnabled() ? theme.textColour : theme.textColour.withMultipliedAlpha (0.5f));
    g.setFont (theme.baseFont);
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    drawLabelText (g, area, juce::jmax (1, (int)((float)area.getHeight() / theme.baseFont.getHeight())));
}

void SPPlimParamNumControlLabel::drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maxLines)
{
    g.drawFittedText (getText(), area, getJustificationType(), maxLines, getMinimumHorizontalScale());
}

//==============================================================================
PlimParamNumControl::PlimParamNumControl()
{
    KnobStrip::get().acquire();
    setWantsKeyboardFocus (false);
    setRepaintsOnMouseActivity (true);
    // Must be stored before the calls below: rebuilding the box comes back through
    // getTextFromValue() and resized(), and both use pimpl. This is why Pimpl's own constructor
    // does not build the box.
    pimpl = std::make_unique<Pimpl> (*this);
    lookAndFeelChanged();
    updateText();
    pimpl->registerValueListener();
}

PlimParamNumControl::~PlimParamNumControl()
{
    // The value box is a child of this component but owned by pimpl, so it is removed while the
    // component still exists.
    pimpl.reset();
    KnobStrip::get().release();
}

void PlimParamNumControl::startedDragging() {}
void PlimParamNumControl::stoppedDragging() {}
void PlimParamNumControl::valueChanged() {}

double PlimParamNumControl::getValueFromText (const juce::String& input)
{
    auto t = input.trimStart();

    if (pimpl->textSuffix.isNotEmpty() && t.endsWith (pimpl->textSuffix))
        t = t.dropLastCharacters (pimpl->textSuffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    // The longest run of number characters, read as far as it forms a decimal number.
    const auto run = t.initialSectionContainingOnly ("0123456789.,-");
    juce::String number;
    bool seenDigit = false, seenPoint = false;

    for (int i = 0; i < run.length(); ++i)
    {
        // Stops at the first character that does not fit: "-1.5,3" is read as -1.5 and "1-2" as 1.
        // A lone sign or point has no digit and counts as 0.
        const auto c = run[i];

        if (c == '-' && i == 0)
            number << c;
        else if (c >= '0' && c <= '9')
        {
            number << c;
            seenDigit = true;
        }
        else if (c == '.' && ! seenPoint)
        {
            number << c;
            seenPoint = true;
        }
        else
            break;
    }

    const double value = seenDigit ? number.getDoubleValue() : 0.0;

    // Mirrors getTextFromValue(), which shows a stored 0 as 1: a typed 3 becomes 2. A typed 0
    // becomes -1 and is left to the clamping in setValue(). Negative numbers are not shifted in
    // either direction.
    if (oneBasedDisplay && PlimLayout::rnd ((float)value) >= 0)
        return value - 1.0;

    return value;
}

juce::String PlimParamNumControl::getTextFromValue (double v)
{
    juce::String text;

    if (pimpl->numDecimalPlaces <= 0)
    {
        const auto n = (int)std::nearbyint (v);
        text = juce::String (oneBasedDisplay && n >= 0 ? n + 1 : n);
    }
    else
        text = juce::String (v, pimpl->numDecimalPlaces);

    return text + pimpl->textSuffix;
}

double PlimParamNumControl::proportionOfLengthToValue (double p)
{
    auto& d = *pimpl;

    if (d.symmetricSkew)
    {
        auto distance = 2.0 * p - 1.0;

        if (! sameValue (d.skewFactor, 1.0) && ! sameValue (distance, 0.0))
            distance = std::exp (std::log (std::abs (distance)) / d.skewFactor) * (distance < 0 ? -1.0 : 1.0);

        return d.minimum + (d.maximum - d.minimum) / 2.0 * (1.0 + distance);
    }

    // Inverse of the power in valueToProportionOfLength(). With skew 0.5 in 0 to 100, proportion
    // 0.5 becomes 0.25 and gives 25; the way back is 0.25 to the power 0.5, again 0.5. The
    // logarithm needs p above 0, and 0 maps to the minimum anyway.
    if (! sameValue (d.skewFactor, 1.0) && p > 0.0)
        p = std::exp (std::log (p) / d.skewFactor);

    return d.minimum + (d.maximum - d.minimum) * p;
}

double PlimParamNumControl::valueToProportionOfLength (double v)
{
    auto& d = *pimpl;

    // An empty range has no positions: everything sits at the start of the travel.
    if (! (d.maximum > d.minimum))
        return 0.0;

    const auto n = (v - d.minimum) / (d.maximum - d.minimum);

    if (sameValue (d.skewFactor, 1.0))
        return n;

    if (d.symmetricSkew)
    {
        const auto distance = 2.0 * n - 1.0;
        return (1.0 + std::pow (std::abs (distance), d.skewFactor) * (distance < 0 ? -1.0 : 1.0)) / 2.0;
    }

    return std::pow (n, d.skewFactor);
}

double PlimParamNumControl::snapValue (double attempted, int) { return attempted; }

juce::Label* PlimParamNumControl::createValueLabel() { return new SPPlimParamNumControlLabel(); }

//==============================================================================
void PlimParamNumControl::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled())
        pimpl->mouseDown (e);
}

void PlimParamNumControl::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        pimpl->mouseDrag (e);
}

void PlimParamNumControl::mouseUp (const juce::MouseEvent&) { pimpl->mouseUp(); }

void PlimParamNumControl::mouseDoubleClick (const juce::MouseEvent&) {}

void PlimParamNumControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel event that is refused or meets a disabled control goes to the base class, which
    // offers it to the parent, so a surrounding view can scroll.
    if (! isEnabled() || ! pimpl->mouseWheel (e, wheel))
        juce::Component::mouseWheelMove (e, wheel);
}

// Common path for changes of style, box settings and colours: each replaces the value box, so
// label pointers fetched earlier become invalid.
void PlimParamNumControl::lookAndFeelChanged() { pimpl->rebuildValueBox(); }

void PlimParamNumControl::enablementChanged()
{
    pimpl->updateEditability();
    repaint();
}

void PlimParamNumControl::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (! isEnabled() || pimpl->style == 4 || ! pimpl->movedUnbounded)
        return;

    const bool key = pimpl->userKeyOverridesVelocity && (mods.isCtrlDown() || mods.isAltDown());

    // Equality means velocity mode is now off, for example after Ctrl is released, so the hidden
    // pointer is brought back in the middle of the drag.
    if (pimpl->velocityBased == key)
        pimpl->restoreMousePosition();
}

void PlimParamNumControl::focusOfChildComponentChanged (FocusChangeType) { repaint(); }

void PlimParamNumControl::resized() { pimpl->layout(); }

void PlimParamNumControl::colourChanged() { lookAndFeelChanged(); }

//==============================================================================
double PlimParamNumControl::getPaintedPosition()
{
    const auto p = valueToProportionOfLength (pimpl->lastCurrentValue);
    // A skewed value outside the range can give a result that is not a number; it is painted at
    // the start.
    return std::isfinite (p) ? juce::jlimit (0.0, 1.0, p) : 0.0;
}

int PlimParamNumControl::getStripFrame()
{
    const auto& strip = KnobStrip::get().image;

    if (! strip.isValid() || strip.getWidth() <= 0)
        return -1;

    // Frames are squares stacked downwards, so height divided by width counts them: a strip of 64
    // by 6400 has 100 frames, and position 1 selects frame 99. Without an image the result is -1
    // and paint() leaves the strip out.
    const int frames = strip.getHeight() / strip.getWidth();
    return juce::jlimit (0, juce::jmax (0, frames - 1),
                         PlimLayout::rnd ((float)(frames - 1) * (float)getPaintedPosition()));
}

void PlimParamNumControl::paint (juce::Graphics& g)
{
    auto& theme = cmn::getDefaultTheme();
    auto& d = *pimpl;
    const auto area = d.sliderRect.toFloat();
    const auto p = (float)getPaintedPosition();
    const auto centre = area.getCentre();
    const auto r = juce::jmin (area.getWidth() / 2.0f, area.getHeight() / 2.0f) - 2.0f;
    const auto angle = d.rotaryStart + p * (d.rotaryEnd - d.rotaryStart);
    const bool hot = isEnabled() && (isMouseOverOrDragging() || d.dragActive);

    if (r <= 0.0f)
        return;

    if (flatLook)
    {
        const auto fill =
            isEnabled() ? theme.accentColour.withMultipliedAlpha (hot ? 1.0f : 0.7f) : juce::Colour (0x80808080);
        // The pointer shapes below are built around the origin, pointing up, and are then turned
        // to the value's angle and moved to the centre.
        const auto transform = juce::AffineTransform::rotation (angle).translated (centre);
        g.setColour (fill);

        // Small knobs have no room for a separate value arc, so they get a ring with a pointer
        // line instead.
        if (r > 12.0f)
        {
            juce::Path arc;
            arc.addPieSegment (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, d.rotaryStart, angle, 0.7f);
            g.fillPath (arc);

            juce::Path pointer;
            pointer.addTriangle (-0.2f * r, 0.0f, 0.0f, -0.77f * r, 0.2f * r, 0.0f);
            pointer.addEllipse (-0.2f * r, -0.2f * r, 0.4f * r, 0.4f * r);
            g.fillPath (pointer, transform);

            juce::Path track;
            track.addPieSegment (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, d.rotaryStart, d.rotaryEnd, 0.7f);
            g.setColour (isEnabled() ? theme.outlineColour : juce::Colour (0x80808080));
            g.strokePath (track, juce::PathStrokeType (! isEnabled() ? 0.3f : hot ? 2.0f : 1.2f));
        }
        else
        {
            juce::Path circle, ring;
            circle.addEllipse (-0.8f * r, -0.8f * r, 1.6f * r, 1.6f * r);
            juce::PathStrokeType (0.2f * r).createStrokedPath (ring, circle);
            ring.addLineSegment ({ 0.0f, 0.0f, 0.0f, -r }, 0.4f * r);
            g.fillPath (ring, transform);
        }

        return;
    }

    juce::Path track;
    const auto tr = r - 3.0f;

    if (tr > 0.0f)
    {
        track.addPieSegment (centre.x - tr, centre.y - tr, 2.0f * tr, 2.0f * tr, d.rotaryStart, d.rotaryEnd, 0.1f);
        g.setColour (theme.outlineColour);
        g.strokePath (track, juce::PathStrokeType (isEnabled() ? 1.2f : 0.3f));
    }

    const int frame = getStripFrame();

    if (frame < 0)
        return;

    const auto& strip = KnobStrip::get().image;
    const int side = strip.getWidth();
    const auto image = strip.getClippedImage ({ 0, frame * side, side, side });
    const auto ir = (int)r;
    g.setOpacity (hot ? 1.0f : 0.9f);
    PlimDrawUtils::drawImageFitted (g, image,
                                    { (int)centre.x - ir - 6, (int)centre.y - ir - 6, 2 * ir + 12, 2 * ir + 12 });
    g.setOpacity (1.0f);
}

//==============================================================================
void PlimParamNumControl::setSliderStyle (int style)
{
    if (pimpl->style == style)
        return;

    // Stored first, because the rebuild started by lookAndFeelChanged() reads the style for the
    // box and the layout.
    pimpl->style = style;
    repaint();
    lookAndFeelChanged();
}

int PlimParamNumControl::getSliderStyle() const noexcept { return pimpl->style; }

void PlimParamNumControl::setTextBoxStyle (int position, bool readOnly, int width, int height)
{
    auto& d = *pimpl;

    if (d.textBoxPosition == position && d.editableText == ! readOnly && d.textBoxWidth == width &&
        d.textBoxHeight == height)
        return;

    d.textBoxPosition = position;
    d.editableText = ! readOnly;
    d.textBoxWidth = width;
    d.textBoxHeight = height;
    repaint();
    lookAndFeelChanged();
}

void PlimParamNumControl::setRange (double minimum, double maximum, double interval)
{
    auto& d = *pimpl;

    if (sameValue (d.minimum, minimum) && sameValue (d.maximum, maximum) && sameValue (d.interval, interval))
        return;

    d.minimum = minimum;
    d.maximum = maximum;
    d.interval = interval;
    d.numDecimalPlaces = 7;

    if (! sameValue (interval, 0.0))
    {
        // Finds the decimals the interval needs by counting trailing zeros at seven places: 0.25
        // becomes 2500000, loses five zeros and leaves 7 - 5 = 2. An interval of 1 leaves 0, which
        // switches getTextFromValue() to whole numbers. An interval of 0 keeps all seven.
        auto v = std::abs ((long long)std::nearbyint (interval * 10000000.0));

        while (v > 0 && v % 10 == 0 && d.numDecimalPlaces > 0)
        {
            --d.numDecimalPlaces;
            v /= 10;
        }
    }

    // Fits the current value into the new range silently. The text is refreshed separately because
    // the decimals may have changed while the value did not.
    d.setValue ((double)d.currentValue.getValue(), noNotification);
    d.updateText();
}

void PlimParamNumControl::setValue (double value, int notification) { pimpl->setValue (value, notification); }

double PlimParamNumControl::getValue() const { return pimpl->currentValue.getValue(); }

void PlimParamNumControl::setChangeNotificationOnlyOnRelease (bool onlyOnRelease)
{
    // Affects mouse drags; wheel steps and typed values are still reported at once through
    // setValueInsideDrag().
    pimpl->sendChangeOnlyOnRelease = onlyOnRelease;
}

// Listeners are not owned and must be removed before they are destroyed. Adding one twice has no
// effect.
void PlimParamNumControl::addListener (Listener* l) { pimpl->listeners.addIfNotAlreadyThere (l); }

void PlimParamNumControl::removeListener (Listener* l) { pimpl->listeners.removeFirstMatchingValue (l); }

void PlimParamNumControl::updateText() { pimpl->updateText(); }

double PlimParamNumControl::getMinimum() const noexcept { return pimpl->minimum; }
double PlimParamNumControl::getMaximum() const noexcept { return pimpl->maximum; }
double PlimParamNumControl::getInterval() const noexcept { return pimpl->interval; }
double PlimParamNumControl::getSkewFactor() const noexcept { return pimpl->skewFactor; }
bool PlimParamNumControl::isSymmetricSkew() const noexcept { return pimpl->symmetricSkew; }
int PlimParamNumControl::getTextBoxPosition() const noexcept { return pimpl->textBoxPosition; }
int PlimParamNumControl::getTextBoxWidth() const noexcept { return pimpl->textBoxWidth; }
int PlimParamNumControl::getTextBoxHeight() const noexcept { return pimpl->textBoxHeight; }
int PlimParamNumControl::getNumDecimalPlacesToDisplay() const noexcept { return pimpl->numDecimalPlaces; }
juce::String PlimParamNumControl::getTextValueSuffix() const { return pimpl->textSuffix; }
// Null at text box position 0. The label belongs to the control and is replaced at the next
// rebuild, so the pointer should not be kept.
juce::Label* PlimParamNumControl::getValueLabel() const noexcept { return pimpl->valueBox.get(); }
juce::Rectangle<int> PlimParamNumControl::getSliderRect() const noexcept { return pimpl->sliderRect; }
