/*
 * Once a second a timer lists the "zoom" port pairs, and a changed listing closes the open device,
 * then identifies each pair again through a temporary check device. Pairs that pass form the
 * supported list, whose positions are the indexes that openDevice takes. Opening builds a model
 * through the installed factory and parks it in openingDevice until onDeviceOpened makes it the
 * current device. The last listing doubles as the change detector, so emptying it makes the next
 * scan check any pairs it finds.
 */
#include "zoom/device/PlimHrdwDeviceManager.h"

#include "cmn/core/AppServices.h"
#include "zoom/device/JuceMidiPortSystem.h"
#include "zoom/device/MidiPortSystem.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimFileAssociations.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PortCheckDevice.h"

namespace
{
constexpr juce::CommandID showScanLogCommand = 10043;

void showError (const juce::String& text)
{
    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage (text);
}
} // namespace

// modelFactory stays empty here, so createDevice yields null until setModelFactory is called.
PlimHrdwDeviceManager::PlimHrdwDeviceManager (std::shared_ptr<MidiPortSystem> portSystem)
    : ports (portSystem != nullptr ? std::move (portSystem) : std::make_shared<JuceMidiPortSystem>()),
      checkDeviceFactory ([] (PlimHrdwDeviceManager& m) { return std::make_shared<PortCheckDevice> (&m); }),
      idleCheck (&PlimHrdwDeviceManager::applicationIsIdle)
{
}

PlimHrdwDeviceManager::~PlimHrdwDeviceManager()
{
    PlimFileAssociations::stopDatabaseUpdate();
    // The timer stops before the lists are emptied, so no tick can start a scan that refills them.
    stopTimer();
    listedPorts.clear();
    supportedDevices.clear();
}

//==============================================================================
void PlimHrdwDeviceManager::listPorts (std::vector<DevicePort>& list) const
{
    list.clear();
    const auto inputs = ports->getInputs();
    const auto outputs = ports->getOutputs();

    for (int o = 0; o < outputs.size(); ++o)
    {
        const auto& outName = outputs.getReference (o).name;

        if (! outName.containsIgnoreCase ("zoom"))
            continue;

        // Names must match exactly, case included. Two pedals with the same port name give two
        // outputs times two inputs, so four candidate pairs, and checkPort decides which of them
        // answer.
        for (int i = 0; i < inputs.size(); ++i)
            if (inputs.getReference (i).name == outName)
                list.push_back ({ i, o, 0, 0, outName, {},
                                  outputs.getReference (o).identifier + "/" + inputs.getReference (i).identifier });
    }
}

// Both numbers appear in hex without a prefix: family 0x65 with sub-type 0 ends in "[65/0]".
juce::String PlimHrdwDeviceManager::unsupportedText (const juce::String& portName, int familyId, int subType)
{
    return "Unsuported device found for the \"" + portName + "\" midi port [" + juce::String::toHexString (familyId) +
           "/" + juce::String::toHexString (subType) + "]";
}

juce::String PlimHrdwDeviceManager::checkPort (int outputIndex, int inputIndex)
{
    if (! checkDeviceFactory)
        return "Unable to check the MIDI ports";

    auto device = checkDeviceFactory (*this);

    if (device == nullptr)
        return "Unable to check the MIDI ports";

    device->setPortSystem (ports);
    // The last argument is true for a check and false in openDevice, where the device is meant to
    // stay in use.
    auto error = device->open (outputIndex, inputIndex, true);

    if (error.isNotEmpty())
    {
        device->close();
        return error;
    }

    // Identity and firmware are read before close, while the device is still open.
    const int familyId = device->getDeviceId();
    const int subType = device->getDeviceCode();
    const auto firmware = device->getFirmwareVersion();
    device->close();

    const auto inputs = ports->getInputs();
    // The ports are listed afresh after the check, so the index may no longer exist; the name in
    // the message is then empty.
    const auto portName =
        juce::isPositiveAndBelow (inputIndex, inputs.size()) ? inputs[inputIndex].name : juce::String();
    const auto* row = PlimModelRecord::findByIdentity (familyId, subType);

    if (row == nullptr || row->firmwareVersions.isEmpty())
    {
        // The sub-type is reported only for the family whose rows are told apart by it; other
        // families show 0.
        const bool knownFamily = familyId == PlimModelRecord::zxnFamilyId;
        return unsupportedText (portName, familyId, knownFamily ? subType : 0);
    }

    if (! row->acceptsFirmware (firmware))
        return "For \"" + row->displayName + "\" the \"" + firmware + "\" firmware detected ( \"" +
               row->getLatestFirmware() + "\" supported ).";

    auto name = row->displayName;

    // Names must be unique because getDeviceFirmware looks devices up by name. The suffix is added
    // to the registry name each time, so three equal pedals become "Zoom G1on", "Zoom G1on(1)" and
    // "Zoom G1on(2)".
    for (int k = 1;; ++k)
    {
        const bool taken = std::any_of (supportedDevices.begin(), supportedDevices.end(),
                                        [&] (const DevicePort& d) { return d.name == name; });
        if (! taken)
            break;

        name = row->displayName + "(" + juce::String (k) + ")";
    }

    supportedDevices.push_back ({ inputIndex, outputIndex, familyId, subType, name, firmware, {} });
    return {};
}

void PlimHrdwDeviceManager::scanDevices()
{
    // Events run during a port check can lead back here; the nested call returns at once and
    // leaves the outer scan to finish.
    if (scanInProgress)
        return;

    scanInProgress = true;
    const auto previous = listedPorts;
    listPorts (listedPorts);

    // Count, order and every field are compared, identifiers included, so a pedal replugged under
    // the same name and indexes still counts as a change.
    if (listedPorts != previous)
    {
        scanLog = {};

        if (isDeviceConnected())
        {
            // The name is fetched before closeDevice, while there is still a current device to
            // ask.
            const auto name = getDeviceName();
            closeDevice();
            showError ("Device \"" + name + "\": connection lost.");
        }

        supportedDevices.clear();

        // A port check can run events that clear the list: walk a copy.
        const auto ports = listedPorts;

        for (const auto& pair : ports)
        {
            auto result = checkPort (pair.outputIndex, pair.inputIndex);

            // Each failure overwrites the one before, so the log holds the reason of the last pair
            // that failed.
            if (result.isNotEmpty())
                scanLog = result;
        }

        notifyDeviceListChanged();

        if (scanLog.isNotEmpty())
            if (auto* services = cmn::AppServices::get())
                services->postCommand (showScanLogCommand);
    }

    // A pedal that went while the program waited to check what it holds is not there to be checked.
    tellUncheckedExcept (getDeviceNames());

    startScanning();
    notifyScanFinished();
    // Cleared last, so a listener that asks for a scan from notifyScanFinished does not start a
    // nested one.
    scanInProgress = false;
}

bool PlimHrdwDeviceManager::rescanDevices()
{
    if (isDeviceConnected())
        closeDevice();

    // With the old listing gone, any pair found counts as new. The result tells whether pairs were
    // listed, not whether one passed its check.
    listedPorts.clear();
    scanDevices();
    return ! listedPorts.empty();
}

juce::StringArray PlimHrdwDeviceManager::getDeviceNames()
{
    juce::StringArray names;

    for (auto& d : supportedDevices)
        names.add (d.name);

    return names;
}

juce::String PlimHrdwDeviceManager::getDeviceFirmware (const juce::String& name)
{
    for (auto& d : supportedDevices)
        if (d.name == name)
            return d.firmware;

    return {};
}

void PlimHrdwDeviceManager::startScanning()
{
    scanning = true;

    // Every completed scan calls this, and starting a running timer again would reset its
    // countdown.
    if (! isTimerRunning())
        startTimer (1000);
}

void PlimHrdwDeviceManager::stopScanning() { stopTimer(); }

void PlimHrdwDeviceManager::registerFileTypes()
{
    // The worker writes the associations and icons, and runs the desktop's tools only for what changed.
    PlimFileAssociations::registerInBackground (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

bool PlimHrdwDeviceManager::applicationIsIdle()
{
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    if (auto* services = cmn::AppServices::get())
        return services->isIdle();

    return true;
}

void PlimHrdwDeviceManager::timerCallback()
{
    // A busy tick is simply dropped and the next one tries again. An empty idleCheck lets every
    // tick scan.
    if (idleCheck && ! idleCheck())
        return;

    scanDevices();
}

//==============================================================================
void PlimHrdwDeviceManager::openDevice (int index)
{
    if (! juce::isPositiveAndBelow (index, (int)supportedDevices.size()))
        return;

    // One open at a time: a second request while cells are loading is ignored.
    if (openingDevice != nullptr)
        return;

    // A copy, so the entry stays valid even if a scan rebuilds supportedDevices meanwhile.
    const auto entry = supportedDevices[(size_t)index];

    if (isDeviceConnected() && currentDevice->getName() == entry.name &&
        currentDevice->getDeviceId() == entry.familyId && currentDevice->getInputIndex() == entry.inputIndex &&
        currentDevice->getOutputIndex() == entry.outputIndex)
        return;

    auto device = createDevice (entry.familyId, entry.subType, entry.name);

    if (device == nullptr)
    {
        showError ("Unable to create the device!");
        return;
    }

    // Set before open, so that a completion reported from inside open can clear it; set
    // afterwards, it would stay filled and block later requests.
    openingDevice = device;
    auto error = device->open (entry.outputIndex, entry.inputIndex, false);

    // An empty result does not mean the device is ready: openingDevice stays set until
    // onDeviceOpened is called.
    if (error.isNotEmpty())
        onDeviceOpened (device, error);
}

void PlimHrdwDeviceManager::onDeviceOpened (std::shared_ptr<PlimDevice> device, const juce::String& error)
{
    // Released first so that success and failure both allow a new opening; the by-value parameter
    // keeps the device alive.
    openingDevice.reset();

    if (error.isNotEmpty())
    {
        showError (error);
        if (device != nullptr)
        {
            device->close();
            auto reachable = getDeviceNames();
            // The device that failed to open must not count as reachable, though it is still in
            // the supported list.
            reachable.removeString (device->getName());
            tellUncheckedExcept (reachable);
        }
        return;
    }

    if (device == nullptr)
        return;

    // The former device is closed only now, so a failed opening leaves it in use.
    closeDevice();
    currentDevice = device;
    notifyCurrentDeviceChanged();
    currentDevice->activate();
}

void PlimHrdwDeviceManager::onDeviceLost()
{
    if (! isDeviceConnected())
        return;

    const auto name = getDeviceName();
    closeDevice();

    if (name.isNotEmpty())
    {
        showError ("Device \"" + name + "\": connection lost or can't be made");
        // The ports may look unchanged after a loss; forgetting them makes the next scan identify
        // the pairs again.
        listedPorts.clear();
    }

    startScanning();
}

std::shared_ptr<PlimDevice> PlimHrdwDeviceManager::createDevice (int familyId, int subType, const juce::String& name)
{
    auto device = modelFactory ? modelFactory (*this, familyId, subType, name) : nullptr;

    // The model must use the same port system that produced the indexes passed to open.
    if (device != nullptr)
        device->setPortSystem (ports);

    return device;
}
