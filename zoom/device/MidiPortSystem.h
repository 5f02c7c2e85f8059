#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** One MIDI port as the system lists it: the name shown to the user and the identifier
    that opens it. */
struct MidiPortInfo
{
    /** The port's name, such as "ZOOM G Series". */
    juce::String name;
    /** The system's identifier of the port; stays the same while the port stays plugged in. */
    juce::String identifier;

    bool operator== (const MidiPortInfo& other) const noexcept
    {
        return name == other.name && identifier == other.identifier;
    }
    bool operator!= (const MidiPortInfo& other) const noexcept { return ! operator== (other); }
};

class MidiInputPort;

/** Receives the messages of an open MIDI input port. */
class MidiInputHandler
{
public:
    virtual ~MidiInputHandler() = default;

    /** Called on the port's input thread (never on the thread that sent the message) for every
        message that arrives while the port is started. */
    virtual void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) = 0;
};

/** An open MIDI input port. Destroying it closes the port: the destructor returns only when no
    callback of the port is running or pending (unless it is called from inside that callback). */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;

    /** Starts delivering messages to the handler. */
    virtual void start() = 0;
    /** Stops delivering messages; messages that arrive while stopped are lost. */
    virtual void stop() = 0;
    /** The name and identifier of the port. */
    virtual MidiPortInfo getInfo() const = 0;
};

/** An open MIDI output port. Destroying it closes the port. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    /** Writes a message to the port synchronously. A port whose device has gone drops it. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    /** The name and identifier of the port. */
    virtual MidiPortInfo getInfo() const = 0;
};

/** The MIDI ports of the machine: listing them and opening them. The device layer reaches MIDI
    only through this interface, so that tests can put in-memory ports in place of the system's. */
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;

    /** The input ports, in the system's order. */
    virtual juce::Array<MidiPortInfo> getInputs() = 0;
    /** The output ports, in the system's order. */
    virtual juce::Array<MidiPortInfo> getOutputs() = 0;

    /** Opens the input port at index of the current input list with the given handler (not owned;
        it must outlive the port). Fails (returns none) when the index is outside the list, when
        expectedName is not empty and differs from the port's current name (the list changed since
        it was read), or when the system refuses to open the port. The port starts stopped. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, const juce::String& expectedName,
                                                      MidiInputHandler* handler) = 0;

    /** Opens the output port at index of the current output list; fails as openInput does. */
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index, const juce::String& expectedName) = 0;

    /** The names of getInputs(), in order. */
    juce::StringArray getInputNames();
    /** The names of getOutputs(), in order. */
    juce::StringArray getOutputNames();
};
