/*
 * Tests the PlimDevice base class: counted control-mode holds, event delivery, the busy and
 * bulk-transfer guards, default answers and close(). TestDevice replaces the family-specific
 * operations with recorders and can delay, block or refuse a mode switch, while counting and
 * guarding stay with the base class; the tests drive that base code and compare the recorded
 * calls. EventRecorder puts itself into the static event router, so it is created before the
 * device. The guard and close tests use a manual clock, which makes the expected times exact
 * numbers.
 */
#include "HostRecorder.h"
#include "support/TestSupport.h"

#include "zoom/device/ManualDeviceClock.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace
{
/** A device with the pure operations filled in and its calls recorded. */
class TestDevice : public PlimDevice, private MidiInputHandler
{
public:
    explicit TestDevice (PlimDeviceManager* manager = nullptr, int familyId = 0x58)
        : PlimDevice (manager, familyId, "Test pedal")
    {
    }

    juce::String open (int outputIndex, int inputIndex, bool) override
    {
        inputPort = getPortSystem().openInput (inputIndex, {}, this);
        outputPort = getPortSystem().openOutput (outputIndex, {});
        this->inputIndex = inputIndex;
        this->outputIndex = outputIndex;
        if (inputPort != nullptr)
            inputPort->start();
        return {};
    }

    void identify (int family, int sub, const juce::String& firmware)
    {
        setFamilyId (family);
        setDeviceCode (sub);
        setFirmwareVersion (firmware);
    }

    void setEditMode (bool on) override { editMode = on; }
    bool isEditMode() const override { return editMode; }
    int getCurrentCell() const override { return currentCell; }
    int getNumCells() const override { return numCells; }
    bool isEditBufferOnly() const override { return editBufferOnly; }
    void setCellData (int, std::shared_ptr<PlimRawPresetData>) override {}
    const std::shared_ptr<PlimRawPresetData>& getCellData (int) const override { return noData; }
    void sendIdentityRequest (bool) override {}
    // Records the request but leaves currentCell alone, so a test sets the position itself.
    // Stepping forward and then back from cell 4 therefore asks for 5 and 3, not 5 and 4.
    void selectCell (int cell, bool immediate) override
    {
        selected.push_back (cell);
        selectedImmediately.push_back (immediate);
    }
    void requestCurrentCellIndex (bool) override {}
    void loadPresetToEditBuffer (bool, std::shared_ptr<PlimRawPresetData>) override {}

    std::shared_ptr<PlimEffectFactory> createEffectFactory() override
    {
        ++factoryRequests;
        return {};
    }

    // Stands between the counting in the base class and its real switch. The call is recorded
    // first, then optionally delayed, held or refused, and after that passed to the base, whose
    // switch ends up in setEditMode(). A refused attempt therefore appears in the list although
    // the mode did not change.
    juce::String setControlMode (bool on) override
    {
        {
            // The lock covers just the record, so getControlModeCalls() can run while a switch
            // sleeps or is held below.
            std::lock_guard<std::mutex> lock (callsMutex);
            controlModeCalls.push_back (on);
        }
        if (slowSwitch)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        // Testing the direction first keeps a switch on from using up the flag. exchange() clears
        // it, so one switch off is held and later ones run through.
        if (! on && holdNextSwitchOff.exchange (false))
        {
            switchOffEntered.signal();
            switchOffRelease.wait (2000);
        }
        // A non-empty text counts as failure for the base class, which then puts its count back.
        if (refuseSwitch)
            return "refused";
        return PlimDevice::setControlMode (on);
    }

    void markBulkTransfer (bool finished) override { bulkMarks.push_back (finished); }

    std::vector<bool> getControlModeCalls()
    {
        std::lock_guard<std::mutex> lock (callsMutex);
        return controlModeCalls;
    }

    // The two atomics are used from the test thread as well as from the threads that switch modes;
    // the plain flags below are set before such threads start.
    std::atomic<bool> editMode{ false };
    std::atomic<bool> holdNextSwitchOff{ false };
    juce::WaitableEvent switchOffEntered, switchOffRelease;
    int currentCell = -1;
    int numCells = 0;
    bool editBufferOnly = false;
    bool refuseSwitch = false;
    bool slowSwitch = false;
    int factoryRequests = 0;
    std::vector<int> selected;
    std::vector<bool> selectedImmediately;
    std::vector<bool> bulkMarks;

private:
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage&) override {}

    std::shared_ptr<PlimRawPresetData> noData;
    std::mutex callsMutex;
    std::vector<bool> controlModeCalls;
};

/** Records the events the router carries, and clears the router afterwards. */
struct EventRecorder
{
    EventRecorder()
    {
        PlimDevice::setEventRouter (
            [this] (PlimDeviceManager& manager, PlimDevice& device, PlimDevice::EventKind kind)
            {
                // The vectors have no lock; they rely on delivery happening on the message thread,
                // which is checked for each event.
                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                managers.push_back (&manager);
                devices.push_back (&device);
                kinds.push_back ((int)kind);
            });
    }

    // The router is static and its callback captures this recorder, so it would otherwise go on
    // calling into a destroyed object.
    ~EventRecorder() { PlimDevice::setEventRouter (nullptr); }

    std::vector<PlimDeviceManager*> managers;
    std::vector<PlimDevice*> devices;
    std::vector<int> kinds;
};

// The device only passes its manager on; any address stands for one.
int managerStandIn = 0;
PlimDeviceManager* const fakeManager = reinterpret_cast<PlimDeviceManager*> (&managerStandIn);
} // namespace

//==============================================================================
TEST (PlimDeviceControlMode, NestedHoldersSwitchOnOnceAndOffOnce)
{
    // The count goes 1, 2, 1, 0, and the mode is switched only on the steps from 0 to 1 and from 1
    // to 0.
    TestDevice device;
    {
        PlimDevice::ControlModeGuard outer (device);
        EXPECT_TRUE (device.isEditMode());
        {
            PlimDevice::ControlModeGuard inner (device);
            EXPECT_EQ (device.getControlModeCount(), 2);
        }
        EXPECT_TRUE (device.isEditMode());
    }
    EXPECT_EQ (device.getControlModeCalls(), (std::vector<bool>{ true, false }));
    EXPECT_FALSE (device.isEditMode());
    EXPECT_EQ (device.getControlModeCount(), 0);
}

TEST (PlimDeviceControlMode, AReleaseAtZeroDoesNothing)
{
    TestDevice device;
    // With no hold outstanding the count must not go to -1, or the next hold would bring it to 0
    // and leave the mode off.
    device.holdControlMode (false);
    EXPECT_EQ (device.getControlModeCount(), 0);
    EXPECT_TRUE (device.getControlModeCalls().empty());

    device.holdControlMode (true);
    device.holdControlMode (false);
    device.holdControlMode (false);
    EXPECT_EQ (device.getControlModeCount(), 0);
    EXPECT_EQ (device.getControlModeCalls(), (std::vector<bool>{ true, false }));
}

TEST (PlimDeviceControlMode, AFailedSwitchUndoesTheCount)
{
    TestDevice device;
    device.refuseSwitch = true;
    device.holdControlMode (true);
    EXPECT_EQ (device.getControlModeCount(), 0);

    device.refuseSwitch = false;
    device.holdControlMode (true);
    device.holdControlMode (true);
    EXPECT_EQ (device.getControlModeCount(), 2);

    // The first release takes the count from 2 to 1 and needs no switch. The second is the last
    // one, tries to switch off, is refused and restores the count to 1.
    device.holdControlMode (false);
    device.refuseSwitch = true;
    device.holdControlMode (false);
    EXPECT_EQ (device.getControlModeCount(), 1);
    EXPECT_EQ (device.getControlModeCalls(), (std::vector<bool>{ true, true, false }));
}

TEST (PlimDeviceControlMode, AHoldDuringTheSwitchOffOfAnotherThreadWaitsAndSwitchesOnAgain)
{
    TestDevice device;
    device.holdControlMode (true);
    device.holdNextSwitchOff = true;

    std::thread releaser ([&device] { device.holdControlMode (false); });
    ASSERT_TRUE (device.switchOffEntered.wait (2000));

    std::atomic<bool> holdReturned{ false };
    std::thread holder (
        [&]
        {
            device.holdControlMode (true);
            holdReturned = true;
        });

    juce::Thread::sleep (50);
    EXPECT_FALSE (holdReturned.load()); // it waits for the switch off to end
    device.switchOffRelease.signal();
    releaser.join();
    holder.join();

    // Had the hold merely raised the count during the switch off, the third call would be missing
    // and the device would be left out of edit mode with a count of 1.
    EXPECT_EQ (device.getControlModeCalls(), (std::vector<bool>{ true, false, true }));
    EXPECT_EQ (device.getControlModeCount(), 1);
    EXPECT_TRUE (device.isEditMode());
}

TEST (PlimDeviceControlMode, HoldersOnSeveralThreadsSwitchStrictlyInTurn)
{
    TestDevice device;
    device.slowSwitch = true;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&device]
            {
                // Each pass takes a hold and drops it at the end of the loop body. 4 threads of
                // 300 passes give 1200 holds, but overlapping ones share a switch, so the number
                // of recorded calls varies from run to run.
                for (int i = 0; i < 300; ++i)
                    PlimDevice::ControlModeGuard guard (device);
            });
    for (auto& thread : threads)
        thread.join();

    const auto calls = device.getControlModeCalls();
    ASSERT_FALSE (calls.empty());
    // Whatever the overlap, even positions must be on and odd ones off; two equal neighbours would
    // mean that two threads both acted on the same change from or to zero.
    for (size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ (calls[i], i % 2 == 0) << "switch " << i << " repeats the mode";
    EXPECT_FALSE (calls.back());
    EXPECT_EQ (device.getControlModeCount(), 0);
    EXPECT_FALSE (device.isEditMode());
}

TEST (PlimDeviceControlMode, AGuardThatOutlivesItsDeviceDoesNothing)
{
    auto device = std::make_shared<TestDevice>();
    auto guard = std::make_unique<PlimDevice::ControlModeGuard> (*device);
    device.reset();
    // The guard would release its hold here, after the device is gone, so it has to notice that
    // rather than call into it. The check is that this line returns.
    guard.reset();
    SUCCEED();
}

//==============================================================================
TEST (PlimDeviceEvents, ReachTheRouterOnTheMessageThreadWhileTheDeviceExists)
{
    EventRecorder recorder;
    TestDevice device (fakeManager);

    std::thread worker (
        [&device]
        {
            // The loop posts one number below and one above the accepted range: 0 and 8 have to be
            // dropped, 1 to 7 delivered in the order of posting.
            for (int kind = 0; kind <= 8; ++kind)
                device.postDeviceEvent (kind);
        });
    worker.join();

    ASSERT_TRUE (kz::test::waitUntil ([&] { return recorder.kinds.size() >= 7; }, 2000));
    // Extra time for an eighth event to show up, which the wait above would not notice.
    kz::test::pump (20);
    EXPECT_EQ (recorder.kinds, (std::vector<int>{ 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (recorder.managers.front(), fakeManager);
    EXPECT_EQ (recorder.devices.front(), &device);
}

TEST (PlimDeviceEvents, AnEventOfADestroyedDeviceReachesNobody)
{
    EventRecorder recorder;
    auto device = std::make_shared<TestDevice> (fakeManager);
    device->postDeviceEvent (PlimDevice::currentCellChanged);
    device->postDeviceEvent (PlimDevice::deviceLost);
    // Both events are still waiting at this point, since delivery needs the message loop. The
    // check for a live device therefore has to happen on delivery, not when posting.
    device.reset();

    kz::test::pump (50);
    EXPECT_TRUE (recorder.kinds.empty());
}

TEST (PlimDeviceEvents, ADeviceWithoutManagerReachesNobody)
{
    EventRecorder recorder;
    TestDevice device (nullptr);
    device.postDeviceEvent (PlimDevice::tunerStateChanged);

    kz::test::pump (50);
    EXPECT_TRUE (recorder.kinds.empty());
}

//==============================================================================
TEST (PlimDeviceGuards, BusyGuardCountsAndStampsActivity)
{
    auto clock = std::make_shared<ManualDeviceClock> (100);
    auto device = std::make_shared<TestDevice>();
    device->setClock (clock);

    {
        PlimDevice::BusyGuard first (*device);
        EXPECT_EQ (device->getLastActivityTime(), 100u);
        // Starting at 100, the clock reads 140 when the second guard is taken and 200 when both
        // end. The final stamp of 200 shows that releasing a guard records activity too.
        clock->advance (40);
        PlimDevice::BusyGuard second (*device);
        EXPECT_EQ (device->getBusyCount(), 2);
        clock->advance (60);
    }
    EXPECT_EQ (device->getBusyCount(), 0);
    EXPECT_EQ (device->getLastActivityTime(), 200u);

    auto late = std::make_unique<PlimDevice::BusyGuard> (*device);
    device.reset();
    late.reset();
}

TEST (PlimDeviceGuards, BulkTransferGuardClosesTheBracketOnlyWhenArmed)
{
    TestDevice device;
    {
        PlimDevice::BulkTransferGuard unarmed (device);
    }
    EXPECT_TRUE (device.bulkMarks.empty());

    {
        PlimDevice::BulkTransferGuard guard (device);
        guard.arm();
    }
    EXPECT_EQ (device.bulkMarks, (std::vector<bool>{ true }));
}

//==============================================================================
TEST (PlimDeviceDefaults, AnswersOfTheBaseDevice)
{
    TestDevice device;
    EXPECT_EQ (device.getDeviceId(), 0x58);
    EXPECT_EQ (device.getDeviceCode(), 255);
    EXPECT_EQ (device.getFirmwareVersion(), "");
    EXPECT_EQ (device.getName(), "Test pedal");
    EXPECT_EQ (device.getInputIndex(), -1);
    EXPECT_EQ (device.getOutputIndex(), -1);
    EXPECT_EQ (device.getCellsPerBank(), 1);
    EXPECT_EQ (device.getChainLength(), 0);
    EXPECT_EQ (device.getExtraCellIndex(), -100);
    EXPECT_EQ (device.getCellLabel (7), "7");
    EXPECT_EQ (device.getPresetName (7), "Cell 7 name");
    EXPECT_EQ (device.getPresetNameCharacters(),
               "0123456789!#$%&'()+,-.:=@[]^_~{} ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE (device.installEffect (1, nullptr));
    EXPECT_TRUE (device.uninstallEffect (1, nullptr));
    EXPECT_TRUE (device.isCellLoaded (3));
    EXPECT_FALSE (device.hasDspLoad());
    EXPECT_FALSE (device.isConnected());
}

TEST (PlimDeviceDefaults, CurrentCellValidity)
{
    struct Case
    {
        int current;
        int cells;
        bool editBufferOnly;
        bool valid;
    };
    // A cell is valid from 0 up to one below the number of cells, so 49 of 50 passes and 50 of 50
    // does not. An edit-buffer-only device is valid whatever the index, even -1.
    const Case cases[] = {
        { -1, 50, false, false }, { 0, 50, false, true }, { 49, 50, false, true }, { 50, 50, false, false },
        { -1, 50, true, true },   { 50, 50, true, true }, { 0, 0, false, false },
    };
    for (auto& c : cases)
    {
        TestDevice device;
        device.currentCell = c.current;
        device.numCells = c.cells;
        device.editBufferOnly = c.editBufferOnly;
        EXPECT_EQ (device.isCurrentCellValid(), c.valid) << c.current << " of " << c.cells;
    }
}

TEST (PlimDeviceDefaults, AFamilyWithoutFactoryIsAskedAgainEveryTime)
{
    TestDevice device;
    EXPECT_EQ (device.getEffectFactory(), nullptr);
    // A null factory is not cached, so the second request reaches createEffectFactory() again and
    // the counter ends at 2.
    EXPECT_EQ (device.getEffectFactory(), nullptr);
    EXPECT_EQ (device.factoryRequests, 2);
}

TEST (PlimDeviceDefaults, NextAndPreviousCellStopAtTheEnds)
{
    TestDevice device;
    device.numCells = 10;
    device.currentCell = 9;
    device.selectNextCell();
    device.currentCell = 0;
    device.selectPreviousCell();
    EXPECT_TRUE (device.selected.empty());

    device.currentCell = 4;
    device.selectNextCell();
    device.selectPreviousCell();
    EXPECT_EQ (device.selected, (std::vector<int>{ 5, 3 }));
    EXPECT_EQ (device.selectedImmediately, (std::vector<bool>{ false, false }));
}

TEST (PlimDeviceDefaults, RhythmSettingsAreTheLastStoredOnes)
{
    PlimDevice::storeRhythmSettings (12, 80);
    TestDevice device;
    int pattern = 0, volume = 0;
    device.getRhythmSettings (pattern, volume);
    EXPECT_EQ (pattern, 12);
    EXPECT_EQ (volume, 80);
    // The settings belong to the class, not to a device, so they would carry over into later tests
    // if they were not put back to zero.
    PlimDevice::storeRhythmSettings (0, 0);
}

//==============================================================================
TEST (PlimDeviceClose, ClosesThePortsAndForgetsTheIdentity)
{
    auto ports = std::make_shared<VirtualMidiPortSystem>();
    auto pair = ports->addPair ("ZOOM MS Series");
    auto clock = std::make_shared<ManualDeviceClock> (1000);

    TestDevice device;
    device.setPortSystem (ports);
    device.setClock (clock);
    device.open (0, 0, false);
    // Set after opening, and with values other than the defaults, so that the checks after close()
    // can tell a reset from untouched fields.
    device.identify (0x61, 3, "2.10");
    ASSERT_TRUE (device.isConnected());
    EXPECT_EQ (pair->getNumOpenInputs(), 1);

    device.close();
    EXPECT_FALSE (device.isConnected());
    EXPECT_EQ (device.getDeviceId(), 0);
    EXPECT_EQ (device.getDeviceCode(), 255);
    EXPECT_EQ (device.getFirmwareVersion(), "");
    EXPECT_EQ (device.getInputIndex(), -1);
    EXPECT_EQ (device.getOutputIndex(), -1);
    EXPECT_EQ (pair->getNumOpenInputs(), 0);
    EXPECT_EQ (clock->now(), 1030u); // the pause before the input stops

    device.close();
    EXPECT_EQ (clock->now(), 1030u); // nothing open: no pause
}
