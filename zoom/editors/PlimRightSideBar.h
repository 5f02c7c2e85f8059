#pragma once

#include "cmn/ui/BaseDockingPanel.h"

#include <memory>

class PlimDevice;
class PlimDeviceManager;
class PlimEffectFactory;
class PlimEffectsListEditor;

/** The "Device effects" panel docked on the right edge of the editor view: its one page is the effects
    list editor with the category box and the palette. It has one fixed width of 16 letter widths. */
class PlimRightSideBar : public cmn::BaseDockingPanel
{
public:
    /** A panel on the parent for the device's effects; the list editor is made at once, its content
        when the panel makes its pages. */
    PlimRightSideBar (juce::Component* parent, PlimDeviceManager* manager, PlimDevice* device);
    ~PlimRightSideBar() override;

    void createPages() override;
    juce::String getPanelId() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override;
    int getMaximumThickness() const override;

    /** Sets an effect's favourite rank through the list editor (which rebuilds the palette). */
    void setEffectRank (int effectId, int rank);

    /** The panel's one width: 16 x the theme's letter width, rounded. */
    static int computeThickness();

    const std::shared_ptr<PlimEffectsListEditor>& getListEditor() const noexcept { return listEditor; }

private:
    PlimDeviceManager* deviceManager;
    PlimDevice* device;
    std::shared_ptr<PlimEffectFactory> effectFactory;
    std::shared_ptr<PlimEffectsListEditor> listEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimRightSideBar)
};
