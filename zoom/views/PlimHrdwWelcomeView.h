#pragma once

#include "cmn/app/WelcomeViewBase.h"

#include <memory>

class PlimHrdwDeviceManager;

/** The welcome view shown while no pedal is open. */
class PlimHrdwWelcomeView : public cmn::WelcomeViewBase
{
public:
    explicit PlimHrdwWelcomeView (std::shared_ptr<PlimHrdwDeviceManager> deviceManager);

    void paint (juce::Graphics& g) override;

private:
    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwWelcomeView)
};
