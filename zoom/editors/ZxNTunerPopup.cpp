/*
 * Draws a tuner meter from a note and a position that are set from outside. setNote() and
 * setMeterPosition() clamp and store their values in atomics, then post a repaint to the message
 * thread, so that painting stays there. paint() reads the stored values and works out all geometry
 * from the current size, mostly scaled by the meter's width. One segment marks the position, and
 * it is filled only while a note is shown.
 */
#include "zoom/editors/ZxNTunerPopup.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/editors/PlimBaseEditor.h"

namespace
{
constexpr int pictureResource = 39;
const char* const noteNames[] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "" };
// Extra width in degrees of each segment: wider towards the ends of the arc.
constexpr float extraDegrees[ZxNTunerPopup::numSegments] = { 10.5f, 9.0f, 7.5f, 6.0f, 4.5f, 3.0f, 1.5f, 0.0f,
                                                             1.5f,  3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 10.5f };
} // namespace

ZxNTunerPopup::ZxNTunerPopup (PlimDevice* d)
    : ZxnBasePopup (d)
{
    for (auto& segment : lit)
        segment.store (false);

    lit[0].store (true);
    picture = cmn::BinResManager::getColouredDrawable (pictureResource, drawColour);
    setSize (400, 240);
    repaintAsync();
}

ZxNTunerPopup::~ZxNTunerPopup() { reportClosing(); }

// Valid indices are 0 to 12; others give an empty name.
juce::String ZxNTunerPopup::getNoteName (int n) { return juce::isPositiveAndBelow (n, 13) ? noteNames[n] : ""; }

void ZxNTunerPopup::setNote (int n)
{
    if (n == note.load())
        return;

    note.store (juce::jlimit (0, noNote, n));
    repaintAsync();
}

void ZxNTunerPopup::setMeterPosition (int p)
{
    // The value is compared before it is clamped, so a repeated 15 never equals the stored 14 and
    // is stored and repainted each time.
    if (p == meterPosition.load())
        return;

    // The meter has 15 segments (0..14); the pedal may report 15, which lights the last one.
    meterPosition.store (juce::jlimit (0, numSegments - 1, p));

    // All segments are cleared first so that the old position doesn't stay lit beside the new one.
    for (auto& segment : lit)
        segment.store (false);

    lit[(size_t)meterPosition.load()].store (true);
    repaintAsync();
}

bool ZxNTunerPopup::isLit (int segment) const noexcept
{
    return juce::isPositiveAndBelow (segment, numSegments) && lit[(size_t)segment].load();
}

void ZxNTunerPopup::repaintAsync()
{
    // The popup may be deleted before the queued call runs; the weak reference is then null and
    // the repaint is dropped.
    juce::WeakReference<ZxNTunerPopup> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* popup = self.get())
                popup->repaint();
        });
}

void ZxNTunerPopup::paint (juce::Graphics& g)
{
    PlimBasePopup::paint (g);

    const int m = PlimLayout::rnd (0.6f * (float)PlimLayout::fontHeight());
    const auto inner = getLocalBounds().reduced (m);
    juce::Colour bright, dim;
    PlimDrawUtils::getIndicatorColours (bright, dim);
    g.setGradientFill (juce::ColourGradient::vertical (bright, (float)inner.getY(), dim, (float)inner.getBottom()));
    g.fillRect (inner);

    // The meter: the largest half disc (2:1) centred in the inner area less m on every side.
    const auto space = inner.reduced (m).toFloat();
    // At the initial 400 by 240 with a font height of 10, the space is 376 by 216, so the width is
    // the limit and the meter is 376 by 188.
    const float meterWidth = juce::jmin (space.getWidth(), space.getHeight() * 2.0f);
    const juce::Rectangle<float> meter (space.getCentreX() - meterWidth / 2.0f, space.getY(), meterWidth,
                                        meterWidth / 2.0f);
    const float s = meterWidth / 180.0f;
    const float e = meterWidth / 14.0f;
    // Loaded once, so that the segments, name and triangles of one paint agree on the note even if
    // setNote() runs meanwhile.
    const auto shownNote = note.load();
    const bool noteShown = shownNote != noNote;
    const int position = meterPosition.load();

    g.setColour (drawColour);
    PlimDrawUtils::drawDrawableFitted (
        g, picture.get(), juce::Rectangle<float> (meter.getRight() - e, meter.getY(), e, e).toNearestInt(), 1.0f);
    g.setFont (juce::Font (e));
    g.drawText ("440Hz", juce::Rectangle<float> (meter.getX(), meter.getY(), e * 4.0f, e), juce::Justification::topLeft,
                false);

    // Fifteen segments over half a ring from -90 to +90 degrees, with gaps of s degrees.
    const juce::Point<float> centre (meter.getCentreX(), meter.getBottom());
    const float outer = meterWidth / 2.0f - e * 0.5f;
    const float gapDegrees = s;
    // 84 is the sum of extraDegrees, so segments and gaps add up to 180. With a gap of 1 the base
    // is 82 / 15, about 5.5 degrees; the end segments get about 16 and the middle one 5.5.
    // Changing extraDegrees means changing the 84.
    const float base = (180.0f - 84.0f - 14.0f * gapDegrees) / 15.0f;
    float angle = -90.0f;

    for (int i = 0; i < numSegments; ++i)
    {
        const float span = base + extraDegrees[i];
        const bool middle = i == 7;
        const float radius = middle ? outer + meterWidth * 2.0f / 36.0f / 2.0f : outer;
        const float innerRatio = middle ? 0.68f : 0.85f;
        juce::Path segment;
        segment.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (angle),
                               juce::degreesToRadians (angle + span), true);
        // The inner arc runs backwards and continues the same sub-path, which makes one closed
        // ring segment instead of two separate arcs.
        segment.addCentredArc (centre.x, centre.y, radius * innerRatio, radius * innerRatio, 0.0f,
                               juce::degreesToRadians (angle + span), juce::degreesToRadians (angle), false);
        segment.closeSubPath();

        if (noteShown && isLit (i))
            g.fillPath (segment);

        // The outline is drawn for unlit segments too, so the whole scale stays visible.
        g.strokePath (segment, juce::PathStrokeType (s));
        angle += span + gapDegrees;
    }

    // The note name inside the arc, or a bar without a note; a triangle on each side of it: flat on the
    // left, sharp on the right, both at the centre.
    const float innerRadius = outer * 0.68f;
    const juce::Rectangle<float> noteArea (centre.x - innerRadius * 0.6f, centre.y - innerRadius * 0.62f,
                                           innerRadius * 1.2f, innerRadius * 0.6f);

    if (noteShown)
    {
        g.setFont (juce::Font (noteArea.getHeight()).boldened());
        g.drawFittedText (getNoteName (shownNote), noteArea.toNearestInt(), juce::Justification::centred, 1, 0.5f);
    }
    else
    {
        const float barHeight = juce::jmin (3.0f * s, noteArea.getHeight());
        g.fillRect (juce::Rectangle<float> (noteArea.getCentreX() - e, noteArea.getCentreY() - barHeight / 2.0f,
                                            2.0f * e, barHeight));
    }

    const float t = e * 0.8f;
    const float markY = noteArea.getCentreY() - t * 0.5f;
    for (int side = 0; side < 2; ++side)
    {
        juce::Path mark;
        if (side == 0)
        {
            const float x = noteArea.getX() - t;
            mark.addTriangle (x + t * 0.5f, markY, x + t * 0.5f, markY + t, x - t * 0.5f, markY + t * 0.5f);
        }
        else
        {
            const float x = noteArea.getRight() + t;
            mark.addTriangle (x - t * 0.5f, markY, x - t * 0.5f, markY + t, x + t * 0.5f, markY + t * 0.5f);
        }

        // Position 7 is the centre and fills both triangles; 5 fills only the left one and 9 only
        // the right one.
        const bool filled = noteShown && (side == 0 ? position <= 7 : position > 6);
        if (filled)
            g.fillPath (mark);
        g.strokePath (mark, juce::PathStrokeType (s));
    }
}
