#include "zoom/zxn/ZxNRequestChannel.h"

ZxNRequestChannel::ZxNRequestChannel (int family, Sender sender, ClockSource clockSource, int timeout)
    : familyId (family),
      timeoutMs (timeout),
      send (std::move (sender)),
      clock (std::move (clockSource)),
      responseBuffer (emptyReply())
{
}

juce::MidiMessage ZxNRequestChannel::emptyReply()
{
    const juce::uint8 bytes[] = { 0xF0, 0xF7 };
    return juce::MidiMessage (bytes, (int)sizeof (bytes));
}

bool ZxNRequestChannel::exchange (const juce::MidiMessage& request, juce::MidiMessage& reply,
                                  const ZxNReplyPattern& expected)
{
    const juce::ScopedLock requests (requestLock);

    reply = emptyReply();

    {
        const juce::ScopedLock sl (responseLock);
        waitingFor = expected;
        requestWaiting = true;
        responseEvent.reset();
    }

    // The time counts from the moment the request goes out, however late this thread starts waiting.
    auto& deviceClock = clock();
    const auto sentAt = deviceClock.now();
    send (request);
    const bool answered = deviceClock.waitUntil (responseEvent, sentAt + (juce::uint32)timeoutMs);

    // A reply that came between the time-out and this point is taken: the event was signalled under the
    // same lock that hands the reply over.
    const juce::ScopedLock sl (responseLock);
    const bool replied = answered || ! requestWaiting;
    requestWaiting = false;
    if (replied)
        reply = responseBuffer;

    return replied;
}

bool ZxNRequestChannel::offer (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (responseLock);
    if (! requestWaiting || ! waitingFor.matches (message, familyId))
        return false;

    responseBuffer = message;
    requestWaiting = false;
    responseEvent.signal();
    return true;
}

bool ZxNRequestChannel::isWaiting() const
{
    const juce::ScopedLock sl (responseLock);
    return requestWaiting;
}
