#include "cmn/app/OnDemandTooltips.h"

namespace cmn
{
namespace
{
    /** How soon after the pointer left a window the owner looks whether it left the program. */
    constexpr int exitCheckMs = 300;
} // namespace

OnDemandTooltips::OnDemandTooltips (int delay, int still)
    : delayMs (delay),
      stillMs (juce::jmax (exitCheckMs, still))
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

OnDemandTooltips::~OnDemandTooltips()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    for (auto& w : watched)
        if (w != nullptr)
            w->removeMouseListener (this);

    window.reset();
}

void OnDemandTooltips::watchDesktopWindows()
{
    watched.erase (std::remove_if (watched.begin(), watched.end(), [] (auto& w) { return w == nullptr; }),
                   watched.end());

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c == nullptr || dynamic_cast<juce::TooltipWindow*> (c) != nullptr)
            continue;

        if (std::none_of (watched.begin(), watched.end(), [c] (auto& w) { return w == c; }))
        {
            c->addMouseListener (this, true);
            watched.emplace_back (c);
        }
    }
}

void OnDemandTooltips::activity()
{
    lastActivity = juce::Time::getMillisecondCounter();

    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (nullptr, delayMs);

    if (! isTimerRunning())
        startTimer (stillMs);
}

void OnDemandTooltips::mouseExit (const juce::MouseEvent&)
{
    // Moving between the components of a window also exits one of them; look a little later whether
    // the pointer is still over one of the program's windows.
    if (window != nullptr)
        startTimer (exitCheckMs);
}

void OnDemandTooltips::timerCallback()
{
    const auto stillFor = (int)(juce::Time::getMillisecondCounter() - lastActivity);
    const bool outside = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr;

    if (window == nullptr || outside || stillFor >= stillMs)
    {
        stopTimer();
        window.reset();
        return;
    }

    startTimer (juce::jmax (exitCheckMs, stillMs - stillFor));
}
} // namespace cmn
