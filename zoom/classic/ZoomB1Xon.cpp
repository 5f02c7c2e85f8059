#include "zoom/classic/ZoomB1Xon.h"

namespace zoom
{
ZoomB1Xon::ZoomB1Xon (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomB1Xon::~ZoomB1Xon() = default;

void ZoomB1Xon::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 45);
}

int ZoomB1Xon::getModelNumber() const { return 5; }

juce::String ZoomB1Xon::getModelId() const { return "B1Xon"; }

juce::StringArray ZoomB1Xon::getCompatibleModels() const { return { "B1on", "B1Xon" }; }

bool ZoomB1Xon::hasExpressionPedal() const { return true; }
} // namespace zoom
