/*
 * Checks two ways of listing and opening MIDI ports: one held in memory, where a pair joins a
 * host's ports to a simulated device, and one on the real MIDI devices JUCE finds. In the virtual
 * tests messages run from host.send to the pair's receiver, or from sendToHost to a HostRecorder
 * that opened the pair by name. Delivery happens on another thread, so a test waits for a message
 * before it reads it, and shows a missing one by a later message, a pause or a drained queue. The
 * real-port tests need no hardware, as they use indices outside the lists and a presence check
 * that is passed in.
 */
#include "HostRecorder.h"

#include "emulator/PedalEmulator.h"
#include "zoom/device/JuceMidiPortSystem.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <atomic>

using kz::emu::PedalEmulator;
using kz::emu::PedalSetup;

TEST (VirtualMidiPorts, APedalPairIsListedAndAnswersTheIdentityRequestOnAnotherThread)
{
    VirtualMidiPortSystem ports;
    PedalEmulator pedal (ports, PedalSetup::forModel (PlimModel::Ms50g, "ZOOM MS Series"));

    EXPECT_EQ (ports.getInputNames(), juce::StringArray ("ZOOM MS Series"));
    EXPECT_EQ (ports.getOutputNames(), juce::StringArray ("ZOOM MS Series"));

    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM MS Series"));
    host.send ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 });

    ASSERT_TRUE (host.waitFor (1));
    // The reply turns the request's 06 01 into 06 02, then gives maker 52, family 58 and the
    // firmware 3.10 as four ASCII characters.
    const std::vector<juce::uint8> expected{ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x58, 0x00,
                                             0x00, 0x00, '3',  '.',  '1',  '0',  0xF7 };
    EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), expected);
    EXPECT_NE (host.threadOf (0), std::this_thread::get_id());
}

TEST (VirtualMidiPorts, UnplugRemovesThePairFromBothListsAndReplugGivesANewIdentifier)
{
    VirtualMidiPortSystem ports;
    auto first = ports.addPair ("ZOOM G Series");
    auto second = ports.addPair ("Other Synth");
    const auto oldIdentifier = first->getIdentifier();

    ports.removePair (first);
    EXPECT_EQ (ports.getInputNames(), juce::StringArray ("Other Synth"));
    EXPECT_EQ (ports.getOutputNames(), juce::StringArray ("Other Synth"));
    EXPECT_FALSE (first->isPluggedIn());

    ports.plugIn (first);
    // A replugged pair joins the end of the list: Other Synth is now index 0 and ZOOM G Series 1.
    // An index kept across a replug can therefore point at another device.
    EXPECT_EQ (ports.getInputNames(), juce::StringArray ("Other Synth", "ZOOM G Series"));
    EXPECT_NE (first->getIdentifier(), oldIdentifier);
}

TEST (VirtualMidiPorts, PortsOfAnUnpluggedPairCarryNothingEvenAfterReplug)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    std::atomic<int> received{ 0 };
    pair->setReceiver ([&] (const juce::MidiMessage&) { ++received; });

    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));
    ports.removePair (pair);
    ports.plugIn (pair);

    // Both directions are tried through ports opened before the unplug. They stay dead although
    // the same pair is listed again.
    host.send ({ 0xC0, 0x01 });
    pair->sendToHost (juce::MidiMessage::programChange (1, 2));
    // No event marks a message that never comes, so a fixed pause gives a wrongly delivered one
    // time to show up.
    juce::Thread::sleep (50);
    EXPECT_EQ (received.load(), 0);
    EXPECT_EQ (host.count(), 0u);

    // Ports opened after the replug carry both ways, so the silence above belongs to the old ports
    // and not to the pair. The receiver set before the unplug is still in place.
    HostRecorder fresh;
    ASSERT_TRUE (fresh.open (ports, "ZOOM G Series"));
    fresh.send ({ 0xC0, 0x01 });
    pair->sendToHost (juce::MidiMessage::programChange (1, 2));
    EXPECT_TRUE (fresh.waitFor (1));
    EXPECT_TRUE (waitForCondition ([&] { return received.load() == 1; }));
}

TEST (VirtualMidiPorts, OpeningFailsForABadIndexAChangedNameOrAPortThatRefuses)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    HostRecorder handler;

    EXPECT_EQ (ports.openInput (1, {}, &handler), nullptr);
    EXPECT_EQ (ports.openInput (-1, {}, &handler), nullptr);
    EXPECT_EQ (ports.openOutput (1, {}), nullptr);
    // Index 0 is valid here, so the expected name alone causes the refusal. A list that shifted
    // since it was read thus gives null instead of another device's port.
    EXPECT_EQ (ports.openInput (0, "ZOOM B Series", &handler), nullptr);
    EXPECT_EQ (ports.openOutput (0, "ZOOM B Series"), nullptr);
    EXPECT_NE (ports.openInput (0, "ZOOM G Series", &handler), nullptr);

    // The first flag refuses inputs and the second outputs; the side left false still opens.
    pair->setOpenFailure (true, false);
    EXPECT_EQ (ports.openInput (0, "ZOOM G Series", &handler), nullptr);
    EXPECT_NE (ports.openOutput (0, "ZOOM G Series"), nullptr);

    pair->setOpenFailure (false, true);
    EXPECT_NE (ports.openInput (0, "ZOOM G Series", &handler), nullptr);
    EXPECT_EQ (ports.openOutput (0, "ZOOM G Series"), nullptr);
}

TEST (VirtualMidiPorts, AStoppedInputDropsWhatArrives)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    HostRecorder host, witness;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));
    ASSERT_TRUE (witness.open (ports, "ZOOM G Series"));

    host.input->stop();
    pair->sendToHost (juce::MidiMessage::programChange (1, 1));
    // Inputs are served in the order they were opened: once the later one has the message, the
    // stopped one has had its turn.
    ASSERT_TRUE (witness.waitFor (1));
    EXPECT_EQ (host.count(), 0u);

    host.input->start();
    pair->sendToHost (juce::MidiMessage::programChange (1, 2));
    ASSERT_TRUE (host.waitFor (1));
    // The message sent while the input was stopped is not kept for later: the first one recorded
    // is program 2, not 1.
    EXPECT_EQ (host.at (0).getProgramChangeNumber(), 2);
}

namespace
{
/** A handler whose callback takes a while, to catch a port closing under it. */
class SlowHandler : public MidiInputHandler
{
public:
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage&) override
    {
        // Set before the sleep, while finished is counted after it, so a test can tell a callback
        // still running from one that is complete.
        started = true;
        juce::Thread::sleep (150);
        ++finished;
    }

    std::atomic<bool> started{ false };
    std::atomic<int> finished{ 0 };
};
} // namespace

TEST (VirtualMidiPorts, ClosingAnInputWaitsForTheRunningCallbackAndDropsPendingOnes)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    SlowHandler handler;
    auto input = ports.openInput (0, "ZOOM G Series", &handler);
    ASSERT_NE (input, nullptr);
    input->start();

    pair->sendToHost (juce::MidiMessage::programChange (1, 1));
    pair->sendToHost (juce::MidiMessage::programChange (1, 2));
    // At 150 ms a callback, this message and the second one are both pending while the first is
    // being handled.
    pair->sendToHost (juce::MidiMessage::programChange (1, 3), 20);
    // The input has to close during the callback; closed earlier, it would leave finished at 0.
    while (! handler.started)
        juce::Thread::sleep (1);

    // Blocks until the running callback returns, which is what lets a handler be destroyed once
    // its input is closed.
    input.reset();
    EXPECT_EQ (handler.finished.load(), 1);

    // Longer than one more callback of 150 ms would take, so a pending message still delivered
    // would raise the count to 2.
    juce::Thread::sleep (250);
    EXPECT_EQ (handler.finished.load(), 1);
}

TEST (VirtualMidiPorts, DelayedMessagesArriveAfterTheirDelayAndInDueOrder)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));

    const auto start = juce::Time::getMillisecondCounter();
    // Sent first but due 60 ms later, so the undelayed message overtakes it and program 2 arrives
    // before 1.
    pair->sendToHost (juce::MidiMessage::programChange (1, 1), 60);
    pair->sendToHost (juce::MidiMessage::programChange (1, 2));
    ASSERT_TRUE (host.waitFor (2));
    EXPECT_EQ (host.at (0).getProgramChangeNumber(), 2);
    EXPECT_EQ (host.at (1).getProgramChangeNumber(), 1);
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 60u);
}

TEST (VirtualMidiPorts, WaitingUntilDeliveredCoversTheAnswersSentOnTheWay)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));

    // The far end answers each message twice, the second answer 40 ms later.
    pair->setReceiver (
        [&pair] (const juce::MidiMessage& m)
        {
            pair->sendToHost (m);
            pair->sendToHost (m, 40);
        });

    EXPECT_TRUE (ports.waitUntilDelivered (10)) << "nothing sent yet";

    const auto start = juce::Time::getMillisecondCounter();
    host.send ({ 0xC0, 0x01 });
    host.send ({ 0xC0, 0x02 });
    // The wait has to follow messages caused by other messages: two requests make four answers,
    // two of them due 40 ms after the receiver ran.
    ASSERT_TRUE (ports.waitUntilDelivered());
    EXPECT_EQ (host.count(), 4u) << "both answers of both messages are in";
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 40u);
}

TEST (VirtualMidiPorts, WaitingUntilDeliveredGivesUpOnAMessageStillHeldUp)
{
    VirtualMidiPortSystem ports;
    auto pair = ports.addPair ("ZOOM G Series");
    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));

    juce::WaitableEvent release;
    // Holds the delivery inside the receiver until release is signalled; the 5000 ms limit keeps a
    // failing test from hanging.
    pair->setReceiver ([&release] (const juce::MidiMessage&) { release.wait (5000); });
    host.send ({ 0xC0, 0x01 });

    // A message whose receiver has not returned counts as undelivered, so this wait runs out after
    // 50 ms.
    EXPECT_FALSE (ports.waitUntilDelivered (50));
    release.signal();
    EXPECT_TRUE (ports.waitUntilDelivered());
}

TEST (JuceMidiPorts, ListsWithoutFailingAndRefusesIndicesOutsideTheList)
{
    JuceMidiPortSystem ports;
    const auto inputs = ports.getInputs();
    const auto outputs = ports.getOutputs();
    HostRecorder handler;

    EXPECT_EQ (ports.openInput (-1, {}, &handler), nullptr);
    // The lists depend on the machine and may be empty, so the first index past the end is taken
    // from their size.
    EXPECT_EQ (ports.openInput (inputs.size(), {}, &handler), nullptr);
    EXPECT_EQ (ports.openOutput (outputs.size(), {}), nullptr);
    if (! inputs.isEmpty())
    {
        EXPECT_EQ (ports.openInput (0, inputs[0].name + " (gone)", &handler), nullptr);
    }
}

/** Collects the lines written to the log while it is the current logger. */
class CollectingLogger : public juce::Logger
{
public:
    // The current logger is shared by the whole process. The destructor must clear it, or JUCE
    // would keep a pointer to a dead object.
    CollectingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CollectingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

TEST (JuceMidiPorts, AMissingSequencerListsNothingAndIsLoggedOnceUntilItComesBack)
{
    bool present = false;
    int looks = 0;
    JuceMidiPortSystem ports (
        [&]
        {
            ++looks;
            return present;
        });
    CollectingLogger log;
    HostRecorder handler;

    // Scans once a second: nothing listed, nothing opened, one line.
    for (int scan = 0; scan < 5; ++scan)
    {
        EXPECT_TRUE (ports.getInputs().isEmpty());
        EXPECT_TRUE (ports.getOutputs().isEmpty());
    }
    EXPECT_EQ (ports.openInput (0, {}, &handler), nullptr);
    EXPECT_EQ (ports.openOutput (0, {}), nullptr);
    // Five scans ask twice, and the two failed opens once each: 5 * 2 + 2 = 12. The answer is not
    // cached, so a sequencer that comes back is noticed at the next look.
    EXPECT_EQ (looks, 12);
    EXPECT_EQ (log.lines, juce::StringArray (JuceMidiPortSystem::noSequencerText));

    // Its return is logged once; going missing again is logged again, once.
    present = true;
    ports.getInputs();
    ports.getOutputs();
    present = false;
    ports.getInputs();
    ports.getOutputs();
    EXPECT_EQ (log.lines, juce::StringArray (JuceMidiPortSystem::noSequencerText, JuceMidiPortSystem::sequencerBackText,
                                             JuceMidiPortSystem::noSequencerText));
}
