#pragma once

#include "emulator/PedalEmulator.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <set>
#include <string>

namespace kz::emulated
{
/** When each step of the program's start with a pedal ended, for the start-up benchmark: a file that gets one
    line per mark, "<mark>\t<steady clock in ns>\t<messages the pedal had received by then>", the clock being
    the one every process of the machine shares (so the benchmark compares it with its own start) and the
    count telling how many of the pedal pauses the program owes a send fell in each step. Each mark is written
    once, the first time it is reached.

    The marks of opening a pedal follow the device's open steps ("identified", "information read", "effect
    factory built", "cells read"); the program's own are "pedal found" (the scan listed a pedal), "pedal
    current" (the device manager made it the current device) and "editor view shown" (the client window
    finished switching to the pedal's editor). */
class StartupTimeline
{
public:
    /** Writes to the file (emptied first) with the messages counted from the pedal's traffic log; the pedal
        must outlive the timeline. Installs itself as the devices' open-step watcher. */
    StartupTimeline (const juce::File& file, kz::emu::PedalEmulator& pedal);
    /** Removes the open-step watcher. */
    ~StartupTimeline();

    /** Writes the mark unless it was written before. Any thread. */
    void mark (const std::string& name);

private:
    std::mutex lock;
    juce::File file;
    kz::emu::PedalEmulator& pedal;
    std::set<std::string> written;
};
} // namespace kz::emulated
