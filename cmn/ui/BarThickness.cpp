/*
 * Turns the default theme's font height unit into a pixel thickness for bars.
 */
#include "cmn/ui/BarThickness.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
int getBarThickness (float scale)
{
    const auto h = (float)getDefaultTheme().fontHeightUnit;
    return juce::roundToInt (((float)juce::roundToInt (h * 1.7f) + h * 0.03333f) * scale);
}
} // namespace cmn
