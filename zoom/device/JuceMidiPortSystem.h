#pragma once

#include "zoom/device/MidiPortSystem.h"

#include <atomic>
#include <functional>

/** The machine's MIDI ports through JUCE (ALSA on Linux). Ports are opened by identifier: an
    index is mapped to the port listed there when it is opened, and the open fails when that port's
    name is no longer the expected one. The only code of the program that uses juce::MidiInput and
    juce::MidiOutput.

    The ports are reached through the system's MIDI sequencer. Where it is missing (no sequencer
    device, or one the user may not open), every list is empty and every open fails without asking
    the system, so that the scan each second costs a look at one file and prints nothing; the
    sequencer going missing is logged once, and its return once. */
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    /** Tells whether the sequencer can be opened now. */
    using SequencerCheck = std::function<bool()>;

    /** The system's ports; the check defaults to sequencerDeviceIsUsable. */
    explicit JuceMidiPortSystem (SequencerCheck check = {});

    /** True when the ALSA sequencer device exists and may be read and written. */
    static bool sequencerDeviceIsUsable();
    /** Logged when the sequencer is found missing. */
    static const char* const noSequencerText;
    /** Logged when the sequencer is back after it was missing. */
    static const char* const sequencerBackText;

    juce::Array<MidiPortInfo> getInputs() override;
    juce::Array<MidiPortInfo> getOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (int index, const juce::String& expectedName,
                                              MidiInputHandler* handler) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index, const juce::String& expectedName) override;

private:
    bool sequencerPresent();

    SequencerCheck sequencerCheck;
    std::atomic<bool> missing{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPortSystem)
};
