/*
 * Takes the family id from the registry row and answers that there is a pedal, which
 * ZoomEffectFactory passes into the patch records it makes.
 */
#include "zoom/classic/ZoomB1Xon.h"

namespace zoom
{
ZoomB1Xon::ZoomB1Xon (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomB1Xon::~ZoomB1Xon() = default;

void ZoomB1Xon::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 45);
}

bool ZoomB1Xon::hasExpressionPedal() const { return true; }
} // namespace zoom
