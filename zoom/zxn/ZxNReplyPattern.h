#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

/** The replies a ZxN request waits for. A request names the command bytes its answer starts with (after
    the frame header F0 52 xx 6E); only a message of the family's frame that starts with one of them ends
    the wait. Everything else the pedal sends meanwhile (a tuner note, a knob turned on the pedal, a patch
    chosen there) is the pedal's own news and goes to the unsolicited handling instead.

    A pedal that refuses a command answers with a status reply (command 00), so patterns accept that too
    unless told otherwise; the operation then reports the refusal with its own text. */
class ZxNReplyPattern
{
public:
    /** Any message of the family's frame answers. */
    ZxNReplyPattern() = default;
    /** A reply starting with the given command bytes, or a status reply. */
    explicit ZxNReplyPattern (std::vector<juce::uint8> commandBytes, bool acceptStatus = true);

    /** A reply starting with the given command bytes (a status reply answers too). */
    static ZxNReplyPattern command (std::initializer_list<juce::uint8> bytes);
    /** Only the status reply F0 52 xx 6E 00 ... */
    static ZxNReplyPattern status();
    /** Any message of the family's frame. */
    static ZxNReplyPattern anyFrame();

    /** Adds a further pattern of command bytes that also answers. */
    ZxNReplyPattern& orCommand (std::initializer_list<juce::uint8> bytes);
    /** Adds a test that a reply matching the command bytes must pass too (such as the address of a
        patch); a status reply does not take it. */
    ZxNReplyPattern& where (std::function<bool (const juce::MidiMessage&)> test);

    /** True when the message answers a request of this pattern on a pedal of the family. */
    bool matches (const juce::MidiMessage& message, int familyId) const;

    /** True for a system-exclusive message of the frame F0 52 xx <family> with at least one command byte
        and the closing F7. */
    static bool isFamilyFrame (const juce::MidiMessage& message, int familyId);

private:
    std::vector<std::vector<juce::uint8>> heads;
    std::function<bool (const juce::MidiMessage&)> extraTest;
};
