#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PlimDevice;

/** Owns the current pedal and tells the rest of the program what happens to it. One manager
    lives for the whole run; device events posted by the current device arrive here on the
    message thread and are broadcast to the listeners, last registered first. */
class PlimDeviceManager : public std::enable_shared_from_this<PlimDeviceManager>
{
public:
    /** Notifications of the manager; every one has an empty default. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void scanFinished() {}
        virtual void deviceListChanged() {}
        virtual void currentDeviceChanged() {}
        virtual void deviceClosed() {}
        virtual void currentCellChanged() {}
        virtual void parameterChanged() {}
        virtual void memoryUsageChanged() {}
        virtual void tunerStateChanged() {}
        virtual void rhythmStateChanged() {}
        virtual void tapTempoStateChanged() {}
    };

    PlimDeviceManager();
    virtual ~PlimDeviceManager();

    /** Closes the device, lists the ports again and checks every pair; true when a pair was found. */
    virtual bool rescanDevices() = 0;
    /** The names of the supported devices of the last scan. */
    virtual juce::StringArray getDeviceNames() = 0;
    virtual juce::String getDeviceFirmware (const juce::String& name) = 0;
    /** Opens the n-th supported device (ignored while another open is in progress). */
    virtual void openDevice (int index) = 0;
    /** Completion of an open: the device becomes current, or the error is shown. */
    virtual void onDeviceOpened (std::shared_ptr<PlimDevice> device, const juce::String& error) = 0;

    /** A current device exists and is connected. */
    virtual bool isDeviceConnected() const;
    /** Closes the current device and tells the listeners; nothing without a connected device. */
    virtual void closeDevice();
    virtual const std::shared_ptr<PlimDevice>& getDevice() const { return currentDevice; }
    virtual juce::String getDeviceName() const;
    virtual bool hasEffectMemory() const;
    virtual double getMemoryUsage() const;

    virtual void startScanning() = 0;
    virtual void stopScanning() = 0;
    virtual juce::String getScanLog() = 0;
    virtual void registerFileTypes() = 0;

    virtual void notifyScanFinished();
    virtual void notifyDeviceListChanged();
    virtual void notifyCurrentDeviceChanged();
    virtual void notifyDeviceClosed();
    virtual void onDeviceLost() {}
    virtual void notifyCurrentCellChanged();
    virtual void notifyParameterChanged();
    virtual void notifyMemoryUsageChanged();
    virtual void notifyTunerStateChanged();
    virtual void notifyRhythmStateChanged();
    virtual void notifyTapTempoStateChanged();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** True once startScanning has run. */
    bool isScanningStarted() const noexcept { return scanning; }
    /** The device being opened (between openDevice and onDeviceOpened). */
    const std::shared_ptr<PlimDevice>& getOpeningDevice() const noexcept { return openingDevice; }
    /** True while the current or the opening device runs a long operation (busy guard held). */
    bool isDeviceOperationRunning() const;

    /** Work a device leaves for the next device of the same name to become active: what a pedal that stopped
        answering in the middle of an operation holds is checked once it is heard again. */
    class ReopeningCheck
    {
    public:
        virtual ~ReopeningCheck() = default;
        /** What the user is to be told while the device cannot be checked (it is gone, or could not be opened),
            once: empty when nothing, or when told already. The check stays kept for a later opening. */
        virtual juce::String takeUncheckedNotice() { return {}; }
    };
    /** Keeps a check for the next device named deviceName. Any thread. */
    void keepForReopening (const juce::String& deviceName, std::shared_ptr<ReopeningCheck> check);
    /** The checks kept for devices named deviceName, oldest first; they are forgotten here. Any thread. */
    std::vector<std::shared_ptr<ReopeningCheck>> takeKeptForReopening (const juce::String& deviceName);
    /** Tells what the checks kept for devices other than those named (the ones still there to be opened) have to
        say now that they cannot be checked; the checks stay kept. Message thread. */
    void tellUncheckedExcept (const juce::StringArray& reachableDeviceNames);
    /** Tells at once what the checks kept for the device named have to say while it cannot be checked (an edit is
        given up as the device goes); the checks stay kept. Message thread. */
    void tellUncheckedOf (const juce::String& deviceName);

    /** Routes a device event (1 lost, 2 cell, 3 parameter, 4 tuner, 5 rhythm, 6 tap tempo,
        7 memory) to its notification: only events of the current, connected device count. */
    void handleDeviceEvent (PlimDevice& device, int kind);

protected:
    template <typename Method> void broadcast (Method method);

    bool scanning = false;
    std::shared_ptr<PlimDevice> openingDevice;
    std::shared_ptr<PlimDevice> currentDevice;
    std::vector<Listener*> listeners;

private:
    void tellUnchecked (const std::function<bool (const juce::String&)>& cannotBeChecked);

    juce::CriticalSection reopeningLock;
    std::map<juce::String, std::vector<std::shared_ptr<ReopeningCheck>>> keptForReopening;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimDeviceManager)
};
