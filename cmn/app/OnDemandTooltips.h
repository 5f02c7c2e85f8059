#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** The program's tooltip window, there only while the pointer moves over the program's windows.

    A juce::TooltipWindow looks at the pointer about ten times a second for as long as it exists (its
    own timer, and the desktop's poll for global mouse listeners), so a program that kept one would
    never sleep. This owner watches the mouse events of the program's desktop windows instead, which
    cost nothing while nothing happens: the first event makes the tooltip window, which then shows tips
    as usual; once the pointer has left every window of the program, or has not moved for a few
    seconds, the tooltip window goes again, together with a tip it still shows. */
class OnDemandTooltips : private juce::MouseListener, private juce::FocusChangeListener, private juce::Timer
{
public:
    /** Tips appear after delayMs; the tooltip window goes after stillMs without a mouse event. */
    explicit OnDemandTooltips (int delayMs, int stillMs = 5000);
    ~OnDemandTooltips() override;

    /** The tooltip window while it exists. */
    juce::TooltipWindow* getWindow() const noexcept { return window.get(); }

    /** Watches the mouse events of every desktop window not watched yet. Runs whenever the keyboard
        focus moves (a window that opens takes it); the owner also calls it once its main window shows. */
    void watchDesktopWindows();

private:
    void mouseEnter (const juce::MouseEvent&) override { activity(); }
    void mouseMove (const juce::MouseEvent&) override { activity(); }
    void mouseDrag (const juce::MouseEvent&) override { activity(); }
    void mouseDown (const juce::MouseEvent&) override { activity(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { activity(); }
    void mouseExit (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override { watchDesktopWindows(); }
    void timerCallback() override;

    void activity();

    const int delayMs, stillMs;
    std::unique_ptr<juce::TooltipWindow> window;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    juce::uint32 lastActivity = 0;

    JUCE_DECLARE_NON_COPYABLE (OnDemandTooltips)
};
} // namespace cmn
