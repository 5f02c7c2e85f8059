/*
 * Paints tab bars and toolbars flat in the theme's colours and builds the button that opens hidden
 * items, which both kinds of bar share. A tab is sized by getTabButtonBestWidth, then
 * drawTabButton fills it, draws its side lines and hands over to drawTabButtonText, which rotates
 * the text for vertical bars. That text step leaves its transform on the graphics context, so it
 * has to come last. Pressed beats hovered wherever both could apply.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

#include <cmath>

namespace cmn
{
using namespace colours;

//==============================================================================
int BaseLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    // The overlap is counted on both sides and half as much again is added as padding. With a text
    // 40 wide and an overlap of 2, best is (40 + 4) * 3 / 2 = 66.
    const int overlap = getTabButtonOverlap (tabDepth);
    const int textWidth = (int)std::ceil (baseFont.getStringWidthFloat (button.getButtonText().trim()));
    int best = (textWidth + 2 * overlap) * 3 / 2;

    // Width here means length along the bar, which on a vertical bar is the extra component's
    // height.
    if (auto* extra = button.getExtraComponent())
        best += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();

    // The limits apply after the extra component is added, so a tab 30 deep stays between 60 and
    // 240 whatever it holds.
    return juce::jlimit (2 * tabDepth, 8 * tabDepth, best);
}

void BaseLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea();
    const bool front = button.isFrontTab();

    juce::Colour fill = windowBackgroundColour;

    // The front tab keeps the window background, so it looks joined to the page and does not react
    // to the mouse.
    if (! front)
        fill = isMouseDown ? selectedColour : (isMouseOver ? highlightColour : panelColour);

    g.setColour (fill);
    g.fillRect (area);

    if (front)
    {
        // One pixel, or nothing when the tab has no width.
        const int columnWidth = juce::jmin (1, area.getWidth());
        g.setColour (outlineColour);

        // The first tab has no neighbour before it, so it gets no line on its left.
        if (button.getIndex() != 0)
            g.fillRect (area.getX(), area.getY(), columnWidth, area.getHeight());

        g.fillRect (area.getRight() - columnWidth, area.getY(), columnWidth, area.getHeight());
    }

    // Has to stay the last step, because the text drawing changes the transform of g and does not
    // restore it.
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

juce::Font BaseLookAndFeel::getTabButtonFont (juce::TabBarButton&, float) { return baseFont; }

// The text is laid out as if the tab were horizontal, in a box of length by depth at the origin,
// and a transform then places that box on the real tab. The caller must save the graphics state if
// it wants to draw anything afterwards.
void BaseLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                         bool isMouseDown)
{
    const auto area = button.getTextArea().toFloat();
    auto& bar = button.getTabbedButtonBar();
    float length = area.getWidth(), depth = area.getHeight();

    // On a vertical bar the text runs along the height, so the two measures trade places.
    if (bar.isVertical())
        std::swap (length, depth);

    auto font = getTabButtonFont (button, depth);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform transform;

    switch (bar.getOrientation())
    {
    case juce::TabbedButtonBar::TabsAtLeft:
        // Reads upwards from the bottom left corner. For a text area at (5, 10), 20 wide and 80
        // high, the origin lands on (5, 90) and the end of the text, (80, 0), on (5, 10).
        transform = transform.rotated (-juce::MathConstants<float>::halfPi).translated (area.getX(), area.getBottom());
        break;
    case juce::TabbedButtonBar::TabsAtRight:
        // Reads downwards, starting from the top right corner.
        transform = transform.rotated (juce::MathConstants<float>::halfPi).translated (area.getRight(), area.getY());
        break;
    case juce::TabbedButtonBar::TabsAtTop:
    case juce::TabbedButtonBar::TabsAtBottom:
    default:
        transform = transform.translated (area.getX(), area.getY());
        break;
    }

    float alpha = 0.6f;

    // Disabled is tested first, so a disabled tab stays faint even when it is in front or under
    // the mouse.
    if (! button.isEnabled())
        alpha = 0.3f;
    else if (button.isFrontTab() || isMouseOver || isMouseDown)
        alpha = 1.0f;

    g.setColour (alphaTimes (textColour, alpha));
    g.setFont (font);
    g.addTransform (transform);
    // One line of text is allowed for each 12 pixels of depth, and at least one: a depth of 30
    // allows two.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int)length, (int)depth, juce::Justification::centred,
                      juce::jmax (1, (int)depth / 12));
}

// Draws a one pixel line along the edge where the bar meets its content, which is the bottom edge
// for tabs at the top and the right edge for tabs at the left.
void BaseLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    g.setColour (outlineColour);

    switch (bar.getOrientation())
    {
    case juce::TabbedButtonBar::TabsAtBottom:
        g.fillRect (0, 0, w, 1);
        break;
    case juce::TabbedButtonBar::TabsAtLeft:
        g.fillRect (w - 1, 0, 1, h);
        break;
    case juce::TabbedButtonBar::TabsAtRight:
        g.fillRect (0, 0, 1, h);
        break;
    case juce::TabbedButtonBar::TabsAtTop:
    default:
        g.fillRect (0, h - 1, w, 1);
        break;
    }
}

// Works from the tab's own background colour, not the theme's. Tabs behind the front one get a
// slightly fainter fill and a thinner outline, and disabling a tab halves the outline's alpha
// only.
void BaseLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool,
                                          bool)
{
    const bool front = button.isFrontTab();
    const auto background = button.getTabBackgroundColour();

    g.setColour (front ? background : background.withMultipliedAlpha (0.9f));
    g.fillPath (path);

    const auto outline = findColour (
        front ? juce::TabbedButtonBar::frontOutlineColourId : juce::TabbedButtonBar::tabOutlineColourId, &button);
    g.setColour (outline.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (front ? 1.0f : 0.5f));
}

// Returns a new button that the caller must own. Its two images differ only in how dark the symbol
// is.
juce::Button* BaseLookAndFeel::createTabBarExtrasButton()
{
    juce::Path discShape;
    // Extends 10 units past the symbol's circle on each side, so a pale rim stays visible around
    // it.
    discShape.addEllipse (-10.0f, -10.0f, 120.0f, 120.0f);

    juce::DrawablePath disc;
    disc.setPath (discShape);
    disc.setFill (juce::Colour (0x99FFFFFF));

    // The chevron is cut out of the inner circle.
    juce::Path symbolShape;
    symbolShape.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    symbolShape.startNewSubPath (88.465515f, 25.689655f);
    symbolShape.lineTo (88.465515f, 42.931034f);
    symbolShape.lineTo (50.0f, 81.413795f);
    symbolShape.lineTo (11.534483f, 42.931034f);
    symbolShape.lineTo (11.534483f, 25.689655f);
    symbolShape.lineTo (50.0f, 64.17242f);
    symbolShape.closeSubPath();
    symbolShape.setUsingNonZeroWinding (false);

    juce::DrawablePath symbol;
    symbol.setPath (symbolShape);

    auto makeImage = [&] (juce::uint32 symbolColour)
    {
        // The shared symbol is recoloured on each call. The copy taken below freezes the colour,
        // so the second call does not alter the first image.
        symbol.setFill (juce::Colour (symbolColour));
        auto image = std::make_unique<juce::DrawableComposite>();
        // Ownership passes to the composite, which deletes its children when it is destroyed.
        image->addAndMakeVisible (disc.createCopy().release());
        image->addAndMakeVisible (symbol.createCopy().release());
        return image;
    };

    const auto normal = makeImage (0x59000000);
    const auto over = makeImage (0xCC000000);

    auto* button = new juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackground);
    // The button makes its own copies of the drawables, so both local images may go when the
    // function returns.
    button->setImages (normal.get(), over.get());
    return button;
}

//==============================================================================
void BaseLookAndFeel::paintToolbarBackground (juce::Graphics& g, int, int, juce::Toolbar&)
{
    g.setColour (panelColour);
    // Filling the clip area covers whatever needs repainting, so the size is not needed.
    g.fillRect (g.getClipBounds());
}

juce::Button* BaseLookAndFeel::createToolbarMissingItemsButton (juce::Toolbar&) { return createTabBarExtrasButton(); }

void BaseLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int width, int height, bool isMouseOver,
                                                    bool isMouseDown, juce::ToolbarItemComponent&)
{
    // An idle button paints nothing and lets the toolbar background show through.
    if (! isMouseDown && ! isMouseOver)
        return;

    g.setColour (isMouseDown ? selectedColour : highlightColour);
    g.fillRect (0, 0, width, height);
}

void BaseLookAndFeel::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int width, int height,
                                               const juce::String& text, juce::ToolbarItemComponent& item)
{
    g.setColour (textColour.withAlpha (item.isEnabled() ? 1.0f : 0.25f));

    // The text shrinks with low items but never grows beyond the base font. With a base height of
    // 15, an item 40 high keeps 15 and may use two lines.
    const auto font = baseFont.withHeight (juce::jmin (0.85f * (float)height, baseFont.getHeight()));
    g.setFont (font);
    g.drawFittedText (text, x, y, width, height, juce::Justification::centred,
                      juce::jmax (1, (int)((float)height / font.getHeight())));
}
} // namespace cmn
