/*
 * Tests that waits on a device clock are timed by that clock, which for a ManualDeviceClock is
 * moved by the test and not by real time. Since a wait blocks its caller, a second thread moves
 * the clock or signals the event, unless auto-advance is on. A wait returns true for a signalled
 * event and false for a time-out.
 */
#include "zoom/device/ManualDeviceClock.h"

#include <gtest/gtest.h>

#include <thread>

// From 0xFFFFFFF0, a sleep of 0x20 passes the 32-bit limit and gives 0x10; a negative sleep leaves
// the clock where it is.
TEST (ManualDeviceClock, SleepAdvancesAndTheCounterWraps)
{
    ManualDeviceClock clock (0xFFFFFFF0u);
    clock.sleep (0x20);
    EXPECT_EQ (clock.now(), 0x10u);
    clock.sleep (-5);
    EXPECT_EQ (clock.now(), 0x10u);
}

TEST (ManualDeviceClock, AWaitEndsWhenAnotherThreadMovesTheClockPastItsTimeOut)
{
    ManualDeviceClock clock;
    juce::WaitableEvent event;

    std::thread mover (
        [&clock]
        {
            juce::Thread::sleep (20);
            // Leaves the wait 1 ms short of its 2000, so only the second advance may end it.
            // Ending at the first would take about 20 ms of real time and fail the check for 30.
            clock.advance (1999);
            juce::Thread::sleep (20);
            clock.advance (1);
        });

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (clock.wait (event, 2000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 30u);
    mover.join();
}

TEST (ManualDeviceClock, AWaitEndsWhenTheEventIsSignalled)
{
    ManualDeviceClock clock;
    juce::WaitableEvent event;
    std::thread signaller (
        [&event]
        {
            juce::Thread::sleep (10);
            event.signal();
        });
    EXPECT_TRUE (clock.wait (event, 5000));
    signaller.join();
}

TEST (ManualDeviceClock, AutoAdvanceLetsAWaitOnTheTestThreadTimeOut)
{
    ManualDeviceClock clock (0);
    clock.setAutoAdvance (true);
    juce::WaitableEvent event;
    EXPECT_FALSE (clock.wait (event, 30));
    EXPECT_GE (clock.now(), 30u);
}

TEST (SystemDeviceClock, FollowsTheSystemCounter)
{
    auto clock = DeviceClock::getSystemClock();
    const auto before = juce::Time::getMillisecondCounter();
    clock->sleep (10);
    EXPECT_GE (clock->now() - before, 10u);

    juce::WaitableEvent event;
    EXPECT_FALSE (clock->wait (event, 5));
}

TEST (ManualDeviceClock, AWaitUntilADeadlineThatHasPassedEndsAtOnce)
{
    ManualDeviceClock clock (0xFFFFFFF0u);
    juce::WaitableEvent event;

    // The deadline lies before the counter, across its wrap.
    clock.advance (0x30);
    const auto start = juce::Time::getMillisecondCounter();
    // The clock now stands at 0x20, so the deadline is 0x10 behind it; taken as an unsigned
    // distance it would seem 0xFFFFFFF0 ms ahead.
    EXPECT_FALSE (clock.waitUntil (event, 0x10u));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u) << "not a wait across the wrap";

    // A deadline ahead waits for the clock, not for real time.
    const auto deadline = clock.now() + 100;
    std::thread mover (
        [&clock]
        {
            juce::Thread::sleep (20);
            clock.advance (99);
            juce::Thread::sleep (20);
            clock.advance (1);
        });
    EXPECT_FALSE (clock.waitUntil (event, deadline));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 30u);
    mover.join();
}
