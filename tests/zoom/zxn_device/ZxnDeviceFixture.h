#pragma once

#include "support/TestSupport.h"
#include "zoom/device_link/LinkFixture.h"

#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "emulator/zxn/ZxnWire.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zxn_device_test
{
using kz::emu::TrafficLog;
using kz::emulator::ZxnModel;
using kz::emulator::ZxnProtocol;
using kz::emulator::ZxnWire;
using link_test::Bytes;
using link_test::bytesOf;
using link_test::HeadlessProgressRunner;
using link_test::RecordingManager;

inline juce::File shippedCatalogue() { return juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml"); }

using kz::test::messageOf;

/** A ZxN frame F0 52 00 6E <body> F7. */
inline Bytes zxn (std::initializer_list<juce::uint8> body) { return kz::test::zoomFrame (0x6E, body); }

/** A device of a model connected to an emulated pedal of that model (identified, nothing read yet), on a
    virtual clock that runs along with real time while requests wait. */
class ZxnFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgressRunner::set (runner);
        clock->setAutoAdvance (true);
    }

    void TearDown() override
    {
        if (device != nullptr)
            device->close();
        kz::test::pump (20);
        ProgressRunner::set (nullptr);
    }

    /** Plugs in a pedal of the model and makes the model's device for it. */
    void makePedal (const std::string& modelId = "zg3n")
    {
        const auto& model = ZxnModel::byId (modelId);
        pedal = kz::emulator::makeZxnPedal (*ports, model, shippedCatalogue(), clock, &protocol);
        device = createZxNModel (manager.get(), model.subType, "Test Pedal");
        device->setPortSystem (ports);
        device->setClock (clock);
        manager->makeCurrent (device);
    }

    /** Plugs in the pedal and opens the ports with the identity exchange only. */
    void connect (const std::string& modelId = "zg3n")
    {
        makePedal (modelId);
        ASSERT_EQ (device->open (outputIndex(), inputIndex(), true), "");
        pedal->getTraffic().clear();
    }

    /** connect, then the four information queries. */
    void connectWithInfo (const std::string& modelId = "zg3n")
    {
        connect (modelId);
        ASSERT_EQ (device->queryDeviceInfo(), "");
        pedal->getTraffic().clear();
    }

    /** Opens the device as the manager does and waits until every cell is loaded; true on success. */
    bool openAndLoad (int timeoutMs = 30000)
    {
        manager->opened.clear();
        if (device->open (outputIndex(), inputIndex(), false).isNotEmpty())
            return false;
        if (! kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, timeoutMs))
            return false;
        device->stopTimer();
        settle();
        pedal->getTraffic().clear();
        return manager->opened.back().error.isEmpty();
    }

    /** Lets messages on their way reach the pedal and the device. */
    void settle (int ms = 60) { kz::test::settle (*ports, ms); }

    int inputIndex() { return ports->getInputNames().indexOf (pedal->getSetup().portName); }
    int outputIndex() { return ports->getOutputNames().indexOf (pedal->getSetup().portName); }

    /** What the device sent to the pedal, each message as bytes. */
    std::vector<Bytes> sent()
    {
        std::vector<Bytes> out;
        for (auto& m : pedal->getTraffic().getMessages (TrafficLog::Direction::toPedal))
            out.push_back (bytesOf (m));
        return out;
    }

    /** The command bytes (byte 4) of the ZxN frames sent to the pedal. */
    std::vector<int> sentCommands()
    {
        std::vector<int> out;
        for (auto& b : sent())
            if (b.size() > 5 && b[0] == 0xF0 && b[1] == 0x52)
                out.push_back (b[4]);
        return out;
    }

    /** Runs a call on a thread of its own; finished() tells when it has returned. */
    void runAside (std::function<void()> call)
    {
        done.store (false);
        aside = std::thread (
            [this, call]
            {
                call();
                done.store (true);
            });
    }

    bool finishAside (int timeoutMs = 3000)
    {
        const auto ok = kz::test::waitUntil ([this] { return done.load(); }, timeoutMs);
        if (aside.joinable())
            aside.join();
        return ok;
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock> (100000);
    std::shared_ptr<HeadlessProgressRunner> runner = std::make_shared<HeadlessProgressRunner>();
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    ZxnProtocol* protocol = nullptr;
    std::shared_ptr<ZxNDevice> device;
    std::thread aside;
    std::atomic<bool> done{ false };
};
} // namespace zxn_device_test
