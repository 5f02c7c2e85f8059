#pragma once

#include "cmn/ui/AppControls.h"
#include "cmn/ui/BaseLookAndFeel.h"

#include <functional>

namespace cmn
{
/** The text box of every slider: an outlined label in the theme's base font whose wheel
    movements are ignored and over which the pointer is an I-beam. */
class BaseLookAndFeel::SliderLabelComp : public AppLabel
{
public:
    SliderLabelComp();

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    juce::MouseCursor getMouseCursor() override { return juce::MouseCursor::IBeamCursor; }
    void paint (juce::Graphics&) override;
};

/** A slider class that lays itself out derives from this as well as from juce::Slider and sets
    layoutFunction; the theme then uses exactly the layout it returns. */
class SliderLayoutHook
{
public:
    virtual ~SliderLayoutHook() = default;

    /** The slider's bounds and text-box bounds; empty for the theme's own layout. */
    std::function<juce::Slider::SliderLayout()> layoutFunction;
};
} // namespace cmn
