#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
class AppServices;

/** The alert window of every message box. While it is shown the application counts as busy
    (the pedal port scan waits): becoming visible raises the application's busy counter once,
    becoming hidden or being deleted while visible lowers it once, so the counter always returns
    to where it was. When it appears it is made to belong to the associated component's window, else to
    the main window, so that the window manager keeps it above that window. Until the window manager has put
    it on the screen, bounds the window system reports on the way are not taken for the box's own. */
class AppBaseAlertWindow : public juce::AlertWindow
{
public:
    AppBaseAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType iconType,
                        juce::Component* associatedComponent = nullptr);
    ~AppBaseAlertWindow() override;

    /** Raises or lowers the busy counter. Unlike other top-level windows it does not bring itself
        to the front here; the modal state does that. */
    void visibilityChanged() override;

    /** Before it first shows, tells the window manager which window it belongs to. */
    void setVisible (bool shouldBeVisible) override;

    /** Keeps the bounds the box was given while the window manager is still putting it on the screen. */
    void moved() override;

private:
    void setCountedBusy (bool busy);

    // The services whose busy counter this window raised; lowered only while they are still installed.
    AppServices* busyServices = nullptr;
    juce::Component::SafePointer<juce::Component> owner;
    bool countedBusy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppBaseAlertWindow)
};
} // namespace cmn
