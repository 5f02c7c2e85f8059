/*
 * Records the time and the pedal's message count for steps reached while the program starts, as
 * tab-separated lines in a file. The constructor empties the file and hooks a watcher into
 * PlimHrdwDevice, which passes the text of each step to mark; other code can call mark directly
 * with names of its own.
 */
#include "emulated_app/StartupTimeline.h"

#include "zoom/device/PlimHrdwDevice.h"

#include <chrono>

namespace kz::emulated
{
namespace
{
    const char* nameOf (PlimHrdwDevice::OpenStep step)
    {
        switch (step)
        {
        case PlimHrdwDevice::OpenStep::identified:
            return "identified";
        case PlimHrdwDevice::OpenStep::informationRead:
            return "information read";
        case PlimHrdwDevice::OpenStep::effectFactoryBuilt:
            return "effect factory built";
        case PlimHrdwDevice::OpenStep::cellsRead:
            return "cells read";
        }
        return "unknown step";
    }
} // namespace

StartupTimeline::StartupTimeline (const juce::File& fileToWrite, kz::emu::PedalEmulator& pedalToCount)
    : file (fileToWrite),
      pedal (pedalToCount)
{
    file.replaceWithText ({});
    PlimHrdwDevice::setOpenStepWatcher ([this] (const PlimHrdwDevice&, PlimHrdwDevice::OpenStep step)
                                        { mark (nameOf (step)); });
}

// The watcher holds a plain pointer to this object, so it must be gone before the members are.
StartupTimeline::~StartupTimeline() { PlimHrdwDevice::setOpenStepWatcher (nullptr); }

void StartupTimeline::mark (const std::string& name)
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto sends = pedal.getTraffic().count (kz::emu::TrafficLog::Direction::toPedal);

    // The clock and the count are taken before the lock, so waiting for another thread's write
    // doesn't shift them.
    const std::lock_guard<std::mutex> guard (lock);
    if (! written.insert (name).second)
        return;

    file.appendText (juce::String (name) + "\t" +
                     juce::String ((juce::int64)std::chrono::duration_cast<std::chrono::nanoseconds> (now).count()) +
                     "\t" + juce::String (sends) + "\n");
}
} // namespace kz::emulated
