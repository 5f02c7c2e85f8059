/*
 * Draws a busy spinner whose shape depends only on the time passed in, so no state is kept between
 * frames. getSpinnerArc turns the time into angles, and drawBusySpinner strokes them around the
 * centre of the area.
 */
#include "cmn/ui/DrawUtils.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
DrawUtils::SpinnerArc DrawUtils::getSpinnerArc (juce::uint32 timeMs)
{
    // The pattern repeats every 3600 ms, one whole degree every 10 ms.
    const int e = (int)((timeMs / 10) % 360);
    const float f = (float)e / 360.0f;

    float start = (float)e;
    float end = (float)e + 22.5f;

    if (f >= 0.25f && f < 0.5f)
    {
        end += (4.0f * f - 1.0f) * 315.0f; // the arc grows
    }
    else if (f >= 0.5f)
    {
        end = (float)e + 337.5f; // the tail catches up
        start = end - 22.5f - (2.0f - 2.0f * f) * 315.0f;
    }

    // The arc never spans less than 135 degrees. At 1350 ms, e is 135 and f is 0.375, so it runs
    // from 135 to 315 degrees, a span of 180.
    if (end - start < 135.0f)
        end = start + 135.0f;

    // The rotation adds 405 degrees per cycle. The start angle nears 675 at the end, and 675 + 405
    // is three whole turns, so the next cycle begins without a jump.
    return { start, end, f * juce::MathConstants<float>::pi * 2.25f };
}

void DrawUtils::drawBusySpinner (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Colour& circleColour)
{
    drawBusySpinner (g, area, circleColour, juce::Time::getMillisecondCounter());
}

void DrawUtils::drawBusySpinner (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Colour& circleColour,
                                 juce::uint32 timeMs)
{
    const int side = juce::jmin (area.getWidth(), area.getHeight());
    // The 2 pixels left on each side hold the outer half of the 4 pixel stroke.
    const int s = juce::jmax (0, side - 4);
    const float x0 = (float)(area.getX() + 2 + (area.getWidth() - side) / 2);
    const float y0 = (float)(area.getY() + 2 + (area.getHeight() - side) / 2);
    const float r = (float)s / 2.0f;

    if (r <= 0.0f)
        return;

    const float cx = x0 + r, cy = y0 + r;
    const juce::PathStrokeType stroke (4.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    if (circleColour.getAlpha() > 0)
    {
        juce::Path circle;
        circle.addCentredArc (cx, cy, r, r, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        g.setColour (circleColour);
        g.strokePath (circle, stroke);
    }

    const auto arc = getSpinnerArc (timeMs);
    const float toRadians = 0.017453292f;

    juce::Path path;
    path.addCentredArc (cx, cy, r, r, 0.0f, arc.startDegrees * toRadians, arc.endDegrees * toRadians, true);

    g.setColour (getDefaultTheme().progressColour);
    g.strokePath (path, stroke, juce::AffineTransform::rotation (arc.rotation, cx, cy));
}
} // namespace cmn
