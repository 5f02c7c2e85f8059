/*
 * Sets two palette colours, then has the framework's colour table filled.
 */
#include "cmn/ui/StandardLookAndFeel.h"

namespace cmn
{
StandardLookAndFeel::StandardLookAndFeel()
{
    highlightColour = juce::Colour (0xFFD7E2F3);
    selectedColour = juce::Colour (0xFFAABFDF);

    fillFrameworkColourTable();
}
} // namespace cmn
