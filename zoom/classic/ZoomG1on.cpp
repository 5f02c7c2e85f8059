#include "zoom/classic/ZoomG1on.h"

namespace zoom
{
ZoomG1on::ZoomG1on (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomG1on::~ZoomG1on() = default;

void ZoomG1on::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 46);
}

int ZoomG1on::getModelNumber() const { return 6; }

juce::String ZoomG1on::getModelId() const { return "G1on"; }

juce::StringArray ZoomG1on::getCompatibleModels() const { return { "G1Xon", "G1on-AK", "G1Xon-K", "G1on" }; }
} // namespace zoom
