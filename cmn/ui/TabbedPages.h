#pragma once

#include "cmn/ui/TabbedPagesBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A container of pages with a TabbedPagesBar along one edge: each tab names a page, and
    selecting a tab shows its page in the rest of the container.

    Pages are held by weak reference and not owned; a page added with deleteWhenNotNeeded is
    deleted with the container. A tab may have no page, and a page its owner deletes leaves an
    empty entry that shows nothing. */
class TabbedPages : public juce::Component
{
public:
    /** The property that marks a page for deletion with its container. */
    static const juce::Identifier deleteWhenNotNeededProperty;

    TabbedPages();
    ~TabbedPages() override;

    /** Adds a tab showing the page (which may be null) and returns its index. An empty name is
        refused with -1 before anything is recorded, so tabs and pages stay paired and the
        caller keeps the page. */
    int addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded);
    /** The page of a tab; null for an index out of range or a page that is gone. */
    juce::Component* getTabContentComponent (int index) const;
    /** The page now shown, when there is one. */
    juce::Component* getCurrentContentComponent() const noexcept { return currentPage.getComponent(); }

    int getNumTabs() const { return bar->getNumTabs(); }
    int getCurrentTabIndex() const { return bar->getCurrentTabIndex(); }
    int getOrientation() const { return bar->getOrientation(); }
    /** Selects a tab, notifying the bar's listeners. */
    void setCurrentTabIndex (int index);
    TabbedPagesBar& getTabbedButtonBar() const noexcept { return *bar; }

    void setTabBarDepth (int depth);
    int getTabBarDepth() const noexcept { return tabBarDepth; }
    /** The width of the frame around the container, 0 for none. */
    void setOutline (int thickness);
    int getOutline() const noexcept { return outlineThickness; }
    /** Space between the frame and the pages on every side. */
    void setIndent (int indent);

    void setFirstTabName (const juce::String& name) { bar->setFirstTabName (name); }
    void createCollapseExpandButtons (int collapseIconId, int expandIconId)
    {
        bar->createCollapseExpandButtons (collapseIconId, expandIconId);
    }
    void setExpandButtonVisible (bool visible) { bar->setExpandButtonVisible (visible); }
    void setOverflowButtonSuppressed (bool suppressed);
    bool isOverflowButtonSuppressed() const noexcept { return overflowSuppressed; }

    //==============================================================================
    virtual void currentTabChanged (int index, const juce::String& name) {}
    virtual void tabClicked (int index, const juce::String& name) {}
    virtual TabbedPagesButton* createTabButton (const juce::String& name, int index);

    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    class ButtonBar;
    class InitialPanelVisiblityChecker;

    /** Shows the page of the bar's current tab. */
    void changeCallback (int index, const juce::String& name);
    /** The bar's strip (into barArea) and the area left for the pages, for the container's size. */
    juce::Rectangle<int> splitBarAndPageArea (juce::Rectangle<int>& barArea) const;
    /** True when the container has a size and its layout leaves the pages no room. */
    bool leavesPageNoRoom() const;

    std::unique_ptr<TabbedPagesBar> bar;
    juce::Array<juce::Component::SafePointer<juce::Component>> pages;
    juce::Component::SafePointer<juce::Component> currentPage;
    int tabBarDepth = 30;
    int outlineThickness = 1;
    int edgeIndent = 0;
    bool overflowSuppressed = false;
    std::unique_ptr<InitialPanelVisiblityChecker> checker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedPages)
};
} // namespace cmn
