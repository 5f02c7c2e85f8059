#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kz::test
{
/** Pumps the message loop until the predicate holds or the time-out (ms) passes.
    Returns the predicate's last answer. */
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs = 5000);

/** Pumps the message loop for the given time (ms). */
void pump (int ms);

/** A fresh, empty folder under the system's temporary folder, removed on destruction. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

/** Points XDG_CONFIG_HOME (the user's application-data folder) at a fresh temporary folder
    for the lifetime of the object and restores the previous value afterwards. */
class ScopedConfigHome
{
public:
    ScopedConfigHome();
    ~ScopedConfigHome();
    const juce::File& get() const { return temp.get(); }

private:
    TempFolder temp;
    juce::String previous;
    bool hadPrevious = false;
};

/** Saves a snapshot of a component as PNG under the build's snapshot folder; returns the file. */
juce::File saveSnapshot (juce::Component& component, const juce::String& name);
} // namespace kz::test
