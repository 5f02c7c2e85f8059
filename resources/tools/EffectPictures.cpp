/*
 * Draws a picture for each effect in the catalogue files and keeps the results as PNG files in two
 * folders. Catalogue elements become entries, and entries that share a file name are merged.
 * lookOf then turns an entry into a colour category, a type of gear, a sign and a few counts, and
 * draw passes these to the routine for that gear. writeAll draws both sets before it touches the
 * disk, then removes stale files and rewrites those whose bytes differ, so the same catalogue has
 * to give the same drawing each time.
 */
#include "EffectPictures.h"

#include "CompactPng.h"

#include <cmath>

namespace
{
// Decides the colour through colourOf, and in lookOf the gear and the sign. A new value needs a
// case in both.
enum class Category
{
    dynamics,
    filter,
    drive,
    amp,
    cabinet,
    modulation,
    pitch,
    delay,
    reverb,
    sfx,
    bass,
    acoustic,
    pedal,
    rhythm
};

// The body to draw; draw has one routine for each value.
enum class Gear
{
    stompbox,
    ampHead,
    combo,
    cabinet,
    rack,
    treadle
};

// The symbol that hints at what the effect does. Stompboxes, racks and treadles show it; the
// routines for amp heads, combos and cabinets do not read it.
enum class Sign
{
    none,
    meter,
    sliders,
    peak,
    clipped,
    sine,
    pitch,
    repeat,
    tape,
    spring,
    space,
    spark,
    keys,
    sweep,
    loop,
    pads
};

// All that the drawing routines know about an effect. lookOf keeps knobs within 0 to 4, slots at 1
// or 2 and speakers at 1, 2, 4 or 8, and the layouts count on those ranges. The defaults stand
// wherever lookOf sets nothing else.
struct Look
{
    Category category = Category::sfx;
    Gear gear = Gear::stompbox;
    Sign sign = Sign::none;
    int knobs = 0;
    int slots = 1;
    int speakers = 2;
};

/** What one catalogue entry tells about an effect. */
struct Entry
{
    juce::String name, group;
    // Availability is a bit mask read from the catalogue's "ver"; categoryOf compares it with the
    // mask of the bass models.
    juce::uint32 id = 0, availability = 0;
    // The parameter count leaves out the invisible ones, and slots is the width in effect places.
    int parameters = 0, slots = 1;
};

// The most knobs a picture shows, however many parameters the effect has.
constexpr int knobsPerPage = 4;
// Flat drawings need few colours; a small palette keeps each file near a kilobyte.
constexpr size_t paletteSize = 32;

// There is no default case, so a compiler can warn when a category has no colour; the grey at the
// end only covers a value outside the enum.
juce::Colour colourOf (Category category)
{
    switch (category)
    {
    case Category::dynamics:
        return juce::Colour (0xFF1E9E8C);
    case Category::filter:
        return juce::Colour (0xFF8C5CCB);
    case Category::drive:
        return juce::Colour (0xFFE8762C);
    case Category::amp:
        return juce::Colour (0xFFD9A63F);
    case Category::cabinet:
        return juce::Colour (0xFF8E7358);
    case Category::modulation:
        return juce::Colour (0xFF3D80DA);
    case Category::pitch:
        return juce::Colour (0xFFD6478A);
    case Category::delay:
        return juce::Colour (0xFF3FAA55);
    case Category::reverb:
        return juce::Colour (0xFF27A9C9);
    case Category::sfx:
        return juce::Colour (0xFFE6C229);
    case Category::bass:
        return juce::Colour (0xFFC53B3B);
    case Category::acoustic:
        return juce::Colour (0xFFC9955C);
    case Category::pedal:
        return juce::Colour (0xFF86A93A);
    case Category::rhythm:
        return juce::Colour (0xFF7D8B9A);
    }
    return juce::Colours::grey;
}

// True as soon as one part occurs in the name, in upper or lower case and also inside a word.
bool has (const juce::String& name, std::initializer_list<const char*> parts)
{
    for (const auto* part : parts)
        if (name.containsIgnoreCase (part))
            return true;
    return false;
}

/** The category from the catalogue's group, refined by the effect's name and by which models carry it. The
    classic catalogues share a group between two kinds; the lowest byte of a classic id tells them apart. */
Category categoryOf (const Entry& entry, juce::uint32 bassOnlyMask)
{
    // Lowered once, because the group tests below compare by exact case.
    const auto group = entry.group.toLowerCase();
    const auto kindByte = entry.id & 0xFF;
    // True when no bit lies outside the bass mask. With the mask F0, an availability of 10 passes,
    // while 110 leaves 100 over and fails. An availability of 0 says nothing and does not count as
    // bass.
    const bool bassOnly = entry.availability != 0 && (entry.availability & ~bassOnlyMask) == 0;

    // Stays in force when no group below matches.
    Category category = Category::sfx;
    // The first match wins, so the order matters: the double groups such as "dynamics / filter"
    // are tested before the single words, or "dynamics" would catch them. A group "Delay / Reverb"
    // with an id ending in 12 becomes reverb, any other ending delay.
    if (group.contains ("cabinet"))
        category = Category::cabinet;
    else if (group.contains ("amp"))
        category = Category::amp;
    else if (group.contains ("drive") || group.contains ("distortion"))
        category = Category::drive;
    else if (group.contains ("rhythm") || group.contains ("looper"))
        category = Category::rhythm;
    else if (group.contains ("pedal"))
        category = Category::pedal;
    else if (group.contains ("dynamics / filter"))
        category = kindByte == 0x02 ? Category::dynamics : Category::filter;
    else if (group.contains ("modulation / sfx"))
        category = kindByte == 0x0E ? Category::sfx : Category::modulation;
    else if (group.contains ("delay / reverb"))
        category = kindByte == 0x12 ? Category::reverb : Category::delay;
    else if (group.contains ("dynamics"))
        category = Category::dynamics;
    else if (group.contains ("filter"))
        category = Category::filter;
    else if (group.contains ("modulation"))
        category = Category::modulation;
    else if (group.contains ("delay"))
        category = Category::delay;
    else if (group.contains ("reverb"))
        category = Category::reverb;

    // The name outranks the group here, so an acoustic effect is acoustic even if it is listed
    // among the amps or drives.
    if (has (entry.name, { "aco", "ag amp" }))
        return Category::acoustic;
    if ((category == Category::modulation || category == Category::sfx) && has (entry.name, { "octa", "pitch", "hps" }))
        return Category::pitch;
    // Only amps and drives turn into bass effects; a filter carried by bass models alone stays a
    // filter.
    if ((category == Category::amp || category == Category::drive) && bassOnly)
        return Category::bass;
    return category;
}

// Chooses the picture's parts from the category and from words in the name. The knob and slot
// counts are limited first, so the drawing routines need not check them.
Look lookOf (const Entry& entry, juce::uint32 bassOnlyMask)
{
    Look look;
    look.category = categoryOf (entry, bassOnlyMask);
    // An effect with 9 visible parameters gets 4 knobs, one with none gets no knobs.
    look.knobs = juce::jlimit (0, knobsPerPage, entry.parameters);
    // Two widths are drawn: 0 becomes 1, and 3 becomes 2.
    look.slots = juce::jlimit (1, 2, entry.slots);
    const auto& name = entry.name;

    switch (look.category)
    {
    case Category::dynamics:
        // These name parts stand for studio units, which are drawn as a rack; other dynamics
        // effects are stompboxes.
        look.gear = has (name, { "rack", "160", "lmt", "mb comp" }) ? Gear::rack : Gear::stompbox;
        look.sign = Sign::meter;
        break;
    case Category::filter:
        look.sign = has (name, { "eq" }) ? Sign::sliders : Sign::peak;
        break;
    case Category::drive:
        look.sign = Sign::clipped;
        break;
    case Category::amp:
        look.gear = Gear::ampHead;
        break;
    case Category::bass:
        // Bass amps as heads; bass preamps and drives as stompboxes.
        look.gear = (has (entry.group, { "amp" }) && ! has (name, { "pre" })) ? Gear::ampHead : Gear::stompbox;
        // The amp head has no place for a sign, so only the stompbox form gets one.
        look.sign = look.gear == Gear::stompbox ? Sign::clipped : Sign::none;
        break;
    case Category::acoustic:
        look.gear = Gear::combo;
        break;
    case Category::cabinet:
    {
        look.gear = Gear::cabinet;
        // "4x12", "1x15": the number of speakers is the digit before the "x".
        const auto x = name.indexOfIgnoreCase ("x");
        // The test for x > 0 covers both a name without an "x", where the index is -1, and one
        // that starts with it and has no character before. In "4x12" the index is 1 and the digit
        // before it gives 4; without a digit there, 2 is used.
        look.speakers = x > 0 && juce::CharacterFunctions::isDigit (name[x - 1]) ? (int)(name[x - 1] - '0') : 2;
        // Rounds down to a number drawCabinet has a grid for: 3 becomes 2, 6 becomes 4, 9 becomes
        // 8.
        look.speakers = look.speakers >= 8 ? 8 : look.speakers >= 4 ? 4 : look.speakers >= 2 ? 2 : 1;
        break;
    }
    case Category::modulation:
        look.sign = Sign::sine;
        break;
    case Category::pitch:
        look.sign = Sign::pitch;
        break;
    case Category::delay:
        look.sign = has (name, { "tape" }) ? Sign::tape : Sign::repeat;
        break;
    case Category::reverb:
        look.gear = Gear::rack;
        look.sign = has (name, { "spring" }) ? Sign::spring : Sign::space;
        break;
    case Category::sfx:
        look.sign = has (name, { "syn", "organ" }) ? Sign::keys : Sign::spark;
        break;
    case Category::pedal:
        look.gear = Gear::treadle;
        look.sign = Sign::sweep;
        break;
    case Category::rhythm:
        // The group holds both kinds; a name with "rhythm" gets the pads, the others count as
        // loopers.
        look.sign = has (name, { "rhythm" }) ? Sign::pads : Sign::loop;
        break;
    }

    return look;
}

//==============================================================================
const juce::Colour outline (0xFF17191C);
// The dark covering of amp heads, cabinets and treadles. Their category colour appears on the
// panel, the front or the rocking plate instead of the body.
const juce::Colour tolex (0xFF33363B);
// The dark ground behind signs and of the strips that hold knobs.
const juce::Colour plate (0xFF1D2024);
const juce::Colour signInk (0xFFF5F5F5);

// Curved joints and rounded ends, so that a curve made of short straight pieces shows no corners.
juce::PathStrokeType stroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// A turn from 0 to 1 runs the pointer from -135 to +135 degrees, where 0 degrees is straight up
// and positive is clockwise. A turn of 0.5 points up, and 0.35 gives -40.5 degrees.
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float turn)
{
    const juce::Rectangle<float> body (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (outline);
    g.fillEllipse (body.expanded (1.2f));
    g.setColour (juce::Colour (0xFF2B2D31));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xFF55595F));
    g.fillEllipse (body.reduced (radius * 0.28f));
    const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * turn);
    g.setColour (signInk);
    // The pointer gets thinner with the knob but not below 1.6: a radius of 5 would give only 1.5.
    g.drawLine ({ centre.getPointOnCircumference (radius * 0.2f, angle),
                  centre.getPointOnCircumference (radius * 0.92f, angle) },
                juce::jmax (1.6f, radius * 0.3f));
}

/** A row of knobs spread over the area, turned to different positions so they read as knobs. */
void drawKnobRow (juce::Graphics& g, juce::Rectangle<float> row, int count, float radius)
{
    static const float turns[] = { 0.55f, 0.35f, 0.7f, 0.45f };
    // The row is cut into equal cells with a knob in the middle of each: four knobs on a width of
    // 80 sit at 10, 30, 50 and 70. A count of 0 draws nothing and never reaches the division.
    for (int k = 0; k < count; ++k)
    {
        const auto x = row.getX() + row.getWidth() * ((float)k + 0.5f) / (float)count;
        drawKnob (g, { x, row.getCentreY() }, radius, turns[k % 4]);
    }
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre)
{
    g.setColour (juce::Colour (0xFFB9BDC2));
    g.fillEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f);
    g.setColour (outline);
    g.drawEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f, 1.0f);
}

//==============================================================================
void drawSign (juce::Graphics& g, Sign sign, juce::Rectangle<float> r, juce::Colour ink)
{
    // The line width follows the height of the sign but stays at 2.2 or more. A stompbox window
    // leaves 19.2, which would give 2.1; a rack window leaves 32 and gives 3.5.
    const auto w = juce::jmax (2.2f, r.getHeight() * 0.11f);
    const auto pi = juce::MathConstants<float>::pi;
    g.setColour (ink);

    // Plots a shape function over the given number of periods with 49 points. The shape should
    // stay within -1 and 1, which then fills 76 percent of the height. It is subtracted because y
    // grows downwards.
    const auto wave = [&r] (float periods, auto&& shape)
    {
        juce::Path p;
        for (int i = 0; i <= 48; ++i)
        {
            const auto t = (float)i / 48.0f;
            const auto y =
                r.getCentreY() - r.getHeight() * 0.38f * shape (t * periods * 2.0f * juce::MathConstants<float>::pi);
            const juce::Point<float> point (r.getX() + t * r.getWidth(), y);
            // The first point opens the path and the others extend it.
            i == 0 ? p.startNewSubPath (point) : p.lineTo (point);
        }
        return p;
    };

    switch (sign)
    {
    case Sign::none:
        break;
    case Sign::meter:
    {
        // The pivot lies just above the lower edge, and the smaller of the two limits sets the
        // radius, so the dial fits wide and narrow windows.
        const juce::Point<float> pivot (r.getCentreX(), r.getBottom() - r.getHeight() * 0.08f);
        const auto radius = juce::jmin (r.getWidth() * 0.5f, r.getHeight() * 0.85f);
        juce::Path arc;
        arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -pi * 0.38f, pi * 0.38f, true);
        g.strokePath (arc, stroke (w * 0.8f));
        for (int t = 0; t < 5; ++t)
        {
            // Five ticks from -68.4 to +68.4 degrees in steps of 34.2, so the outer two meet the
            // ends of the arc.
            const auto a = -pi * 0.38f + pi * 0.76f * (float)t / 4.0f;
            g.drawLine (
                { pivot.getPointOnCircumference (radius, a), pivot.getPointOnCircumference (radius * 0.78f, a) },
                w * 0.6f);
        }
        // The needle is red whatever the ink is, and it is drawn after the dial so that it lies on
        // top.
        g.setColour (juce::Colour (0xFFFF5A4A));
        g.drawLine ({ pivot, pivot.getPointOnCircumference (radius * 0.95f, pi * 0.18f) }, w * 0.8f);
        g.fillEllipse (pivot.x - w, pivot.y - w, 2.0f * w, 2.0f * w);
        break;
    }
    case Sign::sliders:
    {
        static const float levels[] = { 0.3f, 0.65f, 0.45f, 0.8f, 0.55f, 0.25f, 0.6f, 0.4f };
        // The level table has eight values, so the count must not go above that. In a one-slot
        // stompbox the sign area is 56 by 19.2; the limit is then 46.1, and eight sliders are
        // drawn.
        const int count = r.getWidth() > r.getHeight() * 2.4f ? 8 : 4;
        for (int s = 0; s < count; ++s)
        {
            const auto x = r.getX() + r.getWidth() * ((float)s + 0.5f) / (float)count;
            g.setColour (ink.withAlpha (0.55f));
            g.drawLine (x, r.getY() + 1.0f, x, r.getBottom() - 1.0f, w * 0.5f);
            const auto y = r.getBottom() - r.getHeight() * levels[s];
            // Back to full ink for the handle, since the track behind it was drawn faint.
            g.setColour (ink);
            g.fillRoundedRectangle (x - w * 1.4f, y - w * 0.7f, w * 2.8f, w * 1.4f, w * 0.4f);
        }
        break;
    }
    case Sign::peak:
    {
        // Two joined curves: a level start at 72 percent of the height, a hump near 55 percent of
        // the width, then a fall to the lower right corner.
        juce::Path p;
        p.startNewSubPath (r.getX(), r.getY() + r.getHeight() * 0.72f);
        p.cubicTo (r.getX() + r.getWidth() * 0.35f, r.getY() + r.getHeight() * 0.72f, r.getX() + r.getWidth() * 0.42f,
                   r.getY(), r.getX() + r.getWidth() * 0.55f, r.getY() + r.getHeight() * 0.1f);
        p.cubicTo (r.getX() + r.getWidth() * 0.65f, r.getY() + r.getHeight() * 0.2f, r.getX() + r.getWidth() * 0.7f,
                   r.getBottom(), r.getRight(), r.getBottom());
        g.strokePath (p, stroke (w));
        break;
    }
    case Sign::clipped:
        // The sine is raised to 1.4, cut at 0.6 and divided by 0.6, so the flat tops reach full
        // height again. The cut sets in about 25 degrees into each half wave.
        g.strokePath (wave (1.5f, [] (float a) { return juce::jlimit (-0.6f, 0.6f, 1.4f * std::sin (a)) / 0.6f; }),
                      stroke (w));
        break;
    case Sign::sine:
        g.strokePath (wave (2.0f, [] (float a) { return std::sin (a); }), stroke (w));
        break;
    case Sign::pitch:
    {
        const auto arrow = [&] (float x, bool up)
        {
            const auto top = r.getY() + 1.0f, bottom = r.getBottom() - 1.0f, half = r.getHeight() * 0.24f;
            const auto tip = up ? top : bottom;
            // The shaft stops one line width short of the tip; its blunt end would otherwise stick
            // out beside the point of the head.
            g.drawLine (x, top + (up ? w : 0.0f), x, bottom - (up ? 0.0f : w), w);
            juce::Path head;
            head.addTriangle (x - half, tip + (up ? half : -half), x + half, tip + (up ? half : -half), x, tip);
            g.fillPath (head);
        };
        arrow (r.getX() + r.getWidth() * 0.33f, true);
        arrow (r.getX() + r.getWidth() * 0.67f, false);
        break;
    }
    case Sign::repeat:
    {
        for (int i = 0; i < 4; ++i)
        {
            // Four bars at 12, 37, 62 and 87 percent of the width. Their heights fall from 95 to
            // 29 percent and their opacity from 1 to 0.4, like echoes dying away.
            const auto x = r.getX() + r.getWidth() * (0.12f + 0.25f * (float)i);
            const auto h = r.getHeight() * (0.95f - 0.22f * (float)i);
            g.setColour (ink.withAlpha (1.0f - 0.2f * (float)i));
            g.fillRoundedRectangle (x - w * 0.8f, r.getBottom() - h, w * 1.6f, h, w * 0.6f);
        }
        break;
    }
    case Sign::tape:
    {
        // Limited by height and by width. At the width limit the reels take 40 percent of it with
        // centres 46 percent apart, so they never touch.
        const auto radius = juce::jmin (r.getHeight() * 0.42f, r.getWidth() * 0.2f);
        const juce::Point<float> left (r.getX() + r.getWidth() * 0.27f, r.getCentreY() - radius * 0.15f),
            right (r.getX() + r.getWidth() * 0.73f, r.getCentreY() - radius * 0.15f);
        for (const auto& c : { left, right })
        {
            g.drawEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f, w * 0.8f);
            g.fillEllipse (c.x - radius * 0.3f, c.y - radius * 0.3f, radius * 0.6f, radius * 0.6f);
        }
        // The tape itself, running along the lower edge of both reels.
        g.drawLine (left.x, left.y + radius, right.x, right.y + radius, w * 0.8f);
        break;
    }
    case Sign::spring:
    {
        juce::Path p;
        // Six turns at 16 steps each, so 97 points.
        const int turns = 6;
        for (int i = 0; i <= turns * 16; ++i)
        {
            const auto t = (float)i / (float)(turns * 16);
            const auto a = t * (float)turns * 2.0f * pi;
            // A point on a circle that moves to the right. The sideways swing makes the line
            // double back into coils; without it this would be a plain wave.
            const juce::Point<float> point (r.getX() + r.getWidth() * (0.06f + 0.88f * t) +
                                                r.getHeight() * 0.18f * std::sin (a),
                                            r.getCentreY() - r.getHeight() * 0.36f * std::cos (a));
            i == 0 ? p.startNewSubPath (point) : p.lineTo (point);
        }
        g.strokePath (p, stroke (w * 0.75f));
        break;
    }
    case Sign::space:
    {
        const juce::Point<float> source (r.getX() + r.getWidth() * 0.12f, r.getCentreY());
        g.fillEllipse (source.x - w, source.y - w, 2.0f * w, 2.0f * w);
        for (int i = 1; i <= 4; ++i)
        {
            // The width grows by a fifth of the area with each arc, while the vertical radius
            // stops at half the height so that the outer arcs stay inside. The angles are centred
            // on 90 degrees, which faces right, away from the source.
            const auto radius = r.getWidth() * 0.2f * (float)i;
            juce::Path arc;
            arc.addCentredArc (source.x, source.y, radius, juce::jmin (radius, r.getHeight() * 0.5f), 0.0f, pi * 0.22f,
                               pi * 0.78f, true);
            g.setColour (ink.withAlpha (1.0f - 0.18f * (float)i));
            g.strokePath (arc, stroke (w * 0.8f));
        }
        break;
    }
    case Sign::spark:
    {
        const auto star = [&] (juce::Point<float> c, float size)
        {
            juce::Path p;
            for (int i = 0; i < 8; ++i)
            {
                // Eight corners 45 degrees apart, alternately at full size and at 30 percent of
                // it, which gives a star with four points.
                const auto a = pi * 0.25f * (float)i;
                const auto radius = (i % 2 == 0) ? size : size * 0.3f;
                const auto point = c.getPointOnCircumference (radius, a);
                i == 0 ? p.startNewSubPath (point) : p.lineTo (point);
            }
            p.closeSubPath();
            g.fillPath (p);
        };
        star (r.getCentre().translated (-r.getWidth() * 0.1f, 0.0f), r.getHeight() * 0.5f);
        star (r.getCentre().translated (r.getWidth() * 0.28f, -r.getHeight() * 0.22f), r.getHeight() * 0.22f);
        star (r.getCentre().translated (r.getWidth() * 0.25f, r.getHeight() * 0.28f), r.getHeight() * 0.16f);
        break;
    }
    case Sign::keys:
    {
        const int white = 7;
        const auto kw = r.getWidth() / (float)white;
        // The whole area is filled in the ink as white keys first; the gaps and black keys are
        // then laid over it in the dark colour.
        g.fillRect (r);
        g.setColour (plate);
        for (int k = 1; k < white; ++k)
            g.drawLine (r.getX() + kw * (float)k, r.getY(), r.getX() + kw * (float)k, r.getBottom(), 1.2f);
        // The black keys sit across the borders between white keys. Border 3 is left out, as there
        // is none between E and F when the octave starts at C.
        for (int k : { 1, 2, 4, 5, 6 })
            g.fillRect (r.getX() + kw * (float)k - kw * 0.3f, r.getY(), kw * 0.6f, r.getHeight() * 0.58f);
        break;
    }
    case Sign::sweep:
    {
        const juce::Point<float> pivot (r.getCentreX(), r.getBottom());
        const auto radius = juce::jmin (r.getWidth() * 0.45f, r.getHeight() * 0.9f);
        juce::Path arc;
        arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, -pi * 0.35f, pi * 0.3f, true);
        g.strokePath (arc, stroke (w));
        // The arc ends at 54 degrees, between the back of the arrowhead at 39.6 and its tip at 72,
        // so the head covers the end of the line.
        const auto tip = pivot.getPointOnCircumference (radius, pi * 0.4f);
        const auto back = pivot.getPointOnCircumference (radius, pi * 0.22f);
        // At right angles to the arrow's direction and 0.7 times its length, used once to each
        // side of the back point.
        const auto side = (tip - back).rotatedAboutOrigin (pi * 0.5f) * 0.7f;
        juce::Path head;
        head.addTriangle (tip, back + side, back - side);
        g.fillPath (head);
        break;
    }
    case Sign::loop:
    {
        const auto radius = juce::jmin (r.getWidth(), r.getHeight()) * 0.42f;
        const auto c = r.getCentre();
        juce::Path arc;
        // Runs from 36 to 315 degrees and leaves a gap at the top, where the arrowhead sits at the
        // starting end.
        arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, pi * 0.2f, pi * 1.75f, true);
        g.strokePath (arc, stroke (w));
        const auto tip = c.getPointOnCircumference (radius, pi * 0.2f);
        juce::Path head;
        head.addTriangle (tip.translated (-w * 1.8f, -w * 1.2f), tip.translated (w * 1.8f, -w * 1.2f),
                          tip.translated (0.0f, w * 1.6f));
        g.fillPath (head.createPathWithRoundedCorners (1.0f));
        break;
    }
    case Sign::pads:
    {
        // The tighter direction sets the size, so the pads stay square and the grid of three by
        // two is centred in what is left.
        const auto side = juce::jmin (r.getWidth() / 3.0f, r.getHeight() / 2.0f);
        const auto grid = juce::Rectangle<float> (side * 3.0f, side * 2.0f).withCentre (r.getCentre());
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
            {
                // Only the first pad of the upper row and the last of the lower row get the accent
                // colour, as their sums are 0 and 3.
                g.setColour ((row + col) % 3 == 0 ? juce::Colour (0xFFFF7A5A) : ink);
                g.fillRoundedRectangle (grid.getX() + side * (float)col + 1.5f, grid.getY() + side * (float)row + 1.5f,
                                        side - 3.0f, side - 3.0f, 2.0f);
            }
        break;
    }
    }
}

/** The sign on a dark window, so it reads on every body colour and on both themes. */
void drawSignWindow (juce::Graphics& g, Sign sign, juce::Rectangle<float> window)
{
    // Without a sign the window is left out too, so no empty dark box appears.
    if (sign == Sign::none)
        return;
    g.setColour (plate);
    g.fillRoundedRectangle (window, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawRoundedRectangle (window.reduced (0.5f), 4.0f, 1.0f);
    // Both margins follow the window's height, so a wide window does not get wider borders than a
    // narrow one.
    drawSign (g, sign, window.reduced (window.getHeight() * 0.2f, window.getHeight() * 0.18f), signInk);
}

// The outline is a larger body painted underneath. Its corner radius grows by the same 1.5, which
// keeps the rim equally wide around the corners.
void fillBody (juce::Graphics& g, juce::Rectangle<float> body, juce::Colour colour, float corner)
{
    g.setColour (outline);
    g.fillRoundedRectangle (body.expanded (1.5f), corner + 1.5f);
    g.setColour (colour);
    g.fillRoundedRectangle (body, corner);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    // The highlight starts and ends one corner radius in, so it stays on the straight part of the
    // top edge.
    g.drawLine (body.getX() + corner, body.getY() + 1.0f, body.getRight() - corner, body.getY() + 1.0f, 1.0f);
}

//==============================================================================
void drawStompbox (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    // The body has a fixed size and is centred in the area; the positions below are measured from
    // the body, not from the image.
    const auto bodyWidth = look.slots == 1 ? 86.0f : 206.0f;
    const auto body = juce::Rectangle<float> (bodyWidth, 88.0f).withCentre (area.getCentre());
    fillBody (g, body, colour, 9.0f);

    if (look.knobs > 0)
    {
        const auto rowWidth = look.slots == 1 ? body.getWidth() - 8.0f : body.getWidth() * 0.6f;
        // Four knobs in a one-slot body are 19.5 apart. With the rim a radius of 8 takes 18.4 and
        // fits, while 9 would take 20.4 and overlap.
        drawKnobRow (g,
                     juce::Rectangle<float> (rowWidth, 22.0f).withCentre ({ body.getCentreX(), body.getY() + 15.0f }),
                     look.knobs, look.knobs > 3 && look.slots == 1 ? 8.0f : 9.0f);
    }

    const auto windowWidth = look.slots == 1 ? body.getWidth() - 18.0f : body.getWidth() * 0.62f;
    // With knobs the window spans 30 to 60 below the body's top, between the knob row, which ends
    // at 26, and the footswitches, which start at 64. Without knobs it moves up to 19 to 49.
    drawSignWindow (g, look.sign,
                    juce::Rectangle<float> (windowWidth, 30.0f)
                        .withCentre ({ body.getCentreX(), body.getY() + (look.knobs > 0 ? 45.0f : 34.0f) }));

    // Footswitches, with the effect's light beside the first.
    const int switches = look.slots;
    // One switch per slot, each in the middle of its share of the width: 43 in a body of 86, or
    // 51.5 and 154.5 in one of 206.
    for (int s = 0; s < switches; ++s)
    {
        const auto x = body.getX() + body.getWidth() * ((float)s + 0.5f) / (float)switches;
        const juce::Rectangle<float> foot (x - 10.0f, body.getBottom() - 24.0f, 20.0f, 20.0f);
        g.setColour (outline);
        g.fillEllipse (foot.expanded (1.2f));
        g.setColour (juce::Colour (0xFFD3D6DA));
        g.fillEllipse (foot);
        g.setColour (juce::Colour (0xFF6F747A));
        g.drawEllipse (foot.reduced (4.5f), 1.2f);

        // Placed from the switch it belongs to and drawn inside the loop, so a body with two slots
        // shows a light beside each switch.
        const juce::Rectangle<float> led (foot.getRight() + 6.0f, foot.getY() + 2.0f, 7.0f, 7.0f);
        g.setColour (outline);
        g.fillEllipse (led.expanded (1.0f));
        g.setColour (juce::Colour (0xFFFF3B30));
        g.fillEllipse (led);
    }
}

void drawAmpHead (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    // The body fills the area apart from the margins; the larger one at the top leaves room for
    // the handle.
    const auto body =
        area.reduced (look.slots == 1 ? 6.0f : 10.0f, 0.0f).withTrimmedTop (16.0f).withTrimmedBottom (6.0f);

    // Handle on top.
    const auto handle =
        juce::Rectangle<float> (body.getWidth() * 0.34f, 14.0f).withCentre ({ body.getCentreX(), body.getY() - 3.0f });
    g.setColour (outline);
    // A wide dark line with a narrower grey one over it gives the handle a thin dark rim. The body
    // is painted afterwards and hides the handle's lower edge.
    g.drawRoundedRectangle (handle, 5.0f, 5.5f);
    g.setColour (juce::Colour (0xFF9A9FA6));
    g.drawRoundedRectangle (handle, 5.0f, 3.0f);

    fillBody (g, body, tolex, 6.0f);
    g.setColour (juce::Colour (0xFFA7ABB1));
    g.drawRoundedRectangle (body.reduced (2.5f), 4.5f, 1.5f);

    // Control panel with the knobs and a pilot light.
    auto inner = body.reduced (7.0f);
    // removeFromTop also shortens the rectangle it is called on, so panel, gap and grille have to
    // be taken in this order; the grille gets the rest.
    const auto panel = inner.removeFromTop (26.0f);
    g.setColour (colour.brighter (0.15f));
    g.fillRoundedRectangle (panel, 3.0f);
    auto knobs = panel.reduced (6.0f, 0.0f);
    // Taken off before the knobs are placed, so they are spread over the remaining width and
    // cannot run into the light.
    const auto light = knobs.removeFromRight (14.0f);
    if (look.knobs > 0)
        drawKnobRow (
            g, look.slots == 1 ? knobs : knobs.withSizeKeepingCentre (knobs.getWidth() * 0.75f, knobs.getHeight()),
            look.knobs, 8.0f);
    g.setColour (outline);
    g.fillEllipse (light.withSizeKeepingCentre (10.0f, 10.0f));
    g.setColour (juce::Colour (0xFFFF3B30));
    g.fillEllipse (light.withSizeKeepingCentre (7.0f, 7.0f));

    // Grille cloth.
    inner.removeFromTop (5.0f);
    const auto grille = inner;
    g.setColour (colour.darker (0.75f));
    g.fillRoundedRectangle (grille, 3.0f);
    g.setColour (colour.darker (0.3f));
    // Lines one pixel high on every third whole row, which keeps them sharp.
    for (int y = (int)grille.getY() + 2; y < (int)grille.getBottom() - 1; y += 3)
        g.fillRect (grille.getX() + 2.0f, (float)y, grille.getWidth() - 4.0f, 1.0f);
}

void drawCombo (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    // The height is the same for both widths; a two-slot combo only gets wider.
    const auto body = juce::Rectangle<float> (look.slots == 1 ? 104.0f : 230.0f, 88.0f).withCentre (area.getCentre());
    fillBody (g, body, colour, 8.0f);

    auto inner = body.reduced (6.0f);
    const auto panel = inner.removeFromTop (22.0f);
    g.setColour (colour.darker (0.5f));
    g.fillRoundedRectangle (panel, 3.0f);
    if (look.knobs > 0)
        drawKnobRow (g, panel.reduced (8.0f, 0.0f), look.knobs, 7.5f);

    // A round sound hole with its ring.
    inner.removeFromTop (4.0f);
    // The hole is as high as the space left under the panel: 88 less 12 of margin, 22 of panel and
    // 4 of gap is 50, so the radius is 25.
    const auto radius = inner.getHeight() * 0.5f;
    const juce::Point<float> centre = inner.getCentre();
    g.setColour (colour.darker (0.6f));
    g.drawEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f, 3.0f);
    g.setColour (plate);
    g.fillEllipse (centre.x - radius * 0.75f, centre.y - radius * 0.75f, radius * 1.5f, radius * 1.5f);
}

// Painted from the outside in, with each smaller disc covering the middle of the one before: rim,
// cone, a ring at 60 percent and the cap at 25.
void drawSpeaker (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.setColour (outline);
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (juce::Colour (0xFF3C3F44));
    g.fillEllipse (centre.x - radius * 0.86f, centre.y - radius * 0.86f, radius * 1.72f, radius * 1.72f);
    g.setColour (juce::Colour (0xFF6C7076));
    g.drawEllipse (centre.x - radius * 0.6f, centre.y - radius * 0.6f, radius * 1.2f, radius * 1.2f, 1.2f);
    g.setColour (juce::Colour (0xFF8D9197));
    g.fillEllipse (centre.x - radius * 0.25f, centre.y - radius * 0.25f, radius * 0.5f, radius * 0.5f);
}

void drawCabinet (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    const auto body = juce::Rectangle<float> (look.slots == 1 ? 96.0f : 220.0f, 90.0f).withCentre (area.getCentre());
    fillBody (g, body, tolex, 5.0f);

    auto inner = body.reduced (5.0f);
    // The strip for the knobs is cut off first, so grille and speakers share what remains. Without
    // knobs it stays an empty rectangle, which the test near the end relies on to skip it.
    auto controls = look.knobs > 0 ? inner.removeFromBottom (14.0f) : juce::Rectangle<float>();
    inner.removeFromBottom (look.knobs > 0 ? 3.0f : 0.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (inner, 3.0f);
    g.setColour (colour.darker (0.35f));
    for (float y = inner.getY() + 3.0f; y < inner.getBottom(); y += 4.0f)
        g.drawHorizontalLine ((int)y, inner.getX() + 1.0f, inner.getRight() - 1.0f);

    // One speaker gives 1 by 1, two give 2 by 1, four give 2 by 2 and eight give 4 by 2. Another
    // number would not match this grid, which is why lookOf rounds it.
    const int columns = look.speakers == 1 ? 1 : look.speakers == 8 ? 4 : 2;
    const int rows = look.speakers <= 2 ? 1 : 2;
    const auto cellW = inner.getWidth() / (float)columns, cellH = inner.getHeight() / (float)rows;
    // Less than half of the smaller cell side, so that neighbours stay apart. Four speakers in a
    // one-slot cabinet with knobs have cells of 43 by 31.5 and a radius of about 13.9.
    const auto radius = juce::jmin (cellW, cellH) * 0.44f;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            drawSpeaker (g, { inner.getX() + cellW * ((float)col + 0.5f), inner.getY() + cellH * ((float)row + 0.5f) },
                         radius);

    if (! controls.isEmpty())
    {
        g.setColour (plate);
        g.fillRoundedRectangle (controls, 3.0f);
        drawKnobRow (g, controls.withSizeKeepingCentre (controls.getWidth() * 0.6f, controls.getHeight()), look.knobs,
                     5.0f);
    }
}

void drawRack (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    // Spans almost the whole width at a fixed height, unlike the other bodies with their fixed
    // widths.
    const auto unit = area.withSizeKeepingCentre (area.getWidth() - 4.0f, 66.0f);

    // Rack ears with their screws, then the face.
    for (const auto& ear : { unit.withWidth (11.0f), unit.withLeft (unit.getRight() - 11.0f) })
    {
        g.setColour (outline);
        g.fillRoundedRectangle (ear.expanded (1.0f), 2.0f);
        g.setColour (juce::Colour (0xFFA9AEB4));
        g.fillRoundedRectangle (ear, 2.0f);
        drawScrew (g, { ear.getCentreX(), ear.getY() + 11.0f });
        drawScrew (g, { ear.getCentreX(), ear.getBottom() - 11.0f });
    }
    // Starts exactly where the ears end, since both use the same 11.
    const auto face = unit.reduced (11.0f, 0.0f);
    fillBody (g, face, colour, 3.0f);

    auto inner = face.reduced (6.0f, 8.0f);
    if (look.knobs == 0)
    {
        // Nothing known to turn: the sign alone, in the middle.
        drawSignWindow (g, look.sign,
                        inner.withSizeKeepingCentre (look.slots == 1 ? 64.0f : 120.0f, inner.getHeight()));
        return;
    }
    // Cuts the window off the left side; what is left of the face is for the knobs.
    const auto window = inner.removeFromLeft (look.slots == 1 ? 50.0f : 96.0f);
    drawSignWindow (g, look.sign, window);
    inner.removeFromLeft (4.0f);
    if (look.slots == 1 && look.knobs > 2)
    {
        // Two rows of knobs beside the window.
        const int top = (look.knobs + 1) / 2;
        // The upper row gets the extra knob: three are split into 2 and 1, four into 2 and 2.
        // Taking the upper half also leaves the lower half in the rectangle for the next line.
        drawKnobRow (g, inner.removeFromTop (inner.getHeight() * 0.5f), top, 7.5f);
        drawKnobRow (g, inner, look.knobs - top, 7.5f);
    }
    else
        drawKnobRow (g, inner, look.knobs, 9.0f);
}

void drawTreadle (juce::Graphics& g, juce::Rectangle<float> area, const Look& look)
{
    const auto colour = colourOf (look.category);
    const auto base = juce::Rectangle<float> (look.slots == 1 ? 78.0f : 180.0f, 90.0f).withCentre (area.getCentre());
    fillBody (g, base, tolex, 8.0f);

    auto inner = base.reduced (6.0f, 5.0f);
    // This strip is kept free and painted even when there are no knobs, so all treadles have the
    // same shape.
    const auto front = inner.removeFromBottom (17.0f);
    inner.removeFromBottom (3.0f);

    // The rocking plate, narrower at the toe, with its rubber pad and the sign of what the pedal sweeps.
    const auto toe = inner.getWidth() * 0.12f;
    juce::Path plateShape;
    // A trapezoid with its upper corners moved in by 12 percent of the width, about 7.9 for one
    // slot; the corners are rounded afterwards.
    plateShape.startNewSubPath (inner.getX() + toe, inner.getY());
    plateShape.lineTo (inner.getRight() - toe, inner.getY());
    plateShape.lineTo (inner.getRight(), inner.getBottom());
    plateShape.lineTo (inner.getX(), inner.getBottom());
    plateShape.closeSubPath();
    plateShape = plateShape.createPathWithRoundedCorners (5.0f);
    g.setColour (outline);
    // Half of this line falls inside the shape and is covered by the fill that follows, which
    // leaves a rim of 1.5.
    g.strokePath (plateShape, juce::PathStrokeType (3.0f));
    g.setColour (colour);
    g.fillPath (plateShape);

    // Inset by more than the slant, so the straight pad stays within the plate even at its narrow
    // end.
    const auto pad = inner.reduced (toe + 3.0f, 5.0f);
    g.setColour (plate);
    g.fillRoundedRectangle (pad, 4.0f);
    g.setColour (juce::Colour (0xFF4A4E54));
    // The ribs begin 22 below the top of the pad, clear of the 20 that the sign uses.
    for (float y = pad.getY() + 22.0f; y < pad.getBottom() - 3.0f; y += 5.0f)
        g.drawLine (pad.getX() + 4.0f, y, pad.getRight() - 4.0f, y, 2.0f);
    // Drawn straight onto the pad, which is already dark, in a light shade of the category colour
    // and not in a window.
    drawSign (g, look.sign, pad.withHeight (20.0f).reduced (6.0f, 3.0f), colour.brighter (0.5f));

    g.setColour (plate);
    g.fillRoundedRectangle (front, 3.0f);
    if (look.knobs > 0)
        drawKnobRow (g, front.reduced (4.0f, 0.0f), look.knobs, 6.0f);
}

// The image starts fully transparent and is one slot width wide per slot, so whatever the routine
// leaves unpainted stays clear in the PNG.
juce::Image draw (const Look& look)
{
    juce::Image image (juce::Image::ARGB, EffectPictures::slotWidth * look.slots, EffectPictures::height, true);
    juce::Graphics g (image);
    const auto area = image.getBounds().toFloat();

    switch (look.gear)
    {
    case Gear::stompbox:
        drawStompbox (g, area, look);
        break;
    case Gear::ampHead:
        drawAmpHead (g, area, look);
        break;
    case Gear::combo:
        drawCombo (g, area, look);
        break;
    case Gear::cabinet:
        drawCabinet (g, area, look);
        break;
    case Gear::rack:
        drawRack (g, area, look);
        break;
    case Gear::treadle:
        drawTreadle (g, area, look);
        break;
    }
    return image;
}

//==============================================================================
int visibleParameters (const juce::XmlElement& effect)
{
    // Counts the parameters a user can turn. One without the "invisible" attribute counts as
    // visible.
    int count = 0;
    for (const auto* param : effect.getChildWithTagNameIterator ("param"))
        if (! param->getBoolAttribute ("invisible"))
            ++count;
    return count;
}

// Reads hexadecimal text and keeps the lowest 32 bits. Text without a hex digit gives 0, which as
// an id makes readCatalogue skip the effect.
juce::uint32 hexOf (const juce::String& text) { return (juce::uint32)text.getHexValue64(); }

/** Every non-empty effect of a catalogue file; an error text when the file cannot be read. */
std::vector<Entry> readCatalogue (const juce::File& file, juce::String& error)
{
    std::vector<Entry> entries;
    const auto root = juce::parseXML (file);
    if (root == nullptr || ! root->hasTagName ("effects"))
    {
        // Only a failure writes to the text and success leaves it alone, so a caller can read
        // several files in a row and test it once at the end.
        error = "Cannot read the effect catalogue " + file.getFullPathName();
        return entries;
    }

    for (const auto* group : root->getChildWithTagNameIterator ("group"))
        for (const auto* effect : group->getChildWithTagNameIterator ("effect"))
        {
            Entry entry;
            entry.id = hexOf (effect->getStringAttribute ("id"));
            if (entry.id == 0)
                continue; // the empty slot has no picture
            entry.name = effect->getStringAttribute ("name");
            // The group's name is copied into each of its effects, because categoryOf sees one
            // entry at a time.
            entry.group = group->getStringAttribute ("name");
            entry.availability = hexOf (effect->getStringAttribute ("ver"));
            entry.parameters = visibleParameters (*effect);
            // An effect without the attribute takes one place.
            entry.slots = effect->getIntAttribute ("slots", 1);
            entries.push_back (entry);
        }
    return entries;
}

/** Several entries may describe one picture (one id on several models, one name in two families): the first
    names the kind, and the picture gets the most parameters and the widest width any of them knows. */
void addEntry (std::map<juce::String, std::pair<Entry, juce::uint32>>& pictures, const juce::String& key,
               const Entry& entry, juce::uint32 bassOnlyMask)
{
    // An existing key is left as it is, so the first entry keeps its name, group, id and mask. If
    // it had 2 parameters and 1 slot and the next has 5 and 2, the picture is drawn with 5 and 2.
    auto [it, added] = pictures.emplace (key, std::make_pair (entry, bassOnlyMask));
    if (! added)
    {
        it->second.first.parameters = juce::jmax (it->second.first.parameters, entry.parameters);
        it->second.first.slots = juce::jmax (it->second.first.slots, entry.slots);
    }
}

// Draws only after all entries are merged, since a later one can still widen a picture. The keys
// are the file names and pass through unchanged.
std::map<juce::String, juce::Image> drawAll (const std::map<juce::String, std::pair<Entry, juce::uint32>>& pictures)
{
    std::map<juce::String, juce::Image> images;
    for (const auto& [key, entry] : pictures)
        images[key] = draw (lookOf (entry.first, entry.second));
    return images;
}

// Availability digits of the catalogues' "ver" that belong to bass models: an amp or drive carried by these
// alone is a bass one.
constexpr juce::uint32 msBassDigits = 0x000000F0;    // MS-60B
constexpr juce::uint32 oneOnBassDigits = 0x0000FF00; // B1on, B1Xon
constexpr juce::uint32 zxnBassDigits = 0xFF00F000;   // B3n, B1 Four, B1X Four
} // namespace

std::map<juce::String, juce::Image> EffectPictures::classic (const juce::File& catalogueFolder, juce::String& error)
{
    // Keyed by the effect's name, so one that occurs in both catalogues gets a single picture. The
    // first file in the list is read first, and its entry and bass mask decide the kind.
    std::map<juce::String, std::pair<Entry, juce::uint32>> pictures;
    for (const auto& [file, mask] :
         { std::make_pair ("effects-ms.xml", msBassDigits), std::make_pair ("effects-1on.xml", oneOnBassDigits) })
        for (const auto& entry : readCatalogue (catalogueFolder.getChildFile (file), error))
            addEntry (pictures, entry.name + ".png", entry, mask);
    // One unreadable catalogue gives an empty result and not half a set.
    return error.isEmpty() ? drawAll (pictures) : std::map<juce::String, juce::Image>();
}

std::map<juce::String, juce::Image> EffectPictures::zxn (const juce::File& catalogueFolder, juce::String& error)
{
    // Keyed by the id in hexadecimal without leading zeros, so an id written as 0A000010 is stored
    // in a000010.png.
    std::map<juce::String, std::pair<Entry, juce::uint32>> pictures;
    for (const auto& entry : readCatalogue (catalogueFolder.getChildFile ("effects-zxn.xml"), error))
        addEntry (pictures, juce::String::toHexString (entry.id) + ".png", entry, zxnBassDigits);
    return error.isEmpty() ? drawAll (pictures) : std::map<juce::String, juce::Image>();
}

juce::String EffectPictures::writeAll (const juce::File& catalogueFolder, const juce::File& outputFolder)
{
    juce::String error;
    // Both sets are drawn in full before anything is written, and they share one error text.
    const std::pair<const char*, std::map<juce::String, juce::Image>> sets[] = {
        { "effects-classic", classic (catalogueFolder, error) },
        { "effects-zxn", zxn (catalogueFolder, error) },
    };
    // Must come before the folders are handled: a failed set is empty, and the clean-up below
    // would take every picture in its folder for a stale one.
    if (error.isNotEmpty())
        return error;

    for (const auto& [folderName, pictures] : sets)
    {
        const auto folder = outputFolder.getChildFile (folderName);
        if (! folder.createDirectory())
            return "Cannot create the folder " + folder.getFullPathName();

        // An effect that left the catalogue leaves the archive too.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
            if (pictures.count (file.getFileName()) == 0 && ! file.deleteFile())
                return "Cannot remove " + file.getFullPathName();

        // Reached only when all stale files are gone; the map's order makes the files come in
        // order of name.
        for (const auto& [name, image] : pictures)
        {
            const auto bytes = CompactPng::encode (image, paletteSize);
            const auto file = folder.getChildFile (name);
            // A picture that is not on disk yet fails to load and therefore goes on to be written.
            // The comparison is by bytes, so any change in the encoder's output also rewrites the
            // files.
            juce::MemoryBlock existing;

            // Only rewrite changed files, so an unchanged picture does not trigger a new pack.
            if (file.loadFileAsData (existing) && existing == bytes)
                continue;
            if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
                return "Cannot write " + file.getFullPathName();
        }
    }
    // An empty text reports success. An earlier return can leave one folder finished and the other
    // not, and running again completes the rest.
    return {};
}
