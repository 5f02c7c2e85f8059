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

juce::String BaseMsDevice::getCellLabel (int cell) const
{
    if (! juce::isPositiveAndBelow (cell, numCells))
        return juce::String (cell);

    return juce::String (cell + 1).paddedLeft ('0', 2);
}

void BaseMsDevice::storeCurrentCell (bool) {}

void BaseMsDevice::sendEditMode (bool on, bool immediate)
{
    nudgeBeforeEditModeOff (on, numCells);
    PlimHrdwDevice::sendEditMode (on, immediate);
}

bool BaseMsDevice::isFamilyResponse (const juce::MidiMessage&) { return false; }

void BaseMsDevice::handleFamilyResponse (const juce::MidiMessage&) {}
} // namespace zoom
