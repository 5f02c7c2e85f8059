#include "zoom/editors/ZxNTapTempoPopup.h"

#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/zxn/ZxNDevice.h"

#include <cmath>

ZxNTapTempoPopup::ZxNTapTempoPopup (PlimDevice* d)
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
    setSize (400, 240);
}

ZxNTapTempoPopup::~ZxNTapTempoPopup()
{
    reportClosing();
    tapButton.removeListener (this);
    if (tempoControl != nullptr)
        tempoControl->removeChangeListener (this);
}

void ZxNTapTempoPopup::setTempo (int bpm)
{
    if (tempoControl != nullptr)
        tempoControl->setValue (tempoToValue (bpm));
    else
        tempoParameter->setValue (tempoToValue (bpm));
}

int ZxNTapTempoPopup::getShownTempo() const { return tempoParameter->getValue() + 40; }

void ZxNTapTempoPopup::setTapClock (PlimBpmCounter::Clock clock)
{
    counter = PlimBpmCounter (getShownTempo(), std::move (clock));
}

void ZxNTapTempoPopup::sendTempo()
{
    if (auto* zxn = getZxnDevice())
        zxn->sendTempo (getShownTempo());
}

void ZxNTapTempoPopup::buttonClicked (juce::Button* button)
{
    if (button != &tapButton)
        return;

    const auto bpm = (int)std::lround (counter.tap());
    setTempo (bpm);
    sendTempo();
}

void ZxNTapTempoPopup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == tempoControl.get())
        sendTempo();
}

void ZxNTapTempoPopup::paint (juce::Graphics& g) { PlimBasePopup::paint (g); }

void ZxNTapTempoPopup::resized()
{
    const int margin = 8;
    const int h = PlimLayout::rnd (1.8f * (float)PlimLayout::fontHeight());
    const int buttonWidth = 6 * h;
    const int buttonY = getHeight() - 24 - h;
    tapButton.setBounds ((getWidth() - buttonWidth) / 2, buttonY, buttonWidth, h);

    if (tempoControl != nullptr)
        tempoControl->setBounds (margin, margin, juce::jmax (0, getWidth() - 2 * margin),
                                 juce::jmax (0, buttonY - 24 - margin));
}
