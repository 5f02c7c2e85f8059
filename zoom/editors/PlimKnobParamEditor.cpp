/*
 * Connects a knob to a parameter record and to the application's settings. A derived editor hands
 * the knob over through adoptKnob, sets it up and calls showKnob, which starts the listening. From
 * then on a turn of the knob is written to the record and announced by a change message, while a
 * settings change restyles the knob in place.
 */
#include "zoom/editors/PlimKnobParamEditor.h"

#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"

PlimKnobParamEditor::PlimKnobParamEditor (std::shared_ptr<PlimParamInfo> p)
    : PlimParamEditorBase (std::move (p))
{
}

PlimKnobParamEditor::~PlimKnobParamEditor()
{
    stopListeningToSettings (this);
    if (knob != nullptr)
        knob->removeListener (this);
}

void PlimKnobParamEditor::styleKnob()
{
    knob->setSliderStyle (7);
    knob->setTextBoxStyle (2, false, PlimLayout::rnd ((float)PlimLayout::letterWidth() * 3.33f),
                           PlimLayout::rowHeight());
    knob->setChangeNotificationOnlyOnRelease (readSetting (PlimSettings::Keys::changeParamOnRelease));
}

// The listener is added last in the setup, so the range and value set before this call are not
// taken for edits. Both the knob and the parameter must exist by now.
void PlimKnobParamEditor::showKnob()
{
    knob->setTooltip (parameter->getDescription());
    knob->addListener (this);
    knob->flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    addAndMakeVisible (*knob);
    listenToSettings (this);
}

void PlimKnobParamEditor::layoutKnob (juce::Component& k, juce::Rectangle<int> area)
{
    const int rowHeight = PlimLayout::rowHeight();
    const int kh = juce::jlimit (36, 80, area.getHeight() - rowHeight / 6);
    // The width factor falls from 3 at the smallest height to 2.5 at the largest: 36 high gives
    // 108 wide, 80 high gives 200. An area lower than 36 is overlapped equally above and below.
    const int kw = PlimLayout::rnd ((float)(((80 - kh) * 0.5 / 44 + 2.5) * kh));
    k.setBounds (area.getX() + (area.getWidth() - kw) / 2, area.getY() + (area.getHeight() - kh) / 2, kw, kh);
}

void PlimKnobParamEditor::layoutControl (juce::Rectangle<int> area)
{
    if (knob != nullptr)
        layoutKnob (*knob, area);
}

void PlimKnobParamEditor::paramNumControlValueChanged (PlimParamNumControl* control)
{
    if (control == nullptr || control != knob.get())
        return;

    // getValue is virtual and the base version returns the record's own value, so a derived editor
    // must override it to read the knob, or this write changes nothing.
    parameter->setValue (getValue());
    sendChangeMessage();
}

void PlimKnobParamEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (knob == nullptr || ! isSettings (source))
        return;

    knob->flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    knob->repaint();
    knob->setChangeNotificationOnlyOnRelease (readSetting (PlimSettings::Keys::changeParamOnRelease));
}
