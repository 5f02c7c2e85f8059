#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The G1Xon (family id 0x64). */
class ZoomG1Xon : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1Xon;

    /** A closed G1Xon device with the display name the model factory gives it. */
    ZoomG1Xon (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomG1Xon() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 47) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
    /** True: the pedal has an expression pedal. */
    bool hasExpressionPedal() const override;
};
} // namespace zoom
