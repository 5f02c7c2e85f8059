#pragma once

#include "zoom/editors/PlimParamNumControl.h"

#include <array>
#include <memory>

/** The value box of a tempo parameter: keeps the number as its text but draws the note value a tempo
    code stands for (with its dotted or triplet mark and multiplier) for every value in the tempo range. */
class PlimTempoSliderLabel : public SPPlimParamNumControlLabel
{
public:
    PlimTempoSliderLabel (int firstValue, const juce::Array<int>& codes);
    ~PlimTempoSliderLabel() override;

    void drawLabelText (juce::Graphics& g, juce::Rectangle<int> area, int maxLines) override;

    /** The name of the value shown: the note value in the tempo range, otherwise the number. */
    juce::String getTempoText() const;

    /** The tempo codes of a tempo kind, in order of increasing value; empty for a kind without any. */
    static juce::Array<int> getCodesForTempoKind (int tempoKind);
    /** The first displayed value that stands for a tempo code. */
    static int getFirstTempoValue (int maxRaw, double step, double displayOffset, int codeCount);
    /** The name of a tempo code; empty for a code without a meaning. */
    static juce::String getCodeName (int code);
    /** The division (note value) of a code, 0 for "Sync" and codes without a meaning. */
    static int getCodeDivision (int code);
    /** The text drawn after a code's note symbol: the mark and the multiplier. */
    static juce::String getCodeSuffix (int code);

    /** The code drawn for the label's current text, 0 outside the tempo range. */
    int getShownCode() const;

private:
    int firstValue;
    juce::Array<int> codes;
    std::array<std::unique_ptr<juce::DrawablePath>, 7> noteShapes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimTempoSliderLabel)
};
