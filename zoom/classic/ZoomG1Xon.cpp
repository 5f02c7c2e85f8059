/*
 * Joins the registry's family id to the shared 1on device code, loads resource 47 and reports a
 * pedal, which affects how patch records are made.
 */
#include "zoom/classic/ZoomG1Xon.h"

namespace zoom
{
ZoomG1Xon::ZoomG1Xon (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : Base1onDevice (managerToUse, PlimModelRecord::get (model).familyId, nameToUse)
{
}

ZoomG1Xon::~ZoomG1Xon() = default;

void ZoomG1Xon::loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions)
{
    loadDescriptionResource (descriptions, 47);
}

bool ZoomG1Xon::hasExpressionPedal() const { return true; }
} // namespace zoom
