#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace kz::test
{
/** Pumps the message loop until the predicate holds or the time-out (ms) passes.
    Returns the predicate's last answer. The wait ends with the event: the default time-out leaves a
    busy machine and the sanitizers room. */
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs = 30000);

/** Pumps the message loop for the given time (ms). */
void pump (int ms);

/** Lets everything on its way through the virtual MIDI ports arrive, pumps the message loop for ms, and
    lets what that sent arrive too. False when something was still on its way at the end. */
template <typename Ports> bool settle (Ports& ports, int ms)
{
    const bool deliveredBefore = ports.waitUntilDelivered();
    pump (ms);
    return ports.waitUntilDelivered() && deliveredBefore;
}

/** How often the thread of this process with the given name has slept and been woken so far (its
    voluntary context switches); -1 when there is no such thread. */
long threadWakeUps (const juce::String& threadName);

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

/** Sets an environment variable (to a folder or a text) for the lifetime of the object and
    restores its previous value, or its absence, afterwards. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::File& folder);
    ScopedEnvironment (const char* name, const juce::String& value);
    ~ScopedEnvironment();

private:
    const char* name;
    juce::String previous;
    bool hadPrevious = false;
};

/** Points XDG_CONFIG_HOME (the user's application-data folder) at a fresh temporary folder
    for the lifetime of the object and restores the previous value afterwards. */
class ScopedConfigHome
{
public:
    const juce::File& get() const { return temp.get(); }

private:
    TempFolder temp;
    ScopedEnvironment variable{ "XDG_CONFIG_HOME", temp.get() };
};

/** A name for a parameterised test case made from a text: letters and digits are kept, '-' and '+'
    are spelt out, every other run of characters becomes one underscore; an empty text gives "empty". */
std::string testName (const juce::String& text);

/** Saves a snapshot of a component as PNG under the build's snapshot folder; returns the file. */
juce::File saveSnapshot (juce::Component& component, const juce::String& name);
/** Saves a picture as PNG under the build's snapshot folder; returns the file. */
juce::File saveSnapshot (const juce::Image& image, const juce::String& name);
} // namespace kz::test
