/*
 * Checks how the theme sizes and draws popup menus and menu bars. The drawing tests call the
 * look-and-feel's methods straight onto a Canvas and read pixels back; the last test opens a real
 * menu on the desktop in both themes and inspects its window. ScopedTheme comes first wherever a
 * theme is used, and expected text widths are measured with the theme's own font, so they hold for
 * whatever typeface is loaded.
 */
#include "Canvas.h"
#include "PeerInput.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
using kz::test::ScopedTheme;

int paintedIn (const Canvas& c, juce::Rectangle<int> r, juce::Colour ignore)
{
    int n = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            n += c.at (x, y) != ignore ? 1 : 0;
    return n;
}

TEST (PopupMenus, IdealItemSizes)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    // The sizes in the table are worked out for a font 18 high, so the test stops here if that
    // changes.
    ASSERT_EQ (lf.baseFont.getHeight(), 18.0f);

    const juce::String text ("Store patch");
    const int textWidth18 = (int)std::ceil (lf.baseFont.getStringWidthFloat (text));
    const int textWidthAt20 = (int)std::ceil (lf.baseFont.withHeight (20.0f / 1.3f).getStringWidthFloat (text));

    struct Case
    {
        bool separator;
        int standardHeight, width, height;
    };
    // Width is the text's width plus twice the item's height: 2 x 23 = 46, 2 x 30 = 60, 2 x 20 =
    // 40. A font may take the standard height / 1.3: 30 gives 23.1, so 18 fits, while 20 gives
    // 15.4 and the text is measured at that size. A separator is 50 x 10 with or without a
    // standard height.
    const Case cases[] = {
        { false, 0, textWidth18 + 46, 23 },    // 1.3 x 18 = 23.4
        { true, 0, 50, 10 },                   //
        { true, 20, 50, 10 },                  //
        { false, 30, textWidth18 + 60, 30 },   // the font fits: kept at 18
        { false, 20, textWidthAt20 + 40, 20 }, // the font shrinks to 20 / 1.3
    };

    for (const auto& c : cases)
    {
        int w = -1, h = -1;
        lf.getIdealPopupMenuItemSize (text, c.separator, c.standardHeight, w, h);
        EXPECT_EQ (w, c.width) << c.separator << " " << c.standardHeight;
        EXPECT_EQ (h, c.height) << c.separator << " " << c.standardHeight;
    }

    EXPECT_EQ (lf.getDefaultMenuBarHeight(), 24);
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 2);
    EXPECT_EQ (lf.getMenuWindowFlags(), juce::ComponentPeer::windowHasDropShadow);
}

TEST (PopupMenus, DarkMenuColoursAndAHighlightedInactiveItem)
{
    ScopedTheme theme (true);
    auto& lf = theme.get();

    Canvas c (200, 48);
    {
        juce::Graphics g (c.image);
        lf.drawPopupMenuBackground (g, 200, 48);
        lf.drawPopupMenuItem (g, { 0, 24, 200, 24 }, false, false, true, false, false, "Paste", {}, nullptr, nullptr);
    }
    EXPECT_EQ (c.at (100, 10), juce::Colour (0xFF171717));
    EXPECT_EQ (c.at (0, 10), lf.outlineColour);
    EXPECT_EQ (c.at (195, 36), juce::Colour (0xFF464646)) << "inactive items get the highlight too";
    EXPECT_EQ (lf.menuColours.menuTextColour, juce::Colour (0xFFD2D5D9));

    // The text of an inactive item at 0.3 opacity: no pixel reaches the full text colour.
    const auto brightest = [&]
    {
        float b = 0.0f;
        for (int y = 25; y < 47; ++y)
            for (int x = 20; x < 120; ++x)
                b = juce::jmax (b, c.at (x, y).getBrightness());
        return b;
    }();
    // Text must lift the brightest pixel above the highlight, yet at 0.3 opacity it goes at most
    // 30 % of the way to the text colour, below the 40 % mix used as the limit.
    EXPECT_GT (brightest, juce::Colour (0xFF464646).getBrightness() + 0.02f) << "no text drawn";
    EXPECT_LT (brightest, juce::Colour (0xFF464646).interpolatedWith (lf.textColour, 0.4f).getBrightness());
}

TEST (PopupMenus, TickWithoutIconOnlyTheIconWithOne)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    const juce::Rectangle<int> iconSquare (4, 4, 22, 18); // area 200 x 26: icon area 30 x 24 at (1, 1)

    Canvas ticked (200, 26);
    {
        juce::Graphics g (ticked.image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, true, false, true, false, "", {}, nullptr, nullptr);
    }
    EXPECT_GT (paintedIn (ticked, iconSquare, kz::test::canvasBackdrop), 10);

    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    icon.setFill (juce::Colours::blue);

    Canvas withIcon (200, 26);
    {
        juce::Graphics g (withIcon.image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, true, false, true, false, "", {}, &icon, nullptr);
    }
    // The icon is not enlarged: a 10 x 10 square centred in the icon square, and no tick.
    EXPECT_EQ (withIcon.at (15, 13), juce::Colours::blue);
    // The item is still marked as ticked, so a tick would show here as painted pixels that are not
    // blue. The icon's edges fall on whole pixels (x 10 to 20, y 8 to 18) and leave no blended
    // ones.
    int notBlue = 0;
    for (int y = iconSquare.getY(); y < iconSquare.getBottom(); ++y)
        for (int x = iconSquare.getX(); x < iconSquare.getRight(); ++x)
            notBlue += withIcon.painted (x, y) && withIcon.at (x, y) != juce::Colours::blue ? 1 : 0;
    EXPECT_EQ (notBlue, 0);
}

TEST (PopupMenus, TextShrinksInALowItem)
{
    ScopedTheme theme;
    auto& lf = theme.get();

    auto inkHeight = [&] (int h)
    {
        Canvas c (200, h);
        juce::Graphics g (c.image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, h }, false, true, false, false, false, "HHHH", {}, nullptr, nullptr);
        // Rows with ink move top up and bottom down. The search starts at x = 30, past the icon
        // area. With no ink at all the result is -h.
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 30; x < 200; ++x)
                if (c.painted (x, y))
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        return bottom - top + 1;
    };

    // At 40 the font keeps its 18, at 20 it drops to 20 / 1.3 = 15.4, a ratio of about 0.85. The
    // tolerance covers ink measured in whole pixels.
    const int tall = inkHeight (40), low = inkHeight (20);
    EXPECT_NEAR ((double)low / tall, (20.0 / 1.3) / 18.0, 0.12);
}

struct OneMenuBar : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

TEST (MenuBar, ItemHighlightedUnlessTheBarIsDisabled)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    OneMenuBar model;
    juce::MenuBarComponent bar (&model);
    bar.setSize (200, 24);
    EXPECT_EQ (lf.getMenuBarItemWidth (bar, 0, "File"), (int)std::ceil (lf.baseFont.getStringWidthFloat ("File")) + 24);

    auto draw = [&]
    {
        Canvas c (60, 24);
        juce::Graphics g (c.image);
        // Mouse over the item, menu open and mouse over the bar are all true, so only the disabled
        // state can keep the highlight away.
        lf.drawMenuBarItem (g, 60, 24, 0, "File", true, true, true, bar);
        return c.at (1, 1);
    };

    EXPECT_EQ (draw(), lf.menuColours.menuHighlightColour);
    bar.setEnabled (false);
    EXPECT_FALSE (draw() == lf.menuColours.menuHighlightColour);
    bar.setModel (nullptr);
}

TEST (PopupMenus, ARealMenuInBothThemes)
{
    for (bool dark : { false, true })
    {
        ScopedTheme theme (dark);
        kz::test::TestWindow window (300, 60);

        juce::PopupMenu sub;
        sub.addItem (20, "Amp");
        juce::PopupMenu menu;
        menu.addSectionHeader ("Patch");
        menu.addItem (1, "Store", true, false);
        menu.addItem (2, "Rename", true, true);
        menu.addItem (juce::PopupMenu::Item ("Initialise").setID (3).setEnabled (false));
        menu.addSeparator();
        menu.addSubMenu ("Insert effect", sub);
        menu.addItem (juce::PopupMenu::Item ("Copy").setID (4).setTicked (false));
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window));

        // The menu's window is the desktop's newest component other than the test window.
        juce::Component::SafePointer<juce::Component> menuWindow;
        kz::test::waitUntil (
            [&]
            {
                // The loop does not stop at a match, so the last and newest one stays. The height
                // test leaves out small windows; the test window is only 60 high. A SafePointer
                // becomes null if the menu closes in between.
                for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                    if (auto* c = juce::Desktop::getInstance().getComponent (i);
                        c != &window && c->isShowing() && c->getHeight() > 100)
                        menuWindow = c;
                return menuWindow != nullptr;
            },
            2000);
        ASSERT_NE (menuWindow, nullptr);

        const auto name = juce::String ("popup-menu-") + (dark ? "dark" : "standard");
        EXPECT_TRUE (kz::test::saveSnapshot (*menuWindow, name).existsAsFile());

        const auto image = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() - 4), theme.get().windowBackgroundColour);
        EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2), theme.get().outlineColour);
        // The menu must be gone before the window it belongs to is destroyed and before the next
        // theme looks for its own menu; the pump gives the dismissal time to take effect.
        juce::PopupMenu::dismissAllActiveMenus();
        kz::test::pump (50);
    }
}
} // namespace
