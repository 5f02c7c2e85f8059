/*
 * Tests one docking panel at a time in a 1000 x 600 window: docking, stored state, tab clicks,
 * notifications, auto-collapse, placement and the draggable edge. Most tests dock a small panel at
 * the left, change it and compare its bounds, the settings and what a recording listener heard.
 * Resizes are told synchronously while tab, state and auto-collapse changes are posted, so a test
 * runs the message loop before it looks for the latter. The window, the services and their
 * settings are shared within a test, and panels and listeners are torn down before them.
 */
#include "PeerInput.h"
#include "ToolkitServices.h"
#include "cmn/ui/AppToolbar.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/BaseDockingPanelResizabler.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using cmn::BaseDockingPanel;
using Rect = juce::Rectangle<int>;

/** A panel with three focusable pages. */
struct SidePanel : BaseDockingPanel
{
    // At most three pages get a name. A larger count would still add tabs, but with empty names,
    // because StringArray answers an index outside its range with an empty string.
    SidePanel (juce::Component& owner, juce::String id, int pageCount = 3)
        : BaseDockingPanel (owner),
          id (std::move (id)),
          pageCount (pageCount)
    {
    }

    void createPages() override
    {
        for (int i = 0; i < pageCount; ++i)
        {
            auto* page = new BaseTabbedPage();
            // Lets the auto-collapse test put the focus inside the panel, on the page itself.
            page->setWantsKeyboardFocus (true);
            addPage (juce::StringArray ({ "Patches", "Effects", "Properties" })[i], page, true);
        }
    }

    juce::String getPanelId() const override { return id; }
    // The numbers behind the expected rectangles: 300 is the expanded thickness, and 100 to 500 is
    // the range for a resizable panel.
    int getDefaultThickness() const override { return 300; }
    int getMinimumThickness() const override { return 100; }
    int getMaximumThickness() const override { return 500; }

    juce::String id;
    int pageCount;
};

/** Records what a panel tells its listeners, in order. */
struct Recorder : BaseDockingPanel::Listener
{
    // The tag starts each recorded line, so listeners on the same panel can be told apart.
    explicit Recorder (juce::String tag = "r")
        : tag (std::move (tag))
    {
    }

    void dockingPanelResized (BaseDockingPanel* panel, const Rect& bounds, bool animate) override
    {
        // The rectangle is written as x, y, width and height, which gives lines such as "r resized
        // 0 0 32 600 animated".
        events.push_back (tag + " resized " + bounds.toString() + (animate ? " animated" : ""));
        // Keeps the panel's real bounds at the moment of the call beside the announced ones, which
        // shows whether the panel had already moved. Only the latest call is kept.
        boundsWhenTold = panel->getBounds();
    }
    void dockingPanelTabChanged (BaseDockingPanel*, int index) override
    {
        events.push_back (tag + " tab " + juce::String (index));
    }
    void dockingPanelStateChanged (BaseDockingPanel*, int state) override
    {
        // Recorded as a bare number: 1 is expanded and 3 is collapsed, the same values that go
        // into the settings.
        events.push_back (tag + " state " + juce::String (state));
    }
    void dockingPanelAutoCollapseChanged (BaseDockingPanel*, bool on) override
    {
        events.push_back (tag + " auto " + juce::String (on ? 1 : 0));
    }

    juce::String tag;
    std::vector<juce::String> events;
    Rect boundsWhenTold;
};

struct DockingPanels : ::testing::Test
{
    DockingPanels() { app->setTheme (0); }

    // Fetched anew on each call, because one test replaces the services and a kept reference would
    // then point into the destroyed ones.
    juce::PropertiesFile& settings() { return app->getProperties(); }
    // The fallback of -99 marks a missing key. It cannot be -1, which is the stored tab of a
    // collapsed panel.
    int setting (const juce::String& key) { return settings().getIntValue (key, -99); }

    /** Docks a panel at the left of the window and places it as an owner would. */
    std::unique_ptr<SidePanel> dockLeft (const juce::String& id = "left.panel", int pageCount = 3)
    {
        // The caller owns the panel and must let it go before the fixture's window, which is its
        // owner component. The thickness passed on is the current one, so a panel restored as
        // collapsed is placed 32 wide and an expanded one 300.
        auto panel = std::make_unique<SidePanel> (window, id, pageCount);
        panel->dock (BaseDockingPanel::leftEdge);
        auto area = window.getLocalBounds();
        panel->placeInArea (area, panel->getCurrentThickness());
        return panel;
    }

    kz::test::ScopedConfigHome home;
    // Held by pointer so that a test can end the services and start new ones on the same saved
    // settings. The window is declared after them and is therefore destroyed first.
    std::unique_ptr<ToolkitServices> app = std::make_unique<ToolkitServices>();
    kz::test::TestWindow window{ 1000, 600 };
};

//==============================================================================
TEST_F (DockingPanels, CollapsedThicknessFollowsTheFontUnit)
{
    auto& theme = cmn::getDefaultTheme();
    // The 32-pixel strips expected throughout these tests rest on this unit, so the test stops if
    // it differs.
    ASSERT_EQ (theme.fontHeightUnit, 18);
    SidePanel panel (window, "p");
    EXPECT_EQ (BaseDockingPanel::getCollapsedThickness(), 32);
    EXPECT_EQ (panel.getPages().getTabBarDepth(), 32);

    // 1.7 x h rounds halves to even: 25.5 gives 26.
    const std::pair<int, int> cases[] = { { 14, 24 }, { 15, 26 }, { 16, 28 }, { 20, 35 } };

    // The expected values fit 1.75 times the unit, with halves going to the even number: 14 gives
    // 24.5 and so 24, 15 gives 26.25 and so 26, 18 gives 31.5 and so 32, and 20 gives exactly 35.
    // The thickness is worked out on each call, so changing the unit is enough.
    for (auto [unit, expected] : cases)
    {
        theme.fontHeightUnit = unit;
        EXPECT_EQ (BaseDockingPanel::getCollapsedThickness(), expected) << unit;
    }

    // The theme object is not owned by this test, so the unit is put back for whatever reads it
    // next.
    theme.fontHeightUnit = 18;
}

TEST_F (DockingPanels, AFreshSettingsFileDocksExpandedOnTheFirstTab)
{
    auto panel = dockLeft ("left.panel", 2); // two tabs leave room for the collapse button
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded);
    // The test wrote neither key, so docking itself stores the state and tab it settled on.
    EXPECT_EQ (setting ("left.panel.state"), 1);
    EXPECT_EQ (setting ("left.panel.tab"), 0);
    EXPECT_EQ (panel->getPages().getCurrentTabIndex(), 0);
    EXPECT_EQ (panel->getParentComponent(), &window);
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 300, 600));
    // One pixel less than the panel: the last column is left for the line on its inner edge.
    EXPECT_EQ (panel->getPages().getBounds(), Rect (0, 0, 299, 600));
    EXPECT_TRUE (panel->getPages().getCurrentContentComponent()->isVisible());

    auto& bar = panel->getPages().getTabbedButtonBar();
    ASSERT_NE (bar.getCollapseButton(), nullptr);
    EXPECT_TRUE (bar.getCollapseButton()->isVisible());
    EXPECT_FALSE (bar.getExpandButton()->isVisible());
}

TEST_F (DockingPanels, ACollapsedPanelIsRememberedForTheNextStart)
{
    {
        auto panel = dockLeft();
        panel->setState (BaseDockingPanel::collapsed, false, true);
        // A collapsed panel has no current tab, and -1 is stored for that.
        EXPECT_EQ (setting ("left.panel.tab"), -1);
        EXPECT_EQ (setting ("left.panel.state"), 3);
        EXPECT_EQ (panel->getWidth(), 32);
        // The new services below can know only what has been saved by now.
        app->saveSettings();
    }

    // The old services are ended before the new ones begin. Writing only the assignment would
    // build the second set while the first still existed.
    app.reset();
    app = std::make_unique<ToolkitServices>();
    app->setTheme (0);

    auto panel = dockLeft();
    EXPECT_EQ (panel->getState(), BaseDockingPanel::collapsed);
    EXPECT_EQ (panel->getPages().getCurrentTabIndex(), -1);
    EXPECT_EQ (panel->getPages().getOrientation(), cmn::TabbedPagesBar::tabsAtRight) << "vertical tabs";
    EXPECT_EQ (panel->getWidth(), 32);
    EXPECT_TRUE (panel->getPages().getTabbedButtonBar().getExpandButton()->isVisible());
    // The page is still there as the current content although the tab index is -1; it is only
    // hidden.
    EXPECT_FALSE (panel->getPages().getCurrentContentComponent()->isVisible()) << "no room for the page";
}

TEST_F (DockingPanels, SavedValuesOutOfRangeGiveTheDefaults)
{
    // State 0 is not accepted as a saved state, and tab 7 lies beyond the three pages 0 to 2. Each
    // falls back by itself: to expanded, and to the first tab.
    settings().setValue ("left.panel.state", 0);
    settings().setValue ("left.panel.tab", 7);
    auto panel = dockLeft();
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded);
    EXPECT_EQ (panel->getPages().getCurrentTabIndex(), 0);

    // An expanded panel never comes back without a tab.
    settings().setValue ("other.panel.state", 1);
    settings().setValue ("other.panel.tab", -1);
    auto other = dockLeft ("other.panel");
    EXPECT_EQ (other->getPages().getCurrentTabIndex(), 0);
}

TEST_F (DockingPanels, TabClicksCollapseAndExpand)
{
    auto panel = dockLeft();
    auto& bar = panel->getPages().getTabbedButtonBar();
    bar.setCurrentTabIndex (1, true);
    EXPECT_EQ (setting ("left.panel.tab"), 1);

    // The current tab clicked again collapses the panel.
    bar.getTabButton (1)->triggerClick();
    // Two waits in this order, because the click is delivered later. Before it arrives the panel
    // is not animating, so waiting for that alone would pass too early.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel->getState() == BaseDockingPanel::collapsed; }));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! panel->isAnimating(); }));
    EXPECT_EQ (panel->getWidth(), 32);

    // Any tab of a collapsed panel expands it on that tab.
    bar.getTabButton (2)->triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel->getState() == BaseDockingPanel::expanded; }));
    EXPECT_EQ (bar.getCurrentTabIndex(), 2);
    EXPECT_EQ (panel->getPages().getOrientation(), cmn::TabbedPagesBar::tabsAtTop);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel->getWidth() == 300 && ! panel->isAnimating(); }));

    // The expand button always opens the first tab.
    panel->collapseRequested();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! panel->isAnimating(); }));
    panel->expandRequested();
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded);
    // Tab 2 was open before the collapse, so 0 shows that the button does not return to the last
    // tab.
    EXPECT_EQ (bar.getCurrentTabIndex(), 0);
}

TEST_F (DockingPanels, ListenersHearStateTabAndAutoCollapseLaterNewestFirst)
{
    auto panel = dockLeft();
    kz::test::pump (50); // what the docking posted
    Recorder first ("first"), second ("second");
    panel->addListener (&first);
    panel->addListener (&second);
    // Added a second time on purpose, and then a null pointer. The count of three events further
    // down shows that the repeat brings no second call and that null is ignored.
    panel->addListener (&second);
    panel->addListener (nullptr);
    std::vector<juce::String> all;

    panel->setState (BaseDockingPanel::collapsed, false, true);
    EXPECT_EQ (first.events, std::vector<juce::String> ({ "first resized 0 0 32 600" }))
        << "the resize synchronously, the rest posted";
    kz::test::pump (50);
    EXPECT_EQ (first.events,
               std::vector<juce::String> ({ "first resized 0 0 32 600", "first tab -1", "first state 3" }));
    EXPECT_EQ (second.events.size(), 3u);

    // The same state again is neither told nor written.
    settings().setValue ("left.panel.state", 42);
    first.events.clear();
    panel->setState (BaseDockingPanel::collapsed, false, true);
    panel->setAutoCollapse (false);
    kz::test::pump (50);
    EXPECT_TRUE (first.events.empty());
    EXPECT_EQ (setting ("left.panel.state"), 42);

    // A state out of range changes nothing on screen but is told and stored.
    panel->setState (7, true, true);
    kz::test::pump (50);
    // The listener hears 3, the state the panel kept, while the settings receive the 7 that was
    // asked for.
    EXPECT_EQ (first.events, std::vector<juce::String> ({ "first state 3" })) << "the state the panel is in";
    EXPECT_EQ (setting ("left.panel.state"), 7);
    EXPECT_EQ (panel->getWidth(), 32);

    // The newest listener hears first.
    struct Ordered : Recorder
    {
        // Both listeners write into one shared list, which shows their order relative to each
        // other. Separate event lists could not.
        Ordered (juce::String tag, std::vector<juce::String>& all)
            : Recorder (tag),
              all (all)
        {
        }
        void dockingPanelAutoCollapseChanged (BaseDockingPanel*, bool) override { all.push_back (tag); }
        std::vector<juce::String>& all;
    } older ("older", all), newer ("newer", all);
    panel->addListener (&older);
    panel->addListener (&newer);
    panel->setAutoCollapse (true);
    kz::test::pump (50);
    EXPECT_EQ (all, std::vector<juce::String> ({ "newer", "older" }));

    // A listener removed before the post runs hears nothing.
    panel->setAutoCollapse (false);
    // The change has been posted but not delivered, so this takes the listener away between the
    // two. Clearing the list afterwards loses nothing for the same reason.
    panel->removeListener (&older);
    all.clear();
    kz::test::pump (50);
    EXPECT_EQ (all, std::vector<juce::String> ({ "newer" }));
    // The recorders were declared after the panel and are destroyed before it, so it must not keep
    // pointers to them.
    panel->removeListener (&newer);
    panel->removeListener (&first);
    panel->removeListener (&second);
}

TEST_F (DockingPanels, PostedNotificationsOfADeletedPanelDoNothing)
{
    // Declared outside the block so that it outlives the panel. A late notification would then be
    // recorded and fail the test instead of reaching a dead listener.
    Recorder recorder;
    {
        auto panel = dockLeft();
        panel->addListener (&recorder);
        panel->setAutoCollapse (true);
    }
    // Runs the notification posted just before the panel was deleted.
    kz::test::pump (50);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (DockingPanels, AnAnimatedCollapseTellsTheFinalBoundsOnceBeforeItMoves)
{
    auto panel = dockLeft();
    Recorder recorder;
    panel->addListener (&recorder);

    // A toolbar on the page that does not fit in the collapsing panel.
    auto toolbar = std::make_unique<cmn::AppToolbar>();
    panel->getPages().getCurrentContentComponent()->addAndMakeVisible (*toolbar);
    // Twelve buttons of 40 pixels need 480, so neither of the widths used below, 250 and 251, can
    // hold them.
    for (int i = 0; i < 12; ++i)
        toolbar->addItem (new juce::TextButton ("Button"))->setSize (40, 20);

    panel->setState (BaseDockingPanel::collapsed, true, true);
    // Checked before the message loop runs, so only the synchronous resize can be there; the tab
    // and state changes are still in the queue.
    ASSERT_EQ (recorder.events.size(), 1u);
    EXPECT_EQ (recorder.events[0], "r resized 0 0 32 600 animated");
    EXPECT_EQ (recorder.boundsWhenTold, Rect (0, 0, 300, 600)) << "told before the bounds change";
    EXPECT_TRUE (panel->isAnimating());
    EXPECT_TRUE (panel->getPages().getTabbedButtonBar().isOverflowButtonSuppressed());

    // Forces a layout of the toolbar while the panel is moving, which is when the overflow button
    // would otherwise appear.
    toolbar->setSize (250, 32);
    EXPECT_FALSE (toolbar->getOverflowButton().isVisible()) << "no overflow button while the panel animates";

    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! panel->isAnimating(); }));

    EXPECT_EQ (panel->getWidth(), 32);
    EXPECT_FALSE (panel->getPages().getTabbedButtonBar().isOverflowButtonSuppressed());
    EXPECT_EQ (recorder.events[0], "r resized 0 0 32 600 animated");
    // Only the resizes are counted, since the posted tab and state events have joined the list by
    // now. The steps of the animation add none of their own.
    EXPECT_EQ (std::count_if (recorder.events.begin(), recorder.events.end(),
                              [] (const juce::String& e) { return e.contains ("resized"); }),
               1);

    // One pixel wider on purpose: a component is laid out again only when its size really changes,
    // so repeating 250 would leave the button hidden.
    toolbar->setSize (251, 32);
    EXPECT_TRUE (toolbar->getOverflowButton().isVisible()) << "back at the next layout";
    panel->removeListener (&recorder);
}

TEST_F (DockingPanels, AutoCollapseWhenTheFocusLeavesButNotUnderAModalDialog)
{
    auto panel = dockLeft();
    juce::TextEditor outside;
    window.addAndMakeVisible (outside);
    outside.setBounds (600, 10, 200, 30);
    window.toFront (true);

    panel->getPages().getCurrentContentComponent()->grabKeyboardFocus();
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return panel->getPages().getCurrentContentComponent()->hasKeyboardFocus (true); }, 1000));
    panel->setAutoCollapse (true);
    // Longer than the 250 ms between focus checks, so at least one has had time to run while the
    // focus is inside.
    kz::test::pump (400);
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded) << "the focus is inside";

    // A modal dialog elsewhere holds the panel open.
    juce::Component dialog;
    dialog.setSize (100, 100);
    window.addAndMakeVisible (dialog);
    // The dialog becomes modal without taking the focus, so it is the modal state and not the
    // focus that is tested.
    dialog.enterModalState (false);
    outside.grabKeyboardFocus();
    kz::test::pump (400);
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded);

    dialog.exitModalState (0);
    outside.grabKeyboardFocus();
    const auto start = juce::Time::getMillisecondCounter();
    // The generous limit only ends a wait that would never finish; how long the collapse took is
    // judged by the line after it.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel->getState() == BaseDockingPanel::collapsed; }, 30000));
    // One 250 ms check, with room for a loaded machine.
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 1500u);
}

TEST_F (DockingPanels, EscapeCollapsesOnlyWithAutoCollapse)
{
    auto panel = dockLeft();
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    // False leaves the key unhandled, so it can travel on to the parent components. Without
    // auto-collapse the panel must not swallow Escape.
    EXPECT_FALSE (panel->keyPressed (escape));
    EXPECT_EQ (panel->getState(), BaseDockingPanel::expanded);

    panel->setAutoCollapse (true);
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel->keyPressed (escape));
    EXPECT_EQ (panel->getState(), BaseDockingPanel::collapsed);
}

TEST_F (DockingPanels, PlaceInAreaKeepsTheCollapsedStripForAnAutoCollapsingPanel)
{
    auto panel = dockLeft();

    struct Case
    {
        // Whether the panel auto-collapses, and what should then result from placing it at 300 in
        // the full area.
        bool autoCollapse;
        Rect panelBounds, areaLeft;
    };
    const Case cases[] = {
        { false, Rect (0, 0, 300, 600), Rect (300, 0, 700, 600) },
        { true, Rect (0, 0, 300, 600), Rect (32, 0, 968, 600) },
    };

    for (const auto& c : cases)
    {
        // The panel gets the same bounds in both cases and only the remainder differs. Plain, it
        // uses up its 300 and leaves 700; auto-collapsing, it uses up 32 and leaves 968, so the
        // neighbours lie under the open part.
        panel->setAutoCollapse (c.autoCollapse);
        Rect area (0, 0, 1000, 600);
        panel->placeInArea (area, 300);
        EXPECT_EQ (panel->getBounds(), c.panelBounds) << c.autoCollapse;
        EXPECT_EQ (area, c.areaLeft) << c.autoCollapse;
    }

    // The other edges, and a thickness larger than the area.
    SidePanel right (window, "right.panel"), bottom (window, "bottom.panel");
    right.dock (BaseDockingPanel::rightEdge);
    bottom.dock (BaseDockingPanel::bottomEdge);
    Rect area (0, 0, 1000, 600);
    right.placeInArea (area, 250);
    // The right panel has left 750 x 600. The bottom one asks for 700, gets the 600 there are and
    // leaves nothing over.
    bottom.placeInArea (area, 700);
    EXPECT_EQ (right.getBounds(), Rect (750, 0, 250, 600));
    EXPECT_EQ (bottom.getBounds(), Rect (0, 0, 750, 600));
    EXPECT_TRUE (area.isEmpty());
    // The spare pixel lies on the side facing the middle: at the left of a right panel and at the
    // top of a bottom one.
    EXPECT_EQ (right.getPages().getBounds(), Rect (1, 0, 249, 600));
    EXPECT_EQ (bottom.getPages().getBounds(), Rect (0, 1, 750, 599));

    // A hidden panel takes nothing.
    panel->setVisible (false);
    Rect all (0, 0, 1000, 600);
    panel->placeInArea (all, 100);
    EXPECT_EQ (all, Rect (0, 0, 1000, 600));
    // Still 300 and not the 100 passed in: a hidden panel keeps its old bounds as well as leaving
    // the area alone.
    EXPECT_EQ (panel->getWidth(), 300);
}

TEST_F (DockingPanels, ThePanelDrawsALineOnItsInnerEdge)
{
    auto panel = dockLeft();
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    const auto& lf = cmn::getDefaultTheme();
    // Column 299 is the panel's last, just beyond the pages, which end at 298.
    EXPECT_EQ (image.getPixelAt (299, 300), lf.outlineColour);
    EXPECT_NE (image.getPixelAt (298, 300), lf.outlineColour);
}

TEST_F (DockingPanels, AResizablePanelMakesRoomForItsEdgeWhileExpanded)
{
    const auto& lf = cmn::getDefaultTheme();

    // Thickness 300 in the whole 1000 x 600 window, then collapsed to the 32-pixel strip.
    struct Case
    {
        int edge;
        // The panel and its edge are given in window coordinates, both kinds of pages and the
        // inner edge point in the panel's own. Of the 300 pixels, 6 go to the edge and 1 to a gap,
        // which leaves 293; at the right and bottom the pages therefore start at 7.
        Rect panel, resizer, pages, collapsedPages;
        juce::Point<int> innerEdge;
    };
    const Case cases[] = {
        { BaseDockingPanel::leftEdge,
          Rect (0, 0, 300, 600),
          Rect (294, 0, 6, 600),
          Rect (0, 0, 293, 600),
          Rect (0, 0, 31, 600),
          { 299, 300 } },
        { BaseDockingPanel::rightEdge,
          Rect (700, 0, 300, 600),
          Rect (700, 0, 6, 600),
          Rect (7, 0, 293, 600),
          Rect (1, 0, 31, 600),
          { 0, 300 } },
        { BaseDockingPanel::topEdge,
          Rect (0, 0, 1000, 300),
          Rect (0, 294, 1000, 6),
          Rect (0, 0, 1000, 293),
          Rect (0, 0, 1000, 31),
          { 500, 299 } },
        { BaseDockingPanel::bottomEdge,
          Rect (0, 300, 1000, 300),
          Rect (0, 300, 1000, 6),
          Rect (0, 7, 1000, 293),
          Rect (0, 1, 1000, 31),
          { 500, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.edge);
        // Local to the loop, so each panel and its edge are gone before the next side is tried and
        // before the children of the window are counted.
        SidePanel panel (window, "resizable.panel");
        panel.dock (c.edge, true);
        Rect area (0, 0, 1000, 600);
        panel.placeInArea (area, panel.getCurrentThickness());

        ASSERT_TRUE (panel.isResizable());
        auto* resizer = panel.getResizer();
        ASSERT_NE (resizer, nullptr);
        EXPECT_EQ (panel.getResizerThickness(), 6);
        EXPECT_EQ (resizer->getParentComponent(), &window) << "the edge lies in the owner";
        EXPECT_TRUE (resizer->isAlwaysOnTop());
        EXPECT_TRUE (resizer->isVisible());
        EXPECT_EQ (panel.getBounds(), c.panel);
        EXPECT_EQ (resizer->getBounds(), c.resizer);
        EXPECT_EQ (panel.getPages().getBounds(), c.pages);
        // Relies on the edge constants being ordered with left and right before top and bottom.
        EXPECT_EQ (resizer->getMouseCursor(), c.edge <= BaseDockingPanel::rightEdge
                                                  ? juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor)
                                                  : juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
        // The picture is of the panel alone. The edge is a child of the window and does not appear
        // in it, so this pixel shows what the panel itself draws underneath.
        EXPECT_EQ (panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (c.innerEdge.x, c.innerEdge.y),
                   lf.panelColour)
            << "the edge draws the border; the panel draws no line under it";

        // Collapsed, the edge goes and the pages take all but the 1-pixel line again.
        panel.setState (BaseDockingPanel::collapsed, false, false);
        EXPECT_FALSE (resizer->isVisible());
        EXPECT_EQ (panel.getPages().getBounds(), c.collapsedPages);
        const auto collapsed = panel.createComponentSnapshot (panel.getLocalBounds());
        // Collapsing moves the inner edge of a left or top panel from 299 to 31. A right or bottom
        // panel has it at 0 in its own coordinates at either thickness, so the same point serves
        // again.
        const auto line = c.edge == BaseDockingPanel::leftEdge  ? juce::Point<int> (31, 300)
                          : c.edge == BaseDockingPanel::topEdge ? juce::Point<int> (500, 31)
                                                                : c.innerEdge;
        EXPECT_EQ (collapsed.getPixelAt (line.x, line.y), lf.outlineColour);

        // Nobody places the panel again here: it and its edge return to their expanded bounds by
        // themselves.
        panel.setState (BaseDockingPanel::expanded, false, false);
        EXPECT_TRUE (resizer->isVisible());
        EXPECT_EQ (panel.getPages().getBounds(), c.pages);
    }
    EXPECT_EQ (window.getNumChildComponents(), 0) << "the edge goes with its panel";
}

TEST_F (DockingPanels, APlainDockHasNoEdgeAndIgnoresAStoredThickness)
{
    // The value lies within 100 to 500, so a panel that read it would come up at 200. The 300
    // expected below shows that it was not used.
    settings().setValue ("left.panel.thickness", 200);

    auto panel = dockLeft();
    EXPECT_FALSE (panel->isResizable());
    EXPECT_EQ (panel->getResizer(), nullptr);
    EXPECT_EQ (panel->getThickness(), 300);
    EXPECT_EQ (panel->getPages().getBounds(), Rect (0, 0, 299, 600));
}
} // namespace
