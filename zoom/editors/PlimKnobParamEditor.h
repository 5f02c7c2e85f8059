#pragma once

#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamNumControl.h"

#include <memory>

/** Base of the parameter editors shown as a knob (numeric and numeric-list parameters): it styles and
    owns the knob, writes the user's changes into the record and lets the settings choose the knob's
    look and whether it reports while dragging or on release. */
class PlimKnobParamEditor : public PlimParamEditorBase,
                            public PlimParamNumControl::Listener,
                            public juce::ChangeListener
{
public:
    ~PlimKnobParamEditor() override;

    void layoutControl (juce::Rectangle<int> area) override;
    void paramNumControlValueChanged (PlimParamNumControl* control) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Places a knob of a parameter editor centred in its area. */
    static void layoutKnob (juce::Component& knob, juce::Rectangle<int> area);

protected:
    explicit PlimKnobParamEditor (std::shared_ptr<PlimParamInfo> parameter);

    /** Takes the knob and gives it the editors' rotary style and value box; the derived editor then sets
        its range and value and calls showKnob. */
    template <typename Knob> Knob* adoptKnob (std::unique_ptr<Knob> newKnob)
    {
        auto* typed = newKnob.get();
        knob = std::move (newKnob);
        styleKnob();
        return typed;
    }

    /** Shows the knob and starts following it and the settings. */
    void showKnob();

private:
    void styleKnob();

    std::unique_ptr<PlimParamNumControl> knob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimKnobParamEditor)
};
