#include "ZxnDeviceFixture.h"

using namespace zxn_device_test;

namespace
{
class ZxnLink : public ZxnFixture
{
protected:
    /** Asks for the patch layout on a thread of its own with the clock standing still; the pedal holds its
        reply back by delayMs. Returns the time the request went out. */
    juce::uint32 startDelayedRequest (int delayMs)
    {
        protocol->setReplyDelay (delayMs);
        clock->setAutoAdvance (false);
        const auto start = clock->now();
        runAside (
            [this]
            {
                juce::MidiMessage reply;
                result = device->sendAndWait (messageOf (zxn ({ 0x44 })), reply, ZxNReplyPattern::command ({ 0x43 }));
                replied = bytesOf (reply);
            });
        EXPECT_TRUE (kz::test::waitUntil ([this] { return pedal->getNumReceived() >= 2; }, 2000));
        return start;
    }

    int lostEvents() const
    {
        return (int)std::count (manager->events.begin(), manager->events.end(), (int)PlimDevice::deviceLost);
    }

    juce::String result;
    Bytes replied;
};

TEST_F (ZxnLink, AReplyAfter4900MsAnswersTheRequest)
{
    connect();
    const auto start = startDelayedRequest (4900);

    clock->set (start + 4950);
    ASSERT_TRUE (finishAside());
    EXPECT_EQ (result, "");
    ASSERT_GT (replied.size(), 5u);
    EXPECT_EQ (replied[4], 0x43);
    kz::test::pump (50);
    EXPECT_EQ (lostEvents(), 0);
    EXPECT_EQ (device->getFailures(), 0);
}

TEST_F (ZxnLink, AReplyAfter5100MsIsTooLateAndTheDeviceIsLostOnce)
{
    connect();
    const auto start = startDelayedRequest (5100);

    clock->set (start + 4990);
    kz::test::pump (50);
    EXPECT_FALSE (done.load()) << "the request still waits at 4990 ms";

    clock->set (start + 5050);
    ASSERT_TRUE (finishAside());
    EXPECT_EQ (result, "Device response timeout");
    EXPECT_EQ (replied, (Bytes{ 0xF0, 0xF7 }));

    // The late reply arrives with no request waiting and changes nothing.
    clock->set (start + 5200);
    ASSERT_TRUE (
        kz::test::waitUntil ([this] { return pedal->getTraffic().count (TrafficLog::Direction::fromPedal) > 0; }));
    kz::test::pump (100);
    EXPECT_EQ (lostEvents(), 1);
    EXPECT_EQ (device->getFailures(), 1);
    EXPECT_FALSE (device->isTimerRunning());

    // The lost pedal is not asked again: a further request fails at once, in no virtual time.
    const auto sentBefore = pedal->getNumReceived();
    std::atomic<bool> finished{ false };
    juce::String again;
    std::thread asker (
        [&]
        {
            juce::MidiMessage reply;
            again = device->sendAndWait (messageOf (zxn ({ 0x44 })), reply, ZxNReplyPattern::command ({ 0x43 }));
            finished = true;
        });
    const bool atOnce = kz::test::waitUntil ([&] { return finished.load(); }, 1000);
    clock->set (start + 20000); // releases a request that waited after all
    asker.join();

    EXPECT_TRUE (atOnce) << "the request waited for a lost pedal";
    EXPECT_EQ (again, "Device response timeout");
    kz::test::pump (50);
    EXPECT_EQ (pedal->getNumReceived(), sentBefore);
}

TEST_F (ZxnLink, StatusRepliesGiveTheirTexts)
{
    makePedal();
    const struct
    {
        Bytes reply;
        const char* text;
    } cases[] = {
        { zxn ({ 0x00, 0x00 }), "" },
        { zxn ({ 0x00, 0x08 }), "Device response error: CRC32 Incorrect" },
        { zxn ({ 0x00, 0x01 }), "Device response error: Flash Erase Error Defect" },
        { zxn ({ 0x00, 0x0A }), "Device response error: Illegal Patch Number" },
        { zxn ({ 0x00, 0x0C }), "Device response error: Efx Erase Invalid Data" },
        { zxn ({ 0x00, 0x0D }), "Device response error: Unknown error" },
        { zxn ({ 0x00, 0x08, 0x00 }), "Invalid device response" },
        { Bytes{ 0xF0, 0x52, 0x00, 0x5F, 0x00, 0x00, 0xF7 }, "Invalid device response" },
        { Bytes{ 0xF0, 0x52, 0x01, 0x6E, 0x00, 0x00, 0xF7 }, "Invalid device response" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (device->checkDeviceStatus (messageOf (c.reply)), c.text) << TrafficLog::toHex (messageOf (c.reply));
}

TEST_F (ZxnLink, IdentityRepliesWithAnyDeviceByteAreTaken)
{
    makePedal();
    const Bytes reply{ 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, 0x32, 0x2E, 0x32, 0x30, 0xF7 };
    EXPECT_TRUE (device->isIdentityResponse (messageOf (reply)));

    auto other = reply;
    other[5] = 0x41;
    EXPECT_FALSE (device->isIdentityResponse (messageOf (other)));
    EXPECT_FALSE (device->isIdentityResponse (messageOf (Bytes (reply.begin(), reply.end() - 2))));

    pedal->setIdentityFault (kz::emu::IdentityFault::deviceByte7F);
    EXPECT_EQ (device->open (outputIndex(), inputIndex(), true), "");
    EXPECT_EQ (device->getDeviceCode(), 2);
}

TEST_F (ZxnLink, TheLinkCheckProbesAfter500MsOfSilenceAndDeclaresAnUnansweredProbeLost)
{
    connect();
    clock->setAutoAdvance (false);
    const auto isProbe = [] (const juce::MidiMessage& m)
    { return bytesOf (m) == Bytes{ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }; };
    // The pedal logs a message when it arrives, on its own thread: the count is taken once it
    // reaches the expected one (or a while has passed).
    const auto probes = [this, isProbe] (int expected)
    {
        const auto count = [&] { return pedal->getTraffic().count (TrafficLog::Direction::toPedal, isProbe); };
        kz::test::waitUntil ([&] { return count() == expected; }, 2000);
        return count();
    };

    // Tick k comes at base + k * 250 ms, each on time.
    const auto base = clock->now();
    const auto tick = [this, base] (int k)
    {
        clock->set (base + (juce::uint32) (k * 250));
        device->timerCallback();
    };

    device->setLastActivityTime (base);
    tick (1);
    EXPECT_EQ (probes (0), 0);
    tick (2);
    EXPECT_EQ (probes (1), 1) << "500 ms of silence";

    // The pedal answers: the next tick finds input and the probe cleared. The answer is heard at +500 or
    // a few ms later, as the device's pause after the probe moves the clock before or after it arrives.
    ASSERT_TRUE (kz::test::waitUntil ([this, base] { return device->getLastActivityTime() != base; }))
        << "the device heard the answer";
    const auto heard = device->getLastActivityTime();
    ASSERT_GE (DeviceClock::elapsed (heard, base + 500), 0);
    ASSERT_LE (DeviceClock::elapsed (heard, base + 500), 5);
    tick (3);
    EXPECT_EQ (device->getProbeTime(), 0u);
    EXPECT_EQ (probes (1), 1);

    // Now the pedal goes quiet. Ticks go on from the answer, each on time: a probe once 500 ms have
    // passed since it, not 1 ms before.
    const auto at = [this] (juce::uint32 time)
    {
        clock->set (time);
        device->timerCallback();
    };
    pedal->setMuteFrom (pedal->getNumReceived() + 1);
    at (heard + 499);
    EXPECT_EQ (probes (1), 1);
    at (heard + 500);
    EXPECT_EQ (probes (2), 2);
    EXPECT_EQ (device->getProbeTime(), heard + 500);
    at (heard + 750);
    at (heard + 1000);
    kz::test::pump (50);
    EXPECT_TRUE (manager->events.empty()) << "exactly 500 ms after the probe is not yet lost";
    at (heard + 1250);
    kz::test::pump (50);
    EXPECT_EQ (manager->events, std::vector<int>{ PlimDevice::deviceLost });
    EXPECT_EQ (device->getFailures(), 1);
    EXPECT_EQ (probes (2), 2);
}

TEST_F (ZxnLink, ALateOrBusyTickSendsNoProbeAndRestartsTheSilence)
{
    connect();
    clock->setAutoAdvance (false);
    const auto probes = [this]
    {
        kz::test::pump (30);
        return pedal->getTraffic().count (TrafficLog::Direction::toPedal,
                                          [] (const juce::MidiMessage& m) { return m.getRawData()[1] == 0x7E; });
    };

    const auto base = clock->now();
    device->setLastActivityTime (base);
    clock->set (base + 250);
    device->timerCallback();

    // Due at +500; 30 ms late, with 530 ms of silence.
    clock->set (base + 530);
    device->timerCallback();
    EXPECT_EQ (probes(), 0);
    EXPECT_EQ (device->getLastActivityTime(), clock->now());

    {
        const PlimDevice::BusyGuard busy (*device);
        clock->advance (1000);
        device->timerCallback();
        EXPECT_EQ (probes(), 0);
    }
}

TEST_F (ZxnLink, ThePedalsOwnMessagesDoNotAnswerARequest)
{
    connect();

    // A tuner note, a knob turned on the pedal and another patch arrive before the reply.
    protocol->setMessageBeforeReply (0x44, { 0xB0, 0x62, 0x05 });
    juce::MidiMessage reply;
    ASSERT_EQ (device->sendAndWait (messageOf (zxn ({ 0x44 })), reply, ZxNReplyPattern::command ({ 0x43 })), "");
    EXPECT_EQ (reply.getRawData()[4], 0x43);

    protocol->setMessageBeforeReply (0x44, zxn ({ 0x64, 0x03, 0x00, 0x02, 0x03, 0x10, 0x00, 0x00, 0x00, 0x00 }));
    ASSERT_EQ (device->requestAdvPatchInfo(), "");
    EXPECT_EQ (device->getBankGroupSize(), 256);

    protocol->setMessageBeforeReply (0x44, {});
    protocol->setForeignPatchBeforeRead (true);
    std::shared_ptr<PlimRawPresetData> data;
    ASSERT_EQ (device->readPatch ({ 0, 33, 1 }, data), "");
    EXPECT_EQ (bytesOf (data), bytesOf (pedal->getCellImage (100)));
}

TEST_F (ZxnLink, TheRequestLockKeepsSequencesOfTwoThreadsApart)
{
    connect();
    protocol->setReplyDelay (0);

    // Edit mode on is 50 and its tempo query 64 0A; a layout query from another thread must not come
    // between them.
    for (int round = 0; round < 5; ++round)
    {
        ASSERT_EQ (device->sendEditModeCommand (false), "");
        pedal->getTraffic().clear();

        runAside ([this] { EXPECT_EQ (device->sendEditModeCommand (true), ""); });
        EXPECT_EQ (device->requestAdvPatchInfo(), "");
        ASSERT_TRUE (finishAside());

        const auto commands = sentCommands();
        const auto at = std::find (commands.begin(), commands.end(), 0x50);
        ASSERT_NE (at, commands.end());
        ASSERT_NE (at + 1, commands.end());
        EXPECT_EQ (at[1], 0x64) << "round " << round;
    }
}
} // namespace
