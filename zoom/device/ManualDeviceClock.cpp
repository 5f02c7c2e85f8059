/*
 * Keeps a millisecond counter in an atomic, so that one thread can move it while another waits on
 * it. A timed wait becomes a deadline on that counter: the event is polled in short real slices,
 * and the counter is compared after a slice that brings no event.
 */
#include "zoom/device/ManualDeviceClock.h"

ManualDeviceClock::ManualDeviceClock (juce::uint32 start)
    : counter (start)
{
}

juce::uint32 ManualDeviceClock::now() const { return counter.load(); }

void ManualDeviceClock::sleep (int ms)
{
    if (ms > 0)
        advance ((juce::uint32)ms);
}

bool ManualDeviceClock::wait (juce::WaitableEvent& event, int ms)
{
    // At 1000, a wait of 50 ends once the counter reaches 1050; a negative ms sets no deadline, so
    // only the event ends that wait.
    if (ms >= 0)
        return waitUntil (event, now() + (juce::uint32)ms);

    while (! event.wait (1.0))
        if (autoAdvance.load())
            advance (1);

    return true;
}

bool ManualDeviceClock::waitUntil (juce::WaitableEvent& event, juce::uint32 deadline)
{
    for (;;)
    {
        // Short real slices: the event may come from another thread, and so may the clock's advance.
        if (event.wait (1.0))
            return true;

        if (autoAdvance.load())
            advance (1);

        // Checked after the event, so a deadline already past still gives the event one slice.
        if (DeviceClock::elapsed (now(), deadline) >= 0)
            return false;
    }
}

void ManualDeviceClock::set (juce::uint32 value) { counter.store (value); }

void ManualDeviceClock::advance (juce::uint32 ms) { counter.fetch_add (ms); }

void ManualDeviceClock::setAutoAdvance (bool shouldAutoAdvance) { autoAdvance.store (shouldAutoAdvance); }
