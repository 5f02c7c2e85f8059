#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-70CDR (family id 0x61). */
class ZoomMs70cdr : public BaseMsDevice
{
public:
    /** The family id of the MS-70CDR. */
    static constexpr int familyId = 0x61;

    /** A closed MS-70CDR device with the display name the model factory gives it. */
    ZoomMs70cdr (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs70cdr() override;
    /** 3. */
    int getModelNumber() const override;
    /** "Ms70cdr". */
    juce::String getModelId() const override;
    /** The model ids whose patch files the MS-70CDR reads. */
    juce::StringArray getCompatibleModels() const override;
};
} // namespace zoom
