/*
 * Loads a device's cells one at a time on a worker and reports the outcome afterwards. Launching
 * takes the device's busy and control-mode holds and passes a job to the runner. The worker
 * requests a cell, waits on the device's event until that cell is marked stored, applies its
 * description and moves on, stopping at the first failure or cancel. The failed flag carries the
 * result to the completion, which either puts the device into use or closes it.
 */
#include "zoom/device/LoadDeviceDataThread.h"

#include "zoom/device/PlimDescManager.h"

#include "zoom/device/PlimRawPresetData.h"

namespace
{
/** Sets the loading flag for its lifetime. */
struct LoadingFlag
{
    explicit LoadingFlag (std::atomic<int>& flagToUse)
        : flag (flagToUse)
    {
        flag.store (1);
    }
    ~LoadingFlag() { flag.store (0); }
    std::atomic<int>& flag;
};
} // namespace

PlimHrdwDevice::LoadDeviceDataThread::LoadDeviceDataThread (const juce::String& nameToUse,
                                                            std::shared_ptr<PlimHrdwDevice> deviceToLoad)
    : name (nameToUse),
      device (std::move (deviceToLoad))
{
}

juce::String PlimHrdwDevice::LoadDeviceDataThread::getTitle() const
{
    return juce::String ("Loading \"_DEV_\" data...").replace ("_DEV_", name);
}

void PlimHrdwDevice::LoadDeviceDataThread::run (ProgressTask& task)
{
    readCells (task);

    // The step is noted only after a full pass; a failed or cancelled run leaves it out.
    if (! failed.load() && ! task.shouldExit())
        device->noteOpenStep (OpenStep::cellsRead);
}

void PlimHrdwDevice::LoadDeviceDataThread::readCells (ProgressTask& task)
{
    auto& d = *device;

    // Released in the reverse order: control mode, the loading flag, the busy guard.
    const BusyGuard busy (d);
    const LoadingFlag loading (d.loadingCells);
    const ControlModeGuard controlMode (d);
    // Let go only now that this thread has its own guards, so the holds overlap and the device is
    // never free in between.
    launchHold.reset();

    failed.store (false);

    for (int cell = 0; cell < d.getNumCells(); ++cell)
    {
        task.setProgressValue ((double)cell / (double)juce::jmax (1, d.getNumCells()));

        // Only the reply for this cell may end the wait: a late or stray reply signalled before the
        // request must not count.
        d.awaitedCell.store (cell);
        d.awaitedCellStored.store (false);
        d.cellDataEvent.reset();

        // The reply wait counts from the request, not from whenever this thread gets to waiting.
        const auto askedAt = d.getClock().now();
        d.handleCellDataRequest (cell, true);

        // A recorded failure ends the load at once instead of waiting out the full reply time.
        if (d.failureCount.load() != 0)
        {
            failed.store (true);
            break;
        }

        const auto result = waitForCell (cell, askedAt, task);
        if (result == WaitResult::timedOut)
        {
            failed.store (true);
            break;
        }

        if (result == WaitResult::stored)
        {
            // The lock covers both fetching the description manager and using it.
            const juce::ScopedLock sl (d.getLock());

            if (const auto& descriptions = d.getDescManager())
                descriptions->applyStoredDescription (cell);
        }

        if (result == WaitResult::cancelled || task.shouldExit())
            break;
    }

    // No cell is awaited any more; every way out of the loop passes here.
    d.awaitedCell.store (-1);
}

PlimHrdwDevice::LoadDeviceDataThread::WaitResult
PlimHrdwDevice::LoadDeviceDataThread::waitForCell (int cell, juce::uint32 start, ProgressTask& task)
{
    auto& d = *device;
    auto& clock = d.getClock();

    const auto holdsData = [&d, cell]
    {
        const juce::ScopedLock sl (d.getLock());
        const auto& data = d.getCellData (cell);
        return data != nullptr && data->getSize() > 0;
    };

    // A pedal slow to answer is given its own time (its identity, then the cell read before, tells it).
    const auto allowed = d.waitForPedal (replyWaitMs);

    for (;;)
    {
        // Both tests are needed: the flag shows that a reply came after this request, and the size
        // check rejects an empty cell. Data left from before the request does not end the wait.
        // Testing this ahead of the time limit lets a reply that arrives during the last slice
        // still count.
        if (d.awaitedCellStored.load() && holdsData())
        {
            d.noteOpeningAnswer (DeviceClock::elapsed (clock.now(), start));
            return WaitResult::stored;
        }

        if (task.shouldExit())
            return WaitResult::cancelled;

        // Unsigned subtraction survives the counter wrapping: from 0xFFFFFF00 to 0x00000100 it
        // gives 512 ms.
        const auto elapsed = (juce::int32) (clock.now() - start);
        if (elapsed >= allowed)
            return WaitResult::timedOut;

        // The last slice is cut to the time left: with 2000 allowed and 1980 elapsed it waits 20
        // ms, not 50. A wake-up proves nothing by itself; the loop tests everything again.
        clock.wait (d.cellDataEvent, juce::jmin (waitSliceMs, allowed - (int)elapsed));
    }
}

void PlimHrdwDevice::LoadDeviceDataThread::threadComplete (bool cancelled)
{
    // Moved out before the call, so it runs at most once and whatever it captured, such as the
    // device, is released on return.
    auto toCall = std::move (completion);
    completion = nullptr;
    if (toCall)
        toCall (cancelled, failed.load());
}

void PlimHrdwDevice::LoadDeviceDataThread::launch (std::shared_ptr<LoadDeviceDataThread> loader, ProgressRunner& runner)
{
    ProgressRunner::Job job;
    job.title = loader->getTitle();
    job.cancelTimeOutMs = cancelTimeOutMs;
    job.run = [loader] (ProgressTask& task) { loader->run (task); };
    job.completion = [loader] (bool cancelled) { loader->threadComplete (cancelled); };
    // Taken before the runner gets the job, since the worker resets this pointer as it begins.
    loader->launchHold = std::make_unique<LaunchHold> (*loader->device);
    runner.launch (std::move (job));
}

PlimHrdwDevice::LoadDeviceDataThread::Completion
PlimHrdwDevice::LoadDeviceDataThread::makeStandardCompletion (const juce::String& name,
                                                              std::shared_ptr<PlimHrdwDevice> device)
{
    return [name, device] (bool cancelled, bool failed)
    {
        const auto withName = [&name] (const juce::String& text) { return text.replace ("_DEVICE_", name); };

        // Cancel is tested first, so a run both cancelled and failed is reported as cancelled.
        if (cancelled)
        {
            device->close();
            device->reportDeviceOpened (device, withName (" Reading \"_DEVICE_\": canceled by user"));
        }
        else if (! failed)
        {
            device->setEditMode (true);
            device->findCurrentCellOnOpen();
            if (! device->isTimerRunning())
                device->startTimer (device->getTimerInterval());
            device->reportDeviceOpened (device, {});
        }
        else
        {
            device->close();
            device->reportDeviceOpened (device, withName ("Unable to read \"_DEVICE_\" presets"));
        }
    };
}
