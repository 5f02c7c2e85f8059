#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application commands. */
namespace CommandIDs
{
enum : juce::CommandID
{
    /** Start-up step: the silent update check when enabled, then the device scan. */
    initOnStartup = 10100,
};
} // namespace CommandIDs
