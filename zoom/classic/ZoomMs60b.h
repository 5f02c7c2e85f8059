#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-60B (family id 0x5F). */
class ZoomMs60b : public BaseMsDevice
{
public:
    /** The family id of the MS-60B. */
    static constexpr int familyId = 0x5F;

    /** A closed MS-60B device with the display name the model factory gives it. */
    ZoomMs60b (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs60b() override;
    /** 2. */
    int getModelNumber() const override;
    /** "Ms60b". */
    juce::String getModelId() const override;
    /** The model ids whose patch files the MS-60B reads. */
    juce::StringArray getCompatibleModels() const override;
    /** Four: the MS-60B's chain is four effects long. */
    int getNumEffectSlots() const override;
};
} // namespace zoom
