#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace cmn
{
/** One HTTP GET that another thread can cancel at any moment, also while it connects. Redirects
    are followed here rather than by the HTTP library, so that every address on the way is
    checked: only https, or plain http to this machine (used by tests). */
class WebRequest
{
public:
    WebRequest() = default;
    ~WebRequest();

    /** Which addresses a request may use. */
    enum class Addresses
    {
        /** https, or plain http to this machine. */
        secureOnly,
        /** Any http or https address (reachability probes, which read nothing). */
        any
    };

    /** True for an https address, or an http address whose host is this machine. */
    static bool isAllowedAddress (const juce::String& address);

    /** Sends the request and waits for the response head, following up to maxRedirects
        redirects. True when a response arrived (whatever its status); otherwise false with the
        reason in getError(). Runs on the calling (worker) thread. */
    bool open (const juce::String& address, int connectTimeoutMs, int maxRedirects,
               Addresses addresses = Addresses::secureOnly);

    /** Sends the URL's parameters as a form POST (application/x-www-form-urlencoded) and waits for
        the response head. Redirects are never followed: a 3xx answer is returned as it is, so a body
        that may carry secrets goes to no other address. Only https, or plain http to this machine.
        True when a response arrived; otherwise false with the reason in getError(). */
    bool post (const juce::URL& url, int connectTimeoutMs);

    /** The response's header lines (names compared without regard to case). */
    juce::StringPairArray getResponseHeaders() const;

    /** HTTP status of the response, 0 before one arrived. */
    int getStatusCode() const noexcept { return status; }
    /** Length the server announced, or -1. */
    juce::int64 getContentLength() const;
    /** The address that answered, after redirects. */
    const juce::String& getFinalAddress() const noexcept { return finalAddress; }
    const juce::String& getError() const noexcept { return error; }

    /** Reads up to the given number of bytes of the body; 0 at its end, on an error or after a
        cancel. */
    int read (void* destination, int bytes);

    /** Reads the rest of the body into the block; false when it is longer than the limit (the
        block then holds no more than limit + 1 bytes) or when the request was cancelled. */
    bool readAll (juce::MemoryBlock& block, juce::int64 limit);

    /** Stops a connection attempt or a read in progress; any thread. */
    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

private:
    bool replaceStream (std::unique_ptr<juce::WebInputStream> next);
    /** Sends one request without following redirects; -1 when it failed (error set), else the status. */
    int send (const juce::URL& url, bool usePost, int connectTimeoutMs);
    static juce::String resolveLocation (const juce::String& base, const juce::String& location);

    juce::CriticalSection streamLock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled{ false };
    int status = 0;
    juce::String finalAddress, error;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};
} // namespace cmn
