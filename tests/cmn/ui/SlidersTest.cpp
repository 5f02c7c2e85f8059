/*
 * Checks how the standard theme lays out and draws sliders, against exact rectangles and pixels.
 * Each test makes its ScopedTheme first, so that the theme outlives the sliders that use it. The
 * drawing tests call the look-and-feel directly with chosen coordinates and read the result back
 * from a Canvas. The hover, drag and wheel tests put a slider in a TestWindow instead and send
 * events through its peer, since those states come from the framework's own dispatch.
 */
#include "Canvas.h"
#include "PeerInput.h"
#include "cmn/ui/LookAndFeelColours.h"
#include "cmn/ui/SliderParts.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
using kz::test::PeerInput;
using kz::test::ScopedTheme;

// Allows each colour channel to be off by 2, for blended colours whose rounding may differ: 100
// matches 102 but not 103. Alpha is not compared.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs ((int)a.getRed() - (int)b.getRed()) <= 2 && std::abs ((int)a.getGreen() - (int)b.getGreen()) <= 2 &&
           std::abs ((int)a.getBlue() - (int)b.getBlue()) <= 2;
}

// Carries the layout function on the slider object itself, because getSliderLayout is handed
// nothing but the slider.
struct LayoutSlider : juce::Slider, cmn::SliderLayoutHook
{
};

TEST (Sliders, ThumbRadiusAndLayout)
{
    ScopedTheme theme;
    auto& lf = theme.get();

    struct Case
    {
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition box;
        int w, h, boxW, boxH;
        int radius;
        juce::Rectangle<int> textBox, slider;
    };
    // In the first row the box takes the right 80 of 200 pixels, so x is 120, and is centred at y
    // (40 - 20) / 2 = 10. The remaining 120 lose the thumb radius of 10 at both ends, which leaves
    // 100 from x 10. The 12-pixel-high slider has a radius of 8, hence 100 - 16 = 84. In the
    // vertical row the box is cut from 60 to the slider's width of 40.
    const Case cases[] = {
        { juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxRight,
          200,
          40,
          80,
          20,
          10,
          { 120, 10, 80, 20 },
          { 10, 0, 100, 40 } },
        { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox, 100, 12, 80, 20, 8, {}, { 8, 0, 84, 12 } },
        { juce::Slider::LinearVertical,
          juce::Slider::TextBoxBelow,
          40,
          200,
          60,
          20,
          10,
          { 0, 180, 40, 20 },
          { 0, 10, 40, 160 } },
        // A text box wider than the slider leaves it 30 pixels.
        { juce::Slider::LinearHorizontal,
          juce::Slider::TextBoxLeft,
          100,
          20,
          90,
          20,
          10,
          { 0, 0, 70, 20 },
          { 80, 0, 10, 20 } },
        // Bars put the text over the whole slider.
        { juce::Slider::LinearBar,
          juce::Slider::TextBoxRight,
          100,
          20,
          40,
          20,
          10,
          { 0, 0, 100, 20 },
          { 1, 1, 98, 18 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, c.box);
        // The box size is passed for NoTextBox too, where the expected text box is empty all the
        // same.
        slider.setTextBoxStyle (c.box, false, c.boxW, c.boxH);
        slider.setSize (c.w, c.h);
        EXPECT_EQ (lf.getSliderThumbRadius (slider), c.radius) << c.w << "x" << c.h;

        const auto layout = lf.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.w << "x" << c.h << " style " << (int)c.style;
        EXPECT_EQ (layout.sliderBounds, c.slider) << c.w << "x" << c.h << " style " << (int)c.style;
    }
}

TEST (Sliders, ALayoutFunctionDecidesTheLayout)
{
    ScopedTheme theme;
    LayoutSlider slider;
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
    slider.setSize (200, 40);

    // These rectangles match nothing the built-in layout would give for this size, so finding them
    // proves that the function was used and its result left unadjusted.
    slider.layoutFunction = []
    {
        juce::Slider::SliderLayout l;
        l.sliderBounds = { 3, 4, 5, 6 };
        l.textBoxBounds = { 7, 8, 9, 10 };
        return l;
    };
    const auto layout = theme.get().getSliderLayout (slider);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (3, 4, 5, 6));
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (7, 8, 9, 10));

    // An empty function must bring back the built-in layout: x 200 - 80 = 120, y (40 - 20) / 2 =
    // 10.
    slider.layoutFunction = nullptr;
    EXPECT_EQ (theme.get().getSliderLayout (slider).textBoxBounds, juce::Rectangle<int> (120, 10, 80, 20));
}

TEST (Sliders, LinearBarFillsUpToTheValueAndMarksIt)
{
    ScopedTheme theme;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setSize (100, 20);

    Canvas c (100, 20);
    {
        juce::Graphics g (c.image);
        theme.get().drawLinearSlider (g, 0, 0, 100, 20, 40.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
    }

    // With the value at position 40 the fill covers columns 0 to 39. Column 40 holds the value
    // line and is left out of both loops.
    for (int x : { 0, 20, 39 })
        EXPECT_TRUE (c.painted (x, 10)) << x;
    for (int x : { 41, 70, 99 })
        EXPECT_FALSE (c.painted (x, 10)) << x;

    // Lighter at the top than at the bottom; the value line darker than the fill.
    EXPECT_GT (c.at (20, 1).getBrightness(), c.at (20, 18).getBrightness());
    // Both pixels are in row 10, so the vertical shading cannot account for the difference.
    EXPECT_LT (c.at (40, 10).getBrightness(), c.at (39, 10).getBrightness());
}

TEST (Sliders, LinearTrackAndFlatThumbNoBackground)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (100, 12);

    Canvas c (100, 12);
    {
        juce::Graphics g (c.image);
        lf.drawLinearSlider (g, 0, 0, 100, 12, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
    }

    // Track: rows 5 and 6; the thumb: 6 wide (47..52) and 12 high.
    EXPECT_FALSE (c.painted (10, 2));
    // The colours are compared exactly, which works because the track covers whole pixel rows and
    // has no blended edges.
    EXPECT_EQ (c.at (10, 5), lf.outlineColour.contrasting (0.2f));
    EXPECT_EQ (c.at (10, 6), lf.outlineColour.contrasting (0.2f));
    EXPECT_FALSE (c.painted (10, 7));
    EXPECT_EQ (c.at (49, 3), lf.faceColour);
    EXPECT_TRUE (c.painted (47, 0));
    EXPECT_TRUE (c.painted (52, 11));
    // Row 2 is clear of the track, so paint in columns 46 or 54 could only come from a thumb that
    // is too wide.
    EXPECT_FALSE (c.painted (46, 2));
    EXPECT_FALSE (c.painted (54, 2));
}

TEST (Sliders, ThumbColoursWhileHoveredAndDragged)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    kz::test::TestWindow window (240, 60);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    slider.setBounds (10, 10, 200, 20);
    window.addAndMakeVisible (slider);

    // Draws the thumb afresh at the fixed position 100, whatever the slider's value. Only the
    // hovered, dragged and enabled states are taken from the slider, so the calls differ in colour
    // alone. The first pixel is the fill, the second the outline at the top edge.
    auto thumb = [&]
    {
        Canvas c (200, 20);
        juce::Graphics g (c.image);
        lf.drawLinearSliderThumb (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        return std::pair{ c.at (100, 10), c.at (100, 0) }; // thumb (96, 0, 8, 20)
    };

    PeerInput mouse;
    // Parks the pointer outside the slider, which spans x 10 to 209 and y 10 to 29, so that the
    // first reading is of a thumb at rest.
    mouse.move (window, { 230, 50 });
    EXPECT_EQ (thumb().first, lf.faceColour);

    mouse.move (slider, { 100, 10 });
    ASSERT_TRUE (slider.isMouseOver());
    auto [fill, outline] = thumb();
    EXPECT_EQ (fill, lf.highlightColour);
    // The outline is translucent and lies over the fill, so the expected colour is a blend and is
    // compared with near.
    EXPECT_TRUE (near (outline, lf.highlightColour.overlaidWith (cmn::colours::alphaOf (lf.borderColour, 0.8f))));

    mouse.press (slider, { 100, 10 });
    // Index 0 is the slider's main thumb; JUCE gives -1 when none is held. Without a drag under
    // way the next colours would prove nothing.
    ASSERT_EQ (slider.getThumbBeingDragged(), 0);
    std::tie (fill, outline) = thumb();
    EXPECT_EQ (fill, lf.selectedColour);
    EXPECT_TRUE (near (outline, lf.selectedColour.overlaidWith (lf.accentColour.withAlpha ((juce::uint8)0x7F))));
    mouse.release (slider, { 100, 10 });

    slider.setEnabled (false);
    // The pointer is still over the slider, yet a disabled thumb is expected in the face colour at
    // half alpha, not the highlight. The 1 by 1 canvas supplies the unpainted background for the
    // blend.
    EXPECT_EQ (thumb().first, Canvas (1, 1).at (0, 0).overlaidWith (cmn::colours::alphaTimes (lf.faceColour, 0.5f)));
}

TEST (Sliders, SmallRotaryIsARingAndALine)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
    slider.setSize (28, 28);

    // Radius 12: ring of diameter 19.2 and the pointer line; the large style's outline arc
    // (outlineColour) never appears.
    Canvas c (28, 28);
    {
        juce::Graphics g (c.image);
        // A proportion of 0.5 between -2.5 and 2.5 gives angle 0, so the pointer line runs
        // straight up from the centre (14, 14) through (14, 10). The ring's radius is 9.6, which
        // puts its left edge at x 4.4, inside pixel 4.
        lf.drawRotarySlider (g, 0, 0, 28, 28, 0.5f, -2.5f, 2.5f, slider);
    }
    EXPECT_TRUE (c.painted (14, 10)) << "pointer line from the centre";
    EXPECT_TRUE (c.painted (14 - 10, 14)) << "ring";
    EXPECT_FALSE (c.painted (1, 1));
    // ASSERT stops at the first wrong pixel instead of reporting up to 784 of them.
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x)
            ASSERT_NE (c.at (x, y), lf.outlineColour) << x << "," << y;
}

TEST (Sliders, TextBoxIgnoresTheWheelAndShowsAnIBeam)
{
    ScopedTheme theme;
    kz::test::TestWindow window (260, 60);

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 80, 20);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (50.0);
    slider.setBounds (10, 10, 240, 40);
    window.addAndMakeVisible (slider);

    juce::Label* box = nullptr;
    // The text box is found by its class among the slider's children, as juce::Slider has no
    // accessor for it.
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<cmn::BaseLookAndFeel::SliderLabelComp*> (child))
            box = l;
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    bool self = false, children = false;
    box->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // The window is the peer's own component, so a position in the window is also one in the peer.
    // The pointer is moved there first, to agree with the position the event carries.
    auto wheelAt = [&] (juce::Component& c, juce::Point<int> p)
    {
        const auto inPeer = window.getLocalPoint (&c, p).toFloat();
        juce::Desktop::setMousePosition (window.localPointToGlobal (inPeer.toInt()));
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, inPeer, juce::Time::currentTimeMillis(),
                                wheel);
        kz::test::pump (10);
    };

    wheelAt (*box, box->getLocalBounds().getCentre());
    EXPECT_EQ (slider.getValue(), 50.0);

    // The same wheel over the track moves the value.
    wheelAt (slider, { 60, 20 });
    // This also shows that such a wheel event does reach the slider, so the unchanged value above
    // was not just a lost event. The box starts at x 240 - 80 = 160, well right of 60.
    EXPECT_NE (slider.getValue(), 50.0);
}

TEST (Sliders, TextBoxOutlineAndText)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    cmn::BaseLookAndFeel::SliderLabelComp box;
    box.setText ("88", juce::dontSendNotification);
    box.setSize (60, 24);

    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (0, 12), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (30, 0), lf.outlineColour);
    int ink = 0;
    // Counts pixels with any alpha inside the outline, so the soft edges of the glyphs count as
    // well.
    for (int x = 2; x < 58; ++x)
        for (int y = 2; y < 22; ++y)
            ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (ink, 10);
}
} // namespace
