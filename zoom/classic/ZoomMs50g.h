#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-50G (family id 0x58). */
class ZoomMs50g : public BaseMsDevice
{
public:
    /** The family id of the MS-50G. */
    static constexpr int familyId = 0x58;

    /** A closed MS-50G device with the display name the model factory gives it. */
    ZoomMs50g (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs50g() override;
    /** 1. */
    int getModelNumber() const override;
    /** "Ms50g". */
    juce::String getModelId() const override;
    /** The model ids whose patch files the MS-50G reads. */
    juce::StringArray getCompatibleModels() const override;
};
} // namespace zoom
