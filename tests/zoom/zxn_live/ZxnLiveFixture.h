#pragma once

#include "support/TestSupport.h"
#include "zoom/device_link/LinkFixture.h"
#include "zoom/zxn_device/ZxnDeviceFixture.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnPedalActions.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "emulator/zxn/ZxnWire.h"
#include "zoom/classic/BaseZoomDevice.h"
#include "zoom/classic/ClassicModels.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModels.h"
#include "zoom/zxn/ZxNPatchData.h"

#include <gtest/gtest.h>

namespace zxn_live_test
{
using kz::emu::TrafficLog;
using kz::emulator::ZxnModel;
using kz::emulator::ZxnPatchImage;
using kz::emulator::ZxnPedalActions;
using kz::emulator::ZxnProtocol;
using link_test::Bytes;
using link_test::bytesOf;
using link_test::HeadlessProgressRunner;
using link_test::RecordingManager;

using zxn_device_test::messageOf;
using zxn_device_test::shippedCatalogue;
using zxn_device_test::zxn;

/** A parameter message as the pedal sends it (byte 6 = direction). */
inline Bytes parameterMessage (int unit, int parameter, int value, juce::uint8 direction = 0)
{
    return zxn ({ 0x64, 0x03, direction, (juce::uint8)unit, (juce::uint8)parameter, (juce::uint8) (value & 0x7F),
                  (juce::uint8) ((value >> 7) & 0x7F), 0, 0, 0 });
}

/** Counts the change messages of a device. */
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** A popup that records what the device tells it; dismissing it reports its closing at once. */
class FakePopup : public ZxNPopup
{
public:
    FakePopup (ZxNDevice& d, Kind k)
        : device (&d),
          kind (k)
    {
    }

    Kind getKind() const override { return kind; }
    void dismiss() override
    {
        dismissed = true;
        if (auto* d = dynamic_cast<ZxNDevice*> (device.get()))
            d->popupClosed (this);
    }
    void clearSendOnClose() override { sendOnClose = false; }
    bool sendsOnClose() const override { return sendOnClose; }
    void setNote (int n) override { note = n; }
    void setMeterPosition (int p) override { meter = p; }
    void setTempo (int bpm) override { tempo = bpm; }
    void setPattern (int v) override { pattern = v; }
    void setVolume (int v) override { volume = v; }
    int getPattern() const override { return pattern; }
    int getVolume() const override { return volume; }

    juce::WeakReference<PlimDevice> device;
    Kind kind;
    bool sendOnClose = true, dismissed = false;
    int note = -1, meter = -1, tempo = -1, pattern = 0, volume = 0;
};

/** Makes fake popups and keeps them. */
class FakeLauncher : public ZxNPopupLauncher
{
public:
    ZxNPopup* launchTuner (ZxNDevice& d, juce::Component*) override { return make (d, ZxNPopup::Kind::tuner); }
    ZxNPopup* launchTapTempo (ZxNDevice& d, juce::Component*) override { return make (d, ZxNPopup::Kind::tapTempo); }
    ZxNPopup* launchRhythm (ZxNDevice& d, std::shared_ptr<PlimEffectInfo>, int position, bool byUser,
                            juce::Component*) override
    {
        rhythmPosition = position;
        openedByUser = byUser;
        return make (d, ZxNPopup::Kind::rhythm);
    }

    ZxNPopup* make (ZxNDevice& d, ZxNPopup::Kind kind)
    {
        popups.push_back (std::make_unique<FakePopup> (d, kind));
        return popups.back().get();
    }

    FakePopup* last() const { return popups.empty() ? nullptr : popups.back().get(); }

    std::vector<std::unique_ptr<FakePopup>> popups;
    int rhythmPosition = -1;
    bool openedByUser = false;
};

/** A ZxN device opened on an emulated pedal with the player's actions, all cells loaded, on a virtual clock
    that runs along with real time while requests wait. */
class ZxnLiveFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgressRunner::set (runner);
        ZxNPopupLauncher::set (launcher);
        clock->setAutoAdvance (true);
    }

    void TearDown() override
    {
        if (classic != nullptr)
            classic->close();
        if (device != nullptr)
        {
            device->removeChangeListener (&changes);
            device->close();
        }
        kz::test::pump (20);
        ZxNPopupLauncher::set (nullptr);
        ProgressRunner::set (nullptr);
        classic.reset();
    }

    /** Plugs in a pedal of the model, opens the device, loads every cell and activates it on cell 0. */
    void open (const std::string& modelId = "zg3n")
    {
        const auto& model = ZxnModel::byId (modelId);
        pedal = kz::emulator::makeZxnLivePedal (*ports, model, shippedCatalogue(), clock, &actions, &protocol);
        device = createZxNModel (manager.get(), model.subType, "Test Pedal");
        device->setPortSystem (ports);
        device->setClock (clock);
        manager->makeCurrent (device);

        const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
        const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);
        ASSERT_EQ (device->open (out, in, false), "");
        ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 60000));
        ASSERT_EQ (manager->opened.back().error, "");
        device->stopTimer();

        device->activate();
        device->getLoadDamper().stop();
        settle();
        ASSERT_EQ (device->getCurrentCell(), 0);
        device->addChangeListener (&changes);
        pedal->getTraffic().clear();
        manager->events.clear();
    }

    /** Plugs in an emulated B1on with its factory patches in place of a ZxN pedal, and opens a classic device on
        it (made current, its cells loaded). */
    void openClassicB1on()
    {
        const auto setup = kz::emu::PedalSetup::forModel (PlimModel::B1on);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue =
            kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, juce::File (KZ_SHIPPED_CATALOGUES));
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup, clock);
        auto owned = std::make_unique<kz::emu::ClassicProtocol> (options);
        classicProtocol = owned.get();
        pedal->addProtocol (std::move (owned));

        classic = std::dynamic_pointer_cast<zoom::BaseZoomDevice> (
            zoom::createClassicModel (manager.get(), setup.familyId, "Test Pedal"));
        ASSERT_NE (classic, nullptr);
        classic->setPortSystem (ports);
        // The device's operations wait for the pedal's answers in real time, not in virtual time that their pauses
        // run through at once.
        classic->setClock (DeviceClock::getSystemClock());

        const auto in = ports->getInputNames().indexOf (setup.portName);
        const auto out = ports->getOutputNames().indexOf (setup.portName);
        ASSERT_EQ (classic->open (out, in, false), "");
        ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 60000));
        ASSERT_EQ (manager->opened.back().error, "");
        manager->makeCurrent (classic);
    }

    /** Lets messages on their way reach the pedal and the device, posted calls run, and what those
        calls sent arrive in turn. */
    void settle (int ms = 80) { kz::test::settle (*ports, ms); }

    /** What the device sent to the pedal, each message as bytes. */
    std::vector<Bytes> sent()
    {
        std::vector<Bytes> out;
        for (auto& m : pedal->getTraffic().getMessages (TrafficLog::Direction::toPedal))
            out.push_back (bytesOf (m));
        return out;
    }

    /** The messages sent that are bank selects or program changes. */
    std::vector<Bytes> selectsSent()
    {
        std::vector<Bytes> out;
        for (auto& b : sent())
            if (b[0] == 0xB0 || b[0] == 0xC0)
                out.push_back (b);
        return out;
    }

    int countSent (const Bytes& bytes)
    {
        const auto all = sent();
        return (int)std::count (all.begin(), all.end(), bytes);
    }

    /** The pedal's image of a cell as bytes. */
    Bytes pedalImage (int cell) { return bytesOf (pedal->getCellImage (cell)); }
    /** The device's image of a cell as bytes. */
    Bytes deviceImage (int cell)
    {
        const juce::ScopedLock sl (device->getLock());
        return bytesOf (device->getCellData (cell));
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock> (100000);
    std::shared_ptr<HeadlessProgressRunner> runner = std::make_shared<HeadlessProgressRunner>();
    std::shared_ptr<RecordingManager> manager = std::make_shared<RecordingManager>();
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    ZxnPedalActions* actions = nullptr;
    ZxnProtocol* protocol = nullptr;
    std::shared_ptr<ZxNDevice> device;
    ChangeCounter changes;
    /** The classic device and the pedal's protocol, once openClassicB1on has opened them. */
    std::shared_ptr<zoom::BaseZoomDevice> classic;
    kz::emu::ClassicProtocol* classicProtocol = nullptr;
};
} // namespace zxn_live_test
