/*
 * Opens a device on an emulated pedal and checks how its cells are read in the background and how
 * the end of the load is reported. The load runs as a job on the fixture's runner: it asks for one
 * cell, waits for the reply on a manual clock, and goes on to the next. However it ends, the
 * manager gets an entry in opened, whose error is empty on success. Tests therefore set faults
 * before opening and wait until the pedal has the request in question before they advance the
 * clock. The CellLoadingWindow tests do without the fixture and run in real time with the
 * framework's progress window.
 */
#include "LinkFixture.h"

#include "emulator/classic/ClassicPatchImage.h"
#include "zoom/device/WindowProgressRunner.h"
#include "cmn/ui/ToolkitServices.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <numeric>

using namespace link_test;
using kz::emu::ClassicProtocol;

namespace
{
// The device id that the expected messages carry as their fourth byte.
constexpr juce::uint8 g1on = 0x63;

class CellLoading : public LinkFixture
{
protected:
    // A load that failed or was cancelled adds an entry too, so true only means that the load has
    // ended. The error text of the entry tells how.
    bool opened() { return ! manager->opened.empty(); }

    // The time-out is in real milliseconds, unlike the reply waits of the device, which pass only
    // as the manual clock is advanced.
    bool waitOpened (int timeoutMs = 10000)
    {
        return kz::test::waitUntil ([this] { return opened(); }, timeoutMs);
    }

    /** Waits until the pedal has been asked for the cell. */
    bool requested (int cell)
    {
        return kz::test::waitUntil (
            [this, cell]
            {
                return pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                                  [cell] (const juce::MidiMessage& m)
                                                  {
                                                      const auto b = bytesOf (m);
                                                      // The kind of message is checked first because
                                                      // shorter ones, such as the six bytes that switch
                                                      // edit mode, have no eighth byte to read. In a cell
                                                      // request that byte is the cell number.
                                                      return isCellRequest (b) && b[7] == cell;
                                                  }) > 0;
            },
            5000);
    }

    static bool isEditModeOff (const Bytes& b) { return b == Bytes{ 0xF0, 0x52, 0x00, g1on, 0x51, 0xF7 }; }

    // Keeps the order of arrival and any repeats, so comparing the whole list also shows a cell
    // asked for twice or out of turn.
    std::vector<int> requestedCells()
    {
        std::vector<int> cells;
        for (auto& b : toPedal (isCellRequest))
            cells.push_back (b[7]);
        return cells;
    }

    Bytes storedImage (int cell)
    {
        // The bytes are copied while the device lock is held, so the caller can compare them
        // afterwards without it.
        const juce::ScopedLock sl (device->getLock());
        return bytesOf (device->getCellData (cell));
    }

    // Used after a success, a time-out and a cancel alike: each way out of a load has to give back
    // every hold it took on the device.
    void expectIdleAfterRun()
    {
        EXPECT_FALSE (device->isLoadingCells());
        EXPECT_EQ (device->getBusyCount(), 0);
        EXPECT_EQ (device->getControlModeCount(), 0);
    }
};

TEST_F (CellLoading, AHundredCellsAreReadInOrderThenEditModeAndTheTimerRun)
{
    makePedal (PlimModel::G1on, "ZOOM G Series");

    ASSERT_EQ (openDevice (false), "");
    ASSERT_NE (runner->last(), nullptr);
    EXPECT_EQ (runner->last()->job.title, "Loading \"Test Pedal\" data...");
    ASSERT_TRUE (waitOpened());
    // Sampled here because the timer is stopped further down, before this is checked, so that it
    // cannot add to the traffic being compared.
    const bool timerStarted = device->isTimerRunning();

    std::vector<int> expected (100);
    std::iota (expected.begin(), expected.end(), 0);
    EXPECT_EQ (requestedCells(), expected);

    // Loading holds control mode (edit mode off when released), and the completion turns it on again.
    // The pedal is in edit mode from the start of the load, so that is no sign that the two last
    // messages have reached it: wait until the link has delivered everything sent so far.
    device->stopTimer();
    ASSERT_TRUE (ports->waitUntilDelivered());
    EXPECT_TRUE (pedal->isEditMode());
    const auto sent = toPedal();
    // base() points one element past the one the reverse search found. Despite its name,
    // lastRequest is thus the first message after the last cell request.
    const auto lastRequest = std::find_if (sent.rbegin(), sent.rend(), isCellRequest).base();
    // Makes sure that both messages exist before they are read through the iterator.
    ASSERT_GE (sent.end() - lastRequest, 2);
    EXPECT_EQ (lastRequest[0], (Bytes{ 0xF0, 0x52, 0x00, g1on, 0x51, 0xF7 }));
    EXPECT_EQ (lastRequest[1], (Bytes{ 0xF0, 0x52, 0x00, g1on, 0x50, 0xF7 }));

    EXPECT_EQ (manager->opened.size(), 1u);
    EXPECT_EQ (manager->opened[0].device, device);
    EXPECT_EQ (manager->opened[0].error, "");
    EXPECT_TRUE (timerStarted);
    EXPECT_EQ (device->getTimerInterval(), 100);
    EXPECT_TRUE (device->isEditMode());
    expectIdleAfterRun();

    // The cells hold the pedal's images, which have the family's real size.
    const auto realSize = kz::emulator::ClassicPatchImage::emptyPatch (g1on).encode (g1on).size();
    // The first cell, the last one and one in between.
    for (int cell : { 0, 37, 99 })
    {
        EXPECT_EQ (storedImage (cell), bytesOf (pedal->getCellImage (cell))) << cell;
        EXPECT_EQ (storedImage (cell).size(), realSize) << cell;
    }
}

// Open switches edit mode on and hands its hold to the loader. A loader thread that starts only after
// open has returned (a busy machine) must not let the pedal out of edit mode in between.
TEST_F (CellLoading, ThePedalLeavesEditModeOnlyOnceTheLastCellIsRead)
{
    makePedal (PlimModel::G1on, "ZOOM G Series", 5);
    // Holds back the start of the job, so that openDevice returns before the loader has sent
    // anything.
    runner->holdStarts();

    ASSERT_EQ (openDevice (false), "");
    runner->releaseStarts();
    ASSERT_TRUE (waitOpened());
    device->stopTimer();
    ASSERT_TRUE (ports->waitUntilDelivered());

    const Bytes on{ 0xF0, 0x52, 0x00, g1on, 0x50, 0xF7 }, off{ 0xF0, 0x52, 0x00, g1on, 0x51, 0xF7 };
    std::vector<Bytes> sequence;
    // Only the two edit mode messages and the cell requests are kept. A request is shortened to
    // two bytes, so the one for cell 3 becomes { 0x09, 3 }, which keeps the expected list
    // readable.
    for (auto& b : toPedal ([&] (const Bytes& m) { return m == on || m == off || isCellRequest (m); }))
        sequence.push_back (isCellRequest (b) ? Bytes{ 0x09, b[7] } : b);

    // Five cells give eight entries. A single edit mode message too many between the first and the
    // last request would change the list.
    const std::vector<Bytes> expected{ on, { 0x09, 0 }, { 0x09, 1 }, { 0x09, 2 }, { 0x09, 3 }, { 0x09, 4 }, off, on };
    EXPECT_EQ (sequence, expected);
    EXPECT_EQ (manager->opened[0].error, "");
    expectIdleAfterRun();
}

TEST_F (CellLoading, StoredDescriptionsAreAppliedToEveryCellAsItArrives)
{
    makePedal (PlimModel::G1on, "ZOOM G Series");
    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (waitOpened());

    ASSERT_NE (device->descriptions, nullptr);
    std::vector<int> expected (100);
    std::iota (expected.begin(), expected.end(), 0);
    // Equal lists mean that each of the 100 cells had its description applied once, in the order
    // of arrival.
    EXPECT_EQ (device->descriptions->appliedCells(), expected);
}

/** Records the open steps the devices report, while it lives. */
struct OpenSteps
{
    OpenSteps()
    {
        // The watcher is set for the whole class, not for one device, and it captures this object.
        // Only one OpenSteps should therefore live at a time, and it must not be moved while it
        // does.
        PlimHrdwDevice::setOpenStepWatcher (
            [this] (const PlimHrdwDevice&, PlimHrdwDevice::OpenStep step)
            {
                const std::lock_guard<std::mutex> guard (lock);
                steps.push_back (step);
            });
    }
    // Without this the class would keep calling into a destroyed object.
    ~OpenSteps() { PlimHrdwDevice::setOpenStepWatcher (nullptr); }

    // Returns a copy made under the lock, since the load may report a step while the test is
    // reading.
    std::vector<PlimHrdwDevice::OpenStep> get()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return steps;
    }

    std::mutex lock;
    std::vector<PlimHrdwDevice::OpenStep> steps;
};

TEST_F (CellLoading, AnOpenReportsItsStepsInOrderAndTheCellsOnlyOnceAllAreRead)
{
    using Step = PlimHrdwDevice::OpenStep;
    makePedal (PlimModel::G1on, "ZOOM G Series", 5);
    OpenSteps steps;

    ASSERT_EQ (openDevice (true), "");
    // Checked before the second open, so that steps reported by the identification alone could not
    // be mistaken for those of the full open.
    EXPECT_TRUE (steps.get().empty()) << "an identification alone is no open";

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (waitOpened());
    EXPECT_EQ (steps.get(), (std::vector<Step>{ Step::identified, Step::informationRead, Step::effectFactoryBuilt,
                                                Step::cellsRead }));
}

TEST_F (CellLoading, ALoadThatFailsReportsNoCellsRead)
{
    using Step = PlimHrdwDevice::OpenStep;
    makePedal (PlimModel::G1on, "ZOOM G Series", 5);
    pedal->setDropCellReply (3);
    OpenSteps steps;

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (requested (3));
    // The clock is advanced only once cell 3 has been requested. Time that passes before the
    // request does not count towards its reply wait.
    clock->advance (2000);
    ASSERT_TRUE (waitOpened());
    // Cells 0 to 2 did arrive, but cellsRead stands for the complete set and is left out.
    EXPECT_EQ (steps.get(), (std::vector<Step>{ Step::identified, Step::informationRead, Step::effectFactoryBuilt }));
}

TEST_F (CellLoading, AMissingReplyEndsTheLoadAfter2000MsWithTheReadError)
{
    makePedal (PlimModel::G1on, "ZOOM G Series");
    pedal->setDropCellReply (37);

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (requested (37));
    const auto askedAt = clock->now();

    // The wait is approached in two steps: at 1900 ms the load has to be still waiting, and the
    // further 100 ms bring it to the limit of 2000.
    clock->advance (1900);
    // Gives an early end some real time to show itself, as it would reach the manager from another
    // thread.
    kz::test::pump (100);
    EXPECT_FALSE (opened()) << "still waiting before 2000 ms";

    clock->advance (100);
    ASSERT_TRUE (waitOpened());

    EXPECT_EQ (manager->opened[0].error, "Unable to read \"Test Pedal\" presets");
    EXPECT_GE (clock->now() - askedAt, 2000u);
    EXPECT_EQ (requestedCells().back(), 37) << "no request after the missing reply";
    EXPECT_FALSE (device->isConnected());
    EXPECT_FALSE (device->isTimerRunning());
    expectIdleAfterRun();
}

// A loader thread held up between sending a request and starting to wait (a busy machine) still
// times out 2000 ms after the request.
TEST_F (CellLoading, TheReplyWaitCountsFromTheRequestHoweverLateTheLoaderStartsWaiting)
{
    makePedal (PlimModel::G1on, "ZOOM G Series", 3);
    pedal->setDropCellReply (1);
    std::promise<void> resume;
    // The future is shared so that the lambda holding it can be copied, which a plain future would
    // not allow.
    device->afterRequest = [held = resume.get_future().share()] (int cell)
    {
        // Stops the loader after the request for cell 1 has gone out and before it begins to wait
        // for the reply.
        if (cell == 1)
            held.wait();
    };

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (requested (1));
    // The whole 2000 ms pass while the loader is still held. Once resumed it has to find its time
    // used up; if it counted from the start of its own wait, it would need another 2000 ms that
    // nobody gives it.
    clock->advance (2000);
    resume.set_value();

    // The outcome is kept and asserted only after the loader has been helped to its end.
    const bool ended = waitOpened();
    if (! ended)
    {
        // Lets the loader end, so that the test fails instead of hanging.
        clock->advance (2000);
        waitOpened();
    }
    ASSERT_TRUE (ended) << "the time-out must count from the request";
    EXPECT_EQ (manager->opened[0].error, "Unable to read \"Test Pedal\" presets");
    EXPECT_EQ (requestedCells().back(), 1);
}

TEST_F (CellLoading, CancelEndsTheWaitWithinASliceAndClosesTheDevice)
{
    makePedal (PlimModel::G1on, "ZOOM G Series");
    pedal->setDropCellReply (37);

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (requested (37));
    ASSERT_TRUE (kz::test::waitUntil (
        [this]
        {
            const auto job = runner->last();
            // With 100 cells, a progress above 0.36 shows that the worker has got beyond cell 36,
            // so the cancel falls while it is busy with cell 37.
            return job != nullptr && job->progress.load() > 0.36;
        },
        2000));
    const auto askedAt = clock->now();

    // The cancel comes before the advance: when the slice runs out, the worker looks for a cancel
    // and has to find it already there.
    runner->cancel();
    clock->advance (PlimHrdwDevice::LoadDeviceDataThread::waitSliceMs);
    ASSERT_TRUE (kz::test::waitUntil (
        [this]
        {
            const auto job = runner->last();
            return job != nullptr && job->finished.load();
        },
        2000))
        << "the worker must notice the cancel after one slice, not sit out the reply wait";
    ASSERT_TRUE (waitOpened());

    // Only one slice of clock time has passed since the request, so the load cannot have ended by
    // the reply time-out.
    EXPECT_LT (clock->now() - askedAt, (juce::uint32)PlimHrdwDevice::LoadDeviceDataThread::replyWaitMs);
    // The runner has to allow a cancelled worker at least one full reply wait to end by itself.
    EXPECT_GE (runner->last()->job.cancelTimeOutMs, PlimHrdwDevice::LoadDeviceDataThread::replyWaitMs);
    EXPECT_EQ (manager->opened[0].error, " Reading \"Test Pedal\": canceled by user");
    EXPECT_FALSE (device->isConnected());
    EXPECT_EQ (requestedCells().back(), 37);
    expectIdleAfterRun();
}

TEST_F (CellLoading, AStrayReplyDoesNotEndTheWaitForTheCellAskedFor)
{
    makePedal (PlimModel::G1on, "ZOOM G Series", 12);
    // The pedal keeps back its own reply for cell 10, so the test decides which reply comes and
    // when.
    pedal->setDropCellReply (10);

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (requested (10));

    // A reply for another cell comes while cell 10 is awaited.
    pedal->reply (ClassicProtocol::makeCellDump (g1on, 3, pedal->getCellImage (3)));
    // Leaves time for a wrong reaction to show: if the stray reply were accepted, a request for
    // cell 11 would follow.
    kz::test::pump (100);
    EXPECT_EQ (requestedCells().back(), 10);
    EXPECT_FALSE (opened());

    // Then the awaited reply.
    pedal->reply (ClassicProtocol::makeCellDump (g1on, 10, pedal->getCellImage (10)));
    ASSERT_TRUE (waitOpened());

    EXPECT_EQ (manager->opened[0].error, "");
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_EQ (storedImage (cell), bytesOf (pedal->getCellImage (cell))) << cell;
}

// No cell means no reply to wait for, so the load ends without the clock being advanced, and the
// timer starts as after any other successful load.
TEST_F (CellLoading, ADeviceWithoutCellsCompletesAtOnce)
{
    makePedal (PlimModel::G1on, "ZOOM G Series", 0);

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (waitOpened (2000));

    EXPECT_EQ (manager->opened[0].error, "");
    EXPECT_TRUE (requestedCells().empty());
    EXPECT_TRUE (device->isTimerRunning());
}

TEST_F (CellLoading, AFailedFamilyRequestEndsTheLoadWithTheReadError)
{
    makePedal (PlimModel::G1on, "ZOOM G Series", 10);
    // The request for cell 4 still reaches the pedal but is reported as failed. The load then ends
    // without sitting out a reply wait, as the clock is never advanced here.
    device->failRequestAt = 4;

    ASSERT_EQ (openDevice (false), "");
    ASSERT_TRUE (waitOpened());

    EXPECT_EQ (manager->opened[0].error, "Unable to read \"Test Pedal\" presets");
    // Closing ends with edit mode off; once the pedal has it, every request before it has arrived too.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! toPedal (isEditModeOff).empty(); }, 5000));
    EXPECT_EQ (requestedCells().back(), 4);
    EXPECT_FALSE (device->isConnected());
}

TEST_F (CellLoading, AnUnnamedDeviceUsesItsPortNameInTitleAndTexts)
{
    deviceName = "";
    makePedal (PlimModel::G1on, "ZOOM G Series", 3);
    pedal->setDropCellReply (1);

    ASSERT_EQ (openDevice (false), "");
    EXPECT_EQ (runner->last()->job.title, "Loading \"ZOOM G Series\" data...");
    ASSERT_TRUE (requested (1));
    clock->advance (2000);
    ASSERT_TRUE (waitOpened());
    EXPECT_EQ (manager->opened[0].error, "Unable to read \"ZOOM G Series\" presets");
}

//==============================================================================
// Real time, with the framework's progress window.

TEST (CellLoadingWindow, TheWindowRunsTheLoadAndCompletesOnTheMessageThread)
{
    // Takes away a runner set by an earlier test, so that the load uses the default one and its
    // window.
    ProgressRunner::set (nullptr);
    auto ports = std::make_shared<VirtualMidiPortSystem>();
    auto manager = std::make_shared<RecordingManager>();
    kz::emu::PedalEmulator pedal (*ports, kz::emu::PedalSetup::forModel (PlimModel::Ms50g, "ZOOM MS Series"));
    pedal.addProtocol (std::make_unique<ClassicProtocol>());
    auto device = std::make_shared<TestDevice> (manager.get(), 0x58, "Real Pedal", 8);
    device->setPortSystem (ports);

    const auto index = ports->getInputNames().indexOf ("ZOOM MS Series");
    // The input and the output are looked up separately because a port need not have the same
    // index in both lists.
    ASSERT_EQ (device->open (ports->getOutputNames().indexOf ("ZOOM MS Series"), index, false), "");
    // The window is up as soon as open returns, while the load is still to complete on this same
    // message thread.
    EXPECT_NE (dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()), nullptr);

    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! manager->opened.empty(); }, 10000));
    EXPECT_EQ (manager->opened[0].error, "");
    EXPECT_TRUE (device->isTimerRunning());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    device->close();
}

TEST (CellLoadingWindow, TheCancelButtonEndsAWorkerThatWaitsInSlices)
{
    std::atomic<bool> ended{ false };
    std::atomic<int> completions{ 0 };
    bool cancelled = false;

    ProgressRunner::Job job;
    job.title = "Slices";
    job.cancelTimeOutMs = 2000;
    job.run = [&] (ProgressTask& task)
    {
        // Nothing signals this event, so each wait is simply a pause of one slice between two
        // looks at shouldExit.
        juce::WaitableEvent never;
        while (! task.shouldExit())
            never.wait (PlimHrdwDevice::LoadDeviceDataThread::waitSliceMs);
        // Reached only when the loop is left in the normal way. A thread that was killed would
        // leave it false.
        ended = true;
    };
    job.completion = [&] (bool wasCancelled)
    {
        // Written before the counter is raised, because the test reads it as soon as the counter
        // is 1.
        cancelled = wasCancelled;
        ++completions;
    };

    WindowProgressRunner().launch (std::move (job));
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Slices");

    juce::Button* cancelButton = nullptr;
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancelButton = button;
    ASSERT_NE (cancelButton, nullptr);
    // Lets the window appear and the worker start before the button is pressed.
    kz::test::pump (50);
    // The click is posted as a message, so it takes effect only while the wait below runs the
    // message loop.
    cancelButton->triggerClick();

    ASSERT_TRUE (kz::test::waitUntil ([&] { return completions.load() == 1; }, 3000));
    EXPECT_TRUE (cancelled);
    EXPECT_TRUE (ended) << "the worker ended by itself, not killed";
}
TEST (CellLoadingWindow, TellsTheEndOfTheWorkAtOnceRatherThanAtItsNextLook)
{
    // The framework's window looks at its worker every 100 ms: work ending just after a look would be told
    // about up to a whole period later, and every pedal open would wait for it. Work ending at points spread
    // over that period is told about at once each time.
    for (int endAfterMs = 0; endAfterMs < 100; endAfterMs += 15)
    {
        SCOPED_TRACE (endAfterMs);
        juce::WaitableEvent release;
        std::atomic<juce::uint32> endedAt{ 0 }, completedAt{ 0 };
        std::atomic<int> completions{ 0 };
        // Starts as true, so that the check for false below also proves that the completion has
        // set it.
        bool cancelled = true;

        ProgressRunner::Job job;
        job.title = "Quick";
        job.run = [&] (ProgressTask&)
        {
            release.wait (5000);
            endedAt = juce::Time::getMillisecondCounter();
        };
        job.completion = [&] (bool wasCancelled)
        {
            completedAt = juce::Time::getMillisecondCounter();
            cancelled = wasCancelled;
            ++completions;
        };

        WindowProgressRunner().launch (std::move (job));
        kz::test::pump (endAfterMs);
        release.signal();

        ASSERT_TRUE (kz::test::waitUntil ([&] { return completions.load() == 1; }, 3000));
        EXPECT_FALSE (cancelled);
        // With looks 100 ms apart, seven end points spread over the period could not all stay
        // below 40 ms, so passing each time shows that the window does not wait for its next look.
        EXPECT_LT (completedAt.load() - endedAt.load(), 40u);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the window is gone";
        // Longer than one period of 100 ms, so a second report made at the next look would be
        // counted.
        kz::test::pump (120);
        EXPECT_EQ (completions.load(), 1) << "told once";
    }
}

TEST (CellLoadingWindow, OpensOverTheMainWindowWhenNoWindowIsActive)
{
    // The main window away from the middle of the screen, and no window of the program active (right after a
    // box closed, say): the progress window still opens over the main window.
    ToolkitServices services;
    juce::Component mainWindow;
    // Covers x from 40 to 640 and y from 50 to 450. On a screen of 1920 by 1080 the centre, at 960
    // and 540, lies outside.
    mainWindow.setBounds (40, 50, 600, 400);
    mainWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    mainWindow.setVisible (true);
    services.mainWindow = &mainWindow;
    ASSERT_TRUE (kz::test::waitUntil ([&] { return mainWindow.isShowing(); }, 30000));
    ASSERT_EQ (juce::TopLevelWindow::getActiveTopLevelWindow(), nullptr);
    // A precondition of the test: if the main window covered the middle of the screen, a progress
    // window centred on the screen would pass as well.
    ASSERT_FALSE (mainWindow.getScreenBounds().contains (mainWindow.getParentMonitorArea().getCentre()));

    juce::WaitableEvent release;
    std::atomic<bool> completed{ false };
    ProgressRunner::Job job;
    job.title = "Moving patch...";
    job.canCancel = false;
    // Keeps the window open until its position has been checked. The limit of 5 s ends the work
    // even if an assertion leaves the test early.
    job.run = [&] (ProgressTask&) { release.wait (5000); };
    job.completion = [&] (bool) { completed = true; };
    WindowProgressRunner().launch (std::move (job));

    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    kz::test::pump (50);
    EXPECT_TRUE (mainWindow.getScreenBounds().contains (window->getScreenBounds()))
        << "the progress window at " << window->getScreenBounds().toString() << ", the main window at "
        << mainWindow.getScreenBounds().toString();

    release.signal();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return completed.load(); }, 30000));
}
} // namespace
