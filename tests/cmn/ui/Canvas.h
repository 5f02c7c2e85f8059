#pragma once

#include <juce_graphics/juce_graphics.h>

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
} // namespace kz::test
