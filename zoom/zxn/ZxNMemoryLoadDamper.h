#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class ZxNDevice;

/** Debounces loads of a cell into the pedal's edit buffer while the user edits: each request replaces
    the pending one, and the load is sent once the requests have been quiet for the quiet time, so a
    burst of edits sends one load with the last state.

    A load belongs to the patch it was asked for: one whose cell is no longer current when its time comes
    (the pedal or the program chose another patch meanwhile) is dropped, never sent to the pedal under
    another number.

    Once started it ticks every 50 ms on the message thread, but only while a load is pending: an idle
    pedal wakes nothing. Times are read from the device's clock, so tests tick it themselves in virtual
    time. */
class ZxNMemoryLoadDamper : public juce::Timer
{
public:
    /** The tick period. */
    static constexpr int tickMs = 50;
    /** The quiet time before start: 100 ms. */
    static constexpr int initialQuietMs = 100;
    /** The quiet time once started by the device's activation. */
    static constexpr int activeQuietMs = 200;

    /** An idle damper of the device (not owned). */
    explicit ZxNMemoryLoadDamper (ZxNDevice& owner);
    /** Stops the timer. */
    ~ZxNMemoryLoadDamper() override;

    /** Takes requests from now on, with the 200 ms quiet time and nothing pending. */
    void start();
    /** Stops ticking, takes no more requests and forgets the pending cell. */
    void stop();
    /** Asks for the cell's load: it replaces a pending request; notify sends a change message after it.
        A started damper ticks until the load is sent (any thread). */
    void request (int cell, bool notify);
    /** Forgets a pending load of any cell but this one: the pedal is on, or is being sent to, that cell
        (any thread). */
    void forgetUnless (int cell);
    /** The program is about to take the pedal from this cell to another: a pending load of the cell is sent
        at once, while the pedal still holds that patch, and a pending load of any other cell is forgotten
        (message thread). */
    void sendBeforeLeaving (int cell);
    /** The program is about to store the cell by its address while the pedal plays it: a pending load of the
        cell is sent at once, so that the pedal's edit buffer holds what is stored (a pedal that keeps its edit
        buffer on leaving would otherwise write the older edit back over the store). Nothing while a selection
        is under way, or for any other cell. */
    void sendBeforeStoring (int cell);
    /** A question about leaving the cell's edit is on screen: a load of the cell is not sent on its own (the quiet
        time passed) until release, so that the pedal does not get an edit the user may yet discard; a pedal that
        stores its edit buffer on leaving would keep it in the cell when the player steps on. The load is still
        dropped once the pedal leaves the cell, and still sent when the program stores the cell or takes the
        pedal from it itself (message thread). */
    void hold (int cell);
    /** Ends the hold of the cell (nothing for any other): its pending load goes once its quiet time has passed
        (send), or is forgotten, its edit discarded (message thread). */
    void release (int cell, bool send);
    /** The cell whose load is held, -1 when none. */
    int getHeldCell() const noexcept { return heldCell.load(); }
    /** True between start and stop. */
    bool isStarted() const noexcept { return started.load(); }
    /** The pending cell, -1 when nothing is pending. */
    int getPendingCell() const noexcept { return pendingCell.load(); }
    /** The quiet time in use. */
    int getQuietTime() const noexcept { return quietMs.load(); }

    /** One tick: sends the pending load once the quiet time has passed, and stops ticking when nothing
        is left pending (message thread). */
    void timerCallback() override;

private:
    void tickWhilePending();
    void load (int cell);
    void sleepUnlessPending();

    std::atomic<bool> started{ false };
    ZxNDevice& owner;
    std::atomic<int> pendingCell{ -1 };
    std::atomic<int> quietMs{ initialQuietMs };
    std::atomic<juce::uint32> lastRequestTime{ 0 };
    std::atomic<bool> notifyAfterLoad{ false };
    std::atomic<int> heldCell{ -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNMemoryLoadDamper)
};
