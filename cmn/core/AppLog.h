#pragma once

#include <juce_events/juce_events.h>

namespace cmn
{
/** The analytics switch. While one exists, events that the application logs go to the analytics
    logger; its identifier names the product to the analytics service, and an empty identifier keeps
    the message boxes from logging what they show.

    At most one exists in a process. It is deleted at shut-down with the framework's other
    process-wide objects, or earlier by deleting the instance. This program never makes one, so it
    logs nothing; the switch is here for an edition that reports to an analytics service. */
class AppLog : private juce::DeletedAtShutdown
{
public:
    /** Makes the one AppLog with the identifier and the analytics object it keeps alive, and answers
        it; when one exists already, answers that one unchanged. */
    static AppLog& create (const juce::String& identifier,
                           juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> analytics = {});

    /** The AppLog, or none; any thread. */
    static AppLog* getInstance() noexcept;

    /** True when an AppLog exists and its identifier is not empty. */
    static bool isActive() noexcept;

    ~AppLog() override;

    const juce::String& getIdentifier() const noexcept { return identifier; }

private:
    AppLog (const juce::String& identifier, juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> analytics);

    juce::String identifier;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> analytics;

    JUCE_DECLARE_NON_COPYABLE (AppLog)
};
} // namespace cmn
