#pragma once

#include "zoom/editors/ZxnBasePopup.h"

/** The tap-tempo popup: the pedal's tempo on a knob and a "Tap" button; every change goes to the pedal
    at once. */
class ZxNTapTempoPopup : public ZxnTempoPopupBase
{
public:
    explicit ZxNTapTempoPopup (PlimDevice* device);
    ~ZxNTapTempoPopup() override;

    Kind getKind() const override { return Kind::tapTempo; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNTapTempoPopup)
};
