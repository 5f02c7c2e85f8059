#include "Canvas.h"
#include "cmn/ui/DrawUtils.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour backdrop = kz::test::canvasBackdrop;
using kz::test::Canvas;

/** Colours match when each channel is within the tolerance (antialiasing and gradients). */
/** Colours equal within a tolerance in every channel, alpha included. */
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return kz::test::coloursNear (actual, expected, tolerance);
}

/** Makes the theme the default look-and-feel for the test's lifetime. */
struct DefaultTheme
{
    explicit DefaultTheme (cmn::BaseLookAndFeel& theme) { juce::LookAndFeel::setDefaultLookAndFeel (&theme); }
    ~DefaultTheme() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

//==============================================================================
TEST (ButtonFace, StandAloneButtonsHaveSquareCornersConnectedOnesRoundFreeCorners)
{
    cmn::StandardLookAndFeel theme;
    juce::TextButton button ("OK");
    button.setSize (60, 24);

    {
        Canvas c (60, 24);
        juce::Graphics g (c.image);
        theme.drawButtonFace (g, button, true, false, false, {});

        for (auto [x, y] : { std::pair (0, 0), { 59, 0 }, { 0, 23 }, { 59, 23 } })
            EXPECT_TRUE (c.painted (x, y)) << x << "," << y;
    }

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    Canvas c (60, 24);
    juce::Graphics g (c.image);
    theme.drawButtonFace (g, button, true, false, false, {});

    EXPECT_TRUE (c.painted (0, 0));
    EXPECT_TRUE (c.painted (0, 23));
    EXPECT_FALSE (c.painted (59, 0));
    EXPECT_FALSE (c.painted (59, 23));
    EXPECT_TRUE (c.painted (59, 12));
}

TEST (ButtonFace, ToggledButtonsTakeTheAccentOrACustomColourFlat)
{
    cmn::StandardLookAndFeel theme;
    juce::TextButton button;
    button.setSize (40, 40);
    button.setToggleState (true, juce::dontSendNotification);

    Canvas shaded (40, 40);
    {
        juce::Graphics g (shaded.image);
        theme.drawButtonFace (g, button, false, false, false, juce::Colour (0x00123456));
    }
    // Shaded from a lighter top to the accent itself at the bottom.
    EXPECT_TRUE (near (shaded.at (20, 39), theme.accentColour, 8));
    EXPECT_GT (shaded.at (20, 0).getBrightness(), shaded.at (20, 39).getBrightness());

    Canvas custom (40, 40);
    {
        juce::Graphics g (custom.image);
        theme.drawButtonFace (g, button, true, false, false, juce::Colour (0xFF884422));
    }
    EXPECT_EQ (custom.at (20, 0), juce::Colour (0xFF884422));
    EXPECT_EQ (custom.at (20, 20), juce::Colour (0xFF884422));
    EXPECT_EQ (custom.at (0, 20), juce::Colour (0xFF884422)); // the border too
}

TEST (ButtonFace, ButtonColoursFollowTheState)
{
    cmn::StandardLookAndFeel theme;
    juce::Colour fill, border;

    theme.getButtonColours (true, false, false, false, false, fill, border);
    EXPECT_EQ (fill, theme.faceColour);
    EXPECT_EQ (border, theme.borderColour.withAlpha ((juce::uint8)0xCC));

    theme.getButtonColours (true, false, false, true, true, fill, border);
    EXPECT_EQ (fill, theme.selectedColour);

    theme.getButtonColours (false, false, false, false, true, fill, border);
    EXPECT_EQ (fill, theme.faceColour.withAlpha ((juce::uint8)0x80));
    EXPECT_EQ (border, theme.borderColour.withAlpha ((juce::uint8)0x33));

    // A focused button's border is the accent at alpha 0x7F, toggled or not.
    for (bool toggled : { false, true })
    {
        theme.getButtonColours (true, toggled, true, false, false, fill, border);
        EXPECT_EQ (border, theme.accentColour.withAlpha ((juce::uint8)0x7F));
    }

    theme.getButtonColours (true, true, false, false, false, fill, border);
    EXPECT_EQ (fill, theme.accentColour);
    EXPECT_EQ (border, juce::Colour (0xCC0060ACu));
}

TEST (ButtonCaption, NothingIsDrawnWhenTheIndentsLeaveNoWidth)
{
    cmn::StandardLookAndFeel theme;
    juce::TextButton button ("Caption");
    button.setSize (8, 30);

    Canvas c (8, 30);
    juce::Graphics g (c.image);
    theme.drawButtonCaption (g, button, 8, juce::Justification::centred);

    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_FALSE (c.painted (x, y));
}

//==============================================================================
TEST (Switch, TrackAndKnobGeometryAtHeight40)
{
    cmn::StandardLookAndFeel theme;
    juce::ToggleButton button;
    button.setSize (120, 40);

    // Track 60 x 20 at x = 120 - 69 = 51, y = 10; corner 9; the knob a 20-pixel square.
    for (bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        button.setToggleState (on, juce::dontSendNotification);
        Canvas c (120, 40);
        juce::Graphics g (c.image);
        theme.drawSwitch (g, button, false, false, true, false);

        EXPECT_FALSE (c.painted (49, 20));
        EXPECT_TRUE (c.painted (53, 20));
        EXPECT_FALSE (c.painted (81, 8));
        EXPECT_TRUE (c.painted (81, 12));
        EXPECT_TRUE (c.painted (81, 28));
        EXPECT_FALSE (c.painted (81, 31));
        EXPECT_TRUE (c.painted (109, 20));
        EXPECT_FALSE (c.painted (113, 20));
        // The rounded corners leave the track's bounding corners empty.
        EXPECT_FALSE (c.painted (51, 10));

        // The knob sits at the left end when off, at the right end when on; the track between
        // is the accent when on.
        const auto knob = c.at (on ? 101 : 61, 20);
        const auto track = c.at (on ? 61 : 101, 20);
        EXPECT_NE (knob, track);

        if (on)
            EXPECT_GT (track.getSaturation(), 0.5f);
        else
            EXPECT_LT (track.getSaturation(), 0.1f);
    }
}

TEST (Switch, HeightZeroDrawsNothingNotEvenTheCaption)
{
    cmn::StandardLookAndFeel theme;
    juce::ToggleButton button ("Caption");
    button.setSize (120, 0);

    Canvas c (120, 40);
    juce::Graphics g (c.image);
    theme.drawSwitch (g, button, false, false, true, false);

    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_FALSE (c.painted (x, y));
}

TEST (Switch, WarningColourWhenOn)
{
    cmn::StandardLookAndFeel theme;
    juce::ToggleButton button;
    button.setSize (120, 40);
    button.setToggleState (true, juce::dontSendNotification);

    Canvas c (120, 40);
    juce::Graphics g (c.image);
    theme.drawSwitch (g, button, false, false, true, true);

    const auto track = c.at (61, 29);
    EXPECT_GT (track.getRed(), track.getBlue() + 40);
}

//==============================================================================
TEST (LevelBar, BelowThresholdFullAndOverloaded)
{
    cmn::StandardLookAndFeel theme;
    const auto red = juce::Colour (0xFFFF0000);

    struct Case
    {
        const char* name;
        double level;
        bool overloaded;
        std::vector<std::pair<int, int>> progressPixels, redPixels, emptyPixels;
    };

    // A horizontal bar (0, 0, 100, 10): the inner length is x = 1 .. 98.
    const Case cases[] = {
        { "0.004 draws no bar", 0.004, false, {}, {}, { { 1, 5 }, { 50, 5 }, { 98, 5 } } },
        { "1.0 fills the inner length",
          1.0,
          false,
          { { 1, 1 }, { 50, 5 }, { 98, 8 } },
          {},
          { { 0, 5 }, { 99, 5 }, { 50, 9 } } },
        { "overload marks the far end", 0.5, true, { { 1, 5 } }, { { 96, 5 }, { 98, 5 } }, { { 99, 5 }, { 90, 5 } } },
    };

    for (auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        Canvas c (100, 10);
        juce::Graphics g (c.image);
        theme.drawLevelBar (g, 0, 0, 100, 10, k.level, k.overloaded);

        for (auto [x, y] : k.progressPixels)
            EXPECT_EQ (c.at (x, y), theme.progressColour) << x << "," << y;

        for (auto [x, y] : k.redPixels)
            EXPECT_EQ (c.at (x, y), red) << x << "," << y;

        for (auto [x, y] : k.emptyPixels)
            EXPECT_FALSE (c.painted (x, y)) << x << "," << y;
    }

    // Level 0.5 is shaped to 0.5^(1/1.2) = 0.561 of the length.
    Canvas c (100, 10);
    juce::Graphics g (c.image);
    theme.drawLevelBar (g, 0, 0, 100, 10, 0.5, false);
    EXPECT_TRUE (c.painted (54, 5));
    EXPECT_FALSE (c.painted (57, 5));
}

//==============================================================================
TEST (PanelBackground, DarkShadingIgnoresTheColourIndexForTheFarColour)
{
    cmn::DarkGrayLookAndFeel theme;

    auto farPixel = [&theme] (juce::uint8 index)
    {
        Canvas c (50, 50);
        juce::Graphics g (c.image);
        theme.fillPanelBackground (g, { 0, 0, 50, 50 }, false, true, index);
        return c.at (25, 49);
    };

    EXPECT_EQ (farPixel (0), farPixel (1));
    EXPECT_TRUE (near (farPixel (0), juce::Colour (0xFF161616), 2)); // 0x20 x 1/1.4, truncated
}

//==============================================================================
TEST (BusySpinner, ArcAngles)
{
    struct Case
    {
        juce::uint32 t;
        float start, end, rotation;
    };

    const float pi = juce::MathConstants<float>::pi;
    const Case cases[] = {
        { 0, 0.0f, 135.0f, 0.0f },
        { 1800, 180.0f, 517.5f, 1.125f * pi },
        // Growing, but still held at the shortest arc; then grown past it.
        { 1200, 120.0f, 255.0f, 120.0f / 360.0f * 2.25f * pi },
        { 1500, 150.0f, 382.5f, 150.0f / 360.0f * 2.25f * pi },
        // One step before the pattern wraps: the arc is held at its shortest.
        { 3590, 672.25f, 807.25f, 359.0f / 360.0f * 2.25f * pi },
        { 3600, 0.0f, 135.0f, 0.0f },
    };

    for (auto& k : cases)
    {
        SCOPED_TRACE (k.t);
        const auto arc = cmn::DrawUtils::getSpinnerArc (k.t);
        EXPECT_NEAR (arc.startDegrees, k.start, 0.01f);
        EXPECT_NEAR (arc.endDegrees, k.end, 0.01f);
        EXPECT_NEAR (arc.rotation, k.rotation, 0.0001f);
    }
}

TEST (BusySpinner, DrawsTheArcWhereTheTimeSays)
{
    cmn::StandardLookAndFeel theme;
    DefaultTheme asDefault (theme);

    // A 104-pixel square: a spinner of side 100 centred at (52, 52), radius 50, 4 pixels wide.
    auto draw = [] (juce::uint32 t, juce::Colour circle)
    {
        Canvas c (104, 104);
        juce::Graphics g (c.image);
        cmn::DrawUtils::drawBusySpinner (g, { 0, 0, 104, 104 }, circle, t);
        return c;
    };

    auto onCircle = [] (float degrees)
    {
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
        return std::pair ((int)std::lround (52.0 + 50.0 * std::sin (a)), (int)std::lround (52.0 - 50.0 * std::cos (a)));
    };

    const auto none = juce::Colours::transparentBlack;

    {
        // t = 0: from twelve o'clock clockwise to 135 degrees, not rotated.
        auto c = draw (0, none);
        for (float d : { 10.0f, 90.0f, 125.0f })
            EXPECT_EQ (c.at (onCircle (d).first, onCircle (d).second), theme.progressColour) << d;
        for (float d : { 180.0f, 270.0f, 340.0f })
            EXPECT_FALSE (c.painted (onCircle (d).first, onCircle (d).second)) << d;
    }

    {
        // t = 1800: 180 to 517.5 degrees turned by 202.5 degrees: everything but 0 to 22.5.
        auto c = draw (1800, none);
        for (float d : { 45.0f, 90.0f, 180.0f, 270.0f, 340.0f })
            EXPECT_EQ (c.at (onCircle (d).first, onCircle (d).second), theme.progressColour) << d;
        EXPECT_FALSE (c.painted (onCircle (11.0f).first, onCircle (11.0f).second));
    }

    {
        // An opaque circle colour draws the full circle under the arc.
        auto c = draw (0, juce::Colours::blue);
        EXPECT_EQ (c.at (onCircle (270.0f).first, onCircle (270.0f).second), juce::Colours::blue);
        EXPECT_EQ (c.at (onCircle (90.0f).first, onCircle (90.0f).second), theme.progressColour);
    }
}

TEST (BusySpinner, TinyAreasDrawNothing)
{
    cmn::StandardLookAndFeel theme;
    DefaultTheme asDefault (theme);

    for (auto area : { juce::Rectangle<int> (0, 0, 4, 40), juce::Rectangle<int> (0, 0, 40, 4) })
    {
        Canvas c (40, 40);
        juce::Graphics g (c.image);
        cmn::DrawUtils::drawBusySpinner (g, area, juce::Colours::blue, 0);

        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_FALSE (c.painted (x, y));
    }
}

TEST (SpinningWaitAnimation, TheBrightestBarTurnsWithTime)
{
    cmn::StandardLookAndFeel theme;

    // Bar i points at i x 30 degrees clockwise from three o'clock; at step s its alpha is
    // ((i + s) mod 12 + 1) / 12, so the brightest bar is the one where (i + s) mod 12 = 11.
    auto alphaAt = [&theme] (juce::uint32 t, int bar)
    {
        Canvas c (100, 100);
        juce::Graphics g (c.image);
        theme.drawSpinningWaitAnimation (g, juce::Colours::black, 0, 0, 100, 100, t);
        const float a = (float)bar * juce::MathConstants<float>::pi / 6.0f;
        const auto p = c.at (50 + (int)std::lround (32.0 * std::cos (a)), 50 + (int)std::lround (32.0 * std::sin (a)));
        return 255 - p.getGreen(); // black over the green backdrop
    };

    // t = 0: step 12, the brightest bar is 11; t = 100: step 11, bar 0.
    EXPECT_GT (alphaAt (0, 11), alphaAt (0, 0));
    EXPECT_GT (alphaAt (100, 0), alphaAt (100, 11));
}
} // namespace
