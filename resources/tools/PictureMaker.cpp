/*
 * Paints the program's pictures in code and writes them as PNG files into one folder. The helper
 * functions each build an image in memory: control strips with their frames stacked vertically,
 * small symbols, a banner, pedals drawn from a short description, and pictures of the setup steps.
 * writeAll() collects them with the guide pictures in one list of names and images, then encodes
 * each and writes it only if its bytes differ from the file on disk. That comparison works because
 * the drawing uses no random or time-dependent values.
 */
#include "PictureMaker.h"

#include "GuidePictures.h"

#include <cmath>
#include <functional>

namespace
{
// GuidePictures.cpp holds its own copies of these three colours and of font(). Change both places
// to keep the pictures alike.
const juce::Colour accent (0xFF0078D7);
const juce::Colour ink (0xFF202020);
const juce::Colour paper (0xFFF2F2F2);

// Uses the machine's default sans-serif face, so pictures with text may differ in their bytes
// between machines and be rewritten there.
juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

//==============================================================================
void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, float value)
{
    const auto start = juce::MathConstants<float>::pi * -0.75f;
    const auto end = juce::MathConstants<float>::pi * 0.75f;
    // Angles count clockwise from the top: 0 gives -135 degrees, 0.5 gives 0 and 1 gives +135,
    // which leaves the open quarter at the bottom.
    const auto angle = start + value * (end - start);
    const auto centre = area.getCentre();
    // The 3 pixel inset leaves room for half the stroke and its round ends, so the arc is not cut
    // off at the frame's edge.
    const auto radius = area.getWidth() * 0.5f - 3.0f;

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, end, true);
    g.setColour (juce::Colour (0xFF9A9A9A));
    g.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // At 0 the arc has no length, so nothing blue is drawn and the track stays grey all round.
    if (value > 0.0f)
    {
        juce::Path done;
        done.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, start, angle, true);
        g.setColour (accent);
        g.strokePath (done, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // For a frame of 53 pixels the body is 37 across. Its edge lies 18.5 from the centre and the
    // ring starts at 22, so a narrow gap separates them.
    const auto body = area.reduced (8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF5A5A5A), body.getX(), body.getY(),
                                             juce::Colour (0xFF262626), body.getRight(), body.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xFF141414));
    g.drawEllipse (body, 1.0f);

    const auto inner = body.getWidth() * 0.5f;
    // Runs from a quarter of the body's radius to 2.5 pixels before its edge, for example from 4.6
    // to 16 in a 53 pixel frame.
    juce::Line<float> pointer (centre.getPointOnCircumference (inner * 0.25f, angle),
                               centre.getPointOnCircumference (inner - 2.5f, angle));
    g.setColour (juce::Colours::white);
    g.drawLine (pointer, 3.0f);
}

// One image of 53 x 6731 pixels with the frames from top to bottom, smallest value first. A user
// of the strip finds frame i at y = 53 * i.
juce::Image knobStrip()
{
    // An odd count gives the middle position a frame of its own: 63 / 126 is exactly 0.5.
    constexpr int side = 53, frames = 127;
    juce::Image image (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (image);

    for (int i = 0; i < frames; ++i)
        drawKnob (g, juce::Rectangle<float> (0.0f, (float)(i * side), (float)side, (float)side),
                  (float)i / (float)(frames - 1));

    return image;
}

// Both states share size, position and outline, so swapping one image for the other does not make
// the lamp jump.
juce::Image mark (bool on)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> led (3.0f, 3.0f, 14.0f, 14.0f);

    if (on)
    {
        // A radial gradient whose bright centre (8, 7) lies up and left of the lamp's middle (10,
        // 10), which makes it look like a lit dome.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFF8A80), 8.0f, 7.0f, juce::Colour (0xFFD81B10),
                                                 17.0f, 17.0f, true));
        g.fillEllipse (led);
    }
    else
    {
        g.setColour (juce::Colour (0xFF5C2320));
        g.fillEllipse (led);
    }

    g.setColour (juce::Colour (0xFF1A1A1A));
    g.drawEllipse (led, 1.2f);
    return image;
}

/** A footswitch-like button: "on" frame above "off" frame. */
juce::Image effectSwitch()
{
    juce::Image image (juce::Image::ARGB, 40, 60, true);
    juce::Graphics g (image);

    for (int frame = 0; frame < 2; ++frame)
    {
        // Frame 0 is the upper one. Swapping the order would show the switch reversed wherever the
        // strip is used.
        const bool on = frame == 0;
        const juce::Rectangle<float> cell (0.0f, frame * 30.0f, 40.0f, 30.0f);
        const auto cap = cell.reduced (4.0f, 3.0f);
        g.setColour (juce::Colour (0xFF2A2A2A));
        g.fillRoundedRectangle (cap, 5.0f);
        g.setColour (on ? juce::Colour (0xFF3DDC5A) : juce::Colour (0xFF5A5A5A));
        // withY and withHeight replace the vertical result of reduced(), so only its 4 pixel side
        // inset counts: the light is 24 wide and 5 high, 4 pixels below the top of the cap.
        g.fillRoundedRectangle (cap.reduced (4.0f, 8.0f).withY (cap.getY() + 4.0f).withHeight (5.0f), 2.0f);
        g.setColour (juce::Colour (0xFFB8B8B8));
        g.fillEllipse (cap.getCentreX() - 6.0f, cap.getY() + 12.0f, 12.0f, 12.0f);
    }

    return image;
}

/** Two frames of 194 x 50: the "on" frame above the "off" frame. */
juce::Image parameterSwitch (bool labelled)
{
    juce::Image image (juce::Image::ARGB, 194, 100, true);
    juce::Graphics g (image);

    for (int frame = 0; frame < 2; ++frame)
    {
        const bool on = frame == 0;
        // Centred in its 194 x 50 frame, with 27 pixels free at the sides and 7 above and below.
        // The corner radius of 18 is half the height, which rounds the ends fully.
        const juce::Rectangle<float> track (27.0f, frame * 50.0f + 7.0f, 140.0f, 36.0f);
        // Only the labelled switch turns blue. In the two-way kind both positions are equal
        // choices, so neither is coloured as active.
        g.setColour (on ? (labelled ? accent : juce::Colour (0xFF6A6A6A)) : juce::Colour (0xFF6A6A6A));
        g.fillRoundedRectangle (track, 18.0f);
        // Keeps 2 pixels of track around the knob at either end: 34 is its width of 32 plus that
        // margin.
        const auto knob = juce::Rectangle<float> (on ? track.getRight() - 34.0f : track.getX() + 2.0f,
                                                  track.getY() + 2.0f, 32.0f, 32.0f);
        g.setColour (juce::Colours::white);
        g.fillEllipse (knob);

        g.setFont (font (16.0f, true));
        if (labelled)
            g.drawText (on ? "ON" : "OFF", on ? track.withTrimmedRight (36.0f) : track.withTrimmedLeft (36.0f),
                        juce::Justification::centred);
        else
            g.drawText (on ? "B" : "A", on ? track.withTrimmedRight (36.0f) : track.withTrimmedLeft (36.0f),
                        juce::Justification::centred);
    }

    return image;
}

juce::Image appPicture()
{
    juce::Image image (juce::Image::ARGB, 128, 128, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> tile (4.0f, 4.0f, 120.0f, 120.0f);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xFF2F8FE5), 0.0f, 0.0f, juce::Colour (0xFF123A6B), 128.0f, 128.0f, false));
    g.fillRoundedRectangle (tile, 24.0f);
    // Centred across the tile (30 + 34 = 64). The value 0.7 turns the pointer 54 degrees to the
    // right, and the letters go below the knob's body.
    drawKnob (g, { 30.0f, 18.0f, 68.0f, 68.0f }, 0.7f);
    g.setColour (juce::Colours::white);
    g.setFont (font (30.0f, true));
    g.drawText ("KZ", juce::Rectangle<float> (4.0f, 84.0f, 120.0f, 34.0f), juce::Justification::centred);
    return image;
}

juce::Image avatar()
{
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFFD0D4D9));
    g.fillEllipse (0.0f, 0.0f, 96.0f, 96.0f);
    g.setColour (juce::Colour (0xFF8A939C));
    g.fillEllipse (30.0f, 16.0f, 36.0f, 36.0f);
    juce::Path shoulders;
    // The upper half of an ellipse around the bottom edge of the image, from 9 o'clock over the
    // top to 3 o'clock. It peaks at y 60, below the head, which ends at 52.
    shoulders.addCentredArc (48.0f, 96.0f, 34.0f, 36.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi, true);
    shoulders.closeSubPath();
    g.reduceClipRegion (juce::Rectangle<int> (0, 0, 96, 96));
    juce::Path circle;
    circle.addEllipse (0.0f, 0.0f, 96.0f, 96.0f);
    // The shoulders are wider than the disc near the bottom, so without this clip their corners
    // would stick out of it. The clip stays on g, so anything not meant to be cut has to be drawn
    // before.
    g.reduceClipRegion (circle);
    // Still uses the darker grey set for the head.
    g.fillPath (shoulders);
    return image;
}

// 0 draws a fading wave on green; any other number draws the bars on purple.
juce::Image promotion (int which)
{
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    juce::Graphics g (image);
    g.setColour (which == 0 ? juce::Colour (0xFF3C9A5F) : juce::Colour (0xFF8E4FC2));
    g.fillRoundedRectangle (4.0f, 4.0f, 88.0f, 88.0f, 18.0f);
    g.setColour (juce::Colours::white);

    if (which == 0)
    {
        juce::Path wave;
        wave.startNewSubPath (14.0f, 48.0f);
        for (int x = 14; x <= 82; ++x)
            wave.lineTo ((float)x,
                         48.0f - 22.0f * std::sin ((float)(x - 14) / 68.0f * 4.0f * juce::MathConstants<float>::pi) *
                                     std::exp (-(float)(x - 14) / 60.0f));
        g.strokePath (wave, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        for (int i = 0; i < 5; ++i)
        {
            // The remainder yields 0, 2, 4, 1, 3, hence heights 14, 34, 54, 24, 44: an uneven look
            // that is the same on each run. The bars all stand on y 72.
            const float h = 14.0f + 10.0f * (float)((i * 7) % 5);
            g.fillRoundedRectangle (18.0f + i * 13.0f, 72.0f - h, 8.0f, h, 3.0f);
        }
    }

    return image;
}

juce::Image banner()
{
    // A backdrop without words: the welcome view writes the name over it.
    const int w = 1600, h = 260;
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF123A6B), 0.0f, 0.0f, juce::Colour (0xFF2F8FE5), (float)w,
                                             (float)h, false));
    g.fillRect (image.getBounds());

    // Strings across the strip, and a row of knobs under them.
    for (int i = 0; i < 6; ++i)
    {
        juce::Path wave;
        // The six strings lie 34 pixels apart, from y 40 to 210. Lower ones have longer waves, a
        // shifted phase and a thicker, less transparent line.
        const float y0 = 40.0f + (float)i * 34.0f;
        wave.startNewSubPath (0.0f, y0);
        // A point each 20 pixels is enough for a smooth look, since the shortest wave is about 565
        // pixels long (2 pi times 90).
        for (int x = 0; x <= w; x += 20)
            wave.lineTo ((float)x, y0 + 10.0f * std::sin ((float)x / (90.0f + 15.0f * (float)i) + (float)i));
        g.setColour (juce::Colours::white.withAlpha (0.10f + 0.03f * (float)i));
        g.strokePath (wave, juce::PathStrokeType (1.5f + 0.4f * (float)i));
    }

    for (int k = 0; k < 9; ++k)
    {
        // Nine knobs with centres from x 90 to 1530, which keeps the last one inside the 1600
        // pixel width.
        const float cx = 90.0f + (float)k * 180.0f, cy = 200.0f, r = 30.0f;
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);
        // In radians, clockwise from the top: -2.4 for the first knob, straight up for the fifth,
        // 2.4 for the last, as if the row were being turned up.
        const float angle = -2.4f + 0.6f * (float)k;
        g.drawLine (cx, cy, cx + 0.8f * r * std::sin (angle), cy - 0.8f * r * std::cos (angle), 3.0f);
    }

    return image;
}

//==============================================================================
struct PedalLook
{
    // The looks are written as brace lists without field names, so the order of these fields must
    // not change. The width sets the picture size in pedal(); drawPedal() does not read it and
    // fits the pedal into the area it is given.
    int width;
    int footswitches;
    bool expression;
    juce::Colour body;
};

// Everything is placed in proportion to the area, so the same look serves the small pedal images
// and the larger step pictures. The control row takes 38 percent of the body's height and the
// switch row 40, both inside a 6 pixel margin, so a body lower than about 55 pixels would make
// them overlap.
void drawPedal (juce::Graphics& g, juce::Rectangle<float> area, const PedalLook& look)
{
    auto body = area.reduced (2.0f);
    // Also shortens body by 30 percent, so display, knobs and switches keep to the left part when
    // there is a treadle.
    auto pedalArea = look.expression ? body.removeFromRight (body.getWidth() * 0.3f) : juce::Rectangle<float>();

    g.setColour (look.body);
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (look.body.darker (0.6f));
    g.drawRoundedRectangle (body, 6.0f, 1.5f);

    auto top = body.reduced (6.0f).removeFromTop (body.getHeight() * 0.38f);
    // Half the row, but at most 46 pixels, so wide pedals spend their extra width on knobs.
    // Removing it from top leaves the rest of the row for them.
    const auto display = top.removeFromLeft (juce::jmin (top.getWidth() * 0.5f, 46.0f)).reduced (2.0f, 4.0f);
    g.setColour (juce::Colour (0xFF16202A));
    g.fillRoundedRectangle (display, 2.0f);
    g.setColour (juce::Colour (0xFF5FD3FF));
    g.fillRect (display.reduced (4.0f, display.getHeight() * 0.35f));

    // One knob per 16 pixels of free width. A 110 wide pedal has 48 left and gets 3; a 70 wide one
    // has 27 and gets 1. The minimum of 1 keeps the count, a divisor below, above zero.
    const int knobs = juce::jmax (1, (int)(top.getWidth() / 16.0f));
    for (int k = 0; k < knobs; ++k)
    {
        const auto x = top.getX() + (k + 0.5f) * top.getWidth() / (float)knobs;
        g.setColour (juce::Colour (0xFF2A2A2A));
        g.fillEllipse (x - 5.5f, top.getCentreY() - 5.5f, 11.0f, 11.0f);
    }

    const auto bottom = body.reduced (6.0f).removeFromBottom (body.getHeight() * 0.4f);
    for (int f = 0; f < look.footswitches; ++f)
    {
        // Divides the width into equal cells and centres a switch in each: two switches sit at a
        // quarter and three quarters.
        const auto x = bottom.getX() + (f + 0.5f) * bottom.getWidth() / (float)look.footswitches;
        g.setColour (juce::Colour (0xFFB8B8B8));
        g.fillEllipse (x - 8.0f, bottom.getCentreY() - 8.0f, 16.0f, 16.0f);
        g.setColour (juce::Colour (0xFF6E6E6E));
        g.drawEllipse (x - 8.0f, bottom.getCentreY() - 8.0f, 16.0f, 16.0f, 1.5f);
    }

    if (look.expression)
    {
        const auto base = pedalArea.reduced (3.0f, 4.0f);
        g.setColour (look.body.darker (0.3f));
        g.fillRoundedRectangle (base, 5.0f);
        g.setColour (juce::Colour (0xFF2A2A2A));
        g.fillRoundedRectangle (base.reduced (4.0f, 8.0f), 3.0f);
    }
}

// All pedal images are 80 pixels high and differ only in width, so they line up when shown side by
// side.
juce::Image pedal (const PedalLook& look)
{
    juce::Image image (juce::Image::ARGB, look.width, 80, true);
    juce::Graphics g (image);
    drawPedal (g, image.getBounds().toFloat(), look);
    return image;
}

//==============================================================================
/** A simplified editor window: toolbar, patch list and a chain of effect blocks. */
void drawEditorMock (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xFF9A9A9A));
    g.drawRect (area, 1.0f);
    auto inner = area.reduced (1.0f);
    g.setColour (paper);
    g.fillRect (inner);

    // The icons are squares 8 pixels smaller than the toolbar's height. At 12 percent of the
    // window the toolbar needs an inner height above 67 pixels for them to appear.
    auto toolbar = inner.removeFromTop (inner.getHeight() * 0.12f);
    g.setColour (juce::Colour (0xFFE6E6E6));
    g.fillRect (toolbar);
    for (int i = 0; i < 6; ++i)
    {
        g.setColour (juce::Colour (0xFF808080));
        g.fillRoundedRectangle (toolbar.getX() + 8.0f + i * (toolbar.getHeight() + 4.0f), toolbar.getY() + 4.0f,
                                toolbar.getHeight() - 8.0f, toolbar.getHeight() - 8.0f, 3.0f);
    }

    auto list = inner.removeFromLeft (inner.getWidth() * 0.22f);
    g.setColour (juce::Colours::white);
    g.fillRect (list);
    const int rows = 9;
    for (int r = 0; r < rows; ++r)
    {
        // Computes each row from its number and does not add up heights, so the nine rows fill the
        // list exactly.
        const auto row = list.withHeight (list.getHeight() / rows).withY (list.getY() + r * list.getHeight() / rows);
        if (r == 2)
        {
            g.setColour (juce::Colour (0xFFCCE4F7));
            g.fillRect (row);
        }
        g.setColour (juce::Colour (0xFFB0B0B0));
        g.fillRect (row.reduced (6.0f, row.getHeight() * 0.35f));
    }

    // inner has lost the toolbar and the list by now, so these margins are shares of the space to
    // the right of the list.
    auto chain = inner.reduced (inner.getWidth() * 0.04f, inner.getHeight() * 0.2f);
    const int blocks = 4;
    const auto w = chain.getWidth() / (float)blocks;
    for (int b = 0; b < blocks; ++b)
    {
        const auto block =
            juce::Rectangle<float> (chain.getX() + b * w, chain.getY(), w, chain.getHeight()).reduced (5.0f);
        // The same hue formula as blockColour() in GuidePictures.cpp, which gives the blocks the
        // colours they have in the guides.
        g.setColour (juce::Colour::fromHSV ((float)b / 5.0f + 0.05f, 0.45f, 0.85f, 1.0f));
        g.fillRoundedRectangle (block, 6.0f);
        g.setColour (juce::Colour (0xFF303030));
        g.fillEllipse (block.getCentreX() - 10.0f, block.getY() + 14.0f, 20.0f, 20.0f);
        g.fillEllipse (block.getCentreX() - 10.0f, block.getBottom() - 36.0f, 20.0f, 20.0f);
    }
}

// All step pictures share this size and the white background. The callback draws in pixels from
// the top left corner and runs before the function returns.
juce::Image stepPicture (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, 300, 120, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    draw (g);
    return image;
}

void drawCheck (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xFF3C9A5F));
    g.fillEllipse (area);
    juce::Path tick;
    // The corners of the tick and its line width are fractions of the area, so it keeps its shape
    // at both sizes used, 60 and 80 pixels.
    tick.startNewSubPath (area.getX() + area.getWidth() * 0.27f, area.getCentreY());
    tick.lineTo (area.getX() + area.getWidth() * 0.44f, area.getY() + area.getHeight() * 0.68f);
    tick.lineTo (area.getX() + area.getWidth() * 0.74f, area.getY() + area.getHeight() * 0.32f);
    g.setColour (juce::Colours::white);
    g.strokePath (tick, juce::PathStrokeType (area.getWidth() * 0.1f, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}

// Shared by one entry of the pedal list and by the firmware step, so both show the same device.
const PedalLook msLook{ 70, 1, false, juce::Colour (0xFF7A7F86) };
} // namespace

// Returns an empty text on success and otherwise the first error, at which it stops; files written
// before that remain. Files already in the folder that no longer belong to a picture are left
// alone.
juce::String PictureMaker::writeAll (const juce::File& folder)
{
    // Succeeds as well when the folder already exists, so repeated runs into the same place work.
    if (! folder.createDirectory())
        return "Cannot create the folder " + folder.getFullPathName();

    // The first part is the file name without extension. It must be unique, or a later picture
    // would overwrite an earlier one.
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    pictures.emplace_back ("knob-strip", knobStrip());
    pictures.emplace_back ("mark-off", mark (false));
    pictures.emplace_back ("mark-on", mark (true));
    pictures.emplace_back ("effect-switch", effectSwitch());
    pictures.emplace_back ("switch-off-on", parameterSwitch (true));
    pictures.emplace_back ("switch-two-way", parameterSwitch (false));
    pictures.emplace_back ("app-picture", appPicture());
    pictures.emplace_back ("avatar", avatar());
    pictures.emplace_back ("promotion-1", promotion (0));
    pictures.emplace_back ("promotion-2", promotion (1));
    pictures.emplace_back ("banner", banner());

    const juce::Colour dark (0xFF3A3D42), silver (0xFF8C9197), bass (0xFF5B4A7A);
    // Width, number of footswitches, treadle and body colour of each pedal. Models with a treadle
    // are wider because it takes 30 percent of the body.
    const std::pair<const char*, PedalLook> pedals[] = {
        { "pedal-b1-four", { 110, 2, false, bass } },
        { "pedal-b1on", { 100, 2, false, bass } },
        { "pedal-b1x-four", { 150, 2, true, bass } },
        { "pedal-b1xon", { 140, 2, true, bass } },
        { "pedal-b3n", { 190, 3, false, bass } },
        { "pedal-g1-four", { 110, 2, false, dark } },
        { "pedal-g1on", { 100, 2, false, dark } },
        { "pedal-g1x-four", { 150, 2, true, dark } },
        { "pedal-g1xon", { 140, 2, true, dark } },
        { "pedal-g3n", { 190, 3, false, dark } },
        { "pedal-g3xn", { 240, 3, true, dark } },
        { "pedal-g5n", { 260, 4, true, silver } },
        { "pedal-ms-50g", msLook },
        { "pedal-ms-60b", { 70, 1, false, juce::Colour (0xFF4E6B8A) } },
        { "pedal-ms-70cdr", { 70, 1, false, juce::Colour (0xFF5E8A6B) } },
    };
    for (const auto& [name, look] : pedals)
        pictures.emplace_back (name, pedal (look));

    pictures.emplace_back ("step-firmware", stepPicture (
                                                [] (juce::Graphics& g)
                                                {
                                                    // Drawn larger than in the pedal list. The big
                                                    // display below then covers the small display and
                                                    // the knob row, leaving room for a readable version
                                                    // text.
                                                    drawPedal (g, { 90.0f, 0.0f, 120.0f, 120.0f }, msLook);
                                                    g.setColour (juce::Colour (0xFF16202A));
                                                    g.fillRoundedRectangle (96.0f, 10.0f, 108.0f, 40.0f, 4.0f);
                                                    g.setColour (juce::Colour (0xFF5FD3FF));
                                                    g.setFont (font (15.0f, true));
                                                    g.drawText ("Ver 1.20",
                                                                juce::Rectangle<float> (96.0f, 10.0f, 108.0f, 40.0f),
                                                                juce::Justification::centred);
                                                }));
    pictures.emplace_back ("step-cable",
                           stepPicture (
                               [dark] (juce::Graphics& g)
                               {
                                   drawPedal (g, { 10.0f, 20.0f, 100.0f, 80.0f }, PedalLook{ 100, 2, false, dark });
                                   g.setColour (juce::Colour (0xFF303030));
                                   g.fillRoundedRectangle (200.0f, 20.0f, 90.0f, 60.0f, 4.0f);
                                   g.setColour (juce::Colour (0xFF5FA8E8));
                                   g.fillRect (206.0f, 26.0f, 78.0f, 48.0f);
                                   g.setColour (juce::Colour (0xFF303030));
                                   g.fillRect (230.0f, 80.0f, 30.0f, 14.0f);
                                   g.fillRoundedRectangle (215.0f, 94.0f, 60.0f, 8.0f, 3.0f);
                                   juce::Path cable;
                                   cable.startNewSubPath (110.0f, 60.0f);
                                   // The cable leaves the pedal's side at half its height, dips
                                   // and rises in an S-curve, and ends at the left edge of the
                                   // screen at the same height.
                                   cable.cubicTo (150.0f, 110.0f, 160.0f, 20.0f, 200.0f, 60.0f);
                                   g.setColour (ink);
                                   g.strokePath (cable, juce::PathStrokeType (4.0f));
                               }));
    pictures.emplace_back ("step-usb", stepPicture (
                                           [] (juce::Graphics& g)
                                           {
                                               // A USB plug and a tick: nothing to install.
                                               g.setColour (juce::Colour (0xFF303030));
                                               g.fillRoundedRectangle (40.0f, 48.0f, 70.0f, 28.0f, 4.0f);
                                               g.setColour (juce::Colour (0xFFB8BCC2));
                                               g.fillRect (110.0f, 52.0f, 44.0f, 20.0f);
                                               g.setColour (juce::Colour (0xFF303030));
                                               g.fillRect (120.0f, 57.0f, 8.0f, 4.0f);
                                               g.fillRect (136.0f, 57.0f, 8.0f, 4.0f);
                                               g.fillRect (8.0f, 59.0f, 32.0f, 6.0f);
                                               drawCheck (g, { 176.0f, 32.0f, 60.0f, 60.0f });
                                               g.setColour (ink);
                                               g.setFont (font (13.0f, true));
                                               g.drawText ("No driver needed",
                                                           juce::Rectangle<float> (150.0f, 94.0f, 140.0f, 20.0f),
                                                           juce::Justification::centred);
                                           }));
    pictures.emplace_back ("step-power-on",
                           stepPicture (
                               [dark] (juce::Graphics& g)
                               {
                                   // The pedal switched on, and the picker at the top of the window naming it.
                                   drawPedal (g, { 10.0f, 34.0f, 100.0f, 80.0f }, PedalLook{ 100, 2, false, dark });
                                   g.setColour (juce::Colour (0xFF3C9A5F));
                                   g.fillEllipse (96.0f, 40.0f, 8.0f, 8.0f);
                                   const juce::Rectangle<float> bar (124.0f, 12.0f, 168.0f, 28.0f);
                                   g.setGradientFill (
                                       juce::ColourGradient::vertical (juce::Colour (0xFFE5F9FF), bar.getY(),
                                                                       juce::Colour (0xFFB4CDD4), bar.getBottom()));
                                   g.fillRoundedRectangle (bar, 3.0f);
                                   g.setColour (juce::Colour (0xFF343B3D));
                                   g.setFont (font (13.0f, true));
                                   g.drawText ("G1on v. 1.21", bar, juce::Justification::centred);
                                   juce::Path arrow;
                                   arrow.startNewSubPath (112.0f, 70.0f);
                                   // Ends at y 46, inside the arrow head, whose tip stops 2 pixels
                                   // below the bar. The line's blunt end is hidden that way.
                                   arrow.quadraticTo (200.0f, 80.0f, 200.0f, 46.0f);
                                   g.setColour (ink);
                                   g.strokePath (arrow, juce::PathStrokeType (2.0f));
                                   juce::Path head;
                                   head.addTriangle (194.0f, 50.0f, 206.0f, 50.0f, 200.0f, 42.0f);
                                   g.fillPath (head);
                               }));
    pictures.emplace_back ("step-editor", stepPicture (
                                              [] (juce::Graphics& g) {
                                                  drawEditorMock (g, { 40.0f, 4.0f, 220.0f, 112.0f });
                                              }));
    pictures.emplace_back ("step-ready", stepPicture (
                                             [] (juce::Graphics& g)
                                             {
                                                 drawCheck (g, { 40.0f, 20.0f, 80.0f, 80.0f });
                                                 g.setColour (ink);
                                                 g.setFont (font (24.0f, true));
                                                 g.drawText ("Ready!",
                                                             juce::Rectangle<float> (130.0f, 20.0f, 160.0f, 80.0f),
                                                             juce::Justification::centredLeft);
                                             }));

    // The list returned by makeAll() lives until the loop ends and is used nowhere else, so its
    // entries can be moved out.
    for (auto& guide : GuidePictures::makeAll())
        pictures.push_back (std::move (guide));

    juce::PNGImageFormat png;

    for (const auto& [name, image] : pictures)
    {
        const auto file = folder.getChildFile (name + ".png");
        // New for each picture; a stream kept across the loop would put several images into one
        // file.
        juce::MemoryOutputStream bytes;

        if (! png.writeImageToStream (image, bytes))
            return "Cannot encode " + name;

        // Only rewrite changed files, so an unchanged picture does not trigger a new pack.
        juce::MemoryBlock existing;

        // A missing or unreadable file makes loadFileAsData return false, so the picture is then
        // written like a changed one.
        if (file.loadFileAsData (existing) && existing == bytes.getMemoryBlock())
            continue;

        if (! file.replaceWithData (bytes.getData(), bytes.getDataSize()))
            return "Cannot write " + file.getFullPathName();
    }

    return {};
}
