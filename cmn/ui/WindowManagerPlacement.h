#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace cmn
{
/** The screen bounds the program last asked for a top-level window (in the framework's logical
    coordinates) while a window manager is still putting the window on the screen: it is shown as far as the
    program knows, but not yet viewable. A window manager first puts a new window into a frame of its own at
    a spot of its choosing and only then moves the frame to the window's place; a place read in between is
    the frame's first spot, not where the window will be, and a size read then may be one the program has
    changed since. Empty once the window is viewable, when it has no window of its own, when no bounds were
    asked for, or without a display. */
std::optional<juce::Rectangle<int>> boundsAskedForWhileBeingPlaced (const juce::Component& window);
} // namespace cmn
