/*
 * Maps the fields of a patch to bit positions for three layouts and moves values through those
 * maps. A family id selects a layout, the layout selects the runs of a field, and readRuns() and
 * writeRuns() walk the runs bit by bit from a base bit. For a slot field that base is the slot
 * number times slotBits; the patch-wide runs already count from the first bit of the patch.
 * Nothing is stored here, so callers hold the unpacked bytes.
 */
#include "emulator/classic/ClassicPatchFormat.h"

#include <cstddef>

namespace kz::emulator
{
ClassicPatchFormat::Layout ClassicPatchFormat::layoutOf (int familyId)
{
    if (familyId == 0x5F)
        return Layout::ms60b;

    return familyId == 0x58 || familyId == 0x61 ? Layout::ms : Layout::oneOn;
}

int ClassicPatchFormat::unpackedSize (Layout layout)
{
    return layout == Layout::ms ? 122 : layout == Layout::ms60b ? 86 : 112;
}

int ClassicPatchFormat::slotCount (Layout layout) { return layout == Layout::ms ? 6 : layout == Layout::ms60b ? 4 : 5; }

std::vector<ClassicPatchFormat::Run> ClassicPatchFormat::fieldRuns (Layout layout, int field)
{
    // The ms and ms60b layouts share one slot map; from the first parameter on, the 1on map lies
    // one bit later.
    if (layout != Layout::oneOn)
    {
        switch (field)
        {
        case onOff:
            return { { 0, 0, 1 } };
        case effectId:
            // The id is scattered: its bits 0-4 sit at slot bits 24-28 and its bit 5 at slot bit
            // 21, so 0x25 sets slot bits 24, 26 and 21. The highest value bit used is 30, which
            // keeps the assembled int non-negative.
            return { { 17, 1, 6 }, { 30, 7, 1 }, { 8, 8, 3 }, { 5, 21, 1 }, { 0, 24, 5 } };
        case param1:
            return { { 0, 29, 12 } };
        case param1 + 1:
            return { { 0, 42, 11 } };
        case param1 + 2:
            return { { 0, 55, 11 } };
        case param1 + 3:
            return { { 0, 68, 8 } };
        case param1 + 4:
            return { { 0, 76, 8 } };
        case param1 + 5:
            return { { 0, 84, 8 } };
        case param1 + 6:
            return { { 0, 92, 8 } };
        case param1 + 7:
            return { { 0, 100, 9 } };
        case param1 + 8:
            return { { 0, 128, 8 } };
        default:
            return {};
        }
    }

    switch (field)
    {
    case onOff:
        return { { 0, 0, 1 } };
    case effectId:
        return { { 17, 1, 6 }, { 30, 7, 1 }, { 8, 8, 3 }, { 5, 21, 2 }, { 28, 23, 1 }, { 0, 24, 5 } };
    case param1:
        return { { 0, 30, 12 } };
    case param1 + 1:
        return { { 0, 43, 11 } };
    case param1 + 2:
        return { { 0, 56, 10 } };
    case param1 + 3:
        return { { 0, 69, 8 } };
    case param1 + 4:
        return { { 0, 77, 8 } };
    case param1 + 5:
        return { { 0, 85, 8 } };
    case param1 + 6:
        return { { 0, 93, 8 } };
    case param1 + 7:
        return { { 0, 101, 9 } };
    case param1 + 8:
        return { { 0, 129, 7 } };
    default:
        return {};
    }
}

std::vector<int> ClassicPatchFormat::fieldExtraBits (Layout layout, int field)
{
    if (layout == Layout::ms && field == param1 + 7)
        return { 126 };

    if (layout == Layout::oneOn && field >= param1 && field <= param1 + 2)
        return { field == param1 ? 29 : field == param1 + 1 ? 42 : 55 };

    return {};
}

int ClassicPatchFormat::markByte (Layout layout)
{
    // The marks directly follow the last slot: 6, 4 or 5 slots of 18 bytes end at byte 108, 72 or
    // 90.
    return layout == Layout::ms ? 108 : layout == Layout::ms60b ? 72 : 90;
}

int ClassicPatchFormat::nameByte (Layout layout)
{
    return layout == Layout::ms ? 111 : layout == Layout::ms60b ? 75 : 101;
}

bool ClassicPatchFormat::getBit (const std::vector<uint8_t>& unpacked, int bit)
{
    const auto byte = (std::size_t) (bit / 8);
    // A bit past the end reads as 0, the counterpart of setBit(), which ignores such a bit and
    // never grows the vector.
    return byte < unpacked.size() && ((unpacked[byte] >> (bit % 8)) & 1) != 0;
}

void ClassicPatchFormat::setBit (std::vector<uint8_t>& unpacked, int bit, bool on)
{
    const auto byte = (std::size_t) (bit / 8);

    if (byte >= unpacked.size())
        return;

    const auto mask = (uint8_t)(1u << (bit % 8));
    unpacked[byte] = (uint8_t)(on ? (unpacked[byte] | mask) : (unpacked[byte] & ~mask));
}

int ClassicPatchFormat::readRuns (const std::vector<uint8_t>& unpacked, const std::vector<Run>& runs, int baseBit)
{
    unsigned value = 0;

    for (const auto& run : runs)
        for (int i = 0; i < run.count; ++i)
            if (getBit (unpacked, baseBit + run.bit + i))
                value |= 1u << (run.valueBit + i);

    return (int)value;
}

void ClassicPatchFormat::writeRuns (std::vector<uint8_t>& unpacked, const std::vector<Run>& runs, int value,
                                    int baseBit)
{
    // Value bits above those the runs cover are dropped without an error, so 300 written to an
    // 8-bit field is stored as 44.
    for (const auto& run : runs)
        for (int i = 0; i < run.count; ++i)
            setBit (unpacked, baseBit + run.bit + i, (((unsigned)value >> (run.valueBit + i)) & 1) != 0);
}
} // namespace kz::emulator
