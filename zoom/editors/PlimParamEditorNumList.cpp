#include "zoom/editors/PlimParamEditorNumList.h"

#include "zoom/app/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorNum.h"

PlimParamEditorNumList::RotaryEnumControl::RotaryEnumControl (PlimParamEditorNumList& e)
    : editor (e)
{
}

juce::String PlimParamEditorNumList::RotaryEnumControl::getTextFromValue (double x)
{
    const int i = PlimLayout::rnd ((float)x);
    const int index = i < editor.first ? editor.first : juce::jmin (i, editor.last);
    return editor.texts[index];
}

double PlimParamEditorNumList::RotaryEnumControl::getValueFromText (const juce::String& text)
{
    const auto& entries = editor.texts;

    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].equalsIgnoreCase (text))
            return i;

    if (entries.isEmpty())
        return 0;

    const auto v = text.getDoubleValue();

    if (v <= entries[0].getDoubleValue())
        return 0;

    if (v >= entries[entries.size() - 1].getDoubleValue())
        return entries.size() - 1;

    for (int i = 1; i < entries.size(); ++i)
        if (entries[i - 1].getDoubleValue() < v && v <= entries[i].getDoubleValue())
            return i;

    return 0;
}

//==============================================================================
PlimParamEditorNumList::PlimParamEditorNumList (std::shared_ptr<PlimParamInfo> p)
    : PlimParamEditorBase (std::move (p))
{
    first = 0;
    last = juce::jmax (0, parameter->getMaxValue());
    texts = juce::StringArray::fromTokens (parameter->getListText(), ",", {});

    knob = std::make_unique<RotaryEnumControl> (*this);
    knob->setSliderStyle (7);
    knob->setTextBoxStyle (2, false, PlimLayout::rnd ((float)PlimLayout::letterWidth() * 3.33f),
                           PlimLayout::rowHeight());
    knob->setChangeNotificationOnlyOnRelease (readSetting (PlimSettings::Keys::changeParamOnRelease));
    knob->setRange (first, last, 1);
    knob->setValue (juce::jlimit (first, last, parameter->getValue()), PlimParamNumControl::noNotification);
    knob->updateText();
    parameter->setValue (getValue());

    knob->setTooltip (parameter->getDescription());
    knob->addListener (this);
    knob->flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    addAndMakeVisible (*knob);
    listenToSettings (this);
}

PlimParamEditorNumList::~PlimParamEditorNumList()
{
    stopListeningToSettings (this);
    knob->removeListener (this);
}

int PlimParamEditorNumList::getValue() { return juce::jlimit (first, last, PlimLayout::rnd ((float)knob->getValue())); }

void PlimParamEditorNumList::setValue (int value)
{
    knob->setValue (juce::jlimit (first, last, value), PlimParamNumControl::noNotification);
    parameter->setValue (getValue());
}

juce::String PlimParamEditorNumList::getValueText() { return knob->getTextFromValue (knob->getValue()); }

void PlimParamEditorNumList::layoutControl (juce::Rectangle<int> area) { PlimParamEditorNum::layoutKnob (*knob, area); }

void PlimParamEditorNumList::paramNumControlValueChanged (PlimParamNumControl* control)
{
    if (control != knob.get())
        return;

    parameter->setValue (getValue());
    sendChangeMessage();
}

void PlimParamEditorNumList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! isSettings (source))
        return;

    knob->flatLook = readSetting (PlimSettings::Keys::flatEffectControls);
    knob->repaint();
    knob->setChangeNotificationOnlyOnRelease (readSetting (PlimSettings::Keys::changeParamOnRelease));
}
