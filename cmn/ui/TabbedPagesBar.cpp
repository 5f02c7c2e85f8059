/*
 * Builds the row of tab buttons, keeps the index of the current tab and passes selections and
 * requests on to listeners. A selection goes through setCurrentTabIndex, whether it comes from a
 * click on a tab, the overflow menu, the first addTab or clearTabs; it marks the buttons, lays out
 * the row and then reports the change. The layout runs from resized into updateTabPositions, which
 * scales the tabs, hides those that do not fit and creates or drops the overflow button.
 * createExtraItemsMenu later reads the visibility set there, so the menu depends on the last
 * layout.
 */
#include "cmn/ui/TabbedPagesBar.h"

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/BaseLookAndFeel.h"

#include <algorithm>

namespace cmn
{
//==============================================================================
TabbedPagesBar::BehindFrontTabComp::BehindFrontTabComp (TabbedPagesBar& bar)
    : owner (bar)
{
    // This component covers the whole bar and lies above the tabs that are not current, so it must
    // let their clicks through.
    setInterceptsMouseClicks (false, false);
}

// The line runs along the full bar. The current tab hides its own stretch of it, because
// updateTabPositions puts that tab in front of this component and the others behind.
void TabbedPagesBar::BehindFrontTabComp::paint (juce::Graphics& g)
{
    g.setColour (getDefaultTheme().outlineColour);

    switch (owner.getOrientation())
    {
    case tabsAtBottom:
        g.fillRect (0, 0, getWidth(), 1);
        break;
    case tabsAtLeft:
        g.fillRect (getWidth() - 1, 0, 1, getHeight());
        break;
    case tabsAtRight:
        g.fillRect (0, 0, 1, getHeight());
        break;
    default:
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
        break;
    }
}

// The argument can be ignored because updateTabPositions registers this listener with the overflow
// button alone.
void TabbedPagesBar::BehindFrontTabComp::buttonClicked (juce::Button*) { owner.showExtraItemsMenu(); }

//==============================================================================
TabbedPagesBar::TabbedPagesBar()
{
    // Clicks on empty parts of the bar pass through to what lies behind it, while the child
    // buttons still receive theirs.
    setInterceptsMouseClicks (false, true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    behindFrontTab = std::make_unique<BehindFrontTabComp> (*this);
    addAndMakeVisible (*behindFrontTab);
}

// Derived parts are already gone here, so the final currentTabChanged call made through clearTabs
// reaches this class's empty version. Registered listeners are still called and must be alive.
TabbedPagesBar::~TabbedPagesBar()
{
    // A container clears its bar before it deletes its pages; listeners hear -1 only once.
    if (! tabs.empty() || currentTabIndex != -1)
        clearTabs();

    collapseButton.reset();
    expandButton.reset();
    behindFrontTab.reset();
}

//==============================================================================
int TabbedPagesBar::addTab (const juce::String& name)
{
    if (name.isEmpty())
        return -1;

    // The current tab is remembered by pointer and found again after the insertion. A null pointer
    // matches no entry, so a bar without a current tab keeps -1 and selects tab 0 below. With tab
    // 1 current, adding a third tab finds 1 again and no selection is reported.
    auto* current =
        juce::isPositiveAndBelow (currentTabIndex, getNumTabs()) ? tabs[(size_t)currentTabIndex].get() : nullptr;
    const int index = getNumTabs();

    auto info = std::make_unique<TabInfo>();
    info->name = name;
    // The tab is not yet in the list here, so getIndex on the new button would give -1 during an
    // override of createTabButton.
    info->button.reset (createTabButton (name, index));
    auto* button = info->button.get();
    tabs.push_back (std::move (info));

    currentTabIndex = -1;

    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].get() == current)
            currentTabIndex = (int)i;

    addAndMakeVisible (button, index);
    resized();

    if (currentTabIndex == -1)
        setCurrentTabIndex (0, true);

    return index;
}

TabbedPagesButton* TabbedPagesBar::createTabButton (const juce::String& name, int)
{
    // addTab takes ownership of the returned button.
    return new TabbedPagesButton (name, *this);
}

juce::String TabbedPagesBar::getCurrentTabName() const { return getTabName (currentTabIndex); }

juce::String TabbedPagesBar::getTabName (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t)index]->name : juce::String();
}

TabbedPagesButton* TabbedPagesBar::getTabButton (int index) const
{
    return juce::isPositiveAndBelow (index, getNumTabs()) ? tabs[(size_t)index]->button.get() : nullptr;
}

// Buttons store no index of their own; this search gives their position in the list, and -1 for a
// button that is not in it.
int TabbedPagesBar::indexOfTabButton (const TabbedPagesButton* button) const
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->button.get() == button)
            return (int)i;

    return -1;
}

void TabbedPagesBar::clearTabs()
{
    // The tabs go first, so that the layout and the notifications in setCurrentTabIndex already
    // see an empty bar.
    tabs.clear();
    overflowButton.reset();
    setCurrentTabIndex (-1, true);
}

juce::Button* TabbedPagesBar::getCollapseButton() const noexcept { return collapseButton.get(); }
juce::Button* TabbedPagesBar::getExpandButton() const noexcept { return expandButton.get(); }

//==============================================================================
void TabbedPagesBar::setCurrentTabIndex (int index, bool sendChange)
{
    if (! juce::isPositiveAndBelow (index, getNumTabs()))
    {
        // updateTabPositions leaves the collapse button alone when no tab is current, so it has to
        // be hidden here.
        index = -1;

        if (collapseButton != nullptr)
            collapseButton->setVisible (false);
    }

    currentTabIndex = index;

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->button->setSelected ((int)i == index);

    resized();

    // The flag controls only the asynchronous ChangeBroadcaster message. The listeners and the
    // virtual currentTabChanged are called directly in either case.
    if (sendChange)
        sendChangeMessage();

    // The name is copied before the calls, so a listener that renames or clears tabs does not
    // change what the remaining ones are told.
    const auto name = getCurrentTabName();
    callListeners ([&] (Listener& l) { l.currentTabChanged (index, name); });
    currentTabChanged (index, name);
}

template <typename Call> void TabbedPagesBar::callListeners (Call&& call)
{
    // A copy, so that listeners may remove themselves while they are called.
    const auto current = listeners;

    // The second lookup in the live list skips a listener that an earlier one has removed. With A,
    // B and C added in that order, C is called first; if it removes A, only B follows. A listener
    // added during the calls waits for the next event.
    for (auto it = current.rbegin(); it != current.rend(); ++it)
        if (std::find (listeners.begin(), listeners.end(), *it) != listeners.end())
            call (**it);
}

// This only passes the request on; the bar changes neither its selection nor its layout.
void TabbedPagesBar::collapseRequestedByUser()
{
    callListeners ([] (Listener& l) { l.collapseRequested(); });
}

void TabbedPagesBar::addListener (Listener* listener)
{
    // Null and repeated registrations are ignored, so one event reaches a listener once. The bar
    // does not own listeners, and they must be removed before they are destroyed.
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void TabbedPagesBar::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

//==============================================================================
void TabbedPagesBar::setOrientation (int newOrientation)
{
    orientation = newOrientation;

    // The tabs derive their inner areas from the orientation, but setBounds does not call resized
    // when the bounds stay the same. They are therefore told directly.
    for (auto* child : getChildren())
        child->resized();

    resized();
}

void TabbedPagesBar::setMinimumTabScaleFactor (double factor)
{
    minimumScale = factor;
    resized();
}

void TabbedPagesBar::setOverflowButtonSuppressed (bool suppressed)
{
    if (suppressed == overflowSuppressed)
        return;

    overflowSuppressed = suppressed;
    resized();
}

void TabbedPagesBar::createCollapseExpandButtons (int collapseIconId, int expandIconId)
{
    auto make = [this] (int iconId, const char* tooltip)
    {
        auto button = std::make_unique<SvgDrawableButton> (iconId, 0.26f, juce::DrawableButton::ImageFitted, 1.0f);
        button->setWantsKeyboardFocus (false);
        button->setTooltip (tooltip);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };

    // A second call replaces both buttons and deletes the earlier ones.
    collapseButton = make (collapseIconId, "Collapse panel");
    expandButton = make (expandIconId, "Expand panel");
    resized();
}

void TabbedPagesBar::setExpandButtonVisible (bool visible)
{
    if (expandButton == nullptr)
        return;

    expandButton->setVisible (visible);
    // resized places the expand button only while it is visible, so one that was hidden needs a
    // new layout when it is shown.
    resized();
}

void TabbedPagesBar::setFirstTabName (const juce::String& name)
{
    if (tabs.empty() || tabs.front()->name == name)
        return;

    // The name serves listeners and the menu, while the button text is what the tab measures and
    // draws. Both must change together, and the new text may need another length.
    tabs.front()->name = name;
    tabs.front()->button->setButtonText (name);
    resized();
}

//==============================================================================
void TabbedPagesBar::updateTabPositions()
{
    const bool vertical = isVertical();
    const int depth = vertical ? getWidth() : getHeight();
    const int length = vertical ? getHeight() : getWidth();
    const int numTabs = getNumTabs();

    auto& lf = getLookAndFeel();
    // A tab's active area leaves the image space free at both ends along the row. Overlapping
    // neighbours by twice that space closes the gap between them.
    const int overlap = lf.getTabButtonOverlap (depth) + 2 * lf.getTabButtonSpaceAroundImage();

    juce::Array<int> best;
    // Starting with one overlap makes up for the one subtracted for the first tab. Three tabs of
    // 100 with an overlap of 10 give 10 + 3 * 90 = 280.
    int total = juce::jmax (0, overlap);

    for (auto& tab : tabs)
    {
        best.add (tab->button->getBestTabLength (depth));
        total += best.getLast() - overlap;
        tab->button->overlapPixels = juce::jmax (0, overlap / 2);
    }

    const bool hasCurrent = juce::isPositiveAndBelow (currentTabIndex, numTabs);

    // The collapse button is a square at the end of the row, so it takes the bar's depth from the
    // length.
    if (collapseButton != nullptr && hasCurrent)
        total += depth;

    double scale = 1.0;
    // For a total of 280 and a length of 200 the scale is 0.714. For a length of 180 it stops at
    // the default minimum of 0.7, and 196 is still too long.
    if (total > length)
        scale = juce::jmax (minimumScale, (double)length / (double)total);

    const bool tooBig = (int)(total * scale) > length;
    int visibleCount = numTabs;

    if (! tooBig || overflowSuppressed)
    {
        overflowButton.reset();
    }
    else
    {
        if (overflowButton == nullptr)
        {
            overflowButton.reset (lf.createTabBarExtrasButton());
            addAndMakeVisible (*overflowButton);
            // The current tab is brought to the front below and would otherwise cover this button.
            overflowButton->setAlwaysOnTop (true);
            overflowButton->setTriggeredOnMouseDown (true);
            overflowButton->addListener (behindFrontTab.get());
            overflowButton->setTooltip ("More...");
        }

        const int size =
            juce::jmin (juce::roundToInt ((float)getWidth() * 0.7f), juce::roundToInt ((float)getHeight() * 0.7f));
        overflowButton->setSize (size, size);
        // This is the button's centre, 4 pixels plus half its size from the end, and also the
        // length the visible tabs are fitted to. A length of 180 and a size of 21 give 166.
        const int position = length - size / 2 - 4;

        if (vertical)
            overflowButton->setCentrePosition (getWidth() / 2, position);
        else
            overflowButton->setCentrePosition (position, getHeight() / 2);

        int counted = 0;
        total = 0;

        for (int i = 0; i < numTabs; ++i)
        {
            const int newTotal = total + best[i];

            // The first tab is kept whatever its length. With a position of 166, tabs of 100 and
            // an overlap of 10, two tabs need 190 * 0.7 = 133 and fit, but three need 196. The
            // loop stops with two tabs and restores the overlap, leaving a total of 190.
            if (i > 0 && newTotal * minimumScale > position)
            {
                total += overlap;
                break;
            }

            counted = i + 1;
            total = newTotal - overlap;
        }

        visibleCount = counted;
        // The tabs that remain share the freed room: 166 / 190 gives 0.87 instead of 0.7. The
        // ratio may exceed 1, which stretches them.
        scale = juce::jmax (minimumScale, total > 0 ? (double)position / (double)total : minimumScale);
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int pos = 0;
    TabbedPagesButton* front = nullptr;

    for (int i = 0; i < numTabs; ++i)
    {
        auto* button = tabs[(size_t)i]->button.get();
        const int tabLength = juce::roundToInt (scale * best[i]);

        if (i < visibleCount)
        {
            // A running animation would go on moving the button away from the bounds set next.
            animator.cancelAnimation (button, false);
            button->setBounds (vertical ? juce::Rectangle<int> (0, pos, getWidth(), tabLength)
                                        : juce::Rectangle<int> (pos, 0, tabLength, getHeight()));
            // Sending each tab to the back in turn leaves earlier tabs above later ones where they
            // overlap.
            button->toBack();
            button->setVisible (true);

            if (i == currentTabIndex)
                front = button;
        }
        else
        {
            button->setVisible (false);
        }

        // Only the lengths are scaled, not the overlap. At 0.714, three tabs of 100 become 71 long
        // and start at 0, 61 and 122, ending at 193 of 200.
        pos += tabLength - overlap;
    }

    if (collapseButton != nullptr && hasCurrent)
    {
        collapseButton->setVisible (! tooBig);

        if (! tooBig)
            collapseButton->setBounds (vertical ? juce::Rectangle<int> (0, length - depth, depth, depth)
                                                : juce::Rectangle<int> (length - depth, 0, depth, depth));
    }

    behindFrontTab->setBounds (getLocalBounds());

    if (front != nullptr)
    {
        // The order matters: the current tab goes on top first, then the line directly beneath it
        // and above the other tabs. The false argument keeps keyboard focus where it is.
        front->toFront (false);
        behindFrontTab->toBehind (front);
    }
}

void TabbedPagesBar::resized()
{
    updateTabPositions();

    if (expandButton != nullptr && expandButton->isVisible())
    {
        // The button is a square that leaves a third of the depth free at the end. A bar 300 wide
        // and 30 high puts it at x = 300 - 40 = 260, ending at 290.
        if (isVertical())
            expandButton->setBounds (0, getHeight() - 4 * getWidth() / 3, getWidth(), getWidth());
        else
            expandButton->setBounds (getWidth() - 4 * getHeight() / 3, 0, getHeight(), getHeight());
    }
}

void TabbedPagesBar::lookAndFeelChanged()
{
    // The overflow button is the look-and-feel's: make a new one.
    overflowButton.reset();
    resized();
}

//==============================================================================
void TabbedPagesBar::buttonClicked (juce::Button* button)
{
    // Tabs handle their clicks in TabbedPagesButton::clicked, and the overflow button reports to
    // behindFrontTab, so neither is looked for here.
    if (button == collapseButton.get())
        collapseRequestedByUser();
    else if (button == expandButton.get())
        callListeners ([] (Listener& l) { l.expandRequested(); });
}

juce::PopupMenu TabbedPagesBar::createExtraItemsMenu() const
{
    juce::PopupMenu menu;

    for (int i = 0; i < getNumTabs(); ++i)
    {
        auto* button = tabs[(size_t)i]->button.get();

        // Item ids are the index plus one, because a menu closed without a choice returns 0. With
        // five tabs, the last two hidden, the ids are 4 and 5, and the collapse entry gets 6.
        if (! button->isVisible())
            menu.addItem (i + 1, tabs[(size_t)i]->name, true, i == currentTabIndex);
    }

    if (collapseButton != nullptr && juce::isPositiveAndBelow (currentTabIndex, getNumTabs()) &&
        ! collapseButton->isVisible())
        menu.addItem (getNumTabs() + 1, collapseButton->getTooltip(), true, false);

    return menu;
}

void TabbedPagesBar::handleExtraItemsMenuResult (int result)
{
    if (result <= 0)
        return;

    if (result > getNumTabs())
        collapseRequestedByUser();
    else
        setCurrentTabIndex (result - 1, true);
}

void TabbedPagesBar::showExtraItemsMenu()
{
    if (overflowButton == nullptr)
        return;

    createExtraItemsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (overflowButton.get()),
                                          [safe = juce::WeakReference<TabbedPagesBar> (this)] (int result)
                                          {
                                              // The menu is asynchronous and can outlive the bar,
                                              // so the callback holds a weak reference and does
                                              // nothing once the bar is gone.
                                              if (safe != nullptr)
                                                  safe->handleExtraItemsMenuResult (result);
                                          });
}
} // namespace cmn
