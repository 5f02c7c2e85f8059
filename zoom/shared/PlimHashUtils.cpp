/*
 * Formats identifiers as hexadecimal and computes a table-driven CRC that takes one byte per step.
 */
#include "zoom/shared/PlimHashUtils.h"

#include <array>

namespace
{
std::array<juce::uint32, 256> makeTable()
{
    std::array<juce::uint32, 256> table{};

    for (juce::uint32 i = 0; i < 256; ++i)
    {
        // The byte starts in the top eight bits because the register shifts left; entry 1 comes to
        // 0x04C11DB7.
        auto crc = i << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;

        table[i] = crc;
    }

    return table;
}
} // namespace

juce::String PlimHashUtils::toHexString (juce::int64 value)
{
    return "0x" + juce::String::toHexString (value).paddedLeft ('0', 8);
}

juce::uint32 PlimHashUtils::crc32 (const void* data, int length)
{
    // Built once, at the first call, and shared by later ones.
    static const auto table = makeTable();
    juce::uint32 crc = 0xFFFFFFFFu;

    if (data == nullptr)
        return crc;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    for (int i = 0; i < length; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFF];

    return crc;
}
