#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PlimDevice;
class PlimDeviceManager;

namespace zoom
{
/** The model class of a classic (1on or MS) pedal for its identity family id, found through the
    model registry; none for a family that is not one of them. */
std::shared_ptr<PlimDevice> createClassicModel (PlimDeviceManager* manager, int familyId, const juce::String& name);
} // namespace zoom
