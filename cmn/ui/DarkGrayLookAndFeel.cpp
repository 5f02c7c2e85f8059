#include "cmn/ui/DarkGrayLookAndFeel.h"

namespace cmn
{
DarkGrayLookAndFeel::DarkGrayLookAndFeel()
    : BaseLookAndFeel ({ juce::Colour (0xFFE0E0E0), juce::Colour (0xFF3A96DD), juce::Colour (0xFF2B2B2B),
                         juce::Colour (0xFF333333), juce::Colour (0xFF3C3C3C), juce::Colour (0xFFF0F0F0),
                         juce::Colour (0xFF555555), juce::Colour (0xFF264F78) })
{
}
} // namespace cmn
