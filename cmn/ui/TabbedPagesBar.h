#pragma once

#include "cmn/ui/TabbedPagesButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
class SvgDrawableButton;

/** A row of tabs along one edge of a container. Tabs that do not fit (even at the minimum scale)
    are hidden and listed in the menu of an overflow button at the end of the row. Besides
    selecting tabs, the bar turns clicks into collapse and expand requests for its listeners: the
    current tab clicked again, the optional "Collapse panel" and "Expand panel" buttons and the
    collapse entry of the overflow menu. Listeners hear every event, the last added first. */
class TabbedPagesBar : public juce::Component, public juce::ChangeBroadcaster, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void collapseRequested() = 0;
        virtual void expandRequested() = 0;
        virtual void currentTabChanged (int index, const juce::String& name) = 0;
    };

    /** 0 tabs along the top, 1 along the bottom, 2 along the left, 3 along the right. */
    enum Orientation
    {
        tabsAtTop = 0,
        tabsAtBottom = 1,
        tabsAtLeft = 2,
        tabsAtRight = 3
    };

    TabbedPagesBar();
    ~TabbedPagesBar() override;

    /** Appends a tab and returns its index; an empty name adds nothing and returns -1. The first
        tab becomes the current one. */
    int addTab (const juce::String& name);
    /** Makes a tab current (an index out of range means none and hides the collapse button),
        lays the bar out and tells the listeners, even when the index is the current one. */
    void setCurrentTabIndex (int index, bool sendChangeMessage);

    int getCurrentTabIndex() const noexcept { return currentTabIndex; }
    juce::String getCurrentTabName() const;
    int getNumTabs() const noexcept { return (int)tabs.size(); }
    juce::String getTabName (int index) const;
    TabbedPagesButton* getTabButton (int index) const;
    int indexOfTabButton (const TabbedPagesButton* button) const;
    /** Deletes every tab and the overflow button, then selects no tab. */
    void clearTabs();

    void setOrientation (int orientation);
    int getOrientation() const noexcept { return orientation; }
    bool isVertical() const noexcept { return orientation == tabsAtLeft || orientation == tabsAtRight; }

    /** How far tabs may shrink before the overflow button takes the rest; 1.0 never shrinks. */
    void setMinimumTabScaleFactor (double factor);
    /** While set, no overflow button shows even when tabs do not fit. */
    void setOverflowButtonSuppressed (bool suppressed);
    bool isOverflowButtonSuppressed() const noexcept { return overflowSuppressed; }

    /** Makes the "Collapse panel" and "Expand panel" buttons from embedded icons. */
    void createCollapseExpandButtons (int collapseIconId, int expandIconId);
    void setExpandButtonVisible (bool visible);
    /** Renames the first tab when the bar has one and the name differs. */
    void setFirstTabName (const juce::String& name);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    juce::Button* getOverflowButton() const noexcept { return overflowButton.get(); }
    juce::Button* getCollapseButton() const noexcept;
    juce::Button* getExpandButton() const noexcept;

    /** Opens the menu of the hidden tabs (and the collapse entry when its button is hidden). */
    void showExtraItemsMenu();
    /** The menu showExtraItemsMenu opens. */
    juce::PopupMenu createExtraItemsMenu() const;
    /** Acts on a choice from that menu: above the number of tabs a collapse request, else the
        tab (result - 1); 0 and less do nothing. */
    void handleExtraItemsMenuResult (int result);

    //==============================================================================
    /** Called last when the current tab has been set. */
    virtual void currentTabChanged (int index, const juce::String& name) {}
    /** Called for a right click on a tab. */
    virtual void tabClicked (int index, const juce::String& name) {}
    virtual TabbedPagesButton* createTabButton (const juce::String& name, int index);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    friend class TabbedPagesButton;

    struct TabInfo
    {
        std::unique_ptr<TabbedPagesButton> button;
        juce::String name;
    };

    /** Draws the line along the edge that faces the pages and opens the overflow menu. */
    class BehindFrontTabComp : public juce::Component, public juce::Button::Listener
    {
    public:
        explicit BehindFrontTabComp (TabbedPagesBar& bar);
        void paint (juce::Graphics&) override;
        void enablementChanged() override { repaint(); }
        void buttonClicked (juce::Button*) override;

    private:
        TabbedPagesBar& owner;
    };

    void updateTabPositions();
    void collapseRequestedByUser();
    template <typename Call> void callListeners (Call&& call);

    int orientation = tabsAtTop;
    std::vector<std::unique_ptr<TabInfo>> tabs;
    double minimumScale = 0.7;
    int currentTabIndex = -1;
    std::unique_ptr<BehindFrontTabComp> behindFrontTab;
    std::unique_ptr<juce::Button> overflowButton;
    std::unique_ptr<SvgDrawableButton> collapseButton, expandButton;
    bool overflowSuppressed = false;
    std::vector<Listener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TabbedPagesBar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPagesBar)
};
} // namespace cmn
