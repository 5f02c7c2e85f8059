#include "zoom/classic/ZoomG1on_AK.h"

namespace zoom
{
ZoomG1on_AK::ZoomG1on_AK (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomG1on_AK::~ZoomG1on_AK() = default;

void ZoomG1on_AK::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 46);
}

int ZoomG1on_AK::getModelNumber() const { return 6; }

juce::String ZoomG1on_AK::getModelId() const { return "G1on-AK"; }

juce::StringArray ZoomG1on_AK::getCompatibleModels() const { return { "G1on-AK", "G1Xon-K", "G1on", "G1Xon" }; }
} // namespace zoom
