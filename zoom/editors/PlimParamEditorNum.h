#pragma once

#include "zoom/editors/PlimKnobParamEditor.h"

/** Editor of a numeric parameter (type 1): a knob with a value box that works in displayed units,
    displayed = raw x step + display offset. A tempo parameter's top values stand for note values; the
    knob moves through them one code at a time. */
class PlimParamEditorNum : public PlimKnobParamEditor
{
public:
    /** The knob of the numeric editor: makes the tempo value box for tempo parameters and snaps drags
        and wheel steps in the tempo range to one code per event. */
    class NumSlider : public PlimParamNumControl
    {
    public:
        explicit NumSlider (PlimParamEditorNum& editor);

        double snapValue (double attempted, int dragMode) override;
        juce::Label* createValueLabel() override;

        /** The first knob value that stands for a tempo code; -1 (no snapping) without tempo codes. */
        int getSyncThreshold() const noexcept { return syncThreshold; }

    private:
        int syncThreshold = -1;
        PlimParamEditorNum& editor;
    };

    explicit PlimParamEditorNum (std::shared_ptr<PlimParamInfo> parameter);
    ~PlimParamEditorNum() override;

    /** rnd((knob value - display offset) / step), clamped to the parameter's range. */
    int getValue() override;
    /** Shows the raw value and stores what the knob shows (so an out-of-range value is stored clamped). */
    void setValue (int value) override;
    /** The note name in the tempo range, otherwise the knob's text. */
    juce::String getValueText() override;

    NumSlider& getKnob() noexcept { return *knob; }
    /** The knob's current value box. */
    juce::Label* getValueLabel() const noexcept { return valueLabel; }

    /** The step used to turn knob values into raw values: a step that reads as 0 (steps are kept to
        one decimal) counts as 1, so the conversion never divides by zero. */
    double getConversionStep() const noexcept;

private:
    friend class NumSlider;

    NumSlider* knob = nullptr;
    juce::Label* valueLabel = nullptr;
    int minimum = 0, maximum = 0;
    double displayOffset = 0.0, step = 1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEditorNum)
};
