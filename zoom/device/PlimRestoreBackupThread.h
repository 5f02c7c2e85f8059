#pragma once

#include "cmn/core/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class PlimDevice;
class PlimPresetInfo;
class ProgressTask;

/** Writes the records of a checked backup back into the pedal's cells, one after the other: select
    the cell, wait until the pedal reports it, write data and description, load the edit buffer and
    store. Runs on a worker behind a modal progress window (ProgressRunner) with a cancel button.

    The worker keeps the device alive through a shared pointer and holds it busy for the whole run,
    so that the device timer neither polls nor declares it lost meanwhile. It stops with an error
    when the pedal's ports go away or the pedal does not report the selected cell after a few
    re-requests. */
class PlimRestoreBackupThread
{
public:
    /** The pauses of a restore, which depend on the family. */
    struct Timing
    {
        /** Pause after each step. */
        int stepPauseMs;
        /** Pause before the first cell. */
        int firstCellPauseMs;
        /** Poll interval while waiting for the selected cell. */
        int pollIntervalMs;
        /** Polling time after which the current cell is asked for and the cell selected again. */
        int reRequestAfterMs;
        /** Pause after asking for the current cell. */
        int reRequestPauseMs;
        /** Whether control mode is held for the whole run. */
        bool holdControlMode;
    };

    /** The ZxN timing for family id 0x6E, the classic timing for every other id. */
    static Timing getTiming (int familyId);

    /** How often the selection is asked for again before the restore gives up. */
    static constexpr int maxReRequests = 5;
    /** How long the progress window waits for the worker after a cancel (a ZxN request may block up
        to 5000 ms). */
    static constexpr int cancelTimeOutMs = 10000;

    /** Marks the device as restoring (then onRestoreStarted). The context is destroyed when the
        restore ends. */
    PlimRestoreBackupThread (std::shared_ptr<PlimDevice> device, std::vector<std::shared_ptr<PlimPresetInfo>> presets,
                             const cmn::FileURL& file, std::unique_ptr<juce::Component> context);
    /** Ends the restore when threadComplete did not. */
    ~PlimRestoreBackupThread();

    /** Launches the worker behind its progress window; the runner keeps the thread object until the
        completion has run. Message thread. */
    static void launch (std::shared_ptr<PlimRestoreBackupThread> thread);

    /** The restore itself (worker thread). */
    void run (ProgressTask& task);
    /** Shows the outcome and ends the restore: clears the restoring flag, calls onRestoreFinished and
        destroys the context. Message thread. */
    void threadComplete (bool userPressedCancel);

    /** The window title: Restoring "<device name>" backup... */
    juce::String getTitle() const;
    /** The error that stopped the run; empty when it ran to the end or was cancelled. */
    juce::String getError() const;

private:
    bool pause (int ms);
    bool waitForCell (int cell);
    bool checkPedal();
    void fail (const juce::String& text);
    void finish();

    std::shared_ptr<PlimDevice> device;
    std::vector<std::shared_ptr<PlimPresetInfo>> presets;
    cmn::FileURL file;
    std::unique_ptr<juce::Component> context;
    Timing timing;
    ProgressTask* task = nullptr;
    juce::String error;
    mutable juce::CriticalSection errorLock;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimRestoreBackupThread)
};
