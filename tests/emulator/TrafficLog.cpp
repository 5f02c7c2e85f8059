/*
 * Keeps the logged messages in one vector that is touched only under the lock. Queries return
 * copies built while the lock is held, so a caller can walk its result while other threads go on
 * adding. Entries stay in the order of the add() calls; the time given is stored and not used for
 * sorting.
 */
#include "emulator/TrafficLog.h"

namespace kz::emu
{
void TrafficLog::add (juce::uint32 timeMs, Direction direction, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    entries.push_back ({ timeMs, direction, message });
}

void TrafficLog::clear()
{
    const juce::ScopedLock sl (lock);
    entries.clear();
}

std::vector<TrafficLog::Entry> TrafficLog::getEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

std::vector<juce::MidiMessage> TrafficLog::getMessages (Direction direction) const
{
    const juce::ScopedLock sl (lock);
    std::vector<juce::MidiMessage> messages;
    for (auto& entry : entries)
        if (entry.direction == direction)
            messages.push_back (entry.message);
    return messages;
}

int TrafficLog::count (Direction direction, const std::function<bool (const juce::MidiMessage&)>& predicate) const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    // The predicate runs with the lock held, so a slow one delays add() on other threads.
    for (auto& entry : entries)
        if (entry.direction == direction && (! predicate || predicate (entry.message)))
            ++n;
    return n;
}

juce::String TrafficLog::toHex (const juce::MidiMessage& message)
{
    return juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase();
}
} // namespace kz::emu
