#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-50G (family id 0x58). */
class ZoomMs50g : public BaseMsDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::Ms50g;

    /** A closed MS-50G device with the display name the model factory gives it. */
    ZoomMs50g (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs50g() override;
};
} // namespace zoom
