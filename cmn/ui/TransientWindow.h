#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Tells the window manager that a top-level window belongs to another one (X11's WM_TRANSIENT_FOR), as a
    dialog belongs to its main window: the window manager keeps it above its owner and gives it the focus
    when it appears, even while the user works in the owner. Without the hint a box that comes while the
    user clicks in the main window may be put beneath it, out of sight yet taking every click as the modal
    window. Best set before the window is first shown. Does nothing when either has no window of its own
    on the desktop, or without a display. */
void setTransientFor (juce::Component& window, const juce::Component& owner);
} // namespace cmn
