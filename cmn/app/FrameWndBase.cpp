#include "cmn/app/FrameWndBase.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/ClientWndBase.h"

namespace cmn
{
FrameWndBase::FrameWndBase (const juce::String& title, std::shared_ptr<ClientWndBase> clientWnd)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      client (std::move (clientWnd))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);

    if (client != nullptr)
        setContentNonOwned (client.get(), false);

    if (auto* app = AppBase::getInstanceIfReady())
        app->restoreWindowState (this);
}

FrameWndBase::~FrameWndBase()
{
    if (auto* app = AppBase::getInstanceIfReady())
        app->saveWindowState (this);

    clearContentComponent();
}

bool FrameWndBase::canQuit()
{
    return client == nullptr || client->canQuit();
}

void FrameWndBase::getClientCommands (juce::Array<juce::CommandID>& commands)
{
    if (client != nullptr)
        client->getAllCommands (commands);
}

void FrameWndBase::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
} // namespace cmn
