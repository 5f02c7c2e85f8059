/*
 * Checks that PictureArchive hands out pictures from a zip held in memory, knowing size and format
 * from the PNG head and decoding the pixels only when they are needed. Helpers draw a picture,
 * encode it as PNG, pack it into a zip and compare the result pixel by pixel with the same PNG
 * decoded at once. getNumDecoded() is the counter the tests watch to see when decoding happens.
 * The second half feeds hand-built PNG heads, sound and broken, straight to readPngHead().
 */
#include <gtest/gtest.h>

#include "cmn/core/PictureArchive.h"

#include <vector>

using cmn::PictureArchive;

namespace
{
/** A picture with soft edges and see-through parts, so that scaled drawing blends neighbouring pixels. */
juce::Image makePicture (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image picture (format, width, height, true);
    juce::Graphics g (picture);
    // Only the format without alpha gets a solid background. In the ARGB picture the area outside
    // the ellipse and the stripe stays fully transparent, because the image starts out cleared.
    if (format == juce::Image::RGB)
        g.fillAll (juce::Colours::navajowhite);
    g.setGradientFill (juce::ColourGradient (juce::Colours::red.withAlpha (0.8f), 0, 0, juce::Colours::blue,
                                             (float)width, (float)height, false));
    g.fillEllipse (2.0f, 1.0f, (float)width - 5.0f, (float)height - 3.0f);
    g.setColour (juce::Colours::green.withAlpha (0.4f));
    g.fillRect (width / 3, 0, 3, height);
    return picture;
}

juce::MemoryBlock pngOf (const juce::Image& picture)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return bytes;
}

juce::MemoryBlock zipOf (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream, and the stream copies its bytes (the true flag),
    // so the entries may go away before the zip is written. Level 0 stores the data without
    // compressing it. Months count from 0, so the fixed time stamp is 1 January 2024.
    for (const auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, name, juce::Time (2024, 0, 1, 0, 0));

    juce::MemoryBlock zip;
    juce::MemoryOutputStream out (zip, false);
    builder.writeToStream (out, nullptr);
    return zip;
}

/** The picture drawn shrunk onto a backdrop, as a block draws its picture. */
juce::Image drawnOnBackdrop (const juce::Image& picture)
{
    juce::Image canvas (juce::Image::ARGB, 61, 47, true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colours::darkslategrey);
    // The whole picture is scaled to 50 by 37 pixels at (3, 5) on the 61 by 47 canvas. That leaves
    // a border of backdrop on every side, 8 pixels on the right and 5 at the bottom, so drawing
    // outside the target area would show up as well.
    g.drawImage (picture, 3, 5, 50, 37, 0, 0, picture.getWidth(), picture.getHeight());
    return canvas;
}

/** Empty when both images hold the same pixels in the same format, else where they first differ. */
std::string differences (const juce::Image& a, const juce::Image& b)
{
    // Checked first because the loops below use the size of the first image for both.
    if (a.getFormat() != b.getFormat() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return "formats or sizes differ";

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return "pixel " + std::to_string (x) + "," + std::to_string (y);

    return {};
}

// The yardstick for the lazy pictures: the same bytes, decoded in full within this call by JUCE's
// own loader.
juce::Image eagerlyDecoded (const juce::MemoryBlock& png)
{
    return juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
}

struct FormatCase
{
    // Becomes part of the test name, so it may hold only letters and digits.
    const char* name;
    juce::Image::PixelFormat format;
    int width, height;
};

class PictureArchiveFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (PictureArchiveFormat, DrawsExactlyAsThePictureDecodedAtOnce)
{
    const auto& c = GetParam();
    const auto png = pngOf (makePicture (c.format, c.width, c.height));
    const auto eager = eagerlyDecoded (png);
    ASSERT_TRUE (eager.isValid());

    PictureArchive archive (zipOf ({ { "picture.png", png } }));
    const auto lazy = archive.getPicture ("picture.png");

    ASSERT_TRUE (lazy.isValid());
    EXPECT_EQ (lazy.getWidth(), eager.getWidth());
    EXPECT_EQ (lazy.getHeight(), eager.getHeight());
    EXPECT_EQ (lazy.getFormat(), eager.getFormat()) << "known from the head, before any decoding";
    EXPECT_EQ (archive.getNumDecoded(), 0);

    // Drawing the lazy picture is what triggers the decoding. The pixel comparison after it works
    // on the result already there, which is why the count ends at 1 and not 2.
    EXPECT_EQ (differences (drawnOnBackdrop (lazy), drawnOnBackdrop (eager)), "");
    EXPECT_EQ (differences (lazy, eager), "");
    EXPECT_EQ (archive.getNumDecoded(), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, PictureArchiveFormat,
                          ::testing::Values (FormatCase{ "opaque", juce::Image::RGB, 40, 30 },
                                             FormatCase{ "seeThrough", juce::Image::ARGB, 80, 30 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (PictureArchive, DecodesAPictureTheFirstTimeItIsDrawnAndNeverAgain)
{
    // Two entries are needed to show that decoding one leaves the other alone: the count goes from
    // 0 to 1 for a.png, stays there however often that is drawn, and reaches 2 only with b.png.
    PictureArchive archive (zipOf ({ { "a.png", pngOf (makePicture (juce::Image::ARGB, 32, 24)) },
                                     { "b.png", pngOf (makePicture (juce::Image::RGB, 16, 12)) } }));

    const auto a = archive.getPicture ("a.png");
    const auto b = archive.getPicture ("b.png");
    ASSERT_TRUE (a.isValid() && b.isValid());
    EXPECT_EQ (archive.getNumDecoded(), 0) << "asking for pictures decodes none";

    drawnOnBackdrop (a);
    EXPECT_EQ (archive.getNumDecoded(), 1);

    // Asked for again (another model showing the same effect), it is the same picture, already decoded.
    const auto again = archive.getPicture ("a.png");
    // Equal pixel data pointers mean that both images share one set of pixels, not two equal
    // copies.
    EXPECT_EQ (again.getPixelData(), a.getPixelData());
    drawnOnBackdrop (again);
    drawnOnBackdrop (a);
    EXPECT_EQ (archive.getNumDecoded(), 1);

    drawnOnBackdrop (b);
    EXPECT_EQ (archive.getNumDecoded(), 2);
}

TEST (PictureArchive, GivesNoPictureForAMissingEntryOrOneThatIsNoPng)
{
    // 22 is the length of the text without its closing zero. The entry is found by name, so it is
    // the content that makes getPicture() return an invalid image.
    juce::MemoryBlock text ("just words, no picture", 22);
    PictureArchive archive (zipOf ({ { "notes.png", text } }));

    EXPECT_FALSE (archive.getPicture ("notes.png").isValid());
    EXPECT_FALSE (archive.getPicture ("missing.png").isValid());
    EXPECT_FALSE (archive.getPicture ("NOTES.PNG").isValid()) << "names are compared exactly";
    // Bytes that are no zip do not make the constructor fail; the archive simply has no picture to
    // give.
    EXPECT_FALSE (PictureArchive (juce::MemoryBlock ("not a zip", 9)).getPicture ("notes.png").isValid());
}

TEST (PictureArchive, APictureWhoseBodyDoesNotDecodeDrawsAsNothing)
{
    // A sound head followed by pixels cut short.
    const auto png = pngOf (makePicture (juce::Image::ARGB, 30, 20));
    // The signature takes 8 bytes and the header chunk 25, so 60 bytes keep the whole head and 27
    // bytes of what follows. Size and alpha can still be told, but the pixels cannot be completed.
    juce::MemoryBlock cut (png.getData(), 60);
    PictureArchive archive (zipOf ({ { "cut.png", cut } }));

    const auto picture = archive.getPicture ("cut.png");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 30);

    // Same size and format as the canvas in drawnOnBackdrop(), so that the comparison gets as far
    // as the pixels.
    juce::Image backdrop (juce::Image::ARGB, 61, 47, true);
    juce::Graphics (backdrop).fillAll (juce::Colours::darkslategrey);
    EXPECT_EQ (differences (drawnOnBackdrop (picture), backdrop), "");
    // A failed attempt counts as a decoding too.
    EXPECT_EQ (archive.getNumDecoded(), 1);
}

TEST (PictureArchive, APictureStillDrawsAfterItsArchiveIsGone)
{
    const auto png = pngOf (makePicture (juce::Image::ARGB, 24, 18));
    // Declared outside the block so that it outlives the archive. Nothing has been drawn when the
    // archive goes, so the first decoding happens afterwards and the picture must hold on to the
    // bytes it needs.
    juce::Image picture;
    {
        PictureArchive archive (zipOf ({ { "kept.png", png } }));
        picture = archive.getPicture ("kept.png");
    }

    EXPECT_EQ (differences (drawnOnBackdrop (picture), drawnOnBackdrop (eagerlyDecoded (png))), "");
}

//==============================================================================
/** The head of a PNG file: its signature, a header chunk and the given chunks (type and data length; the
    data is zeros and no check sums are filled in, which the head reader does not look at). */
std::vector<juce::uint8> pngHead (juce::uint32 width, juce::uint32 height, juce::uint8 colourType,
                                  std::initializer_list<std::pair<const char*, juce::uint32>> chunks,
                                  juce::uint32 headerLength = 13)
{
    std::vector<juce::uint8> bytes{ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    // Writes the number with its highest byte first, as PNG does: 300 is 0x012C and becomes 00 00
    // 01 2C. The shift must be signed, since the loop ends when it drops to -8.
    const auto put32 = [&bytes] (juce::uint32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((juce::uint8) (v >> shift));
    };
    // Lays out one chunk: data length, four letters of type, data, check sum. The data is resized
    // to the length asked for, so an empty list gives zeros and a header length of 14 adds one
    // zero byte to the 13 real ones.
    const auto putChunk = [&] (const char* type, juce::uint32 length, std::vector<juce::uint8> data)
    {
        put32 (length);
        bytes.insert (bytes.end(), type, type + 4);
        data.resize (length);
        bytes.insert (bytes.end(), data.begin(), data.end());
        put32 (0);
    };

    std::vector<juce::uint8> header;
    for (auto v : { width, height })
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back ((juce::uint8) (v >> shift));
    // Bit depth 8, the colour type, then compression, filter and interlace methods. With the 8
    // bytes of width and height this makes 13.
    header.insert (header.end(), { 8, colourType, 0, 0, 0 });
    putChunk ("IHDR", headerLength, header);

    for (const auto& [type, length] : chunks)
        putChunk (type, length, {});

    return bytes;
}

struct HeadCase
{
    const char* name;
    std::vector<juce::uint8> bytes;
    bool readable, hasAlpha;
};

class PictureArchiveHead : public ::testing::TestWithParam<HeadCase>
{
};

TEST_P (PictureArchiveHead, TellsSizeAndAlphaAsTheDecoderWill)
{
    const auto& c = GetParam();
    int width = -1, height = -1;
    // Starts as the opposite of the expected answer, and the sizes as -1, so a reader that returns
    // true without setting them fails the test.
    bool hasAlpha = ! c.hasAlpha;
    ASSERT_EQ (PictureArchive::readPngHead (c.bytes.data(), c.bytes.size(), width, height, hasAlpha), c.readable);
    if (! c.readable)
        return;
    EXPECT_EQ (width, 300);
    EXPECT_EQ (height, 70);
    EXPECT_EQ (hasAlpha, c.hasAlpha);
}

std::vector<juce::uint8> cutTo (std::vector<juce::uint8> bytes, size_t size)
{
    bytes.resize (size);
    return bytes;
}

// The index must lie within the bytes; it is not checked.
std::vector<juce::uint8> withByte (std::vector<juce::uint8> bytes, size_t at, juce::uint8 value)
{
    bytes[at] = value;
    return bytes;
}

// Colour types 4 and 6 carry alpha themselves; the others have it only through a tRNS chunk that
// is not empty and comes before IDAT. The header data ends at byte 29, so a cut to 28 misses it by
// one. In the cut to 50, PLTE starts at byte 33 and only 9 of its 600 data bytes are there, yet
// the head still counts as readable. A height of 0x80000000 does not fit a positive int.
INSTANTIATE_TEST_SUITE_P (
    Heads, PictureArchiveHead,
    ::testing::Values (
        HeadCase{ "colours", pngHead (300, 70, 2, { { "IDAT", 10 } }), true, false },
        HeadCase{ "coloursWithAlpha", pngHead (300, 70, 6, { { "IDAT", 10 } }), true, true },
        HeadCase{ "greyWithAlpha", pngHead (300, 70, 4, {}), true, true },
        HeadCase{ "palette", pngHead (300, 70, 3, { { "PLTE", 6 }, { "IDAT", 10 } }), true, false },
        HeadCase{ "paletteWithTransparency", pngHead (300, 70, 3, { { "PLTE", 6 }, { "tRNS", 2 }, { "IDAT", 1 } }),
                  true, true },
        HeadCase{ "transparencyAfterThePixelsDoesNotCount",
                  pngHead (300, 70, 3, { { "PLTE", 6 }, { "IDAT", 1 }, { "tRNS", 2 } }), true, false },
        HeadCase{ "emptyTransparency", pngHead (300, 70, 2, { { "tRNS", 0 }, { "IDAT", 1 } }), true, false },
        HeadCase{ "chunkRunningPastTheEnd", cutTo (pngHead (300, 70, 3, { { "PLTE", 600 } }), 50), true, false },
        HeadCase{ "headerCutShort", cutTo (pngHead (300, 70, 2, {}), 28), false, false },
        HeadCase{ "wrongSignature", withByte (pngHead (300, 70, 2, {}), 1, 'Q'), false, false },
        HeadCase{ "headerOfWrongLength", pngHead (300, 70, 2, {}, 14), false, false },
        HeadCase{ "noWidth", pngHead (0, 70, 2, {}), false, false },
        HeadCase{ "absurdHeight", pngHead (300, 0x80000000u, 2, {}), false, false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
