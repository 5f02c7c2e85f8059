#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn::colours
{
/** The colour with its alpha multiplied by f, rounded to the nearest integer and limited to 255. */
inline juce::Colour alphaTimes (juce::Colour c, float f)
{
    return c.withAlpha ((juce::uint8)juce::jlimit (0, 255, juce::roundToInt ((float)c.getAlpha() * f)));
}

/** The colour with its alpha replaced by f x 255.996, truncated (0.8 gives 0xCC, 0.6 0x99, 0.2 0x33). */
inline juce::Colour alphaOf (juce::Colour c, float f)
{
    if (f <= 0.0f)
        return c.withAlpha ((juce::uint8)0);

    if (f >= 1.0f)
        return c.withAlpha ((juce::uint8)255);

    return c.withAlpha ((juce::uint8) (f * 255.996f));
}

/** Each of red, green and blue moved towards white: 255 - (255 - c) / k, truncated; alpha kept. */
inline juce::Colour lightened (juce::Colour c, float k)
{
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float)v) / k); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

/** Red, green and blue each multiplied by f, truncated; alpha kept. */
inline juce::Colour scaledRgb (juce::Colour c, float f)
{
    auto channel = [f] (juce::uint8 v) { return (juce::uint8) ((float)v * f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace cmn::colours
