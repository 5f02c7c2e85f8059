/*
 * Reads a leading decimal number in unsigned arithmetic, which wraps where signed arithmetic would
 * overflow.
 */
#include "cmn/core/TextNumbers.h"

namespace cmn
{
int parseLeadingInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (p.isWhitespace())
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = (*p == '-');
        ++p;
    }

    juce::uint64 value = 0;

    while (p.isDigit())
    {
        value = value * 10 + (juce::uint64) (*p - '0');
        ++p;
    }

    // 4294967297 keeps 1; for "-5", 0 - 5 wraps to 4294967291, which converts to -5.
    const auto low = (juce::uint32)value;
    return (int)(negative ? (juce::uint32) (0u - low) : low);
}
} // namespace cmn
