/*
 * Gives the shared MS device code its registry family id and answers the slot count query with
 * four.
 */
#include "zoom/classic/ZoomMs60b.h"

namespace zoom
{
ZoomMs60b::ZoomMs60b (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : BaseMsDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomMs60b::~ZoomMs60b() = default;

int ZoomMs60b::getNumEffectSlots() const { return 4; }
} // namespace zoom
