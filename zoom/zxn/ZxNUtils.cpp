/*
 * Converts numbers, bytes and text to and from the forms used in pedal messages and patch images.
 * Two 7-bit schemes live here and do not mix: numbers are cut into groups, least significant
 * first, while byte blocks keep their low 7 bits in place and send the top bits ahead in a header
 * byte. The record accessors pair a field layout with readBitField or writeBitField, and slot
 * positions also pass through one-hot form. The CRC table and the layouts are built once, on first
 * use, and then only read.
 */
#include "zoom/zxn/ZxNUtils.h"

#include "cmn/core/Utf8Text.h"

#include <array>

namespace
{
std::array<juce::uint32, 256> makeCrcTable() noexcept
{
    std::array<juce::uint32, 256> table{};

    for (juce::uint32 i = 0; i < 256; ++i)
    {
        auto c = i;

        // Eight shifts take one whole byte through the polynomial, so crc32Step can replace them
        // with a single lookup.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

        table[i] = c;
    }

    return table;
}

const std::array<juce::uint32, 256>& crcTable() noexcept
{
    // A function-local static is initialised once even when several threads make the first call
    // together.
    static const auto table = makeCrcTable();
    return table;
}

// Stored one-hot: position p (1..9) as bit p - 1, no position as no bit.
int oneHot (int position) noexcept { return position >= 1 && position <= 31 ? 1 << (position - 1) : 0; }

const PatchBitField noField;
} // namespace

juce::uint32 ZxNUtils::crc32Step (juce::uint32 crc, juce::uint8 b) noexcept
{
    return (crc >> 8) ^ crcTable()[(crc ^ b) & 0xFF];
}

juce::uint32 ZxNUtils::crc32 (const juce::uint8* bytes, unsigned int length) noexcept
{
    // Null or empty input returns this start value unchanged. As nothing is inverted at the end, a
    // caller can carry on from the result with crc32Step when data comes in parts; the common zlib
    // CRC-32 is the complement of this result.
    juce::uint32 crc = 0xFFFFFFFF;

    if (bytes != nullptr)
        for (unsigned int i = 0; i < length; ++i)
            crc = crc32Step (crc, bytes[i]);

    return crc;
}

// Bytes 81 02 80 become 50 01 02 00: the header has 0x40 for the first byte and 0x10 for the
// third, and the data bytes lose their top bits. A last block of fewer than 7 bytes still gets its
// own header.
juce::MemoryBlock ZxNUtils::pack7Bit (const juce::uint8* bytes, int length)
{
    juce::MemoryBlock out;

    if (bytes == nullptr || length <= 0)
        return out;

    out.ensureSize ((size_t)(length + (length + 6) / 7));
    // ensureSize has also raised the block's length, so it goes back to 0; otherwise append would
    // write after those bytes.
    out.setSize (0);

    for (int block = 0; block < length; block += 7)
    {
        const auto count = juce::jmin (7, length - block);
        juce::uint8 header = 0;

        for (int j = 0; j < count; ++j)
            if ((bytes[block + j] & 0x80) != 0)
                header |= (juce::uint8) (0x40 >> j);

        out.append (&header, 1);

        for (int j = 0; j < count; ++j)
        {
            const auto low = (juce::uint8) (bytes[block + j] & 0x7F);
            out.append (&low, 1);
        }
    }

    return out;
}

juce::MemoryBlock ZxNUtils::unpack7Bit (const juce::uint8* bytes, int length)
{
    juce::MemoryBlock out;

    if (bytes == nullptr || length <= 0)
        return out;

    // The product is taken in 64 bits so that a large length cannot overflow. Ten input bytes give
    // 8: seven from the first block and one from the second. A header with no data after it adds
    // nothing, so 9 bytes give 7.
    const auto n = (int)(((juce::int64)length * 7) / 8);
    out.setSize ((size_t)n, true);
    auto* dest = static_cast<juce::uint8*> (out.getData());

    int cursor = 0;
    int header = 0;

    for (int j = 0; j < n; ++j)
    {
        const auto k = j % 7;

        if (k == 0)
            header = cursor < length ? bytes[cursor++] : 0;

        // Moves the header bit of this byte up to bit 7: header 0x50 shifted by 1 gives 0x80 for
        // the first byte, by 2 gives 0 for the second, and by 3 gives 0x80 again for the third.
        int value = (header << (k + 1)) & 0x80;

        if (cursor < length)
            value |= bytes[cursor++];

        dest[j] = (juce::uint8)value;
    }

    return out;
}

juce::MemoryBlock ZxNUtils::encode14Bit (int value)
{
    // 200 becomes 48 01. Bits above the fourteenth are dropped, so 16384 gives 00 00.
    const juce::uint8 groups[2] = { (juce::uint8) (value & 0x7F), (juce::uint8) ((value >> 7) & 0x7F) };
    return { groups, sizeof (groups) };
}

int ZxNUtils::decode7BitNumber (const juce::uint8* bytes, int count) noexcept
{
    juce::uint32 value = 0;

    // Five groups take the shift to 28, the last step of 7 that a 32-bit value allows. Groups 48
    // 01 give 72 + 128 = 200.
    if (bytes != nullptr)
        for (int i = 0; i < juce::jmin (count, 5); ++i)
            value += (juce::uint32) (bytes[i] & 0x7F) << (7 * i);

    return (int)value;
}

juce::MemoryBlock ZxNUtils::encode32Bit (juce::int32 value)
{
    // Unsigned, so that the right shift brings in zeros: -1 ends in group 0F, not 7F.
    const auto bits = (juce::uint32)value;
    juce::uint8 groups[5];

    for (int g = 0; g < 5; ++g)
        groups[g] = (juce::uint8) ((bits >> (7 * g)) & 0x7F);

    return { groups, sizeof (groups) };
}

juce::MemoryBlock ZxNUtils::decode7BitGroups (const juce::uint8* groups, int count)
{
    juce::MemoryBlock out;

    if (groups == nullptr || count <= 1)
        return out;

    // Five groups give 4 bytes and ten give 8, the sizes decode32Bit and decode64Bit need; the
    // bits left over at the top are discarded.
    const auto n = (7 * count - 1) / 8;
    out.setSize ((size_t)n, true);
    auto* dest = static_cast<juce::uint8*> (out.getData());

    for (int i = 0; i < n; ++i)
    {
        // Seven bytes use up eight groups, hence the extra i / 7. Byte 0 takes group 0 and the
        // lowest bit of group 1, so 48 01 gives C8; byte 6 takes the top bit of group 6 and all of
        // group 7, and byte 7 starts afresh at group 8.
        const auto g = i + i / 7;
        const auto s = i % 7;
        const int low = (groups[g] & 0x7F) >> s;
        const int high = g + 1 < count ? (groups[g + 1] & 0x7F) << (7 - s) : 0;
        dest[i] = (juce::uint8) ((low | high) & 0xFF);
    }

    return out;
}

juce::int32 ZxNUtils::decode32Bit (const juce::uint8* groups)
{
    const auto bytes = decode7BitGroups (groups, 5);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // The size test also covers null groups, for which the joined block is empty and the result is
    // 0. Otherwise five groups must be readable.
    return bytes.getSize() >= 4 ? (juce::int32)juce::ByteOrder::littleEndianInt (b) : 0;
}

juce::int64 ZxNUtils::decode64Bit (const juce::uint8* groups)
{
    const auto bytes = decode7BitGroups (groups, 10);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    return bytes.getSize() >= 8 ? (juce::int64)juce::ByteOrder::littleEndianInt64 (b) : 0;
}

int ZxNUtils::readBitField (const juce::uint8* bytes, int length, const PatchBitField& field) noexcept
{
    return bytes != nullptr ? PatchBitPiece::readField (bytes, length, field) : 0;
}

void ZxNUtils::writeBitField (int value, juce::uint8* bytes, int length, const PatchBitField& field) noexcept
{
    if (bytes != nullptr)
        PatchBitPiece::writeField (bytes, length, field, value);
}

int ZxNUtils::bitToIndex (int value) noexcept
{
    // Only an exact power of two matches, so 0x100 gives 9, while 0 and a value with two bits set
    // fall through to 0.
    for (int i = 0; i < 16; ++i)
        if (value == 1 << i)
            return i + 1;

    return 0;
}

int ZxNUtils::copyUtf8Prefix (const juce::String& text, char* destination, int count)
{
    if (destination == nullptr || count <= 0)
        return 0;

    // Whole characters only, each written in its one valid form: a name cut inside a character, or a
    // character copied from a damaged source, would not be valid UTF-8 in the pedal.
    int bytes = 0;
    int characters = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && characters < count;)
    {
        // Taken before getAndAdvance moves p, so that the distance afterwards is the number of
        // bytes the source used for this character.
        const auto* start = p.getAddress();
        const auto encoded = cmn::Utf8Text::encode (juce::String::charToString (p.getAndAdvance()));

        // A sequence that is not its character's one valid form (an overlong form, a stray byte) is dropped.
        if (encoded.empty() || (size_t)(p.getAddress() - start) != encoded.size() ||
            std::memcmp (start, encoded.data(), encoded.size()) != 0)
            continue;

        ++characters;

        // Stops rather than skips, to keep the result a prefix: "ab€c" with a count of 4 gives
        // "ab" and returns 2, although the c would still fit.
        if (bytes + (int)encoded.size() > count)
            break;

        std::memcpy (destination + bytes, encoded.data(), encoded.size());
        bytes += (int)encoded.size();
    }

    return bytes;
}

juce::String ZxNUtils::textFromBytes (const juce::uint8* bytes, int size)
{
    if (bytes == nullptr || size <= 0)
        return {};

    // FF FE marks little-endian and FE FF big-endian units; the last argument is true for the
    // latter.
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return cmn::Utf8Text::decodeUtf16 (bytes + 2, (size_t)size - 2, bytes[0] == 0xFE);

    const auto start = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;

    // Invalid sequences (overlong forms included) are dropped whole rather than handed on.
    return cmn::Utf8Text::decode (bytes + start, (size_t)(size - start));
}

int ZxNUtils::roundUpToMultiple (int value, int step) noexcept
{
    if (step <= 0)
        return value;

    // The second modulo keeps the remainder non-negative for negative values: -5 with step 4 gives
    // 3, and so -4.
    const auto remainder = ((value % step) + step) % step;
    return remainder == 0 ? value : value + (step - remainder);
}

//==============================================================================
const PatchBitField& ZxNUtils::getOnOffField()
{
    static const PatchBitField field{ { 0, 0x01, 0 } };
    return field;
}

const PatchBitField& ZxNUtils::getEffectIdField()
{
    // Byte 2 is split out of order: its low seven bits are id bits 16 to 22 and its top bit is id
    // bit 15. Id 0x1e000010 is stored as 20 00 00 3C, with bit 0 of the first byte left to the
    // on/off field.
    static const PatchBitField field{
        { 0, 0xFE, -1 }, { 1, 0xFF, 7 }, { 2, 0x7F, 16 }, { 2, 0x80, 8 }, { 3, 0x3F, 23 }
    };
    return field;
}

const PatchBitField& ZxNUtils::getParamField (int index)
{
    // Indexes 0 to 4 are 12 bits wide, 5 to 15 are 8 bits and 16 is 6 bits. Neighbours share
    // bytes, so a changed mask can damage the next parameter. Value 100 at index 1 puts 0x90 in
    // byte 5 and 0x01 in byte 6.
    static const PatchBitField fields[numParamFields] = {
        { { 3, 0xC0, -6 }, { 4, 0xFF, 2 }, { 5, 0x03, 10 } },
        { { 5, 0xFC, -2 }, { 6, 0x3F, 6 } },
        { { 6, 0xC0, -6 }, { 7, 0xFF, 2 }, { 8, 0x03, 10 } },
        { { 8, 0xFC, -2 }, { 9, 0x3F, 6 } },
        { { 9, 0xC0, -6 }, { 10, 0xFF, 2 }, { 11, 0x03, 10 } },
        { { 11, 0xFC, -2 }, { 12, 0x03, 6 } },
        { { 12, 0xFC, -2 }, { 13, 0x03, 6 } },
        { { 13, 0xFC, -2 }, { 14, 0x03, 6 } },
        { { 14, 0xFC, -2 }, { 15, 0x03, 6 } },
        { { 15, 0xC0, -6 }, { 16, 0x3F, 2 } },
        { { 16, 0xC0, -6 }, { 17, 0x3F, 2 } },
        { { 17, 0xC0, -6 }, { 18, 0x3F, 2 } },
        { { 18, 0xC0, -6 }, { 19, 0x3F, 2 } },
        { { 20, 0xFC, -2 }, { 21, 0x03, 6 } },
        { { 21, 0xFC, -2 }, { 22, 0x03, 6 } },
        { { 22, 0xFC, -2 }, { 23, 0x03, 6 } },
        { { 23, 0xFC, -2 } },
    };

    // A reference is returned, so other indexes get the lasting empty field instead of a
    // temporary.
    return index >= 0 && index < numParamFields ? fields[index] : noField;
}

const PatchBitField& ZxNUtils::getUnitFlagsField()
{
    // The ninth flag is the top bit of byte 1: mask 0x101 is stored as 01 80.
    static const PatchBitField field{ { 0, 0xFF, 0 }, { 1, 0x80, 1 } };
    return field;
}

const PatchBitField& ZxNUtils::getLooperPositionField()
{
    // Position 1 is 0x20 in byte 5 and position 4 is 0x01 in byte 6, whose top two bits belong to
    // the rhythm position.
    static const PatchBitField field{ { 5, 0xE0, -5 }, { 6, 0x3F, 3 } };
    return field;
}

const PatchBitField& ZxNUtils::getRhythmPositionField()
{
    static const PatchBitField field{ { 6, 0xC0, -6 }, { 7, 0x7F, 2 } };
    return field;
}

const PatchBitField& ZxNUtils::getPatchVolumeField()
{
    // The lowest volume bit sits above the rhythm bits in byte 7: volume 101 sets 0x80 there and
    // 0x32 in byte 8.
    static const PatchBitField field{ { 7, 0x80, -7 }, { 8, 0x3F, 1 } };
    return field;
}

int ZxNUtils::readOnOff (const juce::uint8* record) noexcept
{
    return readBitField (record, slotRecordSize, getOnOffField());
}

void ZxNUtils::writeOnOff (juce::uint8* record, int on) noexcept
{
    // Only the lowest bit of on is stored, so 2 switches off just as 0 does.
    writeBitField (on, record, slotRecordSize, getOnOffField());
}

int ZxNUtils::readEffectId (const juce::uint8* record) noexcept
{
    return readBitField (record, slotRecordSize, getEffectIdField());
}

void ZxNUtils::writeEffectId (juce::uint8* record, int effectId) noexcept
{
    writeBitField (effectId, record, slotRecordSize, getEffectIdField());
}

int ZxNUtils::readParam (const juce::uint8* record, int index) noexcept
{
    return readBitField (record, slotRecordSize, getParamField (index));
}

void ZxNUtils::writeParam (juce::uint8* record, int index, int value) noexcept
{
    writeBitField (value, record, slotRecordSize, getParamField (index));
}

int ZxNUtils::readUnitFlags (const juce::uint8* params) noexcept
{
    return readBitField (params, patchParamsSize, getUnitFlagsField());
}

void ZxNUtils::writeUnitFlags (juce::uint8* params, int mask) noexcept
{
    writeBitField (mask, params, patchParamsSize, getUnitFlagsField());
}

int ZxNUtils::readLooperPosition (const juce::uint8* params) noexcept
{
    return bitToIndex (readBitField (params, patchParamsSize, getLooperPositionField()));
}

void ZxNUtils::writeLooperPosition (juce::uint8* params, int position) noexcept
{
    // The field holds nine bits, so a position above 9 loses its bit and reads back as 0.
    writeBitField (oneHot (position), params, patchParamsSize, getLooperPositionField());
}

int ZxNUtils::readRhythmPosition (const juce::uint8* params) noexcept
{
    return bitToIndex (readBitField (params, patchParamsSize, getRhythmPositionField()));
}

void ZxNUtils::writeRhythmPosition (juce::uint8* params, int position) noexcept
{
    writeBitField (oneHot (position), params, patchParamsSize, getRhythmPositionField());
}

int ZxNUtils::readPatchVolume (const juce::uint8* params) noexcept
{
    return readBitField (params, patchParamsSize, getPatchVolumeField());
}

void ZxNUtils::writePatchVolume (juce::uint8* params, int volume) noexcept
{
    writeBitField (volume, params, patchParamsSize, getPatchVolumeField());
}

bool ZxNUtils::isLooperEffect (int effectId) noexcept
{
    return effectId == 0x1f000010 || effectId == 0x1f000020 || effectId == 0x1f000030 || effectId == 0x1f000040;
}
