/*
 * Drives a sample editor window with a toolbar and three docking panels through its states, checks
 * geometry and colours along the way and saves pictures, once for theme 0 and once for theme 1.
 * The window owns the panels and listens to them: a panel announces its new bounds, and the window
 * fits the content into what the panels leave. Space is handed out in a fixed order, left, right,
 * then bottom, and the expected rectangles depend on it. Stored settings outlast a window, which
 * the resizing test uses by destroying one window and building another.
 */
#include "PeerInput.h"
#include "ToolkitServices.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/AppToolbar.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/BaseDockingPanelResizabler.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using cmn::BaseDockingPanel;

/** A page with a heading and a few lines of text, as a side bar's editor might look. */
struct DemoPage : BaseDockingPanel::BaseTabbedPage
{
    DemoPage (const juce::String& heading, const juce::StringArray& lines)
    {
        title.setText (heading, juce::dontSendNotification);
        addAndMakeVisible (title);

        // The array owns the labels, while addAndMakeVisible() only makes them children. They are
        // destroyed with the array, before the page's own Component base, and take themselves off
        // the page as they go.
        for (auto& line : lines)
            addAndMakeVisible (rows.add (new cmn::AppLabel ({}, line)));

        // Lets the keyboard focus land inside the panel. Auto-collapse depends on the focus being
        // inside or outside, so a page that refused it could not hold its panel open.
        setWantsKeyboardFocus (true);
    }

    void resized() override
    {
        // Each slice is cut from what the last one left: the title spans 8 to 32 from the top, the
        // rows start at 32, 54, 76 and so on. In a page that is too low, removeFromTop() gives
        // only the height that remains, so the last rows shrink to nothing instead of spilling
        // out.
        auto r = getLocalBounds().reduced (8);
        title.setBounds (r.removeFromTop (24));

        for (auto* row : rows)
            row->setBounds (r.removeFromTop (22));
    }

    cmn::AppLabel title;
    juce::OwnedArray<cmn::AppLabel> rows;
};

// A panel whose id, sizes and tabs are plain data, so that one class serves three sides of the
// window. The id is also the prefix of its settings keys, as in "demo.right.thickness", so two
// panels with the same id would share their stored values.
struct DemoPanel : BaseDockingPanel
{
    struct Tab
    {
        juce::String name;
        juce::StringArray lines;
    };

    // Only keeps the tab descriptions. A base class constructor cannot reach this class's
    // createPages(), so the pages have to be made later from the stored data.
    DemoPanel (juce::Component& owner, juce::String id, int thickness, std::vector<Tab> tabs)
        : BaseDockingPanel (owner),
          id (std::move (id)),
          thickness (thickness),
          tabs (std::move (tabs))
    {
    }

    void createPages() override
    {
        // The order of the descriptions gives the tab indices: in the left panel tab 0 is
        // "Patches" and tab 1, which the snapshot test clicks, is "Effects".
        for (auto& tab : tabs)
            addPage (tab.name, new DemoPage (tab.name, tab.lines), true);
    }

    juce::String getPanelId() const override { return id; }
    int getDefaultThickness() const override { return thickness; }
    int getMinimumThickness() const override { return minimum; }
    int getMaximumThickness() const override { return maximum; }

    juce::String id;
    int thickness;
    std::vector<Tab> tabs;
    int minimum = 100, maximum = 600;
};

/** The main area of an editor window: a toolbar along the top, side panels at the left, right
    and bottom, and the content in what they leave. The right panel is resizable by its edge. */
struct DemoWindow : juce::Component, BaseDockingPanel::Listener
{
    DemoWindow()
    {
        setSize (1000, 640);

        toolbar.shaded = true;
        toolbar.border = juce::BorderSize<int> (0, 0, 1, 0);
        // The items must fit into 1000 pixels but not into 560, because the snapshot test expects
        // no overflow button at the first width and a visible one at the second.
        toolbar.addIconButton ("Home", 19, 0.2f);
        toolbar.addIconButton ("Open a file", 17, 0.2f);
        toolbar.addIconButton ("Save the patch", 24, 0.2f);
        toolbar.addFlexibleSpace();
        toolbar.addTextButton ("Store the patch in its cell", "Apply changes");
        toolbar.addSpacer (8);
        toolbar.addIconButton ("Previous patch", 3, 0.2f);
        toolbar.addComponent (new cmn::AppLabel ({}, "A01  Clean Crunch"), 160, "The current patch");
        toolbar.addIconButton ("Next patch", 2, 0.2f);
        toolbar.addFlexibleSpace()->drawBar = true;
        toolbar.addIconButton ("Tuner", 39, 0.2f);
        toolbar.addIconButton ("Options", 20, 0.2f);
        toolbar.addIconButton ("Help", 13, 0.2f);
        addAndMakeVisible (toolbar);

        content.setText ("Effect chain", juce::dontSendNotification);
        content.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (content);

        // The limits are narrowed before the panel is docked. The resizing test relies on both:
        // drags stop at 160 and 400, and a stored thickness of 5000 comes back as 400.
        right.minimum = 160;
        right.maximum = 400;

        left.dock (BaseDockingPanel::leftEdge);
        right.dock (BaseDockingPanel::rightEdge, true);
        bottom.dock (BaseDockingPanel::bottomEdge);

        for (auto* panel : panels())
            panel->addListener (this);

        // Gives the window a native peer. Keyboard focus needs a component that is showing on
        // screen, and the simulated mouse input is aimed at this window too.
        addToDesktop (0);
        setVisible (true);
        // The size was set before the panels were docked and has not changed since, so nothing
        // else would trigger a layout with the docked panels in place.
        resized();
    }

    ~DemoWindow() override
    {
        // The panels are members and outlive this body, so they are told to forget the window
        // before its other members go.
        for (auto* panel : panels())
            panel->removeListener (this);

        removeFromDesktop();
    }

    // The order is the layout order. The side panels come first and take the full height below the
    // toolbar; the bottom panel then gets only the width between them, 500 pixels from 260 to 760
    // at the default sizes.
    std::array<DemoPanel*, 3> panels() { return { &left, &right, &bottom }; }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }

    // No panel equals null, so each one is placed at its own current thickness.
    void resized() override { layOut (nullptr, 0); }

    /** Places the panels, one of them at a thickness it is about to take. */
    void layOut (BaseDockingPanel* changed, int changedThickness)
    {
        // Shrinks with each placement, since placeInArea() takes the panel's share out of the
        // rectangle it is given. From 1000 x 640 the toolbar leaves 1000 x 608, the left panel 740
        // x 608, the right one 500 x 608 and the bottom one 500 x 458, which is the content.
        auto area = getLocalBounds();
        toolbar.setBounds (area.removeFromTop (32));

        for (auto* panel : panels())
            panel->placeInArea (area, panel == changed ? changedThickness : panel->getCurrentThickness());

        content.setBounds (area);
    }

    /** A panel resized at once (its edge dragged) has everything laid out around it again; an
        animated panel moves on its own while the content follows its new thickness at once. */
    void dockingPanelResized (BaseDockingPanel* panel, const juce::Rectangle<int>& bounds, bool animate) override
    {
        if (! animate)
        {
            // The thickness comes from the announced bounds, not from the panel. It is the height
            // for a bottom panel and the width for a side panel: dragging the right edge 80 pixels
            // to the left announces a width of 320, and the whole window is laid out with that.
            layOut (panel, panel->getEdge() == BaseDockingPanel::bottomEdge ? bounds.getHeight() : bounds.getWidth());
            return;
        }

        // Remembers where an animated panel is heading. When several panels move together, a later
        // notification must reserve the final thickness of the earlier ones and not the size they
        // happen to have in mid-animation.
        targets[panel] = bounds;

        // An auto-collapsing panel opens over its neighbours.
        if (panel->isAutoCollapse())
            panel->toFront (false);

        // The same 32 pixels that layOut() gives the toolbar; the two have to change together.
        auto area = getLocalBounds().withTrimmedTop (32);

        // With all three collapsing in turn from 260, 240 and 150, the content becomes 728 x 458,
        // then 936 x 458, then 936 x 576. The last is already the size it keeps once the panels
        // have arrived.
        for (auto* p : panels())
        {
            const auto b = targets.count (p) != 0 ? targets[p] : p->getBounds();
            // An auto-collapsing panel reserves only its strip, however wide it opens. The left
            // panel opening to 260 still leaves the content at x = 32 and covers part of it.
            const int reserve = p->isAutoCollapse()
                                    ? BaseDockingPanel::getCollapsedThickness()
                                    : (p->getEdge() == BaseDockingPanel::bottomEdge ? b.getHeight() : b.getWidth());
            if (p->getEdge() == BaseDockingPanel::leftEdge)
                area.removeFromLeft (reserve);
            else if (p->getEdge() == BaseDockingPanel::rightEdge)
                area.removeFromRight (reserve);
            else
                area.removeFromBottom (reserve);
        }

        content.setBounds (area);
    }

    cmn::AppToolbar toolbar;
    cmn::AppLabel content;
    DemoPanel left{ *this,
                    "demo.left",
                    260,
                    { { "Patches", { "A01  Clean Crunch", "A02  Lead Boost", "A03  Ambient Wash" } },
                      { "Effects", { "Dynamics", "Filter", "Drive", "Amp" } },
                      { "Properties", { "Volume 100", "Description" } } } };
    DemoPanel right{ *this,
                     "demo.right",
                     240,
                     { { "Parameters", { "Gain 40", "Tone 62", "Level 80" } },
                       { "Favourites", { "Ts Drive", "Hall" } } } };
    DemoPanel bottom{
        *this, "demo.bottom", 150, { { "Pedal assignment", { "Expression: Volume" } }, { "Library", { "Backups" } } }
    };
    // Declared after the panels and so destroyed before them, which is harmless to the callbacks
    // only because the destructor has already removed the window as a listener.
    std::map<BaseDockingPanel*, juce::Rectangle<int>> targets;
};

// Runs each test once per theme; the parameter is the number given to setTheme(). The theme is
// chosen in the constructor, so it is in force before a test builds its window.
struct DockingDemo : ::testing::TestWithParam<int>
{
    DockingDemo() { app.setTheme (GetParam()); }

    juce::String name (const char* state) const
    {
        // The suffix keeps the two runs apart: "expanded" becomes docking-demo-expanded-light for
        // theme 0 and docking-demo-expanded-dark for any other.
        return juce::String ("docking-demo-") + state + (GetParam() == 0 ? "-light" : "-dark");
    }

    /** True when the area holds no magenta or red: colours the theme answers for ids it was
        never meant to draw with. */
    static bool looksThemed (const juce::Image& image)
    {
        // Looks at every second pixel in both directions, a quarter of the image. The comparison
        // is exact, so a marker colour counts only where it was drawn unblended.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);
                if (c == juce::Colours::magenta || c == juce::Colours::red)
                    return false;
            }
        return true;
    }

    // Members are built in order and destroyed in reverse, so this is in place before the services
    // start and stays until they are gone.
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
};

TEST_P (DockingDemo, SnapshotsOfEveryState)
{
    DemoWindow window;
    kz::test::pump (100);

    // Expanded: every panel at its thickness, the content in the middle.
    EXPECT_EQ (window.left.getBounds(), juce::Rectangle<int> (0, 32, 260, 608));
    EXPECT_EQ (window.right.getBounds(), juce::Rectangle<int> (760, 32, 240, 608));
    EXPECT_EQ (window.bottom.getBounds(), juce::Rectangle<int> (260, 490, 500, 150));
    EXPECT_EQ (window.content.getBounds(), juce::Rectangle<int> (260, 32, 500, 458));
    EXPECT_FALSE (window.toolbar.getOverflowButton().isVisible());
    auto shot = window.createComponentSnapshot (window.getLocalBounds());
    EXPECT_TRUE (looksThemed (shot));
    kz::test::saveSnapshot (window, name ("expanded"));

    // Collapsed: strips of tabs, vertical at the sides.
    for (auto* panel : window.panels())
        panel->setState (BaseDockingPanel::collapsed, true, true);

    // Later checks measure resting positions, so the test stops here if a panel never settles.
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            for (auto* panel : window.panels())
                if (panel->isAnimating())
                    return false;
            return true;
        }));
    // Runs the ordinary layout after the animated one. Strips of 32 at the left, right and bottom
    // and the toolbar's 32 leave 1000 - 64 = 936 by 640 - 64 = 576.
    window.resized();
    EXPECT_EQ (window.left.getWidth(), 32);
    EXPECT_EQ (window.bottom.getHeight(), 32);
    EXPECT_EQ (window.content.getBounds(), juce::Rectangle<int> (32, 32, 936, 576));
    EXPECT_TRUE (looksThemed (window.createComponentSnapshot (window.getLocalBounds())));
    kz::test::saveSnapshot (window, name ("collapsed"));

    // Auto-collapse: the left panel opens over the content, then folds away when the focus leaves.
    window.left.setAutoCollapse (true);
    window.left.getPages().getTabbedButtonBar().getTabButton (1)->triggerClick();
    // A triggered click arrives through the message queue. Until then the panel is not animating
    // either, so the width has to be part of the condition.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window.left.getWidth() == 260 && ! window.left.isAnimating(); }));
    window.resized();
    EXPECT_EQ (window.content.getX(), 32) << "the expanded auto-collapsing panel lies over the content";
    kz::test::saveSnapshot (window, name ("auto-expanded"));

    // The focus needs somewhere to go outside the panel, so the content label is made able to take
    // it.
    window.content.setWantsKeyboardFocus (true);
    window.content.grabKeyboardFocus();
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return window.left.getState() == BaseDockingPanel::collapsed && ! window.left.isAnimating(); }));
    kz::test::saveSnapshot (window, name ("auto-collapsed"));

    // A narrow window: the toolbar overflows into its popup.
    for (auto* panel : window.panels())
        panel->expandRequested(); // the expand button: the first tab

    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            // The state is checked as well as the animation, because a panel resting in its
            // collapsed strip is not animating either.
            for (auto* panel : window.panels())
                if (panel->isAnimating() || panel->getState() != BaseDockingPanel::expanded)
                    return false;
            return true;
        }));
    window.setSize (560, 640);
    EXPECT_TRUE (window.toolbar.getOverflowButton().isVisible());
    EXPECT_TRUE (looksThemed (window.createComponentSnapshot (window.getLocalBounds())));
    kz::test::saveSnapshot (window, name ("toolbar-overflowing"));

    // The popup's content on the menu's background, as the menu window shows it.
    struct MenuBackground : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight());
        }
    } menu;
    // Built directly from the toolbar at its current width, with no menu window opened. As a later
    // local it is destroyed before the window whose toolbar it refers to.
    cmn::AppToolbar::MissingItemsComponent popup (window.toolbar, window.toolbar.getThickness());
    EXPECT_GT (popup.getNumChildComponents(), 0);
    // Four extra pixels and an offset of (2, 2) leave a 2-pixel rim of menu background around the
    // popup.
    menu.setSize (popup.getWidth() + 4, popup.getHeight() + 4);
    menu.addAndMakeVisible (popup);
    popup.setTopLeftPosition (2, 2);
    kz::test::saveSnapshot (menu, name ("toolbar-overflow-popup"));
    menu.removeChildComponent (&popup);
}

TEST_P (DockingDemo, TheRightPanelIsResizedByItsEdge)
{
    using Rect = juce::Rectangle<int>;
    auto& settings = app.getProperties();
    const juce::String key ("demo.right.thickness");
    // The left panel is docked plainly: a thickness stored for it is never read.
    settings.setValue ("demo.left.thickness", 400);

    // Held by pointer so that the test can destroy the window and build a new one on the same
    // settings.
    auto window = std::make_unique<DemoWindow>();
    kz::test::pump (100);
    auto* edge = window->right.getResizer();
    ASSERT_NE (edge, nullptr);
    EXPECT_EQ (window->left.getResizer(), nullptr);
    EXPECT_EQ (window->left.getThickness(), 260);

    // Expanded: the edge on the panel's inner side, the pages beside it.
    EXPECT_EQ (window->right.getBounds(), Rect (760, 32, 240, 608));
    // The edge lies in the window, so its bounds are window coordinates, while the pages are
    // measured inside the panel. There, 6 pixels of edge and 1 of gap put the pages at 7 and leave
    // 240 - 7 = 233.
    EXPECT_EQ (edge->getBounds(), Rect (760, 32, 6, 608));
    EXPECT_EQ (window->right.getPages().getBounds(), Rect (7, 0, 233, 608));
    EXPECT_EQ (window->content.getBounds(), Rect (260, 32, 500, 458));

    kz::test::PeerInput input;
    // Parks the pointer over the content, so the edge is drawn in its resting colours for the
    // pixel checks.
    input.move (*window, { 500, 300 });
    const auto& lf = cmn::getDefaultTheme();
    auto shot = window->createComponentSnapshot (window->getLocalBounds());
    // The edge covers columns 760 to 765, column 766 is the panel's own gap, and the pages begin
    // at 767.
    EXPECT_EQ (shot.getPixelAt (760, 100), lf.outlineColour) << "the bar's border";
    EXPECT_EQ (shot.getPixelAt (762, 100), lf.windowBackgroundColour) << "the bar's face";
    EXPECT_EQ (shot.getPixelAt (766, 100), lf.panelColour) << "the gap before the pages";
    EXPECT_EQ (shot.getPixelAt (800, 300), lf.windowBackgroundColour) << "a page fills itself";

    input.move (*window, { 763, 300 });
    EXPECT_TRUE (edge->isMouseOver());
    kz::test::saveSnapshot (*window, name ("resizer-hover"));

    // A drag within the limits follows the pointer; the content makes room at once.
    input.press (*window, { 763, 300 });
    input.drag (*window, { 683, 300 });
    EXPECT_EQ (window->right.getThickness(), 320);
    EXPECT_EQ (window->right.getBounds(), Rect (680, 32, 320, 608));
    EXPECT_EQ (edge->getBounds(), Rect (680, 32, 6, 608)) << "the edge moves with the panel";
    EXPECT_EQ (window->content.getBounds(), Rect (260, 32, 420, 458));
    EXPECT_EQ (window->bottom.getBounds(), Rect (260, 490, 420, 150)) << "the bottom panel makes way";
    kz::test::saveSnapshot (*window, name ("resizer-dragging"));

    // Past the limits the panel stops at them.
    input.drag (*window, { 363, 300 });
    EXPECT_EQ (window->right.getThickness(), 400);
    EXPECT_EQ (window->right.getX(), 600);
    input.drag (*window, { 963, 300 });
    EXPECT_EQ (window->right.getThickness(), 160);
    EXPECT_EQ (window->right.getX(), 840);
    EXPECT_FALSE (settings.containsKey (key)) << "nothing is stored while the drag goes on";

    // 763 - 653 = 110 more than the starting 240 gives 350. The limits hit on the way leave no
    // trace, since each step starts again from the press.
    input.drag (*window, { 653, 300 });
    input.release (*window, { 653, 300 });
    EXPECT_EQ (window->right.getThickness(), 350);
    EXPECT_EQ (settings.getIntValue (key), 350);

    // A click on the edge without a drag stores nothing.
    settings.removeValue (key);
    input.click (*window, { 653, 300 });
    EXPECT_FALSE (settings.containsKey (key));
    settings.setValue (key, 350);

    // Collapsed, the edge goes and the panel draws its line again.
    window->right.setState (BaseDockingPanel::collapsed, false, true);
    window->resized();
    EXPECT_FALSE (edge->isVisible());
    EXPECT_EQ (window->right.getPages().getBounds(), Rect (1, 0, 31, 608));
    // The strip is 32 wide, so its inner column lies at 1000 - 32 = 968.
    EXPECT_EQ (window->createComponentSnapshot (window->getLocalBounds()).getPixelAt (968, 300), lf.outlineColour);
    window->right.expandRequested(); // the expand button: the first tab, animated
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! window->right.isAnimating(); }));
    window->resized();
    EXPECT_TRUE (edge->isVisible());
    EXPECT_EQ (window->right.getBounds(), Rect (650, 32, 350, 608));
    EXPECT_EQ (edge->getBounds(), Rect (650, 32, 6, 608));
    input.move (*window, { 500, 300 });
    EXPECT_TRUE (looksThemed (window->createComponentSnapshot (window->getLocalBounds())));
    kz::test::saveSnapshot (*window, name ("resized"));

    // The next window's panel comes back at the stored thickness, limited to its range.
    window.reset();
    window = std::make_unique<DemoWindow>();
    EXPECT_EQ (window->right.getThickness(), 350);
    EXPECT_EQ (window->right.getBounds(), Rect (650, 32, 350, 608));
    EXPECT_EQ (window->content.getBounds(), Rect (260, 32, 390, 458));
    EXPECT_EQ (window->left.getThickness(), 260) << "a plain panel keeps its default thickness";

    window.reset();
    settings.setValue (key, 5000);
    window = std::make_unique<DemoWindow>();
    EXPECT_EQ (window->right.getThickness(), 400);
}

// The generator names the runs, as in Themes/DockingDemo.SnapshotsOfEveryState/Light.
INSTANTIATE_TEST_SUITE_P (Themes, DockingDemo, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "Light" : "Dark"; });
} // namespace
