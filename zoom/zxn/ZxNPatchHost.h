#pragma once

#include <juce_core/juce_core.h>

class PlimEffectFactory;

/** What a ZxN patch needs of the device it belongs to: the effect catalogue, the model's numbers and a way
    to warn the player. The ZxN device classes implement it; tests use stand-ins. */
class ZxNPatchHost
{
public:
    /** Nothing to release. */
    virtual ~ZxNPatchHost() = default;

    /** The catalogue the patch's units are looked up in (not owned); none means every id is unknown. */
    virtual PlimEffectFactory* getPatchEffectFactory() = 0;
    /** The model mask written into every image (G5n 1, G3n 2, G3Xn 4, B3n 8, the Four models 16 to 128). */
    virtual juce::int64 getModelMask() const = 0;
    /** The image format number (1 for the "n" models, 2 for the Four models). */
    virtual int getPatchGeneration() const = 0;
    /** The length images are padded to. */
    virtual int getPatchDataSize() const = 0;
    /** The chain positions the pedal has. */
    virtual int getNumEffectSlots() const = 0;
    /** The device's rhythm state, given to the rhythm unit of a parsed patch. */
    virtual bool isRhythmOn() const = 0;
    /** The characters a patch name may hold. */
    virtual juce::String getPresetNameCharacters() const = 0;

    /** Shows a warning without blocking the caller; by default the application's warning, posted to the
        message thread (nothing while there is no application object). */
    virtual void showPatchWarning (const juce::String& text);

    /** True for the model masks of the Four models, whose chains always hold five units. */
    static bool isFourModelMask (juce::int64 mask) noexcept
    {
        return mask == 16 || mask == 32 || mask == 64 || mask == 128;
    }
    /** True for the model masks of the "n" models, whose patch parameters carry the fixed bytes 0x84 0x0C. */
    static bool isNModelMask (juce::int64 mask) noexcept { return mask == 1 || mask == 2 || mask == 4 || mask == 8; }
};
