#include "zoom/device/ManualDeviceClock.h"
#include "zoom/zxn/ZxNRequestChannel.h"

#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

juce::MidiMessage messageOf (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int)bytes.size()); }

Bytes bytesOf (const juce::MidiMessage& m) { return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize()); }

/** A frame F0 52 00 <family> <body> F7. */
Bytes frame (Bytes body, juce::uint8 family = 0x6E) { return kz::test::zoomFrame (family, body); }

bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i)
    {
        if (condition())
            return true;
        juce::Thread::sleep (1);
    }
    return false;
}

/** A channel on a clock that moves only when the test moves it; what it writes is recorded. */
class RequestChannel : public ::testing::Test
{
protected:
    ~RequestChannel() override
    {
        if (worker.joinable())
            worker.join();
    }

    /** Starts an exchange on a thread of its own. */
    void startExchange (const Bytes& request, ZxNReplyPattern pattern)
    {
        finished = false;
        worker = std::thread (
            [this, request, pattern]
            {
                juce::MidiMessage reply;
                answered = channel.exchange (messageOf (request), reply, pattern);
                replyBytes = bytesOf (reply);
                finished = true;
            });
        // Written, so its time runs from now.
        ASSERT_TRUE (waitFor ([this] { return sentMessages().size() == sentBefore + 1; }));
        ++sentBefore;
    }

    void join() { worker.join(); }

    std::vector<Bytes> sentMessages()
    {
        const std::lock_guard<std::mutex> lock (sentLock);
        return sent;
    }

    ManualDeviceClock clock{ 5000 };
    std::mutex sentLock;
    std::vector<Bytes> sent;
    ZxNRequestChannel channel{ 0x6E,
                               [this] (const juce::MidiMessage& m)
                               {
                                   const std::lock_guard<std::mutex> lock (sentLock);
                                   sent.push_back (bytesOf (m));
                               },
                               [this]() -> DeviceClock& { return clock; }, 5000 };
    std::thread worker;
    size_t sentBefore = 0;
    std::atomic<bool> answered{ false }, finished{ false };
    Bytes replyBytes;
};
} // namespace

TEST_F (RequestChannel, OnlyTheNamedReplyEndsTheWaitAndEverythingElseIsRefused)
{
    const auto request = frame ({ 0x60, 0x29 });
    startExchange (request, ZxNReplyPattern::command ({ 0x60, 0x04, 0x29 }));

    // The pedal's own news while the request waits: refused, so it reaches the live handling.
    const std::vector<Bytes> others = {
        { 0xB0, 0x62, 0x05 },                                                   // a tuner reading
        { 0xC0, 0x03 },                                                         // a patch chosen on the pedal
        frame ({ 0x64, 0x03, 0x00, 0x02, 0x03, 0x10, 0x00, 0x00, 0x00, 0x00 }), // a knob turned
        frame ({ 0x60, 0x04, 0x28, 0x00 }),                                     // another file answer
        frame ({ 0x60, 0x04, 0x29, 0x00 }, 0x5F),                               // the right answer from another family
    };
    for (const auto& other : others)
        EXPECT_FALSE (channel.offer (messageOf (other))) << juce::String::toHexString (other.data(), (int)other.size());

    EXPECT_TRUE (channel.isWaiting());
    EXPECT_FALSE (finished.load());

    const auto reply = frame ({ 0x60, 0x04, 0x29, 0x01, 0x02 });
    EXPECT_TRUE (channel.offer (messageOf (reply)));
    join();

    EXPECT_TRUE (answered.load());
    EXPECT_EQ (replyBytes, reply);
    EXPECT_EQ (sentMessages(), std::vector<Bytes> ({ request }));

    // Nothing waits any more: a second copy of the answer is the pedal's own news.
    EXPECT_FALSE (channel.offer (messageOf (reply)));
}

TEST_F (RequestChannel, AStatusReplyAnswersARefusedRequestUnlessOnlyTheStatusWasNamed)
{
    const auto refusal = frame ({ 0x00, 0x09 });
    startExchange (frame ({ 0x46, 0x00 }), ZxNReplyPattern::command ({ 0x45 }));
    EXPECT_TRUE (channel.offer (messageOf (refusal)));
    join();
    EXPECT_TRUE (answered.load());
    EXPECT_EQ (replyBytes, refusal);

    startExchange (frame ({ 0x50 }), ZxNReplyPattern::status());
    EXPECT_FALSE (channel.offer (messageOf (frame ({ 0x45, 0x00 }))));
    EXPECT_TRUE (channel.offer (messageOf (frame ({ 0x00, 0x00 }))));
    join();
    EXPECT_TRUE (answered.load());
}

TEST_F (RequestChannel, TimesOutAfterItsTimeOnTheDeviceClockWithAnEmptyReply)
{
    startExchange (frame ({ 0x55 }), ZxNReplyPattern::command ({ 0x54 }));

    // Real time alone does not end the wait: only the device clock counts.
    clock.advance (4999);
    juce::Thread::sleep (30);
    EXPECT_FALSE (finished.load());
    EXPECT_TRUE (channel.isWaiting());

    clock.advance (1);
    join();
    EXPECT_FALSE (answered.load());
    EXPECT_EQ (replyBytes, Bytes ({ 0xF0, 0xF7 }));
    EXPECT_FALSE (channel.isWaiting());

    // The reply that comes too late answers nothing.
    EXPECT_FALSE (channel.offer (messageOf (frame ({ 0x54, 0x00 }))));
}

namespace
{
/** A clock whose wait sees the reply accepted just as its time runs out. */
class LateReplyClock : public DeviceClock
{
public:
    juce::uint32 now() const override { return 1; }
    void sleep (int) override {}
    bool wait (juce::WaitableEvent&, int) override
    {
        accepted = channel->offer (reply);
        return false;
    }

    ZxNRequestChannel* channel = nullptr;
    juce::MidiMessage reply;
    bool accepted = false;
};
} // namespace

TEST (RequestChannelTimeOut, AReplyAcceptedAsTheTimeRunsOutIsReturnedNotLost)
{
    LateReplyClock clock;
    ZxNRequestChannel channel (
        0x6E, [] (const juce::MidiMessage&) {}, [&clock]() -> DeviceClock& { return clock; }, 5000);
    clock.channel = &channel;
    clock.reply = messageOf (frame ({ 0x54, 0x07 }));

    juce::MidiMessage reply;
    EXPECT_TRUE (channel.exchange (messageOf (frame ({ 0x55 })), reply, ZxNReplyPattern::command ({ 0x54 })));
    EXPECT_TRUE (clock.accepted);
    EXPECT_EQ (bytesOf (reply), frame ({ 0x54, 0x07 }));
}

TEST_F (RequestChannel, ASequenceHoldingTheLockKeepsAnotherThreadsRequestOut)
{
    std::unique_ptr<juce::ScopedLock> sequence = std::make_unique<juce::ScopedLock> (channel.getLock());

    std::thread other (
        [this]
        {
            juce::MidiMessage reply;
            answered = channel.exchange (messageOf (frame ({ 0x48 })), reply, ZxNReplyPattern::command ({ 0x47 }));
            finished = true;
        });

    juce::Thread::sleep (30);
    EXPECT_TRUE (sentMessages().empty());

    sequence.reset();
    ASSERT_TRUE (waitFor ([this] { return sentMessages().size() == 1; }));
    EXPECT_TRUE (channel.offer (messageOf (frame ({ 0x47, 0x00 }))));
    other.join();
    EXPECT_TRUE (answered.load());
}

TEST (RequestChannelTimeOut, CountsFromTheRequestNotFromWhenTheWaitBegins)
{
    // The thread is held up between writing the request and waiting: the clock has moved on by then.
    ManualDeviceClock clock{ 5000 };
    std::atomic<bool> sent{ false };
    ZxNRequestChannel channel (
        0x6E,
        [&] (const juce::MidiMessage&)
        {
            clock.advance (4990);
            sent = true;
        },
        [&clock]() -> DeviceClock& { return clock; }, 5000);

    std::atomic<bool> done{ false };
    bool answered = true;
    std::thread worker (
        [&]
        {
            juce::MidiMessage reply;
            answered = channel.exchange (messageOf (frame ({ 0x55 })), reply, ZxNReplyPattern::command ({ 0x54 }));
            done = true;
        });

    ASSERT_TRUE (waitFor ([&] { return sent.load(); }));
    juce::Thread::sleep (20);
    EXPECT_FALSE (done.load());
    clock.advance (10);
    worker.join();
    EXPECT_FALSE (answered);
}

namespace
{
/** A manual clock that the test thread moves on just as the channel's thread begins to wait, after it
    has taken the time of its send: the last move of the clock comes before the wait ever looks. */
class MovedAsTheWaitBeginsClock : public ManualDeviceClock
{
public:
    using ManualDeviceClock::ManualDeviceClock;

    bool wait (juce::WaitableEvent& event, int ms) override
    {
        advance (5100);
        return ManualDeviceClock::wait (event, ms);
    }

    bool waitUntil (juce::WaitableEvent& event, juce::uint32 deadline) override
    {
        advance (5100);
        return ManualDeviceClock::waitUntil (event, deadline);
    }
};
} // namespace

TEST (RequestChannelTimeOut, AClockMovedPastTheTimeOutBeforeTheWaitBeginsEndsTheWait)
{
    MovedAsTheWaitBeginsClock clock{ 5000 };
    ZxNRequestChannel channel (
        0x6E, [] (const juce::MidiMessage&) {}, [&clock]() -> DeviceClock& { return clock; }, 5000);

    std::atomic<bool> done{ false };
    bool answered = true;
    std::thread worker (
        [&]
        {
            juce::MidiMessage reply;
            answered = channel.exchange (messageOf (frame ({ 0x55 })), reply, ZxNReplyPattern::command ({ 0x54 }));
            done = true;
        });

    // Nothing moves the clock again: a wait that counted its time from its own start would never end.
    const bool ended = waitFor ([&] { return done.load(); });
    if (! ended)
        clock.advance (10000);
    worker.join();
    EXPECT_TRUE (ended) << "the wait ignored the time that passed before it began";
    EXPECT_FALSE (answered);
}
