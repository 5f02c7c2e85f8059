#pragma once

#include "zoom/device/DeviceClock.h"
#include "zoom/zxn/ZxNReplyPattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** The request side of a ZxN link: writes a request, then blocks the calling thread until the pedal's reply
    that matches the request's pattern arrives or the time-out passes on the device clock.

    The MIDI input thread offers every message it receives (offer); a message answers only while a request
    waits and only when it matches that request's pattern, so the pedal's own news that arrives meanwhile is
    refused and goes to the live handling instead. One recursive request lock keeps the requests, and
    sequences of requests, of several threads apart. The channel knows nothing of the link's health: its
    owner decides what a time-out means. */
class ZxNRequestChannel
{
public:
    using Sender = std::function<void (const juce::MidiMessage&)>;
    using ClockSource = std::function<DeviceClock&()>;

    /** A channel for a family's frames that writes with send and waits on the clock the source gives. */
    ZxNRequestChannel (int familyId, Sender send, ClockSource clock, int timeoutMs);

    /** Writes the request and waits for its reply. True with the reply when one arrived in time; false with
        the empty frame F0 F7 in reply once the time-out has passed since the request went out. Any thread
        but the one that calls offer. */
    [[nodiscard]] bool exchange (const juce::MidiMessage& request, juce::MidiMessage& reply,
                                 const ZxNReplyPattern& expected);

    /** A message from the pedal: true when it answered the waiting request (which then returns with it),
        false when no request waits or the message does not match the request's pattern. Any thread. */
    bool offer (const juce::MidiMessage& message);

    /** True while a request waits for its reply. */
    bool isWaiting() const;

    /** The request lock: held for a whole sequence, no other thread's request comes between its steps. */
    juce::CriticalSection& getLock() noexcept { return requestLock; }

    /** How long a request waits. */
    int getTimeoutMs() const noexcept { return timeoutMs; }

    /** The frame a failed exchange leaves in its reply: F0 F7. */
    static juce::MidiMessage emptyReply();

private:
    const int familyId;
    const int timeoutMs;
    Sender send;
    ClockSource clock;

    juce::CriticalSection requestLock;
    mutable juce::CriticalSection responseLock;
    juce::WaitableEvent responseEvent;
    juce::MidiMessage responseBuffer;
    ZxNReplyPattern waitingFor;
    bool requestWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNRequestChannel)
};
