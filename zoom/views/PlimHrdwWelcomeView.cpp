/*
 * Arranges a toolbar and four panels in one view. resized cuts strips off a shrinking rectangle:
 * the toolbar and the info panel from the top, the promotion panel from the bottom, and the two
 * list panels share what is left. The order of the cuts decides who gives way, since in a low
 * window the earlier ones take their height first.
 */
#include "zoom/views/PlimHrdwWelcomeView.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/views/PlimHrdwAppInfoPanel.h"
#include "zoom/views/PlimHrdwHowToUsePanel.h"
#include "zoom/views/PlimHrdwPromotionPanel.h"
#include "zoom/views/PlimHrdwSupportedDevicesPanel.h"

PlimHrdwWelcomeView::PlimHrdwWelcomeView (PlimDeviceManager* deviceManager)
    : manager (deviceManager),
      toolbar (deviceManager)
{
    addAndMakeVisible (toolbar);

    infoPanel = std::make_shared<PlimHrdwAppInfoPanel>();
    howToPanel = std::make_shared<PlimHrdwHowToUsePanel>();
    devicesPanel = std::make_shared<PlimHrdwSupportedDevicesPanel>();
    promotionPanel = std::make_shared<PlimHrdwPromotionPanel>();

    // The casts give the list one element type; the four panel classes differ.
    for (juce::Component* panel : { (juce::Component*)infoPanel.get(), (juce::Component*)howToPanel.get(),
                                    (juce::Component*)devicesPanel.get(), (juce::Component*)promotionPanel.get() })
        addAndMakeVisible (panel);
}

PlimHrdwWelcomeView::~PlimHrdwWelcomeView()
{
    // The panels go first; the toolbar, a member, unregisters from the manager after them.
    infoPanel.reset();
    howToPanel.reset();
    devicesPanel.reset();
    promotionPanel.reset();
}

void PlimHrdwWelcomeView::resized()
{
    auto& theme = cmn::getDefaultTheme();
    auto area = getLocalBounds();

    // area is captured by reference, so each call shortens what the next one sees.
    const auto strip = [&area] (int wanted) { return area.removeFromTop (juce::jmin (area.getHeight(), wanted)); };

    if (toolbar.isVisible())
    {
        // Without a ready app the height comes from the font: a unit of 16 gives 2.6 * 16 = 41.6,
        // so 42.
        const int rowHeight = cmn::AppBase::getInstanceIfReady() != nullptr
                                  ? cmn::AppBase::getInstanceIfReady()->getRowHeight()
                                  : juce::roundToInt (2.6 * theme.fontHeightUnit);
        toolbar.setBounds (strip (rowHeight));
    }

    if (infoPanel != nullptr)
        infoPanel->setBounds (strip (juce::roundToInt (16.0f * theme.baseFont.getHeightInPoints())));

    if (promotionPanel != nullptr)
        promotionPanel->setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 96)));

    if (howToPanel != nullptr && devicesPanel != nullptr)
    {
        // area still has the view's full width here, so this is its left half; a width of 801
        // splits into 400 and 401.
        howToPanel->setBounds (area.removeFromLeft (getWidth() / 2));
        devicesPanel->setBounds (area);
    }
    else if (howToPanel != nullptr)
    {
        howToPanel->setBounds (area);
    }
    else if (devicesPanel != nullptr)
    {
        devicesPanel->setBounds (area);
    }
}
