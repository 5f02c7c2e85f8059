#include "cmn/app/WelcomeViewBase.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
WelcomeViewBase::WelcomeViewBase()
{
    setOpaque (true);
    startTimer (500);
}

WelcomeViewBase::~WelcomeViewBase() { stopTimer(); }

void WelcomeViewBase::timerCallback()
{
    if (! isShowing())
        return;

    stopTimer();
    juce::MessageManager::callAsync (
        []
        {
            if (auto* app = AppBase::getInstanceIfReady())
                app->postInitOnStartup();
        });
}
} // namespace cmn
