/*
 * Fills in the dark palette, ten fully opaque colours, and then calls fillFrameworkColourTable
 * once they are all assigned, so a colour added here belongs above that call.
 */
#include "cmn/ui/DarkGrayLookAndFeel.h"

namespace cmn
{
DarkGrayLookAndFeel::DarkGrayLookAndFeel()
{
    textColour = juce::Colour (0xFFD2D5D9);
    outlineColour = juce::Colour (0xFF484848);
    editorBackgroundColour = juce::Colour (0xFF181818);
    panelColour = juce::Colour (0xFF202020);
    windowBackgroundColour = juce::Colour (0xFF171717);
    shadowColour = juce::Colour (0xFF000000);
    faceColour = juce::Colour (0xFF2E2E31);
    borderColour = juce::Colour (0xFFBEBEBE);
    highlightColour = juce::Colour (0xFF464646);
    selectedColour = juce::Colour (0xFF606060);

    fillFrameworkColourTable();
}
} // namespace cmn
