#pragma once

#include "cmn/ui/AppToolbar.h"
#include "zoom/device/PlimDeviceManager.h"

class PlimHrdwDeviceSelector;

/** The top row of the online browser: "Return to Editor", back, forward, the forum's start page
    ("Patch list"), the connected pedal (shown, not switchable here) and eject. Every button only
    posts its application command; the client window and the editor view carry them out. The row
    also holds blank icons and spacers at fixed places so that it lines up with the editor's
    toolbar. */
class PlimOnlineToolbar : public cmn::AppToolbar, public PlimDeviceManager::Listener
{
public:
    explicit PlimOnlineToolbar (PlimDeviceManager& manager);
    ~PlimOnlineToolbar() override;

    void buttonClicked (juce::Button* button) override;

    void currentCellChanged() override {}
    void tunerStateChanged() override {}
    void rhythmStateChanged() override {}
    void tapTempoStateChanged() override {}

    juce::TextButton* getReturnButton() const noexcept { return returnButton; }
    juce::Button* getBackButton() const noexcept { return backButton; }
    juce::Button* getForwardButton() const noexcept { return forwardButton; }
    juce::Button* getPatchListButton() const noexcept { return patchListButton; }
    PlimHrdwDeviceSelector* getDevicePicker() const noexcept { return devicePicker; }
    juce::Button* getEjectButton() const noexcept { return ejectButton; }

private:
    juce::Button* addCommandButton (int commandId, int svgResourceId);

    PlimDeviceManager& deviceManager;
    juce::TextButton* returnButton = nullptr;
    juce::Button* backButton = nullptr;
    juce::Button* forwardButton = nullptr;
    juce::Button* patchListButton = nullptr;
    PlimHrdwDeviceSelector* devicePicker = nullptr;
    juce::Button* ejectButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimOnlineToolbar)
};
