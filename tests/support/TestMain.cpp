#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

/** Every test process gets folders of its own for everything the program keeps per user: the
    single-instance lock and pipe ($XDG_RUNTIME_DIR), settings ($XDG_CONFIG_HOME), file-type
    registration ($XDG_DATA_HOME) and temporary files ($TMPDIR). Tests running in parallel then
    never see each other's locks, settings or files. The folder goes when the process ends. */
class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        const char* base = std::getenv ("TMPDIR");
        std::string pattern = std::string (base != nullptr && *base == '/' ? base : "/tmp") + "/kz-test-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
        {
            std::perror ("mkdtemp");
            std::exit (2);
        }

        root = pattern;

        for (auto [variable, name] : { std::pair{ "TMPDIR", "tmp" }, std::pair{ "XDG_RUNTIME_DIR", "runtime" },
                                       std::pair{ "XDG_CONFIG_HOME", "config" }, std::pair{ "XDG_DATA_HOME", "data" } })
        {
            const auto path = root + "/" + name;
            ::mkdir (path.c_str(), 0700);
            ::setenv (variable, path.c_str(), 1);
        }
    }

    ~PrivateUserFolders() { juce::File (juce::String (root)).deleteRecursively(); }

private:
    std::string root;
};
} // namespace

int main (int argc, char** argv)
{
    // As in the application: Xlib is used from more than one thread.
    XInitThreads();
    XSetErrorHandler (carryOnAfterXError);

    ::testing::InitGoogleTest (&argc, argv);
    PrivateUserFolders folders;
    createWindowManagerAtoms();

    int result = 0;
    {
        // The main thread becomes JUCE's message thread, as in the application.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return result;
}
