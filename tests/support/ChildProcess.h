#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace kz::test
{
/** A program built beside the tests (in the build's bin folder), by its file name. */
juce::File builtProgram (const juce::String& name);

/** Starts a process with the current environment: the program and its arguments; returns its pid. With a
    file given, what the process writes to its standard error goes into that file (made anew) instead. */
pid_t spawnProcess (const juce::StringArray& programAndArguments, const juce::File& standardError = {});

/** Waits up to the time-out for the process to end, running the message loop meanwhile when called on
    it; its exit code (128 + the signal when a signal ended it), or -1 when it is still running. */
int waitForExit (pid_t pid, int timeoutMs);
} // namespace kz::test
