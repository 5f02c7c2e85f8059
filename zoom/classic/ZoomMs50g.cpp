/*
 * Gives the shared MS device code the family id from its registry row and adds no behaviour.
 */
#include "zoom/classic/ZoomMs50g.h"

namespace zoom
{
ZoomMs50g::ZoomMs50g (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomMs50g::~ZoomMs50g() = default;

} // namespace zoom
