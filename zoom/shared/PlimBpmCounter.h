#pragma once

#include <functional>
#include <vector>

/** Tap-tempo averaging: the tempo is the mean of the per-interval tempos of the recent taps. */
class PlimBpmCounter
{
public:
    /** Source of the current time in milliseconds; the framework's high-resolution counter by default. */
    using Clock = std::function<double()>;

    /** Most intervals kept between taps. */
    static constexpr int maxIntervals = 20;

    /** Starts with no intervals, the given tempo and the current time as the last tap. */
    explicit PlimBpmCounter (double initialBpm, Clock clock = {});

    /** Forgets the intervals, takes the given tempo and the current time as the last tap. */
    void reset (double newBpm);

    /** Registers a tap now and returns the tempo: unchanged until three intervals are known, then the mean of
        60000 / interval over them. A pause of 3000 ms or more starts a new series; intervals under 1 ms (two
        taps in the same millisecond) are ignored. */
    double tap();

    /** The current tempo in beats per minute. */
    double getBpm() const noexcept { return bpm; }

    /** Number of intervals currently kept. */
    int getNumIntervals() const noexcept { return (int)intervals.size(); }

private:
    Clock clock;
    std::vector<double> intervals;
    double lastTapTime = 0.0;
    double bpm = 0.0;
};
