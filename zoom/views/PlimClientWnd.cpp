#include "zoom/views/PlimClientWnd.h"

#include "cmn/app/BinResManager.h"
#include "zoom/app/PlimMain.h"
#include "zoom/app/PlimResources.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimHrdwWelcomeView.h"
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

    if (auto* adapter = PlimMain::getAdapterIfReady())
        adapter->saveKeyMappings();
}

bool PlimClientWnd::initialise()
{
    if (! cmn::ClientWndBase::initialise())
        return false;

    juce::Image picture;
    cmn::BinResManager::getImage (picture, PlimResources::appPicture);
    setWindowImage (picture);
    setOpaque (true);

    auto* adapter = PlimMain::getAdapterIfReady();

    if (adapter != nullptr)
    {
        auto& commands = adapter->getCommandManager();
        commands.registerAllCommandsForTarget (this);
        adapter->restoreKeyMappings();
        addKeyListener (commands.getKeyMappings());
    }

    showInitialView();

    // The start-up step runs 2000 ms from now unless something started the scan before.
    startTimer (2000);
    return true;
}

juce::String PlimClientWnd::getLatestVersionUrl()
{
    return juce::String (KZ_UPDATE_HOST) + "/kestrum_zoom.json";
}

std::shared_ptr<cmn::LobbyViewBase> PlimClientWnd::createLobbyView()
{
    return std::make_shared<PlimLobbyView> (this);
}

std::shared_ptr<cmn::ViewBase> PlimClientWnd::createWelcomeView()
{
    return std::make_shared<PlimHrdwWelcomeView> (deviceManager);
}

std::shared_ptr<cmn::EditorViewBase> PlimClientWnd::createEditorView (const std::shared_ptr<cmn::DocBase>&)
{
    // Pedal editor views come with the editors.
    return nullptr;
}

void PlimClientWnd::documentActivated (const std::shared_ptr<cmn::DocBase>& document)
{
    activeDocument = document;
}

void PlimClientWnd::viewActivated (const std::shared_ptr<cmn::ViewBase>&)
{
    changes.sendChangeMessage();
}

void PlimClientWnd::timerCallback()
{
    stopTimer();

    if (deviceManager != nullptr && ! deviceManager->isScanningStarted())
        initOnStartup();
}

void PlimClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (CommandIDs::initOnStartup);
}

void PlimClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == CommandIDs::initOnStartup)
    {
        result.setInfo ("Initialize on startup", "Starts looking for pedals", "General", 0);
        result.flags |= juce::ApplicationCommandInfo::hiddenFromKeyEditor;
    }
}

bool PlimClientWnd::perform (const InvocationInfo& info)
{
    if (info.commandID == CommandIDs::initOnStartup)
    {
        initOnStartup();
        return true;
    }

    return false;
}

void PlimClientWnd::initOnStartup()
{
    if (deviceManager != nullptr && ! deviceManager->isScanningStarted())
        deviceManager->startScanning();
}
