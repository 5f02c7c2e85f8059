#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PlimDevice;
class PlimHrdwDeviceManager;

/** The product's model factory: the model class of every supported pedal, from both families. */
struct PlimModelFactory
{
    /** The model class for an identity (family id and, for the ZxN family, sub-type); none when
        the pedal is not supported. */
    static std::shared_ptr<PlimDevice> create (PlimHrdwDeviceManager& manager, int familyId, int subType,
                                               const juce::String& name);
};
