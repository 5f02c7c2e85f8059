#pragma once

#include "cmn/core/DelayedCall.h"
#include "cmn/ui/AppControls.h"
#include "zoom/device/PlimDeviceManager.h"

/** The picker of connected pedals in the toolbars. It asks the device manager to open a pedal
    whenever the list of supported pedals changes, and lets the user switch pedals when two or more
    are connected. It draws itself: while no pedal is open a turning "waiting" look, once one is open
    its name, firmware and, for pedals that keep effect modules, the free share of their memory.

    Every open request, whether from a list change, the popup or the keyboard, goes through
    selectDeviceAsync: the shown editor may refuse to be left, and the open runs after the click or
    notification that asked for it has returned. */
class PlimHrdwDeviceSelector : public cmn::AppComboBox,
                               public PlimDeviceManager::Listener,
                               private juce::ComboBox::Listener,
                               private juce::FocusChangeListener
{
public:
    /** The manager must outlive the picker. The picker starts empty; its creator disables it. */
    explicit PlimHrdwDeviceSelector (PlimDeviceManager* manager);
    ~PlimHrdwDeviceSelector() override;

    /** Asks the manager to open the device at the index, after the client window agreed to leave
        its editor. No question is asked when the device is the connected one. The open is posted. */
    void selectDeviceAsync (int index);

    /** The text drawn while a device is selected: the name and firmware without the word "Zoom",
        and the free memory for pedals with effect memory. */
    juce::String getDisplayText() const;

    /** The free memory text for a used share in percent: 100 − used, clamped to 0..100, with one
        decimal ("46.0%"). */
    static juce::String formatFreeMemory (double usedPercent);

    void paint (juce::Graphics&) override;
    void resized() override;
    void showPopup() override;

    void scanFinished() override;
    void deviceListChanged() override;
    void currentDeviceChanged() override;
    void deviceClosed() override;
    void memoryUsageChanged() override;

    /** Keeps the waiting spinner turning for a few seconds from now: a press in the window, a
        focus change, a pedal closed or unplugged. */
    void wakeSpinner();
    /** True while the waiting spinner turns. */
    bool isSpinnerTurning() const;
    /** How long the spinner turns after the last wake-up, in milliseconds. */
    static constexpr int spinnerRunMs = 2500;

    void parentHierarchyChanged() override;

    /** True once the first scan has finished since construction. */
    bool hasSeenScan() const noexcept { return scanSeen; }

    /** The text shown while no device is open. */
    static constexpr const char* waitingText = "Waiting for device to connect...";

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void globalFocusChanged (juce::Component*) override;
    int countChoices() const;
    void paintWaiting (juce::Graphics&);
    void paintDevice (juce::Graphics&);

    /** Wakes the spinner when the mouse is pressed anywhere in the picker's window. */
    struct ActivityWatcher : juce::MouseListener
    {
        explicit ActivityWatcher (PlimHrdwDeviceSelector& p)
            : picker (p)
        {
        }
        void mouseDown (const juce::MouseEvent&) override { picker.wakeSpinner(); }
        PlimHrdwDeviceSelector& picker;
    };

    PlimDeviceManager* manager;
    bool scanSeen = false;
    juce::uint32 spinnerUntil = 0;
    ActivityWatcher watcher{ *this };
    juce::Component::SafePointer<juce::Component> watchedWindow;
    // The spinner's next step: one repaint a moment later, owned by the picker so that nothing of it
    // outlives the picker or the message loop.
    cmn::DelayedCall nextSpinnerStep{ [this] { repaint(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwDeviceSelector)
};
