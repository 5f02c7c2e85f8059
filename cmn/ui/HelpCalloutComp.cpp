/*
 * Lays out a help text once, at construction, and paints its rows inside whatever bounds the
 * component has later.
 */
#include "cmn/ui/HelpCalloutComp.h"

#include "cmn/ui/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
HelpCalloutComp::HelpCalloutComp (const juce::String& text)
{
    const auto& font = getDefaultTheme().baseFont;
    // Adding a half before rounding keeps a fractional height from being cut: 14.2 becomes 15.
    lineHeight = juce::roundToInt (font.getHeight() + 0.5f);
    lines.addLines (text);

    int widest = 0;

    for (auto& line : lines)
        widest = juce::jmax (widest, (int)std::ceil (font.getStringWidthFloat (line)));

    setSize (widest + 2 * margin, lines.size() * lineHeight + 2 * margin);
}

void HelpCalloutComp::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    g.setFont (theme.baseFont);
    g.setColour (theme.textColour);

    const int width = juce::jmax (0, getWidth() - 2 * margin);
    int y = juce::jmin (getHeight(), margin);

    for (auto& line : lines)
    {
        // Rows shrink to the space left: with a height of 30 and rows of 15, the first gets 15,
        // the second 5 and the rest 0.
        const int rowHeight = juce::jmax (0, juce::jmin (getHeight() - y, lineHeight));
        g.drawText (line, margin, y, width, rowHeight, juce::Justification::centredLeft, true);
        y += rowHeight;
    }
}
} // namespace cmn
