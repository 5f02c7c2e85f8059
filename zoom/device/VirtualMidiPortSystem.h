#pragma once

#include "zoom/device/MidiPortSystem.h"

#include <functional>
#include <memory>
#include <vector>

/** In-memory MIDI ports for tests and for the test build of the application. A port pair stands for
    one USB pedal: an input and an output port of the same name, listed while the pair is plugged in.
    What the program writes to the pair's output reaches the pair's far end (the pedal), and what the
    far end sends arrives at every open input port of the pair.

    Messages are delivered on the port system's own threads (one towards the program, one towards
    the far ends), never on the sender's, as a MIDI input thread does. The ports hold no pedal
    behaviour: an emulator attaches to the far end. */
class VirtualMidiPortSystem : public MidiPortSystem
{
public:
    class Pair;

    VirtualMidiPortSystem();
    /** Closes the delivery threads; pending messages are dropped. */
    ~VirtualMidiPortSystem() override;

    /** Plugs in a new pair with the given port name; listed after the pairs already plugged in. */
    std::shared_ptr<Pair> addPair (const juce::String& name);
    /** Plugs a pair in again after removePair, under a new identifier, at the end of the lists. */
    void plugIn (const std::shared_ptr<Pair>& pair);
    /** Unplugs a pair: it leaves both lists, its open ports stop carrying messages and pending
        messages to or from it are dropped. */
    void removePair (const std::shared_ptr<Pair>& pair);

    /** Blocks until every message sent so far in either direction has been delivered, with the
        messages sent while delivering them (a pedal's answers, the program's replies to those), or
        until timeoutMs of real time have passed; true once nothing is on its way. Any thread but the
        port system's own. */
    bool waitUntilDelivered (int timeoutMs = 5000);

    juce::Array<MidiPortInfo> getInputs() override;
    juce::Array<MidiPortInfo> getOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (int index, const juce::String& expectedName,
                                              MidiInputHandler* handler) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index, const juce::String& expectedName) override;

    struct State;

private:
    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VirtualMidiPortSystem)
};

/** The far end of a virtual port pair: what a pedal sees of its USB link. */
class VirtualMidiPortSystem::Pair
{
public:
    /** Receives what the program writes to the pair's output port, on the port system's thread
        towards the far ends. */
    using Receiver = std::function<void (const juce::MidiMessage&)>;

    /** The ports' name. */
    const juce::String& getName() const noexcept { return name; }
    /** The ports' current identifier (a new one after each plug-in). */
    juce::String getIdentifier() const;
    /** True while the pair is listed. */
    bool isPluggedIn() const;
    /** Number of open input ports of the program on this pair. */
    int getNumOpenInputs() const;

    /** Sets the receiver of the program's messages (none: they are dropped). Returns only when a
        previous receiver is no longer running. */
    void setReceiver (Receiver receiver);
    /** Sends a message towards the program, delivered after delayMs to every input port of the pair
        that is open and started at that moment. Dropped while the pair is unplugged. */
    void sendToHost (const juce::MidiMessage& message, int delayMs = 0);
    /** Makes opening the pair's input and/or output port fail, as a port held by another program. */
    void setOpenFailure (bool failInput, bool failOutput);

    /** Made by VirtualMidiPortSystem::addPair. */
    Pair (std::weak_ptr<State> system, const juce::String& name);

private:
    friend class VirtualMidiPortSystem;
    struct Inner;

    std::weak_ptr<State> system;
    const juce::String name;
    std::shared_ptr<Inner> inner;
};
