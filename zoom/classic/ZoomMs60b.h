#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-60B (family id 0x5F). */
class ZoomMs60b : public BaseMsDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::Ms60b;

    /** A closed MS-60B device with the display name the model factory gives it. */
    ZoomMs60b (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs60b() override;
    /** Four: the MS-60B's chain is four effects long. */
    int getNumEffectSlots() const override;
};
} // namespace zoom
