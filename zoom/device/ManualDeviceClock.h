#pragma once

#include "zoom/device/DeviceClock.h"

#include <atomic>

/** A device clock that moves only when told to: tests set and advance it to run timed behaviour in
    virtual time. Pausing on it advances it by the pause at once; a wait returns when the event is
    signalled or when the clock, advanced by another thread, has passed the wait's time-out.
    With auto-advance on, a wait also moves the clock forward by the real time it waits, so code
    that blocks on the test's own thread cannot hang. */
class ManualDeviceClock : public DeviceClock
{
public:
    /** A clock that starts at the given counter value. */
    explicit ManualDeviceClock (juce::uint32 start = 1000);

    juce::uint32 now() const override;
    void sleep (int ms) override;
    bool wait (juce::WaitableEvent& event, int ms) override;
    bool waitUntil (juce::WaitableEvent& event, juce::uint32 deadline) override;

    /** Sets the counter (it may wrap). */
    void set (juce::uint32 value);
    /** Moves the counter forward by ms (it may wrap). */
    void advance (juce::uint32 ms);
    /** Lets waits move the clock forward by the real time they take. */
    void setAutoAdvance (bool shouldAutoAdvance);

private:
    std::atomic<juce::uint32> counter;
    std::atomic<bool> autoAdvance{ false };
};
