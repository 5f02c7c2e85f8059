/*
 * Holds the shared painting routines for buttons, switches, combo box bodies, list rows, panels,
 * tooltips and level bars. Most first turn the control's state into colours, with a fixed order
 * deciding which state wins, and then fill, outline and add text or arrows. Focus is shown by the
 * accent colour at about half alpha for buttons, combo boxes and the focus frame alike. They read
 * the theme's colours and baseFont, and some leave their last colour set on the graphics context.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

#include <cmath>

namespace cmn
{
using namespace colours;

void BaseLookAndFeel::drawListRowBackground (juce::Graphics& g, int x, int y, int w, int h, bool selected,
                                             bool highlighted)
{
    // Selection wins over highlight, and a plain row returns without painting so that the list's
    // background stays visible.
    if (selected)
        g.setColour (selectedColour);
    else if (highlighted)
        g.setColour (highlightColour);
    else
        return;

    g.fillRect (x, y, w, h);
}

// Being toggled decides the fill before all else, even on a disabled button, which then differs
// only by its halved alpha. The results come back through fill and border.
void BaseLookAndFeel::getButtonColours (bool enabled, bool toggled, bool focused, bool down, bool over,
                                        juce::Colour& fill, juce::Colour& border)
{
    if (toggled)
        fill = accentColour;
    else if (! enabled)
        fill = faceColour;
    else if (down)
        fill = selectedColour;
    else if (over)
        fill = highlightColour;
    else
        fill = faceColour;

    fill = alphaTimes (fill, enabled ? 1.0f : 0.5f);

    // Focus replaces the normal border entirely, including the darker accent border of a toggled
    // button.
    if (focused)
        border = accentColour.withAlpha ((juce::uint8)0x7F);
    else
        border = alphaOf (toggled ? scaledRgb (accentColour, 0.8f) : borderColour, enabled ? 0.8f : 0.2f);

    // A toggled button never reaches the down and over fills above, so its reaction to the mouse
    // is added here as contrast.
    if (toggled && down)
        fill = fill.contrasting (0.2f);
    else if (toggled && over)
        fill = fill.contrasting (0.1f);
}

void BaseLookAndFeel::fillFace (juce::Graphics& g, juce::Colour colour, int width, int height, bool shaded)
{
    // The gradient runs from a lighter tone at the top down to the plain colour at the bottom
    // edge.
    if (shaded)
        g.setGradientFill (juce::ColourGradient (lightened (colour, 1.0f + shadeFactor), 0.0f, 0.0f, colour, 0.0f,
                                                 (float)height, false));
    else
        g.setColour (colour);

    g.fillRect (0, 0, width, height);
}

// A free-standing button is a plain rectangle. One connected to a neighbour becomes a path whose
// corners are rounded only on its free sides, so that a group reads as one shape.
void BaseLookAndFeel::drawButtonFace (juce::Graphics& g, juce::Button& button, bool drawBorder, bool highlighted,
                                      bool down, juce::Colour custom)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    const bool toggled = button.getToggleState();

    juce::Colour fill, border;
    getButtonColours (button.isEnabled(), toggled, button.hasKeyboardFocus (false), down, highlighted, fill, border);

    bool shaded = toggled;

    // The custom colour counts only while the button is toggled, and a fully transparent one means
    // that none was given. It replaces the border too and turns shading off.
    if (toggled && custom.getAlpha() != 0)
    {
        fill = border = custom;
        shaded = false;
    }

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    if (! (left || right || top || bottom))
    {
        if (toggled)
            fillFace (g, fill, w, h, shaded);
        else
        {
            g.setColour (fill);
            g.fillRect (0, 0, w, h);
        }

        if (drawBorder)
        {
            g.setColour (border);
            g.drawRect (0, 0, w, h, 1);
        }

        return;
    }

    // The shape is one pixel smaller than the button, so a size of 1 or less leaves nothing to
    // draw.
    if (w - 1 <= 0 || h - 1 <= 0)
        return;

    juce::Path shape;
    // A corner is rounded only if neither edge meeting there is connected. Connected on the left
    // alone, both left corners are square and both right ones round. The half pixel offset puts
    // the one pixel stroke fully on pixels.
    shape.addRoundedRectangle (0.5f, 0.5f, (float)(w - 1), (float)(h - 1), 4.0f, 4.0f, ! (left || top),
                               ! (right || top), ! (left || bottom), ! (right || bottom));

    if (shaded)
        g.setGradientFill (
            juce::ColourGradient (lightened (fill, 1.0f + shadeFactor), 0.0f, 0.0f, fill, 0.0f, (float)(h - 1), false));
    else
        g.setColour (fill);

    g.fillPath (shape);

    if (drawBorder)
    {
        g.setColour (border);
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }
}

// The width is passed separately from the button's own, so a caller can keep part of the button
// free of text.
void BaseLookAndFeel::drawButtonCaption (juce::Graphics& g, juce::Button& button, int width, int justificationFlags)
{
    const int h = button.getHeight();
    const auto font = baseFont.withHeight (juce::jmin (0.6f * (float)h, baseFont.getHeight()));

    auto colour = button.getToggleState() ? juce::Colour (0xFFFFFFFF) : textColour;

    if (! button.isEnabled())
        colour = alphaTimes (colour, 0.5f);

    const int yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float)h));
    const int cornerSize = juce::jmin (width, h) / 2;
    const int fontHeight = juce::roundToInt (0.6f * font.getHeight());
    // A connected side needs less margin. For a button 80 by 30 with a base font of 15, cornerSize
    // is 15 and fontHeight 9, so a free side is indented by 9 and a connected one by 2 + 3 = 5.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    // Without this the text width passed below would be zero or negative.
    if (leftIndent + rightIndent >= width)
        return;

    g.setFont (font);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), leftIndent, yIndent, width - leftIndent - rightIndent, h - 2 * yIndent,
                      juce::Justification (justificationFlags), 2);
}

namespace
{
    // Strokes a V shape whose position is given in fractions of the box, so it scales with it. In
    // a 20 by 20 box at the origin, 0.45 and 0.65 give the points (6, 9), (10, 13) and (14, 9).
    void strokeChevron (juce::Graphics& g, float x, float y, float w, float h, float top, float bottom)
    {
        juce::Path chevron;
        chevron.startNewSubPath (x + 0.3f * w, y + top * h);
        chevron.lineTo (x + 0.5f * w, y + bottom * h);
        chevron.lineTo (x + 0.7f * w, y + top * h);
        g.strokePath (chevron, juce::PathStrokeType (2.0f));
    }
} // namespace

void BaseLookAndFeel::drawDropDownArrow (juce::Graphics& g, juce::Colour colour, bool enabled, int x, int y, int w,
                                         int h)
{
    g.setColour (alphaTimes (colour, enabled ? 0.55f : 0.1f));
    strokeChevron (g, (float)x, (float)y, (float)w, (float)h, 0.45f, 0.65f);
}

void BaseLookAndFeel::drawDoubleDropDownArrow (juce::Graphics& g, juce::Colour colour, bool enabled, int x, int y,
                                               int w, int h)
{
    g.setColour (alphaTimes (colour, enabled ? 0.55f : 0.1f));
    // Both chevrons have the same shape, the second sitting a quarter of the height lower.
    strokeChevron (g, (float)x, (float)y, (float)w, (float)h, 0.3f, 0.5f);
    strokeChevron (g, (float)x, (float)y, (float)w, (float)h, 0.55f, 0.75f);
}

void BaseLookAndFeel::drawComboBoxBody (juce::Graphics& g, int width, int height, bool buttonDown, bool hover,
                                        int arrowX, int arrowY, int arrowW, int arrowH, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    juce::Colour fill;

    if (! enabled)
        fill = faceColour;
    else if (buttonDown)
        fill = selectedColour;
    else if (hover && ! box.isPopupActive())
        fill = highlightColour;
    else
        fill = faceColour;

    if (! enabled)
        fill = alphaTimes (fill, 0.5f);

    const auto border = box.hasKeyboardFocus (false) ? accentColour.withAlpha ((juce::uint8)0x7F)
                                                     : alphaOf (borderColour, enabled ? 0.8f : 0.2f);

    // Comes after the state colours on purpose: an editable box looks like a text editor whatever
    // its state.
    if (box.isTextEditable())
        fill = editorBackgroundColour;

    g.setColour (fill);
    g.fillRect (0, 0, width, height);
    g.setColour (border);
    g.drawRect (0, 0, width, height, 1);
    drawDropDownArrow (g, textColour, true, arrowX, arrowY, arrowW, arrowH);
}

// The switch sits at the right end, half as high as the button and three times as wide as it is
// high, and the caption gets the space to its left. For 100 by 30 the track is 45 by 15 and starts
// at x = 48.25.
void BaseLookAndFeel::drawSwitch (juce::Graphics& g, juce::Button& button, bool highlighted, bool down,
                                  bool captionOnLeft, bool warningColour)
{
    const float W = (float)button.getWidth();
    const float H = (float)button.getHeight();
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();

    const float th = H / 2.0f;
    const float tw = 3.0f * th;

    // A button without height would give an empty track, so nothing is drawn at all.
    if (th <= 0.0f || tw <= 0.0f)
        return;

    const float a = enabled ? 0.9f : 0.5f;
    // Focus is shown by stronger saturation, not by a frame, and focus on a child component counts
    // as well.
    const float s = button.hasKeyboardFocus (true) ? 1.3f : 0.9f;

    auto track = on ? (warningColour ? juce::Colour (warningSwitchColour) : accentColour) : windowBackgroundColour;
    track = alphaTimes (track.withMultipliedSaturation (s), a);

    if (down)
        track = track.contrasting (0.2f);
    else if (highlighted)
        track = track.contrasting (0.1f);

    const auto knob =
        alphaTimes (panelColour.withMultipliedSaturation (s), ! enabled ? 0.5f : (warningColour ? 1.0f : 0.9f));

    // The corner radius also serves as the right margin and sets the line width. With a track 15
    // high it is 6.75; above about 33 it stays at 15.
    const float c = juce::jmin (juce::jmin (th, tw) * 0.45f, 15.0f);
    const float sw = 0.1f * c;
    const juce::Rectangle<float> trackArea (W - c - tw, (H - th) / 2.0f, tw, th);

    if (on)
    {
        g.setGradientFill (
            juce::ColourGradient (lightened (track, 1.0f + 2.0f * shadeFactor), 0.0f, 0.0f, track, 0.0f, th, false));
        g.fillRoundedRectangle (trackArea, c);
    }
    else
    {
        // The off state has its own fill and an outline; the track colour worked out above is used
        // only when the switch is on.
        g.setColour (isDarkScheme() ? lightened (faceColour, 1.15f) : windowBackgroundColour);
        g.fillRoundedRectangle (trackArea, c);
        g.setColour (outlineColour);
        g.drawRoundedRectangle (trackArea, c, sw);
    }

    // The knob is as wide as the track is high and rests against one end: in the 100 by 30 example
    // x is 78.25 when on and 48.25 when off.
    const juce::Rectangle<float> knobArea (on ? trackArea.getRight() - th : trackArea.getX(), trackArea.getY(), th, th);
    g.setColour (knob);
    g.fillRoundedRectangle (knobArea, c);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (knobArea, c, sw);

    const auto text = button.getButtonText();

    if (text.isEmpty())
        return;

    juce::Rectangle<int> captionArea (4, 0, (int)(W - c - tw) - 4, (int)H);

    // Text aligned to the right would otherwise touch the track, so up to 4 pixels are kept free.
    if (! captionOnLeft)
        captionArea.removeFromRight (juce::jmin (4, captionArea.getWidth()));

    g.setFont (baseFont);
    g.setColour (enabled ? textColour : alphaTimes (textColour, 0.5f));
    g.drawFittedText (text, captionArea,
                      captionOnLeft ? juce::Justification::centredLeft : juce::Justification::centredRight, 2);
}

// Index 0 picks the panel colour and any other value the window background. Under a dark scheme or
// dark panel shading the gradient has its own colours and the index has no effect.
void BaseLookAndFeel::fillPanelBackground (juce::Graphics& g, const juce::Rectangle<int>& area, bool vertical,
                                           bool shaded, juce::uint8 colourIndex)
{
    const auto colour = colourIndex == 0 ? panelColour : windowBackgroundColour;

    if (! shaded)
    {
        g.setColour (colour);
        g.fillRect (area);
        return;
    }

    // A vertical panel is shaded across its width and a horizontal one down its height, so the
    // gradient always crosses the short direction of a bar.
    const float endX = vertical ? (float)(area.getWidth() - 1) : 0.0f;
    const float endY = vertical ? 0.0f : (float)(area.getHeight() - 1);

    if (isDarkScheme() || useDarkPanelShading())
        g.setGradientFill (juce::ColourGradient (lightened (faceColour, 1.05f), 0.0f, 0.0f,
                                                 scaledRgb (panelColour, 1.0f / 1.4f), endX, endY, false));
    else
        g.setGradientFill (
            juce::ColourGradient (colour, 0.0f, 0.0f, scaledRgb (colour, 1.0f / 1.2f), endX, endY, false));

    g.fillRect (area);
}

void BaseLookAndFeel::drawKeyboardFocusFrame (juce::Graphics& g, juce::Rectangle<int> area, int thickness)
{
    g.setColour (accentColour.withAlpha ((juce::uint8)0x7F));
    g.drawRect (area, thickness);
}

// Paints with whatever colour or fill g already has, so the caller must set it first. Sides with
// zero thickness are skipped.
void BaseLookAndFeel::drawBorderLines (juce::Graphics& g, int width, int height, const juce::BorderSize<int>& border)
{
    if (border.getRight() > 0)
        g.fillRect (width - border.getRight(), 0, border.getRight(), height);

    if (border.getLeft() > 0)
        g.fillRect (0, 0, border.getLeft(), height);

    if (border.getBottom() > 0)
        g.fillRect (0, height - border.getBottom(), width, border.getBottom());

    if (border.getTop() > 0)
        g.fillRect (0, 0, width, border.getTop());
}

juce::TextLayout BaseLookAndFeel::layoutTooltipText (const juce::String& text, const juce::Font& font,
                                                     juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, font, colour);

    juce::TextLayout layout;
    // Wraps at 400 pixels at most and evens out the line lengths, which avoids a last line of a
    // single word.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    return layout;
}

void BaseLookAndFeel::drawLevelBar (juce::Graphics& g, int x, int y, int w, int h, double level, bool overloaded)
{
    // Levels under 0.005 count as silence, which also keeps negative values out of the power
    // function. The curve lifts low levels a little: 0.5 gives about 0.56. Anything above 1 is
    // held at a full bar.
    const float v = level < 0.005 ? 0.0f : juce::jlimit (0.0f, 1.0f, (float)std::pow (level, 1.0 / 1.2));

    // The bar is inset by one pixel on each side, so less than 3 leaves no room inside.
    if (w < 3 || h < 3)
        return;

    const juce::Colour overloadRed (0xFFFF0000);

    // The longer side decides the direction; a square counts as vertical.
    if (h < w)
    {
        if (v > 0.0f)
        {
            g.setColour (progressColour);
            g.fillRect ((float)x + 1.0f, (float)y + 1.0f, (float)(w - 2) * v, (float)(h - 2));
        }

        if (overloaded)
        {
            g.setColour (overloadRed);
            // The overload mark is drawn after the bar, so it stays visible at the far end even
            // when the bar is full.
            g.fillRect (x + w - 4, y + 1, 3, h - 2);
        }

        return;
    }

    if (v > 0.0f)
    {
        const float length = (float)(h - 2) * v;
        g.setColour (progressColour);
        // Grows upwards from the bottom, so the top edge moves while the base stays in place.
        g.fillRect ((float)x + 1.0f, (float)(y + h) - length, (float)(w - 2), length);
    }

    if (overloaded)
    {
        g.setColour (overloadRed);
        g.fillRect (x + 1, y + 1, w - 2, 3);
    }
}
} // namespace cmn
