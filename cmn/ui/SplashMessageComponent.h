#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A transient rounded panel with a short formatted text and a soft shadow, centred on the
    application's main window. It fades out over a second once its display time has passed, and
    hides at once when another top-level window (a window, menu or dialog) opens over it. The
    owner adds it to the desktop (or to a parent) before showing a message, and deletes it. */
class SplashMessageComponent : public juce::Component, private juce::Timer
{
public:
    /** Shadow radius, and the margin around the panel that the shadow takes. */
    static constexpr int shadowRadius = 8;
    /** How often the panel checks for covering windows and its hide time (ms). */
    static constexpr int checkIntervalMs = 77;

    SplashMessageComponent();
    ~SplashMessageComponent() override;

    /** Sizes the panel around the text, centres it on the main window (without one its bounds
        stay as they are), shows it at full opacity and fades it out after the display time (ms);
        a display time below 1 keeps it until it is hidden or covered. */
    void showMessage (const juce::AttributedString& text, int displayTimeMs);
    /** Stops watching and hides the panel, fading it out over the fade-out time when asked. */
    void hideMessage (bool fade);

    const juce::AttributedString& getText() const noexcept { return message; }
    /** Where the rounded panel is drawn, inside the shadow margin. */
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    /** The inner margins around the text, horizontal and vertical (in total, both sides). */
    juce::Point<float> getMargins() const noexcept { return { horizontalMargin, verticalMargin }; }
    const juce::TextLayout& getLayout() const noexcept { return layout; }
    int getFadeOutTime() const noexcept { return fadeOutTime; }

    void paint (juce::Graphics& g) override;

protected:
    /** The millisecond counter the display time is measured on. */
    virtual juce::uint32 getNow() const { return juce::Time::getMillisecondCounter(); }

    /** Checks for windows opened over the panel and for the end of the display time. */
    void timerCallback() override;

private:
    juce::AttributedString message;
    juce::Rectangle<int> textArea;
    int desktopCountAtShow = 0;
    int fadeOutTime = 1000;
    juce::DropShadowEffect shadow;
    juce::TextLayout layout;
    juce::uint32 hideTime = 0;
    bool hideAtTime = false;
    float horizontalMargin = 20.0f, verticalMargin = 14.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplashMessageComponent)
};
} // namespace cmn
