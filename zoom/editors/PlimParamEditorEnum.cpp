/*
 * Binds a drop-down list to a parameter whose values have names. The constructor fills the list,
 * and a user's choice goes to the parameter before a change message is sent. Values set by the
 * program select an item silently, so they do not come back through comboBoxChanged().
 */
#include "zoom/editors/PlimParamEditorEnum.h"

#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"

PlimParamEditorEnum::PlimParamEditorEnum (std::shared_ptr<PlimParamInfo> p)
    : PlimParamEditorBase (std::move (p))
{
    const auto& values = parameter->getEnumValues();
    const auto& texts = parameter->getEnumTexts();

    // Ids are shifted by 1 because a JUCE combo box keeps id 0 for "nothing selected": value 0
    // becomes id 1, while -1 would become the reserved 0.
    for (int i = 0; i < values.size(); ++i)
        if (texts[i].isNotEmpty() && values[i] != -1)
            list.addItem (texts[i], values[i] + 1);

    list.setSelectedId (parameter->getValue() + 1, juce::dontSendNotification);
    list.setTooltip (parameter->getDescription());
    addAndMakeVisible (list);
    list.addListener (this);
}

PlimParamEditorEnum::~PlimParamEditorEnum() { list.removeListener (this); }

int PlimParamEditorEnum::getValue() { return list.getSelectedId() - 1; }

void PlimParamEditorEnum::setValue (int value)
{
    parameter->setValue (value);
    list.setSelectedId (value + 1, juce::dontSendNotification);
}

juce::String PlimParamEditorEnum::getValueText()
{
    const auto id = list.getSelectedId();
    if (id == 0)
        return {};

    const auto& values = parameter->getEnumValues();

    // Searches the parameter's full value list, since skipped entries make item positions differ
    // from its indexes. The first of several equal values wins.
    for (int i = 0; i < values.size(); ++i)
        if (values[i] + 1 == id)
            return parameter->getEnumTexts()[i];

    return {};
}

void PlimParamEditorEnum::layoutControl (juce::Rectangle<int> area)
{
    const int m = PlimBaseEditor::getPanelMargin();
    const int rowHeight = PlimLayout::rowHeight();

    // area is a copy, so cutting the name's width off its left side affects just the list bounds
    // computed below.
    if (isNameShown() && area.getHeight() < 2 * rowHeight + m)
        area.removeFromLeft (juce::jmin (area.getWidth(), getNameTextWidth() + 8));

    list.setBounds (area.getX(), area.getY() + (area.getHeight() - rowHeight) / 2, area.getWidth(), rowHeight);
}

void PlimParamEditorEnum::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &list)
        return;

    parameter->setValue (list.getSelectedId() - 1);
    sendChangeMessage();
}
