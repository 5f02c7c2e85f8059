#pragma once

#include "zoom/device/MidiPortSystem.h"

/** The machine's MIDI ports through JUCE (ALSA on Linux). Ports are opened by identifier: an
    index is mapped to the port listed there when it is opened, and the open fails when that port's
    name is no longer the expected one. The only code of the program that uses juce::MidiInput and
    juce::MidiOutput. */
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    JuceMidiPortSystem() = default;

    juce::Array<MidiPortInfo> getInputs() override;
    juce::Array<MidiPortInfo> getOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (int index, const juce::String& expectedName,
                                              MidiInputHandler* handler) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index, const juce::String& expectedName) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JuceMidiPortSystem)
};
