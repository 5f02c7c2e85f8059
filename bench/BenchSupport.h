#pragma once

#include "zoom/device/ProgressRunner.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kz::bench
{
/** Runs the message loop until the predicate holds or the time-out (ms) passes; the last answer.
    Looks at the predicate after every short turn of the loop, so what it waits for is seen at once. */
bool spinUntil (const std::function<bool()>& predicate, int timeoutMs = 30000);

/** Runs the message loop for the given time (ms). */
void spin (int ms);

/** Runs progress jobs on plain threads, without a window; the completion is posted to the message
    thread. */
class HeadlessProgressRunner : public ProgressRunner
{
public:
    ~HeadlessProgressRunner() override;
    void launch (Job job) override;

private:
    std::vector<std::thread> threads;
};
} // namespace kz::bench
