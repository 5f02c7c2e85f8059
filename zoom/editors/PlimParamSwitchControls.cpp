/*
 * Paints the switches of effect parameters and effects, either from embedded two-frame pictures or
 * as theme-coloured drawings. Controls share each picture through a use count: constructors
 * acquire it, destructors release it, and painting only reads it. The counts are plain integers
 * without locking, so controls must be created and destroyed on one thread. The look flags are
 * read at each paint, which picks the bitmap or the drawn path from them.
 */
#include "zoom/editors/PlimParamSwitchControls.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"

namespace
{
/** An embedded picture loaded with its first user and released with its last. */
struct SharedPicture
{
    explicit SharedPicture (int id)
        : resourceId (id)
    {
    }

    void acquire()
    {
        // The old count is tested, so only the first user loads the picture and later ones just
        // add to the count.
        if (users++ == 0)
            cmn::BinResManager::getImage (image, resourceId);
    }

    void release()
    {
        // Each release must pair with one acquire. A surplus one would take the count to -1, and
        // the next acquire would then load nothing.
        if (--users == 0)
            image = {};
    }

    const int resourceId;
    int users = 0;
    juce::Image image;
};

SharedPicture& offOnSwitchPicture()
{
    static SharedPicture picture (58);
    return picture;
}

SharedPicture& twoWaySwitchPicture()
{
    static SharedPicture picture (59);
    return picture;
}

SharedPicture& effectSwitchPicture()
{
    static SharedPicture picture (57);
    return picture;
}

/** Draws the upper (on) or lower (off) half of a two-frame picture fitted into the area. */
void drawHalf (juce::Graphics& g, const juce::Image& image, bool on, juce::Rectangle<int> area)
{
    if (! image.isValid())
        return;

    // Integer division: a height of 41 gives frames of 20 rows and leaves the last row unused.
    const int half = image.getHeight() / 2;
    PlimDrawUtils::drawImageFitted (g, image.getClippedImage ({ 0, on ? 0 : half, image.getWidth(), half }), area);
}

juce::Colour withFactors (juce::Colour c, float saturation, float opacity)
{
    // The cap matters for factors above 1: a saturation of 0.8 times 1.3 would be 1.04.
    return c.withSaturation (juce::jmin (1.0f, c.getSaturation() * saturation)).withMultipliedAlpha (opacity);
}
} // namespace

//==============================================================================
PlimParamBoolControl::PlimParamBoolControl()
    : juce::ToggleButton (juce::String())
{
    // Both pictures are held because offOn can change after construction, and painting may then
    // need either.
    offOnSwitchPicture().acquire();
    twoWaySwitchPicture().acquire();
}

PlimParamBoolControl::~PlimParamBoolControl()
{
    offOnSwitchPicture().release();
    twoWaySwitchPicture().release();
}

void PlimParamBoolControl::colourChanged() { repaint(); }

void PlimParamBoolControl::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (flatLook)
    {
        paintFlat (g, highlighted, down);
        return;
    }

    drawHalf (g, (offOn ? offOnSwitchPicture() : twoWaySwitchPicture()).image, getToggleState(), getLocalBounds());

    // The picture has no focused state of its own.
    if (hasKeyboardFocus (false))
        cmn::getDefaultTheme().drawKeyboardFocusFrame (g, getLocalBounds());
}

void PlimParamBoolControl::paintFlat (juce::Graphics& g, bool highlighted, bool down)
{
    auto& theme = cmn::getDefaultTheme();
    const auto W = (float)getWidth(), H = (float)getHeight();
    const bool on = getToggleState();
    const bool lit = on || ! offOn;
    // Focus shows here as stronger colour, not as the frame drawn round the bitmap.
    const auto saturation = hasKeyboardFocus (true) ? 1.3f : 0.9f;
    const auto opacity = isEnabled() ? 0.9f : 0.5f;

    auto track = withFactors (lit ? theme.accentColour : theme.windowBackgroundColour, saturation, opacity);

    if (down)
        track = track.overlaidWith (track.contrasting().withAlpha (0.2f));
    else if (highlighted)
        track = track.overlaidWith (track.contrasting().withAlpha (0.1f));

    const auto thumb = withFactors (theme.panelColour, saturation, opacity);
    // The track leaves half the height free at each end and a sixth above and below. At 60 by 24
    // it is 36 by 16, placed at (12, 4).
    const auto tw = juce::jmax (0.0f, W - H);
    const auto th = juce::jmax (0.0f, H - H / 3.0f);

    // A control no wider than it is high has no room for a track and draws nothing.
    if (tw <= 0.0f || th <= 0.0f)
        return;

    const juce::Rectangle<float> trackArea (H / 2.0f, H / 6.0f, tw, th);
    const auto corner = juce::jmin (15.0f, 0.45f * juce::jmin (tw, th));
    const auto lt = 0.1f * corner;
    const auto inset = offOn ? 0.0f : 1.25f;
    // In the 60 by 24 case the thumb's left edge is at 12 when off and 32 when on, flush with the
    // track ends. A two-way switch insets it to 13.25 and 30.75.
    const juce::Rectangle<float> thumbArea (on ? H / 2.0f + tw - th - inset : H / 2.0f + inset, H / 6.0f, th, th);

    if (lit)
    {
        // Keeps five ninths of each channel's distance to white, so 155 becomes 199.
        auto light = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - (float)c) * 0.5555556f); };
        const juce::Colour top (light (track.getRed()), light (track.getGreen()), light (track.getBlue()),
                                track.getAlpha());
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, track, 0.0f, th, false));
    }
    else
        g.setColour (theme.windowBackgroundColour);

    g.fillRoundedRectangle (trackArea, corner);

    if (! on)
    {
        g.setColour (theme.outlineColour);
        g.drawRoundedRectangle (trackArea, corner, lt);
    }

    g.setColour (thumb);
    g.fillRoundedRectangle (thumbArea, corner);
    g.setColour (theme.outlineColour);
    g.drawRoundedRectangle (thumbArea, corner, lt);
}

//==============================================================================
PlimParamEnumControl::PlimParamEnumControl() = default;

void PlimParamEnumControl::paint (juce::Graphics& g) { cmn::AppComboBox::paint (g); }

//==============================================================================
PlimOnOffButton::PlimOnOffButton()
    : cmn::SwitchButton (juce::String())
{
    // The fitted picture may not cover the whole button, so the parent has to paint behind it.
    setOpaque (false);
    effectSwitchPicture().acquire();
}

PlimOnOffButton::~PlimOnOffButton() { effectSwitchPicture().release(); }

void PlimOnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (switchLook)
        cmn::getDefaultTheme().drawSwitch (g, *this, highlighted, down, captionOnLeft, true);
    else
        drawHalf (g, effectSwitchPicture().image, getToggleState(), getLocalBounds());

    // The picture has no focused state of its own.
    if (! switchLook && hasKeyboardFocus (false))
        cmn::getDefaultTheme().drawKeyboardFocusFrame (g, getLocalBounds());
}
