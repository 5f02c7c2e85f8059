/*
 * Edits a parameter by turning a knob over the indexes of a text list. The knob stores plain
 * indexes in steps of 1, and its value box translates between index and entry in both directions.
 * Whatever the knob accepts is written back to the parameter, so an out-of-range value is replaced
 * by a clamped one.
 */
#include "zoom/editors/PlimParamEditorNumList.h"

#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"

PlimParamEditorNumList::RotaryEnumControl::RotaryEnumControl (PlimParamEditorNumList& e)
    : editor (e)
{
}

juce::String PlimParamEditorNumList::RotaryEnumControl::getTextFromValue (double x)
{
    const int i = PlimLayout::rnd ((float)x);
    const int index = i < editor.first ? editor.first : juce::jmin (i, editor.last);
    // last comes from the parameter's maximum, not from the number of entries. An index beyond the
    // list yields an empty string, which is how juce::StringArray answers it.
    return editor.texts[index];
}

double PlimParamEditorNumList::RotaryEnumControl::getValueFromText (const juce::String& text)
{
    const auto& entries = editor.texts;

    // Names are tried before numbers, so an entry that is not a number can still be typed.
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

    // Expects entries in ascending order. With 10, 20, 40 a typed 25 fails 10 < 25 <= 20, then
    // passes 20 < 25 <= 40 and gives index 2.
    for (int i = 1; i < entries.size(); ++i)
        if (entries[i - 1].getDoubleValue() < v && v <= entries[i].getDoubleValue())
            return i;

    return 0;
}

//==============================================================================
PlimParamEditorNumList::PlimParamEditorNumList (std::shared_ptr<PlimParamInfo> p)
    : PlimKnobParamEditor (std::move (p))
{
    first = 0;
    last = juce::jmax (0, parameter->getMaxValue());
    // The list is filled before the knob gets its range, because setRange() refreshes the value
    // box through getTextFromValue().
    texts = juce::StringArray::fromTokens (parameter->getListText(), ",", {});

    knob = adoptKnob (std::make_unique<RotaryEnumControl> (*this));
    knob->setRange (first, last, 1);
    knob->setValue (juce::jlimit (first, last, parameter->getValue()), PlimParamNumControl::noNotification);
    knob->updateText();
    parameter->setValue (getValue());

    showKnob();
}

PlimParamEditorNumList::~PlimParamEditorNumList() = default;

int PlimParamEditorNumList::getValue() { return juce::jlimit (first, last, PlimLayout::rnd ((float)knob->getValue())); }

void PlimParamEditorNumList::setValue (int value)
{
    knob->setValue (juce::jlimit (first, last, value), PlimParamNumControl::noNotification);
    parameter->setValue (getValue());
}

juce::String PlimParamEditorNumList::getValueText() { return knob->getTextFromValue (knob->getValue()); }
