/*
 * Works like ZoomG1Xon and loads the same description resource, 47, but takes its family id from
 * the registry row of its own model.
 */
#include "zoom/classic/ZoomG1Xon_K.h"

namespace zoom
{
ZoomG1Xon_K::ZoomG1Xon_K (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomG1Xon_K::~ZoomG1Xon_K() = default;

void ZoomG1Xon_K::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 47);
}

bool ZoomG1Xon_K::hasExpressionPedal() const { return true; }
} // namespace zoom
