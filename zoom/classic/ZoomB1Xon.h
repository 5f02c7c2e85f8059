#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The B1Xon (family id 0x66). */
class ZoomB1Xon : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::B1Xon;

    /** A closed B1Xon device with the display name the model factory gives it. */
    ZoomB1Xon (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomB1Xon() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 45) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
    /** True: the pedal has an expression pedal. */
    bool hasExpressionPedal() const override;
};
} // namespace zoom
