/*
 * Tests the tabbed page container and its bar with real components: how tabs are laid out, when
 * they overflow, what listeners hear and who owns the pages. Tabs with a fixed best length of 100
 * stand in for text widths where exact bounds matter. Listeners and the bar write into one shared
 * Log, so order is compared as well as content, and the log is cleared before the step of
 * interest. Flags in the pages report deletion, which shows whether the container or the test owns
 * a page. The last tests use windows and the message loop to see when a page becomes visible.
 */
#include "PeerInput.h"
#include "cmn/ui/AppButtons.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/TabbedPages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using cmn::TabbedPages;
using cmn::TabbedPagesBar;
using cmn::TabbedPagesButton;
using kz::test::ScopedTheme;

/** A tab whose best length is fixed, whatever its text. */
struct FixedTab : TabbedPagesButton
{
    FixedTab (const juce::String& name, TabbedPagesBar& bar, int best)
        : TabbedPagesButton (name, bar),
          best (best)
    {
    }
    int getBestTabLength (int) override { return best; }
    int best;
};

/** What a bar's listeners heard, in order. */
using Log = std::vector<juce::String>;

/** A listener writing to a shared log under its tag. */
struct Ear : TabbedPagesBar::Listener
{
    Ear (Log& log, juce::String tag)
        : log (log),
          tag (std::move (tag))
    {
    }
    void collapseRequested() override { log.push_back (tag + " collapse"); }
    void expandRequested() override { log.push_back (tag + " expand"); }
    void currentTabChanged (int index, const juce::String& name) override
    {
        log.push_back (tag + " tab " + juce::String (index) + " " + name);
    }
    Log& log;
    juce::String tag;
};

/** A bar of tabs of best length 100 that logs right clicks. */
struct Bar : TabbedPagesBar
{
    explicit Bar (Log& log)
        : log (log)
    {
    }
    TabbedPagesButton* createTabButton (const juce::String& name, int) override
    {
        return new FixedTab (name, *this, 100);
    }
    void tabClicked (int index, const juce::String& name) override
    {
        log.push_back ("clicked " + juce::String (index) + " " + name);
    }
    Log& log;
};

/** The items of a popup menu as "id:text" (with a * when ticked). */
std::vector<juce::String> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // For example "3:Properties", where the id of a tab entry is the tab index plus one.
        items.push_back (juce::String (item.itemID) + ":" + item.text + (item.isTicked ? "*" : ""));
    }
    return items;
}

// Builds an event by hand at (5, 5) of the component, with the press at the same point and time
// and no drag, so that down and up together make a plain click.
juce::MouseEvent clickOn (juce::Component& c, bool right)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { 5.0f, 5.0f }, juce::ModifierKeys (mods), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             now, { 5.0f, 5.0f }, now, 1, false);
}

/** A click (left or right) on a tab as the framework delivers it: down, then up on the button. */
void click (juce::Button& button, bool right = false)
{
    juce::Component& c = button; // the handlers are protected in Button
    c.mouseDown (clickOn (button, right));
    c.mouseUp (clickOn (button, right));
}

struct TabbedPagesTest : ::testing::Test
{
    ScopedTheme theme;
    // Declared before the ears, which keep a reference to it and so must not outlive it.
    Log log;
    Ear ear{ log, "ear" }, other{ log, "other" };

    /** Three tabs in a 250 x 30 bar that never shrinks them. */
    void fillBar (Bar& bar)
    {
        // Three tabs of 100 want 300, and with a minimum scale of 1.0 they cannot be squeezed into
        // 250, so the third one overflows.
        bar.setMinimumTabScaleFactor (1.0);
        bar.setBounds (0, 0, 250, 30);
        for (auto name : { "Patches", "Effects", "Properties" })
            bar.addTab (name);
    }
};

//==============================================================================
TEST_F (TabbedPagesTest, TabsThatDoNotFitGoToTheOverflowMenu)
{
    Bar bar (log);
    fillBar (bar);

    auto* more = bar.getOverflowButton();
    ASSERT_NE (more, nullptr);
    // The button is 21 square, 0.7 of the depth of 30, and ends at 247, 3 pixels before the end of
    // the bar.
    EXPECT_EQ (more->getBounds(), juce::Rectangle<int> (226, 5, 21, 21));
    EXPECT_EQ (more->getBounds().getCentreX(), 236);
    EXPECT_EQ (more->getTooltip(), "More...");

    // The two tabs that fit are stretched up to the centre of the overflow button: 226 + 21 / 2 =
    // 236, half of which is 118.
    EXPECT_EQ (bar.getTabButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 118, 30)) << "scaled by 236 / 200";
    EXPECT_EQ (bar.getTabButton (1)->getBounds(), juce::Rectangle<int> (118, 0, 118, 30));
    EXPECT_FALSE (bar.getTabButton (2)->isVisible());
    EXPECT_EQ (itemsOf (bar.createExtraItemsMenu()), std::vector<juce::String> ({ "3:Properties" }));

    // Choosing it from the menu selects it.
    bar.handleExtraItemsMenuResult (3);
    // Menu id 3 is tab index 2. Ids start at one because a popup menu returns 0 when it is
    // dismissed.
    EXPECT_EQ (bar.getCurrentTabIndex(), 2);
    bar.handleExtraItemsMenuResult (0);
    EXPECT_EQ (bar.getCurrentTabIndex(), 2) << "a dismissed menu changes nothing";

    // Suppressed: no button, the third tab keeps its place beyond the end.
    bar.setOverflowButtonSuppressed (true);
    EXPECT_EQ (bar.getOverflowButton(), nullptr);
    // Without the button the tabs go back to their best length of 100, so the third spans 200 to
    // 300 while the bar ends at 250.
    EXPECT_EQ (bar.getTabButton (2)->getBounds(), juce::Rectangle<int> (200, 0, 100, 30));
    EXPECT_TRUE (bar.getTabButton (2)->isVisible());

    bar.setOverflowButtonSuppressed (false);
    ASSERT_NE (bar.getOverflowButton(), nullptr);

    // A look-and-feel change makes a new overflow button.
    juce::Component::SafePointer<juce::Component> old (bar.getOverflowButton());
    // The SafePointer turns null when its component is deleted. Comparing plain addresses would
    // prove less, as the new button could get the address of the old one.
    bar.sendLookAndFeelChange();
    EXPECT_EQ (old, nullptr);
    EXPECT_NE (bar.getOverflowButton(), nullptr);
}

TEST_F (TabbedPagesTest, ShrinkingTabsDownToTheMinimumScaleBeforeOverflowing)
{
    Bar bar (log);
    bar.setBounds (0, 0, 240, 30);
    for (auto name : { "a", "b", "c" })
        bar.addTab (name);

    // 300 wanted in 240: scale 0.8 is above the default minimum of 0.7.
    EXPECT_EQ (bar.getOverflowButton(), nullptr);
    EXPECT_EQ (bar.getTabButton (2)->getBounds(), juce::Rectangle<int> (160, 0, 80, 30));
}

TEST_F (TabbedPagesTest, TheCollapseButtonTakesADepthAndGivesWayToTheOverflowMenu)
{
    Bar bar (log);
    bar.setMinimumTabScaleFactor (1.0);
    bar.setBounds (0, 0, 240, 30);
    bar.createCollapseExpandButtons (32, 33);
    bar.addTab ("Patches");
    bar.addTab ("Effects");

    auto* collapse = bar.getCollapseButton();
    ASSERT_NE (collapse, nullptr);
    EXPECT_EQ (collapse->getTooltip(), "Collapse panel");
    EXPECT_EQ (bar.getExpandButton()->getTooltip(), "Expand panel");
    EXPECT_TRUE (collapse->isVisible());
    EXPECT_EQ (collapse->getBounds(), juce::Rectangle<int> (210, 0, 30, 30)) << "200 + one depth fits in 240";

    bar.addTab ("Properties");
    // Now 300 are wanted in 240, so the collapse button hides and its action moves into the menu,
    // where its id 4 follows the ids of the three tabs.
    EXPECT_FALSE (collapse->isVisible());
    EXPECT_EQ (itemsOf (bar.createExtraItemsMenu()),
               std::vector<juce::String> ({ "3:Properties", "4:Collapse panel" }));

    log.clear();
    bar.addListener (&ear);
    bar.handleExtraItemsMenuResult (4);
    EXPECT_EQ (log, Log ({ "ear collapse" }));
    EXPECT_EQ (bar.getCurrentTabIndex(), 0) << "the collapse entry selects no tab";

    // The buttons send their own requests.
    log.clear();
    bar.buttonClicked (bar.getExpandButton());
    bar.buttonClicked (collapse);
    EXPECT_EQ (log, Log ({ "ear expand", "ear collapse" }));

    // No current tab: the collapse button hides.
    bar.setBounds (0, 0, 400, 30);
    EXPECT_TRUE (collapse->isVisible());
    bar.setCurrentTabIndex (-1, false);
    EXPECT_FALSE (collapse->isVisible());
}

TEST_F (TabbedPagesTest, ClicksSelectCollapseOrOnlyReport)
{
    kz::test::TestWindow window (400, 60);
    Bar bar (log);
    window.addAndMakeVisible (bar);
    fillBar (bar);
    // Wide enough for all three tabs; at the 250 set by fillBar() the third would be hidden in the
    // overflow menu.
    bar.setSize (400, 30);
    bar.addListener (&other);
    bar.addListener (&ear);
    bar.addListener (&ear); // once only
    bar.addListener (nullptr);
    log.clear();

    click (*bar.getTabButton (0));
    // Tab 0 is already current, and a left click on the current tab asks for a collapse instead of
    // selecting it again. The ear was added last and twice, but is heard first and once.
    EXPECT_EQ (log, Log ({ "ear collapse", "other collapse" })) << "the newest listener first";
    EXPECT_EQ (bar.getCurrentTabIndex(), 0);

    log.clear();
    click (*bar.getTabButton (1));
    EXPECT_EQ (log, Log ({ "ear tab 1 Effects", "other tab 1 Effects" }));
    EXPECT_TRUE (bar.getTabButton (1)->isFrontTab());
    EXPECT_FALSE (bar.getTabButton (0)->isFrontTab());

    log.clear();
    click (*bar.getTabButton (2), true);
    // A right click goes to tabClicked() alone: no listener hears it and the selection stays on
    // tab 1.
    EXPECT_EQ (log, Log ({ "clicked 2 Properties" }));
    EXPECT_EQ (bar.getCurrentTabIndex(), 1);

    // Selecting the current tab again notifies again.
    log.clear();
    bar.setCurrentTabIndex (1, false);
    EXPECT_EQ (log, Log ({ "ear tab 1 Effects", "other tab 1 Effects" }));

    bar.removeListener (&ear);
    log.clear();
    bar.setCurrentTabIndex (7, false);
    // Only tabs 0 to 2 exist, so 7 clears the selection and is reported as -1 with an empty name,
    // which leaves the trailing space.
    EXPECT_EQ (log, Log ({ "other tab -1 " })) << "out of range is no tab";
    bar.removeListener (&other);
}

TEST_F (TabbedPagesTest, BestTabLengthIsOneAndAHalfTextWidthsWithinTwoToEightDepths)
{
    TabbedPagesBar bar;
    bar.addTab ("abc");
    auto* tab = bar.getTabButton (0);
    const int w = (int)std::ceil (theme.get().baseFont.getStringWidthFloat ("abc"));

    struct Case
    {
        int depth, expected;
    };
    // The limits are 2 and 8 times the depth: 20 to 80 for depth 10, 80 to 320 for depth 40, 4 to
    // 16 for depth 2. The text is short enough to stay under 80 and wide enough to reach 16.
    const Case cases[] = {
        { 10, juce::jmax (20, w * 3 / 2) }, // not below 2 depths
        { 40, 80 },                         // raised to two depths
        { 2, 16 },                          // at most 8 depths
    };

    for (const auto& c : cases)
        EXPECT_EQ (tab->getBestTabLength (c.depth), c.expected) << "depth " << c.depth;
}

TEST_F (TabbedPagesTest, TheFrontTabHasASeparatorOnItsLeftUnlessItIsTheFirst)
{
    TabbedPagesBar bar;
    bar.setBounds (0, 0, 300, 30);
    bar.addTab ("One");
    bar.addTab ("Two");
    auto& lf = theme.get();

    auto leftColumn = [&] (int index)
    {
        auto* tab = bar.getTabButton (index);
        // Paints the tab alone and reads its leftmost column at half the bar's depth of 30, where
        // a separator would be.
        return tab->createComponentSnapshot (tab->getLocalBounds()).getPixelAt (0, 15);
    };

    EXPECT_EQ (leftColumn (0), lf.windowBackgroundColour);
    EXPECT_EQ (leftColumn (1), lf.panelColour) << "a tab behind";

    bar.setCurrentTabIndex (1, false);
    EXPECT_EQ (leftColumn (1), lf.outlineColour);
    auto* front = bar.getTabButton (1);
    const auto image = front->createComponentSnapshot (front->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (front->getWidth() - 1, 15), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (5, 2), lf.accentColour) << "the accent strip below the top row";
    EXPECT_EQ (image.getPixelAt (5, 0), lf.windowBackgroundColour);
}

TEST_F (TabbedPagesTest, VerticalTabsStackDownTheBar)
{
    Bar bar (log);
    bar.setBounds (0, 0, 30, 400);
    bar.setOrientation (TabbedPagesBar::tabsAtRight);
    bar.addTab ("a");
    bar.addTab ("b");
    EXPECT_EQ (bar.getTabButton (1)->getBounds(), juce::Rectangle<int> (0, 100, 30, 100));
    // hitTest() takes the tab's own coordinates, so (15, 50) is the centre of the tab and not a
    // point in the bar.
    EXPECT_TRUE (bar.getTabButton (1)->hitTest (15, 50));
}

//==============================================================================
struct Page : juce::Component
{
    explicit Page (bool* deleted = nullptr)
        : deleted (deleted)
    {
    }
    ~Page() override
    {
        if (deleted != nullptr)
            *deleted = true;
    }
    // The flag must outlive the page, as the destructor writes through this pointer; null means
    // that nobody asks.
    bool* deleted;
};

TEST_F (TabbedPagesTest, AnEmptyTabNameIsRefusedBeforeThePageIsRecorded)
{
    bool refusedDeleted = false;
    Page first, second;
    Page refused (&refusedDeleted);

    {
        TabbedPages pages;
        pages.setBounds (0, 0, 300, 200);
        EXPECT_EQ (pages.addTab ("First", &first, false), 0);
        EXPECT_EQ (pages.addTab ({}, &refused, true), -1);
        // Index 1 follows 0 directly: the refused tab left no gap and no page entry behind.
        EXPECT_EQ (pages.addTab ("Second", &second, false), 1);

        EXPECT_EQ (pages.getNumTabs(), 2);
        EXPECT_EQ (pages.getTabContentComponent (1), &second);
        // The third argument asked for deletion, but a refused page does not get the mark. With
        // it, the container could delete an object that lives on the stack.
        EXPECT_FALSE (refused.getProperties().contains (TabbedPages::deleteWhenNotNeededProperty));

        pages.setCurrentTabIndex (1);
        EXPECT_EQ (pages.getCurrentContentComponent(), &second);
        EXPECT_EQ (second.getParentComponent(), &pages);
    }

    EXPECT_FALSE (refusedDeleted) << "the caller keeps a refused page";
}

TEST_F (TabbedPagesTest, SelectingATabShowsItsPageInTheRestOfTheContainer)
{
    TabbedPages pages;
    // Declared after the container and so destroyed before it: the container has to cope with its
    // pages going first.
    Page a, b;
    pages.setBounds (0, 0, 300, 200);
    pages.addTab ("A", &a, false);
    pages.addTab ("B", &b, false);

    EXPECT_EQ (pages.getCurrentTabIndex(), 0) << "the first tab is selected by itself";
    EXPECT_EQ (a.getParentComponent(), &pages);
    // The bar takes 30 at the top and the outline 1 at the left, right and bottom: 300 - 2 = 298
    // and 200 - 30 - 1 = 169.
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (1, 30, 298, 169)) << "below the bar, inside the outline";

    pages.setCurrentTabIndex (1);
    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_FALSE (a.isVisible());
    EXPECT_TRUE (b.isVisible());

    // No tab keeps the page.
    pages.getTabbedButtonBar().setCurrentTabIndex (-1, false);
    EXPECT_EQ (pages.getCurrentContentComponent(), &b);
    EXPECT_TRUE (b.isVisible());

    // A bar as deep as the container leaves no room: the page hides, and comes back with room.
    pages.setTabBarDepth (200);
    EXPECT_FALSE (b.isVisible());
    pages.setTabBarDepth (30);
    EXPECT_TRUE (b.isVisible());

    // Tabs along the right edge take the right strip.
    pages.getTabbedButtonBar().setOrientation (TabbedPagesBar::tabsAtRight);
    // Called by hand so that the container lays itself out for the new orientation before the
    // bounds are read.
    pages.resized();
    EXPECT_EQ (pages.getTabbedButtonBar().getBounds(), juce::Rectangle<int> (270, 0, 30, 200));
    // The bar covers 270 to 300, and the outline takes 1 at the left, top and bottom: 270 - 1 =
    // 269 and 200 - 2 = 198.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (1, 1, 269, 198));
}

TEST_F (TabbedPagesTest, APageDeletedByItsOwnerLeavesAnEmptyTab)
{
    TabbedPages pages;
    pages.setBounds (0, 0, 300, 200);
    Page a;
    auto* b = new Page();
    pages.addTab ("A", &a, false);
    pages.addTab ("B", b, false);
    pages.addTab ("None", nullptr, false);

    // The page was added without the deletion flag, so the test owns it and may delete it while
    // its tab stays. The container then has to report null and not a dangling pointer.
    delete b;
    EXPECT_EQ (pages.getTabContentComponent (1), nullptr);
    EXPECT_EQ (pages.getTabContentComponent (5), nullptr);

    pages.setCurrentTabIndex (1);
    EXPECT_EQ (pages.getCurrentTabIndex(), 1);
    EXPECT_EQ (pages.getCurrentContentComponent(), nullptr);
    EXPECT_EQ (a.getParentComponent(), nullptr);

    pages.setCurrentTabIndex (2);
    EXPECT_EQ (pages.getCurrentContentComponent(), nullptr);
    // Layout and visibility changes have to cope with a null current page; it is enough here that
    // both calls return.
    pages.resized();
    pages.setVisible (false);
}

TEST_F (TabbedPagesTest, DestroyingTheContainerDeletesOnlyPagesMarkedForIt)
{
    bool ownedDeleted = false, keptDeleted = false;
    auto* owned = new Page (&ownedDeleted);
    Page kept (&keptDeleted);

    {
        TabbedPages pages;
        pages.addTab ("Owned", owned, true);
        pages.addTab ("Kept", &kept, false);
        // The ear stays registered until the bar is destroyed, which is when the -1 message is
        // sent. It belongs to the fixture and so outlives the bar.
        pages.getTabbedButtonBar().addListener (&ear);
        log.clear();
    }

    EXPECT_TRUE (ownedDeleted);
    EXPECT_FALSE (keptDeleted);
    EXPECT_EQ (log, Log ({ "ear tab -1 " })) << "the last word of a closing bar";
}

TEST_F (TabbedPagesTest, TheFirstTabCanBeRenamed)
{
    TabbedPages pages;
    pages.addTab ("Patch", nullptr, false);
    pages.addTab ("Effects", nullptr, false);
    pages.setFirstTabName ("Patch 12");
    EXPECT_EQ (pages.getTabbedButtonBar().getTabName (0), "Patch 12");
    EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (0)->getButtonText(), "Patch 12");
    EXPECT_EQ (pages.getTabbedButtonBar().getTabName (1), "Effects");
}

TEST_F (TabbedPagesTest, HiddenPagesHearOfThemeChanges)
{
    struct ThemePage : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    TabbedPages pages;
    ThemePage shown, hidden;
    pages.addTab ("Shown", &shown, false);
    pages.addTab ("Hidden", &hidden, false);
    // Adding the tabs may already have counted changes, so both start again from 0.
    shown.changes = hidden.changes = 0;

    pages.sendLookAndFeelChange();
    EXPECT_EQ (shown.changes, 1) << "as a child";
    // The hidden page has no parent, so nothing reaches it through the component tree; the
    // container passes the change on, exactly once.
    EXPECT_EQ (hidden.changes, 1) << "from the container";
}

TEST_F (TabbedPagesTest, TheCurrentPageShowsOnceTheContainerShows)
{
    TabbedPages pages;
    Page a;
    pages.addTab ("A", &a, false); // a 0 x 0 container hides the page
    EXPECT_FALSE (a.isVisible());

    kz::test::TestWindow window (200, 200);
    window.addAndMakeVisible (pages);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return a.isVisible(); }, 1000));
}
} // namespace

namespace
{
/** Wake-ups of the framework's timer thread so far (none before any timer ran). */
long timerThreadWakeUps() { return std::max (0L, kz::test::threadWakeUps ("JUCE Timer")); }

TEST_F (TabbedPagesTest, AContainerThatCannotShowWaitsWithoutPollingAndShowsItsPageWhenItCan)
{
    juce::Component panel; // hidden and in no window, as a side bar that is never docked
    panel.setSize (200, 200);
    TabbedPages pages;
    panel.addAndMakeVisible (pages);
    Page a;
    pages.addTab ("A", &a, false); // a 0 x 0 container hides the page

    // A checker looking every 20 ms would wake the timer thread 25 times in half a second; the thread's
    // own look at the clock comes every 100 ms.
    const auto before = timerThreadWakeUps();
    kz::test::pump (500);
    // Half a second holds about 500 / 100 = 5 wake-ups of the thread's own. Polling would bring 25
    // or more, so 12 separates the two cases and leaves room for jitter.
    EXPECT_LT (timerThreadWakeUps() - before, 12);
    EXPECT_FALSE (a.isVisible());

    kz::test::TestWindow window (200, 200);
    window.addChildComponent (panel); // in a window now, but still hidden
    // Being in a window is not enough while a parent is hidden, so the page has to stay hidden
    // after the messages are handled.
    kz::test::pump (100);
    EXPECT_FALSE (a.isVisible());

    panel.setVisible (true);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return a.isVisible(); }, 1000));
    window.removeChildComponent (&panel);
}

TEST_F (TabbedPagesTest, AContainerMovedIntoAShownWindowShowsItsPage)
{
    kz::test::TestWindow window (200, 200);
    juce::Component outer, inner; // visible, but not in the window yet
    outer.setSize (200, 200);
    outer.addAndMakeVisible (inner);
    TabbedPages pages;
    inner.addAndMakeVisible (pages);
    Page a;
    pages.addTab ("A", &a, false); // a 0 x 0 container hides the page
    kz::test::pump (100);
    EXPECT_FALSE (a.isVisible());

    window.addAndMakeVisible (outer); // a parent two levels up joins the window
    // Neither the container nor its direct parent is moved here, so the container has to notice a
    // change further up its chain of parents.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return a.isVisible(); }, 1000));
    window.removeChildComponent (&outer);
}
} // namespace
