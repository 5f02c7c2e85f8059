#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Drawing helpers of the toolkit. */
class DrawUtils
{
public:
    DrawUtils() = delete;

    /** One frame of the busy spinner: an arc in the theme's progress colour that turns and grows
        with the millisecond counter, over a full circle in circleColour unless that is fully
        transparent. Repaint regularly to animate it. */
    static void drawBusySpinner (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Colour& circleColour);

    /** The frame at the given millisecond-counter time. */
    static void drawBusySpinner (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::Colour& circleColour,
                                 juce::uint32 timeMs);

    /** The arc's start and end angles in degrees and the rotation in radians at a given time. */
    struct SpinnerArc
    {
        float startDegrees, endDegrees, rotation;
    };
    static SpinnerArc getSpinnerArc (juce::uint32 timeMs);
};
} // namespace cmn
