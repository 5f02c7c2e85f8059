/*
 * Gives the shared 1on device code this model's family id, looked up in the registry, and its own
 * description resource.
 */
#include "zoom/classic/ZoomG1on.h"

namespace zoom
{
ZoomG1on::ZoomG1on (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomG1on::~ZoomG1on() = default;

void ZoomG1on::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 46);
}

} // namespace zoom
