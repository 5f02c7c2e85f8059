#pragma once

// Include after other headers: Xlib defines macros (None, Bool, Status) that clash with names in them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <string>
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

/** The title a window carries (WM_NAME, as the bytes it holds: UTF-8 for the program's windows); empty
    without one. */
inline std::string windowTitle (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;

    if (XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &after, &data) == Success &&
        data != nullptr)
    {
        if (format == 8)
            title.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }

    return title;
}

/** A viewable top-level window of a process. */
struct ProcessWindow
{
    Window window;
    XWindowAttributes attributes;
};

/** The viewable top-level windows of the process, found by the pid they carry (pidAtom: _NET_WM_PID):
    children of the root window, or, under a window manager that reparents them into frames, of a frame. */
inline std::vector<ProcessWindow> viewableWindowsOf (Display* display, pid_t pid, Atom pidAtom)
{
    std::vector<ProcessWindow> found;
    std::vector<Window> toSearch{ DefaultRootWindow (display) };

    while (! toSearch.empty())
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const auto searched = toSearch.back();
        toSearch.pop_back();

        if (! XQueryTree (display, searched, &root, &parent, &children, &count))
            continue;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;

            if (windowPid (display, children[i], pidAtom) == (long)pid)
            {
                if (XGetWindowAttributes (display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found.push_back ({ children[i], attributes });
            }
            else if (searched == DefaultRootWindow (display))
            {
                // A frame: the program's window is inside it.
                toSearch.push_back (children[i]);
            }
        }

        if (children != nullptr)
            XFree (children);
    }

    return found;
}

/** Where a top-level window is on the screen: its own area (inner) and, under a window manager that puts
    it in a frame, the frame's (outer; the same as inner without one). */
struct ScreenBounds
{
    int x = 0, y = 0, width = 0, height = 0;

    bool operator== (const ScreenBounds& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!= (const ScreenBounds& o) const { return ! operator== (o); }
};

struct WindowPlacement
{
    ScreenBounds inner, outer;
};

inline WindowPlacement placementOf (Display* display, Window window)
{
    const auto boundsOf = [display] (Window w)
    {
        ScreenBounds b;
        XWindowAttributes attributes;
        Window child = 0;

        if (XGetWindowAttributes (display, w, &attributes))
        {
            XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &b.x, &b.y, &child);
            b.width = attributes.width;
            b.height = attributes.height;
        }

        return b;
    };

    // The outermost window below the root that holds this one.
    Window outer = window;

    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (! XQueryTree (display, outer, &root, &parent, &children, &count))
            break;
        if (children != nullptr)
            XFree (children);
        if (parent == 0 || parent == root)
            break;
        outer = parent;
    }

    return { boundsOf (window), boundsOf (outer) };
}
} // namespace kz::test
