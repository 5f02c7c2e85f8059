#pragma once

#include "zoom/editors/PlimKnobParamEditor.h"

/** Editor of a numeric-list parameter (type 4): a knob over the raw values whose value box shows the
    entries of the parameter's comma-separated list text. */
class PlimParamEditorNumList : public PlimKnobParamEditor
{
public:
    /** The knob: shows list entries and reads typed entries (any letter case) or numbers. */
    class RotaryEnumControl : public PlimParamNumControl
    {
    public:
        explicit RotaryEnumControl (PlimParamEditorNumList& editor);

        /** The index of an entry equal to the text ignoring case; otherwise the text read as a number
            picks the first entry at or above it (entries read as numbers), within the list. */
        double getValueFromText (const juce::String& text) override;
        /** The entry of the value's index (clamped to the list); empty when there is none. */
        juce::String getTextFromValue (double value) override;

    private:
        PlimParamEditorNumList& editor;
    };

    explicit PlimParamEditorNumList (std::shared_ptr<PlimParamInfo> parameter);
    ~PlimParamEditorNumList() override;

    /** rnd(knob value) clamped to the list's range. */
    int getValue() override;
    /** Shows the value clamped to the list's range and stores what the knob shows. */
    void setValue (int value) override;
    juce::String getValueText() override;

    RotaryEnumControl& getKnob() noexcept { return *knob; }
    const juce::StringArray& getTexts() const noexcept { return texts; }

private:
    RotaryEnumControl* knob = nullptr;
    int first = 0, last = 0;
    juce::StringArray texts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEditorNumList)
};
