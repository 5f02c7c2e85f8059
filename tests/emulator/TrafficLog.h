#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace kz::emu
{
/** The messages that passed a pedal's link, each with the time it passed. Safe from any thread. */
class TrafficLog
{
public:
    /** Which way a message went. */
    enum class Direction
    {
        toPedal,
        fromPedal
    };

    /** One logged message. */
    struct Entry
    {
        /** Time on the emulator's clock (milliseconds). */
        juce::uint32 timeMs;
        /** Which way it went. */
        Direction direction;
        /** The message. */
        juce::MidiMessage message;
    };

    /** Appends an entry. */
    void add (juce::uint32 timeMs, Direction direction, const juce::MidiMessage& message);
    /** Forgets every entry. */
    void clear();
    /** A copy of the entries, oldest first. */
    std::vector<Entry> getEntries() const;
    /** The messages that went the given way, oldest first. */
    std::vector<juce::MidiMessage> getMessages (Direction direction) const;
    /** The number of entries that went the given way and satisfy the predicate (all when none). */
    int count (Direction direction, const std::function<bool (const juce::MidiMessage&)>& predicate = {}) const;

    /** The bytes of a message as upper-case hex pairs separated by blanks, such as "F0 7E 00 06 01 F7". */
    static juce::String toHex (const juce::MidiMessage& message);

private:
    mutable juce::CriticalSection lock;
    std::vector<Entry> entries;
};
} // namespace kz::emu
