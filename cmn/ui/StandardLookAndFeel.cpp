#include "cmn/ui/StandardLookAndFeel.h"

namespace cmn
{
StandardLookAndFeel::StandardLookAndFeel()
    : BaseLookAndFeel ({ juce::Colour (0xFF202020), juce::Colour (0xFF0078D7), juce::Colour (0xFFF2F2F2),
                         juce::Colour (0xFFFFFFFF), juce::Colour (0xFFE6E6E6), juce::Colour (0xFF202020),
                         juce::Colour (0xFFB4B4B4), juce::Colour (0xFFCCE4F7) })
{
}
} // namespace cmn
