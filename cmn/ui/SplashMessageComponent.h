#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A frameless panel that shows a short message centred on the main window and fades out. */
class SplashMessageComponent : public juce::Component, private juce::Timer
{
public:
    SplashMessageComponent();
    ~SplashMessageComponent() override;

    /** Sizes the panel around the text, centres it on the main window, shows it at full opacity
        and fades it out after the duration (ms). */
    void showMessage (const juce::AttributedString& text, int durationMs);

    const juce::AttributedString& getText() const noexcept { return message; }

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    juce::AttributedString message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashMessageComponent)
};
} // namespace cmn
