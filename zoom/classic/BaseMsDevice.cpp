/*
 * Gives the MS devices their effect factory and moves the pedal to a neighbouring cell and back
 * before edit mode is switched off.
 */
#include "zoom/classic/BaseMsDevice.h"

#include "zoom/classic/ZoomMsEffectFactory.h"

namespace zoom
{
BaseMsDevice::BaseMsDevice (PlimDeviceManager* managerToUse, int familyIdToUse, const juce::String& nameToUse)
    : BaseZoomDevice (managerToUse, familyIdToUse, nameToUse)
{
}

BaseMsDevice::~BaseMsDevice() = default;

std::shared_ptr<PlimEffectFactory> BaseMsDevice::createEffectFactory()
{
    return std::make_shared<ZoomMsEffectFactory> (this);
}

void BaseMsDevice::sendEditMode (bool on, bool immediate)
{
    // Selects nothing when the current cell lies outside 0 to getNumCells() - 1; the edit-mode
    // message still goes out.
    nudgeBeforeEditModeOff (on, getNumCells());
    PlimHrdwDevice::sendEditMode (on, immediate);
}

bool BaseMsDevice::isFamilyResponse (const juce::MidiMessage&) { return false; }

void BaseMsDevice::handleFamilyResponse (const juce::MidiMessage&) {}
} // namespace zoom
