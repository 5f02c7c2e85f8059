#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application commands. */
namespace CommandIDs
{
enum : juce::CommandID
{
    /** Closes the device and scans the ports again. */
    rescanDevices = 10011,
    /** Shows the last failed port check. */
    showScanLog = 10043,
    /** Start-up step: the silent update check when enabled, then the device scan. */
    initOnStartup = 10100,
};
} // namespace CommandIDs
