#pragma once

#include "zoom/device/PlimDeviceManager.h"

#include <juce_events/juce_events.h>

#include <functional>

class MidiPortSystem;

/** The MIDI device manager: every 1000 ms it lists the MIDI port pairs whose names contain
    "zoom", identifies each new pair with a temporary device, checks model and firmware against
    the model registry, and keeps the supported pairs as the device list. */
class PlimHrdwDeviceManager : public juce::Timer, public PlimDeviceManager
{
public:
    /** One port pair: as listed (family 0, sub-type 0, port name) or as supported (identity and
        the registry's display name, made unique). */
    struct DevicePort
    {
        int inputIndex = -1;
        int outputIndex = -1;
        int familyId = 0;
        int subType = 0;
        juce::String name;
        juce::String firmware;
        /** The system's identifiers of the output and input ports as listed (empty for a supported device): a pair
            pulled out and plugged in again comes back under new ones, its earlier ports dead. */
        juce::String identifiers;

        bool operator== (const DevicePort& o) const
        {
            return inputIndex == o.inputIndex && outputIndex == o.outputIndex && familyId == o.familyId &&
                   subType == o.subType && name == o.name && firmware == o.firmware && identifiers == o.identifiers;
        }
        bool operator!= (const DevicePort& o) const { return ! operator== (o); }
    };

    /** Makes the temporary device that identifies a port pair (family 0, name "Check"). */
    using CheckDeviceFactory = std::function<std::shared_ptr<PlimDevice> (PlimHrdwDeviceManager&)>;
    /** Makes the model class of a pedal from its family id and sub-type; none when unknown. The
        application installs the product's families; without a factory no pedal opens. */
    using ModelFactory = std::function<std::shared_ptr<PlimDevice> (PlimHrdwDeviceManager&, int familyId, int subType,
                                                                    const juce::String& name)>;
    /** Tells whether the application lets the scan run now (no modal window, not busy, no view switch). */
    using IdleCheck = std::function<bool()>;

    /** The port system is the one devices of this manager open; none means the system's MIDI ports. */
    explicit PlimHrdwDeviceManager (std::shared_ptr<MidiPortSystem> ports = nullptr);
    ~PlimHrdwDeviceManager() override;

    bool rescanDevices() override;
    juce::StringArray getDeviceNames() override;
    juce::String getDeviceFirmware (const juce::String& name) override;
    void openDevice (int index) override;
    void onDeviceOpened (std::shared_ptr<PlimDevice> device, const juce::String& error) override;
    void onDeviceLost() override;
    void startScanning() override;
    void stopScanning() override;
    juce::String getScanLog() override { return scanLog; }
    void registerFileTypes() override;

    /** Lists the port pairs: each output whose name contains "zoom" (any case) with every input of
        exactly the same name. */
    void listPorts (std::vector<DevicePort>& list) const;
    /** Identifies a pair; empty when it was added to the supported devices, else the reason. */
    juce::String checkPort (int outputIndex, int inputIndex);
    /** One scan: re-checks every pair when the listing changed. */
    void scanDevices();
    /** The model class for a family id and sub-type (none when unknown). */
    std::shared_ptr<PlimDevice> createDevice (int familyId, int subType, const juce::String& name);

    const std::vector<DevicePort>& getListedPorts() const noexcept { return listedPorts; }
    const std::vector<DevicePort>& getSupportedDevices() const noexcept { return supportedDevices; }
    const std::shared_ptr<MidiPortSystem>& getPortSystem() const noexcept { return ports; }

    void setCheckDeviceFactory (CheckDeviceFactory factory) { checkDeviceFactory = std::move (factory); }
    void setModelFactory (ModelFactory factory) { modelFactory = std::move (factory); }
    void setIdleCheck (IdleCheck check) { idleCheck = std::move (check); }

    /** "Unsuported device found for the "PORT" midi port [fam/sub]" */
    static juce::String unsupportedText (const juce::String& portName, int familyId, int subType);

    void timerCallback() override;

private:
    /** The application's default idle rule. */
    static bool applicationIsIdle();

    std::shared_ptr<MidiPortSystem> ports;
    std::vector<DevicePort> listedPorts;
    std::vector<DevicePort> supportedDevices;
    bool scanInProgress = false;
    juce::String scanLog;
    CheckDeviceFactory checkDeviceFactory;
    ModelFactory modelFactory;
    IdleCheck idleCheck;
};
