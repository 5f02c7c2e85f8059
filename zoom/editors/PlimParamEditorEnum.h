#pragma once

#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamSwitchControls.h"

/** Editor of a list parameter (type 2): a drop-down list of the parameter's named values. Item ids are
    raw values plus 1; entries without a name or with the value -1 are not offered. */
class PlimParamEditorEnum : public PlimParamEditorBase, public juce::ComboBox::Listener
{
public:
    explicit PlimParamEditorEnum (std::shared_ptr<PlimParamInfo> parameter);
    ~PlimParamEditorEnum() override;

    /** The selected value; -1 when nothing is selected. */
    int getValue() override;
    /** Stores any value; a value the list does not offer leaves it without selection. */
    void setValue (int value) override;
    void layoutControl (juce::Rectangle<int> area) override;
    juce::String getValueText() override;

    void comboBoxChanged (juce::ComboBox* box) override;

    PlimParamEnumControl& getList() noexcept { return list; }

private:
    PlimParamEnumControl list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEditorEnum)
};
