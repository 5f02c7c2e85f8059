/*
 * Drives a device manager through scanning, opening, closing and listener broadcasts with no MIDI
 * hardware. Port lists come from a fake port system, and both device factories build the same fake
 * device, which looks up its identity by input port name in a table shared with the fixture. A
 * typical test plugs ports in, scans, opens a device by its index in the found list, and then
 * calls onDeviceOpened itself, because the fake never reports that loading ended. Outcomes are
 * read from the manager's getters, from a log the listeners share, and from captured message
 * boxes; the message loop is pumped before posted events and boxes are checked.
 */
#include <gtest/gtest.h>

#include "cmn/app/AppBase.h"
#include "cmn/app/AppBaseServices.h"
#include "cmn/app/MessageBoxes.h"
#include "support/TestSupport.h"
#include "zoom/device/MidiPortSystem.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"

#include <map>

namespace
{
/** Port lists given by the test; nothing can be opened. */
struct FakePorts : MidiPortSystem
{
    // A port's position here is its index, so removing an entry shifts the later ones down.
    juce::StringArray inputs, outputs;
    /** Part of every port's identifier: changed, every port is as if pulled out and plugged in again. */
    juce::String plugging = "#id";

    juce::Array<MidiPortInfo> getInputs() override { return infos (inputs); }
    juce::Array<MidiPortInfo> getOutputs() override { return infos (outputs); }
    std::unique_ptr<MidiInputPort> openInput (int, const juce::String&, MidiInputHandler*) override { return nullptr; }
    std::unique_ptr<MidiOutputPort> openOutput (int, const juce::String&) override { return nullptr; }

    // Built anew on every call, so a change to the lists or to the suffix shows at the next query.
    // "ZOOM A" gets the identifier "ZOOM A#id"; two ports of equal name get equal identifiers.
    juce::Array<MidiPortInfo> infos (const juce::StringArray& names) const
    {
        juce::Array<MidiPortInfo> result;
        for (auto& n : names)
            result.add ({ n, n + plugging });
        return result;
    }
};

/** What a pedal on a port answers to the identity request. */
struct Identity
{
    // A non-empty error means the pedal does not answer, and the other values are then not used by
    // the fake device.
    int familyId = 0, subType = 0;
    juce::String firmware, error;
};

/** A device that "identifies" from a table keyed by input port name. */
struct FakeDevice : PlimDevice
{
    // The table and the ports are kept by reference, so an identity changed by a test after
    // construction is seen at the next open.
    FakeDevice (PlimDeviceManager* m, int family, const juce::String& n, std::map<juce::String, Identity>& t,
                FakePorts& p)
        : PlimDevice (m, family, n),
          table (t),
          ports (p)
    {
    }

    // Returns the error text, or an empty string on success. On an error the indexes and the open
    // count are already updated, but family, code, firmware and the connected flag keep their old
    // values.
    juce::String open (int output, int input, bool identifyOnly) override
    {
        ++opens;
        inputIndex = input;
        outputIndex = output;
        // Looking up a port that was never given an identity inserts a default one: family 0, no
        // firmware and no error, hence a successful open.
        auto& id = table[ports.inputs[input]];

        if (id.error.isNotEmpty())
            return id.error;

        setFamilyId (id.familyId);
        setDeviceCode (id.subType);
        setFirmwareVersion (id.firmware);
        // An identify-only open leaves the device unconnected even when it succeeds, as a scan
        // wants just the identity.
        connected = ! identifyOnly;
        return {};
    }

    void close() override { connected = false; }
    bool isConnected() const override { return connected; }
    void setEditMode (bool) override {}
    bool isEditMode() const override { return false; }
    int getCurrentCell() const override { return 0; }
    void setCellData (int, std::shared_ptr<PlimRawPresetData>) override {}
    // The return type is a reference, so the empty pointer must be a member that outlives the
    // call.
    const std::shared_ptr<PlimRawPresetData>& getCellData (int) const override { return none; }
    void sendIdentityRequest (bool) override {}
    void selectCell (int, bool) override {}
    void requestCurrentCellIndex (bool) override {}
    void loadPresetToEditBuffer (bool, std::shared_ptr<PlimRawPresetData>) override {}
    void activate() override { ++activations; }

    std::map<juce::String, Identity>& table;
    FakePorts& ports;
    bool connected = false;
    int opens = 0, activations = 0;
    std::shared_ptr<PlimRawPresetData> none;
};

// Writes "name.event" into a log that several listeners share, so one comparison checks who was
// told, what, and in which order across listeners.
struct RecordingListener : PlimDeviceManager::Listener
{
    explicit RecordingListener (juce::String n, juce::StringArray& l)
        : name (std::move (n)),
          log (l)
    {
    }
    void scanFinished() override { add ("scanFinished"); }
    void deviceListChanged() override { add ("deviceListChanged"); }
    void currentDeviceChanged() override { add ("currentDeviceChanged"); }
    void deviceClosed() override { add ("deviceClosed"); }
    void currentCellChanged() override
    {
        add ("currentCellChanged");
        // Runs after the entry is logged, so a listener that removes itself here still appears for
        // that broadcast.
        if (onCellChanged)
            onCellChanged();
    }
    void parameterChanged() override { add ("parameterChanged"); }
    void add (const juce::String& what) { log.add (name + "." + what); }

    juce::String name;
    juce::StringArray& log;
    std::function<void()> onCellChanged;
};

struct CapturingPresenter : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& r) override { texts.add (r.title + ": " + r.text); }
    juce::StringArray texts;
};

/** An application object so that the manager's messages are shown (and captured). */
struct App : cmn::AppBase
{
    // The members below are built before this body runs, so the services are already installed
    // when the instance is registered. On destruction the order reverses: the instance is
    // unregistered first, then the installation is undone, then the services go.
    App() { registerInstance (this); }
    ~App() override { registerInstance (nullptr); }
    juce::String getContactUrl() const override { return {}; }

    cmn::AppBaseServices services{ *this };
    cmn::ScopedAppServices installed{ services };
};

// Gives each test a fresh manager wired to fakes. The application object is the first member, so
// it exists before the manager is made and is destroyed after it.
class DeviceManager : public ::testing::Test
{
protected:
    App app;

    void SetUp() override
    {
        cmn::MessageBoxPresenter::set (boxes);
        ports = std::make_shared<FakePorts>();
        manager = std::make_shared<PlimHrdwDeviceManager> (ports);
        // The flag is read at every call, so a test can change it while scanning is under way.
        manager->setIdleCheck ([this] { return idle; });
        // Makes the device that asks a port for its identity. Its family is 0 because nothing is
        // known before it is opened; the counter shows how many ports were really checked.
        manager->setCheckDeviceFactory (
            [this] (PlimHrdwDeviceManager& m)
            {
                ++checkDevices;
                return std::make_shared<FakeDevice> (&m, 0, "Check", table, *ports);
            });
        // Makes the device to be opened once the scan has named it. A copy is kept in the list so
        // that tests can still reach a device the manager has let go.
        manager->setModelFactory (
            [this] (PlimHrdwDeviceManager& m, int family, int, const juce::String& name)
            {
                auto d = std::make_shared<FakeDevice> (&m, family, name, table, *ports);
                created.push_back (d);
                return d;
            });
    }

    // The presenter is set through a static function and would otherwise stay in place after this
    // test.
    void TearDown() override { cmn::MessageBoxPresenter::set (nullptr); }

    // Adds the same name to both lists so that the two ports pair up. Names must differ between
    // calls: the table is keyed by name, and a second identity would replace the first.
    void plug (const juce::String& port, Identity id)
    {
        ports->inputs.add (port);
        ports->outputs.add (port);
        table[port] = id;
    }

    // Pumps the message loop so that pending boxes arrive, then hands them over and forgets them.
    // A second call therefore reports just what came since, and some tests call it merely to drop
    // earlier boxes.
    juce::StringArray shownBoxes()
    {
        kz::test::pump (20);
        auto result = boxes->texts;
        boxes->texts.clear();
        return result;
    }

    std::shared_ptr<CapturingPresenter> boxes = std::make_shared<CapturingPresenter>();
    std::shared_ptr<FakePorts> ports;
    std::shared_ptr<PlimHrdwDeviceManager> manager;
    std::map<juce::String, Identity> table;
    std::vector<std::shared_ptr<FakeDevice>> created;
    int checkDevices = 0;
    bool idle = true;
};

const Identity g3n{ 0x6E, 2, "2.20", {} };

// The result follows the order of the outputs. "Other synth" is on both sides but lacks the word
// zoom, which may stand anywhere and in any letter case. The full names, however, must match in
// case too.
TEST_F (DeviceManager, PairsZoomPortsOfExactlyEqualNames)
{
    ports->outputs = { "ZOOM G Series", "zoom b1on", "Other synth", "Zoom MS", "MiXed ZoOm" };
    ports->inputs = { "Other synth", "zoom b1on", "ZOOM G Series", "zoom ms", "MiXed ZoOm", "MiXed ZoOm" };

    std::vector<PlimHrdwDeviceManager::DevicePort> list;
    manager->listPorts (list);

    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[0].name, "ZOOM G Series");
    EXPECT_EQ (list[0].inputIndex, 2);
    EXPECT_EQ (list[0].outputIndex, 0);
    EXPECT_EQ (list[1].name, "zoom b1on");
    EXPECT_EQ (list[2].inputIndex, 4); // "Zoom MS" has no input of the same letter case
    // The single "MiXed ZoOm" output pairs with both inputs of that name, 4 and 5, which brings
    // the list to four entries.
    EXPECT_EQ (list[3].inputIndex, 5);
}

// The first pedal of a model keeps the plain name and later ones get a number from 1. The name
// serves as the key for the firmware lookup, which gives an empty string for a name not in the
// list.
TEST_F (DeviceManager, IdenticalPedalsGetUniqueNames)
{
    plug ("ZOOM G Series A", g3n);
    plug ("ZOOM G Series B", g3n);
    plug ("ZOOM G Series C", g3n);
    manager->scanDevices();

    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ({ "Zoom G3n", "Zoom G3n(1)", "Zoom G3n(2)" }));
    EXPECT_EQ (manager->getDeviceFirmware ("Zoom G3n(1)"), "2.20");
    EXPECT_EQ (manager->getDeviceFirmware ("Zoom G5n"), "");
    EXPECT_TRUE (manager->getScanLog().isEmpty());
    EXPECT_TRUE (manager->isScanningStarted());
}

// An empty text means the pedal is accepted.
struct CheckCase
{
    Identity identity;
    const char* scanLog;
};

class PortCheck : public DeviceManager, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P (PortCheck, RefusesWithTheRightText)
{
    plug ("ZOOM pedal", GetParam().identity);
    manager->scanDevices();
    EXPECT_EQ (manager->getScanLog(), juce::String (GetParam().scanLog));
    // Ties the two results together: the pedal is listed exactly when nothing was logged.
    EXPECT_EQ (manager->getDeviceNames().isEmpty(), juce::String (GetParam().scanLog).isNotEmpty());
}

// The brackets hold the family in lower case hex, then the sub type; for family 0x42 the text ends
// in 0 although the pedal reports 7. Firmware is not held to a plain minimum: for family 0x65,
// "1.21" passes while "1.22" is refused.
INSTANTIATE_TEST_SUITE_P (
    Cases, PortCheck,
    ::testing::Values (
        CheckCase{ { 0x6E, 5, "2.20", {} }, "Unsuported device found for the \"ZOOM pedal\" midi port [6e/5]" },
        CheckCase{ { 0x42, 7, "1.00", {} }, "Unsuported device found for the \"ZOOM pedal\" midi port [42/0]" },
        CheckCase{ { 0x65, 0, "1.22", {} },
                   "For \"Zoom B1on\" the \"1.22\" firmware detected ( \"1.30\" supported )." },
        CheckCase{ { 0x6E, 0, "2.20", {} }, "For \"Zoom G5n\" the \"2.20\" firmware detected ( \"3.00\" supported )." },
        CheckCase{ { 0x65, 0, "1.21", {} }, "" }, CheckCase{ { 0x6E, 2, "2.20", {} }, "" },
        CheckCase{ { 0x66, 0, "1.30", {} }, "" },
        CheckCase{ { 0, 0, {}, "Device \"Check\" is not responding" }, "Device \"Check\" is not responding" }),
    [] (const auto& info)
    {
        // Test names must be unique and may not contain dots, so the firmware "2.20" becomes
        // "2_20". The case that does not respond has no useful identity and gets a fixed name.
        const auto& id = info.param.identity;
        if (id.error.isNotEmpty())
            return std::string ("notResponding");
        return kz::test::testName ("family " + juce::String::toHexString (id.familyId) + " type " +
                                   juce::String (id.subType) + " firmware " + id.firmware.replace (".", "_"));
    });

// Two pairs cost two check devices in the first scan and none in the second. The refused port is
// not asked again, so its message must survive from the first scan.
TEST_F (DeviceManager, UnchangedPortsAreNotCheckedAgainAndTheLogStays)
{
    plug ("ZOOM x", { 0x6E, 5, "2.20", {} });
    plug ("ZOOM y", g3n);
    manager->scanDevices();
    EXPECT_EQ (checkDevices, 2);
    const auto log = manager->getScanLog();
    EXPECT_TRUE (log.contains ("[6e/5]"));
    EXPECT_TRUE (kz::test::waitUntil ([] { return true; }));

    manager->scanDevices();
    EXPECT_EQ (checkDevices, 2);
    EXPECT_EQ (manager->getScanLog(), log);
}

TEST_F (DeviceManager, OpenReplaceLoseAndUnplug)
{
    juce::StringArray log;
    RecordingListener first ("first", log), second ("second", log);
    manager->addListener (&first);
    manager->addListener (&second);
    manager->addListener (&second); // not twice

    plug ("ZOOM A", g3n);
    plug ("ZOOM B", { 0x58, 0, "3.10", {} });
    manager->scanDevices();
    // Listeners are told in reverse order of adding, and the list change is announced before the
    // end of the scan.
    EXPECT_EQ (log, juce::StringArray ({ "second.deviceListChanged", "first.deviceListChanged", "second.scanFinished",
                                         "first.scanFinished" }));
    log.clear();

    manager->closeDevice(); // nothing connected: nobody told
    EXPECT_TRUE (log.isEmpty());

    // Opening takes two steps: openDevice makes the pending device, and onDeviceOpened with an
    // empty error makes it the current one and activates it.
    manager->openDevice (0);
    manager->onDeviceOpened (manager->getOpeningDevice(), {});
    EXPECT_EQ (manager->getDeviceName(), "Zoom G3n");
    EXPECT_EQ (created.back()->activations, 1);
    EXPECT_EQ (log, juce::StringArray ({ "second.currentDeviceChanged", "first.currentDeviceChanged" }));
    log.clear();

    // The same device again does nothing.
    manager->openDevice (0);
    EXPECT_EQ (manager->getOpeningDevice(), nullptr);

    // A second pedal replaces the first only once it has loaded; a further request meanwhile is ignored.
    manager->openDevice (1);
    auto opening = manager->getOpeningDevice();
    ASSERT_NE (opening, nullptr);
    manager->openDevice (0);
    EXPECT_EQ (manager->getOpeningDevice(), opening);
    EXPECT_EQ (manager->getDeviceName(), "Zoom G3n");
    manager->onDeviceOpened (opening, {});
    EXPECT_EQ (manager->getDeviceName(), "Zoom MS-50g");
    // The old device is reported closed before the new one is announced.
    EXPECT_EQ (log, juce::StringArray ({ "second.deviceClosed", "first.deviceClosed", "second.currentDeviceChanged",
                                         "first.currentDeviceChanged" }));
    log.clear();

    // A lost event of a stale device reaches nobody; the current device's own closes it.
    auto stale = created.front();
    stale->postDeviceEvent (PlimDevice::deviceLost);
    stale->postDeviceEvent (PlimDevice::currentCellChanged);
    kz::test::pump (30);
    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (manager->getDeviceName(), "Zoom MS-50g");

    manager->getDevice()->postDeviceEvent (PlimDevice::parameterChanged);
    kz::test::pump (30);
    EXPECT_EQ (log, juce::StringArray ({ "second.parameterChanged", "first.parameterChanged" }));
    log.clear();

    manager->getDevice()->postDeviceEvent (PlimDevice::deviceLost);
    kz::test::pump (30);
    EXPECT_FALSE (manager->isDeviceConnected());
    EXPECT_EQ (shownBoxes(), juce::StringArray ("Error: Device \"Zoom MS-50g\": connection lost or can't be made"));
    EXPECT_TRUE (manager->getListedPorts().empty()) << "the next scan checks every pair again";
    log.clear();

    // Unplugging while connected closes the device with its own message.
    manager->scanDevices();
    manager->openDevice (0);
    manager->onDeviceOpened (manager->getOpeningDevice(), {});
    // Drops earlier boxes so that the check below sees the unplugging message alone.
    shownBoxes();
    // Both lists lose the same entry; otherwise "ZOOM B" would still pair by name but "ZOOM A"
    // would be left on one side.
    ports->inputs.remove (0);
    ports->outputs.remove (0);
    manager->scanDevices();
    EXPECT_FALSE (manager->isDeviceConnected());
    EXPECT_EQ (shownBoxes(), juce::StringArray ("Error: Device \"Zoom G3n\": connection lost."));
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ("Zoom MS-50g"));
}

TEST_F (DeviceManager, APedalPluggedInAgainBetweenTwoScansIsNoLongerTakenForTheOpenOne)
{
    plug ("ZOOM G Series", g3n);
    manager->scanDevices();
    manager->openDevice (0);
    manager->onDeviceOpened (manager->getOpeningDevice(), {});
    ASSERT_TRUE (manager->isDeviceConnected());
    shownBoxes();

    // A scan that finds the same ports leaves the open device alone.
    manager->scanDevices();
    EXPECT_TRUE (manager->isDeviceConnected());
    EXPECT_TRUE (shownBoxes().isEmpty());

    // Pulled out and plugged in again between two scans: the same name at the same place, but new ports; the
    // device's own are dead.
    ports->plugging = "#id2";
    manager->scanDevices();
    EXPECT_FALSE (manager->isDeviceConnected());
    EXPECT_EQ (shownBoxes(), juce::StringArray ("Error: Device \"Zoom G3n\": connection lost."));
    EXPECT_EQ (manager->getDeviceNames(), juce::StringArray ("Zoom G3n")) << "checked again, ready to be opened";
}

TEST_F (DeviceManager, FailedOpenKeepsTheCurrentDevice)
{
    plug ("ZOOM A", g3n);
    plug ("ZOOM B", g3n);
    manager->scanDevices();
    manager->openDevice (0);
    manager->onDeviceOpened (manager->getOpeningDevice(), {});

    manager->openDevice (1);
    // A non-empty error drops the pending device and shows the text. The pending slot must be
    // empty afterwards, or the next openDevice would be ignored.
    manager->onDeviceOpened (manager->getOpeningDevice(), "Unable to read \"Zoom G3n(1)\" presets");
    EXPECT_EQ (manager->getDeviceName(), "Zoom G3n");
    EXPECT_EQ (manager->getOpeningDevice(), nullptr);
    EXPECT_EQ (shownBoxes(), juce::StringArray ("Error: Unable to read \"Zoom G3n(1)\" presets"));

    manager->setModelFactory ([] (PlimHrdwDeviceManager&, int, int, const juce::String&) { return nullptr; });
    manager->openDevice (1);
    EXPECT_EQ (shownBoxes(), juce::StringArray ("Error: Unable to create the device!"));
    manager->openDevice (7); // out of range: nothing
    EXPECT_TRUE (shownBoxes().isEmpty());
}

// Covers removal while the list is being walked, newest listener first. When b removes itself, a
// must still be told. When c removes itself and a, a must not be told although its turn was still
// to come, so walking a copy of the list without checking it again would not do.
TEST_F (DeviceManager, ListenerRemovingItselfDuringABroadcast)
{
    juce::StringArray log;
    RecordingListener a ("a", log), b ("b", log), c ("c", log);
    manager->addListener (&a);
    manager->addListener (&b);
    manager->addListener (&c);
    b.onCellChanged = [&] { manager->removeListener (&b); };

    manager->notifyCurrentCellChanged();
    EXPECT_EQ (log, juce::StringArray ({ "c.currentCellChanged", "b.currentCellChanged", "a.currentCellChanged" }));
    log.clear();
    manager->notifyCurrentCellChanged();
    EXPECT_EQ (log, juce::StringArray ({ "c.currentCellChanged", "a.currentCellChanged" }));

    c.onCellChanged = [&]
    {
        manager->removeListener (&c);
        manager->removeListener (&a);
    };
    log.clear();
    manager->notifyCurrentCellChanged();
    EXPECT_EQ (log, juce::StringArray ({ "c.currentCellChanged" }));
}

// The scan is put off, not cancelled: once the flag is true again, the port is checked without a
// second startScanning. The flag is cleared before the first pump, so no timed scan can run ahead
// of it.
TEST_F (DeviceManager, ScanWaitsWhileTheApplicationIsNotIdle)
{
    plug ("ZOOM A", g3n);
    manager->startScanning();
    idle = false;
    kz::test::pump (1300);
    EXPECT_EQ (checkDevices, 0);
    idle = true;
    EXPECT_TRUE (kz::test::waitUntil ([&] { return checkDevices == 1; }, 1500));
}
} // namespace
