#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kz::test
{
/** Runs the process on an X display of its own: a virtual X server started for it alone, named in
    $DISPLAY, and stopped when the object goes (or when the process dies, whichever comes first).

    Tests that run side by side on one display share its keyboard focus, its pointer and its window
    stack: a window another test raises takes the focus from a test that is checking focus, and a
    pointer another test moves changes what a hover or a tooltip sees. Test programs whose tests
    depend on any of these run each test process on its own display.

    When the server cannot be started the process stays on the display it was given and says so. */
class PrivateDisplay
{
public:
    PrivateDisplay() = default;

    ~PrivateDisplay() { stop(); }

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    /** Starts the server and points $DISPLAY at it. Returns false (and leaves $DISPLAY alone) on failure. */
    bool start (const char* screen = "1920x1080x24")
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) != 0)
            return fail ("pipe");

        const pid_t parent = ::getpid();
        server = ::fork();
        if (server < 0)
        {
            ::close (fds[0]);
            ::close (fds[1]);
            return fail ("fork");
        }

        if (server == 0)
        {
            // The server goes with the test process, even when that is killed at a time-out.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit (1);

            // The write end is handed over under a fixed number; everything else closes at exec.
            if (::dup2 (fds[1], 3) < 0)
                ::_exit (1);
            const int devNull = ::open ("/dev/null", O_WRONLY);
            if (devNull >= 0)
            {
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
            }
            const std::string screenArg (screen);
            ::execlp ("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screenArg.c_str(), "-nolisten", "tcp",
                      "-noreset", (char*)nullptr);
            ::_exit (127);
        }

        ::close (fds[1]);
        const auto number = readDisplayNumber (fds[0]);
        ::close (fds[0]);

        if (number.empty())
        {
            stop();
            return fail ("no display number from Xvfb");
        }

        display = ":" + number;
        ::setenv ("DISPLAY", display.c_str(), 1);
        return true;
    }

    const std::string& getName() const { return display; }

private:
    /** The server writes its display number and a newline once it accepts connections. */
    static std::string readDisplayNumber (int fd)
    {
        std::string number;
        for (;;)
        {
            pollfd p{ fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, 20000);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return {};

            char c = 0;
            const auto n = ::read (fd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {};
            if (c == '\n')
                return number;
            if (c < '0' || c > '9' || number.size() > 6)
                return {};
            number += c;
        }
    }

    void stop()
    {
        if (server <= 0)
            return;
        ::kill (server, SIGTERM);
        int status = 0;
        while (::waitpid (server, &status, 0) < 0 && errno == EINTR)
        {
        }
        server = -1;
    }

    static bool fail (const char* what)
    {
        std::fprintf (stderr, "No display of its own for this test process (%s): using $DISPLAY\n", what);
        return false;
    }

    pid_t server = -1;
    std::string display;
};

} // namespace kz::test
