#pragma once

#include "zoom/views/PlimHrdwWelcomePanelBase.h"
#include "zoom/views/PlimLinkButtons.h"

/** The welcome view's top strip: the banner under a veil, the product's picture and name, its
    version with the link that checks for updates, and the trademark notices at the foot. */
class PlimHrdwAppInfoPanel : public PlimHrdwWelcomePanelBase
{
public:
    PlimHrdwAppInfoPanel();

    /** Draws the panel and places the check-for-updates link, whose place follows the texts. */
    void paint (juce::Graphics&) override;

    PlimCheckForUpdatesButton& getUpdatesButton() noexcept { return updatesButton; }

    /** The version line: "Version: " and the application's version string. */
    static juce::String getVersionLine();

private:
    juce::Image picture, banner;
    PlimCheckForUpdatesButton updatesButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwAppInfoPanel)
};
