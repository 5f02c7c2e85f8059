#pragma once

#include "zoom/device/PlimDescManager.h"

#include "support/Bytes.h"
#include "support/TestSupport.h"

#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "zoom/device/LoadDeviceDataThread.h"
#include "zoom/device/ManualDeviceClock.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

namespace link_test
{
using kz::test::Bytes;
using kz::test::bytesOf;

inline juce::MidiMessage message (const Bytes& bytes) { return kz::test::messageOf (bytes); }

/** A description manager that records the cells it was asked to apply. */
class SpyDescManager : public PlimDescManager
{
public:
    explicit SpyDescManager (PlimDevice* d)
        : PlimDescManager (d),
          device (d)
    {
    }

    void applyStoredDescription (int cell) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        applied.push_back (cell);
    }

    std::vector<int> appliedCells()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return applied;
    }

    PlimDevice* device;
    std::mutex mutex;
    std::vector<int> applied;
};

/** A classic-like device: the MIDI device with a number of cells, and a record of which thread ran
    the handlers. */
class TestDevice : public PlimHrdwDevice
{
public:
    TestDevice (PlimDeviceManager* manager, int familyId, const juce::String& name, int cells)
        : PlimHrdwDevice (manager, familyId, name),
          numCells (cells)
    {
    }

    int getNumCells() const override { return numCells.load(); }

    std::shared_ptr<PlimDescManager> createDescManager() override
    {
        auto made = std::make_shared<SpyDescManager> (this);
        descriptions = made;
        return made;
    }

    std::shared_ptr<SpyDescManager> descriptions;

    void handleProgramChange (const juce::MidiMessage& m) override
    {
        recordThread();
        PlimHrdwDevice::handleProgramChange (m);
    }

    void handleParameterChange (const juce::MidiMessage& m) override
    {
        recordThread();
        PlimHrdwDevice::handleParameterChange (m);
    }

    void handleCellDataRequest (int cell, bool immediate) override
    {
        if (cell == failRequestAt.load())
            raiseFailureCount();
        PlimHrdwDevice::handleCellDataRequest (cell, immediate);
        if (afterRequest)
            afterRequest (cell);
    }

    /** Runs on the requesting thread after each cell request has been sent (set it before opening). */
    std::function<void (int cell)> afterRequest;

    std::vector<std::thread::id> handlerThreads()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return threads;
    }

    std::atomic<int> numCells;
    std::atomic<int> failRequestAt{ -1 };

private:
    void recordThread()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        threads.push_back (std::this_thread::get_id());
    }

    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

/** A manager that records what reaches it: opens, and the events of its current device. */
class RecordingManager : public PlimDeviceManager
{
public:
    struct Opened
    {
        std::shared_ptr<PlimDevice> device;
        juce::String error;
    };

    bool rescanDevices() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    juce::String getDeviceFirmware (const juce::String&) override { return {}; }
    void openDevice (int) override {}
    void onDeviceOpened (std::shared_ptr<PlimDevice> device, const juce::String& error) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        opened.push_back ({ device, error });
        if (error.isEmpty())
            currentDevice = device;
    }
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getScanLog() override { return {}; }
    void registerFileTypes() override {}

    void onDeviceLost() override { events.push_back (PlimDevice::deviceLost); }
    void notifyCurrentCellChanged() override
    {
        events.push_back (PlimDevice::currentCellChanged);
        PlimDeviceManager::notifyCurrentCellChanged();
    }
    void notifyParameterChanged() override { events.push_back (PlimDevice::parameterChanged); }

    /** Makes a device the current one, so that its events count. */
    void makeCurrent (std::shared_ptr<PlimDevice> device) { currentDevice = std::move (device); }
    /** Forgets the current device without closing it. */
    void forget() { currentDevice.reset(); }

    std::vector<Opened> opened;
    std::vector<int> events;
};

/** Runs progress jobs on a plain thread with no window; the completion is posted to the message
    thread as the window does. cancel() stands for the user's cancel button. */
class HeadlessProgressRunner : public ProgressRunner
{
public:
    struct Run : public ProgressTask
    {
        bool shouldExit() const override { return exitRequested.load(); }
        void setProgressValue (double p) override
        {
            progress.store (p);
            if (onProgress)
                onProgress (*this);
        }
        void setStatusMessage (const juce::String& text) override
        {
            const std::lock_guard<std::mutex> l (statusMutex);
            statuses.add (text);
        }
        juce::StringArray getStatuses()
        {
            const std::lock_guard<std::mutex> l (statusMutex);
            return statuses;
        }

        Job job;
        /** Called on the worker at each progress report (set from the runner's progressHook at launch). */
        std::function<void (Run&)> onProgress;
        std::mutex statusMutex;
        juce::StringArray statuses;
        std::thread thread;
        std::atomic<bool> exitRequested{ false }, cancelledWhileRunning{ false }, finished{ false }, completed{ false };
        std::atomic<double> progress{ 0.0 };
    };

    ~HeadlessProgressRunner() override
    {
        for (auto& run : runs)
            if (run->thread.joinable())
                run->thread.join();
    }

    void launch (Job job) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        auto run = std::make_shared<Run>();
        run->job = std::move (job);
        run->onProgress = progressHook;
        runs.push_back (run);

        run->thread = std::thread (
            [run, gate = startGate]
            {
                if (gate.valid())
                    gate.wait();
                if (run->job.run)
                    run->job.run (*run);
                run->finished.store (true);
                juce::MessageManager::callAsync (
                    [run]
                    {
                        auto completion = std::move (run->job.completion);
                        run->job.run = nullptr;
                        if (completion)
                            completion (run->cancelledWhileRunning.load());
                        run->completed.store (true);
                    });
            });
    }

    /** Jobs launched from now on start their work only once releaseStarts is called (as a busy
        machine may start a thread late). */
    void holdStarts()
    {
        startPromise = std::promise<void>();
        startGate = startPromise.get_future().share();
    }

    void releaseStarts()
    {
        startPromise.set_value();
        startGate = {};
    }

    /** Presses cancel on the newest job. */
    void cancel()
    {
        auto& run = *runs.back();
        if (! run.finished.load())
            run.cancelledWhileRunning.store (true);
        run.exitRequested.store (true);
    }

    /** Presses cancel on every job still at work and pumps the message loop until every job's completion
        has run; false when one has not within the time. A tear-down calls it before it deletes what the
        completions reach (the device manager). */
    bool cancelAllAndWait (int timeoutMs = 15000)
    {
        for (auto& run : runs)
        {
            if (! run->finished.load())
                run->cancelledWhileRunning.store (true);
            run->exitRequested.store (true);
        }

        return kz::test::waitUntil (
            [this]
            { return std::all_of (runs.begin(), runs.end(), [] (const auto& run) { return run->completed.load(); }); },
            timeoutMs);
    }

    std::shared_ptr<Run> last() const { return runs.empty() ? nullptr : runs.back(); }
    /** True once the newest job has run to its end (false while there is none). */
    bool lastCompleted() const
    {
        const auto run = last();
        return run != nullptr && run->completed.load();
    }

    std::vector<std::shared_ptr<Run>> runs;
    /** Given to each job launched from now on: called on its worker at every progress report, so that a
        test can act at an exact point of the work. */
    std::function<void (Run&)> progressHook;

private:
    std::promise<void> startPromise;
    std::shared_future<void> startGate;
};

/** A classic pedal on virtual ports, a device for it, a recording manager and a headless runner,
    all on one virtual clock. */
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override { ProgressRunner::set (runner); }

    void TearDown() override
    {
        if (device != nullptr)
            device->close();
        kz::test::pump (20);
        ProgressRunner::set (nullptr);
    }

    /** Plugs in a pedal of the model; the device is made for it. */
    void makePedal (PlimModel model, const juce::String& portName, int deviceCells = -1,
                    kz::emu::ClassicProtocol::Options options = familyImages())
    {
        auto setup = kz::emu::PedalSetup::forModel (model, portName);
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup, clock);
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));
        device = std::make_shared<TestDevice> (manager.get(), setup.familyId, deviceName,
                                               deviceCells >= 0 ? deviceCells : setup.numCells);
        device->setPortSystem (ports);
        device->setClock (clock);
    }

    static kz::emu::ClassicProtocol::Options familyImages()
    {
        kz::emu::ClassicProtocol::Options options;
        options.familySizedImages = true;
        return options;
    }

    int inputIndex() { return ports->getInputNames().indexOf (pedal->getSetup().portName); }
    int outputIndex() { return ports->getOutputNames().indexOf (pedal->getSetup().portName); }

    /** Opens the device on the pedal's ports; the clock runs along with real time while open waits. */
    juce::String openDevice (bool identifyOnly)
    {
        clock->setAutoAdvance (true);
        auto error = device->open (outputIndex(), inputIndex(), identifyOnly);
        clock->setAutoAdvance (false);
        return error;
    }

    /** Opens the device and waits until its cells are loaded; true when loading succeeded. */
    bool openAndLoad()
    {
        if (openDevice (false).isNotEmpty())
            return false;
        if (! kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 10000))
            return false;
        device->stopTimer();
        if (manager->opened.back().error.isNotEmpty())
            return false;

        // Let the last messages of the load reach the pedal, so that tests start from a quiet link (the
        // pedal is in edit mode from the start of the load: that alone does not show they arrived).
        return kz::test::settle (*ports, 30) && pedal->isEditMode();
    }

    /** The requests the pedal received that match a predicate. */
    std::vector<Bytes> toPedal (const std::function<bool (const Bytes&)>& predicate = {})
    {
        std::vector<Bytes> result;
        for (auto& m : pedal->getTraffic().getMessages (kz::emu::TrafficLog::Direction::toPedal))
            if (! predicate || predicate (bytesOf (m)))
                result.push_back (bytesOf (m));
        return result;
    }

    static bool isCellRequest (const Bytes& b) { return b.size() == 9 && b[4] == 0x09; }

    /** Waits (pumping) until the pedal has received n messages in all. */
    bool pedalReceived (int n, int timeoutMs = 3000)
    {
        return kz::test::waitUntil ([this, n] { return pedal->getNumReceived() >= n; }, timeoutMs);
    }

    juce::String deviceName = "Test Pedal";
    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock> (100000);
    std::shared_ptr<HeadlessProgressRunner> runner = std::make_shared<HeadlessProgressRunner>();
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    std::shared_ptr<TestDevice> device;
};
} // namespace link_test
