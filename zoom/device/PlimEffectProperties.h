#pragma once

#include <juce_core/juce_core.h>

/** The content of the effect property sheet, made by the family's effect factory and held by
    std::shared_ptr. */
class PlimEffectProperties
{
public:
    /** One patch of the device that uses the effect. */
    struct PatchUse
    {
        /** The cell index. */
        int cellIndex = 0;
        /** The cell's label. */
        juce::String cellLabel;
        /** The patch name. */
        juce::String patchName;
    };

    /** An empty record. */
    PlimEffectProperties();
    /** Releases the lists. */
    virtual ~PlimEffectProperties();

    /** The effect id. */
    int id = 0;
    /** The effect name. */
    juce::String name;
    /** The name of the effect's group. */
    juce::String groupName;
    /** The DSP need as shown. */
    juce::String dspText;
    /** The module version as shown. */
    juce::String versionText;
    /** "Yes" or "No" (empty for the classic families). */
    juce::String installedText;
    /** "yes" or "no". */
    juce::String favouriteText;
    /** The names of the models that have the effect. */
    juce::StringArray availability;
    /** The patches of the device that use the effect. */
    juce::Array<PatchUse> uses;
};
