/*
 * Supplies the window-level parts of the look and feel: title bar buttons, tooltips, the call-out
 * background and alert windows. The two create methods return new objects that pass to the caller,
 * while the rest paint or measure on request. Tooltips take two steps, first getTooltipBounds for
 * the size and position and then drawTooltip for the painting, and both lay the text out through
 * the same helper so that it fits. Alert windows leave here with their result codes and keyboard
 * shortcuts already assigned.
 */
#include "cmn/core/AppServices.h"
#include "cmn/ui/AppBaseAlertWindow.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
//==============================================================================
void BaseLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                     juce::ResizableWindow&)
{
    g.fillAll (editorBackgroundColour);
}

// Expects a single button type and returns null for anything else. Shapes may use whatever units
// suit them, because paintButton scales them to the button.
juce::Button* BaseLookAndFeel::createDocumentWindowButton (int buttonType)
{
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.28f);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.28f);
        // This button has no second state, so one shape serves for both.
        return new DocumentWindowButton ("Close", juce::Colour (0xFFDD1100), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.2f);
        return new DocumentWindowButton ("Minimise", juce::Colour (0xFFAA8811), shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, 0.2f);
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, 0.2f);

        // The toggled picture is a rectangle with an open outline behind it, drawn on a scale of
        // about 100 instead of 1. It is turned into a filled outline here because paintButton
        // fills paths and does not stroke them.
        juce::Path frame;
        frame.startNewSubPath (45.0f, 100.0f);
        frame.lineTo (0.0f, 100.0f);
        frame.lineTo (0.0f, 0.0f);
        frame.lineTo (100.0f, 0.0f);
        frame.lineTo (100.0f, 45.0f);
        frame.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);

        juce::Path toggled;
        juce::PathStrokeType (30.0f).createStrokedPath (toggled, frame);
        return new DocumentWindowButton ("Maximise", juce::Colour (0xFF119911), shape, toggled);
    }

    return nullptr;
}

BaseLookAndFeel::DocumentWindowButton::DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                             const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name),
      colour (c),
      normalShape (normal),
      toggledShape (toggled)
{
    // Our own tooltip, so that the framework does not make one up.
    setTooltip (name);
}

void BaseLookAndFeel::DocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const float cx = (float)getWidth() * 0.5f;
    const float cy = (float)getHeight() * 0.5f;
    // The glyph's box is 1.5 times d, and d shrinks on press. In a 30 by 30 button the box is
    // about 14.6 wide, and 13.5 while held down.
    const float d = juce::jmin (cx, cy) * (isButtonDown ? 0.6f : 0.65f);

    const auto text = getDefaultTheme().textColour;
    juce::Colour c;

    // The order matters: disabled overrides everything, and the button's own colour appears only
    // under the pointer. A button held down with the pointer dragged off it therefore looks idle.
    if (! isEnabled())
        c = text.withAlpha ((juce::uint8)0x99);
    else if (! isMouseOverButton)
        c = text.withAlpha ((juce::uint8)0x7F);
    else if (! isButtonDown)
        c = colour.withAlpha ((juce::uint8)0xBF);
    else
        c = colour.brighter (0.4f);

    const auto& shape = getToggleState() ? toggledShape : normalShape;
    g.setColour (c);
    // Proportions are kept, so the flat minimise bar is not stretched into a square.
    g.fillPath (shape, shape.getTransformToScaleToFit (cx - 0.75f * d, cy - 0.75f * d, 1.5f * d, 1.5f * d, true));
}

//==============================================================================
juce::Rectangle<int> BaseLookAndFeel::placeTooltip (float layoutWidth, float layoutHeight, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    // Padding is 14 across and 6 down. The extra half means rounding never cuts into the text: a
    // layout 100.2 wide gives 114.7 and so 115.
    const int w = juce::roundToInt (layoutWidth + 14.0f + 0.5f);
    const int h = juce::roundToInt (layoutHeight + 6.0f + 0.5f);

    // The tip goes to the side of the pointer with more room. In an area 1000 wide starting at 0,
    // a tip 115 wide for a pointer at 800 starts at 673 and ends 12 short of it; for a pointer at
    // 200 it starts at 224.
    const int x =
        screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - (w + 12) : screenPos.x + 24;
    const int y =
        screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - (h + 6) : screenPos.y + 6;

    // A tip that still overhangs an edge is moved back inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

juce::Rectangle<int> BaseLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    // Only the size is used, so the colour is arbitrary. The font must be the one drawTooltip
    // uses, or the text would not fit the bounds.
    const auto layout = layoutTooltipText (tipText, baseFont, juce::Colours::black);
    return placeTooltip (layout.getWidth(), layout.getHeight(), screenPos, parentArea);
}

void BaseLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const bool dark = isDarkScheme();
    const juce::Rectangle<int> area (0, 0, width, height);

    g.setColour (dark ? faceColour : windowBackgroundColour);
    g.fillRect (area);
    g.setColour (dark ? textColour.withAlpha ((juce::uint8)0x7F) : outlineColour);
    g.drawRect (area, 1);

    layoutTooltipText (text, baseFont, textColour).draw (g, area.toFloat());
}

//==============================================================================
void BaseLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                juce::Image& cachedImage)
{
    // The blurred shadow is costly, so it is rendered once into the image the box passes by
    // reference and reused while that image stays valid.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (shadowColour, 8, { 0, 2 }).drawForPath (shadowGraphics, path);
    }

    // Images are drawn with the opacity of the current colour, so an opaque one is set first. The
    // path filled afterwards covers the part of the shadow beneath the box.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    g.setColour (windowBackgroundColour);
    g.fillPath (path);
    g.setColour (outlineColour);
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

//==============================================================================
juce::AlertWindow* BaseLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                       const juce::String& button1, const juce::String& button2,
                                                       const juce::String& button3, juce::MessageBoxIconType iconType,
                                                       int numButtons, juce::Component* associatedComponent)
{
    // A box without a component of its own belongs with the main window's client.
    if (associatedComponent == nullptr)
        if (auto* services = AppServices::get())
            associatedComponent = services->getMainComponent();

    auto* aw = new AppBaseAlertWindow (title, message, iconType, associatedComponent);

    // With a single button there is nothing to choose, so Escape and Return both press it and the
    // result is 0.
    if (numButtons == 1)
    {
        aw->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                       juce::KeyPress (juce::KeyPress::returnKey));
        return aw;
    }

    // Two and three button windows also react to the first letter of a caption, in lower case. If
    // both letters match, as with "Save" and "Skip", the first button keeps the key and the second
    // loses it.
    const juce::KeyPress button1ShortCut ((int)juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
    juce::KeyPress button2ShortCut ((int)juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

    if (button1ShortCut == button2ShortCut)
        button2ShortCut = juce::KeyPress();

    if (numButtons == 2)
    {
        // Return confirms with 1 and Escape cancels with 0.
        aw->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), button1ShortCut);
        aw->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), button2ShortCut);
    }
    else if (numButtons == 3)
    {
        // Return is not bound here, so neither of the first two choices is a default. The third
        // button takes Escape and, as the cancelling choice, returns 0.
        aw->addButton (button1, 1, button1ShortCut);
        aw->addButton (button2, 2, button2ShortCut);
        aw->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    return aw;
}
} // namespace cmn
