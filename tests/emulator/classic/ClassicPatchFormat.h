#pragma once

#include <cstdint>
#include <vector>

namespace kz::emulator
{
/** Where a classic pedal keeps each value in the unpacked bytes of a patch.

    Bit b of unpacked byte k is numbered 8k + b. Every effect slot takes 18 unpacked bytes (144 bits) and every
    field lies at the same offsets from its slot's first bit; the fields are given as runs of consecutive value
    bits.
*/
class ClassicPatchFormat
{
public:
    /** The three patch layouts. */
    enum class Layout
    {
        ms,    ///< MS-50G and MS-70CDR
        ms60b, ///< MS-60B
        oneOn  ///< G1on, G1Xon, B1on, B1Xon, G1on-AK, G1Xon-K
    };

    /** Slot fields, in the pedal's order. */
    enum Field
    {
        onOff = 0,
        effectId,
        param1,
        numFields = param1 + 9
    };

    /** Consecutive value bits: value bits valueBit .. valueBit + count − 1 at bits bit .. bit + count − 1. */
    struct Run
    {
        int valueBit;
        int bit;
        int count;
    };

    /** Bits per slot. */
    static constexpr int slotBits = 144;

    /** The layout of a family id; oneOn for any id that is not an MS model. */
    static Layout layoutOf (int familyId);
    /** Number of unpacked bytes: 122, 86 or 112. */
    static int unpackedSize (Layout layout);
    /** Effect slots of the pedal: 6, 4 or 5. */
    static int slotCount (Layout layout);
    /** A slot field's runs, as offsets from the slot's first bit. */
    static std::vector<Run> fieldRuns (Layout layout, int field);
    /** Offsets inside a slot that writing a field sets to 0 (1on parameters 1 to 3), or that a flag follows
        (MS-50G/MS-70CDR parameter 8): the bit other than the value bits that the field's write touches. */
    static std::vector<int> fieldExtraBits (Layout layout, int field);

    /** Unpacked byte of the marks (bits 0-5) and, on the MS models, bits 0-1 of the reversed selection. */
    static int markByte (Layout layout);
    /** First unpacked byte of the ten-letter name. */
    static int nameByte (Layout layout);

    /** Patch volume (1on family): 7 bits. */
    static std::vector<Run> volumeRuns() { return { { 0, 91 * 8, 7 } }; }
    /** Expression-pedal target (1on family): 4 bits. */
    static std::vector<Run> pedalTargetRuns() { return { { 0, 91 * 8 + 7, 4 } }; }
    /** Expression-pedal parameter (1on family): 4 bits. */
    static std::vector<Run> pedalParamRuns() { return { { 0, 92 * 8 + 3, 4 } }; }
    /** Expression-pedal minimum (1on family): 8 bits. */
    static std::vector<Run> pedalMinRuns() { return { { 0, 92 * 8 + 7, 8 } }; }
    /** Expression-pedal maximum (1on family): 8 bits. */
    static std::vector<Run> pedalMaxRuns() { return { { 0, 96 * 8 + 3, 8 } }; }

    /** Reads the value of runs placed at a base bit. */
    static int readRuns (const std::vector<uint8_t>& unpacked, const std::vector<Run>& runs, int baseBit = 0);
    /** Writes the value bits the runs cover; other bits stay. */
    static void writeRuns (std::vector<uint8_t>& unpacked, const std::vector<Run>& runs, int value, int baseBit = 0);
    /** One unpacked bit. */
    static bool getBit (const std::vector<uint8_t>& unpacked, int bit);
    /** Sets or clears one unpacked bit. */
    static void setBit (std::vector<uint8_t>& unpacked, int bit, bool on);
};
} // namespace kz::emulator
