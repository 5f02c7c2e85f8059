#include "support/LocalHttpServer.h"

namespace kz::test
{
LocalHttpServer::LocalHttpServer (juce::String b, int s)
    : juce::Thread ("Test HTTP server"),
      body (std::move (b)),
      status (s)
{
    for (int candidate = 38000 + juce::Random::getSystemRandom().nextInt (20000); port == 0; ++candidate)
        if (socket.createListener (candidate, "127.0.0.1"))
            port = candidate;

    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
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
                waited += 50;
                auto text = received.toString();

                if (text.contains ("\r\n\r\n"))
                {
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

        ++requests;
        auto reply = "HTTP/1.1 " + juce::String (status) +
                     " OK\r\nContent-Type: text/plain\r\nContent-Length: " + juce::String (body.getNumBytesAsUTF8()) +
                     "\r\nConnection: close\r\n\r\n" + body;
        client->write (reply.toRawUTF8(), (int)reply.getNumBytesAsUTF8());
        client->close();
    }
}
} // namespace kz::test
