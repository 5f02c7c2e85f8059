#pragma once

#include "zoom/classic/BaseMsDevice.h"

namespace zoom
{
/** The MS-70CDR (family id 0x61). */
class ZoomMs70cdr : public BaseMsDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::Ms70cdr;

    /** A closed MS-70CDR device with the display name the model factory gives it. */
    ZoomMs70cdr (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomMs70cdr() override;
};
} // namespace zoom
