#pragma once

#include "zoom/zxn/ZxNPopup.h"

/** Shows the ZxN popups in modal call-outs pointing at their anchor (centred over the main window
    without one). The call-out owns the popup and deletes it when it closes. */
class ZxNPopupWindows : public ZxNPopupLauncher
{
public:
    ZxNPopup* launchTuner (ZxNDevice& device, juce::Component* anchor) override;
    ZxNPopup* launchTapTempo (ZxNDevice& device, juce::Component* anchor) override;
    ZxNPopup* launchRhythm (ZxNDevice& device, std::shared_ptr<PlimEffectInfo> rhythmEffect, int unitPosition,
                            bool openedByUser, juce::Component* anchor) override;

    /** Makes these windows the ZxN devices' popups, and the parameter editors the parameters' editors
        (the popups' controls are parameter editors). */
    static void install();
};
