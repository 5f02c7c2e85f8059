#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kz::emu
{
/** The factory patches of an emulated classic pedal (1on, MS), made from a shipped effect catalogue.

    The catalogue is read on its own here (not through the product's catalogue code): an effect belongs
    to a model when the model's digit of its "ver" is not 0 and not above the highest level the model's
    firmware runs, and when the pedal's effect-id field can hold its id. Each patch holds one to as many
    effects as the pedal has slots, with their default parameter values, and is packed by the emulator's
    own classic packing. Amplifier simulators are left out: their extra cabinet bits are the pedal's own
    business, and the patches stay comparable bit for bit. */
class ClassicFactoryPatches
{
public:
    /** One usable effect: its id and default parameter values. */
    struct Effect
    {
        int id = 0;
        int groupId = 0;
        std::vector<int> defaults;
    };

    /** Reads the catalogue file for the family's model and firmware. */
    ClassicFactoryPatches (int familyId, const juce::String& firmware, const juce::File& catalogue);

    /** The whole edit-buffer message of the factory patch of a cell. */
    juce::MemoryBlock makeImage (int cell) const;

    /** The effects the model may use (the bypass entry left out). */
    const std::vector<Effect>& getEffects() const noexcept { return effects; }

    /** The shipped catalogue file of a family: effects-1on.xml or effects-ms.xml in the folder. */
    static juce::File catalogueFor (int familyId, const juce::File& folder);

private:
    const int familyId;
    std::vector<Effect> effects;
};
} // namespace kz::emu
