/*
 * Paints linear, bar and rotary sliders and builds their buttons, text boxes and layout.
 * drawLinearSlider paints the bar styles itself and sends the others through the background and
 * then the thumb method. getSliderThumbRadius ties geometry to painting: the framework's layout
 * reads it and the thumb method derives its sizes from it. Positions passed to the linear methods
 * are pixel coordinates, while the rotary method gets a proportion of its range. The text box is a
 * label that paints itself from the current default theme.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"
#include "cmn/ui/SliderParts.h"

namespace cmn
{
using namespace colours;

namespace
{
    bool isBarStyle (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    }

    bool isHorizontalStyle (juce::Slider::SliderStyle style)
    {
        // Any style not listed counts as vertical.
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
               style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    }
} // namespace

void BaseLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    if (! isBarStyle (style))
    {
        // The track has to come first, because the thumb is painted over it.
        drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // Disabled bars keep their hue at half the saturation.
    const auto base = alphaTimes (progressColour.withMultipliedSaturation (slider.isEnabled() ? 1.0f : 0.5f), 0.8f);
    const bool vertical = style == juce::Slider::LinearBarVertical;

    // A vertical bar fills from the value down to the bottom, a horizontal one from the left edge
    // up to the value.
    const auto bar = vertical
                         ? juce::Rectangle<float> ((float)x, sliderPos, (float)width, 1.0f + (float)height - sliderPos)
                         : juce::Rectangle<float> ((float)x, (float)y, sliderPos - (float)x, (float)height);

    // The gradient spans the full height, not the filled part, so the shading stays in place as
    // the value moves.
    g.setGradientFill (
        juce::ColourGradient (base.brighter (0.08f), 0.0f, 0.0f, base.darker (0.08f), 0.0f, (float)height, false));
    g.fillRect (bar);

    g.setColour (base.darker (0.2f));
    // A darker 1-pixel line marks the value at the moving edge of the fill.
    if (vertical)
        g.fillRect ((float)x, sliderPos, (float)width, 1.0f);
    else
        g.fillRect (sliderPos, (float)y, 1.0f, (float)height);
}

void BaseLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                  float, juce::Slider::SliderStyle style, juce::Slider&)
{
    g.setColour (outlineColour.contrasting (0.2f));

    // The track is 2 pixels thick and centred: with a height of 20 it covers rows 9 and 10 below
    // y.
    if (isHorizontalStyle (style))
        g.fillRect (x, y + height / 2 - 1, width, 2);
    else
        g.fillRect (x + width / 2 - 1, y, 2, height);
}

void BaseLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& slider)
{
    // Takes off the 2 that getSliderThumbRadius adds. A slider of 200 by 24 reports 10 and gives t
    // = 8. For single-value styles t is the whole length of the thumb along the track; for the
    // others it is a radius.
    const float t = (float)(getSliderThumbRadius (slider) - 2);
    const bool enabled = slider.isEnabled();

    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        const auto thumb = style == juce::Slider::LinearHorizontal
                               ? juce::Rectangle<float> (sliderPos - t / 2.0f, (float)y, t, (float)height)
                               : juce::Rectangle<float> ((float)x, sliderPos - t / 2.0f, (float)width, t);

        // Thumb 0 is the main one; the framework returns -1 when none is being dragged.
        const bool dragged = enabled && slider.getThumbBeingDragged() == 0;
        juce::Colour fill;

        if (! enabled)
            fill = alphaTimes (faceColour, 0.5f);
        else if (dragged)
            fill = selectedColour;
        else
            fill = slider.isMouseOverOrDragging() ? highlightColour : faceColour;

        const auto outline =
            dragged ? accentColour.withAlpha ((juce::uint8)0x7F) : alphaOf (borderColour, enabled ? 0.8f : 0.2f);

        g.setColour (fill);
        g.fillRect (thumb);
        g.setColour (outline);
        g.drawRect (thumb.toNearestInt(), 1);
        return;
    }

    const bool twoOrThree = style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical ||
                            style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;

    // Styles other than those handled here get no thumb.
    if (! twoOrThree)
        return;

    // Glass spheres and pointers as the framework draws them, in the theme's thumb colour.
    auto knob = findColour (juce::Slider::thumbColourId, &slider)
                    .withMultipliedSaturation (slider.hasKeyboardFocus (false) && enabled ? 1.3f : 0.9f);

    // Tested first because the next condition also holds while the button is down.
    if (enabled && slider.isMouseButtonDown())
        knob = knob.contrasting (0.2f);
    else if (enabled && slider.isMouseOverOrDragging())
        knob = knob.contrasting (0.1f);

    const float outlineThickness = enabled ? 0.8f : 0.3f;
    const float r = t;

    // The sphere marks the middle value of the three-value styles. It is drawn before the
    // pointers, so they lie on top where they meet.
    if (style == juce::Slider::ThreeValueVertical)
        drawGlassSphere (g, (float)x + (float)width * 0.5f - r, sliderPos - r, r * 2.0f, knob, outlineThickness);
    else if (style == juce::Slider::ThreeValueHorizontal)
        drawGlassSphere (g, sliderPos - r, (float)y + (float)height * 0.5f - r, r * 2.0f, knob, outlineThickness);

    if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical)
    {
        // The two pointers lie on either side of the centre line, so they stay apart even at equal
        // values. With x = 0, a width of 40 and r = 8, the minimum covers 4 to 20 and the maximum
        // 20 to 36. The jmax and jmin limits hold them in when the slider is narrow.
        const float sr = juce::jmin (r, (float)width * 0.4f);
        drawGlassPointer (g, juce::jmax (0.0f, (float)x + (float)width * 0.5f - r * 2.0f), minSliderPos - r, r * 2.0f,
                          knob, outlineThickness, 1);
        drawGlassPointer (g, juce::jmin ((float)x + (float)width - r * 2.0f, (float)x + (float)width * 0.5f),
                          maxSliderPos - sr, r * 2.0f, knob, outlineThickness, 3);
    }
    else
    {
        // Only horizontal styles get here. The layout is the same turned on its side, with the
        // minimum above the centre line and the maximum below.
        const float sr = juce::jmin (r, (float)height * 0.4f);
        drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float)y + (float)height * 0.5f - r * 2.0f), r * 2.0f,
                          knob, outlineThickness, 2);
        drawGlassPointer (g, maxSliderPos - r,
                          juce::jmin ((float)y + (float)height - r * 2.0f, (float)y + (float)height * 0.5f), r * 2.0f,
                          knob, outlineThickness, 4);
    }
}

int BaseLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // Limited to half of either side so that the thumb fits small sliders. drawLinearSliderThumb
    // subtracts the 2 again, so change both together.
    return juce::jmin (8, slider.getWidth() / 2, slider.getHeight() / 2) + 2;
}

void BaseLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    const float radius = (float)(juce::jmin (width / 2, height / 2) - 2);
    const float centreX = (float)x + (float)width * 0.5f;
    const float centreY = (float)y + (float)height * 0.5f;
    const float rx = centreX - radius, ry = centreY - radius, rw = radius * 2.0f;
    // Angles are in radians, clockwise from twelve o'clock. From 1.2 pi to 2.8 pi, a proportion of
    // 0.5 gives 2 pi, which is straight up.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool hot = slider.isMouseOverOrDragging() && enabled;
    const juce::Colour grey (0x80808080);

    g.setColour (enabled ? accentColour.withAlpha (hot ? 1.0f : 0.7f) : grey);

    // Above this radius there is room for a full dial; smaller knobs get a plain ring and pointer.
    // A width and height of 28 give exactly 12 and take the small form, 30 gives 13 and the full
    // one.
    if (radius > 12.0f)
    {
        // The size of the hole in proportion to the dial, despite the name: a radius of 28 leaves
        // a hole of 19.6 and a ring 8.4 wide. A larger value makes the ring thinner.
        const float thickness = 0.7f;

        juce::Path filledArc;
        filledArc.addPieSegment (rx, ry, rw, rw, rotaryStartAngle, angle, thickness);
        g.fillPath (filledArc);

        const float inner = radius * 0.2f;
        juce::Path pointer;
        pointer.addTriangle (-inner, 0.0f, 0.0f, -radius * 0.77f, inner, 0.0f);
        pointer.addEllipse (-inner, -inner, inner * 2.0f, inner * 2.0f);
        // The pointer is built around the origin pointing up, then turned, then moved to the
        // centre. Moving it first would swing it around the corner of the component.
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));

        g.setColour (enabled ? outlineColour : grey);
        juce::Path outlineArc;
        // The outline covers the whole range, not just the part up to the value, and is stroked
        // over the filled arc.
        outlineArc.addPieSegment (rx, ry, rw, rw, rotaryStartAngle, rotaryEndAngle, thickness);
        outlineArc.closeSubPath();
        g.strokePath (outlineArc, juce::PathStrokeType (enabled ? (hot ? 2.0f : 1.2f) : 0.3f));
    }
    else
    {
        juce::Path p;
        p.addEllipse (-0.8f * radius, -0.8f * radius, 1.6f * radius, 1.6f * radius);
        // Replaces the circle with the outline of its stroke, so that filling the path gives a
        // ring and not a disc. With a radius of 10 the ring runs from 7 to 9 and the pointer added
        // next is 4 wide and reaches 10.
        juce::PathStrokeType (0.2f * radius).createStrokedPath (p, p);
        p.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), 0.4f * radius);
        g.fillPath (p, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }
}

juce::Button* BaseLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    auto* button = new juce::TextButton (isIncrement ? "+" : "-", {});
    // Keeps a click on the button from moving the keyboard focus to it. The caller owns the
    // button.
    button->setWantsKeyboardFocus (false);
    return button;
}

juce::Label* BaseLookAndFeel::createSliderTextBox (juce::Slider&)
{
    // The caller owns the label. Its type brings the paint method below, which ignores the label's
    // own colours and font.
    auto* label = new SliderLabelComp();
    label->setInterceptsMouseClicks (true, true);
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    return label;
}

juce::Font BaseLookAndFeel::getSliderPopupFont (juce::Slider&) { return baseFont; }

int BaseLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Allows all four sides, which leaves the choice to the bubble.
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left |
           juce::BubbleComponent::right;
}

juce::Slider::SliderLayout BaseLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // A slider can supply its own layout through the hook. The cast gives null for other sliders,
    // and a hook without a function also falls through to the default rule.
    if (auto* hook = dynamic_cast<SliderLayoutHook*> (&slider); hook != nullptr && hook->layoutFunction)
        return hook->layoutFunction();

    // The framework's rule, which reads this theme's thumb radius.
    return juce::LookAndFeel_V2::getSliderLayout (slider);
}

//==============================================================================
BaseLookAndFeel::SliderLabelComp::SliderLabelComp() = default;

void BaseLookAndFeel::SliderLabelComp::paint (juce::Graphics& g)
{
    // The theme of the moment, whatever look-and-feel the label was given.
    auto& theme = getDefaultTheme();

    // During editing the text is left to the editor, since drawing it here too would show it
    // twice.
    if (isBeingEdited())
    {
        if (isEnabled())
        {
            g.setColour (theme.outlineColour);
            g.drawRect (0, 0, getWidth(), getHeight(), 1);
        }
        return;
    }

    g.setColour (theme.outlineColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);

    g.setColour (alphaTimes (theme.textColour, isEnabled() ? 1.0f : 0.5f));
    const auto font = theme.baseFont;
    g.setFont (font);

    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    // Allows as many lines as fit the height inside the border, and at least one: 40 pixels with a
    // font 15 high gives 2.
    g.drawFittedText (getText(), area, getJustificationType(),
                      juce::jmax (1, (int)((float)area.getHeight() / font.getHeight())), getMinimumHorizontalScale());
}
} // namespace cmn
