/*
 * Paints the panel-like widgets: property panels, group outlines, table headers, concertina
 * headers, progress bars, resizer bars, key mapping buttons, level meters, lassos and side panels.
 * Each method works from its arguments and the theme's colours and fonts, and keeps nothing
 * between calls. Most colours are theme fields, while the key mapping button and the lasso look
 * theirs up through findColour with the component. Property rows depend on one another: the label
 * is placed from the rectangle that getPropertyComponentContentPosition returns, so a change there
 * moves both.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/DrawUtils.h"
#include "cmn/ui/LookAndFeelColours.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace cmn
{
using namespace colours;

//==============================================================================
void BaseLookAndFeel::drawPropertyPanelSectionHeader (juce::Graphics& g, const juce::String& name, bool isOpen,
                                                      int width, int height)
{
    // The box takes three quarters of the height and is centred in it. At the header height of 22
    // used below, s is 16.5, the indent 2.75 and the text starts at 24.
    const float s = 0.75f * (float)height;
    const float indent = ((float)height - s) * 0.5f;
    drawTreeviewPlusMinusBox (g, { indent, indent, s, s }, editorBackgroundColour, isOpen, false);

    const int textX = (int)(2.0f * indent + s + 2.0f);
    g.setColour (textColour);
    g.setFont (boldFont);
    g.drawText (name, textX, 0, width - textX - 4, height, juce::Justification::centredLeft, true);
}

void BaseLookAndFeel::drawPropertyComponentBackground (juce::Graphics& g, int width, int height,
                                                       juce::PropertyComponent&)
{
    // A 1-pixel gap is left below every row.
    g.setColour (editorBackgroundColour);
    g.fillRect (0, 0, width, height - 1);
}

void BaseLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& component)
{
    g.setColour (alphaTimes (textColour, component.isEnabled() ? 1.0f : 0.6f));
    g.setFont (baseFont);

    // The label ends 2 pixels before the content: with content at x = 100 it runs from 3 to 98. It
    // may wrap to two lines.
    const auto r = getPropertyComponentContentPosition (component);
    g.drawFittedText (component.getName(), 3, r.getY(), r.getX() - 5, r.getHeight(), juce::Justification::centredLeft,
                      2);
}

juce::Rectangle<int> BaseLookAndFeel::getPropertyComponentContentPosition (juce::PropertyComponent& component)
{
    // The label gets a third of the row, up to 200 pixels: 100 in a row 300 wide, 200 in one 900
    // wide.
    const int labelWidth = juce::jmin (200, component.getWidth() / 3);
    // With the top at 1 and 3 taken off the height, one line of background shows above and below
    // the content, and the gap under the row stays free. A row 25 high has content from 1 to 23
    // and background down to 24.
    return { labelWidth, 1, component.getWidth() - labelWidth - 1, component.getHeight() - 3 };
}

int BaseLookAndFeel::getPropertyPanelSectionHeaderHeight (const juce::String& sectionTitle)
{
    // A section without a title gets no header at all.
    return sectionTitle.isEmpty() ? 0 : 22;
}

//==============================================================================
juce::Button* BaseLookAndFeel::createFilenameComponentBrowseButton (const juce::String& text)
{
    // The caller takes ownership of the new button.
    return new juce::TextButton (text, "click to browse for a different file");
}

//==============================================================================
void BaseLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                 const juce::Justification& position, juce::GroupComponent& group)
{
    const auto& f = baseFont;
    const float textH = f.getHeight();
    const float indent = 3.0f, textEdgeGap = 4.0f;

    const float x = indent;
    // The top line runs through the title rather than above it: the text is drawn from y = 0, and
    // the line lies 3 pixels above its baseline.
    const float y = f.getAscent() - 3.0f;
    const float w = juce::jmax (0.0f, (float)width - 2.0f * indent);
    const float h = juce::jmax (0.0f, (float)height - y - indent);
    // The corner size shrinks with the box so that two corners always fit along a side. At zero
    // the arcs below are skipped and the lines simply meet.
    const float cs = juce::jmin (5.0f, w * 0.5f, h * 0.5f);
    const float cs2 = 2.0f * cs;

    // The width of the gap in the top line, padded by 4 at each end and limited to what lies
    // between the corners. With w = 194 and cs = 5 the limit is 176. An empty text gives a gap of
    // zero, so the outline looks whole.
    const float textW = text.isEmpty() ? 0.0f
                                       : juce::jlimit (0.0f, juce::jmax (0.0f, w - cs2 - 2.0f * textEdgeGap),
                                                       std::ceil (f.getStringWidthFloat (text)) + 2.0f * textEdgeGap);
    // Measured from x, not from the component's edge. With w = 194, cs = 5 and textW = 48 it is 9
    // for left, 73 for centred and 137 for right.
    float textX = cs + textEdgeGap;

    if (position.testFlags (juce::Justification::horizontallyCentred))
        textX = cs + (w - cs2 - textW) * 0.5f;
    else if (position.testFlags (juce::Justification::right))
        textX = w - cs - textW - textEdgeGap;

    // Clockwise from the end of the gap left for the text back to its start.
    juce::Path p;
    p.startNewSubPath (x + textX + textW, y);
    p.lineTo (x + w - cs, y);

    // Arc angles run clockwise from twelve o'clock, a quarter turn for each corner. The arcs
    // continue the current sub-path, so the order of lines and arcs matters.
    if (cs > 0.0f)
        p.addArc (x + w - cs2, y, cs2, cs2, 0.0f, juce::MathConstants<float>::halfPi);

    p.lineTo (x + w, y + h - cs);

    if (cs > 0.0f)
        p.addArc (x + w - cs2, y + h - cs2, cs2, cs2, juce::MathConstants<float>::halfPi,
                  juce::MathConstants<float>::pi);

    p.lineTo (x + cs, y + h);

    if (cs > 0.0f)
        p.addArc (x, y + h - cs2, cs2, cs2, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi * 1.5f);

    p.lineTo (x, y + cs);

    if (cs > 0.0f)
        p.addArc (x, y, cs2, cs2, juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);

    // The path is left open here on purpose: closing it would draw a line through the title.
    p.lineTo (x + textX, y);

    const bool enabled = group.isEnabled();
    g.setColour (alphaTimes (outlineColour, enabled ? 0.8f : 0.4f));
    g.strokePath (p, juce::PathStrokeType (1.0f));

    g.setColour (alphaTimes (textColour, enabled ? 1.0f : 0.5f));
    g.setFont (f);
    g.drawText (text, juce::roundToInt (x + textX), 0, juce::roundToInt (textW), juce::roundToInt (textH),
                juce::Justification::centred, true);
}

//==============================================================================
void BaseLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    const int w = header.getWidth(), h = header.getHeight();
    g.setColour (windowBackgroundColour);
    g.fillRect (0, 0, w, h);

    g.setColour (outlineColour);

    // Counts visible columns only, which is also how getColumnPosition numbers them here. Each
    // separator is the last pixel inside its column.
    for (int i = header.getNumColumns (true); --i >= 0;)
    {
        const auto column = header.getColumnPosition (i);
        g.fillRect (column.getRight() - 1, 0, 1, h);
    }

    g.fillRect (0, h - 1, w, 1);
}

void BaseLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent&,
                                             const juce::String& columnName, int, int width, int height,
                                             bool isMouseOver, bool isMouseDown, int columnFlags)
{
    // If both sort flags were set, forwards would win.
    const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
    const bool sorted = forwards || (columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0;

    // Only the sort column answers the mouse.
    if (sorted && (isMouseDown || isMouseOver))
    {
        g.setColour (isMouseDown ? selectedColour : highlightColour);
        g.fillRect (0, 0, width, height);
    }

    juce::Rectangle<int> area (4, 0, juce::jmax (0, width - 8), height);

    if (sorted)
    {
        // The arrow's strip is cut off the text area, so a long name is fitted beside it. In a
        // column 100 wide and 24 high the strip runs from 84 to 96 and the text gets 4 to 84.
        const auto strip = area.removeFromRight (juce::jmin (area.getWidth(), height / 2)).reduced (2).toFloat();
        juce::Path arrow;
        // y grows downwards, so the negative tip points up for a forwards sort. The size is
        // arbitrary, as the transform scales the triangle into the strip and keeps its
        // proportions.
        arrow.addTriangle (0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour (textColour.withAlpha ((juce::uint8)0x7F));
        g.fillPath (arrow, arrow.getTransformToScaleToFit (strip, true));
    }

    g.setColour (textColour);
    g.setFont (baseFont);
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

//==============================================================================
void BaseLookAndFeel::drawConcertinaPanelHeader (juce::Graphics& g, const juce::Rectangle<int>& area, bool isMouseOver,
                                                 bool, juce::ConcertinaPanel&, juce::Component& panel)
{
    // Both ends of the gradient are translucent, so what lies behind the header shows through. The
    // mouse only raises the strength at the top from 0.2 to 0.4.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (isMouseOver ? 0.4f : 0.2f),
                                                       (float)area.getY(), juce::Colour (0xFF555555).withAlpha (0.1f),
                                                       (float)area.getBottom()));
    g.fillAll();

    g.setColour (juce::Colours::black.withAlpha (0.1f));
    g.fillRect (area.withHeight (1));
    g.fillRect (area.withTop (area.getBottom() - 1));

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font ((float)area.getHeight() * 0.6f).boldened());
    g.drawFittedText (panel.getName(), 4, 0, area.getWidth() - 6, area.getHeight(), juce::Justification::centredLeft,
                      1);
}

//==============================================================================
void BaseLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                       double progress, const juce::String& textToShow)
{
    // Exactly 1.0, negative values and not-a-number all fail this test and get the spinner.
    if (progress >= 0.0 && progress < 1.0)
    {
        g.setColour (editorBackgroundColour);
        g.fillRect (0, 0, width, height);

        // Framed, so that the track shows on a dialog of nearly its own colour (the dark theme's).
        g.setColour (outlineColour);
        g.drawRect (0, 0, width, height, 1);

        // Measured inside the 1-pixel frame and clamped to it: a width of 102 at 0.25 gives 25.
        const float length =
            juce::jmin ((float)width - 2.0f, juce::jmax (0.0f, (float)progress * ((float)width - 2.0f)));
        juce::LookAndFeel_V2::drawGlassLozenge (g, 1.0f, 1.0f, length, (float)height - 2.0f, progressColour, 0.5f, 0.0f,
                                                true, true, true, true);
    }
    else
    {
        // Finished or of unknown length: the busy spinner, on the largest square in the middle.
        const int side = juce::jmin (width, height);
        // In a bar of 200 by 20 the square is 20 wide and starts at x = 90.
        DrawUtils::drawBusySpinner (g, { (bar.getWidth() - side) / 2, (bar.getHeight() - side) / 2, side, side },
                                    windowBackgroundColour);
    }

    // Drawn last so that the text lies over the bar or the spinner.
    if (textToShow.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (baseFont.withHeight (0.6f * (float)height));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

//==============================================================================
void BaseLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int w, int h, bool isVerticalBar,
                                                       bool isMouseOver, bool isMouseDragging)
{
    const juce::Rectangle<float> area (0.5f, 0.5f, (float)juce::jmax (w - 1, 0), (float)juce::jmax (h - 1, 0));

    // Under the mouse the bar is one translucent accent fill, darker while dragging; the edges and
    // grip dots are left out.
    if (isMouseDragging || isMouseOver)
    {
        const auto accent = isMouseDragging ? scaledRgb (accentColour, 0.8f) : accentColour;
        g.setColour (accent.withAlpha ((juce::uint8)0x66));
        g.fillRect (area);
        return;
    }

    g.setColour (windowBackgroundColour);
    g.fillRect (area);

    g.setColour (outlineColour);

    if (isVerticalBar)
    {
        // Limits the edge to the bar's own thickness, so a bar of zero width draws none.
        const int edge = juce::jmin (1, w);
        g.fillRect (0, 0, edge, h);
        g.fillRect (w - edge, 0, edge, h);
    }
    else
    {
        const int edge = juce::jmin (1, h);
        g.fillRect (0, 0, w, edge);
        g.fillRect (0, h - edge, w, edge);
    }

    // Five dots, in the outline colour still set, form a grip along the bar. A vertical bar 8 wide
    // and 100 high gives d = 6 and a step of 15, with the tops of the dots at 20, 35, 50, 65 and
    // 80.
    const float d = (float)(isVerticalBar ? w : h) - 2.0f;
    const float step = 2.5f * d;

    for (int k = 0; k < 5; ++k)
    {
        if (isVerticalBar)
            g.fillEllipse (((float)w - d) / 2.0f, (float)h / 2.0f - 2.0f * step + (float)k * step, d, d);
        else
            g.fillEllipse ((float)w / 2.0f - 2.0f * step + (float)k * step, ((float)h - d) / 2.0f, d, d);
    }
}

//==============================================================================
void BaseLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                              const juce::String& keyDescription)
{
    const auto colour = findColour (juce::KeyMappingEditorComponent::textColourId, &button);

    if (keyDescription.isNotEmpty())
    {
        // A disabled button keeps its text but loses the box. Pressed is tested before hovered, as
        // the mouse is normally over a pressed button.
        if (button.isEnabled())
        {
            g.setColour (colour.withAlpha (button.isDown() ? 0.4f : (button.isOver() ? 0.2f : 0.1f)));
            g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
            g.drawRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f, 1.0f);
        }

        g.setColour (colour);
        g.setFont ((float)height * 0.6f);
        g.drawFittedText (keyDescription, 4, 0, width - 8, height, juce::Justification::centred, 1);
    }
    else
    {
        // A plus sign cut out of a disc: "add a key".
        const float thickness = 7.0f, indent = 22.0f;
        juce::Path p;
        p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
        p.addRectangle (indent, 50.0f - thickness, 100.0f - indent * 2.0f, thickness * 2.0f);
        // The upright is added in two pieces that stop at the crossbar: here 22 to 43, below 57 to
        // 78, with the bar between. Under the even-odd rule set below, a single upright would
        // overlap the bar and fill the centre of the plus again.
        p.addRectangle (50.0f - thickness, indent, thickness * 2.0f, 50.0f - indent - thickness);
        p.addRectangle (50.0f - thickness, 50.0f + thickness, thickness * 2.0f, 50.0f - indent - thickness);
        // Even-odd filling is what turns the rectangles into holes; with non-zero winding the plus
        // could vanish into the disc.
        p.setUsingNonZeroWinding (false);

        g.setColour (colour.darker (0.1f).withAlpha (button.isDown() ? 0.7f : (button.isOver() ? 0.5f : 0.3f)));
        g.fillPath (p, p.getTransformToScaleToFit (2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f, true));
    }

    // The false argument means that only focus on the button itself counts, not on a child.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (colour.withAlpha (0.4f));
        g.drawRect (0, 0, width, height);
    }
}

//==============================================================================
void BaseLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    // The outline is a full fill, and the background covers all of it but a 1-pixel rim.
    g.setColour (outlineColour);
    g.fillRect (0, 0, width, height);
    g.setColour (windowBackgroundColour);
    g.fillRect (1, 1, width - 2, height - 2);

    constexpr int blocks = 28;
    // The blocks share the width inside a 3-pixel margin. At a width of 146 each gets 5 pixels, of
    // which 4 are painted and half a pixel is left free on either side.
    const float b = (float)(width - 6) / (float)blocks;
    // A level of 0.75 lights 21 blocks, 0 to 20. Levels above 1 light the whole row and negative
    // ones light nothing, since the loop only compares indexes.
    const int lit = juce::roundToInt (level * (float)blocks);

    for (int i = 0; i < blocks; ++i)
    {
        juce::Colour colour = progressColour.withAlpha ((juce::uint8)0x19);

        // Lit blocks 0 to 19 take the progress colour, 20 to 23 are yellow and 24 to 27 red, so
        // the last one lit at 0.75 is yellow.
        if (i < lit)
            colour = i > 23 ? juce::Colour (0xFFFF0000) : (i >= 20 ? juce::Colour (0xFFFFFF00) : progressColour);

        g.setColour (colour);
        g.fillRect (3.0f + (float)i * b + 0.1f * b, 3.0f, 0.8f * b, (float)height - 6.0f);
    }
}

//==============================================================================
void BaseLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    g.setColour (findColour (0x1000440, &lasso));
    g.fillRect (lasso.getLocalBounds());
    g.setColour (findColour (0x1000441, &lasso));
    // Drawn after the fill, which covers the same bounds and would otherwise paint over it.
    g.drawRect (lasso.getLocalBounds(), 1);
}

//==============================================================================
juce::Font BaseLookAndFeel::getSidePanelTitleFont (juce::SidePanel&) { return baseFont; }

juce::Justification BaseLookAndFeel::getSidePanelTitleJustification (juce::SidePanel& panel)
{
    // The title is aligned away from the side that the panel is on.
    return panel.isPanelOnLeft() ? juce::Justification::centredRight : juce::Justification::centredLeft;
}

juce::Path BaseLookAndFeel::getSidePanelDismissButtonShape (juce::SidePanel& panel)
{
    // The cross is sized from the title bar, so it follows changes to the bar's height.
    return getCrossShape ((float)panel.getTitleBarHeight());
}
} // namespace cmn
