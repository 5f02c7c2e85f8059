#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kz::test
{
/** A tiny HTTP server on 127.0.0.1 for tests: answers every request with a fixed status and
    body, and counts the requests it served. */
class LocalHttpServer : private juce::Thread
{
public:
    explicit LocalHttpServer (juce::String body = "ok", int status = 200);
    ~LocalHttpServer() override;

    int getPort() const noexcept { return port; }
    juce::String getUrl (const juce::String& path = "/") const;
    int getRequestCount() const noexcept { return requests.load(); }
    /** The raw text of the last request (request line, headers and body). */
    juce::String getLastRequest() const;

    /** A local address on which nothing listens: connections are refused at once. */
    static juce::String unusedUrl();

private:
    void run() override;

    juce::StreamingSocket socket;
    juce::String body;
    int status;
    int port = 0;
    std::atomic<int> requests{ 0 };
    mutable juce::CriticalSection lock;
    juce::String lastRequest;
};
} // namespace kz::test
