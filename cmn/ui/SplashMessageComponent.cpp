#include "cmn/ui/SplashMessageComponent.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
SplashMessageComponent::SplashMessageComponent() { setInterceptsMouseClicks (false, false); }

SplashMessageComponent::~SplashMessageComponent()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void SplashMessageComponent::showMessage (const juce::AttributedString& text, int durationMs)
{
    message = text;

    juce::TextLayout layout;
    layout.createLayout (message, 2000.0f);
    const int margin = 24;
    const int w = (int)std::ceil (layout.getWidth()) + 2 * margin;
    const int h = (int)std::ceil (layout.getHeight()) + 2 * margin;

    juce::Rectangle<int> area;

    if (auto* app = AppBase::getInstanceIfReady(); app != nullptr && app->getMainWindow() != nullptr)
        area = app->getMainWindow()->getScreenBounds();
    else if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        area = display->userArea;

    setBounds (area.withSizeKeepingCentre (w, h));
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);
    startTimer (juce::jmax (1, durationMs));
}

void SplashMessageComponent::paint (juce::Graphics& g)
{
    g.setColour (getDefaultTheme().windowBackgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    message.draw (g, getLocalBounds().reduced (24).toFloat());
}

void SplashMessageComponent::timerCallback()
{
    stopTimer();
    juce::Desktop::getInstance().getAnimator().fadeOut (this, 500);
}
} // namespace cmn
