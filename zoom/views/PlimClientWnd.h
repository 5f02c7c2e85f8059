#pragma once

#include "cmn/app/ClientWndBase.h"

#include <memory>

class PlimHrdwDeviceManager;

/** The product's client window: the command table and the views of the connected pedal. */
class PlimClientWnd : public cmn::ClientWndBase, private juce::Timer
{
public:
    explicit PlimClientWnd (std::shared_ptr<PlimHrdwDeviceManager> deviceManager);
    ~PlimClientWnd() override;

    bool initialise() override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** The start-up step: the silent update check when enabled, then the device scan. */
    void initOnStartup();

    /** True while an animated view switch runs. */
    bool isViewTransitionRunning() const noexcept { return false; }

private:
    void timerCallback() override;

    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;
};
