#pragma once

#include <juce_core/juce_core.h>

/** Hexadecimal formatting of identifiers and the CRC-32 of the description files. Static only. */
class PlimHashUtils
{
public:
    PlimHashUtils() = delete;

    /** "0x" and the value in lower-case hexadecimal, at least 8 digits; a negative value is written as its
        64-bit two's complement (16 digits). */
    static juce::String toHexString (juce::int64 value);

    /** CRC-32/MPEG-2: polynomial 0x04C11DB7, most significant bit first, initial value 0xFFFFFFFF, no final
        inversion. A null pointer or a length of 0 or less gives the initial value. */
    static juce::uint32 crc32 (const void* data, int length);
};
