/*
 * Has the theme draw one widget family after another into small off-screen canvases and checks
 * single pixels, along with the sizes, fonts and bounds it computes. A test builds a theme, passes
 * a widget and its state flags straight to a draw method and then samples points chosen from the
 * expected geometry. Opaque fills are mostly compared exactly; translucent colours are first
 * blended with what lies beneath and then compared with a tolerance. Tests that install their
 * theme as the global default take it back before the local theme object goes away.
 */
#include "Canvas.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour backdrop = kz::test::canvasBackdrop;
using kz::test::Canvas;

/** The colour that `colour` leaves on the backdrop. */
juce::Colour over (juce::Colour colour) { return backdrop.overlaidWith (colour); }

using kz::test::near;

//==============================================================================
TEST (ScrollBars, NoButtonsWidthFromTheFontUnitAndARoundedThumb)
{
    cmn::StandardLookAndFeel theme;
    juce::ScrollBar bar (true);
    // The thumb and button sizes below depend on this size: 34 is twice the width of 17, and 19 is
    // the width plus 2.
    bar.setSize (17, 200);

    EXPECT_FALSE (theme.areScrollbarButtonsVisible());
    EXPECT_EQ (theme.getDefaultScrollbarWidth(), juce::roundToInt (0.9f * (float)theme.fontHeightUnit + 0.5f));
    // 0.9 x 18 = 16.2, plus 0.5 is 16.7, which rounds to 17. The line above keeps the formula,
    // this one the result for the font unit 18.
    EXPECT_EQ (theme.getDefaultScrollbarWidth(), 17);
    EXPECT_EQ (theme.getMinimumScrollbarThumbSize (bar), 34);
    EXPECT_EQ (theme.getScrollbarButtonSize (bar), 19);
    EXPECT_EQ (theme.getScrollbarEffect(), nullptr);

    // The thumb passed in starts at y = 50 and is 100 long, so y = 100 samples its middle, away
    // from the rounded ends, and y = 40 lies before it.
    Canvas c (17, 200);
    {
        juce::Graphics g (c.image);
        theme.drawScrollbar (g, bar, 0, 0, 17, 200, true, 50, 100, false, false);
    }

    // Inset 4.25 on each side: 8.5 wide, from x = 4.25 to 12.75; semicircular ends.
    EXPECT_FALSE (c.painted (2, 100));
    EXPECT_TRUE (near (c.at (8, 100), theme.faceColour));
    EXPECT_FALSE (c.painted (14, 100));
    EXPECT_FALSE (c.painted (4, 54)); // outside the round end
    EXPECT_TRUE (c.painted (8, 56));
    EXPECT_FALSE (c.painted (8, 40));

    // The same thumb with the mouse-over flag set: the fill changes from the face to the highlight
    // colour.
    Canvas hot (17, 200);
    {
        juce::Graphics g (hot.image);
        theme.drawScrollbar (g, bar, 0, 0, 17, 200, true, 50, 100, true, false);
    }
    EXPECT_TRUE (near (hot.at (8, 100), theme.highlightColour));

    // A thumb of length 0 must leave the canvas bare. That also shows that no track is drawn,
    // since a track would not depend on the thumb.
    Canvas none (17, 200);
    {
        juce::Graphics g (none.image);
        theme.drawScrollbar (g, bar, 0, 0, 17, 200, true, 50, 0, false, false);
    }
    for (int y = 0; y < 200; y += 5)
        for (int x = 0; x < 17; ++x)
            ASSERT_FALSE (none.painted (x, y));
}

TEST (Buttons, TextButtonBackgroundIgnoresThePassedColour)
{
    for (bool dark : { false, true })
    {
        std::unique_ptr<cmn::BaseLookAndFeel> theme;
        theme = dark ? std::unique_ptr<cmn::BaseLookAndFeel> (new cmn::DarkGrayLookAndFeel())
                     : std::unique_ptr<cmn::BaseLookAndFeel> (new cmn::StandardLookAndFeel());

        juce::TextButton button ("OK");
        button.setSize (60, 30);

        Canvas c (60, 30);
        {
            juce::Graphics g (c.image);
            // Hot pink occurs in neither theme, so a trace of it in the sampled pixel could come
            // from nowhere but the argument.
            theme->drawButtonBackground (g, button, juce::Colours::hotpink, false, false);
        }
        EXPECT_EQ (c.at (30, 15), theme->faceColour);

        // Toggled: accent in every theme.
        button.setToggleState (true, juce::dontSendNotification);
        Canvas t (60, 30);
        {
            juce::Graphics g (t.image);
            theme->drawButtonBackground (g, button, juce::Colours::hotpink, false, false);
        }
        // Sampled close to the bottom edge of the 30 high button and with a wider tolerance than
        // the default, so this is not an exact match like the one for the untoggled face.
        EXPECT_TRUE (near (t.at (30, 28), theme->accentColour, 10));
    }
}

TEST (Buttons, FontsAndWidths)
{
    cmn::StandardLookAndFeel theme;
    juce::TextButton text ("Apply changes");

    // A button 20 high gets a font of 12, which is 0.6 of its height. The same share of 40 would
    // be 24, but the answer stays at 18, the height of the base font.
    EXPECT_EQ (theme.getTextButtonFont (text, 20).getHeight(), 12.0f);
    EXPECT_EQ (theme.getTextButtonFont (text, 40).getHeight(), 18.0f);
    EXPECT_EQ (theme.getTextButtonWidthToFitText (text, 20),
               theme.getTextButtonFont (text, 20).getStringWidth ("Apply changes") + 20);

    juce::ToggleButton toggle ("Dark theme");
    const int textWidth = theme.baseFont.getStringWidth ("Dark theme");

    // The width of 5 is far too small on purpose: the call must replace it and leave position and
    // height alone.
    toggle.setBounds (10, 20, 5, 30);
    theme.changeToggleButtonWidthToFitText (toggle);
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (10, 20, textWidth + 56, 30));

    // Both extras fit 32 plus the height, with the height counted up to 24: 24 + 32 = 56 for the
    // button 30 high, 20 + 32 = 52 for this one.
    toggle.setBounds (10, 20, 5, 20);
    theme.changeToggleButtonWidthToFitText (toggle);
    EXPECT_EQ (toggle.getWidth(), textWidth + 52);
}

TEST (Buttons, ToggleButtonTickBoxGeometry)
{
    // 24 high: font 18, tick width 19.8, box 14.85 square at x = 4, caption from x = 24.
    cmn::StandardLookAndFeel theme;
    // Has no caption, so whatever is painted belongs to the tick box.
    juce::ToggleButton toggle;
    toggle.setSize (100, 24);
    toggle.setToggleState (true, juce::dontSendNotification);

    Canvas c (100, 24);
    {
        juce::Graphics g (c.image);
        theme.drawToggleButton (g, toggle, false, false);
    }

    // Box top = (24 - 19.8) / 2 + (19.8 - 14.85) x 0.6 = 5.07; x from 4 to 18.85.
    EXPECT_FALSE (c.painted (3, 12));
    EXPECT_TRUE (c.painted (5, 12));
    EXPECT_TRUE (c.painted (18, 12));
    // Lies in the gap between the box, which ends at 18.85, and the caption's start at 24.
    EXPECT_FALSE (c.painted (20, 12));
    EXPECT_FALSE (c.painted (10, 4));
    EXPECT_TRUE (c.painted (10, 6));
    // The box ends at 5.07 + 14.85 = 19.92, so row 21 is below it, just as row 4 is above its top.
    EXPECT_FALSE (c.painted (10, 21));
}

TEST (Buttons, DrawableButtonWithoutLabelDrawsNoBackgroundUnlessHotOrDown)
{
    cmn::StandardLookAndFeel theme;
    juce::DrawableButton button ("icon", juce::DrawableButton::ImageFitted);
    button.setSize (30, 30);

    struct Case
    {
        bool highlighted, down;
        juce::Colour expected;
    };

    // Covers all four combinations of the two flags. Down wins over highlighted: the last two rows
    // expect the selected colour whether or not the mouse is over the button.
    const Case cases[] = { { false, false, backdrop },
                           { true, false, theme.highlightColour },
                           { true, true, theme.selectedColour },
                           { false, true, theme.selectedColour } };

    for (auto& k : cases)
    {
        Canvas c (30, 30);
        juce::Graphics g (c.image);
        theme.drawDrawableButton (g, button, k.highlighted, k.down);
        EXPECT_EQ (c.at (15, 15), k.expected) << k.highlighted << k.down;
    }
}

//==============================================================================
TEST (TextEditors, OutlineColourFollowsFocusEnabledAndReadOnly)
{
    cmn::StandardLookAndFeel theme;
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    juce::Component window;
    window.setSize (200, 100);
    // Keyboard focus can be given only to a component that is showing, so the editor needs a
    // visible window on the desktop.
    window.addToDesktop (0);
    window.setVisible (true);

    juce::TextEditor editor;
    editor.setBounds (10, 10, 100, 24);
    window.addAndMakeVisible (editor);
    editor.grabKeyboardFocus();

    // Draws on a fresh canvas at each call, so translucent outlines from earlier states do not add
    // up. The sampled point is the middle of the top edge.
    auto outline = [&]
    {
        Canvas c (100, 24);
        juce::Graphics g (c.image);
        theme.drawTextEditorOutline (g, 100, 24, editor);
        return c.at (50, 0);
    };

    // Focus is granted by the window system and may be refused, for example without a window
    // manager, so the focused states are checked only where the editor really got it.
    if (editor.hasKeyboardFocus (true))
    {
        EXPECT_TRUE (near (outline(), over (theme.accentColour.withAlpha ((juce::uint8)0x99))));

        // Still focused, but a read-only editor gets the border colour instead of the accent, at
        // the same alpha of 0x99.
        editor.setReadOnly (true);
        EXPECT_TRUE (near (outline(), over (theme.borderColour.withAlpha ((juce::uint8)0x99))));
        editor.setReadOnly (false);
    }

    // Being disabled lowers the alpha from 0x99 to 0x33, that is from 60 to 20 percent. This holds
    // with or without focus, so it is checked outside the condition.
    editor.setEnabled (false);
    EXPECT_TRUE (near (outline(), over (theme.borderColour.withAlpha ((juce::uint8)0x33))));

    // The background is the editor background whatever colour the editor was given.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::hotpink);
    Canvas c (100, 24);
    {
        juce::Graphics g (c.image);
        theme.fillTextEditorBackground (g, 100, 24, editor);
    }
    EXPECT_EQ (c.at (50, 12), theme.editorBackgroundColour);

    window.removeFromDesktop();
    // The theme is a local object, so the global default must not refer to it once the test
    // returns.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
TEST (TreeViews, ChevronsAndNoLines)
{
    cmn::StandardLookAndFeel theme;
    juce::TreeView tree;
    EXPECT_FALSE (theme.areLinesDrawnForTreeView (tree));
    EXPECT_EQ (theme.getTreeViewIndentSize (tree), 20);

    // Closed: a chevron pointing right, so nothing at the left middle where a minus sign would be.
    Canvas closed (22, 22);
    {
        juce::Graphics g (closed.image);
        theme.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 22.0f, 22.0f }, juce::Colours::white, false, false);
    }
    // The tip of the chevron, close to the right edge at half height.
    EXPECT_TRUE (closed.painted (20, 11));
    EXPECT_FALSE (closed.painted (3, 11));
    EXPECT_FALSE (closed.painted (11, 16));

    Canvas open (22, 22);
    {
        juce::Graphics g (open.image);
        theme.drawTreeviewPlusMinusBox (g, { 0.0f, 0.0f, 22.0f, 22.0f }, juce::Colours::white, true, false);
    }
    // The open chevron points down, so its tip is below the centre and the top middle stays bare.
    // The closed one leaves (11, 16) empty, which tells the two shapes apart.
    EXPECT_TRUE (open.painted (11, 15));
    EXPECT_FALSE (open.painted (11, 3));
}

//==============================================================================
TEST (Tooltips, BoundsAvoidThePointerAndStayInTheArea)
{
    struct Case
    {
        juce::Point<int> at;
        juce::Rectangle<int> expected;
    };

    const juce::Rectangle<int> area (0, 0, 1000, 800);
    // The size is the text plus 14.5 and 6.5, rounded: 134.8 gives 135 and 26.7 gives 27. Left of
    // the area's centre the tip goes 24 to the right of the pointer, otherwise its right edge ends
    // 12 before it: 900 - 135 - 12 = 753. In the upper half it goes 6 below, otherwise its lower
    // edge ends 6 above: 700 - 27 - 6 = 667.
    const Case cases[] = {
        { { 900, 700 }, { 753, 667, 135, 27 } },
        { { 100, 100 }, { 124, 106, 135, 27 } },
        { { 990, 100 }, { 843, 106, 135, 27 } },
        { { 10, 790 }, { 34, 757, 135, 27 } },
    };

    for (auto& k : cases)
        EXPECT_EQ (cmn::BaseLookAndFeel::placeTooltip (120.3f, 20.2f, k.at, area), k.expected) << k.at.toString();

    // A tip too wide (26.5 rounds to the even 26) for the area is limited to it.
    EXPECT_EQ (cmn::BaseLookAndFeel::placeTooltip (500.0f, 20.0f, { 10, 10 }, { 0, 0, 300, 200 }),
               juce::Rectangle<int> (0, 16, 300, 26));

    cmn::StandardLookAndFeel theme;
    const auto layout = theme.layoutTooltipText ("Apply changes", theme.baseFont, juce::Colours::black);
    // Ties the real tip to the rule checked above: the measured text width plus 14.5, rounded. It
    // is measured here too, since it depends on the installed font.
    EXPECT_EQ (theme.getTooltipBounds ("Apply changes", { 100, 100 }, area).getWidth(),
               juce::roundToInt (layout.getWidth() + 14.5f));
}

TEST (Tooltips, DarkThemeUsesTheFaceAndAHalfTransparentTextFrame)
{
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;

    auto draw = [] (cmn::BaseLookAndFeel& theme)
    {
        Canvas c (80, 30);
        juce::Graphics g (c.image);
        // The text is empty so that no letter can cover the sampled centre pixel.
        theme.drawTooltip (g, "", 80, 30);
        return c;
    };

    auto s = draw (standard);
    EXPECT_EQ (s.at (40, 15), standard.windowBackgroundColour);
    EXPECT_EQ (s.at (40, 0), standard.outlineColour);

    auto d = draw (dark);
    EXPECT_EQ (d.at (40, 15), dark.faceColour);
    // The frame is blended with the face and not with the backdrop, because the tip's body already
    // lies beneath it.
    EXPECT_TRUE (near (d.at (40, 0), dark.faceColour.overlaidWith (dark.textColour.withAlpha ((juce::uint8)0x7F))));
}

//==============================================================================
TEST (DocumentWindowButtons, TypesNamesAndShapes)
{
    cmn::StandardLookAndFeel theme;
    juce::LookAndFeel::setDefaultLookAndFeel (&theme);

    struct Case
    {
        int type;
        const char* name;
    };

    for (auto k :
         { Case{ juce::DocumentWindow::closeButton, "Close" }, Case{ juce::DocumentWindow::minimiseButton, "Minimise" },
           Case{ juce::DocumentWindow::maximiseButton, "Maximise" } })
    {
        // The theme hands out a new button that the caller owns, hence the smart pointer.
        std::unique_ptr<juce::Button> b (theme.createDocumentWindowButton (k.type));
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->getName(), k.name);
        EXPECT_EQ (b->getTooltip(), k.name);
    }

    // In the framework's flags minimise is 1, maximise 2 and close 4, so 3 names two buttons at
    // once and matches none of them.
    EXPECT_EQ (std::unique_ptr<juce::Button> (theme.createDocumentWindowButton (3)), nullptr);

    std::unique_ptr<cmn::BaseLookAndFeel::DocumentWindowButton> maximise (
        dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton*> (
            theme.createDocumentWindowButton (juce::DocumentWindow::maximiseButton)));
    ASSERT_NE (maximise, nullptr);
    maximise->setSize (40, 40);

    auto paint = [&] (bool overIt, bool down)
    {
        Canvas c (40, 40);
        juce::Graphics g (c.image);
        maximise->paintButton (g, overIt, down);
        return c;
    };

    // Normal: a cross through the centre; maximised: a frame with an empty middle.
    EXPECT_TRUE (near (paint (false, false).at (20, 20), over (theme.textColour.withAlpha ((juce::uint8)0x7F))));
    // On the diagonal of the 40 x 40 button but off both bars, so the cross is upright like a plus
    // sign and not an X.
    EXPECT_FALSE (paint (false, false).painted (12, 12));
    maximise->setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (paint (false, false).painted (22, 22));
    // Back to the cross, because the two checks that follow read the colour at the centre, which
    // the maximised frame leaves empty.
    maximise->setToggleState (false, juce::dontSendNotification);

    // Under the mouse the symbol takes a fixed green at alpha 0xBF that does not come from the
    // palette.
    EXPECT_TRUE (near (paint (true, false).at (20, 20), over (juce::Colour (0xBF119911))));

    // Disabled: the text colour at 0x99 even under the mouse.
    maximise->setEnabled (false);
    EXPECT_TRUE (near (paint (true, false).at (20, 20), over (theme.textColour.withAlpha ((juce::uint8)0x99))));

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (Windows, BackgroundIsTheEditorBackgroundNotTheWindowsOwnColour)
{
    cmn::DarkGrayLookAndFeel theme;
    // No title bar buttons and not on the desktop: the window serves merely as the argument whose
    // own colour must be ignored.
    juce::DocumentWindow window ("w", juce::Colours::hotpink, 0, false);

    Canvas c (20, 20);
    {
        juce::Graphics g (c.image);
        theme.fillResizableWindowBackground (g, 20, 20, {}, window);
    }
    // The exact comparison matters: in the dark theme the editor background is 0xFF181818 and the
    // window background 0xFF171717, one step apart per channel, so a tolerant check could accept
    // the wrong entry.
    EXPECT_EQ (c.at (10, 10), theme.editorBackgroundColour);
}
} // namespace
