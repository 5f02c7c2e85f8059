#pragma once

#include "cmn/app/FrameWndBase.h"

class PlimHrdwDeviceManager;
class PlimClientWnd;

/** The product's main window. */
class PlimFrameWindow : public cmn::FrameWndBase
{
public:
    PlimFrameWindow (const juce::String& title, std::shared_ptr<PlimHrdwDeviceManager> deviceManager,
                     std::shared_ptr<PlimClientWnd> client);
    ~PlimFrameWindow() override;

private:
    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimFrameWindow)
};
