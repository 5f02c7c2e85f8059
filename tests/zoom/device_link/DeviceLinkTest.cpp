/*
 * Opens and closes the link between a device and an emulated pedal, and compares the device's
 * state with the raw messages the pedal has logged. Messages reach the pedal on the port's own
 * thread, so a test that has just caused one waits for it before reading the log. Two
 * parameterised groups spoil the identity reply or make a port fail, and check that nothing stays
 * open. The last test uses its own port system and device class to hold a message in the input
 * thread while another thread closes the device.
 */
#include "LinkFixture.h"

using namespace link_test;
using kz::emu::IdentityFault;
using kz::emu::TrafficLog;

namespace
{
class DeviceLink : public LinkFixture
{
};

TEST_F (DeviceLink, OpenIdentifiesThePedalAndStopsThereWhenAskedTo)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");

    EXPECT_EQ (openDevice (true), "");

    EXPECT_TRUE (device->isIdentified());
    EXPECT_TRUE (device->isConnected());
    EXPECT_EQ (device->getDeviceId(), 0x58);
    EXPECT_EQ (device->getDeviceCode(), pedal->getSetup().subType);
    EXPECT_EQ (device->getFirmwareVersion(), pedal->getSetup().firmware);
    EXPECT_EQ (bytesOf (device->getIdentityResponse()), bytesOf (pedal->makeIdentityReply()));
    EXPECT_EQ (device->getInputIndex(), inputIndex());
    EXPECT_EQ (device->getOutputIndex(), outputIndex());

    // Only the identity request: no edit mode, no loading.
    EXPECT_EQ (toPedal(), (std::vector<Bytes>{ { 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 } }));
    EXPECT_FALSE (pedal->isEditMode());
    EXPECT_TRUE (runner->runs.empty());
}

TEST_F (DeviceLink, OpenSwitchesEditModeOnBeforeLoading)
{
    // With no cells to load, the load sends no requests, and edit mode on is the message right
    // after the identity request.
    makePedal (PlimModel::Ms50g, "ZOOM MS Series", 0);

    EXPECT_EQ (openDevice (false), "");

    // The pedal logs what reaches it on the port's own thread.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return toPedal().size() >= 2; }, 2000));
    const auto sent = toPedal();
    EXPECT_EQ (sent[1], (Bytes{ 0xF0, 0x52, 0x00, 0x58, 0x50, 0xF7 }));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 2000));
    EXPECT_TRUE (device->isEditMode());
    // The pedal logs a message as it arrives and takes it in a moment later, on its own thread.
    EXPECT_TRUE (kz::test::waitUntil ([this] { return pedal->isEditMode(); }, 2000));
}

struct IdentityCase
{
    const char* name;
    IdentityFault fault;
    int reportedFamily;
};

class DeviceLinkIdentity : public LinkFixture, public ::testing::WithParamInterface<IdentityCase>
{
};

TEST_P (DeviceLinkIdentity, ASpoiledIdentityReplyTimesOutAfterTheIdentityWait)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");
    pedal->setIdentityFault (GetParam().fault);

    // The clock runs fast in another thread, so that the wait ends by its time-out.
    std::atomic<bool> ticking{ true };
    std::thread ticker (
        [&]
        {
            while (ticking.load())
            {
                clock->advance (10);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    const auto before = clock->now();
    const auto error = device->open (outputIndex(), inputIndex(), true);
    const auto waited = clock->now() - before;
    // The ticker is stopped and joined before the first check. A std::thread destroyed while still
    // joinable ends the whole program.
    ticking.store (false);
    ticker.join();

    EXPECT_EQ (error, "Unable to get an identity response from the  \"Test Pedal\"");
    // Only a lower limit is checked, because the ticker may move the clock on between the time-out
    // and the reading.
    EXPECT_GE (waited, (juce::uint32)PlimHrdwDevice::identityWaitMs);
    EXPECT_FALSE (device->isConnected());
    EXPECT_FALSE (device->isIdentified());
    // A failed identification has to close the ports it opened, not merely report the error.
    EXPECT_EQ (pedal->getPair().getNumOpenInputs(), 0);
}

INSTANTIATE_TEST_SUITE_P (Faults, DeviceLinkIdentity,
                          ::testing::Values (IdentityCase{ "fourteenBytes", IdentityFault::shortReply, -1 },
                                             IdentityCase{ "sixteenBytes", IdentityFault::longReply, -1 },
                                             IdentityCase{ "deviceByte7F", IdentityFault::deviceByte7F, -1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

struct PortCase
{
    const char* name;
    bool failInput, failOutput;
    juce::String deviceName;
    juce::String expected;
};

class DeviceLinkPorts : public LinkFixture, public ::testing::WithParamInterface<PortCase>
{
};

TEST_P (DeviceLinkPorts, APortThatCannotBeOpenedGivesItsTextAndLeavesTheDeviceClosed)
{
    deviceName = GetParam().deviceName;
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");
    // Set before the open, since the failure has to be met while the ports are being opened.
    pedal->setPortOpenFailure (GetParam().failInput, GetParam().failOutput);

    EXPECT_EQ (device->open (outputIndex(), inputIndex(), false), GetParam().expected);

    EXPECT_FALSE (device->isConnected());
    // -1 stands for no port, so a failed open leaves no index behind, not even that of the port
    // that did open.
    EXPECT_EQ (device->getInputIndex(), -1);
    EXPECT_EQ (device->getOutputIndex(), -1);
    EXPECT_EQ (pedal->getPair().getNumOpenInputs(), 0);
    EXPECT_TRUE (toPedal().empty());
}

INSTANTIATE_TEST_SUITE_P (
    Failures, DeviceLinkPorts,
    ::testing::Values (PortCase{ "input", true, false, "Test Pedal", "Unable to open \"Test Pedal\" for reading" },
                       PortCase{ "output", false, true, "Test Pedal", "Unable to open \"Test Pedal\" for writing" },
                       PortCase{ "unnamedDevice", true, false, "", "Unable to open \"ZOOM MS Series\" for reading" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DeviceLink, AFirmwareFieldWithAZeroByteGivesAShorterText)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");
    // Byte 6 is the device id, byte 8 the device code and bytes 10 to 13 the firmware. The zero at
    // byte 11 is skipped and does not end the text, so '2', 0, '1', '0' gives "210" and not "2".
    const auto reply =
        message ({ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x5F, 0x00, 0x03, 0x00, '2', 0x00, '1', '0', 0xF7 });

    // The reply is handed to the device directly, without an open, so this first makes sure that
    // it counts as an identity reply at all.
    ASSERT_TRUE (device->isIdentityResponse (reply));
    device->handleIdentityResponse (reply);

    EXPECT_EQ (device->getDeviceId(), 0x5F);
    EXPECT_EQ (device->getDeviceCode(), 3);
    EXPECT_EQ (device->getFirmwareVersion(), "210");
}

TEST_F (DeviceLink, OpeningTwiceClosesTheFirstLinkFirst)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");

    ASSERT_EQ (openDevice (true), "");
    ASSERT_EQ (openDevice (true), "");

    // Would be 2 if the second open had left the first input behind.
    EXPECT_EQ (pedal->getPair().getNumOpenInputs(), 1);
    EXPECT_TRUE (device->isIdentified());
}

TEST_F (DeviceLink, ClosingADeviceThatWasNeverOpenedSendsNothing)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");

    device->close();
    device->close();

    EXPECT_TRUE (toPedal().empty());
    // 0 and 255 are the id and the code of a device that knows no pedal. Closing an open device
    // brings back the same values.
    EXPECT_EQ (device->getDeviceId(), 0);
    EXPECT_EQ (device->getDeviceCode(), 255);
    EXPECT_FALSE (device->isConnected());
}

TEST_F (DeviceLink, CloseSwitchesEditModeOffAndForgetsThePedal)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series", 3);
    ASSERT_TRUE (openAndLoad());
    ASSERT_TRUE (pedal->isEditMode());
    // The count so far is also the index of the next message in the log: after 6 messages, the one
    // sent by close is the seventh and stands at index 6.
    const auto received = pedal->getNumReceived();

    device->close();

    ASSERT_TRUE (pedalReceived (received + 1));
    EXPECT_EQ (toPedal().at ((size_t)received), (Bytes{ 0xF0, 0x52, 0x00, 0x58, 0x51, 0xF7 }));
    EXPECT_FALSE (pedal->isEditMode());
    EXPECT_FALSE (device->isEditMode());
    EXPECT_EQ (device->getDeviceId(), 0);
    EXPECT_EQ (device->getDeviceCode(), 255);
    EXPECT_EQ (device->getFirmwareVersion(), "");
    EXPECT_FALSE (device->isIdentified());
    EXPECT_EQ (device->getNumStoredCells(), 0);
    EXPECT_EQ (device->getCurrentCell(), -1);
    EXPECT_EQ (pedal->getPair().getNumOpenInputs(), 0);
}

//==============================================================================
/** Input ports whose stop waits for a running callback, as a system MIDI driver does; a stop that
    waits longer than 3 s is recorded as stuck and gives up. */
class StopWaitingPorts : public MidiPortSystem
{
public:
    // Stands between the two sides: to the device it is the input port, and to the inner port it
    // is the handler. Each message passes through it, which lets it count the callbacks that are
    // running.
    class Port : public MidiInputPort, public MidiInputHandler
    {
    public:
        Port (StopWaitingPorts& ownerToUse, MidiInputHandler* handlerToUse)
            : owner (ownerToUse),
              handler (handlerToUse)
        {
        }
        // The inner port is destroyed first, while the members that a late callback would use
        // still exist.
        ~Port() override { inner.reset(); }

        void start() override { inner->start(); }
        void stop() override
        {
            inner->stop();
            // Signalled before the wait begins. The test lets the held callback go only after this
            // signal, so sending it later would make each stop run into its limit.
            owner.stopEntered.signal();
            std::unique_lock<std::mutex> lock (owner.mutex);
            // The condition is checked before sleeping and after each wake-up, so a stop with no
            // callback running returns at once.
            if (! owner.idle.wait_for (lock, std::chrono::seconds (3), [this] { return owner.running == 0; }))
                owner.stuck = true;
        }
        MidiPortInfo getInfo() const override { return inner->getInfo(); }

        void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage& m) override
        {
            {
                // The mutex is held only to change the count and not during the handler. Otherwise
                // stop could not get it to begin its timed wait while a callback is running.
                const std::lock_guard<std::mutex> lock (owner.mutex);
                ++owner.running;
            }
            // Passes this port on as the source, since it is the one the device has opened.
            handler->handleIncomingMidiMessage (this, m);
            {
                const std::lock_guard<std::mutex> lock (owner.mutex);
                --owner.running;
            }
            owner.idle.notify_all();
        }

        std::unique_ptr<MidiInputPort> inner;

    private:
        StopWaitingPorts& owner;
        MidiInputHandler* handler;
    };

    explicit StopWaitingPorts (std::shared_ptr<VirtualMidiPortSystem> innerToUse)
        : ports (std::move (innerToUse))
    {
    }

    juce::Array<MidiPortInfo> getInputs() override { return ports->getInputs(); }
    juce::Array<MidiPortInfo> getOutputs() override { return ports->getOutputs(); }
    std::unique_ptr<MidiInputPort> openInput (int index, const juce::String& name, MidiInputHandler* handler) override
    {
        auto port = std::make_unique<Port> (*this, handler);
        // The wrapper has to exist first because its address is the handler given to the inner
        // port. If the inner port cannot be opened, the wrapper is dropped and the caller gets
        // null.
        port->inner = ports->openInput (index, name, port.get());
        return port->inner != nullptr ? std::move (port) : nullptr;
    }
    std::unique_ptr<MidiOutputPort> openOutput (int index, const juce::String& name) override
    {
        return ports->openOutput (index, name);
    }

    std::shared_ptr<VirtualMidiPortSystem> ports;
    std::mutex mutex;
    std::condition_variable idle;
    // The number of callbacks inside the handler now. Changed only with the mutex held, as is the
    // flag below.
    int running = 0;
    bool stuck = false;
    juce::WaitableEvent stopEntered;
};

/** A family that checks for its awaited reply under the device lock on the input thread; the
    check can be held at its start. */
class LockingFamilyDevice : public TestDevice
{
public:
    using TestDevice::TestDevice;

    bool isAwaitedResponse (const juce::MidiMessage&) override
    {
        // The exchange clears the flag as it reads it, so one message is held and those after it
        // pass.
        if (holdNext.exchange (false))
        {
            entered.signal();
            gate.wait (5000);
        }
        // This is what the test depends on: if close kept the device lock while it stops the
        // input, the callback would block here, the count would stay at 1 and the stop would be
        // recorded as stuck.
        const juce::ScopedLock sl (getLock());
        return false;
    }

    std::atomic<bool> holdNext{ false };
    juce::WaitableEvent entered, gate;
};

TEST_F (DeviceLink, CloseStopsTheInputOutsideTheDeviceLock)
{
    makePedal (PlimModel::Ms50g, "ZOOM MS Series");
    auto waitingPorts = std::make_shared<StopWaitingPorts> (ports);
    auto lockingDevice = std::make_shared<LockingFamilyDevice> (manager.get(), 0x58, "Test Pedal", 0);
    lockingDevice->setPortSystem (waitingPorts);
    lockingDevice->setClock (clock);

    // Time moves by itself only for the open, so that its waits can pass without another thread
    // driving the clock.
    clock->setAutoAdvance (true);
    ASSERT_EQ (lockingDevice->open (outputIndex(), inputIndex(), true), "");
    clock->setAutoAdvance (false);

    // A message is on its way through the input thread when close begins.
    lockingDevice->holdNext = true;
    pedal->reply (juce::MidiMessage::programChange (1, 4));
    ASSERT_TRUE (lockingDevice->entered.wait (2000));

    // Close needs a thread of its own: it waits for the held callback, which this thread has still
    // to release.
    std::thread closer ([&] { lockingDevice->close(); });
    // The gate opens only once the input's stop is under way, so the callback certainly overlaps
    // with it.
    ASSERT_TRUE (waitingPorts->stopEntered.wait (2000));
    lockingDevice->gate.signal();
    closer.join();

    // Read after the join, so the closing thread has finished writing it.
    EXPECT_FALSE (waitingPorts->stuck);
    EXPECT_FALSE (lockingDevice->isConnected());
}
} // namespace
