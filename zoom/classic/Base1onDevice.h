#pragma once

#include "zoom/classic/BaseZoomDevice.h"

namespace zoom
{
/** What the six 1on models share: 100 cells labelled A0 to J9, five effect slots, a patch volume, the
    1on effect factory, no store command, and a nudge of program changes before edit mode goes off. */
class Base1onDevice : public BaseZoomDevice
{
public:
    /** A closed 1on device of the family. */
    Base1onDevice (PlimDeviceManager* manager, int familyId, const juce::String& name);
    ~Base1onDevice() override;

    /** A new Zoom1onEffectFactory for this device. */
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override;
    bool hasPresetVolume() const override { return true; }
    /** Switching off with a known current cell first nudges the pedal (a neighbour, then the cell
        again, 50 ms apart), then sends the edit-mode message. */
    void sendEditMode (bool on, bool immediate) override;
    bool isFamilyResponse (const juce::MidiMessage& message) override;
    void handleFamilyResponse (const juce::MidiMessage& message) override;

protected:
    /** Hands the built-in descriptions of an embedded resource (UTF-8 "desc_list" document) to the
        description manager; a missing resource gives an empty text. */
    static void loadDescriptionResource (const std::shared_ptr<PlimDescManager>& descriptions, int resourceId);
};
} // namespace zoom
