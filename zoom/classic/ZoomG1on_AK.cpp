/*
 * Binds one model to the shared 1on device code by passing up its registry family id and naming
 * its embedded description resource.
 */
#include "zoom/classic/ZoomG1on_AK.h"

namespace zoom
{
ZoomG1on_AK::ZoomG1on_AK (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomG1on_AK::~ZoomG1on_AK() = default;

void ZoomG1on_AK::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 46);
}

} // namespace zoom
