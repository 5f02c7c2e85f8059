/*
 * Runs an edge-docked panel that is either open at full thickness or reduced to a strip of tabs.
 * dock() restores the saved tab, thickness and state, then calls setState(), which routes to
 * expand() or collapse(). Both end in animateToThickness(), which tells the listeners the coming
 * bounds and then starts the shared animator or sets the bounds at once. Tab changes, the bar's
 * buttons, Escape and the auto-collapse timer come back through setState(), so a new state is
 * stored and posted in one place. The full thickness is kept apart from the bounds, so a collapsed
 * panel knows its size when it reopens.
 */
#include "cmn/ui/BaseDockingPanel.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BarThickness.h"
#include "cmn/ui/BaseDockingPanelResizabler.h"
#include "cmn/ui/BaseLookAndFeel.h"

#include <algorithm>

namespace cmn
{
namespace
{
    /** One animator for every panel, alive while any panel is. */
    juce::ComponentAnimator* sharedAnimator = nullptr;
    // Counts the live PanelAnimator objects: the animator is created when this leaves 0 and
    // deleted when it returns to 0.
    int livePanels = 0;

    constexpr int autoCollapseCheckMs = 250;
    constexpr int animationMs = 100;
} // namespace

//==============================================================================
BaseDockingPanel::PanelAnimator::PanelAnimator (BaseDockingPanel& p)
    : panel (p)
{
    if (livePanels++ == 0)
        sharedAnimator = new juce::ComponentAnimator();
}

BaseDockingPanel::PanelAnimator::~PanelAnimator()
{
    // Unhook the panel before the count drops, since other panels may keep the animator alive and
    // it would go on moving this one. Passing false leaves the panel where it stands instead of
    // jumping to the target.
    sharedAnimator->removeChangeListener (this);
    sharedAnimator->cancelAnimation (&panel, false);

    if (--livePanels == 0)
    {
        delete sharedAnimator;
        sharedAnimator = nullptr;
    }
}

void BaseDockingPanel::PanelAnimator::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator reports starts as well as ends, for whichever panel they belong to. While this
    // panel is still moving, the message is not its end, so the listener stays registered.
    if (sharedAnimator->isAnimating (&panel))
        return;

    panel.animationFinished();
    sharedAnimator->removeChangeListener (this);
}

void BaseDockingPanel::BaseTabbedPage::paint (juce::Graphics& g)
{
    g.fillAll (getDefaultTheme().windowBackgroundColour);
}

//==============================================================================
BaseDockingPanel::BaseDockingPanel (juce::Component& ownerComponent)
    : owner (ownerComponent)
{
    // JUCE does not paint what lies behind an opaque component, so paint() must fill the whole
    // area.
    setOpaque (true);

    pages = std::make_unique<DockingPanelTabbedPages> (*this);
    pages->setOutline (0);
    // The tab bar is as deep as the collapsed panel, so the strip that remains after collapsing is
    // just the tabs.
    pages->setTabBarDepth (getCollapsedThickness());
    // Tabs never shrink: those that do not fit go to the overflow menu.
    pages->getTabbedButtonBar().setMinimumTabScaleFactor (1.0);
    addAndMakeVisible (*pages);
}

BaseDockingPanel::~BaseDockingPanel()
{
    // The pages report tab -1 as they go; the panel must not hear it.
    pages->getTabbedButtonBar().removeListener (this);
    stopTimer();
}

int BaseDockingPanel::getCollapsedThickness() { return getBarThickness(); }

TabbedPagesButton* BaseDockingPanel::createTabButton (TabbedPagesBar& bar, const juce::String& name, int)
{
    return new TabbedPagesButton (name, bar);
}

int BaseDockingPanel::addPage (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded)
{
    return pages->addTab (name, page, deleteWhenNotNeeded);
}

//==============================================================================
void BaseDockingPanel::loadState (int& savedState, int& savedTab)
{
    savedState = 0;
    savedTab = 0;

    if (persist)
    {
        savedState = getDefaultState();

        // Without application services or settings, the default state and tab 0 stand.
        if (auto* settings = AppServices::get() != nullptr ? AppServices::get()->getSettings() : nullptr)
        {
            auto& props = *settings;
            savedState = props.getIntValue (getPanelId() + ".state", getDefaultState());
            savedTab = props.getIntValue (getPanelId() + ".tab", 0);
        }
    }

    // A stored 0, or the 0 left when the panel does not persist, is no state to dock in, so the
    // default takes its place.
    if (savedState == notDocked)
        savedState = getDefaultState();
}

void BaseDockingPanel::writeSetting (const char* suffix, int value)
{
    if (! persist)
        return;

    if (auto* settings = AppServices::get() != nullptr ? AppServices::get()->getSettings() : nullptr)
        settings->setValue (getPanelId() + suffix, value);
}

void BaseDockingPanel::dock (int newEdge) { dock (newEdge, false); }

void BaseDockingPanel::dock (int newEdge, bool shouldBeResizable)
{
    // The edge must be set before the Resizabler is built, because its constructor picks the mouse
    // cursor from it.
    edge = newEdge;
    resizable = shouldBeResizable;
    resizer.reset();

    if (resizable)
    {
        const int minimum = getMinimumThickness();
        // A maximum below the minimum is raised to it: 200 and 150 become 200 and 200, which keeps
        // the range valid for jlimit. Both axes get the same pair, so the limits hold for
        // whichever edge is used.
        const int maximum = juce::jmax (minimum, getMaximumThickness());
        sizeLimits.setSizeLimits (minimum, minimum, maximum, maximum);

        // Shown by the expansion.
        resizer = std::make_unique<Resizabler> (*this);
        owner.addChildComponent (*resizer);
    }

    owner.addAndMakeVisible (this);

    int savedState = 0, tab = 0;
    loadState (savedState, tab);

    createPages();

    auto& bar = pages->getTabbedButtonBar();

    if (showButtons)
    {
        switch (edge)
        {
        case leftEdge:
            bar.createCollapseExpandButtons (32, 33);
            break;
        case rightEdge:
            bar.createCollapseExpandButtons (33, 32);
            break;
        case bottomEdge:
            bar.createCollapseExpandButtons (31, 34);
            break;
        default: // a panel at the top points its arrows the other way
            bar.createCollapseExpandButtons (34, 31);
            break;
        }
    }

    // The stored tab may come from a run with more pages: tab 5 with three tabs falls back to 0.
    if (tab >= bar.getNumTabs())
        tab = 0;

    // Tab -1 means no page is selected, which suits only a collapsed panel; an open one needs a
    // page to show.
    if ((savedState == expanded || savedState == recordedOnly) && tab < 0)
        tab = 0;

    // Listening starts after createPages(), so tab changes made while pages are added cannot
    // overwrite the stored tab. The state is still notDocked here, so currentTabChanged() does not
    // expand the panel.
    bar.addListener (this);
    bar.setCurrentTabIndex (tab, true);

    // Must come before setState(), because expand() sizes the panel to this value, and after the
    // size limits are set, because loadThickness() applies them.
    thickness = resizable ? resizer->loadThickness() : getDefaultThickness();
    setState (savedState, false, true);
}

//==============================================================================
template <typename Call> void BaseDockingPanel::postToListeners (Call&& call)
{
    // The call runs later from the message loop, when the panel may be gone, hence the
    // SafePointer. The functor is copied, so it must carry the values it needs.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<BaseDockingPanel> (this), call]
        {
            if (safe == nullptr)
                return;

            // Iterate over a copy, since a callback may add or remove listeners. Each one is
            // looked up again before its call, so a listener removed meanwhile is skipped, and the
            // loop ends if a callback deletes the panel.
            const auto current = safe->listeners;

            for (auto it = current.rbegin(); it != current.rend() && safe != nullptr; ++it)
                if (std::find (safe->listeners.begin(), safe->listeners.end(), *it) != safe->listeners.end())
                    call (*safe, **it);
        });
}

void BaseDockingPanel::addListener (Listener* listener)
{
    // Null and repeated registrations are ignored, so a listener gets each notification once.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void BaseDockingPanel::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void BaseDockingPanel::setState (int newState, bool animate, bool notify)
{
    // Asking for the current state does nothing: no animation, message or stored value. Escape on
    // a collapsed panel ends here.
    if (newState == state)
        return;

    switch (newState)
    {
    case expanded:
        expand (animate);
        break;
    case recordedOnly:
        state = recordedOnly;
        break;
    case collapsed:
        collapse (animate);
        break;
    default:
        break;
    }

    // panel.state is read on delivery, not now: after two quick changes both messages carry the
    // later state.
    if (notify)
        postToListeners ([] (BaseDockingPanel& panel, Listener& l)
                         { l.dockingPanelStateChanged (&panel, panel.state); });

    writeSetting (".state", newState);
}

template <typename Body> void BaseDockingPanel::withOverflowSuppressed (bool animate, Body&& body)
{
    auto& bar = pages->getTabbedButtonBar();
    // The earlier flag is put back rather than cleared because isAnimating() reads it too: during
    // a running animation it must stay set until animateToThickness() decides.
    const bool was = bar.isOverflowButtonSuppressed();

    if (animate)
        bar.setOverflowButtonSuppressed (true);

    body (bar);

    if (animate)
        bar.setOverflowButtonSuppressed (was);
}

void BaseDockingPanel::collapse (bool animate)
{
    setResizerVisible (false);

    withOverflowSuppressed (animate,
                            [this] (TabbedPagesBar& bar)
                            {
                                bar.setCurrentTabIndex (-1, false);

                                if (edge == leftEdge || edge == rightEdge)
                                {
                                    // A strip at a side edge is too narrow for horizontal tabs, so
                                    // they turn vertical. Panels at the top and bottom keep their
                                    // orientation.
                                    bar.setOrientation (TabbedPagesBar::tabsAtRight);
                                    pages->resized();
                                }
                            });

    animateToThickness (getCollapsedThickness(), animate);

    // Set only after the tab change and the resize: currentTabChanged() expands a panel whose
    // state is collapsed. A listener calling getState() within dockingPanelResized therefore still
    // sees the old state.
    state = collapsed;
    stopTimer();

    if (showButtons)
        pages->setExpandButtonVisible (true);
}

void BaseDockingPanel::expand (bool animate)
{
    setResizerVisible (true);

    withOverflowSuppressed (animate,
                            [this] (TabbedPagesBar& bar)
                            {
                                bar.setOrientation (TabbedPagesBar::tabsAtTop);
                                pages->resized();
                            });

    // The full thickness comes from docking or the last drag; collapse() leaves it alone, so the
    // panel reopens at its former size.
    animateToThickness (thickness, animate);

    state = expanded;

    if (autoCollapse)
    {
        // The focus has to move into the panel before the timer starts checking, or the next tick
        // would find it outside and collapse the panel again.
        if (auto* page = pages->getCurrentContentComponent())
        {
            if (! page->isVisible())
                page->setVisible (true);

            if (page->isShowing())
                page->grabKeyboardFocus();

            startTimer (autoCollapseCheckMs);
        }
    }

    if (showButtons)
        pages->setExpandButtonVisible (false);
}

void BaseDockingPanel::animateToThickness (int t, bool animate)
{
    auto target = getBounds();

    switch (edge)
    {
    case leftEdge:
        target.setWidth (juce::jmax (0, t));
        break;
    case rightEdge:
        // The outer side stays put and the inner one moves: a panel at x 700 and 300 wide has its
        // right side at 1000, so a thickness of 32 gives x 968 and width 32.
        target.setX (juce::jmax (0, target.getRight() - t));
        target.setWidth (t);
        break;
    case bottomEdge:
        target.setY (juce::jmax (0, target.getBottom() - t));
        target.setHeight (t);
        break;
    default:
        target.setHeight (juce::jmax (0, t));
        break;
    }

    // A copy again, because a listener may unregister itself or others during the call.
    const auto current = listeners;

    for (auto it = current.rbegin(); it != current.rend(); ++it)
        if (std::find (listeners.begin(), listeners.end(), *it) != listeners.end())
            (*it)->dockingPanelResized (this, target, animate);

    if (animate && isShowing())
    {
        // Registered for this one animation; changeListenerCallback() removes it at the end.
        sharedAnimator->addChangeListener (&panelAnimator);
        pages->setOverflowButtonSuppressed (true);
        // The real panel is moved, not a proxy image, so its pages are laid out at each new size.
        // Start speed 3 and end speed 0 make it set off fast and ease to a stop.
        sharedAnimator->animateComponent (this, target, 1.0f, animationMs, false, 3.0, 0.0);
        return;
    }

    animationFinished();
    sharedAnimator->removeChangeListener (&panelAnimator);
    // An animation still running would overwrite the new bounds on its next step, so it is stopped
    // before they are set.
    sharedAnimator->cancelAnimation (this, false);
    setBounds (target);
}

void BaseDockingPanel::setResizerVisible (bool shouldBeVisible)
{
    if (resizer == nullptr || resizer->isVisible() == shouldBeVisible)
        return;

    resizer->setVisible (shouldBeVisible);
    // The pages make room for the edge only while it shows, and the line on the inner edge is
    // drawn only while it does not.
    resized();
    repaint();
}

bool BaseDockingPanel::hasVisibleResizer() const { return resizer != nullptr && resizer->isVisible(); }

int BaseDockingPanel::limitThickness (int t) const
{
    if (edge == leftEdge || edge == rightEdge)
        return juce::jlimit (sizeLimits.getMinimumWidth(), sizeLimits.getMaximumWidth(), t);

    return juce::jlimit (sizeLimits.getMinimumHeight(), sizeLimits.getMaximumHeight(), t);
}

void BaseDockingPanel::resizeTo (int t)
{
    // Limited before the comparison, so dragging on beyond a limit causes no further layout or
    // listener calls. With a range of 150 to 400, both 450 and 500 become 400.
    t = limitThickness (t);

    // A drag still under way when the panel collapsed must not open it again.
    if (t == thickness || state == collapsed)
        return;

    thickness = t;
    animateToThickness (thickness, false);
}

void BaseDockingPanel::animationFinished()
{
    pages->setOverflowButtonSuppressed (false);

    // A collapsed panel shows only its tabs, so it must not pull the focus to itself.
    if (state == collapsed)
        return;

    if (auto* page = pages->getCurrentContentComponent(); page != nullptr && page->isShowing())
        page->grabKeyboardFocus();
}

//==============================================================================
void BaseDockingPanel::collapseRequested() { setState (collapsed, true, true); }

void BaseDockingPanel::expandRequested()
{
    auto& bar = pages->getTabbedButtonBar();

    // Selecting the first tab with notification expands the panel through currentTabChanged().
    // Without tabs there is nothing to select, so the state is set directly.
    if (bar.getNumTabs() > 0)
        bar.setCurrentTabIndex (0, true);
    else
        setState (expanded, true, true);
}

void BaseDockingPanel::currentTabChanged (int index, const juce::String&)
{
    // Choosing a tab on the collapsed strip is what opens the panel.
    if (state == collapsed)
        setState (expanded, true, true);

    postToListeners ([index] (BaseDockingPanel& panel, Listener& l) { l.dockingPanelTabChanged (&panel, index); });
    writeSetting (".tab", index);
}

//==============================================================================
void BaseDockingPanel::setAutoCollapse (bool on)
{
    if (on == autoCollapse)
        return;

    autoCollapse = on;

    // The timer is needed only while the panel is expanded; in other states expand() starts it
    // later if required.
    if (state == expanded)
    {
        if (on && ! isTimerRunning())
            startTimer (autoCollapseCheckMs);
        else if (! on && isTimerRunning())
            stopTimer();
    }

    postToListeners ([] (BaseDockingPanel& panel, Listener& l)
                     { l.dockingPanelAutoCollapseChanged (&panel, panel.autoCollapse); });
}

void BaseDockingPanel::collapseIfAutoCollapse()
{
    if (autoCollapse && state != collapsed)
        setState (collapsed, true, true);
}

void BaseDockingPanel::timerCallback()
{
    // A modal dialog of its own (one inside the panel) does not hold the panel open.
    int modals = 0;
    auto& manager = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* modal = manager.getModalComponent (i); modal != nullptr && ! modal->isParentOf (this))
            ++modals;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // With no focused component at all, isParentOf (nullptr) is false, so the focus counts as
    // outside.
    const bool focusInside = focused == this || isParentOf (focused);

    if (autoCollapse && ! focusInside && modals == 0)
        setState (collapsed, true, true);
}

bool BaseDockingPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed whenever auto-collapse is on, even if the panel is already collapsed;
    // otherwise it passes on to the parent.
    if (autoCollapse && key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        collapseRequested();
        return true;
    }

    return false;
}

//==============================================================================
void BaseDockingPanel::placeInArea (juce::Rectangle<int>& area, int t)
{
    if (! isVisible())
        return;

    // An auto-collapsing panel reserves only its strip and overlaps its neighbours while open. In
    // an area 1000 wide, a left panel with t 300 covers 300 pixels, but with a strip of 32 the
    // remaining area starts at 32.
    const int reserve = (autoCollapse || state == collapsed) ? getCollapsedThickness() : t;

    switch (edge)
    {
    case leftEdge:
        setBounds (area.getX(), area.getY(), juce::jmin (area.getWidth(), t), area.getHeight());
        area.removeFromLeft (juce::jmin (area.getWidth(), reserve));
        break;
    case rightEdge:
    {
        const int w = juce::jmin (area.getWidth(), t);
        setBounds (area.getRight() - w, area.getY(), w, area.getHeight());
        area.removeFromRight (juce::jmin (area.getWidth(), reserve));
        break;
    }
    case bottomEdge:
    {
        const int h = juce::jmin (area.getHeight(), t);
        setBounds (area.getX(), area.getBottom() - h, area.getWidth(), h);
        area.removeFromBottom (juce::jmin (area.getHeight(), reserve));
        break;
    }
    default:
        setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), t));
        area.removeFromTop (juce::jmin (area.getHeight(), reserve));
        break;
    }

    // JUCE calls resized() only when the size changes, so after a pure move the drag edge has to
    // be placed here.
    if (resizer != nullptr)
        resizer->layout();
}

void BaseDockingPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // A visible drag edge lies over the inner edge; the pages leave it room and a 1-pixel gap.
    const int b = hasVisibleResizer() ? resizerThickness : 0;

    switch (edge)
    {
    case leftEdge:
        // At a width of 300 the pages get 293 pixels beside the visible 6-pixel drag edge, and 299
        // when it is hidden.
        pages->setBounds (0, 0, w - b - 1, h);
        break;
    case rightEdge:
        pages->setBounds (b + 1, 0, w - b - 1, h);
        break;
    case bottomEdge:
        pages->setBounds (0, b + 1, w, h - b - 1);
        break;
    default:
        pages->setBounds (0, 0, w, h - b - 1);
        break;
    }

    if (resizer != nullptr)
        resizer->layout();

    owner.repaint();
}

void BaseDockingPanel::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    g.fillAll (theme.panelColour);

    // The drag edge draws its own borders.
    if (hasVisibleResizer())
        return;

    g.setColour (theme.outlineColour);

    // The line is 2 pixels deep and lies on the side facing the owner's content: for a left panel
    // 300 wide it starts at x 298.
    switch (edge)
    {
    case leftEdge:
        g.fillRect (getWidth() - 2, 0, 2, getHeight());
        break;
    case rightEdge:
        g.fillRect (0, 0, 2, getHeight());
        break;
    case bottomEdge:
        g.fillRect (0, 0, getWidth(), 2);
        break;
    default:
        g.fillRect (0, getHeight() - 2, getWidth(), 2);
        break;
    }
}
} // namespace cmn
