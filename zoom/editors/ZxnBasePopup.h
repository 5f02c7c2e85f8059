#pragma once

#include "cmn/ui/AppControls.h"
#include "zoom/shared/PlimBpmCounter.h"
#include "zoom/editors/PlimBasePopup.h"
#include "zoom/zxn/ZxNPopup.h"

#include <memory>

class PlimParamEditorBase;
class PlimParamInfo;
class ZxNDevice;

/** Base of the tuner, tap-tempo and rhythm popups of a ZxN pedal: an opaque popup on the device that
    closes through its hosting call-out and tells the device when it goes. */
class ZxnBasePopup : public PlimBasePopup, public ZxNPopup
{
public:
    explicit ZxnBasePopup (PlimDevice* device);
    ~ZxnBasePopup() override;

    /** Closes the hosting call-out (posted); the popup reports its closing from its destructor. */
    void dismiss() override;

    /** The tempo control's raw value for a tempo: bpm - 40, kept to 0..210 (40..250 BPM). */
    static int tempoToValue (int bpm) noexcept;
    /** The tempo parameter both tempo popups edit: "BPM", 40..250 shown. */
    static std::shared_ptr<PlimParamInfo> makeTempoParameter (int bpm);

protected:
    /** The device when it still exists and is a ZxN device, else none. */
    ZxNDevice* getZxnDevice() const;
    /** The device's tempo; 120 when the device is not a ZxN device. */
    int getDeviceTempo() const;
    /** Tells the device the popup is going. Derived destructors call it first, while their state can still
        be read; later calls do nothing. */
    void reportClosing();

private:
    bool closingReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxnBasePopup)
};

/** Base of the popups that edit the pedal's tempo: a "BPM" knob and a "Tap" button. A tap sets the
    tempo from the taps' rate; every change of the knob goes to the pedal at once. */
class ZxnTempoPopupBase : public ZxnBasePopup, public juce::Button::Listener, public juce::ChangeListener
{
public:
    explicit ZxnTempoPopupBase (PlimDevice* device);
    ~ZxnTempoPopupBase() override;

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

protected:
    void sendTempo();

    cmn::AppTextButton tapButton{ "Tap", "Tap" };

private:
    std::shared_ptr<PlimParamInfo> tempoParameter;
    std::shared_ptr<PlimParamEditorBase> tempoControl;
    PlimBpmCounter counter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxnTempoPopupBase)
};
