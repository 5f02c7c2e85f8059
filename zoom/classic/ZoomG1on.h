#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The G1on (family id 0x63). */
class ZoomG1on : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1on;

    /** A closed G1on device with the display name the model factory gives it. */
    ZoomG1on (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomG1on() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 46) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
};
} // namespace zoom
