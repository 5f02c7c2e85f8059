/*
 * Draws mock screens of a patch editor and an online browser and marks one guide step on each. The
 * two layout functions cut one fixed screen area into named rectangles, and the drawing functions
 * paint a whole screen from them. The marks (red frame, arrow, pointer, half-transparent block)
 * are placed from the same rectangles, so they follow when a layout number changes. A screen fills
 * its whole area, so it has to be painted before its marks. The finished images are returned in
 * memory with their names; nothing is written to disk here.
 */
#include "GuidePictures.h"

#include <functional>

namespace
{
using R = juce::Rectangle<float>;
using G = juce::Graphics;

// Fills the whole image in picture() and is all that shows in the band above the screen, so it has
// to stay opaque.
const juce::Colour page (0xFFE8E8E8);
const juce::Colour paper (0xFFF2F2F2);
const juce::Colour panel (0xFFFFFFFF);
const juce::Colour frame (0xFF9A9A9A);
const juce::Colour ink (0xFF202020);
const juce::Colour faint (0xFF8A8A8A);
// Blue belongs to the screen itself: the outline of the chosen block and the bar at a drop
// position.
const juce::Colour accent (0xFF0078D7);
// Red is kept for what the guide adds to a screen: frames, arrows and the removal cross. Used
// inside a screen, it would look like an instruction.
const juce::Colour mark (0xFFE53935);

/** The screen drawn on every picture, below the band that the hint covers. */
const R screenArea (16.0f, 76.0f, 588.0f, 272.0f);

// The height is in pixels of the picture. The default sans-serif face depends on the machine, so
// texts can come out slightly wider or narrower elsewhere.
juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// Spreads five hues evenly: index 0 gives 0.05, 1 gives 0.25, up to 0.85 for 4. Equal saturation
// and brightness keep dark text readable on each block.
juce::Colour blockColour (int i) { return juce::Colour::fromHSV ((float)i / 5.0f + 0.05f, 0.45f, 0.85f, 1.0f); }

// Leaves its colour and font set on g, so whatever is drawn next must choose its own colour. Text
// wider than the area ends in an ellipsis.
void text (G& g, const juce::String& s, R area, float height, juce::Colour colour = ink, bool bold = false,
           juce::Justification j = juce::Justification::centredLeft)
{
    g.setColour (colour);
    g.setFont (font (height, bold));
    g.drawText (s, area, j, true);
}

// The title takes the top 16 pixels of the panel. The layouts start their contents below that
// strip, so a higher title needs larger trims there too.
void panelBox (G& g, R area, const juce::String& title)
{
    g.setColour (panel);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0xFFC8C8C8));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    // The content panel of the browser passes an empty title and draws its own, larger heading.
    if (title.isNotEmpty())
        text (g, title, area.withHeight (16.0f).reduced (6.0f, 0.0f), 10.0f, faint, true);
}

void button (G& g, R area, const juce::String& label)
{
    g.setColour (juce::Colour (0xFFE2E2E2));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0xFFB0B0B0));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
    text (g, label, area, 10.5f, ink, false, juce::Justification::centred);
}

// Value runs from 0 to 1 over a 270 degree sweep, with angles counted clockwise from the top: 0
// points to -135 degrees, 0.5 straight up, 1 to +135. The block knobs at 0.3 and 0.7 therefore
// lean 54 degrees to either side.
void knob (G& g, juce::Point<float> centre, float radius, float value)
{
    g.setColour (juce::Colour (0xFF3A3A3A));
    g.fillEllipse (R (radius * 2.0f, radius * 2.0f).withCentre (centre));
    const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * value);
    g.setColour (juce::Colours::white);
    g.drawLine ({ centre, centre.getPointOnCircumference (radius - 2.0f, angle) }, 2.0f);
}

/** A red frame around what the step is about. */
void highlight (G& g, R target)
{
    // The frame sits 3 pixels outside the target, so it does not cover the edge it points out.
    // Whole panels are passed slightly reduced where the frame should stay close to their border.
    g.setColour (mark);
    g.drawRoundedRectangle (target.expanded (3.0f), 5.0f, 2.5f);
}

// The line ends exactly at the second point; the head is 13 pixels wide and 12 long.
void arrow (G& g, juce::Point<float> from, juce::Point<float> to)
{
    g.setColour (mark);
    g.drawArrow ({ from, to }, 3.0f, 13.0f, 12.0f);
}

/** A mouse pointer whose tip is at the point. */
void pointer (G& g, juce::Point<float> tip)
{
    // The outline is built with its tip at the origin, so the translation below puts the tip, and
    // not the middle of the shape, on the wanted point. It reaches 13 pixels right and 20 down
    // from there.
    juce::Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (0.0f, 17.0f);
    p.lineTo (4.5f, 13.0f);
    p.lineTo (7.5f, 20.0f);
    p.lineTo (10.5f, 18.5f);
    p.lineTo (7.5f, 12.0f);
    p.lineTo (13.0f, 12.0f);
    p.closeSubPath();
    p.applyTransform (juce::AffineTransform::translation (tip));
    // White inside and a black edge keep the pointer visible on light panels and coloured blocks
    // alike.
    g.setColour (juce::Colours::white);
    g.fillPath (p);
    g.setColour (juce::Colours::black);
    g.strokePath (p, juce::PathStrokeType (1.2f));
}

//==============================================================================
struct EditorScreen
{
    // Areas in picture coordinates, filled in by editorLayout() and only read afterwards. The two
    // text fields lie inside patch, and onOff[i] lies inside blocks[i].
    R toolbar, list, patch, nameField, descField, chain, params, palette;
    R rows[8], blocks[4], onOff[4], paletteItems[5], knobs[4];
};

// Works by cutting strips off a shrinking rectangle, so the order of the cuts decides the layout:
// the toolbar gets the full width, the list and palette the full height below it, and the middle
// column is shared by patch, chain and settings from top to bottom.
EditorScreen editorLayout()
{
    EditorScreen s;
    // Stays inside the 1 pixel frame that the drawing functions leave around the screen.
    auto area = screenArea.reduced (1.0f);
    s.toolbar = area.removeFromTop (26.0f);
    area = area.reduced (6.0f);
    s.list = area.removeFromLeft (112.0f);
    area.removeFromLeft (6.0f);
    s.palette = area.removeFromRight (104.0f);
    area.removeFromRight (6.0f);
    s.patch = area.removeFromTop (52.0f);
    area.removeFromTop (6.0f);
    s.chain = area.removeFromTop (98.0f);
    area.removeFromTop (6.0f);
    // The settings get whatever height is left: 232 - 52 - 6 - 98 - 6 = 70 pixels. Making a panel
    // above higher takes space from the knobs.
    s.params = area;

    auto fields = s.patch.reduced (6.0f).withTrimmedTop (12.0f);
    // The name gets 40 percent of the 334 pixels, about 134, and the description the rest after a
    // 6 pixel gap.
    s.nameField = fields.removeFromLeft (fields.getWidth() * 0.4f).reduced (0.0f, 4.0f);
    fields.removeFromLeft (6.0f);
    s.descField = fields.reduced (0.0f, 4.0f);

    // Eight rows of 24 pixels need 192 of the 214 left under the title. removeFromTop cuts only
    // what is there, so more or higher rows would end up squashed at the bottom.
    auto rows = s.list.withTrimmedTop (18.0f).reduced (4.0f, 0.0f);
    for (auto& row : s.rows)
        row = rows.removeFromTop (24.0f);

    auto blocks = s.chain.withTrimmedTop (16.0f).reduced (6.0f, 6.0f);
    const auto w = blocks.getWidth() / 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        // Each slot is 83.5 pixels wide and loses 4 on both sides, which leaves 8 pixels between
        // neighbouring blocks. The placement picture draws its drop bar in that gap.
        s.blocks[i] = R (blocks.getX() + i * w, blocks.getY(), w, blocks.getHeight()).reduced (4.0f, 0.0f);
        // Must match the lamp that effectBlock() draws, 5 pixels in from the corner and 14 across;
        // otherwise the red frame of the on/off picture misses it.
        s.onOff[i] = R (s.blocks[i].getX() + 5.0f, s.blocks[i].getY() + 5.0f, 14.0f, 14.0f);
    }

    auto items = s.palette.withTrimmedTop (18.0f).reduced (6.0f, 0.0f);
    for (auto& item : s.paletteItems)
    {
        // Leaves items 24 pixels high, below the 50 that effectBlock() wants before it draws
        // knobs, so palette entries show just a name and a lamp.
        item = items.removeFromTop (30.0f).reduced (0.0f, 3.0f);
    }

    // Leaves 46 pixels of height, enough for the knob (4 to 28) and its label (30 to 44) that
    // drawEditor() puts into each cell.
    auto knobs = s.params.withTrimmedTop (16.0f).reduced (10.0f, 4.0f);
    const auto kw = knobs.getWidth() / 4.0f;
    for (int i = 0; i < 4; ++i)
        s.knobs[i] = R (knobs.getX() + i * kw, knobs.getY(), kw, knobs.getHeight());

    return s;
}

// Entry 2 is also written into the name field by drawEditor(), to agree with the row selected by
// default. Change the two together.
const char* const patchNames[] = { "A0 Clean", "A1 Crunch",  "A2 Lead",  "A3 Blues",
                                   "A4 Funk",  "A5 Ambient", "A6 Metal", "A7 Jazz" };
const char* const effectNames[] = { "Comp", "Drive", "Chorus", "Delay", "Reverb" };

// Draws a block of the chain or the palette, or one being dragged. An effect that is off keeps its
// hue at 45 percent opacity, while its name stays at full strength. An alpha below 1 makes the
// dragged look and multiplies with that.
void effectBlock (G& g, R area, int colourIndex, const juce::String& name, bool on, float alpha = 1.0f)
{
    g.setColour (blockColour (colourIndex).withMultipliedAlpha (alpha * (on ? 1.0f : 0.45f)));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (ink.withMultipliedAlpha (alpha));
    g.setFont (font (10.5f, true));
    g.drawText (name, area.withTrimmedTop (area.getHeight() * 0.3f).withHeight (14.0f), juce::Justification::centred);

    // Same offsets and size as onOff in editorLayout().
    const R led (area.getX() + 5.0f, area.getY() + 5.0f, 14.0f, 14.0f);
    g.setColour ((on ? juce::Colour (0xFF2ECC40) : juce::Colour (0xFF606060)).withMultipliedAlpha (alpha));
    g.fillEllipse (led);
    g.setColour (juce::Colours::black.withMultipliedAlpha (alpha * 0.6f));
    g.drawEllipse (led, 1.0f);

    // Chain blocks are 70 pixels high and get knobs. The dragged blocks are 35 to 42 high and do
    // not, which also matters because knob() ignores alpha and would paint solid knobs on a faded
    // block.
    if (area.getHeight() > 50.0f)
    {
        knob (g, { area.getCentreX() - 12.0f, area.getBottom() - 16.0f }, 8.0f, 0.3f);
        knob (g, { area.getCentreX() + 12.0f, area.getBottom() - 16.0f }, 8.0f, 0.7f);
    }
}

struct EditorOptions
{
    // The defaults show patch 2 chosen and no block outlined; -1 matches no index.
    int selectedRow = 2;
    int selectedBlock = -1;
    /** Chain slots left empty (their block is drawn by the picture itself). */
    std::vector<int> emptySlots;
    // Slots drawn as switched off: faded, with a grey lamp. A slot that is also listed as empty is
    // drawn empty.
    std::vector<int> offBlocks;
};

// Paints the complete editor over the screen area, back to front. It covers anything drawn there
// before, so marks and dragged blocks must follow the call.
void drawEditor (G& g, const EditorScreen& s, const EditorOptions& o)
{
    g.setColour (frame);
    g.drawRect (screenArea, 1.0f);
    // Filling one pixel inside the grey rectangle keeps that rectangle visible as the window
    // frame.
    g.setColour (paper);
    g.fillRect (screenArea.reduced (1.0f));

    g.setColour (juce::Colour (0xFFE0E0E0));
    g.fillRect (s.toolbar);
    auto tools = s.toolbar.reduced (6.0f, 4.0f);
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (juce::Colour (0xFF8C8C8C));
        g.fillRoundedRectangle (tools.removeFromLeft (18.0f), 3.0f);
        tools.removeFromLeft (6.0f);
    }

    panelBox (g, s.list, "Patches");
    for (int i = 0; i < 8; ++i)
    {
        if (i == o.selectedRow)
        {
            g.setColour (juce::Colour (0xFFCCE4F7));
            g.fillRect (s.rows[i]);
        }
        text (g, patchNames[i], s.rows[i].reduced (4.0f, 0.0f), 11.0f);
    }

    panelBox (g, s.patch, "Patch");
    g.setColour (juce::Colour (0xFFF7F7F7));
    g.fillRect (s.nameField);
    g.fillRect (s.descField);
    g.setColour (juce::Colour (0xFFBDBDBD));
    g.drawRect (s.nameField);
    g.drawRect (s.descField);
    text (g, "A2 Lead", s.nameField.reduced (4.0f, 0.0f), 11.0f);
    text (g, "Singing lead for solos", s.descField.reduced (4.0f, 0.0f), 11.0f, faint);

    panelBox (g, s.chain, "Effects chain");
    for (int i = 0; i < 4; ++i)
    {
        if (std::find (o.emptySlots.begin(), o.emptySlots.end(), i) != o.emptySlots.end())
        {
            g.setColour (juce::Colour (0xFFB0B0B0));
            // Four pixels drawn, three left out. The lengths come in pairs of dash and gap, hence
            // the count of 2.
            const float dashes[] = { 4.0f, 3.0f };
            juce::Path outline;
            outline.addRoundedRectangle (s.blocks[i], 5.0f);
            juce::Path dashed;
            juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
            // The dashed stroke is already an outline with its own thickness, so it is filled and
            // not stroked again.
            g.fillPath (dashed);
            // Skips the selection outline too, so an empty slot never looks chosen.
            continue;
        }

        const bool off = std::find (o.offBlocks.begin(), o.offBlocks.end(), i) != o.offBlocks.end();
        effectBlock (g, s.blocks[i], i, effectNames[i], ! off);

        if (i == o.selectedBlock)
        {
            g.setColour (accent);
            g.drawRoundedRectangle (s.blocks[i].expanded (2.0f), 6.0f, 2.0f);
        }
    }

    panelBox (g, s.params, "Effect settings");
    const char* const knobNames[] = { "Gain", "Tone", "Level", "Mix" };
    for (int i = 0; i < 4; ++i)
    {
        const auto k = s.knobs[i];
        // The four knobs stand at 0.2, 0.4, 0.6 and 0.8, so they do not all point the same way.
        knob (g, { k.getCentreX(), k.getY() + 16.0f }, 12.0f, 0.2f + 0.2f * (float)i);
        text (g, knobNames[i], k.withTrimmedTop (30.0f).withHeight (14.0f), 10.0f, ink, false,
              juce::Justification::centred);
    }

    panelBox (g, s.palette, "Available effects");
    for (int i = 0; i < 5; ++i)
        effectBlock (g, s.paletteItems[i], i + 1, effectNames[(i + 3) % 5], true);
}

//==============================================================================
struct BrowserScreen
{
    // Filled in by browserLayout(). The two buttons on the right lie inside patchPanel, and
    // editorButton inside toolbar.
    R toolbar, editorButton, topics, content, patchPanel, soundCheck, loadToDevice;
    R topicRows[5];
};

// The patch panel is cut off the bottom before the columns are split, so it spans the full width.
// Its space stays reserved, and blank, in pictures without the panel.
BrowserScreen browserLayout()
{
    BrowserScreen s;
    auto area = screenArea.reduced (1.0f);
    s.toolbar = area.removeFromTop (30.0f);
    // Its red frame starts at y 76.75, the highest mark of the browser pictures and just under the
    // band kept for the hint. Moving the button up would push the frame into that band.
    s.editorButton = s.toolbar.reduced (6.0f, 4.0f).withWidth (128.0f);
    area = area.reduced (6.0f);
    s.patchPanel = area.removeFromBottom (48.0f);
    area.removeFromBottom (6.0f);
    s.topics = area.removeFromLeft (150.0f);
    area.removeFromLeft (6.0f);
    s.content = area;

    auto rows = s.topics.withTrimmedTop (18.0f).reduced (4.0f, 0.0f);
    for (auto& row : s.topicRows)
        row = rows.removeFromTop (24.0f);

    auto buttons = s.patchPanel.reduced (8.0f, 10.0f);
    // Cut from the right edge inwards, so "Load to Device" is the outermost button and "Sound
    // Check" stands 8 pixels to its left.
    s.loadToDevice = buttons.removeFromRight (110.0f);
    buttons.removeFromRight (8.0f);
    s.soundCheck = buttons.removeFromRight (100.0f);
    return s;
}

// chosenTopic is 0 to 4, or negative for no selected row and an empty content panel. Like
// drawEditor() it repaints the whole screen area, so marks come afterwards.
void drawBrowser (G& g, const BrowserScreen& s, int chosenTopic, bool withPatchPanel)
{
    g.setColour (frame);
    g.drawRect (screenArea, 1.0f);
    g.setColour (paper);
    g.fillRect (screenArea.reduced (1.0f));

    g.setColour (juce::Colour (0xFFE0E0E0));
    g.fillRect (s.toolbar);
    button (g, s.editorButton, "Device Patch Editor");
    // Starts 12 pixels to the right of the 128 pixel wide editor button.
    auto tools = s.toolbar.reduced (6.0f, 5.0f).withTrimmedLeft (140.0f);
    for (auto label : { "<", ">", "Refresh", "Patch list" })
    {
        // Single-character labels are the arrows and get a narrow button, the words a wide one.
        const float w = juce::String (label).length() > 1 ? 62.0f : 22.0f;
        button (g, tools.removeFromLeft (w), label);
        tools.removeFromLeft (6.0f);
    }

    panelBox (g, s.topics, "Topics");
    const char* const topics[] = { "Clean tones", "Heavy riffs", "Bass grooves", "Ambient pads", "Blues leads" };
    for (int i = 0; i < 5; ++i)
    {
        if (i == chosenTopic)
        {
            g.setColour (juce::Colour (0xFFCCE4F7));
            g.fillRect (s.topicRows[i]);
        }
        text (g, topics[i], s.topicRows[i].reduced (4.0f, 0.0f), 11.0f);
    }

    panelBox (g, s.content, {});

    if (chosenTopic >= 0)
    {
        text (g, topics[chosenTopic], s.content.reduced (10.0f, 8.0f).withHeight (18.0f), 13.0f, ink, true);
        auto lines = s.content.reduced (10.0f, 8.0f).withTrimmedTop (26.0f);
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (juce::Colour (0xFFD6D6D6));
            // Grey bars stand in for text, alternating between 90 and 70 percent of the width so
            // they read as lines of a paragraph.
            g.fillRoundedRectangle (lines.removeFromTop (14.0f).withWidth (lines.getWidth() * (i % 2 ? 0.7f : 0.9f)),
                                    3.0f);
            lines.removeFromTop (6.0f);
        }
    }

    if (withPatchPanel)
    {
        g.setColour (juce::Colour (0xFFDDE8F3));
        g.fillRoundedRectangle (s.patchPanel, 4.0f);
        g.setColour (juce::Colour (0xFF9DB8D6));
        g.drawRoundedRectangle (s.patchPanel, 4.0f, 1.0f);
        text (g, "Patch Panel", s.patchPanel.reduced (10.0f, 6.0f).withHeight (14.0f), 10.0f, faint, true);
        text (g, "Warm Lead (G3n)", s.patchPanel.reduced (10.0f, 6.0f).withTrimmedTop (16.0f), 12.0f, ink, true);
        button (g, s.soundCheck, "Sound Check");
        button (g, s.loadToDevice, "Load to Device");
    }
}

// Runs draw at once, before returning, which is why the callers' lambdas may capture local
// variables by reference.
juce::Image picture (const std::function<void (G&)>& draw)
{
    juce::Image image (juce::Image::ARGB, 620, 360, true);
    G g (image);
    g.fillAll (page);
    draw (g);
    return image;
}
} // namespace

// The names become file names, so they must be unique. Each picture repaints its screen from
// scratch, so their order does not matter.
std::vector<std::pair<juce::String, juce::Image>> GuidePictures::makeAll()
{
    std::vector<std::pair<juce::String, juce::Image>> pictures;
    const auto e = editorLayout();
    const auto b = browserLayout();

    pictures.emplace_back ("guide-select-patch", picture (
                                                     [&] (G& g)
                                                     {
                                                         drawEditor (g, e, {});
                                                         highlight (g, e.rows[2]);
                                                         pointer (g, e.rows[2].getCentre().translated (10.0f, 0.0f));
                                                     }));

    pictures.emplace_back ("guide-edit-name", picture (
                                                  [&] (G& g)
                                                  {
                                                      drawEditor (g, e, {});
                                                      highlight (g, e.patch.reduced (2.0f));
                                                      g.setColour (ink);
                                                      // A fixed distance that is not measured from the
                                                      // text: check the caret after changing the name in
                                                      // the field or its font.
                                                      const auto caretX = e.nameField.getX() + 48.0f;
                                                      g.drawLine (caretX, e.nameField.getY() + 3.0f, caretX,
                                                                  e.nameField.getBottom() - 3.0f, 1.5f);
                                                      pointer (g, { caretX + 2.0f, e.nameField.getCentreY() });
                                                  }));

    pictures.emplace_back (
        "guide-add-effect",
        picture (
            [&] (G& g)
            {
                EditorOptions o;
                o.emptySlots = { 3 };
                drawEditor (g, e, o);
                const auto from = e.paletteItems[1];
                const auto to = e.blocks[3];
                // A half-size copy of palette item 1 over the empty last slot, so colour 2 and
                // name 4 ("Reverb") repeat what drawEditor() gave that item.
                effectBlock (
                    g, to.withSizeKeepingCentre (to.getWidth() * 0.8f, to.getHeight() * 0.5f).translated (6.0f, -6.0f),
                    2, effectNames[4], true, 0.55f);
                arrow (g, from.getCentre().translated (-from.getWidth() * 0.3f, 0.0f),
                       to.getCentre().translated (14.0f, 4.0f));
                // Drawn after the arrow because both end on the same point, and the pointer should
                // be on top.
                pointer (g, to.getCentre().translated (14.0f, 4.0f));
                highlight (g, from);
            }));

    pictures.emplace_back (
        "guide-placement",
        picture (
            [&] (G& g)
            {
                EditorOptions o;
                o.emptySlots = { 0 };
                drawEditor (g, e, o);
                // The bar begins 2 pixels right of block 2 and is 3 wide, about the middle of the
                // 8 pixel gap before block 3. Only the x position of gap is changed; it keeps the
                // block's height.
                const auto from = e.blocks[0], gap = e.blocks[2].withX (e.blocks[2].getRight() + 2.0f);
                g.setColour (accent);
                g.fillRect (gap.withWidth (3.0f).expanded (0.0f, 2.0f));
                effectBlock (g,
                             from.withSizeKeepingCentre (from.getWidth() * 0.8f, from.getHeight() * 0.6f)
                                 .withCentre ({ gap.getX(), gap.getCentreY() - 8.0f }),
                             0, effectNames[0], true, 0.55f);
                // Runs 2 pixels above the blocks, so it crosses none of their names or lamps.
                arrow (g, { from.getCentreX(), from.getY() - 2.0f }, { gap.getX(), from.getY() - 2.0f });
                pointer (g, { gap.getX() + 4.0f, gap.getCentreY() });
            }));

    pictures.emplace_back ("guide-remove-effect",
                           picture (
                               [&] (G& g)
                               {
                                   EditorOptions o;
                                   o.emptySlots = { 1 };
                                   drawEditor (g, e, o);
                                   const auto from = e.blocks[1];
                                   // Lies well below the chain, over the settings, to show the
                                   // block being dropped outside it.
                                   const R away (e.params.getX() + 80.0f, e.params.getBottom() - 30.0f, 60.0f, 40.0f);
                                   effectBlock (g, away, 1, effectNames[1], true, 0.55f);
                                   // Ends at the top edge of the 40 pixel high dragged block, so
                                   // the head does not cover its name.
                                   arrow (g, from.getCentre(), away.getCentre().translated (0.0f, -20.0f));
                                   g.setColour (mark);
                                   // A red disc centred on the top right corner of the dragged
                                   // block, with the white cross drawn over it from the same
                                   // corner point.
                                   g.fillEllipse (away.getRight() - 8.0f, away.getY() - 8.0f, 16.0f, 16.0f);
                                   g.setColour (juce::Colours::white);
                                   const auto c = juce::Point<float> (away.getRight(), away.getY());
                                   g.drawLine (c.x - 4.0f, c.y - 4.0f, c.x + 4.0f, c.y + 4.0f, 2.0f);
                                   g.drawLine (c.x - 4.0f, c.y + 4.0f, c.x + 4.0f, c.y - 4.0f, 2.0f);
                                   highlight (g, e.chain);
                                   pointer (g, away.getCentre().translated (6.0f, 4.0f));
                               }));

    pictures.emplace_back ("guide-on-off", picture (
                                               [&] (G& g)
                                               {
                                                   EditorOptions o;
                                                   o.offBlocks = { 2 };
                                                   drawEditor (g, e, o);
                                                   highlight (g, e.onOff[2]);
                                                   pointer (g, e.onOff[2].getCentre().translated (2.0f, 2.0f));
                                               }));

    pictures.emplace_back ("guide-effect-settings",
                           picture (
                               [&] (G& g)
                               {
                                   EditorOptions o;
                                   o.selectedBlock = 1;
                                   drawEditor (g, e, o);
                                   highlight (g, e.params.reduced (2.0f));
                                   // Lands inside knob 1, whose centre drawEditor() puts 16 pixels
                                   // below the top of its cell, with a radius of 12.
                                   pointer (g, { e.knobs[1].getCentreX() + 6.0f, e.knobs[1].getY() + 20.0f });
                               }));

    pictures.emplace_back ("guide-choose-topic", picture (
                                                     [&] (G& g)
                                                     {
                                                         drawBrowser (g, b, 1, false);
                                                         highlight (g, b.topicRows[1]);
                                                         pointer (g,
                                                                  b.topicRows[1].getCentre().translated (20.0f, 0.0f));
                                                     }));

    pictures.emplace_back ("guide-patch-panel", picture (
                                                    [&] (G& g)
                                                    {
                                                        drawBrowser (g, b, 1, true);
                                                        highlight (g, b.patchPanel);
                                                    }));

    pictures.emplace_back ("guide-sound-check", picture (
                                                    [&] (G& g)
                                                    {
                                                        drawBrowser (g, b, 1, true);
                                                        highlight (g, b.soundCheck);
                                                        pointer (g, b.soundCheck.getCentre().translated (10.0f, 2.0f));
                                                    }));

    pictures.emplace_back ("guide-load-to-device",
                           picture (
                               [&] (G& g)
                               {
                                   drawBrowser (g, b, 1, true);
                                   highlight (g, b.loadToDevice);
                                   pointer (g, b.loadToDevice.getCentre().translated (10.0f, 2.0f));
                               }));

    pictures.emplace_back ("guide-return-to-editor",
                           picture (
                               [&] (G& g)
                               {
                                   drawBrowser (g, b, 1, true);
                                   highlight (g, b.editorButton);
                                   pointer (g, b.editorButton.getCentre().translated (20.0f, 2.0f));
                               }));

    return pictures;
}
