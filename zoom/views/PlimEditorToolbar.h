#pragma once

#include "cmn/ui/AppToolbar.h"
#include "zoom/device/PlimDeviceManager.h"

#include <map>

class PlimHrdwDeviceSelector;

/** The row of command buttons at the top of the editor view, with the device picker. Buttons only
    post their commands; the toolbar follows the device manager's notifications (Eject or Rescan,
    Next and Prev at the ends of the cells, Tuner and Tap tempo toggles) and the editor view's
    modified state (Revert and Apply in place of two placeholders). */
class PlimEditorToolbar : public cmn::AppToolbar, public PlimDeviceManager::Listener
{
public:
    /** The manager must outlive the toolbar. Tuner and Tap tempo buttons exist only when the
        manager's device supports them at this moment. */
    explicit PlimEditorToolbar (PlimDeviceManager* manager);
    ~PlimEditorToolbar() override;

    /** Shows Revert and Apply while the patch is modified, their placeholders otherwise. */
    void setModifiedState (bool modified);

    void buttonClicked (juce::Button*) override;

    void currentDeviceChanged() override;
    void deviceClosed() override;
    void currentCellChanged() override;
    void tunerStateChanged() override;
    void rhythmStateChanged() override {}
    void tapTempoStateChanged() override;

    /** The command a button posts, 0 for other components. */
    juce::CommandID getCommandOf (juce::Component* item) const;

    juce::Button* getOptionsButton() const noexcept { return options; }
    juce::Button* getNextButton() const noexcept { return next; }
    juce::Button* getPrevButton() const noexcept { return prev; }
    juce::Button* getRevertButton() const noexcept { return revert; }
    juce::Button* getRevertPlaceholder() const noexcept { return revertPlaceholder; }
    juce::Button* getApplyButton() const noexcept { return apply; }
    juce::Button* getApplyPlaceholder() const noexcept { return applyPlaceholder; }
    juce::Button* getTunerButton() const noexcept { return tuner; }
    juce::Button* getTapTempoButton() const noexcept { return tapTempo; }
    juce::Button* getHelpButton() const noexcept { return help; }
    PlimHrdwDeviceSelector* getPicker() const noexcept { return picker; }
    juce::Button* getEjectButton() const noexcept { return eject; }
    juce::Button* getRescanButton() const noexcept { return rescan; }

private:
    juce::Button* addCommandButton (juce::CommandID command, int iconId);
    void showConnected (bool connected);

    PlimDeviceManager* manager;
    juce::Button* options = nullptr;
    juce::Button* next = nullptr;
    juce::Button* prev = nullptr;
    juce::Button* revert = nullptr;
    juce::Button* revertPlaceholder = nullptr;
    juce::Button* apply = nullptr;
    juce::Button* applyPlaceholder = nullptr;
    juce::Button* tuner = nullptr;
    juce::Button* tapTempo = nullptr;
    juce::Button* help = nullptr;
    PlimHrdwDeviceSelector* picker = nullptr;
    juce::Button* eject = nullptr;
    juce::Button* rescan = nullptr;
    std::map<juce::Component*, juce::CommandID> commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEditorToolbar)
};
