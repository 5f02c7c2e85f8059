#pragma once

#include "cmn/ui/AppToolbar.h"
#include "zoom/device/PlimDeviceManager.h"

class PlimHrdwDeviceSelector;

/** The row at the top of the welcome view: Options, the device picker, Rescan (offered only while no
    pedal is connected) and Help. Buttons only post their commands. */
class PlimWelcomeToolbar : public cmn::AppToolbar, public PlimDeviceManager::Listener
{
public:
    /** The manager must outlive the toolbar. */
    explicit PlimWelcomeToolbar (PlimDeviceManager* manager);
    ~PlimWelcomeToolbar() override;

    void buttonClicked (juce::Button*) override;
    void currentDeviceChanged() override;
    void deviceClosed() override;

    /** The command a button posts, 0 for other components. */
    juce::CommandID getCommandOf (juce::Component* item) const;

    juce::Button* getOptionsButton() const noexcept { return options; }
    juce::Button* getHelpButton() const noexcept { return help; }
    PlimHrdwDeviceSelector* getPicker() const noexcept { return picker; }
    juce::Button* getRescanButton() const noexcept { return rescan; }

private:
    juce::Button* addCommandButton (juce::CommandID command, int iconId);

    PlimDeviceManager* manager;
    juce::Button* options = nullptr;
    juce::Button* help = nullptr;
    PlimHrdwDeviceSelector* picker = nullptr;
    juce::Button* rescan = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimWelcomeToolbar)
};
