#pragma once

#include "cmn/ui/AppControls.h"
#include "zoom/app/PlimBpmCounter.h"
#include "zoom/editors/ZxnBasePopup.h"

class PlimParamEditorBase;

/** The tap-tempo popup: the pedal's tempo on a knob and a "Tap" button; every change goes to the pedal
    at once. */
class ZxNTapTempoPopup : public ZxnBasePopup, public juce::Button::Listener, public juce::ChangeListener
{
public:
    explicit ZxNTapTempoPopup (PlimDevice* device);
    ~ZxNTapTempoPopup() override;

    Kind getKind() const override { return Kind::tapTempo; }
    /** The pedal reported a tempo: the knob shows it (kept to 40..250), nothing is sent. */
    void setTempo (int bpm) override;

    /** The tempo the knob shows, in BPM. */
    int getShownTempo() const;
    /** Replaces the tap counter's clock (tests tap in virtual time). */
    void setTapClock (PlimBpmCounter::Clock clock);

    juce::Button& getTapButton() noexcept { return tapButton; }
    PlimParamEditorBase* getTempoControl() const noexcept { return tempoControl.get(); }

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void sendTempo();

    std::shared_ptr<PlimParamInfo> tempoParameter;
    std::shared_ptr<PlimParamEditorBase> tempoControl;
    cmn::AppTextButton tapButton{ "Tap", "Tap" };
    PlimBpmCounter counter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNTapTempoPopup)
};
