/*
 * Sets up the shared MS device code through its registry family id alone, overriding no behaviour.
 */
#include "zoom/classic/ZoomMs70cdr.h"

namespace zoom
{
ZoomMs70cdr::ZoomMs70cdr (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomMs70cdr::~ZoomMs70cdr() = default;

} // namespace zoom
