#pragma once

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The switch of a boolean effect parameter: a bitmap two-frame switch, or a flat vector switch. */
class PlimParamBoolControl : public juce::ToggleButton
{
public:
    PlimParamBoolControl();
    ~PlimParamBoolControl() override;

    void colourChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Draws with vector shapes in the theme colours instead of the bitmap. */
    bool flatLook = false;
    /** An on/off switch; when false, a choice between two settings drawn lit in both states. */
    bool offOn = true;

private:
    void paintFlat (juce::Graphics& g, bool highlighted, bool down);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamBoolControl)
};

/** The drop-down list of a list parameter; its owner adds the items. */
class PlimParamEnumControl : public cmn::AppComboBox
{
public:
    PlimParamEnumControl();

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimParamEnumControl)
};

/** The on/off switch of an effect: the theme's switch drawing, or a two-frame bitmap. Clicking toggles. */
class PlimOnOffButton : public cmn::SwitchButton
{
public:
    PlimOnOffButton();
    ~PlimOnOffButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** Drawn by the theme's switch drawing instead of the bitmap. */
    bool switchLook = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimOnOffButton)
};
