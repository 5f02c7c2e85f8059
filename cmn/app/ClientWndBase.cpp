#include "cmn/app/ClientWndBase.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
ClientWndBase::ClientWndBase() = default;

ClientWndBase::~ClientWndBase()
{
    if (auto* app = AppBase::getInstanceIfReady())
        if (app->getMainComponent() == this)
            app->setMainComponent (nullptr);
}

bool ClientWndBase::initialise()
{
    if (auto* app = AppBase::getInstanceIfReady())
        app->setMainComponent (this);

    return true;
}

bool ClientWndBase::canQuit()
{
    return true;
}

void ClientWndBase::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}
} // namespace cmn
