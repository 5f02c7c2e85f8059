#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace cmn
{
/** A function called once on the message thread, a while after start. Unlike a JUCE delayed call it
    belongs to its owner: a pending call goes with the owner and never outlives the message loop.
    Starting it again while pending restarts the wait. */
class DelayedCall : private juce::Timer
{
public:
    explicit DelayedCall (std::function<void()> functionToCall)
        : function (std::move (functionToCall))
    {
    }

    void start (int ms) { startTimer (ms); }
    bool isPending() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
    {
        stopTimer();
        // Called from a copy: the owner may delete this object from inside the call.
        if (auto call = function)
            call();
    }

    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (DelayedCall)
};
} // namespace cmn
