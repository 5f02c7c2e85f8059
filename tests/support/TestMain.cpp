#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/PrivateDisplay.h"
#include "support/PrivateUserFolders.h"
#include "support/WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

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

/** A test program that starts helper processes from its own executable (the web engine's) defines
    this; they are told apart by their first argument. */
extern "C" int kzTestChildProcessMain (int argc, char** argv) __attribute__ ((weak));

int main (int argc, char** argv)
{
    if (argc >= 2 && std::string (argv[1]) == "--juce-gtkwebkitfork-child" && kzTestChildProcessMain != nullptr)
        return kzTestChildProcessMain (argc, argv);

    // As in the application: Xlib is used from more than one thread.
    XInitThreads();
    XSetErrorHandler (carryOnAfterXError);

    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (the build does it to register them) needs neither a display nor JUCE. With
    // no $DISPLAY, JUCE would connect to :0, whichever server that is at the moment.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // Test programs whose tests need the display's focus or pointer to themselves ask for a display of
    // their own.
    kz::test::PrivateDisplay privateDisplay;
    const char* ownDisplay = std::getenv ("KZ_TEST_OWN_DISPLAY");
    if (ownDisplay != nullptr && std::string (ownDisplay) == "1")
        privateDisplay.start();

    kz::test::PrivateUserFolders folders ("kz-test");

    // The connection that holds the atoms stays open for the whole run, and is closed after JUCE has
    // shut down (before the private display, if any, goes).
    const std::unique_ptr<Display, int (*) (Display*)> keeper (XOpenDisplay (nullptr), XCloseDisplay);
    if (keeper != nullptr)
        kz::test::createWindowManagerAtoms (keeper.get());

    int result = 0;
    {
        // The main thread becomes JUCE's message thread, as in the application.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        // An animation a test left running (a panel's fade, a row's move) would otherwise be
        // stepped by the desktop while JUCE shuts down, after its component is gone.
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
    return result;
}
