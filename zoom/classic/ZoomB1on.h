#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The B1on (family id 0x65). */
class ZoomB1on : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::B1on;

    /** A closed B1on device with the display name the model factory gives it. */
    ZoomB1on (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomB1on() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 44) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
};
} // namespace zoom
