#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The G1Xon-K (family id 0x73). */
class ZoomG1Xon_K : public Base1onDevice
{
public:
    /** The registry row of the model. */
    static constexpr PlimModel model = PlimModel::G1XonK;

    /** A closed G1Xon-K device with the display name the model factory gives it. */
    ZoomG1Xon_K (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomG1Xon_K() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 47) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
    /** True: the pedal has an expression pedal. */
    bool hasExpressionPedal() const override;
};
} // namespace zoom
