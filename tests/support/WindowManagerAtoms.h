#pragma once

#include <X11/Xlib.h>

namespace kz::test
{
/** A bare virtual X server has no window manager, so the _NET_WM and related atoms that JUCE only looks
    up (never creates) are missing and a program's first window fails with BadAtom. Creating them on a
    connection that stays open while the windows live makes the server look as if a window manager had
    started. */
inline void createWindowManagerAtoms (Display* display)
{
    const char* names[] = { "KWM_WIN_DECORATION",
                            "WM_CHANGE_STATE",
                            "WM_DELETE_WINDOW",
                            "WM_PROTOCOLS",
                            "WM_STATE",
                            "WM_TAKE_FOCUS",
                            "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                            "_MOTIF_WM_HINTS",
                            "_NET_FRAME_EXTENTS",
                            "_NET_WM_ALLOWED_ACTIONS",
                            "_NET_WM_PING",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_FULLSCREEN",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_COMBO",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WORKAREA",
                            "_WIN_HINTS" };

    for (auto* name : names)
        XInternAtom (display, name, False);

    XSync (display, False);
}
} // namespace kz::test
