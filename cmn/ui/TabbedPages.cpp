#include "cmn/ui/TabbedPages.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
const juce::Identifier TabbedPages::deleteWhenNotNeededProperty ("deleteWhenNotNeeded");

//==============================================================================
/** The container's bar: forwards the page switch, right clicks and tab creation. */
class TabbedPages::ButtonBar : public TabbedPagesBar
{
public:
    explicit ButtonBar (TabbedPages& pages)
        : owner (pages)
    {
    }

    void currentTabChanged (int index, const juce::String& name) override { owner.changeCallback (index, name); }
    void tabClicked (int index, const juce::String& name) override { owner.tabClicked (index, name); }
    TabbedPagesButton* createTabButton (const juce::String& name, int index) override
    {
        return owner.createTabButton (name, index);
    }

private:
    TabbedPages& owner;
};

/** Shows the current page once the container first shows: a page added while the container was
    off screen may have been hidden by a layout without room. It looks every 20 ms only while the
    container and all its parents are visible under a window on the desktop (until the window shows
    them); otherwise it waits, without a timer, for a visibility or hierarchy change of the container
    or a parent, so that a container that stays hidden (a side bar never docked) costs nothing. */
class TabbedPages::InitialPanelVisiblityChecker : public juce::Timer, private juce::ComponentListener
{
public:
    explicit InitialPanelVisiblityChecker (TabbedPages& pages)
        : owner (&pages)
    {
        pages.addComponentListener (this);
        listenToParents();
        update();
    }

    ~InitialPanelVisiblityChecker() override { stopListening(); }

    void timerCallback() override
    {
        if (owner == nullptr || ! (owner->isShowing() || owner->isOnDesktop()))
            return;

        stopTimer();
        stopListening();
        finished = true;

        // A container whose layout leaves its page no room (a collapsed side panel) keeps it hidden:
        // a hidden page's controls are out of the keyboard focus order.
        if (auto* page = owner->currentPage.getComponent();
            page != nullptr && ! page->isVisible() && ! owner->leavesPageNoRoom())
            page->setVisible (true);
    }

private:
    /** Whether the container is on the desktop, or it and its parents are visible up to one that is. */
    bool mayShow() const
    {
        if (owner->isOnDesktop())
            return true;

        for (juce::Component* c = owner.getComponent(); c != nullptr; c = c->getParentComponent())
        {
            if (! c->isVisible())
                return false;

            if (c->isOnDesktop())
                return true;
        }

        return false;
    }

    void update()
    {
        if (finished || owner == nullptr)
            return;

        if (! mayShow())
            stopTimer();
        else if (! isTimerRunning())
            startTimer (20);
    }

    void listenToParents()
    {
        stopListeningToParents();

        for (auto* p = owner->getParentComponent(); p != nullptr; p = p->getParentComponent())
        {
            p->addComponentListener (this);
            parents.add (p);
        }
    }

    void stopListeningToParents()
    {
        for (auto& p : parents)
            if (p != nullptr)
                p->removeComponentListener (this);

        parents.clear();
    }

    void stopListening()
    {
        stopListeningToParents();

        if (owner != nullptr)
            owner->removeComponentListener (this);
    }

    void componentVisibilityChanged (juce::Component&) override { update(); }

    // Called for the container when it or any parent moves to another parent or to the desktop.
    void componentParentHierarchyChanged (juce::Component&) override
    {
        if (finished || owner == nullptr)
            return;

        listenToParents();
        update();
    }

    juce::Component::SafePointer<TabbedPages> owner;
    juce::Array<juce::Component::SafePointer<juce::Component>> parents;
    bool finished = false;
};

//==============================================================================
TabbedPages::TabbedPages()
{
    bar = std::make_unique<ButtonBar> (*this);
    addAndMakeVisible (*bar);
    checker = std::make_unique<InitialPanelVisiblityChecker> (*this);
}

TabbedPages::~TabbedPages()
{
    if (auto* page = currentPage.getComponent())
    {
        page->setVisible (false);
        removeChildComponent (page);
    }

    bar->clearTabs();

    for (int i = pages.size(); --i >= 0;)
        if (auto* page = pages.getReference (i).getComponent())
            if ((bool)page->getProperties()[deleteWhenNotNeededProperty])
                delete page;

    bar.reset();
    checker.reset();
}

//==============================================================================
int TabbedPages::addTab (const juce::String& name, juce::Component* page, bool deleteWhenNotNeeded)
{
    // The bar refuses an empty name; recording the page first would pair every later tab with
    // the page before its own.
    if (name.isEmpty())
        return -1;

    pages.add (page);

    if (deleteWhenNotNeeded && page != nullptr)
        page->getProperties().set (deleteWhenNotNeededProperty, true);

    const int index = bar->addTab (name);
    resized();
    return index;
}

juce::Component* TabbedPages::getTabContentComponent (int index) const
{
    return juce::isPositiveAndBelow (index, pages.size()) ? pages.getReference (index).getComponent() : nullptr;
}

void TabbedPages::setCurrentTabIndex (int index) { bar->setCurrentTabIndex (index, true); }

TabbedPagesButton* TabbedPages::createTabButton (const juce::String& name, int)
{
    return new TabbedPagesButton (name, *bar);
}

void TabbedPages::setTabBarDepth (int depth)
{
    if (depth == tabBarDepth)
        return;

    tabBarDepth = depth;
    resized();
}

void TabbedPages::setOutline (int thickness)
{
    outlineThickness = thickness;
    resized();
    repaint();
}

void TabbedPages::setIndent (int indent)
{
    edgeIndent = indent;
    resized();
}

void TabbedPages::setOverflowButtonSuppressed (bool suppressed)
{
    overflowSuppressed = suppressed;

    if (bar->isOverflowButtonSuppressed() != suppressed)
        bar->setOverflowButtonSuppressed (suppressed);
}

//==============================================================================
void TabbedPages::changeCallback (int index, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (index, pages.size()))
        return;

    auto* newPage = getTabContentComponent (bar->getCurrentTabIndex());

    if (newPage != currentPage.getComponent())
    {
        if (auto* old = currentPage.getComponent())
        {
            old->setVisible (false);
            removeChildComponent (old);
        }

        currentPage = newPage;

        if (newPage != nullptr)
        {
            addAndMakeVisible (newPage);
            newPage->toFront (true);
        }

        repaint();
    }

    resized();
    currentTabChanged (index, name);
}

juce::Rectangle<int> TabbedPages::splitBarAndPageArea (juce::Rectangle<int>& barArea) const
{
    auto content = getLocalBounds();
    juce::BorderSize<int> outline (outlineThickness);

    switch (bar->getOrientation())
    {
    case TabbedPagesBar::tabsAtBottom:
        barArea = content.removeFromBottom (juce::jmin (content.getHeight(), tabBarDepth));
        outline.setBottom (0);
        break;
    case TabbedPagesBar::tabsAtLeft:
        barArea = content.removeFromLeft (juce::jmin (content.getWidth(), tabBarDepth));
        outline.setLeft (0);
        break;
    case TabbedPagesBar::tabsAtRight:
        barArea = content.removeFromRight (juce::jmin (content.getWidth(), tabBarDepth));
        outline.setRight (0);
        break;
    default:
        barArea = content.removeFromTop (juce::jmin (content.getHeight(), tabBarDepth));
        outline.setTop (0);
        break;
    }

    return outline.subtractedFrom (content).reduced (edgeIndent);
}

bool TabbedPages::leavesPageNoRoom() const
{
    // A container not laid out yet has no size at all, which is no verdict on the room it will have.
    if (getWidth() < 1 || getHeight() < 1)
        return false;

    juce::Rectangle<int> barArea;
    const auto content = splitBarAndPageArea (barArea);
    return content.getWidth() < 1 || content.getHeight() < 1;
}

void TabbedPages::resized()
{
    juce::Rectangle<int> barArea;
    const auto content = splitBarAndPageArea (barArea);
    bar->setBounds (barArea);

    for (auto& page : pages)
        if (auto* p = page.getComponent())
            p->setBounds (content);

    if (auto* page = currentPage.getComponent())
        page->setVisible (content.getWidth() >= 1 && content.getHeight() >= 1);
}

void TabbedPages::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    g.fillAll (theme.panelColour);

    if (outlineThickness > 0)
    {
        const auto bounds = getLocalBounds();
        juce::RectangleList<int> frame (bounds);
        frame.subtract (bounds.reduced (outlineThickness));
        g.setColour (theme.outlineColour);
        g.fillRectList (frame);
    }
}

void TabbedPages::visibilityChanged()
{
    // The current page shows with the container only where the layout leaves it room.
    const bool noRoom = leavesPageNoRoom();

    for (int i = pages.size(); --i >= 0;)
        if (auto* page = pages.getReference (i).getComponent())
            page->setVisible (isVisible() && ! (noRoom && page == currentPage.getComponent()));
}

void TabbedPages::lookAndFeelChanged()
{
    // Pages that are not shown are not children and hear of the change from here only; a page
    // may delete the container from its handler.
    juce::Component::SafePointer<TabbedPages> self (this);

    for (int i = pages.size(); --i >= 0;)
    {
        if (auto* page = pages.getReference (i).getComponent(); page != nullptr && page->getParentComponent() != this)
        {
            page->sendLookAndFeelChange();

            if (self == nullptr)
                return;
        }
    }
}
} // namespace cmn
