/*
 * Checks that text coming out of patch images and raw byte buffers, and text going back into them,
 * holds only whole valid characters. The patch tests start from an image written by an empty
 * ZxNPatchData, change its bytes, load it into a second patch object and read the comment or the
 * name back. The others call the ZxNUtils text functions directly, with a strict UTF-8 check on
 * what they return.
 */
#include "ZxnTestSupport.h"

#include "cmn/core/Utf8Text.h"
#include "zoom/zxn/ZxNUtils.h"

#include <gtest/gtest.h>

using namespace zxn_test;

namespace
{
/** A patch image whose TXJ1 chunk holds the given payload and whose TXE1 chunk holds the comment bytes. */
Bytes withTexts (const Bytes& image, const Bytes& secondText, const Bytes& comment)
{
    // The TXJ1 chunk starts after 36 bytes plus four for each entry counted at byte 12. A chunk is
    // a 4-byte tag, a 4-byte size and the payload, hence the steps of 8 plus the size. The image
    // must already hold TXJ1 followed directly by TXE1, since neither tag is checked here.
    const auto textJ = 36 + 4 * (size_t)int32At (image, 12);
    const auto textE = textJ + 8 + (size_t)int32At (image, textJ + 4);
    const auto rest = textE + 8 + (size_t)int32At (image, textE + 4);

    Bytes out (image.begin(), image.begin() + (long)textJ);
    auto chunk = [&out] (const char* tag, const Bytes& payload)
    {
        out.insert (out.end(), tag, tag + 4);
        const auto n = (juce::uint32)payload.size();
        // The size goes out lowest byte first, so a 3-byte payload gets 03 00 00 00, with no
        // padding after the payload.
        for (int i = 0; i < 4; ++i)
            out.push_back ((juce::uint8) (n >> (8 * i)));
        out.insert (out.end(), payload.begin(), payload.end());
    };
    chunk ("TXJ1", secondText);
    chunk ("TXE1", comment);
    out.insert (out.end(), image.begin() + (long)rest, image.end());
    return out;
}

bool isStrictUtf8 (const std::string& s) { return cmn::Utf8Text::isValid (s.data(), s.size()); }
} // namespace

// With 3 payload bytes in TXJ1, the comment text begins 19 bytes after a multiple of four, so its
// 16-bit units lie at odd addresses within the image.
TEST (ZxNText, Utf16CommentAfterAnOddLengthChunkIsReadAtItsOddOffset)
{
    TestHost host (g3n());
    ZxNPatchData empty (&host);
    ASSERT_TRUE (empty.writeImage());

    // "Hé" and a clef (a surrogate pair) in UTF-16, little- and big-endian, after a 3-byte TXJ1 chunk.
    const Bytes little = { 0xFF, 0xFE, 'H', 0, 0xE9, 0, 0x34, 0xD8, 0x1E, 0xDD, 0, 0 };
    const Bytes big = { 0xFE, 0xFF, 0, 'H', 0, 0xE9, 0xD8, 0x34, 0xDD, 0x1E, 0, 0 };
    const auto expected = juce::String::fromUTF8 ("H\xc3\xa9\xf0\x9d\x84\x9e");

    for (const auto& comment : { little, big })
    {
        const auto image = withTexts (imageOf (empty), { 'j', 'a', 'p' }, comment);
        ZxNPatchData patch (&host);
        ASSERT_EQ (patch.setRawData (rawOf (image)), "");
        EXPECT_EQ (patch.getComment(), expected);
    }
}

TEST (ZxNText, TextFromBytesKeepsOnlyValidCharacters)
{
    // The malformed sequences must vanish whole, leaving no replacement character: C1 81 would
    // decode to 0x41, 'A', in two bytes where one is enough. A broken sequence must not swallow
    // what follows it either, so E2 82 'b' still gives "b".
    const struct
    {
        const char* what;
        Bytes bytes;
        const char* text; // UTF-8
    } cases[] = {
        { "overlong A", { 'x', 0xC1, 0x81, 'y' }, "xy" },
        { "overlong slash in three bytes", { 'x', 0xE0, 0x80, 0xAF, 'y' }, "xy" },
        { "surrogate written as UTF-8", { 'x', 0xED, 0xA0, 0x80, 'y' }, "xy" },
        { "above U+10FFFF", { 'x', 0xF4, 0x90, 0x80, 0x80, 'y' }, "xy" },
        { "stray continuation bytes", { 0x80, 'a', 0xBF }, "a" },
        { "lead byte cut by a letter", { 0xE2, 0x82, 'b' }, "b" },
        { "valid characters kept",
          { 'C', 'a', 'f', 0xC3, 0xA9, 0xF0, 0x9F, 0x8E, 0xB8 },
          "Caf\xc3\xa9\xf0\x9f\x8e\xb8" },
        { "UTF-16 lone high surrogate dropped", { 0xFF, 0xFE, 0x00, 0xD8, 'z', 0 }, "z" },
        { "UTF-16 lone low surrogate dropped", { 0xFF, 0xFE, 'q', 0, 0x00, 0xDC }, "q" },
        { "UTF-16 stops at a zero unit", { 0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0 }, "a" },
        { "UTF-16 odd last byte ignored", { 0xFF, 0xFE, 'a', 0, 'b' }, "a" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = ZxNUtils::textFromBytes (c.bytes.data(), (int)c.bytes.size());
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text));
        EXPECT_TRUE (isStrictUtf8 (text.toStdString()));
    }
}

TEST (ZxNText, EditedNameFromAnOverlongImageIsWrittenAsValidUtf8)
{
    TestHost host (g3n());
    ZxNPatchData empty (&host);
    ASSERT_TRUE (empty.writeImage());

    // The name field holds "AB" with an overlong form of 'C' between them, as a damaged image may.
    auto image = imageOf (empty);
    // The field is the ten bytes from offset 26, padded with spaces. Reading drops both C1 83 and
    // the padding, so "x" lands directly after "AB" and seven spaces fill the rest.
    const Bytes field = { 'A', 0xC1, 0x83, 'B', ' ', ' ', ' ', ' ', ' ', ' ' };
    std::copy (field.begin(), field.end(), image.begin() + 26);

    ZxNPatchData patch (&host);
    ASSERT_EQ (patch.setRawData (rawOf (image)), "");
    EXPECT_EQ (patch.getName(), "AB");

    ASSERT_TRUE (patch.setName (patch.getName() + "x"));
    const auto written = imageOf (patch);
    const std::string name (written.begin() + 26, written.begin() + 36);
    EXPECT_EQ (name, "ABx       ");
    EXPECT_TRUE (isStrictUtf8 (name));
}

TEST (ZxNText, CopyUtf8PrefixWritesEveryCharacterInItsValidForm)
{
    // A text that holds invalid bytes (an overlong 'A' here) loses them whole on the way to the pedal.
    const auto damaged = juce::String (juce::CharPointer_UTF8 ("a\xc1\x81"
                                                               "b"));
    char buffer[10];
    std::memset (buffer, '#', sizeof (buffer));
    // The limit of 8 exceeds the four raw bytes, so the result of two comes from dropping C1 81,
    // not from cutting the text.
    const auto n = ZxNUtils::copyUtf8Prefix (damaged, buffer, 8);
    EXPECT_TRUE (isStrictUtf8 (std::string (buffer, (size_t)n)));
    EXPECT_EQ (std::string (buffer, (size_t)n), "ab");
}
