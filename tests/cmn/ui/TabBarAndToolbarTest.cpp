/*
 * Checks what the default theme measures, builds and paints for tab bars and toolbars, once per
 * theme index. The fixture selects the theme from the test parameter, and theme() then gives the
 * object whose methods the tests call directly, without a window. Painting goes through a
 * juce::Graphics to a Canvas image, and single pixels are compared with the theme's own colour
 * fields, so the expectations follow the active theme. The last test lays many bars out in one
 * component, saves a snapshot and scans it for magenta.
 */
#include "Canvas.h"
#include "ToolkitServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kz::test::Canvas;
const juce::Colour backdrop = kz::test::canvasBackdrop;

using kz::test::near;

struct TabBarsAndToolbars : ::testing::TestWithParam<int>
{
    // Runs after the members are built, so home and app already exist when the theme is set.
    TabBarsAndToolbars() { app.setTheme (GetParam()); }

    cmn::BaseLookAndFeel& theme() { return cmn::getDefaultTheme(); }

    /** A bar of three tabs, 300 x 24, the second one in front. */
    juce::TabbedButtonBar& makeBar (juce::TabbedButtonBar::Orientation orientation)
    {
        bar = std::make_unique<juce::TabbedButtonBar> (orientation);
        for (auto name : { "Patches", "Effects", "Properties" })
            bar->addTab (name, theme().panelColour, -1);

        bar->setSize (orientation == juce::TabbedButtonBar::TabsAtTop ? 300 : 24,
                      orientation == juce::TabbedButtonBar::TabsAtTop ? 24 : 300);
        bar->setCurrentTabIndex (1);
        return *bar;
    }

    // Members are destroyed in reverse order: the bar goes first, while app still exists, and home
    // outlives both.
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
    std::unique_ptr<juce::TabbedButtonBar> bar;
};

//==============================================================================
TEST_P (TabBarsAndToolbars, TabsAreOneAndAHalfTimesTheirTextWithinTwoToEightDepths)
{
    auto& tabs = makeBar (juce::TabbedButtonBar::TabsAtTop);
    auto& button = *tabs.getTabButton (0);
    // Rounded up to whole pixels before the 3/2 factor, because the expected lengths use integer
    // arithmetic: 41.2 becomes 42, and 42 * 3 / 2 is 63.
    const int text = (int)std::ceil (theme().baseFont.getStringWidthFloat ("Patches"));

    EXPECT_EQ (theme().getTabButtonOverlap (20), 0);
    EXPECT_EQ (theme().getTabButtonSpaceAroundImage(), 0);
    EXPECT_EQ (theme().getTabButtonBestWidth (button, 30), juce::jlimit (60, 240, text * 3 / 2));
    // The limits are 2 and 8 times the depth, 60 and 240 for depth 30. Here the lower one is 160,
    // and the name has to be short enough to stay below it.
    EXPECT_EQ (theme().getTabButtonBestWidth (button, 80), 160) << "at least twice the depth";

    tabs.setTabName (0, juce::String::repeatedString ("Patch list ", 10));
    EXPECT_EQ (theme().getTabButtonBestWidth (button, 20), 160) << "at most eight times the depth";

    // An extra component adds its width on a horizontal bar.
    tabs.setTabName (0, "Patches");
    // The button takes ownership of the extra component, so the test does not delete it.
    auto* extra = new juce::Component();
    extra->setSize (17, 9);
    button.setExtraComponent (extra, juce::TabBarButton::afterText);
    // The 17 is added after the 3/2 factor but before the limits; the component's height of 9
    // plays no part here.
    EXPECT_EQ (theme().getTabButtonBestWidth (button, 30), juce::jlimit (60, 240, text * 3 / 2 + 17));
    EXPECT_EQ (theme().getTabButtonFont (button, 99.0f), theme().baseFont);
}

TEST_P (TabBarsAndToolbars, TheFrontTabHasSeparatorsExceptLeftOfTheFirstTab)
{
    auto& tabs = makeBar (juce::TabbedButtonBar::TabsAtTop);

    auto draw = [&] (int index, bool over, bool down)
    {
        // The canvas has the size of the button itself, so column 0 and column width - 1 are the
        // tab's own edges and not positions in the bar.
        auto& button = *tabs.getTabButton (index);
        Canvas c (button.getWidth(), button.getHeight());
        juce::Graphics g (c.image);
        theme().drawTabButton (button, g, over, down);
        return c;
    };

    const auto front = draw (1, false, false);
    const int w = tabs.getTabButton (1)->getWidth();
    EXPECT_TRUE (near (front.at (0, 12), theme().outlineColour));
    EXPECT_TRUE (near (front.at (w - 1, 12), theme().outlineColour));
    EXPECT_TRUE (near (front.at (3, 2), theme().windowBackgroundColour));

    tabs.setCurrentTabIndex (0);
    const auto first = draw (0, false, false);
    EXPECT_TRUE (near (first.at (0, 12), theme().windowBackgroundColour)) << "no separator left of the first tab";
    EXPECT_TRUE (near (first.at (tabs.getTabButton (0)->getWidth() - 1, 12), theme().outlineColour));

    // Tabs behind: the panel colour, the highlight under the mouse, the selection while pressed.
    EXPECT_TRUE (near (draw (2, false, false).at (3, 2), theme().panelColour));
    EXPECT_TRUE (near (draw (2, true, false).at (3, 2), theme().highlightColour));
    // Both flags are set while pressed, as the mouse is over the tab then; the pressed colour wins
    // over the highlight.
    EXPECT_TRUE (near (draw (2, true, true).at (3, 2), theme().selectedColour));
    EXPECT_TRUE (near (draw (2, true, true).at (0, 12), theme().selectedColour)) << "no separators behind";
}

TEST_P (TabBarsAndToolbars, TheLineBehindTheFrontTabFacesThePages)
{
    // Horizontal bars 100 x 20, vertical ones 20 x 100.
    const struct
    {
        // onLine lies on the edge next to the pages and offLine on the opposite one. For TabsAtTop
        // the pages are below, so the line is in the last row, 20 - 1 = 19.
        juce::TabbedButtonBar::Orientation orientation;
        juce::Point<int> onLine, offLine;
    } cases[] = { { juce::TabbedButtonBar::TabsAtTop, { 50, 19 }, { 50, 0 } },
                  { juce::TabbedButtonBar::TabsAtBottom, { 50, 0 }, { 50, 19 } },
                  { juce::TabbedButtonBar::TabsAtLeft, { 19, 50 }, { 0, 50 } },
                  { juce::TabbedButtonBar::TabsAtRight, { 0, 50 }, { 19, 50 } } };

    for (auto& c : cases)
    {
        juce::TabbedButtonBar tabs (c.orientation);
        const bool vertical = tabs.isVertical();
        const int w = vertical ? 20 : 100, h = vertical ? 100 : 20;
        Canvas canvas (w, h);
        {
            // The inner scope destroys the Graphics before the pixels are read, so the drawing is
            // complete by then.
            juce::Graphics g (canvas.image);
            theme().drawTabAreaBehindFrontButton (tabs, g, w, h);
        }
        EXPECT_TRUE (near (canvas.at (c.onLine.x, c.onLine.y), theme().outlineColour)) << (int)c.orientation;
        EXPECT_FALSE (canvas.painted (c.offLine.x, c.offLine.y)) << (int)c.orientation;
    }
}

TEST_P (TabBarsAndToolbars, TheOverflowButtonIsALightDiscBehindADarkerChevronUnderTheMouse)
{
    for (auto* button : { theme().createTabBarExtrasButton(),
                          theme().createToolbarMissingItemsButton (*std::make_unique<juce::Toolbar>()) })
    {
        // Takes ownership before the first ASSERT, which leaves the test on failure, so the button
        // under test is deleted on that path as well.
        std::unique_ptr<juce::Button> owned (button);
        auto* drawable = dynamic_cast<juce::DrawableButton*> (button);
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_TRUE (drawable->getName().isEmpty());

        // Reads the fill colours of the direct DrawablePath children in drawing order. A null
        // image gives an empty array, so a missing state fails the comparison and does not crash.
        auto fills = [] (juce::Drawable* image)
        {
            juce::Array<juce::uint32> colours;
            if (image != nullptr)
                for (auto* child : image->getChildren())
                    if (auto* path = dynamic_cast<juce::DrawablePath*> (child))
                        colours.add (path->getFill().colour.getARGB());
            return colours;
        };

        // The numbers are ARGB: white with alpha 0x99, 153 / 255 = 0.6, then black with alpha
        // 0x59, 89 / 255 or about 0.35. The disc comes first because children are drawn in order
        // and the symbol lies on top of it.
        EXPECT_EQ (fills (drawable->getNormalImage()), juce::Array<juce::uint32> (0x99FFFFFFu, 0x59000000u));
        EXPECT_EQ (fills (drawable->getOverImage()), juce::Array<juce::uint32> (0x99FFFFFFu, 0xCC000000u));

        // The chevron is cut out of the inner circle: its middle shows the disc, not the symbol.
        auto* symbol = dynamic_cast<juce::DrawablePath*> (drawable->getNormalImage()->getChildren()[1]);
        // An index past the end of a juce::Array gives null, so this also catches an image with
        // fewer than two children.
        ASSERT_NE (symbol, nullptr);
        EXPECT_TRUE (symbol->getPath().contains (50.0f, 20.0f));
        EXPECT_FALSE (symbol->getPath().contains (50.0f, 70.0f));
    }
}

TEST_P (TabBarsAndToolbars, ToolbarItemsShowHoverAndPressAndDisabledLabelsAtAQuarter)
{
    struct Item : juce::ToolbarItemComponent
    {
        Item()
            : juce::ToolbarItemComponent (1, "Store", false)
        {
        }
        bool getToolbarItemSizes (int, bool, int& preferred, int& min, int& max) override
        {
            preferred = min = max = 60;
            return true;
        }
        void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
        void contentAreaChanged (const juce::Rectangle<int>&) override {}
    } item;
    item.setSize (60, 40);

    auto background = [&] (bool over, bool down)
    {
        Canvas c (60, 40);
        juce::Graphics g (c.image);
        theme().paintToolbarButtonBackground (g, 60, 40, over, down, item);
        return c;
    };
    EXPECT_FALSE (background (false, false).painted (30, 20));
    EXPECT_TRUE (near (background (true, false).at (30, 20), theme().highlightColour));
    EXPECT_TRUE (near (background (true, true).at (30, 20), theme().selectedColour));

    // A full block glyph: its middle is wholly covered, so it shows the text colour's alpha.
    auto label = [&] (bool enabled)
    {
        // The state stays on the shared item after the call, so each call sets it anew.
        item.setEnabled (enabled);
        Canvas c (60, 40);
        juce::Graphics g (c.image);
        theme().paintToolbarButtonLabel (g, 0, 0, 60, 40, juce::String::charToString (0x2588), item);
        return c.at (30, 20);
    };
    EXPECT_TRUE (near (label (true), theme().textColour.withAlpha (1.0f)));
    // The glyph covers the pixel but lets three quarters of the canvas colour through, so the
    // expected value is a blend and not the text colour itself.
    EXPECT_TRUE (near (label (false), backdrop.overlaidWith (theme().textColour.withAlpha (0.25f))));

    juce::Toolbar toolbar;
    Canvas c (100, 30);
    {
        juce::Graphics g (c.image);
        theme().paintToolbarBackground (g, 100, 30, toolbar);
    }
    EXPECT_TRUE (near (c.at (99, 29), theme().panelColour));
}

//==============================================================================
/** Tab bars in the four orientations with the overflow button, a toolbar, a progress bar at 0.5,
    a group box, a table header, a resizer bar and a level meter. */
struct BarsGallery : juce::Component
{
    BarsGallery()
    {
        for (auto orientation : { juce::TabbedButtonBar::TabsAtTop, juce::TabbedButtonBar::TabsAtBottom,
                                  juce::TabbedButtonBar::TabsAtLeft, juce::TabbedButtonBar::TabsAtRight })
        {
            auto* tabs = bars.add (new juce::TabbedButtonBar (orientation));
            for (auto name : { "Patches", "Effects", "Properties", "Favourites", "History" })
                tabs->addTab (name, cmn::getDefaultTheme().panelColour, -1);
            tabs->setCurrentTabIndex (1);
            addAndMakeVisible (tabs);
        }

        // The indices follow the orientation list above: 0 top, 1 bottom, 2 left, 3 right, so the
        // last two get tall bounds.
        bars[0]->setBounds (10, 10, 300, 28); // wide enough for some tabs, the rest overflow
        bars[1]->setBounds (10, 50, 520, 28);
        bars[2]->setBounds (10, 90, 28, 440);
        bars[3]->setBounds (50, 90, 28, 440);

        addAndMakeVisible (progress);
        progress.setBounds (100, 100, 202, 22);
        addAndMakeVisible (progressWithText);
        progressWithText.setPercentageDisplay (true);
        progressWithText.setBounds (100, 130, 202, 22);

        group.setText ("Expression pedal");
        addAndMakeVisible (group);
        group.setBounds (100, 170, 250, 90);

        header.addColumn ("Cell", 1, 60);
        header.addColumn ("Name", 2, 120);
        header.addColumn ("Effects", 3, 140);
        header.setSortColumnId (2, true);
        addAndMakeVisible (header);
        header.setBounds (100, 280, 320, 24);

        addAndMakeVisible (resizer);
        resizer.setBounds (100, 320, 320, 6);
        setSize (540, 540);
    }

    void paint (juce::Graphics& g) override
    {
        auto& theme = cmn::getDefaultTheme();
        g.fillAll (theme.windowBackgroundColour);
        g.saveState();
        // drawLevelMeter() takes a size but no position, so the origin is moved to where the meter
        // belongs, and restoring the saved state undoes the move.
        g.setOrigin (100, 340);
        theme.drawLevelMeter (g, 286, 16, 0.9f);
        g.restoreState();
    }

    juce::OwnedArray<juce::TabbedButtonBar> bars;
    // The progress bars keep references to these doubles, so the doubles have to be declared first
    // and outlive them.
    double half = 0.5, third = 0.3;
    juce::ProgressBar progress{ half }, progressWithText{ third };
    juce::GroupComponent group;
    juce::TableHeaderComponent header;
    juce::StretchableLayoutManager layout;
    juce::StretchableLayoutResizerBar resizer{ &layout, 0, false };
};

TEST_P (TabBarsAndToolbars, GallerySnapshot)
{
    BarsGallery gallery;
    kz::test::pump (50);
    kz::test::saveSnapshot (gallery, GetParam() == 0 ? "bars-and-panels-light" : "bars-and-panels-dark");

    // Nothing the gallery shows is left in a colour the themes never use.
    const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds());
    // Looks at every second pixel in both directions, 270 x 270 samples of the 540 x 540 image.
    // ASSERT stops at the first hit, so a wrong colour gives one message and not thousands.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            ASSERT_FALSE (near (image.getPixelAt (x, y), juce::Colours::magenta, 10)) << x << ", " << y;
}

// The lambda turns the parameter into the end of the test name, so a failure names the theme and
// not an index.
INSTANTIATE_TEST_SUITE_P (BothThemes, TabBarsAndToolbars, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
