#include "cmn/ui/AppBaseAlertWindow.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/TransientWindow.h"

namespace cmn
{
AppBaseAlertWindow::AppBaseAlertWindow (const juce::String& title, const juce::String& message,
                                        juce::MessageBoxIconType iconType, juce::Component* associatedComponent)
    : juce::AlertWindow (title, message, iconType, associatedComponent),
      owner (associatedComponent)
{
}

AppBaseAlertWindow::~AppBaseAlertWindow()
{
    // A window deleted while shown gets no visibility change: lower the counter here, or the
    // application would stay busy for the rest of the run.
    setCountedBusy (false);
}

void AppBaseAlertWindow::visibilityChanged() { setCountedBusy (isVisible()); }

void AppBaseAlertWindow::setVisible (bool shouldBeVisible)
{
    if (shouldBeVisible && ! isVisible() && isOnDesktop())
    {
        auto* services = AppServices::get();
        auto* ownerWindow = owner != nullptr      ? owner.getComponent()
                            : services != nullptr ? services->getMainWindow()
                                                  : nullptr;

        // A minimised or hidden window would take a box that belongs to it out of sight with it.
        if (ownerWindow != nullptr && ownerWindow->isShowing())
            setTransientFor (*this, *ownerWindow);
    }

    juce::AlertWindow::setVisible (shouldBeVisible);
}

void AppBaseAlertWindow::setCountedBusy (bool busy)
{
    if (busy == countedBusy)
        return;

    countedBusy = busy;

    if (busy)
    {
        busyServices = AppServices::get();

        if (busyServices != nullptr)
            busyServices->beginBusy();
    }
    else if (std::exchange (busyServices, nullptr) == AppServices::get() && AppServices::get() != nullptr)
    {
        AppServices::get()->endBusy();
    }
}
} // namespace cmn
