/*
 * Converts a pedal patch between its byte image and an object with units, texts, volume and rhythm
 * and looper positions. The image is a 36-byte header, one 32-bit entry per chain position, then
 * the chunks TXJ1, TXE1, EDTB and PPRM in that order. encode and decode mirror each other through
 * the same bit helpers, so a layout change has to be made on both sides. What decode reads but
 * does not interpret (raw text payloads, spare bits, uncovered parameter bits, bytes after the
 * chunks) is kept in the object, and encode puts it back.
 */
#include "emulator/zxn/ZxnPatchImage.h"

#include <cstring>

namespace kz::emulator
{
namespace
{
    constexpr int recordBytes = 24;

    // Lowest byte first, the order get32 reads.
    void put32 (std::vector<uint8_t>& out, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((uint8_t)(v >> (8 * i)));
    }

    // Does no bounds check: the caller makes sure that four bytes exist from at onwards.
    uint32_t get32 (const std::vector<uint8_t>& in, size_t at)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= (uint32_t)in[at + (size_t)i] << (8 * i);
        return v;
    }

    std::string textOf (const std::vector<uint8_t>& payload)
    {
        std::string s;
        for (auto b : payload)
        {
            if (b == 0)
                break;
            s.push_back ((char)b);
        }
        return s;
    }

    // Writes one text chunk. The payload read from an image is reused byte for byte while the text
    // is still the same, so whatever stood after its first zero survives; an edited text gets a
    // fresh payload.
    void putText (std::vector<uint8_t>& out, const char* tag, const std::string& text, const std::vector<uint8_t>& held)
    {
        if (! held.empty() && textOf (held) == text)
        {
            out.insert (out.end(), tag, tag + 4);
            put32 (out, (uint32_t)held.size());
            out.insert (out.end(), held.begin(), held.end());
            return;
        }

        std::vector<uint8_t> payload (text.begin(), text.end());

        // The terminating zero counts towards the padding to a multiple of 4: "abc" takes 4 bytes,
        // "abcd" takes 8. An empty text has a payload of length 0.
        if (! text.empty())
        {
            payload.push_back (0);
            while (payload.size() % 4 != 0)
                payload.push_back (0);
        }

        out.insert (out.end(), tag, tag + 4);
        put32 (out, (uint32_t)payload.size());
        out.insert (out.end(), payload.begin(), payload.end());
    }

    // Effect id in a slot record: id bits 0-14 at stream bits 1-15, bits 16-22 at 16-22, bit 15 at 23,
    // bits 23-28 at 24-29. Bit 0 is on/off.
    void putId (uint8_t* record, uint32_t id)
    {
        // For the id 0x1e000010 this stores 0x10 at bits 1-15, zeros at 16-23 and 0x3C at 24-29.
        // Id bits above 28 have no place in the record.
        ZxnPatchImage::setBits (record, 1, 15, id & 0x7FFF);
        ZxnPatchImage::setBits (record, 23, 1, (id >> 15) & 1);
        ZxnPatchImage::setBits (record, 16, 7, (id >> 16) & 0x7F);
        ZxnPatchImage::setBits (record, 24, 6, (id >> 23) & 0x3F);
    }

    uint32_t getId (const uint8_t* record)
    {
        return ZxnPatchImage::getBits (record, 1, 15) | (ZxnPatchImage::getBits (record, 23, 1) << 15) |
               (ZxnPatchImage::getBits (record, 16, 7) << 16) | (ZxnPatchImage::getBits (record, 24, 6) << 23);
    }

    // Patch-parameter record: unit flags at bits 0-7 and 15, one-hot looper at 45-53, one-hot rhythm at 54-62,
    // volume at 63-69, the fixed bytes 9-10 of the "n" models.
    uint32_t oneHot (int position) { return position >= 1 && position <= 9 ? 1u << (position - 1) : 0u; }

    // Gives 0 when no bit or more than one bit is set, so only a clean one-hot value becomes a
    // position; position 3 is stored as 4.
    int fromOneHot (uint32_t bits)
    {
        for (int p = 1; p <= 9; ++p)
            if (bits == 1u << (p - 1))
                return p;
        return 0;
    }

    bool isNModel (int64_t mask) { return mask == 1 || mask == 2 || mask == 4 || mask == 8; }

    // Bits of a patch-parameter payload that the fields above cover.
    std::array<uint8_t, 12> paramsFieldBits()
    {
        // The result is FF 80 00 00 00 E0 FF FF 3F 00 00 00: bytes 9 and 10 are not covered, which
        // lets them travel in paramsExtra.
        std::array<uint8_t, 12> covered{};
        for (const auto& [start, count] : { std::pair<int, int>{ 0, 8 }, { 15, 1 }, { 45, 9 }, { 54, 9 }, { 63, 7 } })
            ZxnPatchImage::setBits (covered.data(), start, count, 0xFFFFFFFFu);
        return covered;
    }

    // The uncovered bits of a slot record: 4 at stream bit 122, 4 at 158.
    void putSpare (uint8_t* record, int spare)
    {
        // The low four bits of spare go to the gap between the parameters at 114 and 126, the high
        // four to the gap between those at 150 and 162.
        ZxnPatchImage::setBits (record, 122, 4, (uint32_t)spare & 0xF);
        ZxnPatchImage::setBits (record, 158, 4, ((uint32_t)spare >> 4) & 0xF);
    }

    int getSpare (const uint8_t* record)
    {
        return (int)(ZxnPatchImage::getBits (record, 122, 4) | (ZxnPatchImage::getBits (record, 158, 4) << 4));
    }
} // namespace

// Start bit and bit count of parameter k in a slot record. The ranges begin right after the id at
// bit 30, leave out the two spare gaps and end with bit 191, the last of the 24 bytes. k is not
// checked.
std::pair<int, int> ZxnPatchImage::paramBits (int k)
{
    static const std::pair<int, int> bits[numParams] = {
        { 30, 12 }, { 42, 12 }, { 54, 12 }, { 66, 12 }, { 78, 12 }, { 90, 8 },  { 98, 8 },  { 106, 8 }, { 114, 8 },
        { 126, 8 }, { 134, 8 }, { 142, 8 }, { 150, 8 }, { 162, 8 }, { 170, 8 }, { 178, 8 }, { 186, 6 },
    };
    return bits[k];
}

// Bits are numbered from the lowest bit of byte 0 upwards, and the first one read becomes the
// lowest of the result. A 12-bit field at 30 takes the top two bits of byte 3, all of byte 4 and
// the low two of byte 5. count may be at most 32.
uint32_t ZxnPatchImage::getBits (const uint8_t* bytes, int start, int count)
{
    uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= (uint32_t)((bytes[(start + i) / 8] >> ((start + i) % 8)) & 1) << i;
    return v;
}

// Touches only the named bits, so fields can be set in any order. Value bits beyond count are
// dropped without notice.
void ZxnPatchImage::setBits (uint8_t* bytes, int start, int count, uint32_t value)
{
    for (int i = 0; i < count; ++i)
    {
        auto& byte = bytes[(start + i) / 8];
        const auto mask = (uint8_t)(1 << ((start + i) % 8));
        byte = (uint8_t)(((value >> i) & 1) != 0 ? (byte | mask) : (byte & ~mask));
    }
}

// Positions count from 1 and follow the widths, not the unit indexes: after a first unit of width
// 2, index 1 is at position 3. An index at or past the end gives the position just behind the
// chain.
int ZxnPatchImage::slotPosition (size_t index) const
{
    int position = 1;
    for (size_t i = 0; i < index && i < units.size(); ++i)
        position += units[i].width;
    return position;
}

void ZxnPatchImage::putRhythmFirst (int on, int pattern, int volume, int effectPositions)
{
    Unit rhythm;
    rhythm.id = 0x1e000010;
    rhythm.on = on;
    rhythm.params[0] = pattern;
    rhythm.params[3] = volume;
    units.insert (units.begin(), rhythm);
    // The flags move up one bit with the units, which leaves the new first one clear; the mask
    // keeps the nine bits that the image can hold.
    unitFlags = (unitFlags << 1) & 0x1ff;

    // The position behind the last unit minus 1 is the total width. Units drop off the end until
    // the chain fits, but the rhythm unit stays in any case.
    while (units.size() > 1 && slotPosition (units.size()) - 1 > effectPositions)
        units.pop_back();

    // Recomputed after the trimming, because the insertion moved every unit and the looper may
    // have been dropped. The first matching id wins; with none the looper position stays 0.
    rhythmPosition = slotPosition (0);
    looperPosition = 0;
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i].id >= 0x1f000010 && units[i].id <= 0x1f000040 && (units[i].id & 0xf) == 0 && looperPosition == 0)
            looperPosition = slotPosition (i);
}

std::vector<uint8_t> ZxnPatchImage::encode (int dataSize) const
{
    std::vector<uint8_t> out;
    int entries = 0;

    // Counts chain positions rather than units, since a wide unit takes one entry and one record
    // for each position.
    for (const auto& unit : units)
        entries += unit.width;

    out.insert (out.end(), { 'P', 'T', 'C', 'F' });
    // Place holder for the length, filled in once the chunks are written.
    put32 (out, 0);
    put32 (out, (uint32_t)formatNumber);
    put32 (out, (uint32_t)entries);
    put32 (out, (uint32_t)(uint64_t)modelMask);
    put32 (out, (uint32_t)((uint64_t)modelMask >> 32));
    out.push_back (0);
    out.push_back (0);

    // The name field is exactly 10 bytes: longer names are cut, shorter ones filled with spaces,
    // which decode strips again.
    for (size_t i = 0; i < 10; ++i)
        out.push_back (i < name.size() ? (uint8_t)name[i] : (uint8_t)' ');

    for (const auto& unit : units)
    {
        put32 (out, (uint32_t)unit.id);
        for (int k = 1; k < unit.width; ++k)
            put32 (out, 1);
    }

    putText (out, "TXJ1", secondText, secondTextPayload);
    putText (out, "TXE1", comment, commentPayload);

    std::vector<uint8_t> buffer;

    for (const auto& unit : units)
    {
        uint8_t record[recordBytes] = {};
        putId (record, (uint32_t)unit.id);
        setBits (record, 0, 1, (uint32_t)unit.on);

        for (int k = 0; k < numParams; ++k)
            setBits (record, paramBits (k).first, paramBits (k).second, (uint32_t)unit.params[(size_t)k]);

        putSpare (record, unit.spare);
        buffer.insert (buffer.end(), record, record + recordBytes);

        for (int k = 1; k < unit.width; ++k)
        {
            // 0x03 is the on bit together with id 1, so the record agrees with the entry of 1 in
            // the table.
            buffer.push_back (0x03);
            buffer.insert (buffer.end(), recordBytes - 1, 0);
        }
    }

    out.insert (out.end(), { 'E', 'D', 'T', 'B' });
    put32 (out, (uint32_t)buffer.size());
    out.insert (out.end(), buffer.begin(), buffer.end());

    uint8_t params[12] = {};
    // The fixed bytes are written only when paramsExtra holds nothing there; otherwise the OR
    // below would mix them with the held values.
    if (isNModel (modelMask) && paramsExtra[9] == 0 && paramsExtra[10] == 0)
    {
        params[9] = 0x84;
        params[10] = 0x0C;
    }
    setBits (params, 0, 8, (uint32_t)unitFlags & 0xFF);
    setBits (params, 15, 1, ((uint32_t)unitFlags >> 8) & 1);
    setBits (params, 45, 9, oneHot (looperPosition));
    setBits (params, 54, 9, oneHot (rhythmPosition));
    setBits (params, 63, 7, (uint32_t)volume);

    const auto covered = paramsFieldBits();
    // Masking with the covered bits keeps held data from altering the fields just set.
    for (size_t i = 0; i < 12; ++i)
        params[i] = (uint8_t)(params[i] | (paramsExtra[i] & ~covered[i]));

    out.insert (out.end(), { 'P', 'P', 'R', 'M' });
    put32 (out, 12);
    out.insert (out.end(), params, params + 12);

    // Taken before the leftover and the padding, so it covers header and chunks only. Units of
    // width 1 and 2 with empty texts give 36 + 12 + 8 + 8 + 80 + 20 = 164.
    const auto length = (uint32_t)out.size();
    for (int i = 0; i < 4; ++i)
        out[(size_t)(4 + i)] = (uint8_t)(length >> (8 * i));

    out.insert (out.end(), leftover.begin(), leftover.end());

    // Pads only: an image already longer than dataSize is returned uncut.
    if ((int)out.size() < dataSize)
        out.resize ((size_t)dataSize, 0);

    return out;
}

int ZxnPatchImage::chunksLength (const std::vector<uint8_t>& image)
{
    return image.size() >= 8 ? (int)get32 (image, 4) : 0;
}

bool ZxnPatchImage::decode (const std::vector<uint8_t>& image)
{
    if (image.size() < 36 || std::memcmp (image.data(), "PTCF", 4) != 0)
        return false;

    // Everything is read into a separate object and assigned at the end, so a failed decode leaves
    // this one unchanged.
    ZxnPatchImage read;
    read.formatNumber = (int)get32 (image, 8);
    const auto entries = (size_t)get32 (image, 12);
    read.modelMask = (int64_t)((uint64_t)get32 (image, 16) | ((uint64_t)get32 (image, 20) << 32));
    read.name.assign (image.begin() + 26, image.begin() + 36);
    while (! read.name.empty() && (read.name.back() == ' ' || read.name.back() == 0))
        read.name.pop_back();

    // The limit on entries comes first, which keeps the multiplication small before its result is
    // compared with the image size.
    if (entries > 1000 || 36 + 4 * entries > image.size())
        return false;

    size_t at = 36 + 4 * entries;
    std::vector<std::vector<uint8_t>> payloads;

    for (const char* tag : { "TXJ1", "TXE1", "EDTB", "PPRM" })
    {
        if (at + 8 > image.size() || std::memcmp (image.data() + at, tag, 4) != 0)
            return false;

        const auto length = (size_t)get32 (image, at + 4);
        if (at + 8 + length > image.size())
            return false;

        payloads.emplace_back (image.begin() + (long)at + 8, image.begin() + (long)(at + 8 + length));
        at += 8 + length;
    }

    auto text = [] (const std::vector<uint8_t>& payload)
    {
        std::string s;
        for (auto b : payload)
        {
            if (b == 0)
                break;
            s.push_back ((char)b);
        }
        return s;
    };

    read.secondText = text (payloads[0]);
    read.comment = text (payloads[1]);
    read.secondTextPayload = payloads[0];
    read.commentPayload = payloads[1];

    const auto& buffer = payloads[2];
    if (buffer.size() < entries * recordBytes || payloads[3].size() < 12)
        return false;

    // A unit's further positions are entries of 1 with continuation records (0x03 and zeros).
    for (size_t e = 0; e < entries; ++e)
    {
        const auto* record = buffer.data() + e * recordBytes;
        const auto entry = get32 (image, 36 + 4 * e);

        // The first entry can't be a continuation, as there is no unit to widen. Entries 1 of this
        // kind after a unit raise its width, so one unit followed by two of them has width 3.
        if (entry == 1 && ! read.units.empty() && record[0] == 0x03)
        {
            ++read.units.back().width;
            continue;
        }

        Unit unit;
        unit.id = (int32_t)entry;
        unit.on = (int)getBits (record, 0, 1);

        for (int k = 0; k < numParams; ++k)
            unit.params[(size_t)k] = (int)getBits (record, paramBits (k).first, paramBits (k).second);

        // The id is stored in the table and again in the record; an image where the two differ is
        // rejected.
        if ((uint32_t)unit.id != getId (record))
            return false;

        unit.spare = getSpare (record);

        read.units.push_back (unit);
    }

    const auto* params = payloads[3].data();
    read.unitFlags = (int)(getBits (params, 0, 8) | (getBits (params, 15, 1) << 8));
    read.looperPosition = fromOneHot (getBits (params, 45, 9));
    read.rhythmPosition = fromOneHot (getBits (params, 54, 9));
    read.volume = (int)getBits (params, 63, 7);

    const auto covered = paramsFieldBits();
    for (size_t i = 0; i < 12; ++i)
        read.paramsExtra[i] = (uint8_t)(params[i] & ~covered[i]);

    // The fixed bytes of the "n" models are written by encode itself, unless the pedal holds others there.
    if (isNModel (read.modelMask) && params[9] == 0x84 && params[10] == 0x0C)
        read.paramsExtra[9] = read.paramsExtra[10] = 0;

    // What follows the chunks up to the last byte that is not zero.
    auto last = image.size();
    // Trailing zeros can't be told from padding, so they are dropped here and come back through
    // the dataSize given to encode.
    while (last > at && image[last - 1] == 0)
        --last;
    read.leftover.assign (image.begin() + (long)at, image.begin() + (long)last);

    *this = read;
    return true;
}

// A Four model gets five default units, the others a single one; the remaining fields keep their
// defaults.
ZxnPatchImage ZxnPatchImage::emptyPatch (const ZxnModel& model)
{
    ZxnPatchImage patch;
    patch.formatNumber = model.formatNumber;
    patch.modelMask = model.modelMask;
    patch.units.resize (model.isFour() ? 5 : 1);
    return patch;
}
} // namespace kz::emulator
