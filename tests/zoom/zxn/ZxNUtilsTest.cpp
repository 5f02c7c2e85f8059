/*
 * Pins down the byte and bit layouts that ZxNUtils reads and writes: checksums, 7-bit packing,
 * numbers in 7-bit groups, effect slot records, patch parameter fields and text. Expected values
 * are either written out by hand or taken from the emulator's ZxnWire and ZxnPatchImage, which
 * serve as a second implementation. Where a writer and a reader exist, the tests also check the
 * stored bytes, because a matching mistake in both would survive a round trip. Each test builds
 * its own buffers, so they can run in any order.
 */
#include "zoom/zxn/ZxNUtils.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnWire.h"

#include <gtest/gtest.h>

#include <vector>

using kz::emulator::ZxnPatchImage;
using kz::emulator::ZxnWire;

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// The terminating zero is left out, so it does not enter the checksum.
Bytes textBytes (const char* text) { return Bytes (text, text + std::strlen (text)); }

/** A deterministic spread of byte values, top bits included. */
Bytes sampleBytes (int length, int seed)
{
    Bytes bytes;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated from the
    // length alone.
    juce::Random random (seed);

    for (int i = 0; i < length; ++i)
        bytes.push_back ((juce::uint8)random.nextInt (256));

    return bytes;
}
} // namespace

TEST (ZxNUtils, Crc32MatchesTheKnownValuesAndTheEmulatorsBitwiseCrc)
{
    struct Case
    {
        Bytes input;
        juce::uint32 expected;
    };

    // The empty input shows the starting value, 0xFFFFFFFF, untouched. The usual CRC-32 inverts at
    // the end and this one does not, which is why the check value appears with a ~.
    const Case cases[] = {
        { textBytes ("abc"), 0xCADBBE3Du },
        { {}, 0xFFFFFFFFu },
        { textBytes ("123456789"), ~0xCBF43926u }, // the standard check value, without final inversion
    };

    for (const auto& c : cases)
        EXPECT_EQ (ZxNUtils::crc32 (c.input.data(), (unsigned)c.input.size()), c.expected);

    // The first table entries show the table itself: crc32Step from 0 with byte b gives table[b].
    const juce::uint32 tableStart[] = { 0x00000000u, 0x77073096u, 0xEE0E612Cu, 0x990951BAu };
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (ZxNUtils::crc32Step (0, (juce::uint8)b), tableStart[b]);

    // The lengths serve as seeds too, so each run has different data.
    for (int length : { 1, 7, 8, 736, 1000 })
    {
        const auto bytes = sampleBytes (length, length);
        EXPECT_EQ (ZxNUtils::crc32 (bytes.data(), (unsigned)bytes.size()), ZxnWire::crc (bytes)) << length;
    }
}

TEST (ZxNUtils, PackingAndUnpacking)
{
    // Each block of up to seven bytes is preceded by a header holding their top bits, the first
    // byte's in bit 6. Here 0x80 gives header 0x40 and data 0x00. The eighth byte, 0xFF, opens a
    // second block with header 0x40 and data 0x7F.
    const Bytes input{ 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF };
    const Bytes packed{ 0x40, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x40, 0x7F };

    EXPECT_EQ (toBytes (ZxNUtils::pack7Bit (input.data(), (int)input.size())), packed);
    EXPECT_EQ (toBytes (ZxNUtils::unpack7Bit (packed.data(), (int)packed.size())), input);

    // One full block and a lone header: the header carries no data.
    const Bytes nine{ 0x7F, 1, 2, 3, 4, 5, 6, 7, 0x00 };
    EXPECT_EQ (ZxNUtils::unpack7Bit (nine.data(), 9).getSize(), 7u);
    EXPECT_EQ (toBytes (ZxNUtils::unpack7Bit (nine.data(), 9)), (Bytes{ 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87 }));

    // Empty input gives an empty block, even with a null pointer, and a single packed byte is just
    // a header and gives nothing.
    EXPECT_EQ (ZxNUtils::pack7Bit (nullptr, 0).getSize(), 0u);
    EXPECT_EQ (ZxNUtils::unpack7Bit (packed.data(), 1).getSize(), 0u);

    // Sizes n + ceil(n / 7), and agreement with the emulator's packing both ways.
    for (int length : { 1, 6, 7, 8, 14, 15, 736 })
    {
        const auto bytes = sampleBytes (length, 100 + length);
        const auto mine = toBytes (ZxNUtils::pack7Bit (bytes.data(), length));

        // Adding 6 before dividing rounds up, so a part block still pays for its header: 7 bytes
        // become 8, 8 become 10 and 736 become 842.
        EXPECT_EQ ((int)mine.size(), length + (length + 6) / 7) << length;
        EXPECT_EQ (mine, ZxnWire::pack (bytes)) << length;
        // MIDI data bytes must keep the top bit clear; a set bit inside a SysEx message would read
        // as a status byte.
        for (auto b : mine)
            EXPECT_LT (b, 0x80);
        EXPECT_EQ (toBytes (ZxNUtils::unpack7Bit (mine.data(), (int)mine.size())), bytes) << length;
    }
}

TEST (ZxNUtils, NumbersInSevenBitGroups)
{
    struct Case14
    {
        int value;
        Bytes expected;
    };

    // The lowest group comes first: 300 is 2 * 128 + 44, so it is stored as 2C 02. Only 14 bits
    // fit, so 16384 wraps to 0, and the comparison below masks the input in the same way.
    for (const auto& c : { Case14{ 300, { 0x2C, 0x02 } }, Case14{ 16384, { 0x00, 0x00 } },
                           Case14{ 16383, { 0x7F, 0x7F } }, Case14{ 0, { 0, 0 } } })
    {
        const auto encoded = toBytes (ZxNUtils::encode14Bit (c.value));
        EXPECT_EQ (encoded, c.expected) << c.value;
        EXPECT_EQ (ZxNUtils::decode7BitNumber (encoded.data(), 2), c.value & 0x3FFF);
    }

    struct Case32
    {
        juce::uint32 value;
        Bytes expected;
    };

    // Four groups carry 28 bits and the fifth the last 4, which is why all ones end in 0x0F. This
    // value is also negative as a juce::int32, so it covers the sign bit.
    for (const auto& c : { Case32{ 0xFFFFFFFFu, { 0x7F, 0x7F, 0x7F, 0x7F, 0x0F } },
                           Case32{ 0x12345678u, ZxnWire::groups (0x12345678u, 5) }, Case32{ 0, { 0, 0, 0, 0, 0 } } })
    {
        const auto encoded = toBytes (ZxNUtils::encode32Bit ((juce::int32)c.value));
        EXPECT_EQ (encoded, c.expected);
        EXPECT_EQ ((juce::uint32)ZxNUtils::decode32Bit (encoded.data()), c.value);
        EXPECT_EQ ((juce::uint32)ZxNUtils::decode7BitNumber (encoded.data(), 5), c.value);
    }

    // The top bit is set, so the tenth group is needed: nine groups carry only 63 bits.
    const juce::uint64 big = 0x8123456789ABCDEFull;
    const auto groups = ZxnWire::groups (big, 10);
    EXPECT_EQ ((juce::uint64)ZxNUtils::decode64Bit (groups.data()), big);

    // Group counts and their byte counts: 5 -> 4, 10 -> 8, 74 -> 64.
    for (const auto& [count, bytes] : { std::pair<int, size_t>{ 5, 4 }, { 10, 8 }, { 74, 64 }, { 1, 0 } })
    {
        // The contents do not matter here, only the size. It is count * 7 / 8 rounded down, so 74
        // groups hold 518 bits, which make 64 bytes with 6 bits left over.
        const Bytes zeros ((size_t)count, 0x55);
        EXPECT_EQ (ZxNUtils::decode7BitGroups (zeros.data(), count).getSize(), bytes) << count;
    }

    // 64 bytes sent as 74 groups come back whole.
    const auto payload = sampleBytes (64, 7);
    Bytes stream ((size_t)74, 0);
    // Builds the stream one bit at a time, lowest bit first, without the code under test. Bit 8 of
    // the payload, the lowest of its second byte, goes to bit 1 of group 1.
    for (int bit = 0; bit < 64 * 8; ++bit)
        if ((payload[(size_t)bit / 8] >> (bit % 8)) & 1)
            stream[(size_t)bit / 7] |= (juce::uint8) (1 << (bit % 7));
    EXPECT_EQ (toBytes (ZxNUtils::decode7BitGroups (stream.data(), 74)), payload);
}

TEST (ZxNUtils, SlotRecordFields)
{
    // The effect id of the rhythm with on/off 1 in an empty record.
    juce::uint8 record[24] = {};
    // The id sits one bit up, above the on/off bit: 0x1e000010 shifted left is 0x3C000020, and
    // with on/off it is 0x3C000021, stored lowest byte first. Writing on/off second also shows
    // that it keeps the id.
    ZxNUtils::writeEffectId (record, 0x1e000010);
    ZxNUtils::writeOnOff (record, 1);
    EXPECT_EQ ((Bytes (record, record + 4)), (Bytes{ 0x21, 0x00, 0x00, 0x3C }));
    EXPECT_EQ (ZxNUtils::readEffectId (record), 0x1e000010);
    EXPECT_EQ (ZxNUtils::readOnOff (record), 1);

    struct Case
    {
        int field; // 0-based parameter index
        int value;
        int readBack;
    };

    // Values too large for a field lose their upper bits and are not clamped: 300 is 0x12C, and
    // its low 8 bits are 0x2C, or 44. A field index past the last one reads as 0.
    const Case cases[] = {
        { 0, 4096, 0 },                                    // 12 bits: 4096 stores 0
        { 0, 4095, 4095 }, { 5, 300, 44 },                 // 8 bits
        { 16, 63, 63 },                                    // the last field has 6 bits
        { 16, 64, 0 },     { 13, 255, 255 }, { 17, 5, 0 }, // there is no 18th field
    };

    for (const auto& c : cases)
    {
        juce::uint8 r[24] = {};
        ZxNUtils::writeParam (r, c.field, c.value);
        EXPECT_EQ (ZxNUtils::readParam (r, c.field), c.readBack) << c.field << " " << c.value;
    }

    // Every field at its maximum, against the emulator's bit-stream reading; the two gaps stay 0.
    juce::uint8 full[24] = {};
    ZxNUtils::writeEffectId (full, 0x1FFFFFFF);
    ZxNUtils::writeOnOff (full, 1);
    for (int k = 0; k < 17; ++k)
    {
        // The second member of the pair is the field's width, the first its starting bit.
        const auto bits = ZxnPatchImage::paramBits (k).second;
        ZxNUtils::writeParam (full, k, (1 << bits) - 1);
    }

    for (int k = 0; k < 17; ++k)
    {
        const auto [start, bits] = ZxnPatchImage::paramBits (k);
        EXPECT_EQ (ZxnPatchImage::getBits (full, start, bits), (juce::uint32) ((1 << bits) - 1)) << k;
    }

    // The gaps are bits 2 to 5 of byte 15, and a run of four bits that crosses from the top of
    // byte 19 into the bottom of byte 20.
    EXPECT_EQ (full[15] & 0x3C, 0);
    EXPECT_EQ (full[19] & 0xC0, 0);
    EXPECT_EQ (full[20] & 0x03, 0);

    // Fields leave the bits of their neighbours alone.
    juce::uint8 mixed[24];
    // Starting from all ones shows that a write clears the old bits of its field, which a record
    // of zeros could not reveal.
    std::memset (mixed, 0xFF, sizeof (mixed));
    ZxNUtils::writeParam (mixed, 1, 0);
    EXPECT_EQ (ZxNUtils::readParam (mixed, 0), 4095);
    EXPECT_EQ (ZxNUtils::readParam (mixed, 2), 4095);
    EXPECT_EQ (ZxNUtils::readParam (mixed, 1), 0);
}

TEST (ZxNUtils, PatchParameterFields)
{
    struct Case
    {
        void (*write) (juce::uint8*, int);
        int (*read) (const juce::uint8*);
        int value;
        int byte;
        juce::uint8 expected;
        int readBack;
        int bitsSet; // in the whole record
    };

    // A position is stored as a single set bit, so rhythm positions 1 and 9 use the same bit of
    // neighbouring bytes, and 0 sets none. The volume has 7 bits, its lowest in byte 7 bit 7 and
    // the rest in byte 8: 100 gives 50 there, and 128 wraps to 0. The unit flags start at bit 7 of
    // byte 0, so flag 0x100 lands in byte 1 bit 7.
    const Case cases[] = {
        { ZxNUtils::writeLooperPosition, ZxNUtils::readLooperPosition, 3, 5, 0x80, 3, 1 },
        { ZxNUtils::writeRhythmPosition, ZxNUtils::readRhythmPosition, 9, 7, 0x40, 9, 1 },
        { ZxNUtils::writeRhythmPosition, ZxNUtils::readRhythmPosition, 1, 6, 0x40, 1, 1 },
        { ZxNUtils::writeLooperPosition, ZxNUtils::readLooperPosition, 0, 5, 0x00, 0, 0 },
        { ZxNUtils::writePatchVolume, ZxNUtils::readPatchVolume, 100, 8, 50, 100, 3 },
        { ZxNUtils::writePatchVolume, ZxNUtils::readPatchVolume, 128, 8, 0, 0, 0 },
        { ZxNUtils::writePatchVolume, ZxNUtils::readPatchVolume, 127, 7, 0x80, 127, 7 },
        { ZxNUtils::writeUnitFlags, ZxNUtils::readUnitFlags, 0x100, 1, 0x80, 0x100, 1 },
    };

    for (const auto& c : cases)
    {
        juce::uint8 params[12] = {};
        c.write (params, c.value);
        EXPECT_EQ (params[c.byte], c.expected) << c.value;
        EXPECT_EQ (c.read (params), c.readBack) << c.value;

        // Counting the bits of the whole record catches a stray write to a byte that the case does
        // not name.
        int set = 0;
        for (auto b : params)
            set += juce::countNumberOfBits ((juce::uint32)b);
        EXPECT_EQ (set, c.bitsSet) << "only the field's bits: " << c.value;
    }

    // A volume of 100 leaves byte 7 bit 7 clear.
    juce::uint8 params[12] = {};
    ZxNUtils::writePatchVolume (params, 100);
    EXPECT_EQ (params[7] & 0x80, 0);

    // Two bits set in the looper field read as no looper.
    juce::uint8 twoBits[12] = {};
    // The raw field writer is used because writeLooperPosition takes a position and stores at most
    // one bit for the values tested above.
    ZxNUtils::writeBitField (0b101, twoBits, 12, ZxNUtils::getLooperPositionField());
    EXPECT_EQ (ZxNUtils::readLooperPosition (twoBits), 0);
}

TEST (ZxNUtils, SmallHelpers)
{
    // The index counts from 1, so that 0 can mean no single bit: 4 gives 3 and 0x8000 gives 16.
    // Several set bits, or a bit above the sixteenth, also give 0.
    for (const auto& [value, index] : { std::pair<int, int>{ 0, 0 },
                                        { 1, 1 },
                                        { 2, 2 },
                                        { 3, 0 },
                                        { 4, 3 },
                                        { 0x8000, 16 },
                                        { 0x10000, 0 },
                                        { -1, 0 } })
        EXPECT_EQ (ZxNUtils::bitToIndex (value), index) << value;

    for (const auto& [value, step, result] :
         { std::tuple<int, int, int>{ 5, 4, 8 }, { 8, 4, 8 }, { 0, 4, 0 }, { 1, 7, 7 } })
        EXPECT_EQ (ZxNUtils::roundUpToMultiple (value, step), result);

    struct CopyCase
    {
        juce::String text;
        int count;
        std::string copied;
    };

    const CopyCase copies[] = {
        { "ZNR.ZD2", 13, "ZNR.ZD2" },
        { "ZNR.ZD2", 4, "ZNR." },
        { juce::String::fromUTF8 ("Caf\xc3\xa9"
                                  "Bar"),
          4, "Caf" }, // never half a character
        { juce::String::fromUTF8 ("Caf\xc3\xa9"
                                  "Bar"),
          5, "Caf\xc3\xa9" },
        { "", 10, "" },
    };

    // The count limits bytes, not characters. In "Caf\xc3\xa9" the last character takes bytes 4
    // and 5, so a limit of 4 writes three bytes and a limit of 5 writes it whole. The caller has
    // to use the returned length, as nothing marks the end.
    for (const auto& c : copies)
    {
        char buffer[16];
        std::memset (buffer, '#', sizeof (buffer));
        const auto n = ZxNUtils::copyUtf8Prefix (c.text, buffer, c.count);
        EXPECT_EQ (std::string (buffer, (size_t)n), c.copied) << c.text;
        EXPECT_EQ (buffer[n], '#') << "no terminator";
    }

    // The text ends at the first zero byte even though the given length goes on. The cases below
    // show that a byte order mark selects the encoding without becoming part of the text, and that
    // a character cut off by the end is dropped.
    const juce::uint8 plain[] = { 'H', 'i', 0, 'x' };
    EXPECT_EQ (ZxNUtils::textFromBytes (plain, 4), "Hi");
    const juce::uint8 withBom[] = { 0xEF, 0xBB, 0xBF, 'O', 'k' };
    EXPECT_EQ (ZxNUtils::textFromBytes (withBom, 5), "Ok");
    const juce::uint8 utf16[] = { 0xFF, 0xFE, 'A', 0, 'B', 0 };
    EXPECT_EQ (ZxNUtils::textFromBytes (utf16, 6), "AB");
    const juce::uint8 cutCharacter[] = { 'C', 'a', 'f', 0xC3 };
    EXPECT_EQ (ZxNUtils::textFromBytes (cutCharacter, 4), "Caf");

    // The whole id decides, not just its upper part: 0x1e000020 shares that with the rhythm and is
    // still refused, as is the id just after the four loopers.
    EXPECT_TRUE (ZxNUtils::isRhythmEffect (0x1e000010));
    EXPECT_FALSE (ZxNUtils::isRhythmEffect (0x1e000020));
    for (int id : { 0x1f000010, 0x1f000020, 0x1f000030, 0x1f000040 })
        EXPECT_TRUE (ZxNUtils::isLooperEffect (id));
    EXPECT_FALSE (ZxNUtils::isLooperEffect (0x1f000050));
}
