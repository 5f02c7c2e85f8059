#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kz::test
{
/** Synthetic mouse input through a window's native peer, so that it takes the framework's whole
    route (hit-testing, modal blocking, input attempts) as a real click does. The events carry
    their positions; the display's own pointer is never moved (other test processes share the
    display), so code that asks where the pointer is now still gets the unmoved pointer. */
struct PointerInput
{
    /** Presses at a screen position on the window (a top-level component with a peer). */
    static void press (juce::Component& window, juce::Point<int> screenPos)
    {
        // The framework presses what lies under the pointer's last position: arrive there first.
        send (window, screenPos, 0);
        send (window, screenPos, juce::ModifierKeys::leftButtonModifier);
    }

    /** Moves the pressed button. */
    static void move (juce::Component& window, juce::Point<int> screenPos)
    {
        send (window, screenPos, juce::ModifierKeys::leftButtonModifier);
    }

    static void release (juce::Component& window, juce::Point<int> screenPos) { send (window, screenPos, 0); }

    static void click (juce::Component& window, juce::Point<int> screenPos)
    {
        press (window, screenPos);
        release (window, screenPos);
    }

    /** Presses at from, moves in a few steps to to and releases there. */
    static void drag (juce::Component& window, juce::Point<int> from, juce::Point<int> to)
    {
        press (window, from);

        for (int step = 1; step <= 4; ++step)
            move (window, from + (to - from) * step / 4);

        release (window, to);
    }

private:
    static void send (juce::Component& window, juce::Point<int> screenPos, int buttons)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return;

        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPos.toFloat()), juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
};
} // namespace kz::test
