/*
 * Carries numbers and 8-bit data in 7-bit MIDI bytes and back, and computes the checksum of patch
 * images.
 */
#include "emulator/zxn/ZxnWire.h"

namespace kz::emulator
{
uint32_t ZxnWire::crc (const std::vector<uint8_t>& bytes)
{
    uint32_t reg = 0xFFFFFFFFu;

    for (auto b : bytes)
    {
        reg ^= b;

        for (int bit = 0; bit < 8; ++bit)
            reg = (reg >> 1) ^ ((reg & 1u) != 0 ? 0xEDB88320u : 0u);
    }

    // Returned without the final inversion of common CRC-32, so a library routine gives the
    // complement of this value.
    return reg;
}

// Each block of up to seven bytes gets a header with their top bits, the first byte's in bit 6: 80
// 01 packs to 40 00 01.
std::vector<uint8_t> ZxnWire::pack (const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;

    for (size_t start = 0; start < bytes.size(); start += 7)
    {
        const auto headerAt = out.size();
        out.push_back (0);

        for (size_t j = 0; j < 7 && start + j < bytes.size(); ++j)
        {
            const auto b = bytes[start + j];
            out[headerAt] = (uint8_t)(out[headerAt] | ((b >> 7) << (6 - j)));
            out.push_back ((uint8_t)(b & 0x7F));
        }
    }

    return out;
}

// A short last block yields as many bytes as follow its header.
std::vector<uint8_t> ZxnWire::unpack (const std::vector<uint8_t>& packed)
{
    std::vector<uint8_t> out;

    for (size_t start = 0; start < packed.size(); start += 8)
    {
        const auto header = packed[start];

        for (size_t j = 0; j < 7 && start + 1 + j < packed.size(); ++j)
            out.push_back ((uint8_t)(packed[start + 1 + j] | (((header >> (6 - j)) & 1) << 7)));
    }

    return out;
}

// Lowest seven bits come first: 150 in two groups is 16 01 in hex. Bits beyond count groups are
// dropped.
std::vector<uint8_t> ZxnWire::groups (uint64_t value, int count)
{
    std::vector<uint8_t> out;

    for (int g = 0; g < count; ++g)
        out.push_back ((uint8_t)((value >> (7 * g)) & 0x7F));

    return out;
}

uint64_t ZxnWire::fromGroups (const uint8_t* groups, int count)
{
    uint64_t value = 0;

    for (int g = 0; g < count; ++g)
        value |= (uint64_t)(groups[g] & 0x7F) << (7 * g);

    return value;
}
} // namespace kz::emulator
