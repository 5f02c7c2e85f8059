/*
 * Implements the system clock as thin calls into JUCE, with one shared instance for the process.
 */
#include "zoom/device/DeviceClock.h"

std::shared_ptr<DeviceClock> DeviceClock::getSystemClock()
{
    static const auto clock = std::make_shared<SystemDeviceClock>();
    return clock;
}

juce::uint32 SystemDeviceClock::now() const { return juce::Time::getMillisecondCounter(); }

void SystemDeviceClock::sleep (int ms)
{
    if (ms > 0)
        juce::Thread::sleep (ms);
}

// Any negative ms becomes -1, JUCE's wait without limit.
bool SystemDeviceClock::wait (juce::WaitableEvent& event, int ms) { return event.wait (ms < 0 ? -1.0 : (double)ms); }
