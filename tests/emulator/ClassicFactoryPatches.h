#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace kz::emu
{
/** The factory patches of an emulated classic pedal (1on, MS), made from a shipped effect catalogue.

    A B1on with firmware 1.30 holds the real factory patches read out of such a pedal in the cells they
    came from (the test fixtures in tests/zoom/classic/fixtures/real); every other cell, and every other
    model, holds made-up patches.

    The catalogue is read on its own here (not through the product's catalogue code): an effect belongs
    to a model when the model's digit of its "ver" is not 0 and not above the highest level the model's
    firmware runs, and when the pedal's effect-id field can hold its id. Each made-up patch holds one to
    as many effects as the pedal has slots, with their default parameter values; like a real pedal's
    patches, the fields past an effect's named parameters hold values of their own (an effect listed
    without parameters has nine, an eight-parameter amplifier a ninth), which an editor must keep. The
    patches are packed by the emulator's own classic packing; an amplifier's cabinet bits stay 0. */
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

    /** The real factory patches of a model and firmware, by cell; none for the models without fixtures. */
    static std::map<int, juce::MemoryBlock> realPatches (int familyId, const juce::String& firmware);

private:
    const int familyId;
    std::vector<Effect> effects;
    std::map<int, juce::MemoryBlock> real;
};
} // namespace kz::emu
