/*
 * Serves HTTP on a background thread, one connection at a time, from construction to destruction.
 * The constructors for a fixed text and for a path handler both wrap their argument in a
 * RequestHandler, so run has one way to get its answer. For each connection it reads the request,
 * stores the raw text under the lock, raises the count, calls the handler, and writes the reply in
 * pieces before it closes the connection.
 */
#include "support/LocalHttpServer.h"

#include <csignal>

namespace kz::test
{
LocalHttpServer::Reply LocalHttpServer::Reply::text (const juce::String& body, int status)
{
    Reply reply;
    reply.status = status;
    // The byte count leaves out the terminating null, so Content-Length matches the text alone.
    reply.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    return reply;
}

LocalHttpServer::LocalHttpServer (juce::String b, int s)
    : LocalHttpServer ([b, s] (const juce::String&) { return Reply::text (b, s); })
{
}

LocalHttpServer::LocalHttpServer (Handler h)
    : LocalHttpServer (RequestHandler ([h] (const Request& request) { return h (request.path); }))
{
}

LocalHttpServer::LocalHttpServer (RequestHandler h)
    : juce::Thread ("Test HTTP server"),
      handler (std::move (h))
{
    // A client that hangs up early (as one that refuses an oversized body does) must not end the
    // test program with SIGPIPE while the server still writes.
    std::signal (SIGPIPE, SIG_IGN);

    // Starts at a random port from 38000 to 57999 and climbs until one can be bound, so test
    // processes running side by side seldom try the same one first.
    for (int candidate = 38000 + juce::Random::getSystemRandom().nextInt (20000); port == 0; ++candidate)
        if (socket.createListener (candidate, "127.0.0.1"))
            port = candidate;

    // Comes last because run uses the handler and the listening socket at once.
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    // Closing the socket releases the thread from waitForNextConnection; the exit flag, set
    // before, then ends its loop.
    socket.close();
    stopThread (3000);
}

juce::String LocalHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

juce::String LocalHttpServer::getLastRequest() const
{
    const juce::ScopedLock sl (lock);
    return lastRequest;
}

juce::String LocalHttpServer::unusedUrl()
{
    juce::StreamingSocket probe;
    int freePort = 0;

    for (int candidate = 58000 + juce::Random::getSystemRandom().nextInt (5000); freePort == 0; ++candidate)
        if (probe.createListener (candidate, "127.0.0.1"))
            freePort = candidate;

    // Binding showed that the port was free; closing the probe leaves it with no listener.
    probe.close();
    return "http://127.0.0.1:" + juce::String (freePort) + "/";
}

void LocalHttpServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (socket.waitForNextConnection());

        if (client == nullptr)
            continue;

        juce::MemoryBlock received;
        char buffer[4096];

        // Read the head, then as much body as Content-Length announces.
        for (int waited = 0; waited < 2000;)
        {
            if (client->waitUntilReady (true, 50) <= 0)
            {
                // Only quiet time counts towards the 2000 ms, and arriving data does not reset it.
                // The end of the request is looked for in these pauses, not after each read.
                waited += 50;
                auto text = received.toString();

                if (text.contains ("\r\n\r\n"))
                {
                    // Without a Content-Length header this is 0, so a plain GET is complete once
                    // its blank line is in.
                    auto length = text.fromFirstOccurrenceOf ("Content-Length:", false, true).getIntValue();
                    auto bodyLength = (int)received.getSize() - (text.indexOf ("\r\n\r\n") + 4);

                    if (bodyLength >= length)
                        break;
                }
                continue;
            }

            const int n = client->read (buffer, sizeof (buffer), false);

            if (n <= 0)
                break;

            received.append (buffer, (size_t)n);
        }

        {
            const juce::ScopedLock sl (lock);
            lastRequest = received.toString();
        }

        // Raised after lastRequest is stored but before the reply is made: a test that sees the
        // new count can already read the text, though the client may still be waiting.
        ++requests;
        const auto requestText = received.toString();
        Request request;
        request.method = requestText.upToFirstOccurrenceOf (" ", false, false);
        // "GET /a?b=1 HTTP/1.1" gives the path "/a?b=1".
        request.path = requestText.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        request.head = requestText.upToFirstOccurrenceOf ("\r\n\r\n", false, false);

        // The body is cut from the raw bytes, since text conversion would not preserve binary
        // data. Writing i + 3 on the left keeps the unsigned comparison right for fewer than three
        // bytes.
        for (size_t i = 0; i + 3 < received.getSize(); ++i)
            if (memcmp (static_cast<const char*> (received.getData()) + i, "\r\n\r\n", 4) == 0)
            {
                request.body.append (static_cast<const char*> (received.getData()) + i + 4, received.getSize() - i - 4);
                break;
            }

        const auto reply = handler (request);

        // Sleeps in short steps so that the destructor need not wait out a long delay. The delay
        // rounds up to whole steps: 50 ms becomes 60.
        for (int waited = 0; waited < reply.delayMs && ! threadShouldExit(); waited += 20)
            juce::Thread::sleep (20);

        auto head =
            "HTTP/1.1 " + juce::String (reply.status) + " " + (reply.status < 400 ? "OK" : "Error") + "\r\n" +
            (reply.headers.containsIgnoreCase ("Content-Type:") ? juce::String() : "Content-Type: text/plain\r\n") +
            reply.headers +
            (reply.sendLength ? "Content-Length: " + juce::String ((juce::int64)reply.body.getSize()) + "\r\n"
                              : juce::String()) +
            "Connection: close\r\n\r\n";
        client->write (head.toRawUTF8(), (int)head.getNumBytesAsUTF8());

        // With the default piece size, 150000 bytes go out as 65536, 65536 and 18928. A write may
        // take less than it was offered, so sent grows by what was really written.
        for (size_t sent = 0; sent < reply.body.getSize() && ! threadShouldExit();)
        {
            const int n = client->write (static_cast<const char*> (reply.body.getData()) + sent,
                                         (int)juce::jmin (reply.pieceBytes, reply.body.getSize() - sent));

            if (n <= 0)
                break;

            sent += (size_t)n;

            for (int waited = 0; waited < reply.pieceDelayMs && ! threadShouldExit(); waited += 10)
                juce::Thread::sleep (10);
        }

        client->close();
    }
}
} // namespace kz::test
