#pragma once

#include "cmn/ui/ViewBase.h"

namespace cmn
{
/** The view shown while no document is open. Once it is first showing it posts the
    application's start-up step (once per welcome view). */
class WelcomeViewBase : public ViewBase, private juce::Timer
{
public:
    WelcomeViewBase();
    ~WelcomeViewBase() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    void timerCallback() override;
};
} // namespace cmn
