#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The G1on-AK (family id 0x71). */
class ZoomG1on_AK : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1onAK;

    /** A closed G1on-AK device with the display name the model factory gives it. */
    ZoomG1on_AK (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomG1on_AK() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 46) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
};
} // namespace zoom
