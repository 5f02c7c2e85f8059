#pragma once

#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/ProgressRunner.h"

#include <functional>
#include <memory>

/** Reads every cell of a freshly opened device, one after the other, on a worker behind a progress
    window with a cancel button; its completion, on the message thread, switches edit mode on and
    starts the device timer, or closes the device, and tells the manager either way.

    The worker waits for each reply in short slices and looks for a cancel between them, so that it
    always ends well within the window's cancel time-out (the framework kills a thread that does not,
    possibly while it holds the device lock). */
class PlimHrdwDevice::LoadDeviceDataThread
{
public:
    /** Called with (cancelled, failed) on the message thread when the worker has ended. */
    using Completion = std::function<void (bool cancelled, bool failed)>;

    /** How long the worker waits for one cell's reply from a prompt pedal; a slow one gets more
        (PlimHrdwDevice::waitForPedal). */
    static constexpr int replyWaitMs = 2000;
    /** The longest single wait between two looks at a cancel. */
    static constexpr int waitSliceMs = 50;
    /** The window's cancel time-out: no shorter than the longest wait of a run (a family's
        synchronous request may wait up to 5000 ms). */
    static constexpr int cancelTimeOutMs = 6000;

    /** A loader for the device; name is the name open uses in its messages. The loader holds the
        device until it is done. */
    LoadDeviceDataThread (const juce::String& name, std::shared_ptr<PlimHrdwDevice> device);

    /** Replaces the completion (open sets the standard one). */
    void setCompletion (Completion newCompletion) { completion = std::move (newCompletion); }
    /** The window's title: Loading "NAME" data... */
    juce::String getTitle() const;
    /** True when a cell could not be read. */
    bool hasFailed() const noexcept { return failed.load(); }

    /** The work: reads every cell (worker thread). */
    void run (ProgressTask& task);
    /** Calls the completion with (cancelled, failed); message thread. */
    void threadComplete (bool cancelled);

    /** Starts the loader on the runner; the runner keeps it until its completion has run. */
    static void launch (std::shared_ptr<LoadDeviceDataThread> loader, ProgressRunner& runner);

    /** The standard completion: on success edit mode on, the pedal's current cell learnt
        (findCurrentCellOnOpen), the timer started and an empty text to the manager; on cancel or failure the
        device closed and the matching text to the manager. */
    static Completion makeStandardCompletion (const juce::String& name, std::shared_ptr<PlimHrdwDevice> device);

private:
    enum class WaitResult
    {
        stored,
        timedOut,
        cancelled
    };

    /** Reads the cells in turn while holding the device busy, loading and in control mode. */
    void readCells (ProgressTask& task);
    /** Waits for the cell's reply until replyWaitMs (stretched to the pedal's pace) after start (the device
        clock's time of the request). */
    WaitResult waitForCell (int cell, juce::uint32 start, ProgressTask& task);

    /** The busy state and control mode, taken on the launching thread and let go once the worker
        holds its own: the launching caller's holds (open's) end before the worker starts, and the
        pedal would otherwise be switched out of edit mode and back in that gap, or not, depending on
        which thread came first. */
    struct LaunchHold
    {
        explicit LaunchHold (PlimHrdwDevice& d)
            : busy (d),
              controlMode (d)
        {
        }

        const BusyGuard busy;
        const ControlModeGuard controlMode;
    };

    const juce::String name;
    std::shared_ptr<PlimHrdwDevice> device;
    std::atomic<bool> failed{ false };
    Completion completion;
    std::unique_ptr<LaunchHold> launchHold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadDeviceDataThread)
};
