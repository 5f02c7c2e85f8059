#pragma once

#include "cmn/ui/TabbedPages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** The base of a side panel that docks onto one edge of its owner and shows pages in a
    TabbedPages container. Expanded, it has its full thickness and shows the current page;
    collapsed, it is a strip of the bar thickness showing only the tabs (vertical tabs at the left
    or right edge). It switches between the two with a 100 ms animation on one animator shared by
    all panels, can collapse itself once the keyboard focus has left it (auto-collapse), and keeps
    its state and current tab in the settings under its id + ".state" and ".tab".

    Docked resizable, the panel also has a drag edge (Resizabler) on its inner edge while it is
    expanded: dragging it sets the thickness within getMinimumThickness … getMaximumThickness, and
    the thickness reached is kept under its id + ".thickness" for the next docking.

    Listeners hear dockingPanelResized synchronously, just before the bounds change; the other
    notifications are posted and reach the listeners registered when they run, the last added
    first, and only while the panel exists. Message thread only. */
class BaseDockingPanel : public juce::Component, public TabbedPagesBar::Listener, private juce::Timer
{
public:
    enum Edge
    {
        leftEdge = 0,
        rightEdge = 1,
        topEdge = 2,
        bottomEdge = 3
    };

    enum State
    {
        notDocked = 0,
        expanded = 1,
        recordedOnly = 2,
        collapsed = 3
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Called just before the panel's bounds change for a new thickness, with the bounds it
            will have in its owner. */
        virtual void dockingPanelResized (BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds,
                                          bool animate) = 0;
        virtual void dockingPanelTabChanged (BaseDockingPanel* panel, int index) {}
        virtual void dockingPanelStateChanged (BaseDockingPanel* panel, int state) {}
        virtual void dockingPanelAutoCollapseChanged (BaseDockingPanel* panel, bool autoCollapse) {}
    };

    /** The pages of a panel: their tab buttons come from the panel. */
    class DockingPanelTabbedPages : public TabbedPages
    {
    public:
        explicit DockingPanelTabbedPages (BaseDockingPanel& panel)
            : owner (panel)
        {
        }

        TabbedPagesButton* createTabButton (const juce::String& name, int index) override
        {
            return owner.createTabButton (getTabbedButtonBar(), name, index);
        }

    private:
        BaseDockingPanel& owner;
    };

    /** The drag edge of a resizable panel (BaseDockingPanelResizabler.h). */
    class Resizabler;

    /** A page filled with the window background colour. */
    class BaseTabbedPage : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    explicit BaseDockingPanel (juce::Component& owner);
    ~BaseDockingPanel() override;

    /** Adds the panel to its owner at an edge (Edge), reads its saved state and tab, creates the
        pages and takes the saved state without animation. Called once by the owner. The panel is
        not resizable. */
    void dock (int edge);
    /** As dock (edge); when resizable, the panel also gets its drag edge and takes the thickness
        stored by an earlier drag (limited to its range), else its default thickness. */
    void dock (int edge, bool resizable);

    /** Adds a tab with its page (which may be null); returns its index, -1 for an empty name. */
    int addPage (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded);

    //==============================================================================
    /** 1 expands, 3 collapses, 2 is only recorded; other values change nothing on screen. A new
        state (any value) is stored in the settings and, with notify, posted to the listeners. */
    virtual void setState (int newState, bool animate, bool notify);
    virtual void createPages() = 0;
    /** The prefix of the panel's settings keys. */
    virtual juce::String getPanelId() const = 0;
    virtual int getDefaultThickness() const = 0;
    virtual int getMinimumThickness() const = 0;
    virtual int getMaximumThickness() const = 0;
    virtual int getDefaultState() const { return expanded; }
    virtual TabbedPagesButton* createTabButton (TabbedPagesBar& bar, const juce::String& name, int index);

    int getState() const noexcept { return state; }
    int getEdge() const noexcept { return edge; }
    /** The expanded thickness. */
    int getThickness() const noexcept { return thickness; }
    /** The collapsed thickness while collapsed, else the expanded one. */
    int getCurrentThickness() const { return state == collapsed ? getCollapsedThickness() : thickness; }
    /** The bar thickness of the default look-and-feel (32 with the default font). */
    static int getCollapsedThickness();

    /** True when the panel was docked with a drag edge. */
    bool isResizable() const noexcept { return resizable; }
    /** The drag edge of a resizable panel, else none. It is a child of the owner, shown while the
        panel is expanded. */
    Resizabler* getResizer() const noexcept { return resizer.get(); }
    /** The depth of the drag edge, in pixels. */
    int getResizerThickness() const noexcept { return resizerThickness; }
    /** The thickness limits of a resizable panel, set when it docks. */
    const juce::ComponentBoundsConstrainer& getSizeLimits() const noexcept { return sizeLimits; }

    void setAutoCollapse (bool shouldAutoCollapse);
    bool isAutoCollapse() const noexcept { return autoCollapse; }
    /** Collapses the panel (animated, notifying) when it auto-collapses and is not collapsed. */
    void collapseIfAutoCollapse();

    /** Places the panel along its edge of the area at thickness t and removes from the area what
        the panel keeps for itself: the collapsed strip when it auto-collapses or is collapsed,
        else t. A hidden panel is not placed. */
    void placeInArea (juce::Rectangle<int>& area, int t);

    void setFirstTabName (const juce::String& name) { pages->setFirstTabName (name); }
    /** True exactly while a thickness animation runs. */
    bool isAnimating() const { return pages->isOverflowButtonSuppressed(); }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    TabbedPages& getPages() const noexcept { return *pages; }
    juce::Component& getOwner() const noexcept { return owner; }

    //==============================================================================
    void lookAndFeelChanged() override { repaint(); }
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override {}

    void collapseRequested() override;
    void expandRequested() override;
    void currentTabChanged (int index, const juce::String& name) override;

protected:
    /** Whether the bar gets collapse and expand buttons. */
    bool showButtons = true;
    /** Whether the state and tab are read from and written to the settings. */
    bool persist = true;

private:
    /** Hears the shared animator and ends the panel's animation when it is done. */
    struct PanelAnimator : juce::ChangeListener
    {
        explicit PanelAnimator (BaseDockingPanel& panel);
        ~PanelAnimator() override;
        void changeListenerCallback (juce::ChangeBroadcaster*) override;

        BaseDockingPanel& panel;
    };

    void timerCallback() override;
    void collapse (bool animate);
    void expand (bool animate);
    void animateToThickness (int t, bool animate);
    void animationFinished();
    /** Shows or hides the drag edge (when there is one) and lays the pages out for it. */
    void setResizerVisible (bool shouldBeVisible);
    bool hasVisibleResizer() const;
    int limitThickness (int t) const;
    /** A drag on the edge: the new thickness, limited, without animation. */
    void resizeTo (int t);
    void loadState (int& savedState, int& savedTab);
    void writeSetting (const char* suffix, int value);
    /** Runs the body with the bar's overflow button suppressed when animate is set. */
    template <typename Body> void withOverflowSuppressed (bool animate, Body&& body);
    template <typename Call> void postToListeners (Call&& call);

    juce::Component& owner;
    int edge = topEdge;
    int state = notDocked;
    int thickness = 100;
    bool autoCollapse = false;
    bool resizable = false;
    juce::ComponentBoundsConstrainer sizeLimits;
    int resizerThickness = 6;
    std::vector<Listener*> listeners;
    // Declared before the pages, so that it goes after them.
    std::unique_ptr<Resizabler> resizer;
    std::unique_ptr<DockingPanelTabbedPages> pages;
    // Declared after the pages, so that the shared animator is released before they go.
    PanelAnimator panelAnimator{ *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseDockingPanel)
};
} // namespace cmn
