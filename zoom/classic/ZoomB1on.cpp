/*
 * Supplies the shared 1on device code with the family id from the registry row and with its own
 * description resource.
 */
#include "zoom/classic/ZoomB1on.h"

namespace zoom
{
ZoomB1on::ZoomB1on (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomB1on::~ZoomB1on() = default;

void ZoomB1on::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 44);
}

} // namespace zoom
