#include "zoom/classic/ZoomG1Xon.h"

namespace zoom
{
ZoomG1Xon::ZoomG1Xon (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomG1Xon::~ZoomG1Xon() = default;

void ZoomG1Xon::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 47);
}

int ZoomG1Xon::getModelNumber() const { return 7; }

juce::String ZoomG1Xon::getModelId() const { return "G1Xon"; }

juce::StringArray ZoomG1Xon::getCompatibleModels() const { return { "G1on", "G1on-AK", "G1Xon-K", "G1Xon" }; }

bool ZoomG1Xon::hasExpressionPedal() const { return true; }
} // namespace zoom
