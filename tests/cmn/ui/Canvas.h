#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace kz::test
{
/** A colour no theme draws with, so that any pixel of another colour was painted. */
inline const juce::Colour canvasBackdrop (0xFF00FF00);

/** An image filled with the backdrop, drawn into by a test. */
struct Canvas
{
    Canvas (int w, int h)
        : image (juce::Image::ARGB, w, h, true)
    {
        juce::Graphics (image).fillAll (canvasBackdrop);
    }

    bool painted (int x, int y) const { return image.getPixelAt (x, y) != canvasBackdrop; }
    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
};

/** Pixels in the magenta the theme answers for colours nothing should draw with. */
inline int countMagenta (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y) == juce::Colour (0xFFFF00FF) ? 1 : 0;
    return n;
}

/** Colours equal but for a rounding step in each channel, as blends differ between the
    renderer and juce::Colour::overlaidWith. */
inline ::testing::AssertionResult coloursNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    const auto d = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int)x - (int)y); };

    if (d (a.getRed(), b.getRed()) <= tolerance && d (a.getGreen(), b.getGreen()) <= tolerance &&
        d (a.getBlue(), b.getBlue()) <= tolerance && d (a.getAlpha(), b.getAlpha()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << a.toDisplayString (true) << " is not " << b.toDisplayString (true);
}

/** The red, green and blue of two opaque colours equal within a tolerance (alpha not compared). */
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto d = [] (juce::uint8 x, juce::uint8 y) { return std::abs ((int)x - (int)y); };

    if (d (actual.getRed(), expected.getRed()) <= tolerance &&
        d (actual.getGreen(), expected.getGreen()) <= tolerance &&
        d (actual.getBlue(), expected.getBlue()) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}
} // namespace kz::test
