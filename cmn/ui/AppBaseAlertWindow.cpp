#include "cmn/ui/AppBaseAlertWindow.h"

#include "cmn/core/AppServices.h"

namespace cmn
{
AppBaseAlertWindow::AppBaseAlertWindow (const juce::String& title, const juce::String& message,
                                        juce::MessageBoxIconType iconType, juce::Component* associatedComponent)
    : juce::AlertWindow (title, message, iconType, associatedComponent)
{
}

AppBaseAlertWindow::~AppBaseAlertWindow()
{
    // A window deleted while shown gets no visibility change: lower the counter here, or the
    // application would stay busy for the rest of the run.
    setCountedBusy (false);
}

void AppBaseAlertWindow::visibilityChanged() { setCountedBusy (isVisible()); }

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
