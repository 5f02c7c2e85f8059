/*
 * Turns a whole patch message into plain 8-bit bytes and back. Both directions work in blocks of
 * eight message bytes, a header and up to seven data bytes, and the last block may be shorter. The
 * position helpers use the same arithmetic to find one unpacked byte inside a message.
 */
#include "emulator/classic/ClassicImagePacking.h"

#include <cstddef>

namespace kz::emulator
{
std::vector<uint8_t> ClassicImagePacking::unpack (const std::vector<uint8_t>& message)
{
    std::vector<uint8_t> unpacked;

    if (message.size() < (std::size_t)dataStart + 1)
        return unpacked;

    const std::size_t end = message.size() - 1; // the F7

    for (std::size_t header = dataStart; header < end; header += 8)
        for (std::size_t j = 0; j < 7 && header + 1 + j < end; ++j)
        {
            const auto high = (uint8_t)(((message[header] >> (6 - j)) & 1) << 7);
            unpacked.push_back ((uint8_t)(high | (message[header + 1 + j] & 0x7F)));
        }

    return unpacked;
}

std::vector<uint8_t> ClassicImagePacking::pack (int familyId, const std::vector<uint8_t>& unpacked)
{
    std::vector<uint8_t> message{ 0xF0, 0x52, 0x00, (uint8_t)familyId, 0x28 };

    // A short last group still gets its own header: 122 bytes make 17 full blocks and one of 1 +
    // 3, so the message has 5 + 140 + 1 = 146 bytes.
    for (std::size_t first = 0; first < unpacked.size(); first += 7)
    {
        const std::size_t headerPos = message.size();
        message.push_back (0);

        for (std::size_t j = 0; j < 7 && first + j < unpacked.size(); ++j)
        {
            const auto byte = unpacked[first + j];

            if ((byte & 0x80) != 0)
                message[headerPos] = (uint8_t)(message[headerPos] | (0x40 >> j));

            message.push_back ((uint8_t)(byte & 0x7F));
        }
    }

    message.push_back (0xF7);
    return message;
}

// For k = 9 the data byte is at 5 + 8 + 1 + 2 = 16 and its header at 13.
int ClassicImagePacking::packedPositionOf (int k) { return dataStart + 8 * (k / 7) + 1 + k % 7; }

int ClassicImagePacking::headerPositionOf (int k) { return dataStart + 8 * (k / 7); }
} // namespace kz::emulator
