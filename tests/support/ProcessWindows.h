#pragma once

// Include after other headers: Xlib defines macros (None, Bool, Status) that clash with names in them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <sys/types.h>
#include <vector>

namespace kz::test
{
/** The process id a top-level window carries in _NET_WM_PID (pidAtom), if any. */
inline std::optional<long> windowPid (Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                            &data) == Success &&
        data != nullptr)
    {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }

    return pid;
}

/** A viewable top-level window of a process. */
struct ProcessWindow
{
    Window window;
    XWindowAttributes attributes;
};

/** The viewable top-level windows of the process, found by the pid they carry (pidAtom: _NET_WM_PID). */
inline std::vector<ProcessWindow> viewableWindowsOf (Display* display, pid_t pid, Atom pidAtom)
{
    std::vector<ProcessWindow> found;
    Window root = DefaultRootWindow (display), parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (! XQueryTree (display, root, &root, &parent, &children, &count))
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (windowPid (display, children[i], pidAtom) == (long)pid &&
            XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
            found.push_back ({ children[i], attributes });
    }

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace kz::test
