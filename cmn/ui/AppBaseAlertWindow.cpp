#include "cmn/ui/AppBaseAlertWindow.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/TransientWindow.h"
#include "cmn/ui/WindowManagerPlacement.h"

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

void AppBaseAlertWindow::moved()
{
    juce::AlertWindow::moved();

    // A window manager puts a new window into a frame at a spot of its own first, then moves the frame to the
    // place the box asked for. The framework reads the window's place when it is put into the frame; if it
    // reads before the frame has moved, it takes the frame's first spot (often the screen's corner), and as
    // the window never moves inside its frame afterwards, it is not told again. The box would then believe
    // itself in the corner while the screen shows it over its window. Asking again for the bounds it last
    // asked for (a size read then may be older than the box's layout) puts that right: the window manager
    // answers a request with where the window really is.
    if (! isVisible())
        return;

    auto* peer = getPeer();
    if (peer == nullptr)
        return;

    if (const auto asked = boundsAskedForWhileBeingPlaced (*this); asked && *asked != peer->getBounds())
        setBounds ((asked->toFloat() / getDesktopScaleFactor()).toNearestInt());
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
