#pragma once

#include "cmn/app/FrameWndBase.h"

class PlimHrdwDeviceManager;
class PlimClientWnd;

/** The product's main window. While it exists it holds the screen saver off when the user asked for
    that; it never turns a screen saver on that it found off. */
class PlimFrameWindow : public cmn::FrameWndBase
{
public:
    PlimFrameWindow (const juce::String& title, std::shared_ptr<PlimHrdwDeviceManager> deviceManager,
                     std::shared_ptr<PlimClientWnd> client);
    /** Puts the screen saver back as it was found. */
    ~PlimFrameWindow() override;

    /** Whether the screen saver was enabled when the window was built. */
    bool wasScreenSaverEnabled() const noexcept { return screenSaverWasEnabled; }

private:
    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;
    bool screenSaverWasEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimFrameWindow)
};
