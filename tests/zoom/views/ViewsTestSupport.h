#pragma once

#include "support/TestSupport.h"
#include "zoom/device_link/LinkFixture.h"
#include "zoom/editors/EditorsTestSupport.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnProtocol.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/MessageBoxes.h"
#include "zoom/app/PlimMain.h"
#include "zoom/app/PlimModelFactory.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"
#include "zoom/views/PlimCommandTable.h"

#include <gtest/gtest.h>

namespace views_test
{
/** Stands in for the client window as the target of every application command: records what
    runs, and when. */
struct CommandRecorder : juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto& entry : PlimCommandTable::getEntries())
            ids.add (entry.id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        PlimCommandTable::fillInfo (id, info);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        return true;
    }

    juce::Array<juce::CommandID> performed;
};

/** Keeps the message boxes the program would show. */
struct CapturingPresenter : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& request) override
    {
        texts.add (request.text);
        icons.add (request.icon);
        titles.add (request.title);
    }
    juce::StringArray texts;
    juce::Array<juce::MessageBoxIconType> icons;
    juce::StringArray titles;
};

/** Records the addresses the program would open. */
struct CapturingLauncher : cmn::DesktopLauncher
{
    bool openFolder (const juce::File&) override { return true; }
    bool openAddress (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};

/** A device manager whose list, open device and memory figure the test sets; records open
    requests. */
class FakeManager : public PlimDeviceManager
{
public:
    bool rescanDevices() override { return ! names.isEmpty(); }
    juce::StringArray getDeviceNames() override { return names; }
    juce::String getDeviceFirmware (const juce::String& name) override
    {
        return firmware.contains (name) ? firmware[name] : juce::String();
    }
    void openDevice (int index) override { opened.add (index); }
    void onDeviceOpened (std::shared_ptr<PlimDevice>, const juce::String&) override {}
    void startScanning() override { scanning = true; }
    void stopScanning() override {}
    juce::String getScanLog() override { return {}; }
    void registerFileTypes() override {}

    bool isDeviceConnected() const override { return openName.isNotEmpty() || currentDevice != nullptr; }
    juce::String getDeviceName() const override { return openName; }
    bool hasEffectMemory() const override { return effectMemory; }
    double getMemoryUsage() const override { return memoryUsed; }

    /** Makes a device current as the manager does once it is open. */
    void setCurrent (std::shared_ptr<PlimDevice> device) { currentDevice = std::move (device); }

    juce::StringArray names;
    juce::HashMap<juce::String, juce::String> firmware;
    juce::String openName;
    bool effectMemory = false;
    double memoryUsed = 0.0;
    juce::Array<int> opened;
};

/** A device that is connected and talks to nothing, with a settable cell count and features. */
class ConnectedDevice : public editors_test::QuietDevice
{
public:
    bool isConnected() const override { return true; }
    int getNumCells() const override { return cells; }
    int getCurrentCell() const override { return cell; }
    bool isTunerSupported() const override { return tuner; }
    bool isTapTempoSupported() const override { return tapTempo; }
    bool isTunerOn() const override { return tunerOn; }
    bool isTapTempoOn() const override { return tapTempoOn; }

    int cells = 100, cell = 0;
    bool tuner = false, tapTempo = false, tunerOn = false, tapTempoOn = false;
};

/** The product's application object with its settings under a temporary folder, its commands
    going to a recorder, its message boxes kept and the addresses it opens recorded. */
class ProductApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlimMain::getInstance()->initialise();
        cmn::MessageBoxPresenter::set (boxes);
        cmn::DesktopLauncher::set (launcher);

        auto& commands = PlimMain::getInstance()->getCommandManager();
        commands.registerAllCommandsForTarget (&recorder);
        commands.setFirstCommandTarget (&recorder);
    }

    void TearDown() override
    {
        if (auto* app = PlimMain::getInstanceWithoutCreating())
            app->getCommandManager().setFirstCommandTarget (nullptr);

        kz::test::pump (20);
        cmn::DesktopLauncher::set (nullptr);
        cmn::MessageBoxPresenter::set (nullptr);
        PlimMain::deleteInstance();
    }

    kz::test::ScopedConfigHome config;
    std::shared_ptr<CapturingPresenter> boxes = std::make_shared<CapturingPresenter>();
    std::shared_ptr<CapturingLauncher> launcher = std::make_shared<CapturingLauncher>();
    CommandRecorder recorder;
};

/** Pedals on virtual ports and the product's device manager scanning them. */
class EmulatedPedals : public ProductApp
{
protected:
    void SetUp() override
    {
        ProductApp::SetUp();
        ProgressRunner::set (runner);
        manager = std::make_shared<PlimHrdwDeviceManager> (ports);
        manager->setIdleCheck ([] { return true; });
        manager->setModelFactory (&PlimModelFactory::create);
    }

    void TearDown() override
    {
        manager->stopScanning();
        // An open still loading cells ends before the manager it reports to goes.
        runner->cancelAllAndWait();
        manager->closeDevice();
        kz::test::pump (50);
        pedals.clear();
        manager.reset();
        ProgressRunner::set (nullptr);
        ProductApp::TearDown();
    }

    /** Plugs in a ZxN pedal of the model with the firmware and memory figures (total and free
        bytes). */
    kz::emu::PedalEmulator& plugZxn (const std::string& modelId, const juce::String& firmware,
                                     juce::uint32 memoryTotal = 4000000, juce::uint32 memoryFree = 1000000)
    {
        const auto& model = kz::emulator::ZxnModel::byId (modelId);
        const auto* row = PlimModelRecord::findByModelId (model.id);
        auto layout = kz::emulator::ZxnProtocol::Layout::forModel (model);
        layout.memoryTotal = memoryTotal;
        layout.memoryAvailable = memoryFree;

        kz::emu::PedalSetup setup;
        setup.portName = row->displayName.toUpperCase();
        setup.familyId = row->familyId;
        setup.subType = row->subType;
        setup.firmware = firmware;
        setup.numCells = layout.patchCount;

        auto pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        kz::emulator::ZxnPatchMemory (model, catalogue ("effects-zxn.xml")).loadInto (*pedal);
        auto protocol = std::make_unique<kz::emulator::ZxnProtocol> (layout);
        protocol->getFiles().fillForModel (model, catalogue ("effects-zxn.xml"));
        pedal->addProtocol (std::move (protocol));
        pedals.push_back (std::move (pedal));
        return *pedals.back();
    }

    /** Plugs in a classic pedal of the model with its newest firmware. */
    kz::emu::PedalEmulator& plugClassic (PlimModel model)
    {
        const auto setup = kz::emu::PedalSetup::forModel (model);
        auto pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue =
            kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, juce::File (KZ_SHIPPED_CATALOGUES));
        auto protocol = std::make_unique<kz::emu::ClassicProtocol> (options);
        classicProtocol = protocol.get();
        pedal->addProtocol (std::move (protocol));
        pedals.push_back (std::move (pedal));
        return *pedals.back();
    }

    static juce::File catalogue (const char* name) { return juce::File (KZ_SHIPPED_CATALOGUES).getChildFile (name); }

    /** Runs one port scan, as the manager's timer does. */
    void scan() { manager->scanDevices(); }

    /** Waits until the named device is the open one and its cells are read. */
    bool waitForOpen (const juce::String& name, int timeoutMs = 30000)
    {
        return kz::test::waitUntil ([&] { return manager->isDeviceConnected() && manager->getDeviceName() == name; },
                                    timeoutMs);
    }

    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::shared_ptr<link_test::HeadlessProgressRunner> runner = std::make_shared<link_test::HeadlessProgressRunner>();
    std::shared_ptr<PlimHrdwDeviceManager> manager;
    std::vector<std::unique_ptr<kz::emu::PedalEmulator>> pedals;
    /** The protocol of the classic pedal plugged in last (the player's knob turns go through it). */
    kz::emu::ClassicProtocol* classicProtocol = nullptr;
};
} // namespace views_test
