/*
 * Edits a numeric parameter through a knob that works in displayed units, converting to raw values
 * by step and offset on every read and write. The parameter is set from what the knob accepted, so
 * both hold the same value after range and interval have been applied. For tempo parameters the
 * knob swaps in a tempo value box and changes how drags and wheel steps move.
 */
#include "zoom/editors/PlimParamEditorNum.h"

#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimTempoSliderLabel.h"

PlimParamEditorNum::NumSlider::NumSlider (PlimParamEditorNum& e)
    : editor (e)
{
}

juce::Label* PlimParamEditorNum::NumSlider::createValueLabel()
{
    // The base constructor builds a first value box before this override can be reached, so this
    // runs on later rebuilds. The caller takes ownership of the box; editor.valueLabel is a plain
    // pointer that is renewed here each time.
    const auto& p = *editor.parameter;
    const auto codes = PlimTempoSliderLabel::getCodesForTempoKind (p.getTempo());
    juce::Label* box = nullptr;

    if (! codes.isEmpty())
    {
        const auto first = PlimTempoSliderLabel::getFirstTempoValue (editor.maximum, editor.getConversionStep(),
                                                                     editor.displayOffset, codes.size());
        syncThreshold = first;
        box = new PlimTempoSliderLabel (first, codes);
    }
    else
    {
        syncThreshold = -1;
        box = new SPPlimParamNumControlLabel();
    }

    editor.valueLabel = box;
    return box;
}

double PlimParamEditorNum::NumSlider::snapValue (double attempted, int dragMode)
{
    // Typed values arrive with notDragging and pass unchanged, so any tempo code can be entered
    // directly.
    if (syncThreshold <= 0 || dragMode == notDragging)
        return attempted;

    const auto current = getValue();
    const auto interval = getInterval() > 0.0 ? getInterval() : 1.0;

    if (PlimLayout::rnd ((float)current) >= syncThreshold)
    {
        // In the tempo range every drag or wheel event moves one code, whatever the distance.
        if (attempted < current)
            return juce::jmax (getMinimum(), current - interval);

        return juce::jmin (getMaximum(), current + interval);
    }

    // Coming from the numbers, a drag or wheel step stops at the first tempo code.
    if (PlimLayout::rnd ((float)attempted) > syncThreshold)
        return syncThreshold;

    return attempted;
}

//==============================================================================
PlimParamEditorNum::PlimParamEditorNum (std::shared_ptr<PlimParamInfo> p)
    : PlimKnobParamEditor (std::move (p))
{
    minimum = 0;
    maximum = parameter->getMaxValue();
    displayOffset = parameter->getDisplayOffset();
    step = parameter->getStep();

    // Range, offset and step are set by now because createValueLabel() reads them through the
    // editor.
    const auto s = getConversionStep();
    knob = adoptKnob (std::make_unique<NumSlider> (*this));
    // With a maximum of 10, step 0.5 and offset -2 the knob runs from -2 to 3. Raw 4 is shown at
    // 0, and getValue() turns it back with (0 + 2) / 0.5 = 4.
    knob->setRange (displayOffset, (double)juce::jmax (minimum, maximum) * s + displayOffset, s);
    knob->oneBasedDisplay = parameter->isNoZero();
    // setRange() may already have written the text without the one-based setting, and setValue()
    // leaves the text alone when the value stays the same.
    knob->updateText();
    knob->setValue ((double)parameter->getValue() * s + displayOffset, PlimParamNumControl::noNotification);
    parameter->setValue (getValue());

    showKnob();
}

PlimParamEditorNum::~PlimParamEditorNum() = default;

double PlimParamEditorNum::getConversionStep() const noexcept { return step > 0.0 ? step : 1.0; }

int PlimParamEditorNum::getValue()
{
    const auto raw = PlimLayout::rnd ((float)((knob->getValue() - displayOffset) / getConversionStep()));
    return juce::jlimit (minimum, juce::jmax (minimum, maximum), raw);
}

void PlimParamEditorNum::setValue (int value)
{
    knob->setValue ((double)value * getConversionStep() + displayOffset, PlimParamNumControl::noNotification);
    parameter->setValue (getValue());
}

juce::String PlimParamEditorNum::getValueText()
{
    if (auto* tempoLabel = dynamic_cast<PlimTempoSliderLabel*> (valueLabel))
        return tempoLabel->getTempoText();

    return knob->getTextFromValue (knob->getValue());
}
