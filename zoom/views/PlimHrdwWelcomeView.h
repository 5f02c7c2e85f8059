#pragma once

#include "zoom/views/PlimWelcomeToolbar.h"
#include "zoom/views/PlimWelcomeViewBase.h"

#include <memory>

class PlimDeviceManager;
class PlimHrdwAppInfoPanel;
class PlimHrdwHowToUsePanel;
class PlimHrdwSupportedDevicesPanel;
class PlimHrdwPromotionPanel;

/** The view shown while no pedal is open: its toolbar, the application's information strip, how to start,
    the supported pedals and the maker's other products. Once it is first on screen it posts the
    start-up command (see cmn::WelcomeViewBase). */
class PlimHrdwWelcomeView : public PlimWelcomeViewBase
{
public:
    /** The manager must outlive the view. */
    explicit PlimHrdwWelcomeView (PlimDeviceManager* manager);
    ~PlimHrdwWelcomeView() override;

    /** Top to bottom: the toolbar (one row high), the information strip, and at the foot the promotion strip;
        the rest is split into the how-to column and the supported-devices column. A view too low
        for all of them gives the later strips what is left, never a negative size. */
    void resized() override;

    PlimWelcomeToolbar& getToolbar() noexcept { return toolbar; }
    PlimHrdwAppInfoPanel* getInfoPanel() const noexcept { return infoPanel.get(); }
    PlimHrdwHowToUsePanel* getHowToPanel() const noexcept { return howToPanel.get(); }
    PlimHrdwSupportedDevicesPanel* getDevicesPanel() const noexcept { return devicesPanel.get(); }
    PlimHrdwPromotionPanel* getPromotionPanel() const noexcept { return promotionPanel.get(); }

private:
    PlimDeviceManager* manager;
    PlimWelcomeToolbar toolbar;
    std::shared_ptr<PlimHrdwAppInfoPanel> infoPanel;
    std::shared_ptr<PlimHrdwHowToUsePanel> howToPanel;
    std::shared_ptr<PlimHrdwSupportedDevicesPanel> devicesPanel;
    std::shared_ptr<PlimHrdwPromotionPanel> promotionPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwWelcomeView)
};
