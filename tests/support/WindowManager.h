#pragma once

// Include after other headers: Xlib defines macros (None, Bool, Status) that clash with names in them.
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kz::test
{
/** A window manager that draws frames (openbox) running on $DISPLAY for the lifetime of the object, so
    that a test sees a program's windows reparented, decorated and minimised as on a desktop. A bare
    virtual X server has none. The manager goes when the object does, or with the test process. */
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager() { stop(); }

    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

    /** Starts openbox and waits until it manages the screen. False, with the reason in why(), when
        openbox is not installed, cannot start or does not take the screen in time. */
    bool start()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return fail ("no X display");

        const auto selection =
            XInternAtom (display, ("WM_S" + std::to_string (DefaultScreen (display))).c_str(), False);
        if (XGetSelectionOwner (display, selection) != None)
            return fail ("another window manager runs on the display");

        const pid_t parent = ::getpid();
        manager = ::fork();
        if (manager < 0)
            return fail ("fork failed");

        if (manager == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit (1);
            const int devNull = ::open ("/dev/null", O_WRONLY);
            if (devNull >= 0)
            {
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
            }
            ::execlp ("openbox", "openbox", "--sm-disable", (char*)nullptr);
            ::_exit (127);
        }

        for (int waited = 0; waited < 10000; waited += 20)
        {
            if (XGetSelectionOwner (display, selection) != None)
                return true;

            int status = 0;
            if (::waitpid (manager, &status, WNOHANG) == manager)
            {
                manager = -1;
                return fail (WIFEXITED (status) && WEXITSTATUS (status) == 127 ? "openbox is not installed"
                                                                               : "openbox ended at start");
            }

            ::usleep (20000);
        }

        stop();
        return fail ("openbox did not take the screen within 10 s");
    }

    const std::string& why() const { return reason; }

private:
    void stop()
    {
        if (manager > 0)
        {
            ::kill (manager, SIGTERM);
            while (::waitpid (manager, nullptr, 0) < 0 && errno == EINTR)
            {
            }
            manager = -1;
        }

        if (display != nullptr)
        {
            XCloseDisplay (display);
            display = nullptr;
        }
    }

    bool fail (const char* what)
    {
        reason = what;
        return false;
    }

    pid_t manager = -1;
    Display* display = nullptr;
    std::string reason;
};
} // namespace kz::test
