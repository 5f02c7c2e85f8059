#pragma once

#include "zoom/classic/Base1onDevice.h"

namespace zoom
{
/** The G1on (family id 0x63). */
class ZoomG1on : public Base1onDevice
{
public:
    /** The family id of the G1on. */
    static constexpr int familyId = 0x63;

    /** A closed G1on device with the display name the model factory gives it. */
    ZoomG1on (PlimDeviceManager* manager, const juce::String& name);
    ~ZoomG1on() override;

    /** Hands the built-in descriptions of the factory patches (embedded resource 46) to the manager. */
    void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions) override;
    /** 6. */
    int getModelNumber() const override;
    /** "G1on". */
    juce::String getModelId() const override;
    /** The model ids whose patch files the G1on reads. */
    juce::StringArray getCompatibleModels() const override;
};
} // namespace zoom
