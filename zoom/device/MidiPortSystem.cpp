/*
 * Reads the port list afresh on each call and copies out the names in its order, so an index still
 * fits.
 */
#include "zoom/device/MidiPortSystem.h"

namespace
{
juce::StringArray namesOf (const juce::Array<MidiPortInfo>& ports)
{
    juce::StringArray names;
    for (auto& port : ports)
        names.add (port.name);
    return names;
}
} // namespace

juce::StringArray MidiPortSystem::getInputNames() { return namesOf (getInputs()); }

juce::StringArray MidiPortSystem::getOutputNames() { return namesOf (getOutputs()); }
