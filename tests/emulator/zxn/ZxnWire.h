#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kz::emulator
{
/** The ZxN pedal's wire coding as the emulator does it: CRC-32, 7-bit packing and numbers in 7-bit groups.

    Written from the byte layout on its own (a bit-by-bit CRC, packing by blocks of seven), so that tests
    compare two independent implementations.
*/
struct ZxnWire
{
    /** Reflected CRC-32, polynomial 0xEDB88320, start 0xFFFFFFFF, no final inversion. */
    static uint32_t crc (const std::vector<uint8_t>& bytes);
    /** Seven data bytes after a header byte of their top bits (0x40 first ... 0x01 seventh). */
    static std::vector<uint8_t> pack (const std::vector<uint8_t>& bytes);
    /** The reverse of pack. */
    static std::vector<uint8_t> unpack (const std::vector<uint8_t>& packed);
    /** A number as count 7-bit groups, least significant first. */
    static std::vector<uint8_t> groups (uint64_t value, int count);
    /** A number from count 7-bit groups, least significant first. */
    static uint64_t fromGroups (const uint8_t* groups, int count);
};
} // namespace kz::emulator
