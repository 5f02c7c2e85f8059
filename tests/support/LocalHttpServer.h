#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace kz::test
{
/** A tiny HTTP server on 127.0.0.1 for tests: answers every request with a fixed status and
    body, and counts the requests it served. */
class LocalHttpServer : private juce::Thread
{
public:
    /** The answer to one request. */
    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        /** Extra header lines, each ending in "\r\n". */
        juce::String headers;
        /** Waits this long before answering. */
        int delayMs = 0;
        /** Announces the body's length; without it the body ends when the connection closes. */
        bool sendLength = true;
        /** The body goes out in pieces of this size, with this pause after each. */
        size_t pieceBytes = 65536;
        int pieceDelayMs = 0;

        static Reply text (const juce::String& body, int status = 200);
    };

    /** Makes the answer from the request's path (with its query). Runs on the server's thread. */
    using Handler = std::function<Reply (const juce::String& path)>;

    /** One request as it arrived. */
    struct Request
    {
        juce::String method, path;
        /** The request line and the header lines. */
        juce::String head;
        juce::MemoryBlock body;
    };

    /** Makes the answer from the whole request. Runs on the server's thread. */
    using RequestHandler = std::function<Reply (const Request& request)>;

    explicit LocalHttpServer (juce::String body = "ok", int status = 200);
    explicit LocalHttpServer (Handler handler);
    explicit LocalHttpServer (RequestHandler handler);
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
    RequestHandler handler;
    int port = 0;
    std::atomic<int> requests{ 0 };
    mutable juce::CriticalSection lock;
    juce::String lastRequest;
};
} // namespace kz::test
