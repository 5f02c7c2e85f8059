#pragma once

#include "zoom/classic/BaseZoomDevice.h"

namespace zoom
{
/** What the three MS models share: 50 cells labelled 01 to 50, six effect slots, the MS effect
    factory, no store command, and the 1on family's nudge before edit mode goes off. */
class BaseMsDevice : public BaseZoomDevice
{
public:
    /** A closed MS device of the family. */
    BaseMsDevice (PlimDeviceManager* manager, int familyId, const juce::String& name);
    ~BaseMsDevice() override;

    /** A new ZoomMsEffectFactory for this device. */
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override;
    /** Switching off with a known current cell first nudges the pedal, then sends the edit-mode message. */
    void sendEditMode (bool on, bool immediate) override;
    bool isFamilyResponse (const juce::MidiMessage& message) override;
    void handleFamilyResponse (const juce::MidiMessage& message) override;
};
} // namespace zoom
