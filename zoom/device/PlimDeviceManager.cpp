/*
 * Keeps the pedal in use and one that is still being opened, and passes the pedal's events on to
 * registered listeners. A device posts an event, the installed router brings it to
 * handleDeviceEvent on the message thread, and that turns the kind into one broadcast to the
 * listeners. Queries and events count only while the current device has its ports open. A
 * separate, locked store keeps checks by device name until they are taken back for that name.
 */
#include "zoom/device/PlimDeviceManager.h"

#include "cmn/core/AppServices.h"
#include "zoom/device/PlimDevice.h"

#include <algorithm>

namespace
{
/** Installs, once, the route from posted device events to their device's manager. */
void installEventRouter()
{
    // The static's initialiser runs on the first call only, even with several threads, so further
    // managers do not install the router again. The router keeps no manager of its own: it uses
    // the one passed with each event.
    static const bool installed = []
    {
        PlimDevice::setEventRouter ([] (PlimDeviceManager& manager, PlimDevice& device, PlimDevice::EventKind kind)
                                    { manager.handleDeviceEvent (device, (int)kind); });
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

PlimDeviceManager::PlimDeviceManager() { installEventRouter(); }

PlimDeviceManager::~PlimDeviceManager()
{
    // Emptied first, so that nothing set off by the closing below reaches a listener.
    listeners.clear();

    // A device still loading its cells finishes on its own and posts its completion later; it must
    // find no manager then. The same holds for events the current device posted before it closed.
    if (auto device = std::move (openingDevice))
        device->detachFromManager();

    if (auto device = std::move (currentDevice))
    {
        device->detachFromManager();
        device->close();
    }
}

bool PlimDeviceManager::isDeviceConnected() const { return currentDevice != nullptr && currentDevice->isConnected(); }

void PlimDeviceManager::closeDevice()
{
    if (! isDeviceConnected())
        return;

    // The member is emptied before the close, so listeners told of it already find no connected
    // device. The local pointer keeps the device alive until they have all been told.
    auto device = std::move (currentDevice);
    currentDevice.reset();
    device->close();
    notifyDeviceClosed();
}

juce::String PlimDeviceManager::getDeviceName() const
{
    return isDeviceConnected() ? currentDevice->getName() : juce::String();
}

bool PlimDeviceManager::hasEffectMemory() const { return isDeviceConnected() && currentDevice->hasEffectMemory(); }

// A negative value from the device, meaning not yet known, is passed on as it is; 0 also stands
// for no connected device.
double PlimDeviceManager::getMemoryUsage() const { return isDeviceConnected() ? currentDevice->getMemoryUsage() : 0.0; }

void PlimDeviceManager::keepForReopening (const juce::String& deviceName, std::shared_ptr<ReopeningCheck> check)
{
    if (check == nullptr)
        return;

    const juce::ScopedLock sl (reopeningLock);
    // Checks kept under the same name add up in the order they came.
    keptForReopening[deviceName].push_back (std::move (check));
}

std::vector<std::shared_ptr<PlimDeviceManager::ReopeningCheck>>
PlimDeviceManager::takeKeptForReopening (const juce::String& deviceName)
{
    const juce::ScopedLock sl (reopeningLock);
    const auto found = keptForReopening.find (deviceName);
    if (found == keptForReopening.end())
        return {};

    // The whole list goes to the caller and the entry is erased, so a second call for the same
    // name gives an empty list.
    auto checks = std::move (found->second);
    keptForReopening.erase (found);
    return checks;
}

void PlimDeviceManager::tellUncheckedExcept (const juce::StringArray& reachableDeviceNames)
{
    tellUnchecked ([&] (const juce::String& name) { return ! reachableDeviceNames.contains (name); });
}

void PlimDeviceManager::tellUncheckedOf (const juce::String& deviceName)
{
    tellUnchecked ([&] (const juce::String& name) { return name == deviceName; });
}

// Only gathers notices: the checks themselves stay in the map. The predicate runs under the lock
// and during the iteration, so it must not change keptForReopening.
void PlimDeviceManager::tellUnchecked (const std::function<bool (const juce::String&)>& cannotBeChecked)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray notices;
    {
        const juce::ScopedLock sl (reopeningLock);
        for (auto& [name, checks] : keptForReopening)
            if (cannotBeChecked (name))
                for (auto& check : checks)
                    if (const auto notice = check->takeUncheckedNotice(); notice.isNotEmpty())
                        notices.add (notice);
    }

    // Shown without the lock: a box runs the message loop.
    for (auto& notice : notices)
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (notice);
}

bool PlimDeviceManager::isDeviceOperationRunning() const
{
    // The opening device counts too, so a busy guard held during loading is seen before the device
    // becomes current.
    for (auto* device : { currentDevice.get(), openingDevice.get() })
        if (device != nullptr && device->getBusyCount() > 0)
            return true;

    return false;
}

void PlimDeviceManager::addListener (Listener* listener)
{
    // Null and repeated registrations are ignored, as a listener entered twice would be called
    // twice per broadcast.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void PlimDeviceManager::removeListener (Listener* listener)
{
    auto it = std::find (listeners.begin(), listeners.end(), listener);

    if (it != listeners.end())
        listeners.erase (it);
}

// Walks by index because a listener that adds or removes entries would invalidate iterators.
template <typename Method> void PlimDeviceManager::broadcast (Method method)
{
    // Last registered first; a listener may remove itself or others on the way.
    for (int i = (int)listeners.size(); i > 0;)
    {
        --i;

        if (i >= (int)listeners.size())
        {
            // Too many entries have gone, so the walk resumes at the new last one. With three
            // listeners, if the one at index 2 removes itself and index 1, i falls to 1, the size
            // is 1, and index 0 is called next. An emptied list gives -1 and ends the walk.
            i = (int)listeners.size() - 1;

            if (i < 0)
                break;
        }

        (listeners[(size_t)i]->*method)();
    }
}

void PlimDeviceManager::notifyScanFinished() { broadcast (&Listener::scanFinished); }
void PlimDeviceManager::notifyDeviceListChanged() { broadcast (&Listener::deviceListChanged); }
void PlimDeviceManager::notifyCurrentDeviceChanged() { broadcast (&Listener::currentDeviceChanged); }
void PlimDeviceManager::notifyDeviceClosed() { broadcast (&Listener::deviceClosed); }
void PlimDeviceManager::notifyCurrentCellChanged() { broadcast (&Listener::currentCellChanged); }
void PlimDeviceManager::notifyParameterChanged() { broadcast (&Listener::parameterChanged); }
void PlimDeviceManager::notifyMemoryUsageChanged() { broadcast (&Listener::memoryUsageChanged); }
void PlimDeviceManager::notifyTunerStateChanged() { broadcast (&Listener::tunerStateChanged); }
void PlimDeviceManager::notifyRhythmStateChanged() { broadcast (&Listener::rhythmStateChanged); }
void PlimDeviceManager::notifyTapTempoStateChanged() { broadcast (&Listener::tapTempoStateChanged); }

void PlimDeviceManager::handleDeviceEvent (PlimDevice& device, int kind)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A device that is no longer the current one (closed, replaced, a temporary check device)
    // must not speak for the current pedal.
    if (&device != currentDevice.get() || ! isDeviceConnected())
        return;

    switch (kind)
    {
    case PlimDevice::deviceLost:
        onDeviceLost();
        break;
    case PlimDevice::currentCellChanged:
        notifyCurrentCellChanged();
        break;
    case PlimDevice::parameterChanged:
        notifyParameterChanged();
        break;
    case PlimDevice::tunerStateChanged:
        notifyTunerStateChanged();
        break;
    case PlimDevice::rhythmStateChanged:
        notifyRhythmStateChanged();
        break;
    case PlimDevice::tapTempoStateChanged:
        notifyTapTempoStateChanged();
        break;
    case PlimDevice::memoryUsageChanged:
        notifyMemoryUsageChanged();
        break;
    default:
        break;
    }
}
