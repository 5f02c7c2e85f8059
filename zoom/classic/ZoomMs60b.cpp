#include "zoom/classic/ZoomMs60b.h"

namespace zoom
{
ZoomMs60b::ZoomMs60b (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, familyId, nameToUse)
{
}

ZoomMs60b::~ZoomMs60b() = default;

int ZoomMs60b::getModelNumber() const { return 2; }

juce::String ZoomMs60b::getModelId() const { return "Ms60b"; }

juce::StringArray ZoomMs60b::getCompatibleModels() const { return { "Ms60b" }; }

int ZoomMs60b::getNumEffectSlots() const { return 4; }
} // namespace zoom
