#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kz::emu
{
class PedalEmulator;

/** One part of a pedal's protocol. A pedal offers its messages to its protocols in the order they
    were added, before its own common handling (identity, edit mode); the first protocol that takes
    a message ends its handling. Protocols run on the pedal's receiving thread with the pedal locked. */
class EmulatorProtocol
{
public:
    virtual ~EmulatorProtocol() = default;

    /** Called once when the protocol is added to a pedal, to prepare the pedal's state. */
    virtual void attached (PedalEmulator&) {}

    /** Handles a message from the program; returns false when the message is not this protocol's. */
    virtual bool handleMessage (PedalEmulator& pedal, const juce::MidiMessage& message) = 0;
};
} // namespace kz::emu
