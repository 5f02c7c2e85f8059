#include "zoom/device/PlimRestoreBackupThread.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/UncuttableStep.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"

namespace
{
constexpr int zxnFamilyId = 0x6E;
/** Pauses are taken in slices of at most this length so that a cancel is seen soon. */
constexpr int pauseSliceMs = 10;
} // namespace

PlimRestoreBackupThread::Timing PlimRestoreBackupThread::getTiming (int familyId)
{
    if (familyId == zxnFamilyId)
        return { 5, 10, 2, 1000, 25, true };

    return { 50, 100, 25, 1000, 250, false };
}

PlimRestoreBackupThread::PlimRestoreBackupThread (std::shared_ptr<PlimDevice> deviceToUse,
                                                  std::vector<std::shared_ptr<PlimPresetInfo>> presetsToWrite,
                                                  const cmn::FileURL& backupFile,
                                                  std::unique_ptr<juce::Component> requestContext)
    : device (std::move (deviceToUse)),
      presets (std::move (presetsToWrite)),
      file (backupFile),
      context (std::move (requestContext)),
      timing (getTiming (device->getDeviceId()))
{
    device->setRestoring (true);
    device->onRestoreStarted();
}

PlimRestoreBackupThread::~PlimRestoreBackupThread() { finish(); }

void PlimRestoreBackupThread::finish()
{
    if (finished)
        return;

    finished = true;
    device->setRestoring (false);
    device->onRestoreFinished();
    context.reset();
}

juce::String PlimRestoreBackupThread::getTitle() const
{
    return juce::String ("Restoring \"_DEV_\" backup...").replace ("_DEV_", device->getName());
}

juce::String PlimRestoreBackupThread::getError() const
{
    const juce::ScopedLock sl (errorLock);
    return error;
}

void PlimRestoreBackupThread::fail (const juce::String& text)
{
    const juce::ScopedLock sl (errorLock);
    if (error.isEmpty())
        error = text;
}

void PlimRestoreBackupThread::launch (std::shared_ptr<PlimRestoreBackupThread> thread)
{
    ProgressRunner::Job job;
    job.title = thread->getTitle();
    job.cancelTimeOutMs = cancelTimeOutMs;
    job.run = [thread] (ProgressTask& task) { thread->run (task); };
    job.completion = [thread] (bool cancelled) { thread->threadComplete (cancelled); };

    ProgressRunner::get()->launch (std::move (job));
}

bool PlimRestoreBackupThread::pause (int ms)
{
    auto& clock = device->getClock();

    for (int left = ms; left > 0; left -= pauseSliceMs)
    {
        if (task->shouldExit())
            return false;

        clock.sleep (juce::jmin (left, pauseSliceMs));
    }

    return ! task->shouldExit();
}

bool PlimRestoreBackupThread::checkPedal()
{
    if (device->isConnected() && device->arePortsListed())
        return true;

    fail (juce::String ("Device \"_DEVICE_\": connection lost.").replace ("_DEVICE_", device->getName()));
    return false;
}

bool PlimRestoreBackupThread::waitForCell (int cell)
{
    int polled = 0;
    int reRequests = 0;
    bool asked = false;

    while (device->getCurrentCell() != cell)
    {
        // The run holds the device busy, which keeps its timer from polling the pedal's cell: a pedal that
        // does not report a selection by itself (the classic ones) is asked once at once, instead of only
        // after the re-request wait, which would make every cell last more than a second.
        if (! asked)
        {
            asked = true;
            device->requestCurrentCellIndex (true);
        }

        if (! pause (timing.pollIntervalMs) || ! checkPedal())
            return false;

        polled += timing.pollIntervalMs;

        if (polled <= timing.reRequestAfterMs)
            continue;

        // A pedal that never reports the cell must not keep the restore waiting for ever.
        if (++reRequests > maxReRequests)
        {
            fail ("Device response timeout");
            return false;
        }

        device->requestCurrentCellIndex (true);
        if (! pause (timing.reRequestPauseMs))
            return false;

        device->selectCell (cell, true);
        polled = 0;
    }

    return true;
}

void PlimRestoreBackupThread::run (ProgressTask& progress)
{
    task = &progress;
    auto& d = *device;

    d.markBulkTransfer (false);
    PlimDevice::BulkTransferGuard bulk (d);
    bulk.arm();

    // Every family is held busy, so that the device timer cannot declare the pedal lost under the run.
    const PlimDevice::BusyGuard busy (d);

    d.setEditMode (true);

    std::unique_ptr<PlimDevice::ControlModeGuard> control;
    if (timing.holdControlMode)
        control = std::make_unique<PlimDevice::ControlModeGuard> (d);

    if (! pause (timing.firstCellPauseMs))
        return;

    const auto count = presets.size();

    for (size_t k = 0; k < count; ++k)
    {
        progress.setProgressValue ((double)k / (double)count);

        if (progress.shouldExit() || ! checkPedal())
            return;

        const auto& record = presets[k];
        const auto cell = record->getCellIndex();

        if (juce::isPositiveAndBelow (cell, d.getNumCells()))
        {
            if (cell != d.getCurrentCell())
            {
                d.selectCell (cell, true);
                if (! pause (timing.stepPauseMs))
                    return;
            }

            if (! waitForCell (cell))
                return;

            {
                const juce::ScopedLock sl (d.getLock());
                d.setCellData (cell, record->getRawData());
                d.setPresetDescription (cell, record->getDescription());
            }

            // Loading and storing may wait for the pedal for seconds: never with the device lock
            // held, so that the interface and the pedal's own requests are not held up behind it.
            d.loadPresetToEditBuffer (true, record->getRawData());

            if (! pause (timing.stepPauseMs))
                return;

            {
                // A forced end of the program waits for the store of the cell under way.
                const cmn::UncuttableStep cellStore;
                d.storeCurrentCell (true);
            }
            const auto storeError = d.getLastStoreError();

            // A cell the pedal refused must not end in "successfully restored".
            if (storeError.isNotEmpty())
            {
                fail (storeError);
                return;
            }
        }

        if (! pause (timing.stepPauseMs))
            return;
    }
}

void PlimRestoreBackupThread::threadComplete (bool userPressedCancel)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* app = cmn::AppServices::get();
    const auto failure = getError();

    if (app != nullptr)
    {
        if (userPressedCancel)
            app->showInfoMessage (
                juce::String ("Reading \"_DEVICE_\": canceled by user").replace ("_DEVICE_", device->getName()));
        else if (failure.isNotEmpty())
            app->showErrorMessage (failure);
        else
            app->showInfoMessage (juce::String ("The backup \"_FILE_NAME_\" is successfully restored.")
                                      .replace ("_FILE_NAME_", file.getFileNameWithoutExtension()));
    }

    finish();
}
