/*
 * Turns the gaps between taps into a tempo. Construction and reset set the time that the first tap
 * is measured from, so a tap within three seconds of either already counts as an interval.
 */
#include "zoom/shared/PlimBpmCounter.h"

#include <juce_core/juce_core.h>

PlimBpmCounter::PlimBpmCounter (double initialBpm, Clock clockToUse)
    : clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounterHiRes(); }))
{
    reset (initialBpm);
}

void PlimBpmCounter::reset (double newBpm)
{
    intervals.clear();
    lastTapTime = clock();
    bpm = newBpm;
}

double PlimBpmCounter::tap()
{
    const auto now = clock();
    const auto interval = now - lastTapTime;

    // A second tap within the same millisecond carries no tempo (and would divide by zero): ignore it.
    if (interval < 1.0)
        return bpm;

    if (interval < 3000.0)
        intervals.push_back (interval);
    else
        intervals.clear();

    lastTapTime = now;

    if (intervals.size() < 3)
        return bpm;

    double sum = 0.0;

    // Tempos are averaged, not gaps: 500, 500 and 600 ms give (120 + 120 + 100) / 3 = 113.3.
    for (auto ms : intervals)
        sum += 60000.0 / ms;

    bpm = sum / (double)intervals.size();

    if ((int)intervals.size() > maxIntervals)
        intervals.erase (intervals.begin());

    return bpm;
}
