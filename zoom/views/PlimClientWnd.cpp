#include "zoom/views/PlimClientWnd.h"

#include "cmn/app/AppServices.h"
#include "cmn/app/BinResManager.h"
#include "cmn/app/MessageBoxes.h"
#include "zoom/app/PlimResources.h"
#include "zoom/app/PlimSettings.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandTable.h"
#include "zoom/views/PlimHrdwWelcomeView.h"
#include "zoom/views/PlimLobbyPageHelp.h"
#include "zoom/views/PlimLobbyView.h"

#ifndef KZ_UPDATE_HOST
#define KZ_UPDATE_HOST "https://kestrum.example"
#endif

PlimClientWnd::PlimClientWnd (std::shared_ptr<PlimHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
{
    setOpaque (true);
}

PlimClientWnd::~PlimClientWnd()
{
    stopTimer();

    if (deviceManager != nullptr)
    {
        deviceManager->removeListener (this);
        deviceManager->closeDevice();
    }

    if (auto* services = cmn::AppServices::get())
        PlimSettings::saveKeyMappings (*services);
}

bool PlimClientWnd::initialise()
{
    if (! cmn::ClientWndBase::initialise())
        return false;

    juce::Image picture;
    cmn::BinResManager::getImage (picture, PlimResources::appPicture);
    setWindowImage (picture);
    setOpaque (true);

    if (auto* services = cmn::AppServices::get())
    {
        if (auto* commands = services->getCommandManager())
        {
            commands->registerAllCommandsForTarget (this);
            PlimSettings::restoreKeyMappings (*services);
            addKeyListener (commands->getKeyMappings());
        }
    }

    showInitialView();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // The start-up step runs 2000 ms from now unless something started the scan before.
    startTimer (2000);
    return true;
}

juce::String PlimClientWnd::getLatestVersionUrl()
{
    const auto fallback = juce::String (KZ_UPDATE_HOST) + "/kestrum_zoom.json";

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            return settings->getValue (versionUrlKey, fallback);

    return fallback;
}

std::shared_ptr<cmn::LobbyViewBase> PlimClientWnd::createLobbyView() { return std::make_shared<PlimLobbyView> (this); }

std::shared_ptr<cmn::ViewBase> PlimClientWnd::createWelcomeView()
{
    return std::make_shared<PlimHrdwWelcomeView> (deviceManager.get());
}

std::shared_ptr<cmn::EditorViewBase> PlimClientWnd::createEditorView (const std::shared_ptr<cmn::DocBase>&)
{
    // Pedal editor views come with the editors.
    return nullptr;
}

void PlimClientWnd::documentActivated (const std::shared_ptr<cmn::DocBase>& document) { activeDocument = document; }

void PlimClientWnd::viewActivated (const std::shared_ptr<cmn::ViewBase>&) { changes.sendChangeMessage(); }

void PlimClientWnd::timerCallback()
{
    stopTimer();

    if (deviceManager != nullptr && ! deviceManager->isScanningStarted())
        initOnStartup();
}

void PlimClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& entry : PlimCommandTable::getEntries())
        commands.add (entry.id);
}

void PlimClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (! PlimCommandTable::fillInfo (commandID, result))
    {
        cmn::ClientWndBase::getCommandInfo (commandID, result);
        return;
    }

    // Paste has something to paste only once the editor view holds a copied patch.
    if (commandID == CommandIDs::pastePatch)
    {
        result.setActive (clipboardHoldsPatch != nullptr && clipboardHoldsPatch());
    }
}

bool PlimClientWnd::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
    case CommandIDs::initOnStartup:
        initOnStartup();
        return true;
    case CommandIDs::showOptions:
    case CommandIDs::showAudioDevices:
    case CommandIDs::showHelp:
        // The lobby opens at the page of the command; a page it does not have selects its first.
        showLobby (info.commandID == CommandIDs::showHelp           ? PlimLobbyPageHelp::helpPageId
                   : info.commandID == CommandIDs::showAudioDevices ? 1
                                                                    : 0);
        return true;
    case CommandIDs::showScanLog:
        showScanLog();
        return true;
    case CommandIDs::rescanDevices:
        rescanDevices();
        return true;
    case CommandIDs::sharePatch:
        if (sharePatchOnline != nullptr && deviceManager != nullptr && deviceManager->isDeviceConnected())
            sharePatchOnline();
        return true;
    case CommandIDs::onlineMode:
        if (openOnlineBrowser != nullptr && deviceManager != nullptr && deviceManager->isDeviceConnected())
            openOnlineBrowser();
        return true;
    default:
        return false;
    }
}

void PlimClientWnd::showScanLog()
{
    if (deviceManager == nullptr)
        return;

    const auto text = deviceManager->getScanLog();

    if (text.isEmpty())
        return;

    cmn::MessageBoxRequest request;
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.title = "Checking device error";
    request.text = text;
    request.buttons = { "Ok" };
    cmn::MessageBoxPresenter::get().present (request);
}

void PlimClientWnd::rescanDevices()
{
    if (deviceManager == nullptr)
        return;

    deviceManager->rescanDevices();

    if (deviceManager->getDeviceNames().isEmpty())
        if (auto* services = cmn::AppServices::get())
            services->showMessageSplash ("No supported devices found!", 1.5f);
}

void PlimClientWnd::showDeviceView (const std::shared_ptr<PlimDevice>& device)
{
    if (device != nullptr && device == activeDocument)
        return;

    if (device != nullptr)
        showView (editorShown, device, true);
    else
        showView (welcomeShown, nullptr, true);
}

void PlimClientWnd::currentDeviceChanged()
{
    if (deviceManager != nullptr)
        showDeviceView (deviceManager->getDevice());
}

void PlimClientWnd::deviceClosed() { showDeviceView (nullptr); }

bool PlimClientWnd::canLeaveEditor()
{
    auto device = std::dynamic_pointer_cast<PlimDevice> (activeDocument);

    if (device == nullptr || ! device->isConnected())
        return true;

    if (getViewKind() != editorShown || getEditorView() == nullptr)
        return true;

    return getEditorView()->canClose (false);
}

void PlimClientWnd::initOnStartup()
{
    if (deviceManager == nullptr || deviceManager->isScanningStarted())
        return;

    // The check runs on a worker and answers later; the scan starts at once.
    auto* services = cmn::AppServices::get();
    auto* settings = services != nullptr ? services->getSettings() : nullptr;

    if (settings != nullptr && settings->getBoolValue (PlimSettings::Keys::checkUpdatesOnStartup, true))
        checkForUpdates (false);

    deviceManager->startScanning();
}
