/*
 * Gives the pedal models their common base: default answers for features a model may lack, the
 * closing of the MIDI ports, helper objects made on first use, and the counts behind the guard
 * objects. Control mode runs from ControlModeGuard through holdControlMode, which calls
 * setControlMode only when the count leaves or reaches zero. Events go from postDeviceEvent to the
 * message thread and there to one shared router. The device lock covers the ports and the making
 * of the description and file managers, while the firmware text, the busy count and the control
 * mode count have locks of their own.
 */
#include "zoom/device/PlimDevice.h"

#include "zoom/device/JuceMidiPortSystem.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimDescManager.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimFileManager.h"

namespace
{
// Guards the one router that the devices share; it is held just long enough to copy or replace it.
juce::SpinLock routerLock;
PlimDevice::EventRouter& eventRouter()
{
    static PlimDevice::EventRouter router;
    return router;
}

// Kept for the whole process and not per device, so a device opened later finds the settings
// stored last.
std::atomic<int> rhythmPattern{ 0 };
std::atomic<int> rhythmVolume{ 0 };

std::shared_ptr<MidiPortSystem> systemPorts()
{
    // Made on first use and kept to the end of the program, so getPortSystem can hand out a plain
    // reference to it.
    static const auto ports = std::make_shared<JuceMidiPortSystem>();
    return ports;
}
} // namespace

//==============================================================================
PlimDevice::BusyGuard::BusyGuard (PlimDevice& deviceToUse)
    : device (&deviceToUse)
{
    // Count and time change under one lock. Guards add up: with two alive the count is 2, and it
    // is still 1 after the first has gone.
    const juce::ScopedLock sl (deviceToUse.busyLock);
    ++deviceToUse.busyCount;
    deviceToUse.lastActivityTime = deviceToUse.getClock().now();
}

PlimDevice::BusyGuard::~BusyGuard()
{
    // A guard may outlive its device; the reference then gives null and there is no count left to
    // lower.
    if (auto* d = device.get())
    {
        const juce::ScopedLock sl (d->busyLock);
        d->busyCount = juce::jmax (0, d->busyCount - 1);
        // Stamped again here, so that the last activity is the end of the work and not its start.
        d->lastActivityTime = d->getClock().now();
    }
}

PlimDevice::ControlModeGuard::ControlModeGuard (PlimDevice& deviceToUse)
    : device (&deviceToUse)
{
    deviceToUse.holdControlMode (true);
}

PlimDevice::ControlModeGuard::~ControlModeGuard()
{
    if (auto* d = device.get())
        d->holdControlMode (false);
}

PlimDevice::BulkTransferGuard::BulkTransferGuard (PlimDevice& deviceToUse)
    : device (&deviceToUse)
{
}

PlimDevice::BulkTransferGuard::~BulkTransferGuard()
{
    // Does nothing when the guard was not armed or the device went first.
    if (auto* d = device.get(); d != nullptr && armed)
        d->markBulkTransfer (true);
}

//==============================================================================
PlimDevice::PlimDevice (PlimDeviceManager* managerToUse, int familyIdToUse, const juce::String& nameToUse)
    : manager (managerToUse),
      familyId ((juce::uint8)familyIdToUse),
      name (nameToUse),
      clock (DeviceClock::getSystemClock())
{
    // Weak references are taken from several threads; make the shared master now, while only the
    // constructing thread knows the device.
    masterReference.getSharedPointer (this);
}

PlimDevice::~PlimDevice()
{
    // The description manager writes its file a last time; let it go while the device is whole.
    descManager.reset();
    // The file manager was made with a pointer to this device too, so it is let go before the
    // ports are closed.
    fileManager.reset();
    // The class name picks exactly this version of close. The derived part is already destroyed,
    // so a model's own closing work has to be done before this point.
    PlimDevice::close();
}

int PlimDevice::getDeviceId() const { return familyId.load(); }

std::shared_ptr<PlimEffectFactory> PlimDevice::createEffectFactory() { return {}; }

std::shared_ptr<PlimDescManager> PlimDevice::createDescManager() { return std::make_shared<PlimDescManager> (this); }

void PlimDevice::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>&) {}

void PlimDevice::close()
{
    // The ports move into these locals under the lock, so isConnected turns false at once while
    // the closing itself comes later. A second call finds no ports and only repeats the resets.
    std::unique_ptr<MidiInputPort> closingInput;
    std::unique_ptr<MidiOutputPort> closingOutput;
    {
        const juce::ScopedLock sl (deviceLock);
        familyId.store (0);
        subType.store (255);
        // Takes the firmware lock inside the device lock, so code that holds the firmware lock
        // must not ask for the device lock.
        setFirmwareVersion ({});
        closingInput = std::move (inputPort);
        closingOutput = std::move (outputPort);
        inputIndex = -1;
        outputIndex = -1;
    }

    // Stopping and closing the input wait for a running callback, and callbacks take the device
    // lock: stop and close the ports only after letting go of it.
    if (closingInput != nullptr)
    {
        // The pause goes through the device's clock, so a ManualDeviceClock passes it without real
        // waiting.
        getClock().sleep (30);
        closingInput->stop();
    }

    closingInput.reset();
    closingOutput.reset();
}

bool PlimDevice::isConnected() const
{
    // Workers ask while close() takes the ports away on the message thread.
    const juce::ScopedLock sl (deviceLock);
    return inputPort != nullptr && outputPort != nullptr;
}

bool PlimDevice::arePortsListed() const
{
    MidiPortInfo input, output;
    {
        const juce::ScopedLock sl (deviceLock);
        if (inputPort == nullptr || outputPort == nullptr)
            return false;

        input = inputPort->getInfo();
        output = outputPort->getInfo();
    }

    // An open port object stays non-null after its pedal is unplugged, so only the current lists
    // can tell. Name and identifier must both match: a port that comes back under another
    // identifier counts as not listed. The lists are read after the lock above has been let go.
    auto& ports = getPortSystem();
    return ports.getInputs().contains (input) && ports.getOutputs().contains (output);
}

void PlimDevice::activate() {}
void PlimDevice::onEditorAttached() {}
void PlimDevice::onRestoreStarted() {}
void PlimDevice::onRestoreFinished() {}

int PlimDevice::getModelNumber() const { return 0; }

juce::String PlimDevice::getVendorName() const { return {}; }

juce::String PlimDevice::getModelId() const { return {}; }

juce::String PlimDevice::getNativePatchExtension() const { return {}; }

juce::StringArray PlimDevice::getCompatibleModels() const { return {}; }

// With no cells, the range checks in isCurrentCellValid and the two description methods fail until
// a model gives its own count.
int PlimDevice::getNumCells() const { return 0; }

int PlimDevice::getCellsPerBank() const { return 1; }

int PlimDevice::getNumEffectSlots() const { return 0; }

int PlimDevice::getChainLength() const { return getNumEffectSlots(); }

int PlimDevice::getMaxPresetNameLength() const { return 0; }

juce::String PlimDevice::getPresetNameCharacters() const
{
    return "0123456789!#$%&'()+,-.:=@[]^_~{} ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

bool PlimDevice::isCurrentCellValid() const
{
    const auto cell = getCurrentCell();
    if (cell >= 0 && cell < getNumCells())
        return true;

    // A device with nothing but an edit buffer has no cell to be in, so there any index is valid.
    return isEditBufferOnly();
}

// A negative index lies outside 0 to getNumCells() - 1, so it cannot be mistaken for an ordinary
// cell.
int PlimDevice::getExtraCellIndex() const { return -100; }

bool PlimDevice::isExtraCell (int) const { return false; }

bool PlimDevice::isEditBufferOnly() const { return false; }

juce::String PlimDevice::getCellLabel (int cell) const { return juce::String (cell); }

juce::String PlimDevice::getPresetName (int cell) { return "Cell " + getCellLabel (cell) + " name"; }

void PlimDevice::setPresetName (int, const juce::String&) {}

juce::String PlimDevice::getPresetDescription (int cell)
{
    if (! juce::isPositiveAndBelow (cell, getNumCells()))
        return {};

    // The first call may build the manager and read its file; see getDescManager.
    const auto& descriptions = getDescManager();
    return descriptions != nullptr ? descriptions->getDescription (cell) : juce::String();
}

void PlimDevice::setPresetDescription (int cell, const juce::String& description)
{
    if (! juce::isPositiveAndBelow (cell, getNumCells()))
        return;

    if (const auto& descriptions = getDescManager())
        descriptions->setDescription (cell, description);
}

std::shared_ptr<PlimRawPresetData> PlimDevice::getStoredCellImage (int) const { return nullptr; }

bool PlimDevice::getStoredPresetInfo (int, juce::String&, juce::String&, PlimEffectInfoSet&, int*) { return false; }

bool PlimDevice::isCellLoaded (int) { return true; }

// Leaves the output arguments as the caller set them, so they need sensible values before the
// call.
void PlimDevice::getPresetEffects (int, PlimEffectInfoSet&, int*) {}

bool PlimDevice::setPresetEffects (int, const PlimEffectInfoSet&, int) { return false; }

bool PlimDevice::isEffectInstallable (int) { return false; }

// Answers true with nothing done; whether an effect can be installed at all is told by
// isEffectInstallable, which is false by default.
bool PlimDevice::installEffect (int, IDeviceMemoryHandler*) { return true; }

bool PlimDevice::uninstallEffect (int, IDeviceMemoryHandler*) { return true; }

bool PlimDevice::hasEffectMemory() const { return false; }

double PlimDevice::getMemoryUsage() const { return 0.0; }

bool PlimDevice::hasPresetVolume() const { return false; }

bool PlimDevice::hasExpressionPedal() const { return false; }

bool PlimDevice::isTunerSupported() const { return false; }

bool PlimDevice::isTunerOn() const { return false; }

void PlimDevice::toggleTuner (juce::Component*) {}

bool PlimDevice::isRhythmSupported() const { return false; }

bool PlimDevice::isRhythmOn() const { return false; }

void PlimDevice::toggleRhythm (juce::Component*) {}

void PlimDevice::getRhythmSettings (int& pattern, int& volume) const
{
    pattern = rhythmPattern.load();
    volume = rhythmVolume.load();
}

bool PlimDevice::isTapTempoSupported() const { return false; }

bool PlimDevice::isTapTempoOn() const { return false; }

void PlimDevice::toggleTapTempo (juce::Component*) {}

// Follows from the capacity: a model that returns 100.0 from getDspCapacity gets true here without
// further work.
bool PlimDevice::hasDspLoad() const { return getDspCapacity() > 0.0; }

double PlimDevice::getDspCapacity() const { return 0.0; }

double PlimDevice::getPresetDspLoad (int) { return 0.0; }

// An empty result means success; holdControlMode takes any other text as a failure.
juce::String PlimDevice::setControlMode (bool on)
{
    setEditMode (on);
    return {};
}

void PlimDevice::markBulkTransfer (bool) {}
void PlimDevice::storeCurrentCell (bool) {}

void PlimDevice::reloadCurrentCell()
{
    loadPresetToEditBuffer (true, nullptr);
    storeCurrentCell (true);
}
bool PlimDevice::storeKeptBackEdit() { return false; }
void PlimDevice::storePresetToCell (int) {}
void PlimDevice::swapCurrentCellWith (int) {}
void PlimDevice::insertCellToCurrentCellPos (int) {}

//==============================================================================
juce::String PlimDevice::getFirmwareVersion() const
{
    const juce::SpinLock::ScopedLockType sl (firmwareLock);
    return firmware;
}

void PlimDevice::setFirmwareVersion (const juce::String& newFirmware)
{
    const juce::SpinLock::ScopedLockType sl (firmwareLock);
    firmware = newFirmware;
}

void PlimDevice::postDeviceEvent (int kind)
{
    // Drops kinds outside this range, so the later cast to EventKind gets a value within it.
    if (kind < deviceLost || kind > memoryUsageChanged)
        return;

    const auto weakShared = weak_from_this();
    if (! weakShared.expired())
    {
        // Locking the weak pointer keeps the device alive while the event is delivered, whichever
        // thread lets go of it.
        juce::MessageManager::callAsync (
            [weakShared, kind]
            {
                // If the last owner lets go before this runs, lock gives null and the event is
                // dropped. The pointer comes from a base class, hence the cast.
                if (const auto document = weakShared.lock())
                    static_cast<PlimDevice&> (*document).deliverDeviceEvent (kind);
            });
        return;
    }

    // A device without a shared owner is the temporary device of a port check, which lives and dies
    // on the message thread, where the call runs too.
    juce::WeakReference<PlimDevice> weakDevice (this);
    juce::MessageManager::callAsync (
        [weakDevice, kind]
        {
            if (auto* device = weakDevice.get())
                device->deliverDeviceEvent (kind);
        });
}

void PlimDevice::reportDeviceOpened (const std::shared_ptr<PlimDevice>& device, const juce::String& error)
{
    if (auto* m = getManager())
        m->onDeviceOpened (device, error);
}

void PlimDevice::deliverDeviceEvent (int kind)
{
    auto* m = getManager();
    if (m == nullptr)
        return;

    EventRouter router;
    {
        const juce::SpinLock::ScopedLockType sl (routerLock);
        // The router is copied and then called outside the lock. A spin lock cannot be entered
        // twice by one thread, so a router that called setEventRouter under it would hang.
        router = eventRouter();
    }

    if (router)
        router (*m, *this, (EventKind)kind);
}

// Two nested guards take the count through 0, 1, 2, 1, 0, with setControlMode (true) at the first
// step and setControlMode (false) at the last. A release at 0 stays at 0 and returns early.
void PlimDevice::holdControlMode (bool hold)
{
    // Held across setControlMode too, so a second thread that wants a hold waits until the switch
    // is done or has failed.
    const juce::ScopedLock sl (controlModeLock);

    const auto before = controlModeCount.load();
    const auto after = hold ? before + 1 : juce::jmax (0, before - 1);
    if (after == before)
        return;

    controlModeCount.store (after);

    // True only when one side is zero: 0 to 1 crosses, 1 to 2 does not.
    const bool crossed = (before == 0) != (after == 0);
    // A failed switch puts the old count back: after a failed step from 0 to 1, the next hold
    // crosses zero again and makes a new try.
    if (crossed && setControlMode (hold).isNotEmpty())
        controlModeCount.store (before);
}

const std::shared_ptr<PlimEffectFactory>& PlimDevice::getEffectFactory()
{
    if (effectFactory == nullptr)
    {
        // Made on first use and not in the constructor, where a virtual call would not reach a
        // model's override. If it returns null, the next call asks again.
        effectFactory = createEffectFactory();
        if (effectFactory != nullptr)
        {
            effectFactory->loadEffectInfos();
            effectFactory->loadRanks();
        }
    }

    return effectFactory;
}

const std::shared_ptr<PlimDescManager>& PlimDevice::getDescManager()
{
    // Held while the manager is made and loaded, so a second thread waits and gets the finished
    // one. The load takes the same lock again, which the owning thread may do.
    const juce::ScopedLock sl (deviceLock);

    if (descManager == nullptr)
    {
        auto made = createDescManager();
        if (made != nullptr)
        {
            loadFactoryDescriptions (made);
            made->load();
        }
        // Set only after loading; a null result stays null and the next call tries again.
        descManager = std::move (made);
    }

    return descManager;
}

const std::shared_ptr<PlimFileManager>& PlimDevice::getFileManager()
{
    // Without the lock two threads could each make a file manager.
    const juce::ScopedLock sl (deviceLock);

    if (fileManager == nullptr)
        fileManager = std::make_shared<PlimFileManager> (this);

    return fileManager;
}

void PlimDevice::selectNextCell()
{
    const auto cell = getCurrentCell();
    // Stops at the end without wrapping: with 100 cells, 98 moves to 99 and 99 stays.
    if (cell < getNumCells() - 1)
        selectCell (cell + 1, false);
}

void PlimDevice::selectPreviousCell()
{
    const auto cell = getCurrentCell();
    // At 0 or a negative index nothing happens, so there is no wrap to the last cell.
    if (cell > 0)
        selectCell (cell - 1, false);
}

int PlimDevice::getBusyCount() const
{
    const juce::ScopedLock sl (busyLock);
    return busyCount;
}

juce::uint32 PlimDevice::getLastActivityTime() const
{
    const juce::ScopedLock sl (busyLock);
    return lastActivityTime;
}

void PlimDevice::setLastActivityTime (juce::uint32 time)
{
    const juce::ScopedLock sl (busyLock);
    lastActivityTime = time;
}

void PlimDevice::setClock (std::shared_ptr<DeviceClock> newClock)
{
    // Null brings the system clock back, because code here calls getClock() without checking for a
    // missing clock.
    clock = newClock != nullptr ? std::move (newClock) : DeviceClock::getSystemClock();
}

// Decided on each call, so setting a null port system returns to the shared one. A reference taken
// earlier must not be used once setPortSystem has let go of the object behind it.
MidiPortSystem& PlimDevice::getPortSystem() const { return portSystem != nullptr ? *portSystem : *systemPorts(); }

void PlimDevice::setPortSystem (std::shared_ptr<MidiPortSystem> newPortSystem)
{
    portSystem = std::move (newPortSystem);
}

void PlimDevice::setEventRouter (EventRouter router)
{
    const juce::SpinLock::ScopedLockType sl (routerLock);
    // Takes effect for devices that already exist, and for events posted but not yet delivered.
    // With an empty router deliverDeviceEvent drops the events.
    eventRouter() = std::move (router);
}

void PlimDevice::storeRhythmSettings (int pattern, int volume)
{
    rhythmPattern.store (pattern);
    rhythmVolume.store (volume);
}
