#pragma once

#include "cmn/core/WebRequest.h"

#include <juce_core/juce_core.h>

/** One request to the forum service from a worker thread: a form POST to the API (never following
    a redirect) or a GET of a picture or page. When the worker is told to stop, the request in flight
    is cancelled at once, so the worker never sits in the network while its owner waits for it.
    Bodies are read up to a limit. No address, field or body is ever logged. */
class PlimForumRequest : private juce::Thread::Listener
{
public:
    /** How the request ended. */
    enum class Outcome
    {
        /** An answer arrived and its body was read whole (within the limit). */
        answered,
        /** The address could not be reached (or is not allowed). */
        noConnection,
        /** The worker was told to stop. */
        cancelled,
        /** The body was longer than the limit. */
        tooLarge,
        /** The body ended before the length the server announced. */
        incomplete
    };

    /** A request run by the thread (may be none: then it cannot be stopped early). */
    explicit PlimForumRequest (juce::Thread* thread);
    ~PlimForumRequest() override;

    /** Sends the fields (in their order, as the URL's parameters) as a form POST to the address. */
    Outcome post (const juce::URL& urlWithFields, juce::int64 bodyLimit);
    /** Fetches the address with a GET, following up to 10 redirects over allowed addresses. */
    Outcome get (const juce::String& address, juce::int64 bodyLimit);

    int getStatusCode() const noexcept { return status; }
    const juce::MemoryBlock& getBody() const noexcept { return body; }
    juce::String getBodyText() const;
    /** A response header (name compared without regard to case). */
    juce::String getHeader (const juce::String& name) const;

    /** True when the thread given to the constructor was told to stop. */
    bool isStopRequested() const;

    /** Connection time-out of every forum request. */
    static constexpr int timeoutMs = 6000;

private:
    void exitSignalSent() override;
    Outcome finish (bool opened, juce::int64 bodyLimit);

    juce::Thread* thread;
    cmn::WebRequest request;
    int status = 0;
    juce::MemoryBlock body;
    juce::StringPairArray headers;
};
