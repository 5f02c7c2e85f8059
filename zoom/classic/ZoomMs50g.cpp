#include "zoom/classic/ZoomMs50g.h"

namespace zoom
{
ZoomMs50g::ZoomMs50g (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, familyId, nameToUse)
{
}

ZoomMs50g::~ZoomMs50g() = default;

int ZoomMs50g::getModelNumber() const { return 1; }

juce::String ZoomMs50g::getModelId() const { return "Ms50g"; }

juce::StringArray ZoomMs50g::getCompatibleModels() const { return { "Ms50g" }; }
} // namespace zoom
