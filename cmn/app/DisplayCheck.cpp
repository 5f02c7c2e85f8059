#include "cmn/app/DisplayCheck.h"

#include <cstdlib>

// Last: Xlib defines macros (None, Bool, Status) that clash with names in other headers.
#include <X11/Xlib.h>

namespace cmn
{
std::string whyNoDisplay()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "no X display to open: DISPLAY is not set";

    // Opened and closed again: the framework opens its own connection a moment later.
    if (auto* display = XOpenDisplay (name))
    {
        XCloseDisplay (display);
        return {};
    }

    return "no X display to open: cannot connect to DISPLAY=" + std::string (name);
}
} // namespace cmn
