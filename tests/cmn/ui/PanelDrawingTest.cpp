/*
 * Checks what the theme draws for panels and bars by calling its drawing methods on a Canvas and
 * comparing single pixels or counts of painted ones. Sample points are picked from each shape's
 * geometry, a little inside or outside an edge, and near allows a tolerance for blended colours.
 * The PanelDrawing fixture sets the theme from the test parameter before the test body runs, so
 * each test runs once per theme and reads the theme's colours as it goes.
 */
#include "Canvas.h"
#include "ToolkitServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
const juce::Colour backdrop = kz::test::canvasBackdrop;

using kz::test::near;

/** The families draw through the default look-and-feel, which the application's theme is. */
struct PanelDrawing : ::testing::TestWithParam<int>
{
    PanelDrawing() { app.setTheme (GetParam()); }

    cmn::BaseLookAndFeel& theme() { return cmn::getDefaultTheme(); }

    // Declared before app so that it is in place while app is made and is destroyed after it. The
    // constructor body sets the theme once both exist.
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
};

//==============================================================================
TEST_P (PanelDrawing, AProgressBarDrawsALozengeForItsShareAndASpinnerWhenDoneOrUnknown)
{
    // juce::ProgressBar keeps a reference to this variable, so it has to be declared before the
    // bar.
    double progress = 0.5;
    juce::ProgressBar bar (progress);
    bar.setSize (102, 20);
    EXPECT_TRUE (theme().isProgressBarOpaque (bar));

    Canvas half (102, 20);
    {
        juce::Graphics g (half.image);
        theme().drawProgressBar (g, bar, 102, 20, 0.5, {});
    }

    // 50 wide from x = 1: the share is in the progress colour's shades, the rest is the background.
    EXPECT_FALSE (near (half.at (25, 10), theme().editorBackgroundColour, 20));
    // The track inside the frame is 102 - 2 = 100 wide, so 0.5 ends at x = 51. The points at 49
    // and 53 lie 2 pixels to either side.
    EXPECT_FALSE (near (half.at (49, 10), theme().editorBackgroundColour, 20));
    EXPECT_TRUE (near (half.at (53, 10), theme().editorBackgroundColour));
    EXPECT_TRUE (near (half.at (100, 10), theme().editorBackgroundColour));

    for (double done : { 1.0, -1.0 })
    {
        Canvas spinner (102, 20);
        {
            juce::Graphics g (spinner.image);
            theme().drawProgressBar (g, bar, 102, 20, done, {});
        }

        // Only the 20 x 20 square in the middle is drawn on; the background is left alone.
        int paintedOutside = 0, paintedInside = 0;

        // (102 - 20) / 2 = 41, so the square takes columns 41 to 60. Pixels are sorted into the
        // two counts by column; -1.0 stands for unknown progress and must pass the same checks as
        // 1.0.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 102; ++x)
                (x >= 41 && x < 61 ? paintedInside : paintedOutside) += spinner.painted (x, y) ? 1 : 0;

        EXPECT_EQ (paintedOutside, 0) << done;
        EXPECT_GT (paintedInside, 50) << done;
    }
}

TEST_P (PanelDrawing, TheTrackOfAProgressBarIsFramedSoThatItShowsOnItsDialog)
{
    double progress = 0.25;
    juce::ProgressBar bar (progress);
    bar.setSize (102, 20);

    Canvas c (102, 20);
    {
        juce::Graphics g (c.image);
        theme().drawProgressBar (g, bar, 102, 20, 0.25, {});
    }

    // A quarter fills only up to about x = 26, so these points lie on the right, top and bottom
    // edges of the empty part.
    for (auto [x, y] : { std::pair (101, 10), std::pair (70, 0), std::pair (70, 19) })
        EXPECT_EQ (c.at (x, y), theme().outlineColour) << x << "," << y;
    EXPECT_TRUE (near (c.at (70, 10), theme().editorBackgroundColour)) << "inside, the track itself";

    // The frame stands out from the progress window's background, which the track alone does not in every theme.
    const auto dialog = theme().findColour (juce::AlertWindow::backgroundColourId, nullptr);
    EXPECT_FALSE (near (theme().outlineColour, dialog, 20));
}

TEST_P (PanelDrawing, AProgressBarShowsItsTextWhateverTheProgress)
{
    double progress = 0.0;
    juce::ProgressBar bar (progress);
    bar.setSize (200, 30);

    for (double shown : { 0.25, -1.0 })
    {
        Canvas without (200, 30), with (200, 30);
        {
            juce::Graphics g (without.image);
            theme().drawProgressBar (g, bar, 200, 30, shown, {});
        }
        {
            juce::Graphics g (with.image);
            theme().drawProgressBar (g, bar, 200, 30, shown, "Loading cell 12 of 50");
        }

        // The text sits in the middle, 0.6 of the bar high: it changes pixels well left of the spinner.
        int changed = 0;

        // 0.6 of 30 is 18, so the text takes rows 6 to 23. A spinner as high as the bar begins at
        // (200 - 30) / 2 = 85, which keeps columns 20 to 79 clear of it.
        for (int y = 6; y < 24; ++y)
            for (int x = 20; x < 80; ++x)
                changed += without.at (x, y) != with.at (x, y) ? 1 : 0;

        EXPECT_GT (changed, 30) << shown;
    }
}

TEST_P (PanelDrawing, ALevelMeterLightsGreenThenYellowThenRedBlocks)
{
    // Blocks of 10 pixels: block i spans x = 3 + 10 i + 1 to 3 + 10 i + 9.
    const int width = 6 + 28 * 10, height = 16;
    // Unlit blocks are not blank: they show the progress colour at 0x19, about 10 %, over the
    // background.
    const auto faint =
        theme().windowBackgroundColour.overlaidWith (theme().progressColour.withAlpha ((juce::uint8)0x19));

    for (float level : { 1.0f, 0.0f, 0.5f })
    {
        Canvas c (width, height);
        {
            juce::Graphics g (c.image);
            theme().drawLevelMeter (g, width, height, level);
        }

        EXPECT_TRUE (near (c.at (0, 0), theme().outlineColour));
        EXPECT_TRUE (near (c.at (1, 8), theme().windowBackgroundColour));

        // The level is rounded to whole blocks: 0.5 lights 14 of 28. Blocks 0 to 19 take the
        // progress colour, 20 to 23 yellow and 24 to 27 red, and a lit block's colour depends on
        // its place, not on the level.
        const int lit = juce::roundToInt (level * 28.0f);

        for (int i = 0; i < 28; ++i)
        {
            juce::Colour expected = faint;

            if (i < lit)
                expected = i > 23 ? juce::Colours::red : (i >= 20 ? juce::Colour (0xFFFFFF00) : theme().progressColour);

            EXPECT_TRUE (near (c.at (3 + 10 * i + 5, 8), expected)) << "level " << level << ", block " << i;
        }
    }
}

TEST_P (PanelDrawing, AGroupBoxLeavesAGapForItsTextLimitedToTheBox)
{
    juce::GroupComponent group;
    const int w = 200, h = 80;
    group.setSize (w, h);

    const float lineY = theme().baseFont.getAscent() - 3.0f;
    auto lineAt = [&] (const Canvas& c, int x)
    {
        for (int y = (int)lineY - 1; y <= (int)lineY + 1; ++y)
            if (c.painted (x, y))
                return true;

        return false;
    };

    auto draw = [&] (const juce::String& text, juce::Justification position)
    {
        Canvas c (w, h);
        juce::Graphics g (c.image);
        theme().drawGroupComponentOutline (g, w, h, text, position, group);
        return c;
    };

    // x = 3, corner 5: the text's gap starts 4 pixels after the corner.
    const auto closed = draw ({}, juce::Justification::left);
    // The corner ends at 3 + 5 = 8 and the gap begins at 12, so x = 10 is still line and x = 13 is
    // blank.
    const auto titled = draw ("Effects", juce::Justification::left);
    EXPECT_TRUE (lineAt (closed, 14)) << "no gap without a text";
    EXPECT_FALSE (lineAt (titled, 13)) << "the gap's first pixels are blank";
    EXPECT_TRUE (lineAt (titled, 10)) << "the top edge runs up to the gap";
    EXPECT_TRUE (lineAt (titled, 150));

    // A text far too wide: the gap stops 4 pixels short of the right corner.
    const auto wide = draw (juce::String::repeatedString ("Wide ", 40), juce::Justification::left);
    // The right corner begins at 200 - 3 - 5 = 192 and the gap ends at 188; x = 190 is in the
    // short piece of line between them.
    EXPECT_TRUE (lineAt (wide, w - 3 - 5 - 2));
    EXPECT_TRUE (near (closed.at (3, h / 2), theme().outlineColour, 140)) << "the left side";
}

TEST_P (PanelDrawing, AHorizontalResizerBarDrawsFiveDotsAndTheAccentUnderTheMouse)
{
    auto draw = [&] (bool over, bool dragging)
    {
        Canvas c (100, 6);
        juce::Graphics g (c.image);
        theme().drawStretchableLayoutResizerBar (g, 100, 6, false, over, dragging);
        return c;
    };

    // Dots 4 x 4 at x = 30, 40, 50, 60, 70 and y = 1.
    const auto plain = draw (false, false);

    for (int k = 0; k < 5; ++k)
    {
        // 32 is the middle of the first dot and 37 lies halfway between two dots, where the
        // background shows.
        EXPECT_TRUE (near (plain.at (32 + 10 * k, 3), theme().outlineColour, 40)) << k;
        EXPECT_TRUE (near (plain.at (37 + 10 * k, 3), theme().windowBackgroundColour)) << k;
    }

    EXPECT_TRUE (near (plain.at (10, 0), theme().outlineColour));
    EXPECT_TRUE (near (plain.at (10, 5), theme().outlineColour));
    EXPECT_TRUE (near (plain.at (10, 3), theme().windowBackgroundColour));

    const auto accent = theme().accentColour;
    // Under the mouse the expected colour is the accent at 0x66 (40 %) over the bare canvas, so
    // neither dots nor background may be drawn beneath it. Dragging darkens the accent to 0.8 of
    // its red, green and blue at the same opacity.
    EXPECT_TRUE (near (draw (true, false).at (32, 3), backdrop.overlaidWith (accent.withAlpha ((juce::uint8)0x66))));
    EXPECT_TRUE (near (draw (true, true).at (32, 3),
                       backdrop.overlaidWith (juce::Colour (
                           (juce::uint8) (accent.getRed() * 0.8f), (juce::uint8) (accent.getGreen() * 0.8f),
                           (juce::uint8) (accent.getBlue() * 0.8f), (juce::uint8)0x66))));
}

TEST_P (PanelDrawing, OnlyTheSortColumnOfATableHeaderAnswersTheMouse)
{
    juce::TableHeaderComponent header;
    header.addColumn ("Cell", 1, 80);
    header.addColumn ("Name", 2, 120);
    header.setSize (200, 24);

    auto draw = [&] (int flags, bool over, bool down)
    {
        Canvas c (80, 24);
        juce::Graphics g (c.image);
        theme().drawTableHeaderColumn (g, header, "Cell", 1, 80, 24, over, down, flags);
        return c;
    };

    // (2, 2) is in the column's corner, clear of the text, so it is painted only if the column
    // itself is filled.
    EXPECT_FALSE (draw (0, true, false).painted (2, 2)) << "no highlight on a column that is not sorted";
    EXPECT_FALSE (draw (0, true, true).painted (2, 2));
    EXPECT_TRUE (
        near (draw (juce::TableHeaderComponent::sortedForwards, true, false).at (2, 2), theme().highlightColour));
    EXPECT_TRUE (
        near (draw (juce::TableHeaderComponent::sortedBackwards, true, true).at (2, 2), theme().selectedColour));
    EXPECT_FALSE (draw (juce::TableHeaderComponent::sortedForwards, false, false).painted (2, 2));

    // The sort arrow takes the right end of the text area: 12 wide, less 2 on each side.
    auto arrow = draw (juce::TableHeaderComponent::sortedForwards, false, false);
    int arrowPixels = 0;

    // The text area ends at 80 - 4 = 76, so the arrow takes columns 64 to 75.
    for (int y = 0; y < 24; ++y)
        for (int x = 64; x < 76; ++x)
            arrowPixels += arrow.painted (x, y) ? 1 : 0;

    EXPECT_GT (arrowPixels, 10);

    Canvas background (200, 24);
    {
        juce::Graphics g (background.image);
        theme().drawTableHeaderBackground (g, header);
    }
    // The columns end at 80 and 80 + 120 = 200, so their right edges are the pixels 79 and 199.
    EXPECT_TRUE (near (background.at (79, 5), theme().outlineColour)) << "the first column's right edge";
    EXPECT_TRUE (near (background.at (199, 5), theme().outlineColour));
    EXPECT_TRUE (near (background.at (40, 23), theme().outlineColour)) << "the bottom edge";
    EXPECT_TRUE (near (background.at (40, 5), theme().windowBackgroundColour));
}

TEST_P (PanelDrawing, PropertyRowsAndSectionHeaders)
{
    EXPECT_EQ (theme().getPropertyPanelSectionHeaderHeight ({}), 0);
    EXPECT_EQ (theme().getPropertyPanelSectionHeaderHeight ("Effect"), 22);

    struct Row : juce::PropertyComponent
    {
        Row()
            : juce::PropertyComponent ("Name")
        {
        }
        void refresh() override {}
    } row;
    row.setSize (900, 25);
    // The name takes a third of the width but at most 200: 900 / 3 = 300 is cut to 200, while 300
    // / 3 stays 100. The content gets the rest less 1, 900 - 200 - 1 = 699, and the row's height
    // less 3.
    EXPECT_EQ (theme().getPropertyComponentContentPosition (row), juce::Rectangle<int> (200, 1, 699, 22));
    row.setSize (300, 25);
    EXPECT_EQ (theme().getPropertyComponentContentPosition (row), juce::Rectangle<int> (100, 1, 199, 22));

    Canvas c (300, 25);
    {
        juce::Graphics g (c.image);
        theme().drawPropertyComponentBackground (g, 300, 25, row);
    }
    EXPECT_TRUE (near (c.at (150, 23), theme().editorBackgroundColour));
    EXPECT_FALSE (c.painted (150, 24)) << "a 1-pixel gap below each row";
}

TEST_P (PanelDrawing, ColoursSetOnALassoTakeNoPart)
{
    juce::LassoComponent<int> lasso;
    lasso.setColour (0x1000440, juce::Colours::magenta);
    lasso.setColour (0x1000441, juce::Colours::magenta);
    lasso.setSize (40, 30);

    Canvas c (40, 30);
    {
        juce::Graphics g (c.image);
        theme().drawLasso (g, lasso);
    }
    EXPECT_TRUE (near (c.at (0, 0), backdrop.overlaidWith (theme().findColour (0x1000441, &lasso))));
    EXPECT_TRUE (near (c.at (20, 15), backdrop.overlaidWith (theme().findColour (0x1000440, &lasso))));
    // Needed besides the two checks above: if findColour returned the magenta set on the lasso,
    // those would still pass.
    EXPECT_FALSE (near (c.at (20, 15), juce::Colours::magenta, 40));
}

TEST_P (PanelDrawing, SidePanelsAndFileNameFields)
{
    juce::SidePanel left ("Effects", 200, true), right ("Patches", 200, false);
    // Titles stand against the panel's inner edge: right-aligned in the left panel, left-aligned
    // in the right one.
    EXPECT_EQ (theme().getSidePanelTitleJustification (left), juce::Justification::centredRight);
    EXPECT_EQ (theme().getSidePanelTitleJustification (right), juce::Justification::centredLeft);
    EXPECT_TRUE (theme().getSidePanelDismissButtonShape (left).isEmpty());
    EXPECT_EQ (theme().getSidePanelTitleFont (left), theme().baseFont);

    std::unique_ptr<juce::Button> browse (theme().createFilenameComponentBrowseButton ("..."));
    ASSERT_NE (dynamic_cast<juce::TextButton*> (browse.get()), nullptr);
    EXPECT_EQ (browse->getButtonText(), "...");
    EXPECT_EQ (browse->getTooltip(), "click to browse for a different file");
}

// The parameter is the number given to setTheme, and the lambda turns it into the last part of
// each test's name.
INSTANTIATE_TEST_SUITE_P (BothThemes, PanelDrawing, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
