#pragma once

#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/TabbedPagesButton.h"

#include <memory>

class PlimPresetListEditor;

/** The docking side bar at the left of the editor view: its first page is the patch list, its second
    tab is not a page but a button that opens the online patch browser. Its width is fixed (it cannot
    be resized) and fits both tab captions. */
class PlimLeftSideBar : public cmn::BaseDockingPanel
{
public:
    /** Command the "Online patches" tab posts: the online patch browser. */
    static constexpr int onlineBrowserCommand = 10001;

    /** The "Online patches" tab: a click opens the browser and never selects the (empty) page. */
    class OnlinePresetsButton : public cmn::TabbedPagesButton
    {
    public:
        OnlinePresetsButton (const juce::String& name, cmn::TabbedPagesBar& bar);

        void clicked (const juce::ModifierKeys&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OnlinePresetsButton)
    };

    PlimLeftSideBar (juce::Component* parent, std::shared_ptr<PlimPresetListEditor> list);
    ~PlimLeftSideBar() override;

    void createPages() override;
    juce::String getPanelId() const override;
    int getDefaultThickness() const override;
    int getMinimumThickness() const override;
    int getMaximumThickness() const override;
    cmn::TabbedPagesButton* createTabButton (cmn::TabbedPagesBar& bar, const juce::String& name, int index) override;

    /** The bar's one width: wide enough for both captions in "W"s (at least 22) and at least nine
        collapsed strips. */
    int computeThickness() const;

    const std::shared_ptr<PlimPresetListEditor>& getPresetList() const noexcept { return presetList; }

    const juce::String patchesCaption{ "Device patches" };
    const juce::String onlineCaption{ "Online patches" };

private:
    std::shared_ptr<PlimPresetListEditor> presetList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLeftSideBar)
};
