#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
/** A bare virtual X server has no window manager, so the _NET_WM and related atoms that JUCE
    only looks up (never creates) are missing and its first window fails with BadAtom. Creating
    them on a connection that stays open for the whole run makes the server look as if a window
    manager had started. */
void createWindowManagerAtoms()
{
    static Display* keeper = XOpenDisplay (nullptr);

    if (keeper == nullptr)
        return;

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
        XInternAtom (keeper, name, False);

    XSync (keeper, False);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    createWindowManagerAtoms();

    // The main thread becomes JUCE's message thread, as in the application.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
