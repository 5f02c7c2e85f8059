/*
 * Keeps a process-wide list of tool windows and hides or shows them together. Each window counts
 * its hide requests, so hideAll and showAll can be nested but must be called in pairs. The
 * visibility listener keeps that count in step when a window is shown or hidden on its own. One
 * lock guards both the list and the counts.
 */
#include "cmn/ui/FloatingWindow.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"

namespace cmn
{
namespace
{
    juce::CriticalSection& registryLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    juce::Array<FloatingWindow*>& registry()
    {
        static juce::Array<FloatingWindow*> windows;
        return windows;
    }
} // namespace

FloatingWindow::FloatingWindow (const juce::String& name, juce::Colour background, int buttons)
    : juce::DocumentWindow (name, background, buttons)
{
    const juce::ScopedLock sl (registryLock());
    registry().add (this);
    // The window listens to itself, so any setVisible call, from here or elsewhere, updates
    // hideCount.
    addComponentListener (this);
}

FloatingWindow::~FloatingWindow()
{
    removeComponentListener (this);
    const juce::ScopedLock sl (registryLock());
    registry().removeAllInstancesOf (this);
}

int FloatingWindow::getHideCount() const
{
    const juce::ScopedLock sl (registryLock());
    return hideCount;
}

void FloatingWindow::componentVisibilityChanged (juce::Component& component)
{
    if (&component != this)
        return;

    // hideAll and showAll already hold this lock when their setVisible calls arrive here; that
    // works because a juce::CriticalSection can be entered again by the same thread.
    const juce::ScopedLock sl (registryLock());
    hideCount = isVisible() ? 0 : 1;
}

int FloatingWindow::getDesktopWindowStyleFlags() const
{
    // Without this flag a tool window has no taskbar entry of its own.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

void FloatingWindow::paint (juce::Graphics& g)
{
    // The base class paints first; the title strip is then filled and lettered over its result.
    juce::DocumentWindow::paint (g);

    auto titleBar = getTitleBarArea();

    if (titleBar.isEmpty())
        return;

    const auto panel = getDefaultTheme().panelColour;

    const bool active = isActiveWindow();
    g.setColour (panel.contrasting (active ? 0.15f : 0.05f));
    g.fillRect (titleBar);

    g.setColour (panel.contrasting (active ? 0.7f : 0.4f));
    g.setFont (juce::Font ((float)titleBar.getHeight() * 0.65f));
    const int indent = getTitleTextIndent (g, titleBar);
    const int textWidth = g.getCurrentFont().getStringWidth (getName());
    g.drawText (
        getName(),
        titleBar.withX (titleBar.getX() + indent).withWidth (juce::jmin (textWidth, titleBar.getWidth() - indent)),
        juce::Justification::centredLeft, true);
}

void FloatingWindow::hideAll()
{
    // The command is posted, so no call-out closes during the loop and the indices stay valid.
    for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
        if (auto* callOut = dynamic_cast<CallOutDialog*> (juce::Component::getCurrentlyModalComponent (i)))
            callOut->postCommandMessage (CallOutDialog::dismissCommand);

    const juce::ScopedLock sl (registryLock());

    for (auto* window : registry())
    {
        if (window->isVisible())
            window->setVisible (false); // the visibility listener sets the count to 1
        else
            ++window->hideCount;
    }
}

void FloatingWindow::showAll()
{
    bool onTopChanged = false;

    {
        const juce::ScopedLock sl (registryLock());

        for (auto* window : registry())
        {
            const bool wasVisible = window->isVisible();

            // A window the user had closed has count 1: hideAll makes it 2 and showAll brings it
            // back to 1, so it stays hidden. One that was visible goes from 0 to 1 and is shown
            // again here.
            if (wasVisible)
                window->hideCount = 0;
            else if (window->hideCount <= 1)
            {
                window->hideCount = 0;
                window->setVisible (true);
            }
            else
                --window->hideCount;

            if (wasVisible != window->isVisible() && window->isAlwaysOnTop())
                onTopChanged = true;
        }
    }

    const int numModal = juce::Component::getNumCurrentlyModalComponents();

    for (int i = 0; i < numModal; ++i)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent (i))
        {
            // An always-on-top window that has just reappeared would cover an ordinary modal
            // component, so the modal one is raised to the same level.
            if (onTopChanged && ! modal->isAlwaysOnTop())
                modal->setAlwaysOnTop (true);

            modal->toFront (i == numModal - 1);
        }
    }
}
} // namespace cmn
