// The framework's X11 declarations (its window system and its table of X functions) come with this flag.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "cmn/app/StrandedWindowEvents.h"

namespace cmn
{
bool StrandedWindowEvents::dispatch()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    auto& x = *juce::X11Symbols::getInstance();
    int queued = 0;
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x.xEventsQueued (display, QueuedAlready);
        connection = x.xConnectionNumber (display);
    }

    if (queued <= 0)
        return false;

    // The handler the loop runs for the connection: it takes every event Xlib holds, not only new ones.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
} // namespace cmn
