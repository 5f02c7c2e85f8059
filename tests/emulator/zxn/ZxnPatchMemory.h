#pragma once

#include "emulator/zxn/ZxnPatchImage.h"

#include <juce_core/juce_core.h>

namespace kz::emu
{
class PedalEmulator;
}

namespace kz::emulator
{
/** The patch memory of an emulated ZxN pedal. A model with patches captured from a real pedal (the G3n and
    the B1X Four) holds those first, byte for byte; the other cells hold patches made of the model's effects
    from an effect catalogue (the shipped one in tests), written by the emulator's own image writer with
    what real patches hold besides: a Japanese text, a wide effect, stored values past the parameters the
    catalogue names, bits of no known meaning and old bytes after the chunks. */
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

    /** A patch captured from a real pedal. */
    struct RealPatch
    {
        /** Folder and file name, such as "g3n-2.20/patch_000.ptcf". */
        std::string label;
        /** The image with its padding. */
        std::vector<uint8_t> image;
    };

    /** The real patches of the model, in file order; none for a model without them. */
    static std::vector<RealPatch> realPatches (const ZxnModel& model);

    /** Reads the model's effects (availability digit not 0; the empty effect, rhythm and loopers left out)
        from a catalogue file; none when the file cannot be read. */
    ZxnPatchMemory (const ZxnModel& model, const juce::File& catalogue);

    /** The model. */
    const ZxnModel& getModel() const noexcept { return model; }
    /** The model's effects in catalogue order. */
    const std::vector<Effect>& getEffects() const noexcept { return effects; }

    /** The emulator's own patch number index: up to three of the model's effects, chosen by the index (the
        first a wide one when the model has any), with their default values and values past them, within the
        model's effect slots; the empty patch when the model has no effects. */
    ZxnPatchImage factoryPatch (int index) const;
    /** The images of the first count cells: the real patches, then the emulator's own ones, padded to the
        model's data size. */
    std::vector<std::vector<uint8_t>> factoryImages (int count) const;
    /** Stores factory images into every cell of an emulated pedal. */
    void loadInto (kz::emu::PedalEmulator& pedal) const;

private:
    ZxnModel model;
    std::vector<Effect> effects;
    std::vector<RealPatch> real;
};
} // namespace kz::emulator
