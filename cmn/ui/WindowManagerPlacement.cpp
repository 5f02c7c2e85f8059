// The framework's X11 declarations (its window system and its table of X functions) come with this flag.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn/ui/WindowManagerPlacement.h"

namespace cmn
{
std::optional<juce::Point<int>> placeAskedForWhileBeingPlaced (const juce::Component& window)
{
    auto* peer = juce::ComponentPeer::getPeerFor (&window);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return {};

    const auto handle = (::Window) (juce::pointer_sized_uint)peer->getNativeHandle();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    XWindowAttributes attributes{};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, handle, &attributes) == 0
        || attributes.map_state == IsViewable)
        return {};

    // The place asked for is the one the framework wrote into the size hints with its last move: the
    // property's flags, then the position (the hints' first two fields after the flags).
    const juce::XWindowSystemUtilities::GetXProperty hints (display, handle, XA_WM_NORMAL_HINTS, 0, 3, false,
                                                            XA_WM_SIZE_HINTS);
    if (! hints.success || hints.actualFormat != 32 || hints.numItems < 3 || hints.data == nullptr)
        return {};

    const auto* fields = reinterpret_cast<const long*> (hints.data);
    if ((fields[0] & (USPosition | PPosition)) == 0)
        return {};

    return juce::Desktop::getInstance().getDisplays().physicalToLogical (
        juce::Point<int> ((int)fields[1], (int)fields[2]));
}
} // namespace cmn
