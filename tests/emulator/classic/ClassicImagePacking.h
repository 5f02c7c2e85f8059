#pragma once

#include <cstdint>
#include <vector>

namespace kz::emulator
{
/** The 7-bit packing of a classic (1on, MS) patch message, as the pedal does it.

    A patch message is F0 52 00 <family id> 28 <packed data> F7. The packed data carries the unpacked bytes in
    groups of seven, each group behind a header byte whose bit 6 − j holds bit 7 of the group's byte j.
*/
class ClassicImagePacking
{
public:
    /** Position of the first packed byte in a patch message. */
    static constexpr int dataStart = 5;

    /** The unpacked bytes of a whole patch message (from the header at position 5 up to the byte before F7). */
    static std::vector<uint8_t> unpack (const std::vector<uint8_t>& message);

    /** A whole patch message for the family, carrying the unpacked bytes. */
    static std::vector<uint8_t> pack (int familyId, const std::vector<uint8_t>& unpacked);

    /** The packed message position of unpacked byte k (its bits 0-6). */
    static int packedPositionOf (int unpackedIndex);

    /** The packed message position of the header that carries bit 7 of unpacked byte k. */
    static int headerPositionOf (int unpackedIndex);
};
} // namespace kz::emulator
