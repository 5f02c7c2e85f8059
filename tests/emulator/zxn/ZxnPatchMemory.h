#pragma once

#include "emulator/zxn/ZxnPatchImage.h"

#include <juce_core/juce_core.h>

namespace kz::emu
{
class PedalEmulator;
}

namespace kz::emulator
{
/** The patch memory of an emulated ZxN pedal: factory patches made of the model's effects from an effect
    catalogue (the shipped one in tests), written by the emulator's own image writer. */
class ZxnPatchMemory
{
public:
    /** An effect of the catalogue as the emulator needs it. */
    struct Effect
    {
        int32_t id = 0;
        int slots = 1;
        std::vector<int> defaults;
    };

    /** Reads the model's effects (availability digit not 0; the empty effect, rhythm and loopers left out)
        from a catalogue file; none when the file cannot be read. */
    ZxnPatchMemory (const ZxnModel& model, const juce::File& catalogue);

    /** The model. */
    const ZxnModel& getModel() const noexcept { return model; }
    /** The model's effects in catalogue order. */
    const std::vector<Effect>& getEffects() const noexcept { return effects; }

    /** Factory patch number index: up to three of the model's effects, chosen by the index, on, with
        their default values, within the model's effect slots; the empty patch when the model has no
        effects. */
    ZxnPatchImage factoryPatch (int index) const;
    /** The images of the first count factory patches, padded to the model's data size. */
    std::vector<std::vector<uint8_t>> factoryImages (int count) const;
    /** Stores factory images into every cell of an emulated pedal. */
    void loadInto (kz::emu::PedalEmulator& pedal) const;

private:
    ZxnModel model;
    std::vector<Effect> effects;
};
} // namespace kz::emulator
