#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace cmn
{
/** Keeps one running instance per user and application name. The first instance holds a lock
    file and listens on a named pipe beside it; a later start finds the lock taken and writes
    its message into the pipe. Both live in $XDG_RUNTIME_DIR (private to the user), else in the
    given fallback folder. */
class SingleInstance
{
public:
    SingleInstance (const juce::String& appName, const juce::File& fallbackFolder);
    ~SingleInstance();

    /** True when this process is now the one instance; false when another holds the lock. */
    bool acquire();

    /** Sends a message to the running instance; false when none listens. */
    bool sendToRunningInstance (const juce::String& message) const;

    /** Starts delivering messages from later starts to the callback, on the message thread. */
    void startListening (std::function<void (const juce::String&)> onMessage);

    /** Stops listening; returns once no callback can run any more. */
    void stopListening();

    juce::File getLockFile() const;
    juce::File getPipeFile() const;

private:
    class Listener;

    juce::File folder;
    juce::String baseName;
    int lockHandle = -1;
    std::unique_ptr<Listener> listener;
};
} // namespace cmn
