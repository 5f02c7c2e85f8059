/*
 * Converts between a patch message and a struct of plain values. Decoding unpacks the message,
 * checks its size against the family's layout and reads name, slots and patch-wide values through
 * the format's runs. Encoding goes the other way but starts from the bytes of a base message or a
 * blank patch, so bits that no field describes survive a decode and encode round trip. The MS
 * layouts store a selection, counted backwards, where the 1on layout stores volume and pedal
 * settings.
 */
#include "emulator/classic/ClassicPatchImage.h"

#include <cstddef>

#include "emulator/classic/ClassicImagePacking.h"

namespace kz::emulator
{
namespace
{
    using Format = ClassicPatchFormat;
    using Layout = ClassicPatchFormat::Layout;

    bool isBlank (uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    // Text made only of blanks gives an empty string, since the second loop stops at first.
    std::string trimmed (const std::string& text)
    {
        std::size_t first = 0, last = text.size();

        while (first < last && isBlank ((uint8_t)text[first]))
            ++first;

        while (last > first && isBlank ((uint8_t)text[last - 1]))
            --last;

        return text.substr (first, last - first);
    }

    bool isBassModel (int familyId) { return familyId == 0x65 || familyId == 0x66; }
} // namespace

ClassicPatchImage ClassicPatchImage::decode (int familyId, const std::vector<uint8_t>& message)
{
    const auto layout = Format::layoutOf (familyId);
    const auto unpacked = ClassicImagePacking::unpack (message);
    ClassicPatchImage patch;

    // The size check is what makes the fixed byte indices below valid. A message for another
    // layout, or one too short to unpack, leaves here with the struct's defaults.
    if ((int)unpacked.size() != Format::unpackedSize (layout))
        return patch;

    std::string name;

    // Zero bytes are skipped and do not end the name, so letters after a zero are still read.
    for (int i = 0; i < 10; ++i)
        if (const auto c = unpacked[(std::size_t) (Format::nameByte (layout) + i)]; c != 0)
            name += (char)c;

    patch.name = trimmed (name);

    for (int s = 0; s < Format::slotCount (layout); ++s)
    {
        auto& slot = patch.slots[(std::size_t)s];
        const int base = s * Format::slotBits;
        slot.onOff = Format::readRuns (unpacked, Format::fieldRuns (layout, Format::onOff), base);
        slot.effectId = Format::readRuns (unpacked, Format::fieldRuns (layout, Format::effectId), base);

        for (int p = 0; p < 9; ++p)
            slot.params[(std::size_t)p] =
                Format::readRuns (unpacked, Format::fieldRuns (layout, Format::param1 + p), base);
    }

    const int markByte = Format::markByte (layout);
    patch.marks = unpacked[(std::size_t)markByte] & 0x3F;

    if (layout == Layout::oneOn)
    {
        patch.effectCount = unpacked[(std::size_t)markByte] >> 5;
        patch.selected = 0;
        patch.volume = Format::readRuns (unpacked, Format::volumeRuns());
        patch.pedalTarget = Format::readRuns (unpacked, Format::pedalTargetRuns());
        patch.pedalParam = Format::readRuns (unpacked, Format::pedalParamRuns());
        patch.pedalMin = Format::readRuns (unpacked, Format::pedalMinRuns());
        patch.pedalMax = Format::readRuns (unpacked, Format::pedalMaxRuns());
        return patch;
    }

    const int countByte = unpacked[(std::size_t)markByte + 1];
    patch.effectCount = (countByte >> 2) & 7;

    // The selection is stored as its distance from the last slot. On the six-slot layout that
    // needs three bits: the low two are bits 6-7 of the mark byte and the third is bit 0 of the
    // count byte. Selection 0 is stored as 5, binary 101, so the mark byte holds 01 and the count
    // byte 1.
    if (layout == Layout::ms60b)
        patch.selected = 3 - (unpacked[(std::size_t)markByte] >> 6);
    else
        patch.selected = 5 - ((unpacked[(std::size_t)markByte] >> 6) | ((countByte & 1) << 2));

    return patch;
}

std::vector<uint8_t> ClassicPatchImage::encode (int familyId, const std::vector<uint8_t>& base) const
{
    const auto layout = Format::layoutOf (familyId);
    auto unpacked = ClassicImagePacking::unpack (base);

    // An empty base unpacks to nothing and so also ends up here. The replacement guarantees the
    // full layout size that the direct indexing below relies on.
    if ((int)unpacked.size() != Format::unpackedSize (layout))
        unpacked = blankUnpacked (familyId);

    for (int s = 0; s < Format::slotCount (layout); ++s)
    {
        const auto& slot = slots[(std::size_t)s];
        const int bitBase = s * Format::slotBits;
        Format::writeRuns (unpacked, Format::fieldRuns (layout, Format::onOff), slot.onOff, bitBase);
        Format::writeRuns (unpacked, Format::fieldRuns (layout, Format::effectId), slot.effectId, bitBase);

        for (int p = 0; p < 9; ++p)
            Format::writeRuns (unpacked, Format::fieldRuns (layout, Format::param1 + p), slot.params[(std::size_t)p],
                               bitBase);

        // The pedal keeps a cabinet flag beside parameter 8 (MS-50G, MS-70CDR) and three spare zero bits in
        // front of the first parameters (1on).
        if (layout == Layout::ms)
            Format::setBit (unpacked, bitBase + 126, slot.params[7] != 0);

        if (layout == Layout::oneOn)
            for (const int spare : { 29, 42, 55 })
                Format::setBit (unpacked, bitBase + spare, false);
    }

    const auto markByte = (std::size_t)Format::markByte (layout);

    if (layout == Layout::oneOn)
    {
        // Bits 5-7 of the mark byte are the effect count.
        unpacked[markByte] = (uint8_t)((marks & 0x1F) | ((effectCount & 7) << 5));
        Format::writeRuns (unpacked, Format::volumeRuns(), volume);
        Format::writeRuns (unpacked, Format::pedalTargetRuns(), pedalTarget);
        Format::writeRuns (unpacked, Format::pedalParamRuns(), pedalParam);
        Format::writeRuns (unpacked, Format::pedalMinRuns(), pedalMin);
        Format::writeRuns (unpacked, Format::pedalMaxRuns(), pedalMax);
    }
    else
    {
        const int reversed = (layout == Layout::ms60b ? 3 : 5) - selected;
        unpacked[markByte] = (uint8_t)((marks & 0x3F) | ((reversed & 3) << 6));
        auto& countByte = unpacked[markByte + 1];
        // Only bits 2-4 are replaced; the other bits of the count byte keep what the base had. A
        // count of 3 puts 0x0C there.
        countByte = (uint8_t)((countByte & ~0x1C) | ((effectCount & 7) << 2));

        if (layout == Layout::ms)
            countByte = (uint8_t)((countByte & ~0x01) | ((reversed >> 2) & 1));
    }

    for (std::size_t i = 0; i < 10; ++i)
    {
        // The ten bytes are all written, padded with spaces, so no letters of a longer name in the
        // base are left behind. Control characters and bytes from 0x80 up become spaces.
        const auto c = i < name.size() ? (uint8_t)name[i] : (uint8_t)' ';
        unpacked[(std::size_t)Format::nameByte (layout) + i] = c < 0x20 || c >= 0x80 ? (uint8_t)' ' : c;
    }

    return ClassicImagePacking::pack (familyId, unpacked);
}

std::vector<uint8_t> ClassicPatchImage::blankUnpacked (int familyId)
{
    const auto layout = Format::layoutOf (familyId);
    std::vector<uint8_t> unpacked ((std::size_t)Format::unpackedSize (layout), 0);

    // The MS pedals keep 0x0F in a byte that no field uses.
    if (layout == Layout::ms)
        unpacked[110] = 0x0F;
    else if (layout == Layout::ms60b)
        unpacked[74] = 0x0F;

    return unpacked;
}

ClassicPatchImage ClassicPatchImage::emptyPatch (int familyId)
{
    const auto layout = Format::layoutOf (familyId);
    ClassicPatchImage patch;
    patch.name = "Empty";
    patch.effectCount = 1;
    patch.selected = 0;

    // The six-slot layout starts with only its second and fourth slots on, while the other layouts
    // switch on every slot they have.
    if (layout == Layout::ms)
    {
        patch.slots[1].onOff = 1;
        patch.slots[3].onOff = 1;
    }
    else
    {
        for (int s = 0; s < Format::slotCount (layout); ++s)
            patch.slots[(std::size_t)s].onOff = 1;
    }

    if (layout == Layout::oneOn)
    {
        // The two bass ids start with their own volume, pedal target and pedal maximum; the pedal
        // parameter and minimum stay 0 for both kinds.
        patch.volume = isBassModel (familyId) ? 50 : 100;
        patch.pedalTarget = isBassModel (familyId) ? 8 : 0;
        patch.pedalMax = isBassModel (familyId) ? 100 : 0;
    }

    return patch;
}
} // namespace kz::emulator
