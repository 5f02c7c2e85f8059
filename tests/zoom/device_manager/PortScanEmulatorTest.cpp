/*
 * Runs the manager's port scan against emulated pedals and checks the device names and log text it
 * leaves. The fixture gives one virtual port system to both the manager and the pedals, so
 * building a pedal is enough to put it in the scan's way. Names and log are read as soon as the
 * scan call returns, with no message pumping between.
 */
#include <gtest/gtest.h>

#include "emulator/PedalEmulator.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/VirtualMidiPortSystem.h"

namespace
{
/** The scan's temporary devices against emulated pedals on virtual ports. */
class PortScan : public ::testing::Test
{
protected:
    PortScan()
    {
        manager = std::make_shared<PlimHrdwDeviceManager> (ports);
        manager->setIdleCheck ([] { return true; });
    }

    // The caller has to hold the result for as long as a scan should meet the pedal: destroying it
    // takes it out of the scan, as sub5.reset() does below.
    std::unique_ptr<kz::emu::PedalEmulator> pedal (PlimModel model, const juce::String& port)
    {
        return std::make_unique<kz::emu::PedalEmulator> (*ports, kz::emu::PedalSetup::forModel (model, port));
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<PlimHrdwDeviceManager> manager;
};

TEST_F (PortScan, TwoG3nPedalsAndAClassicOne)
{
    auto a = pedal (PlimModel::G3n, "ZOOM G Series");
    auto b = pedal (PlimModel::G3n, "ZOOM G Series 2");
    auto c = pedal (PlimModel::Ms50g, "ZOOM MS Series");
    // This device is passed over silently: it gets no name in the list and no line in the log,
    // unlike a refused pedal.
    auto other = std::make_unique<kz::emu::PedalEmulator> (*ports, kz::emu::PedalSetup{ "Synth", 0x58, 0, "3.10", 50 });

    manager->scanDevices();
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Zoom G3n", "Zoom G3n(1)", "Zoom MS-50g" }));
    EXPECT_TRUE (manager->getScanLog().isEmpty());
}

TEST_F (PortScan, ZxnIdentityWithAnyDeviceByteIsAccepted)
{
    auto a = pedal (PlimModel::G3n, "ZOOM G Series");
    a->setIdentityFault (kz::emu::IdentityFault::deviceByte7F);

    manager->scanDevices();
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ("Zoom G3n"));
}

TEST_F (PortScan, RefusedPedalsFillTheScanLog)
{
    auto sub5 = std::make_unique<kz::emu::PedalEmulator> (*ports, kz::emu::PedalSetup{ "ZOOM x", 0x6E, 5, "2.20", 0 });
    manager->scanDevices();
    EXPECT_EQ (manager->getScanLog(), "Unsuported device found for the \"ZOOM x\" midi port [6e/5]");

    // The first pedal goes before the next scan because the whole log is compared, and it must
    // speak of the B1on alone.
    sub5.reset();
    auto oldB1on =
        std::make_unique<kz::emu::PedalEmulator> (*ports, kz::emu::PedalSetup{ "ZOOM B1", 0x65, 0, "1.22", 100 });
    manager->scanDevices();
    EXPECT_EQ (manager->getScanLog(), "For \"Zoom B1on\" the \"1.22\" firmware detected ( \"1.30\" supported ).");
    EXPECT_TRUE (manager->getDeviceNames().isEmpty());

    oldB1on->setIdentityFault (kz::emu::IdentityFault::shortReply);
    manager->rescanDevices();
    EXPECT_TRUE (manager->getScanLog().contains ("\"Check\"")) << manager->getScanLog();
}

// A pedal still busy as it is plugged in answers its identity seconds late: it is listed all the same, with no
// entry in the scan log.
TEST_F (PortScan, APedalSlowToTellItsIdentityIsListed)
{
    auto slow = pedal (PlimModel::B1on, "ZOOM B1on");
    // The names are read straight after the scan, so the scan itself has to wait out this delay.
    slow->setLatency (2500);

    manager->scanDevices();
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ("Zoom B1on"));
    EXPECT_TRUE (manager->getScanLog().isEmpty()) << manager->getScanLog();
}

TEST_F (PortScan, UnplugAndReplugAreSeen)
{
    auto a = pedal (PlimModel::G3n, "ZOOM G Series");
    manager->scanDevices();
    EXPECT_EQ (manager->getDeviceNames().size(), 1);

    // The emulator object stays alive while unplugged, so the same pedal comes back later.
    a->unplug();
    manager->scanDevices();
    EXPECT_TRUE (manager->getDeviceNames().isEmpty());

    a->plugIn();
    manager->scanDevices();
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ("Zoom G3n"));
}
} // namespace
