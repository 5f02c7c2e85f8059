#pragma once

#include "zoom/device/PlimEffectInfoSet.h"

#include <juce_core/juce_core.h>

/** One category of the effect catalogue with the effects the connected model may use, in document
    order. Held by std::shared_ptr by the effect factory, which reads the fields directly. */
class PlimGroupInfo
{
public:
    /** Group 0 with an empty name and no effects. */
    PlimGroupInfo();
    /** Releases the effects. */
    virtual ~PlimGroupInfo();

    /** Fills the group from a "group" element, keeping only the effects the model may use: an effect
        is dropped when (mask AND its "ver") is 0 or above maximum; of two effects with one id the one
        with the higher masked level takes the first one's position (equal levels keep the first). */
    void fromXml (const juce::XmlElement& element, juce::uint32 mask, juce::uint32 maximum);

    /** The group id; group 0 holds the empty effect. */
    int id = 0;
    /** The category name shown in menus and palettes. */
    juce::String name;
    /** The accepted effects in order of first appearance; the five patch numbers stay 0. */
    PlimEffectInfoSet effects;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimGroupInfo)
};
