/*
 * Restores a backup file onto a fake pedal and checks what the user is told, what the device is
 * asked to do and what is left behind. The fixture writes a backup through the file manager and
 * then asks the same manager to restore it. Refused requests end inside that call, while accepted
 * ones start a job on the runner, whose calls to the device are recorded in order. Hooks and
 * faults are set on the device before the request, and results are read once the runner reports
 * the completion. Time comes from a manual clock, so pauses can be compared exactly.
 */
#include "FilesFixture.h"

#include "cmn/core/UncuttableStep.h"

#include "zoom/device/ManualDeviceClock.h"
#include "zoom/device/PlimRestoreBackupThread.h"

using namespace files_test;

namespace
{
/** A restore context that tells when it is destroyed. */
struct Context : juce::Component
{
    // Held by reference, so the counter has to outlive every context handed to the file manager.
    explicit Context (std::atomic<int>& counter)
        : destroyed (counter)
    {
    }
    ~Context() override { ++destroyed; }
    std::atomic<int>& destroyed;
};

class Restore : public FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The pauses of a run are counted on this clock, which lets a test compare the length of a
        // run to the exact millisecond.
        device->setClock (clock);
        pair = ports->addPair ("FAKE PEDAL");
        device->plugInto (ports, "FAKE PEDAL");
    }

    PlimFileManager& files() { return *device->getFileManager(); }

    /** A backup of cells 0 .. n - 1 (or in the given order) of the device's family. */
    juce::File writeBackup (int n, std::vector<int> order = {}, int deviceId = 0x63)
    {
        // An empty order stands for 0 .. n - 1. With an explicit order n is ignored and the number
        // of records is the length of the order, so the out-of-order case lists ten cells to get
        // past the check on the count.
        if (order.empty())
            for (int i = 0; i < n; ++i)
                order.push_back (i);

        PlimFileManager::Presets presets;
        for (auto cell : order)
        {
            auto record = std::make_shared<PlimPresetInfo>();
            record->setDeviceId (deviceId);
            record->setCellIndex (cell);
            record->setDescription ("restored " + juce::String (cell));
            // The tests that read the cells back compute patchBytes (cell, 77) again, so both
            // places have to use the same arguments.
            record->setRawData (rawOf (patchBytes (cell, 77)));
            presets.push_back (record);
        }
        const auto target = file ("backup.G1on_Backup");
        // An empty text means that the file was written. This is an EXPECT because an ASSERT can
        // only be used in a function that returns void.
        EXPECT_EQ (files().writePatchFile (cmn::FileURL (target), presets), "");
        return target;
    }

    // The answer is set before the call because the question is asked from within restoreBackup. 1
    // lets the restore go on and 0 cancels it.
    void request (const juce::File& backup, int answer = 1)
    {
        boxes->answer = answer;
        files().restoreBackup (std::make_unique<Context> (destroyed), cmn::FileURL (backup));
    }

    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock>();
    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<VirtualMidiPortSystem::Pair> pair;
    std::atomic<int> destroyed{ 0 };
    const juce::String question = "All existing \"Zoom G1on\" presets will be overwritten. Do you want to continue?";
};
} // namespace

// The whole request is settled inside the call, so there is no completion to wait for. Whatever
// the reason for the refusal, the context is destroyed exactly once.
TEST_F (Restore, RefusedRequestsEndWithTheirTextAndWriteNothing)
{
    const struct
    {
        const char* what;
        int answer;
        int records;
        std::vector<int> order;
        int deviceId;
        const char* error; // nullptr: nothing after the question
    } cases[] = {
        { "cancelled question", 0, 10, {}, 0x63, nullptr },
        { "too few records", 1, 9, {}, 0x63, "Invalid backup file: wrong number of patches" },
        { "too many records", 1, 11, {}, 0x63, "Invalid backup file: wrong number of patches" },
        { "out of order",
          1,
          10,
          { 0, 2, 1, 3, 4, 5, 6, 7, 8, 9 },
          0x63,
          "Invalid backup file: wrong order of patches" },
        { "another device", 1, 10, {}, 0x58, "Invalid device type: current 0x58" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The texts and the counter are reset for each case. The runs and the device calls are
        // not, because they have to stay empty across all the cases.
        boxes->requests.clear();
        destroyed = 0;
        const auto backup = writeBackup (c.records, c.order, c.deviceId);
        request (backup, c.answer);

        juce::StringArray expected{ question };
        if (c.error != nullptr)
            expected.add (c.error);
        EXPECT_EQ (shownTexts(), expected);
        EXPECT_EQ (destroyed.load(), 1);
        EXPECT_FALSE (files().hasRestoreContext());
        EXPECT_TRUE (runner->runs.empty());
        EXPECT_TRUE (device->getCalls().empty());
        // A file becomes a recent one once the question is accepted, even if its content is then
        // refused. The cancelled case has to stay first in the table: all cases write the same
        // file name, so after an accepted case the path would already be in the list.
        EXPECT_EQ (app().getRecentFiles ("backup").contains (backup.getFullPathName()), c.error != nullptr);
    }

    // No file given: the open dialog asks for a backup; cancelling it ends the request.
    destroyed = 0;
    dialogs->answer = {};
    files().restoreBackup (std::make_unique<Context> (destroyed), {});
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_TRUE (dialogs->requests[0].forOpening);
    EXPECT_EQ (dialogs->requests[0].filters, "Zoom G1on Backup Files|*.G1on_Backup||");
    EXPECT_EQ (destroyed.load(), 1);
}

TEST_F (Restore, CellsAreSelectedWrittenLoadedAndStoredInOrder)
{
    const auto backup = writeBackup (10);
    // With cell 0 current the run needs no select for it. The expected list is then 2 opening
    // calls, 9 selects, 10 times 3 steps and 1 closing call, 42 in all.
    device->current = 0;

    std::vector<int> busyDuringLoads;
    std::atomic<bool> restoringSeen{ false };
    device->onCall = [&] (const FakeDevice::Call& call)
    {
        if (call.what == "load")
        {
            busyDuringLoads.push_back (device->getBusyCount());
            // Each load overwrites the flag, so after the run it holds what was seen at the last
            // cell.
            restoringSeen = device->isRestoring();
        }
    };

    request (backup);
    ASSERT_TRUE (runner->waitForCompletion());
    EXPECT_EQ (runner->runs[0]->job.title, ""); // the job is released after the completion
    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "The backup \"backup\" is successfully restored." }));

    // Bracket, edit mode, then per cell: select (unless current), data, load, store.
    std::vector<juce::String> expected{ "bulk", "edit" };
    for (int cell = 0; cell < 10; ++cell)
    {
        if (cell != 0)
            expected.push_back ("select");
        for (auto* step : { "data", "load", "store" })
            expected.push_back (step);
    }
    expected.push_back ("bulk");
    EXPECT_EQ (device->callNames(), expected);

    for (const auto& call : device->getCalls())
        if (call.what != "bulk" && call.what != "edit")
        {
            EXPECT_TRUE (call.immediate) << call.what;
        }

    for (int cell = 0; cell < 10; ++cell)
    {
        EXPECT_EQ (bytesOf (device->getCellData (cell)), patchBytes (cell, 77));
        EXPECT_EQ (device->getPresetDescription (cell), "restored " + juce::String (cell));
    }

    // The classic pedal is held busy too; the restoring flag is set for the run only.
    EXPECT_EQ (busyDuringLoads, std::vector<int> (10, 1));
    EXPECT_TRUE (restoringSeen.load());
    EXPECT_FALSE (device->isRestoring());
    EXPECT_EQ (device->getBusyCount(), 0);
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_EQ (app().getRecentFiles ("backup")[0], backup.getFullPathName());

    std::vector<double> progress;
    {
        // The list is copied under the run's mutex, and the checks below work on the copy without
        // holding it.
        const std::lock_guard<std::mutex> l (runner->runs[0]->mutex);
        progress = runner->runs[0]->progress;
    }
    ASSERT_EQ (progress.size(), 10u);
    // There is one report per cell, and the last one is 9 / 10 for cell 9. The list ends there,
    // without a report of 1.0.
    EXPECT_DOUBLE_EQ (progress.back(), 0.9);
}

TEST_F (Restore, TimingAndControlModeByFamily)
{
    const auto zxn = PlimRestoreBackupThread::getTiming (0x6E);
    const auto classic = PlimRestoreBackupThread::getTiming (0x58);
    EXPECT_EQ ((std::vector<int>{ zxn.stepPauseMs, zxn.firstCellPauseMs, zxn.pollIntervalMs, zxn.reRequestAfterMs,
                                  zxn.reRequestPauseMs }),
               (std::vector<int>{ 5, 10, 2, 1000, 25 }));
    EXPECT_EQ ((std::vector<int>{ classic.stepPauseMs, classic.firstCellPauseMs, classic.pollIntervalMs,
                                  classic.reRequestAfterMs, classic.reRequestPauseMs }),
               (std::vector<int>{ 50, 100, 25, 1000, 250 }));
    EXPECT_TRUE (zxn.holdControlMode);
    EXPECT_FALSE (classic.holdControlMode);

    // A classic run of ten cells pauses 100 ms first, then three steps of 50 ms per cell.
    const auto start = clock->now();
    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());
    // The sum is 100 + 1500 - 50 = 1550 ms. The comparison is exact, so one more wait on this
    // clock anywhere in the run would fail it.
    EXPECT_EQ (clock->now() - start, 100u + 10u * 150u - 50u); // cell 0 is current: no select pause
    const auto classicNames = device->callNames();
    EXPECT_EQ (std::count (classicNames.begin(), classicNames.end(), "control"), 0);

    // A ZxN pedal holds control mode for the run.
    device->identify (0x6E, 2, "2.10");
    // Cleared after the change of family, so that the positions checked below count from the start
    // of the second run.
    device->clearCalls();
    boxes->requests.clear();
    device->factory->convertibleId = -1;
    request (writeBackup (10, {}, 0x6E));
    // The argument is 2 because one run has already completed in this test.
    ASSERT_TRUE (runner->waitForCompletion (2));
    const auto names = device->callNames();
    // Guards the two index accesses below, which would otherwise read outside the list if the run
    // ended early.
    ASSERT_GE (names.size(), 4u);
    // Control mode is taken after the two opening calls and given back just before the last call,
    // so it spans all the cells.
    EXPECT_EQ (names[2], "control");
    EXPECT_EQ (names[names.size() - 2], "control");
}

TEST_F (Restore, APedalThatNeverReportsTheCellEndsTheRunWithAnError)
{
    device->reportsSelection = false;
    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());

    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "Device response timeout" }));
    const auto names = device->callNames();
    // Asked once at once, then once after each re-request wait.
    EXPECT_EQ (std::count (names.begin(), names.end(), "request"), PlimRestoreBackupThread::maxReRequests + 1);
    // The select is sent again with each re-request, so both counts are the same. All of them are
    // for cell 1, where the run gives up.
    EXPECT_EQ (std::count (names.begin(), names.end(), "select"), PlimRestoreBackupThread::maxReRequests + 1);
    EXPECT_EQ (std::count (names.begin(), names.end(), "store"), 1); // cell 0 was current
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_FALSE (device->isRestoring());
}

TEST_F (Restore, APedalThatTellsItsCellOnlyWhenAskedIsAskedAtOnce)
{
    // As a classic pedal: a program change from the program is not answered; a request for the cell is.
    device->reportsSelection = false;
    device->reportsOnRequest = true;
    device->current = 0;
    const auto start = clock->now();
    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());

    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "The backup \"backup\" is successfully restored." }));
    const auto names = device->callNames();
    // Ten cells less cell 0, which is current and is neither selected nor asked for.
    EXPECT_EQ (std::count (names.begin(), names.end(), "request"), 9) << "one question per selected cell";
    EXPECT_EQ (std::count (names.begin(), names.end(), "store"), 10);
    // The re-request comes after 1000 ms, so nine cells waiting for it would take more than 9000
    // ms. The pauses of the run alone come to 1550 ms, which leaves room for some polling below
    // the limit.
    EXPECT_LT (clock->now() - start, 3000u) << "no cell waits for the re-request";
}

TEST_F (Restore, ACellThePedalRefusesToStoreEndsTheRunWithItsError)
{
    device->refuseStoreAt = 3;
    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());

    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "Device error: write failed" }));
    const auto names = device->callNames();
    // The refused store is counted too: cells 0, 1 and 2 are stored, and the attempt at cell 3 is
    // the fourth.
    EXPECT_EQ (std::count (names.begin(), names.end(), "store"), 4) << "nothing after the refused cell";
    EXPECT_FALSE (device->isRestoring());
}

TEST_F (Restore, CancelBetweenWriteAndStore)
{
    device->onCall = [&] (const FakeDevice::Call& call)
    {
        // Cancelling from within the load call places the cancel exactly between the load and the
        // store of cell 2, whatever the timing of the threads.
        if (call.what == "load" && call.cell == 2)
            runner->cancel();
    };

    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());

    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "Reading \"Zoom G1on\": canceled by user" }));
    auto names = device->callNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), "store"), 2);
    // The closing call is sent after a cancel as well, so the bracket opened at the start of the
    // run is not left open.
    EXPECT_EQ (names.back(), "bulk");
    EXPECT_EQ (names[names.size() - 2], "load"); // cell 2 loaded but not stored
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_FALSE (device->isRestoring());
    EXPECT_TRUE (device->isEditMode()); // edit mode stays on
}

TEST_F (Restore, EachCellsStoreIsOneStepThatAForcedEndOfTheProgramWaitsFor)
{
    std::atomic<int> storesInStep{ 0 }, storesOutside{ 0 }, loadsInStep{ 0 };
    device->current = 0;
    device->onCall = [&] (const FakeDevice::Call& call)
    {
        // Read inside the device call itself, so it tells whether a step is under way at that very
        // moment.
        const bool inStep = cmn::UncuttableStep::isAnyUnderWay();
        if (call.what == "store")
            ++(inStep ? storesInStep : storesOutside);
        else if (inStep)
            ++loadsInStep;
    };

    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());

    EXPECT_EQ (storesInStep.load(), 10);
    EXPECT_EQ (storesOutside.load(), 0);
    EXPECT_EQ (loadsInStep.load(), 0) << "only the stores: the rest of the run may be cut";
    EXPECT_FALSE (cmn::UncuttableStep::isAnyUnderWay());
}

TEST_F (Restore, UnpluggedPedalEndsTheRunWithAMessage)
{
    device->onCall = [&] (const FakeDevice::Call& call)
    {
        // The ports vanish during the store of cell 3. That store is still counted, which gives
        // four, and the loss ends the run before another one.
        if (call.what == "store" && call.cell == 3)
            ports->removePair (pair);
    };

    request (writeBackup (10));
    ASSERT_TRUE (runner->waitForCompletion());
    EXPECT_EQ (shownTexts(), (juce::StringArray{ question, "Device \"Zoom G1on\": connection lost." }));
    auto names = device->callNames();
    EXPECT_EQ (std::count (names.begin(), names.end(), "store"), 4);
    EXPECT_EQ (device->getBusyCount(), 0);
    EXPECT_EQ (destroyed.load(), 1);
}

TEST_F (Restore, TheWorkerKeepsTheDeviceAlive)
{
    std::atomic<bool> loading{ false };
    juce::WaitableEvent goOn;
    device->onCall = [&] (const FakeDevice::Call& call)
    {
        if (call.what == "load" && call.cell == 1)
        {
            loading = true;
            // Blocks the worker in the middle of its run until the test has let go of the device.
            // The limit of 5 s lets the worker go on even if the signal never comes.
            goOn.wait (5000);
        }
    };

    request (writeBackup (10));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return loading.load(); }));
    // A weak pointer watches the device without keeping it alive, so from the reset on only other
    // owners can hold it.
    std::weak_ptr<PlimDevice> weak = device;
    device.reset(); // the owner lets go while the worker runs
    EXPECT_FALSE (weak.expired());
    goOn.signal();
    ASSERT_TRUE (runner->waitForCompletion());
    // Gives messages still pending after the completion the chance to run, as they may hold the
    // last reference to the device.
    kz::test::pump (20);
    EXPECT_TRUE (weak.expired());
}
