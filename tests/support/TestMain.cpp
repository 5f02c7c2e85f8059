#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/PrivateUserFolders.h"
#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
/** Many test processes share one X display; a window another process has just destroyed can be
    named in a request of ours (focus, pointer and drop targets are looked up across clients).
    Xlib's default handler ends the process on such an error. JUCE only installs its own handler,
    which carries on, in a real application, so the test program does the same. */
int carryOnAfterXError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int)event->request_code);
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    // As in the application: Xlib is used from more than one thread.
    XInitThreads();
    XSetErrorHandler (carryOnAfterXError);

    ::testing::InitGoogleTest (&argc, argv);
    kz::test::PrivateUserFolders folders ("kz-test");

    // The connection that holds the atoms stays open for the whole run.
    if (auto* keeper = XOpenDisplay (nullptr))
        kz::test::createWindowManagerAtoms (keeper);

    int result = 0;
    {
        // The main thread becomes JUCE's message thread, as in the application.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}
