/*
 * Decides whether a message from the pedal ends a waiting request. The factories and orCommand
 * collect alternative command heads, where sets one further test, and matches checks the frame
 * first, then the heads in order, then the test. A pattern without heads takes any frame of the
 * family that passes the test.
 */
#include "zoom/zxn/ZxNReplyPattern.h"

#include <algorithm>

namespace
{
constexpr int headerSize = 4;
} // namespace

ZxNReplyPattern::ZxNReplyPattern (std::vector<juce::uint8> commandBytes, bool acceptStatus)
{
    heads.push_back (std::move (commandBytes));
    if (acceptStatus)
        heads.push_back ({ 0x00 });
}

ZxNReplyPattern ZxNReplyPattern::command (std::initializer_list<juce::uint8> bytes)
{
    return ZxNReplyPattern (std::vector<juce::uint8> (bytes), true);
}

ZxNReplyPattern ZxNReplyPattern::status() { return ZxNReplyPattern ({ 0x00 }, false); }

ZxNReplyPattern ZxNReplyPattern::anyFrame() { return {}; }

ZxNReplyPattern& ZxNReplyPattern::orCommand (std::initializer_list<juce::uint8> bytes)
{
    // On a pattern made by anyFrame the first head added narrows it, since matches then no longer
    // takes the branch for empty heads.
    heads.emplace_back (bytes);
    return *this;
}

ZxNReplyPattern& ZxNReplyPattern::where (std::function<bool (const juce::MidiMessage&)> test)
{
    // A second call replaces the earlier test; the two are not combined.
    extraTest = std::move (test);
    return *this;
}

bool ZxNReplyPattern::isFamilyFrame (const juce::MidiMessage& message, int familyId)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    // The size comes first because it guards the indexes; the shortest frame is F0 52 xx, family,
    // one command byte, F7. The byte at index 2 is not compared.
    return size >= headerSize + 2 && raw[0] == 0xF0 && raw[1] == 0x52 && raw[3] == (juce::uint8)familyId &&
           raw[size - 1] == 0xF7;
}

bool ZxNReplyPattern::matches (const juce::MidiMessage& message, int familyId) const
{
    if (! isFamilyFrame (message, familyId))
        return false;

    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    const auto startsWith = [raw, size] (const std::vector<juce::uint8>& head)
    {
        // The command bytes must lie before the closing F7.
        if (headerSize + (int)head.size() > size - 1)
            return false;

        for (size_t i = 0; i < head.size(); ++i)
            if (raw[headerSize + (int)i] != head[i])
                return false;

        return true;
    };

    if (heads.empty())
        return ! extraTest || extraTest (message);

    for (const auto& head : heads)
    {
        if (! startsWith (head))
            continue;

        // A status reply is a refusal, not the reply itself: the further test is about the reply.
        const bool isStatusHead = head.size() == 1 && head[0] == 0x00;
        if (isStatusHead || ! extraTest || extraTest (message))
            return true;
    }

    return false;
}
