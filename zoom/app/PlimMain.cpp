/*
 * Creates, publishes and tears down the process's single application object, and passes framework
 * calls on to its adapter. getInstance builds the object under a lock, publishes it through an
 * atomic pointer, then registers it with the framework and installs its services; deleteInstance
 * withdraws all three before deleting it. The forwarding methods accept a missing adapter and then
 * do nothing or give a neutral answer.
 */
#include "zoom/app/PlimMain.h"

#include "cmn/app/AppBaseServices.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/CommandIDs.h"

#ifndef KZ_CONTACT_URL
#define KZ_CONTACT_URL "https://kestrum.example/contact"
#endif

std::atomic<PlimMain*> PlimMain::instance{ nullptr };

namespace
{
juce::CriticalSection& singletonLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Guarded by the singleton lock. That lock is re-entrant, so a getInstance call made on the same
// thread while the object is being built gets past it; this flag then makes the call return null
// instead of building a second object.
bool creatingNow = false;
} // namespace

/** The application's answers to the rest of the program: the framework's, with the product's
    idle rule (no busy operation and no view switch running). */
class PlimMain::Services : public cmn::AppBaseServices
{
public:
    explicit Services (PlimMain& main)
        : cmn::AppBaseServices (main),
          owner (main)
    {
    }

    bool isIdle() const override
    {
        if (! cmn::AppBaseServices::isIdle())
            return false;

        // Null while the adapter is being constructed or destroyed; the framework's answer then
        // stands alone.
        auto* adapter = owner.adapter.get();
        return adapter == nullptr || (adapter->isIdle() && ! adapter->isViewTransitionRunning());
    }

private:
    PlimMain& owner;
};

PlimMain::PlimMain()
    : services (std::make_unique<Services> (*this))
{
}

cmn::AppServices& PlimMain::getServices() noexcept { return *services; }

PlimMain::~PlimMain()
{
    adapter.reset();
    services.reset();
}

PlimMain* PlimMain::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (singletonLock());

    if (instance.load() == nullptr && ! creatingNow)
    {
        creatingNow = true;
        auto* app = new PlimMain();
        app->adapter = std::make_unique<PlimAppAdapter> (*app);
        // Published only once the adapter is set, because lock-free readers go straight from this
        // pointer to the adapter.
        instance.store (app);
        cmn::AppBase::registerInstance (app);
        cmn::AppServices::install (app->services.get());
        creatingNow = false;
    }

    return instance.load();
}

void PlimMain::deleteInstance()
{
    const juce::ScopedLock sl (singletonLock());

    // Cleared first, so that lock-free readers find null rather than an object being destroyed; a
    // repeated call finds null and does nothing.
    if (auto* app = instance.exchange (nullptr))
    {
        cmn::AppServices::install (nullptr);
        cmn::AppBase::registerInstance (nullptr);
        delete app;
    }
}

PlimAppAdapter* PlimMain::getAdapter()
{
    auto* app = getInstance();
    return app != nullptr ? app->adapter.get() : nullptr;
}

PlimAppAdapter* PlimMain::getAdapterIfReady()
{
    auto* app = instance.load();
    return app != nullptr ? app->adapter.get() : nullptr;
}

void PlimMain::releaseResources()
{
    // The device manager is released before the framework's own resources.
    if (adapter != nullptr)
        adapter->releaseDeviceManager();

    cmn::AppBase::releaseResources();
}

juce::String PlimMain::getContactUrl() const { return KZ_CONTACT_URL; }

void PlimMain::settingsAboutToLoad (juce::PropertiesFile& settings) { PlimAppAdapter::writeDefaultSettings (settings); }

void PlimMain::settingsLoaded (juce::PropertiesFile& settings)
{
    if (adapter != nullptr)
        adapter->loadWarmIndicatorsColour (settings);
}

void PlimMain::postInitOnStartup() { invokeCommandAsync (CommandIDs::initOnStartup); }

void PlimMain::beginBusy()
{
    if (adapter != nullptr)
        adapter->beginBusy();
}

void PlimMain::endBusy()
{
    if (adapter != nullptr)
        adapter->endBusy();
}

std::unique_ptr<juce::ResizableWindow> PlimMain::createMainWindow (const juce::String&)
{
    return adapter != nullptr ? adapter->createMainWindow() : nullptr;
}

bool PlimMain::hasClipboardPatch() const { return adapter != nullptr && adapter->hasClipboardPatch(); }

bool PlimMain::isOperationInProgress() const
{
    if (adapter == nullptr)
        return false;

    auto manager = adapter->getDeviceManager();
    return manager != nullptr && manager->isDeviceOperationRunning();
}
