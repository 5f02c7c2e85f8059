/*
 * Paints the small controls of the look and feel: scrollbars, buttons, tick boxes, text editors,
 * tree arrows and bubbles. Shapes are drawn as vectors whose sizes are mostly fractions of the
 * component or of baseFont, so they scale without images. The measuring methods and the drawing
 * methods form pairs: a width or minimum size returned here has to allow for the insets and fonts
 * that the matching draw method uses. Colours are picked afresh on each call from the hover,
 * press, tick and enabled state, and nothing is kept between calls.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

namespace cmn
{
using namespace colours;

namespace
{
    // Pressed wins over hovered. The thumb and the arrow buttons both take their fill from here,
    // so they react alike.
    juce::Colour thumbFill (const BaseLookAndFeel& lf, bool over, bool down)
    {
        return down ? lf.selectedColour : (over ? lf.highlightColour : lf.faceColour);
    }
} // namespace

//==============================================================================
void BaseLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar&, int width, int height,
                                           int buttonDirection, bool, bool over, bool down)
{
    const float w = (float)width, h = (float)height;
    juce::Path p;

    // Directions run clockwise: 0 up, 1 right, 2 down, 3 left. Corners are fractions of the size,
    // so a 20 by 20 up arrow has its tip at (10, 4) and its base at y = 14. Any other value draws
    // nothing.
    switch (buttonDirection)
    {
    case 0:
        p.addTriangle (0.5f * w, 0.2f * h, 0.1f * w, 0.7f * h, 0.9f * w, 0.7f * h);
        break;
    case 1:
        p.addTriangle (0.8f * w, 0.5f * h, 0.3f * w, 0.1f * h, 0.3f * w, 0.9f * h);
        break;
    case 2:
        p.addTriangle (0.5f * w, 0.8f * h, 0.1f * w, 0.3f * h, 0.9f * w, 0.3f * h);
        break;
    case 3:
        p.addTriangle (0.2f * w, 0.5f * h, 0.7f * w, 0.1f * h, 0.7f * w, 0.9f * h);
        break;
    default:
        return;
    }

    g.setColour (thumbFill (*this, over, down));
    g.fillPath (p);
    g.setColour (borderColour);
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

void BaseLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
    if (thumbSize <= 0)
        return;

    // The inset is a quarter of the bar's thickness and is taken off all four sides. A vertical
    // bar 16 wide with a thumb 40 long gives an inset of 4 and a painted thumb of 8 by 32.
    const float i = (float)(isScrollbarVertical ? width : height) * 0.25f;
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<float> ((float)x + i, (float)thumbStartPosition + i,
                                                     (float)width - 2.0f * i, (float)thumbSize - 2.0f * i)
                           : juce::Rectangle<float> ((float)thumbStartPosition + i, (float)y + i,
                                                     (float)thumbSize - 2.0f * i, (float)height - 2.0f * i);

    // A thumb no longer than half the bar's thickness has nothing left after the insets.
    if (thumb.isEmpty())
        return;

    // Half the shorter side turns the ends into full semicircles.
    const float corner = juce::jmin (thumb.getWidth(), thumb.getHeight()) * 0.5f;

    g.setColour (thumbFill (*this, isMouseOver, isMouseDown));
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (borderColour);
    g.drawRoundedRectangle (thumb, corner, 1.0f);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // Twice the thickness leaves a visible thumb once drawScrollbar has taken its insets: a bar 16
    // thick gives 32, of which 24 is painted.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

// The added half biases the rounding upwards: a unit of 16 gives 14.9 and so 15, where plain
// rounding of 14.4 would give 14.
int BaseLookAndFeel::getDefaultScrollbarWidth() { return juce::roundToInt (0.9f * (float)fontHeightUnit + 0.5f); }

int BaseLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& bar)
{
    return 2 + (bar.isVertical() ? bar.getWidth() : bar.getHeight());
}

//==============================================================================
void BaseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // The background colour handed in by the framework is ignored; an empty colour is passed on in
    // its place.
    drawButtonFace (g, button, true, highlighted, down, juce::Colour());
}

juce::Font BaseLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text takes 60% of the button's height but never exceeds baseFont: a button 20 high asks
    // for 12, while a very tall one stays at the base height.
    return baseFont.withHeight (juce::jmin (0.6f * (float)buttonHeight, baseFont.getHeight()));
}

int BaseLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // Measures with the font from getTextButtonFont, so the two must change together. The extra
    // button height is the padding, half of it on each side of a centred caption.
    return getTextButtonFont (button, buttonHeight).getStringWidth (button.getButtonText()) + buttonHeight;
}

void BaseLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawButtonCaption (g, button, button.getWidth(), juce::Justification::centred);
}

void BaseLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const float h = (float)button.getHeight();

    if (button.hasKeyboardFocus (true))
    {
        g.setColour (accentColour.withAlpha ((juce::uint8)0x7F));
        g.drawRect (0, 0, button.getWidth(), button.getHeight(), 1);
    }

    // The font follows the button's height up to the base size, and the tick area follows the
    // font, so the two stay in proportion in low buttons.
    const float fontSize = juce::jmin (0.75f * h, baseFont.getHeight());
    const float tickWidth = 1.1f * fontSize;

    drawTickBox (g, button, 4.0f, (h - tickWidth) / 2.0f, tickWidth, tickWidth, button.getToggleState(),
                 button.isEnabled(), highlighted, down);

    g.setColour (button.isEnabled() ? textColour : alphaTimes (textColour, 0.5f));
    g.setFont (baseFont.withHeight (fontSize));

    // drawTickBox paints a box only three quarters as wide as the area it is given. With a font
    // size of 16 the area is 17.6 wide, the box ends at 17.2 and the text starts at 22, which
    // leaves the gap between them.
    const int textX = (int)(tickWidth + 5.0f);
    g.drawFittedText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void BaseLookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // The text is measured at the full base size, the largest that drawToggleButton uses. The rest
    // is room for the tick box and margins: a button 20 high adds 52. The height is left as it
    // was.
    const int h = button.getHeight();
    button.setSize (baseFont.getStringWidth (button.getButtonText()) + juce::jmin (h, 24) + 32, h);
}

void BaseLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked,
                                   bool isEnabled, bool highlighted, bool down)
{
    // The box is smaller than the given area and sits slightly low in it. For an area of 20 by 20
    // it is 15 wide, with 3 free above and 2 below.
    const float b = 0.75f * w;
    const juce::Rectangle<float> box (x, y + (h - b) * 0.6f, b, b);
    const float alpha = isEnabled ? 1.0f : 0.5f;

    // The accent colour hides hover and press on a ticked box, so the ticked branch below shows
    // them by shifting the contrast instead.
    auto fill = ticked ? accentColour : (down ? selectedColour : (highlighted ? highlightColour : faceColour));
    fill = alphaTimes (fill, alpha);
    const auto border = alphaTimes (ticked ? scaledRgb (accentColour, 0.8f) : outlineColour, alpha);

    if (ticked)
    {
        if (down)
            fill = fill.contrasting (0.2f);
        else if (highlighted)
            fill = fill.contrasting (0.1f);

        g.setGradientFill (
            juce::ColourGradient (lightened (fill, 1.0f + 4.0f * shadeFactor), 0.0f, 0.0f, fill, 0.0f, b, false));
    }
    else
    {
        g.setColour (fill);
    }

    g.fillRect (box);
    g.setColour (border);
    g.drawRect (box, 1.0f);

    if (! ticked)
        return;

    juce::Path tick;
    // The tick is laid out on an 8 by 8 grid and scaled to the whole area, not to the box. At 20
    // by 20 its points become (2.5, 8), (6.25, 15) and (12.75, 4), all inside the box. The points
    // are scaled before stroking, so the line stays 2 thick at any size.
    tick.startNewSubPath (1.0f, 3.2f);
    tick.lineTo (2.5f, 6.0f);
    tick.lineTo (5.1f, 1.6f);

    g.setColour (alphaTimes (juce::Colour (0xFFFFFFFF), alpha));
    g.strokePath (tick, juce::PathStrokeType (2.0f),
                  juce::AffineTransform::scale (w / 8.0f, h / 8.0f).translated (x, y));
}

void BaseLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool highlighted, bool down)
{
    // Only the style with a label below the image gets a real button face. The others stay bare
    // until hovered or pressed, and then get a flat fill.
    const bool withLabel = button.getStyle() == juce::DrawableButton::ImageAboveTextLabel;

    if (withLabel)
    {
        drawButtonBackground (g, button, {}, highlighted, down);
    }
    else if (highlighted || down)
    {
        g.setColour (down ? selectedColour : highlightColour);
        g.fillRect (button.getLocalBounds());
    }

    if (! withLabel)
        return;

    const int w = button.getWidth(), h = button.getHeight();
    // The label strip is a quarter of the height, at most 16: a button 40 high gets 10. The same
    // number serves as font height, and a tiny button that rounds to 0 gets no label.
    const int textH = juce::jmin (16, juce::roundToInt (0.25f * (float)h));

    if (textH <= 0)
        return;

    auto colour = findColour (
        button.getToggleState() ? juce::DrawableButton::textColourOnId : juce::DrawableButton::textColourId, &button);

    if (! button.isEnabled())
        colour = alphaTimes (colour, 0.4f);

    g.setFont ((float)textH);
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), 2, h - textH - 1, w - 4, textH, juce::Justification::centred, 1);
}

//==============================================================================
void BaseLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (editorBackgroundColour);
    g.fillRect (0, 0, width, height);
}

void BaseLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const bool enabled = editor.isEnabled();
    // A read-only editor can hold the focus, but it keeps the plain border because typing has no
    // effect there.
    const bool active = editor.hasKeyboardFocus (true) && ! editor.isReadOnly() && enabled;

    g.setColour (alphaOf (active ? accentColour : borderColour, enabled ? 0.6f : 0.2f));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void BaseLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                bool isOpen, bool)
{
    // The largest square that leaves a margin of 1 on the tighter axis, centred in the area: 20 by
    // 16 gives a side of 14, offset by 3 and 1.
    const float s = juce::jmin (area.getWidth() - 2.0f, area.getHeight() - 2.0f);
    const float x0 = area.getX() + (area.getWidth() - s) / 2.0f;
    const float y0 = area.getY() + (area.getHeight() - s) / 2.0f;

    juce::Path chevron;

    // An open item points down and a closed one points right. With a side of 14 the closed arrow
    // runs through (7, 0), (14, 7) and (7, 14).
    if (isOpen)
    {
        chevron.startNewSubPath (x0, y0 + s / 4.0f);
        chevron.lineTo (x0 + s / 2.0f, y0 + 3.0f * s / 4.0f);
        chevron.lineTo (x0 + s, y0 + s / 4.0f);
    }
    else
    {
        chevron.startNewSubPath (x0 + s / 2.0f, y0);
        chevron.lineTo (x0 + s, y0 + s / 2.0f);
        chevron.lineTo (x0 + s / 2.0f, y0 + s);
    }

    g.setColour (textColour.withAlpha ((juce::uint8)0x99));
    g.strokePath (chevron, juce::PathStrokeType (1.0f));
}

//==============================================================================
void BaseLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                  const juce::Rectangle<float>& body)
{
    // The tip is given a size of 1 by 1 so that the union truly contains it; addBubble draws an
    // arrow only for a tip inside the maximum area.
    const juce::Rectangle<float> tipArea (tip.x, tip.y, 1.0f, 1.0f);
    const auto maximumArea = body.getWidth() > 0.0f && body.getHeight() > 0.0f ? body.getUnion (tipArea) : tipArea;

    // Moving in by half a pixel keeps the outer half of the 1 pixel outline within the body.
    const juce::Rectangle<float> inner (body.getX() + 0.5f, body.getY() + 0.5f,
                                        juce::jmax (0.0f, body.getWidth() - 1.0f),
                                        juce::jmax (0.0f, body.getHeight() - 1.0f));
    // The arrow's base is capped at a fifth of the shorter side, so a 60 by 40 body gets 8 rather
    // than 15.
    const float arrowBase = juce::jmin (15.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight());

    juce::Path bubble;
    bubble.addBubble (inner, maximumArea, tip, 5.0f, arrowBase);

    g.setColour (windowBackgroundColour);
    g.fillPath (bubble);
    g.setColour (outlineColour);
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}
} // namespace cmn
