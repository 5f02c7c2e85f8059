#include "cmn/ui/UntrustedImage.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string jpeg (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, (float)width, (float)height, false));
    g.fillAll();

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.toString().isEmpty() ? std::string() : std::string ((const char*)out.getData(), out.getDataSize());
}

bool sound (const std::string& bytes) { return cmn::UntrustedImage::isSoundJpeg (bytes.data(), bytes.size()); }
} // namespace

TEST (UntrustedImage, OnlyAJpegReadToItsLastLineIsSound)
{
    const auto whole = jpeg (40, 30);
    ASSERT_GT (whole.size(), 100u);
    EXPECT_TRUE (sound (whole));

    // Cut short, the decoder runs out of data before the last line.
    EXPECT_FALSE (sound (whole.substr (0, whole.size() / 2)));

    // A marker right after the start that claims more bytes than the file holds.
    std::string lying = whole.substr (0, 2) + std::string ("\xff\xe1\xff\xf0", 4) + "Exif";
    EXPECT_FALSE (sound (lying));

    // A damaged frame header: a picture 0 lines high is a fatal error in the decoder.
    auto zeroHigh = whole;
    const auto frame = zeroHigh.find ("\xff\xc0");
    ASSERT_NE (frame, std::string::npos);
    zeroHigh[frame + 5] = 0;
    zeroHigh[frame + 6] = 0;
    EXPECT_FALSE (sound (zeroHigh));

    EXPECT_FALSE (sound ("\x89PNG\r\n\x1a\n"));
    EXPECT_FALSE (sound (""));
    EXPECT_FALSE (cmn::UntrustedImage::isSoundJpeg (nullptr, 10));
}
