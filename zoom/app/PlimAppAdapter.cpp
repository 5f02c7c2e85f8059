/*
 * Connects the application shell to the pedal views: builds the main window, owns the device and
 * forum managers behind it, and serves as the installed preferences object. Constructing the
 * adapter installs it and starts a timer; createMainWindow then builds the managers and passes the
 * client window callbacks that reach the forum through weak pointers. Until device scanning has
 * started, each timer tick with a device manager present posts the startup command again. Settings
 * are read straight from the properties file, and changes made through the setters are saved at
 * once. releaseDeviceManager undoes the wiring, and the destructor calls it too.
 */
#include "zoom/app/PlimAppAdapter.h"

#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/app/PlimMain.h"
#include "zoom/app/PlimModelFactory.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/editors/ZxNPopupWindows.h"
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimOnlineBrowser.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorParts.h"
#include "zoom/views/PlimFrameWindow.h"
#include "zoom/views/PlimTrademarkNotices.h"

using Keys = PlimAppAdapter::Keys;

namespace
{
/** The forum's patch browser as the editor view sees it. */
class OnlineBrowserPane : public PlimOnlineBrowserPane
{
public:
    // The pane takes plain pointers and shares ownership of neither the forum manager nor the
    // device.
    OnlineBrowserPane (PlimForumManager* forum, PlimDevice* device)
        : browser (forum, device)
    {
        addAndMakeVisible (browser);
    }

    void resized() override { browser.setBounds (getLocalBounds()); }
    void restoreDevicePatch() override { browser.restoreDevicePatch(); }
    void setWebBrowserVisible (bool shouldBeVisible) override { browser.setWebBrowserVisible (shouldBeVisible); }
    void goBack() override { browser.goBack(); }
    void goForward() override { browser.goForward(); }
    void refresh() override { browser.refresh(); }
    void showStartPage() override { browser.showStartPage(); }

private:
    PlimOnlineBrowser browser;
};

// A function-local static gives setPortSystem and createMainWindow one common slot, which holds
// null until a port system is set.
std::shared_ptr<MidiPortSystem>& portSystemToUse()
{
    static std::shared_ptr<MidiPortSystem> ports;
    return ports;
}
} // namespace

// Takes effect at the next createMainWindow, which copies the pointer into the new device manager.
// A manager that already exists keeps the one it was given.
void PlimAppAdapter::setPortSystem (std::shared_ptr<MidiPortSystem> ports) { portSystemToUse() = std::move (ports); }

PlimAppAdapter::PlimAppAdapter (PlimMain& application)
    : app (application)
{
    app.registerRecentCategory ("backup");
    app.registerRecentCategory ("preset");
    // Parameters get their editors, and ZxN pedals their popup windows, from the editors library, which
    // sits above the device libraries.
    ZxNPopupWindows::install();
    PlimPreferences::install (this);
    // Ticks every 3 seconds. The first ticks may come before createMainWindow has run, which
    // timerCallback allows for.
    startTimer (3000);
}

PlimAppAdapter::~PlimAppAdapter()
{
    stopTimer();
    // Withdraws the preferences only if they are still this object, so an adapter installed later
    // stays in place.
    if (PlimPreferences::get() == this)
        PlimPreferences::install (nullptr);
    releaseDeviceManager();
    // The indicator colour is shared drawing state that outlives the adapter, so it goes back to
    // warm, the same value loadWarmIndicatorsColour falls back to.
    PlimDrawUtils::setWarmIndicators (true);
}

std::unique_ptr<juce::ResizableWindow> PlimAppAdapter::createMainWindow()
{
    // The effect factories hand out the families' effect blocks.
    ZoomEffect::installMaker();
    // Both makers are installed before the device manager exists, so effects created through it
    // already get the editor-side blocks.
    ZxNEffect::installMaker();

    deviceManager = std::make_shared<PlimHrdwDeviceManager> (portSystemToUse());
    deviceManager->setModelFactory (&PlimModelFactory::create);
    forumManager = std::make_shared<PlimForumManager> (deviceManager.get());
    deviceManager->addListener (forumManager.get());

    auto client = std::make_shared<PlimClientWnd> (deviceManager);
    // The callbacks below are kept by the client and by a static factory slot. A shared pointer in
    // them would keep the forum manager alive after releaseDeviceManager; with a weak one they
    // simply do nothing once it is gone.
    std::weak_ptr<PlimForumManager> forum = forumManager;
    client->sharePatchOnline = [forum]
    {
        if (auto f = forum.lock())
            f->sharePatch();
    };
    client->openOnlineBrowser = [forum]
    {
        if (auto f = forum.lock())
            f->browsePatches();
    };
    client->signOutForum = [forum]
    {
        if (auto f = forum.lock())
            if (f->isLoggedIn())
                f->logout();
    };
    client->takeDownloadedPatch = [forum]
    {
        // Handing over a download also clears it: cell and patch are read first, then reset to -1
        // and null, so a second call does not deliver the same patch again. Without a forum
        // manager the default-constructed value is returned.
        PlimClientWnd::DownloadedPatch download;

        if (auto f = forum.lock())
        {
            download.cell = f->getInstallCell();
            download.patch = f->getInstallPatch();
            f->setInstallCell (-1);
            f->setInstallPatch (nullptr);
        }

        return download;
    };
    client->getForumAddress = [] { return PlimForumManager::getForumUrl(); };

    // The editor view makes a new browser for each visit of the online mode.
    PlimEditorParts::onlineBrowser() = [forum] (PlimDeviceManager*,
                                                PlimDevice* device) -> std::shared_ptr<PlimOnlineBrowserPane>
    {
        // The lock lasts only while the pane is being built; the pane itself does not hold the
        // forum manager.
        if (auto f = forum.lock())
            return std::make_shared<OnlineBrowserPane> (f.get(), device);
        return nullptr;
    };

    // On failure the caller gets null instead of a window, while both managers and the browser
    // factory stay set up until releaseDeviceManager runs.
    if (! client->initialise())
        return nullptr;

    return std::make_unique<PlimFrameWindow> (app.getApplicationName(), deviceManager, client);
}

// Takes things down in reverse: first the browser factory, then the listener, then the forum
// manager, which was built on a plain pointer to the device manager. The client shares the device
// manager, so it can outlive the reset here and must not keep a listener that is gone. A repeated
// call finds null pointers and does no harm.
void PlimAppAdapter::releaseDeviceManager()
{
    PlimEditorParts::onlineBrowser() = nullptr;

    if (deviceManager != nullptr && forumManager != nullptr)
        deviceManager->removeListener (forumManager.get());

    forumManager.reset();
    deviceManager.reset();
}

// Overwrites these keys in the settings passed in, not in getProperties(). Keys left out, such as
// preventScreensaver, get the fallback given in their getter.
void PlimAppAdapter::writeDefaultSettings (juce::PropertiesFile& settings)
{
    settings.setValue (Keys::checkUpdatesOnStartup, false);
    settings.setValue (Keys::dontShowQuickStart, false);
    settings.setValue (Keys::warmIndicatorsColour, true);
    settings.setValue (Keys::backupNameTemplate, "'%dev' %d-%b-%Y %I-%M %p");
    settings.setValue (Keys::autoSaveChanges, false);
    settings.setValue (Keys::flatEffectControls, false);
    settings.setValue (Keys::changeParamOnRelease, true);
}

juce::ApplicationCommandManager& PlimAppAdapter::getCommandManager() { return app.getCommandManager(); }
juce::PropertiesFile& PlimAppAdapter::getProperties() { return app.getProperties(); }
void PlimAppAdapter::setMainComponent (juce::Component* component) { app.setMainComponent (component); }
juce::Component* PlimAppAdapter::getMainComponent() { return app.getMainComponent(); }
juce::String PlimAppAdapter::getCommandName (juce::CommandID id) { return app.getCommandName (id); }
juce::String PlimAppAdapter::getCommandDescription (juce::CommandID id) { return app.getCommandDescription (id); }

//==============================================================================
void PlimAppAdapter::storeAndSave (const char* key, const juce::var& value)
{
    getProperties().setValue (key, value);
    app.saveSettings();
}

// Applies the stored colour without saving. It sets the cached flag and the drawing state
// together, because setWarmIndicatorsColour compares against the cached flag to skip unchanged
// values.
void PlimAppAdapter::loadWarmIndicatorsColour (juce::PropertiesFile& settings)
{
    warmIndicators = settings.getBoolValue (Keys::warmIndicatorsColour, true);
    PlimDrawUtils::setWarmIndicators (warmIndicators);
}

void PlimAppAdapter::setWarmIndicatorsColour (bool warm)
{
    if (warm == warmIndicators)
        return;

    warmIndicators = warm;
    PlimDrawUtils::setWarmIndicators (warm);
    storeAndSave (Keys::warmIndicatorsColour, warm);
}

bool PlimAppAdapter::getCheckUpdatesOnStartup()
{
    return getProperties().getBoolValue (Keys::checkUpdatesOnStartup, true);
}
void PlimAppAdapter::setCheckUpdatesOnStartup (bool value) { storeAndSave (Keys::checkUpdatesOnStartup, value); }

bool PlimAppAdapter::isQuickStartSuppressed()
{
    // Either the saved choice or the flag held in this object is enough; the flag is not written
    // to the settings here.
    return getProperties().getBoolValue (Keys::dontShowQuickStart, false) || quickStartSuppressedForRun;
}

void PlimAppAdapter::setDontShowQuickStart (bool value) { storeAndSave (Keys::dontShowQuickStart, value); }

bool PlimAppAdapter::isOnlineGuideSuppressed()
{
    return getProperties().getBoolValue (Keys::dontShowOnlineGuide, false) || onlineGuideSuppressedForRun;
}

void PlimAppAdapter::setDontShowOnlineGuide (bool value) { storeAndSave (Keys::dontShowOnlineGuide, value); }

juce::String PlimAppAdapter::getBackupNameTemplate() { return getProperties().getValue (Keys::backupNameTemplate, {}); }
void PlimAppAdapter::setBackupNameTemplate (const juce::String& value)
{
    storeAndSave (Keys::backupNameTemplate, value);
}
bool PlimAppAdapter::getAutoSaveChanges() { return getProperties().getBoolValue (Keys::autoSaveChanges, false); }
void PlimAppAdapter::setAutoSaveChanges (bool value) { storeAndSave (Keys::autoSaveChanges, value); }
bool PlimAppAdapter::getFlatEffectControls() { return getProperties().getBoolValue (Keys::flatEffectControls, false); }
void PlimAppAdapter::setFlatEffectControls (bool value) { storeAndSave (Keys::flatEffectControls, value); }
bool PlimAppAdapter::getChangeParamOnRelease()
{
    return getProperties().getBoolValue (Keys::changeParamOnRelease, false);
}
void PlimAppAdapter::setChangeParamOnRelease (bool value) { storeAndSave (Keys::changeParamOnRelease, value); }
bool PlimAppAdapter::getPreventScreensaver() { return getProperties().getBoolValue (Keys::preventScreensaver, false); }

void PlimAppAdapter::setPreventScreensaver (bool value)
{
    // The sense is inverted: preventing the screensaver means disabling it on the desktop. The
    // getter reports the saved setting, not the desktop's state.
    juce::Desktop::setScreenSaverEnabled (! value);
    storeAndSave (Keys::preventScreensaver, value);
}

bool PlimAppAdapter::getHaveAnyBackup() { return getProperties().getBoolValue (Keys::haveAnyBackup, false); }
void PlimAppAdapter::setHaveAnyBackup() { storeAndSave (Keys::haveAnyBackup, true); }

void PlimAppAdapter::saveKeyMappings() { PlimSettings::saveKeyMappings (app.getServices()); }

void PlimAppAdapter::restoreKeyMappings() { PlimSettings::restoreKeyMappings (app.getServices()); }

//==============================================================================
void PlimAppAdapter::beginBusy()
{
    ++busyCount;
    idle = false;
}

void PlimAppAdapter::endBusy()
{
    // Busy sections nest, and only the outermost end restores idle: after two begins, the first
    // end leaves the count at 1 and the second brings it to 0. Each end needs its begin, since a
    // count below zero would keep later pairs from landing on 0.
    if (--busyCount == 0)
        idle = true;
}

bool PlimAppAdapter::isIdle() const
{
    // An open modal component counts as busy even when no busy section is running.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    return idle;
}

bool PlimAppAdapter::isViewTransitionRunning() const
{
    // The cast gives null both for a missing main component and for one of another type, and
    // either case reports no transition.
    if (auto* client = dynamic_cast<PlimClientWnd*> (app.getMainComponent()))
        return client->isViewTransitionRunning();

    return false;
}

bool PlimAppAdapter::hasClipboardPatch() const
{
    // The copied patch belongs to the pedal's editor view, which the client window holds.
    auto* client = dynamic_cast<PlimClientWnd*> (app.getMainComponent());
    return client != nullptr && client->hasClipboardPatch();
}

void PlimAppAdapter::postInitOnStartup() { app.invokeCommandAsync (CommandIDs::initOnStartup); }

void PlimAppAdapter::showWarningMessage (const juce::String& text) { app.showWarningMessage (text); }

void PlimAppAdapter::timerCallback()
{
    if (deviceManager == nullptr)
        return;

    if (deviceManager->isScanningStarted())
    {
        // Only the constructor starts the timer, so once scanning has begun the polling is over
        // for this adapter. If scanning starts after 7 seconds, the command can be posted at 3 and
        // 6 seconds, and the tick at 9 stops the timer.
        stopTimer();
        return;
    }

    postInitOnStartup();
}

//==============================================================================
const juce::String& PlimAppAdapter::getTrademarkNoticeTitle() { return PlimTrademarkNotices::getTitle(); }

const juce::String& PlimAppAdapter::getPedalTrademarkNotice() { return PlimTrademarkNotices::getPedalNotice(); }

const juce::String& PlimAppAdapter::getGeneralTrademarkNotice() { return PlimTrademarkNotices::getGeneralNotice(); }
