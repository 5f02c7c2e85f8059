#include "zoom/classic/ZoomB1on.h"

namespace zoom
{
ZoomB1on::ZoomB1on (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, familyId, nameToUse)
{
}

ZoomB1on::~ZoomB1on() = default;

void ZoomB1on::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 44);
}

int ZoomB1on::getModelNumber() const { return 4; }

juce::String ZoomB1on::getModelId() const { return "B1on"; }

juce::StringArray ZoomB1on::getCompatibleModels() const { return { "B1on", "B1Xon" }; }
} // namespace zoom
