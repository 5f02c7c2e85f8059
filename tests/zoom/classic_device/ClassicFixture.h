/*
 * Shared scaffolding for tests that run classic models without a window or a real pedal.
 * ClassicTest installs a HeadlessRunner as the progress runner before a test, removes it
 * afterwards, and supplies virtual MIDI ports on which makeClassicManager can build a hardware
 * manager. RecordingManager serves tests that need no ports and keeps what devices report in plain
 * lists. Job completions are posted to the message thread, so a test has to pump messages before
 * it sees their effect.
 */
#pragma once

#include "support/Bytes.h"
#include "support/TestSupport.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/classic/ClassicPatchImage.h"
#include "zoom/classic/BaseZoomDevice.h"
#include "zoom/classic/ClassicModels.h"
#include "zoom/classic/ZoomPatchLayout.h"
#include "zoom/device/ManualDeviceClock.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace classic_test
{
/** A device manager over the ports that opens the classic models. */
inline std::shared_ptr<PlimHrdwDeviceManager> makeClassicManager (std::shared_ptr<MidiPortSystem> ports)
{
    auto manager = std::make_shared<PlimHrdwDeviceManager> (std::move (ports));
    // The lambda gets the manager as an argument and captures nothing, so the manager holds no
    // shared pointer to itself through its own factory.
    manager->setModelFactory ([] (PlimHrdwDeviceManager& m, int familyId, int, const juce::String& name)
                              { return zoom::createClassicModel (&m, familyId, name); });
    return manager;
}

using kz::test::Bytes;
using kz::test::bytesOf;
using kz::test::rawOf;

inline juce::File shippedCatalogues() { return juce::File (KZ_SHIPPED_CATALOGUES); }

/** The emulator's own reading of a patch message. */
inline kz::emulator::ClassicPatchImage decodeOnPedalSide (int familyId, const Bytes& message)
{
    return kz::emulator::ClassicPatchImage::decode (familyId, message);
}

/** Runs progress jobs on a plain thread; the completion is posted to the message thread. */
class HeadlessRunner : public ProgressRunner, private ProgressTask
{
public:
    ~HeadlessRunner() override
    {
        // Destroying a joinable std::thread ends the program, so running jobs are waited for here.
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

    void launch (Job job) override
    {
        // Two closures use the job at different times, the worker and the message it posts, so
        // both share ownership of it.
        auto shared = std::make_shared<Job> (std::move (job));
        threads.emplace_back (
            [this, shared]
            {
                if (shared->run)
                    shared->run (*this);
                // Posted after run() has returned. Capturing the job but not the runner lets the
                // message arrive after the runner is gone.
                juce::MessageManager::callAsync (
                    [shared]
                    {
                        if (shared->completion)
                            shared->completion (false);
                    });
            });
    }

private:
    // The runner is itself the task handed to a job. The constant false means jobs run to their
    // own end.
    bool shouldExit() const override { return false; }
    void setProgressValue (double) override {}

    // Filled by launch() and read by the destructor without a lock, so launch from one thread.
    std::vector<std::thread> threads;
};

/** A device manager that records the events its devices post and the opens it is told of. */
class RecordingManager : public PlimDeviceManager
{
public:
    bool rescanDevices() override { return false; }
    juce::StringArray getDeviceNames() override { return {}; }
    juce::String getDeviceFirmware (const juce::String&) override { return {}; }
    void openDevice (int) override {}
    void onDeviceOpened (std::shared_ptr<PlimDevice> device, const juce::String& error) override
    {
        // A failed open leaves the previous device current. The text is added either way, so a
        // success appears in openErrors as an empty entry.
        if (error.isEmpty())
            currentDevice = device;
        openErrors.add (error);
    }
    void startScanning() override {}
    void stopScanning() override {}
    juce::String getScanLog() override { return {}; }
    void registerFileTypes() override {}
    void onDeviceLost() override {}
    void notifyCurrentCellChanged() override { events.push_back (PlimDevice::currentCellChanged); }
    void notifyParameterChanged() override { events.push_back (PlimDevice::parameterChanged); }
    void notifyTunerStateChanged() override { events.push_back (PlimDevice::tunerStateChanged); }

    void makeCurrent (std::shared_ptr<PlimDevice> device) { currentDevice = std::move (device); }

    juce::StringArray openErrors;
    std::vector<int> events;
};

/** Sets a headless progress runner and a private settings folder for a test. */
class ClassicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgressRunner::set (runner);
        zoom::BaseZoomDevice::resetTunerNoticeClosingTime();
    }

    void TearDown() override
    {
        // Pumped while the runner and presenter are still installed, so that completions already
        // posted run before those are cleared.
        kz::test::pump (20);
        zoom::BaseZoomDevice::setTunerNoticePresenter (nullptr);
        ProgressRunner::set (nullptr);
    }

    /** Closes a device a test opened itself and lets its last messages go before it is dropped. */
    template <typename Device> static void closeAndDrop (std::shared_ptr<Device>& device)
    {
        if (device != nullptr)
            device->close();
        kz::test::pump (30);
        device.reset();
    }

    /** Emulator options: factory patches from the shipped catalogues. */
    static kz::emu::ClassicProtocol::Options factoryOptions (int familyId)
    {
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue = kz::emu::ClassicFactoryPatches::catalogueFor (familyId, shippedCatalogues());
        return options;
    }

    // Declared first and therefore destroyed last, after the runner member has been released.
    kz::test::ScopedConfigHome configHome;
    std::shared_ptr<HeadlessRunner> runner = std::make_shared<HeadlessRunner>();
    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
};
} // namespace classic_test
