#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

juce::Image decode (const Bytes& gif)
{
    juce::MemoryInputStream in (gif.data(), gif.size(), false);
    return juce::GIFImageFormat().decodeImage (in);
}

/** Palette entry i of the made-up pictures: distinct enough that a wrong index shows. */
juce::Colour paletteColour (int i)
{
    return juce::Colour ((juce::uint8) (i * 37 + 11), (juce::uint8) (i * 91 + 5), (juce::uint8) (i * 151 + 3));
}

int patternIndex (int x, int y, int numColours) { return (x * 7 + y * 13 + x * y) % numColours; }

/** A GIF whose image data holds every pixel as a code of its own, cut into data blocks of blockSize
    bytes. A clear code comes before the decoder's table would grow to wider codes, so all codes have
    one width and, with small blocks, most of them straddle a block boundary. With a transparent
    index (0 here), a graphic control extension names it. */
Bytes literalGif (int width, int height, int bitsPerPixel, int blockSize, bool transparent = false)
{
    Bytes gif{ 'G', 'I', 'F', '8', '9', 'a' };
    const auto put16 = [&gif] (int v)
    {
        gif.push_back ((std::uint8_t) (v & 0xff));
        gif.push_back ((std::uint8_t) (v >> 8));
    };

    const int numColours = 1 << bitsPerPixel;
    put16 (width);
    put16 (height);
    gif.insert (gif.end(), { (std::uint8_t) (0x80 | (bitsPerPixel - 1)), 0, 0 });
    for (int i = 0; i < numColours; ++i)
    {
        const auto c = paletteColour (i);
        gif.insert (gif.end(), { c.getRed(), c.getGreen(), c.getBlue() });
    }

    if (transparent)
        gif.insert (gif.end(), { 0x21, 0xf9, 4, 1, 0, 0, 0, 0 });

    gif.push_back (',');
    put16 (0);
    put16 (0);
    put16 (width);
    put16 (height);
    gif.push_back (0);

    const int minCodeSize = std::max (2, bitsPerPixel);
    const int clearCode = 1 << minCodeSize;
    const int codeWidth = minCodeSize + 1;
    gif.push_back ((std::uint8_t)minCodeSize);

    Bytes data;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    const auto emit = [&] (int code)
    {
        pending |= (std::uint32_t)code << pendingBits;
        pendingBits += codeWidth;
        for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
            data.push_back ((std::uint8_t) (pending & 0xff));
    };

    emit (clearCode);
    int sinceClear = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            if (sinceClear == clearCode - 2)
            {
                emit (clearCode);
                sinceClear = 0;
            }
            emit (patternIndex (x, y, numColours));
            ++sinceClear;
        }
    emit (clearCode + 1);
    if (pendingBits > 0)
        data.push_back ((std::uint8_t)pending);

    for (size_t at = 0; at < data.size(); at += (size_t)blockSize)
    {
        const auto n = std::min ((size_t)blockSize, data.size() - at);
        gif.push_back ((std::uint8_t)n);
        gif.insert (gif.end(), data.begin() + (long)at, data.begin() + (long)(at + n));
    }
    gif.push_back (0);
    gif.push_back (';');
    return gif;
}
} // namespace

// JUCE builds the X11 dragging-hand mouse cursor from this picture (16 by 16, two colours and a
// transparent index); every drag shows it.
TEST (GifPicture, TheDraggingHandCursorDecodesToItsHand)
{
    const Bytes dragHand{ 71,  73,  70,  56,  57,  97,  16, 0,   16,  0,   145, 2,   0,   0,   0,   0,   255,
                          255, 255, 0,   0,   0,   0,   0,  0,   33,  249, 4,   1,   0,   0,   2,   0,   44,
                          0,   0,   0,   0,   16,  0,   16, 0,   0,   2,   52,  148, 47,  0,   200, 185, 16,
                          130, 90,  12,  74,  139, 107, 84, 123, 39,  132, 117, 151, 116, 132, 146, 248, 60,
                          209, 138, 98,  22,  203, 114, 34, 236, 37,  52,  77,  217, 247, 154, 191, 119, 110,
                          240, 193, 128, 193, 95,  163, 56, 60,  234, 98,  135, 2,   0,   59 };

    // '#' black, 'o' white, '.' transparent.
    const char* const hand[] = { ".......##.......", "...##.#oo###....", "..#oo##oo#oo#...", "..#oo##oo#oo#.#.",
                                 "...#oo#oo#oo##o#", "...#oo#oo#oo#oo#", ".##.#ooooooo#oo#", "#oo##oooooooooo#",
                                 "#ooo#ooooooooo#.", ".#oooooooooooo#.", "..#ooooooooooo#.", "..#oooooooooo#..",
                                 "...#ooooooooo#..", "....#ooooooo#...", ".....#oooooo#...", ".....#oooooo#..." };

    const auto image = decode (dragHand);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 16);
    ASSERT_EQ (image.getHeight(), 16);
    EXPECT_TRUE (image.hasAlphaChannel());

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const auto expected = hand[y][x] == '#'   ? juce::Colours::black
                                  : hand[y][x] == 'o' ? juce::Colours::white
                                                      : juce::Colours::transparentBlack;
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), expected.getARGB()) << x << "," << y;
        }
}

// The decoder keeps the last bytes of each data block for a code that goes on in the next one.
TEST (GifPicture, CodesStraddlingDataBlocksDecodeToTheirPixels)
{
    struct Case
    {
        int bitsPerPixel, blockSize, width, height;
    };

    // The decoder takes one block per code read, so a code may reach over at most one boundary: blocks
    // of a single byte suit codes of up to 8 bits (the 256-colour picture's are 9 bits wide).
    for (const auto& c :
         { Case{ 1, 1, 11, 5 }, Case{ 2, 1, 23, 9 }, Case{ 2, 2, 23, 9 }, Case{ 2, 3, 23, 9 }, Case{ 4, 1, 31, 17 },
           Case{ 4, 7, 31, 17 }, Case{ 8, 2, 40, 20 }, Case{ 8, 5, 40, 20 }, Case{ 8, 255, 40, 20 } })
    {
        SCOPED_TRACE (testing::Message() << c.bitsPerPixel << " bits, blocks of " << c.blockSize);
        const auto image = decode (literalGif (c.width, c.height, c.bitsPerPixel, c.blockSize));
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (image.getPixelAt (x, y) != paletteColour (patternIndex (x, y, 1 << c.bitsPerPixel)))
                    ++wrong;
        EXPECT_EQ (wrong, 0);
    }
}

// A file that ends inside the image data gives the pixels read so far and nothing made up after them
// (the rest stays transparent).
TEST (GifPicture, AFileCutShortInsideItsDataEndsThePictureThere)
{
    const int width = 30, height = 20, bits = 4;
    const auto whole = literalGif (width, height, bits, 16, true);

    for (const double kept : { 0.5, 0.8 })
    {
        SCOPED_TRACE (kept);
        // Cut inside a data block: its length byte promises more than is left.
        const Bytes cut (whole.begin(), whole.begin() + (long)((double)whole.size() * kept) - 5);
        const auto image = decode (cut);
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getWidth(), width);

        int decoded = 0, madeUp = 0, blankAfterLastDecoded = 0;
        bool ended = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto index = patternIndex (x, y, 1 << bits);
                const auto pixel = image.getPixelAt (x, y);
                const auto expected = index == 0 ? juce::Colours::transparentBlack : paletteColour (index);

                if (! ended && pixel == expected)
                    ++decoded;
                else if (pixel.getAlpha() == 0)
                {
                    ended = true;
                    ++blankAfterLastDecoded;
                }
                else
                    ++madeUp;
            }

        EXPECT_EQ (madeUp, 0);
        // The header and the palette take part of the kept bytes; most of the rest are pixels.
        EXPECT_GT (decoded, (int)(width * height * kept * 0.6));
        EXPECT_GT (blankAfterLastDecoded, 0);
    }
}
