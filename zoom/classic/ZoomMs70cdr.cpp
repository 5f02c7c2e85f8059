#include "zoom/classic/ZoomMs70cdr.h"

namespace zoom
{
ZoomMs70cdr::ZoomMs70cdr (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, familyId, nameToUse)
{
}

ZoomMs70cdr::~ZoomMs70cdr() = default;

int ZoomMs70cdr::getModelNumber() const { return 3; }

juce::String ZoomMs70cdr::getModelId() const { return "Ms70cdr"; }

juce::StringArray ZoomMs70cdr::getCompatibleModels() const { return { "Ms70cdr" }; }
} // namespace zoom
