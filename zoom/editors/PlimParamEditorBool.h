#pragma once

#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/PlimParamSwitchControls.h"

/** Editor of a switch parameter (type 3): a switch between the names of the parameter's two values. */
class PlimParamEditorBool : public PlimParamEditorBase, public juce::Button::Listener, public juce::ChangeListener
{
public:
    explicit PlimParamEditorBool (std::shared_ptr<PlimParamInfo> parameter);
    ~PlimParamEditorBool() override;

    /** 1 when the switch is on, else 0. */
    int getValue() override;
    /** Stores the value clamped to the parameter's range and shows value != 0. */
    void setValue (int value) override;
    void layoutControl (juce::Rectangle<int> area) override;
    /** The name of the value the switch stands at; empty when the parameter names none. */
    juce::String getValueText() override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    PlimParamBoolControl& getSwitch() noexcept { return toggle; }
    cmn::AppLabel& getOffLabel() noexcept { return offLabel; }
    cmn::AppLabel& getOnLabel() noexcept { return onLabel; }

private:
    cmn::AppLabel offLabel, onLabel;
    PlimParamBoolControl toggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEditorBool)
};
