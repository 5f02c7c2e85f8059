#include "zoom/classic/ZoomG1Xon_K.h"

namespace zoom
{
ZoomG1Xon_K::ZoomG1Xon_K (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomG1Xon_K::~ZoomG1Xon_K() = default;

void ZoomG1Xon_K::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 47);
}

int ZoomG1Xon_K::getModelNumber() const { return 7; }

juce::String ZoomG1Xon_K::getModelId() const { return "G1Xon-K"; }

juce::StringArray ZoomG1Xon_K::getCompatibleModels() const { return { "G1Xon-K", "G1on-AK", "G1on", "G1Xon" }; }

bool ZoomG1Xon_K::hasExpressionPedal() const { return true; }
} // namespace zoom
