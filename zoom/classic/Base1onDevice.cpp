/*
 * Implements what the 1on devices share: it supplies their effect factory, steps the pedal through
 * a neighbouring cell before edit mode goes off, and claims no family-specific messages.
 */
#include "zoom/classic/Base1onDevice.h"

#include "cmn/core/BinResManager.h"
#include "zoom/classic/Zoom1onEffectFactory.h"
#include "zoom/device/PlimDescManager.h"

namespace zoom
{
Base1onDevice::Base1onDevice (PlimDeviceManager* managerToUse, int familyIdToUse, const juce::String& nameToUse)
    : BaseZoomDevice (managerToUse, familyIdToUse, nameToUse)
{
}

Base1onDevice::~Base1onDevice() = default;

std::shared_ptr<PlimEffectFactory> Base1onDevice::createEffectFactory()
{
    return std::make_shared<Zoom1onEffectFactory> (this);
}

void Base1onDevice::sendEditMode (bool on, bool immediate)
{
    // Does nothing when switching on. With cell 0 current the pedal goes to 1 and back, with cell
    // 7 to 6 and back.
    nudgeBeforeEditModeOff (on, getNumCells());
    PlimHrdwDevice::sendEditMode (on, immediate);
}

bool Base1onDevice::isFamilyResponse (const juce::MidiMessage&) { return false; }

void Base1onDevice::handleFamilyResponse (const juce::MidiMessage&) {}

void Base1onDevice::loadDescriptionResource (const std::shared_ptr<PlimDescManager>& descriptions, int resourceId)
{
    if (descriptions != nullptr)
        descriptions->importUidMap (cmn::BinResManager::getString (resourceId));
}
} // namespace zoom
