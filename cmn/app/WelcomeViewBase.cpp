#include "cmn/app/WelcomeViewBase.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
namespace
{
    constexpr int firstLookMs = 500;
}

WelcomeViewBase::WelcomeViewBase()
{
    setOpaque (true);
    startTimer (firstLookMs);

    // The framework counts a timer's period from the start of its timer thread, which waits for the
    // message loop's first turn: a view built during the program's start would look only after the rest
    // of the start plus its 500 ms. Once the loop turns, the first look is set back to 500 ms after
    // construction; a view built later is re-armed within a few milliseconds and so keeps its period.
    const auto builtAt = juce::Time::getMillisecondCounter();
    juce::MessageManager::callAsync (
        [view = juce::Component::SafePointer<WelcomeViewBase> (this), builtAt]
        {
            if (view == nullptr || ! view->isTimerRunning())
                return;

            const auto elapsed = (int)(juce::Time::getMillisecondCounter() - builtAt);
            view->startTimer (juce::jmax (1, firstLookMs - elapsed));
        });
}

WelcomeViewBase::~WelcomeViewBase() { stopTimer(); }

void WelcomeViewBase::timerCallback()
{
    if (! isShowing())
    {
        // After a shortened first look, the view looks again every 500 ms.
        if (getTimerInterval() != firstLookMs)
            startTimer (firstLookMs);
        return;
    }

    stopTimer();
    juce::MessageManager::callAsync (
        []
        {
            if (auto* app = AppBase::getInstanceIfReady())
                app->postInitOnStartup();
        });
}
} // namespace cmn
