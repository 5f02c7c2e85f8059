#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
/** The alpha of the shadow that a fully opaque picture of the size casts, at the picture's corner. */
int shadowAlphaAtTheCorner (int width, int height)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    picture.clear (picture.getBounds(), juce::Colours::white);

    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (canvas);
        juce::DropShadow (juce::Colours::black, 4, {}).drawForImage (g, picture);
    }
    return canvas.getPixelAt (0, 0).getAlpha();
}
} // namespace

// The shadow of a component effect is blurred three pixels at a time; a picture narrower or lower
// than that has its shadow drawn as it is, without reading or writing past its lines.
TEST (DropShadow, APictureUnderThreePixelsWideOrHighCastsAnUnblurredShadow)
{
    struct Case
    {
        int width, height;
    };
    for (const auto& c : { Case{ 1, 1 }, Case{ 2, 2 }, Case{ 1, 6 }, Case{ 6, 2 } })
        EXPECT_EQ (shadowAlphaAtTheCorner (c.width, c.height), 255) << c.width << "x" << c.height;

    // From three pixels on the shadow is blurred, and its edges fade.
    EXPECT_LT (shadowAlphaAtTheCorner (3, 3), 255);
    EXPECT_GT (shadowAlphaAtTheCorner (3, 3), 0);
}
