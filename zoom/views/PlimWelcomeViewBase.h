#pragma once

#include "cmn/app/WelcomeViewBase.h"

/** The product's welcome view base: opaque, drawing nothing of its own. */
class PlimWelcomeViewBase : public cmn::WelcomeViewBase
{
public:
    PlimWelcomeViewBase() { setOpaque (true); }

    void paint (juce::Graphics&) override {}
    void resized() override {}
};
