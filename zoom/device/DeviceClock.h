#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The millisecond clock of the device layer. Timers, time-outs, pauses and time stamps read it
    instead of the system, so that tests can run them in virtual time with a ManualDeviceClock.
    Times are values of a 32-bit millisecond counter that wraps; compare them as differences. */
class DeviceClock
{
public:
    virtual ~DeviceClock() = default;

    /** The current counter value in milliseconds. */
    virtual juce::uint32 now() const = 0;

    /** Pauses the calling thread for at least ms milliseconds of this clock's time. */
    virtual void sleep (int ms) = 0;

    /** Waits until the event is signalled (true) or ms milliseconds of this clock's time have
        passed (false). A negative ms waits without limit. */
    virtual bool wait (juce::WaitableEvent& event, int ms) = 0;

    /** Waits until the event is signalled (true) or this clock reaches the deadline, a counter value
        (false). Unlike wait, the time left is not measured when the wait begins, so a deadline taken
        earlier holds however late the calling thread gets here. */
    virtual bool waitUntil (juce::WaitableEvent& event, juce::uint32 deadline)
    {
        return wait (event, juce::jmax (0, (int)elapsed (deadline, now())));
    }

    /** The process-wide clock of the system's millisecond counter. */
    static std::shared_ptr<DeviceClock> getSystemClock();

    /** later - earlier of two counter values as a signed 32-bit difference, so that the counter
        wrapping between them does not matter. */
    static juce::int32 elapsed (juce::uint32 later, juce::uint32 earlier) noexcept
    {
        return (juce::int32) (later - earlier);
    }
};

/** The system's millisecond counter (juce::Time::getMillisecondCounter). */
class SystemDeviceClock : public DeviceClock
{
public:
    juce::uint32 now() const override;
    void sleep (int ms) override;
    bool wait (juce::WaitableEvent& event, int ms) override;
};
