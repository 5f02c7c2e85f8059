/*
 * Links tempo popups to a pedal that may disappear while they are open. A tap or a knob change
 * ends up in one shared parameter, and what is sent is read back from that parameter, so the pedal
 * gets the tempo on show. Closing is reported once, and the derived destructor has to do it before
 * this base is destroyed.
 */
#include "zoom/editors/ZxnBasePopup.h"

#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/zxn/ZxNDevice.h"

#include <cmath>

ZxnBasePopup::ZxnBasePopup (PlimDevice* d)
    : PlimBasePopup (d)
{
    setOpaque (true);
}

// The derived popups report their closing: by the time this runs, the popup's kind can no longer be asked.
ZxnBasePopup::~ZxnBasePopup() { jassert (closingReported || device == nullptr); }

void ZxnBasePopup::dismiss() { dismissEnclosingWindow (this); }

// For example, 120 BPM becomes 80, while 300 BPM gives 260 and is cut to 210, which shows as 250.
int ZxnBasePopup::tempoToValue (int bpm) noexcept { return juce::jlimit (0, 210, bpm - 40); }

std::shared_ptr<PlimParamInfo> ZxnBasePopup::makeTempoParameter (int bpm)
{
    auto p = std::make_shared<PlimParamInfo> (nullptr);
    p->setNumeric();
    p->setName ("BPM");
    p->setMaxValue (210);
    p->setDisplayOffset (40.0);
    p->setStep (1.0);
    p->setValue (tempoToValue (bpm));
    return p;
}

ZxNDevice* ZxnBasePopup::getZxnDevice() const { return dynamic_cast<ZxNDevice*> (device.get()); }

int ZxnBasePopup::getDeviceTempo() const
{
    auto* zxn = getZxnDevice();
    return zxn != nullptr ? zxn->getTempo() : 120;
}

void ZxnBasePopup::reportClosing()
{
    if (closingReported)
        return;

    // Set before the call, so that a nested report from the device returns at once.
    closingReported = true;

    if (auto* zxn = getZxnDevice())
        zxn->popupClosed (this);
}

ZxnTempoPopupBase::ZxnTempoPopupBase (PlimDevice* d)
    : ZxnBasePopup (d),
      counter (120.0)
{
    const auto bpm = getDeviceTempo();
    tempoParameter = makeTempoParameter (bpm);
    tempoControl = tempoParameter->createEditor();
    if (tempoControl != nullptr)
    {
        tempoControl->addChangeListener (this);
        addAndMakeVisible (*tempoControl);
    }

    tapButton.addListener (this);
    addAndMakeVisible (tapButton);
    counter.reset (bpm);
}

// Closing is not reported here: a popup built on this class must do so in its own destructor, or
// the base's assertion fires while the device exists.
ZxnTempoPopupBase::~ZxnTempoPopupBase()
{
    tapButton.removeListener (this);
    if (tempoControl != nullptr)
        tempoControl->removeChangeListener (this);
}

void ZxnTempoPopupBase::setTempo (int bpm)
{
    // Without an editor the parameter is written directly, so getShownTempo() still follows the
    // pedal.
    if (tempoControl != nullptr)
        tempoControl->setValue (tempoToValue (bpm));
    else
        tempoParameter->setValue (tempoToValue (bpm));
}

int ZxnTempoPopupBase::getShownTempo() const { return tempoParameter->getValue() + 40; }

// The new counter starts from the tempo on show; taps counted so far are dropped.
void ZxnTempoPopupBase::setTapClock (PlimBpmCounter::Clock clock)
{
    counter = PlimBpmCounter (getShownTempo(), std::move (clock));
}

void ZxnTempoPopupBase::sendTempo()
{
    if (auto* zxn = getZxnDevice())
        zxn->sendTempo (getShownTempo());
}

void ZxnTempoPopupBase::buttonClicked (juce::Button* button)
{
    if (button != &tapButton)
        return;

    // The tempo is stored before it is sent because sendTempo() reads the parameter: a tap rate of
    // 300 is sent as 250.
    setTempo ((int)std::lround (counter.tap()));
    sendTempo();
}

void ZxnTempoPopupBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == tempoControl.get())
        sendTempo();
}
