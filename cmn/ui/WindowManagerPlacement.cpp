// The framework's X11 declarations (its window system and its table of X functions) come with this flag.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn/ui/WindowManagerPlacement.h"

namespace cmn
{
std::optional<juce::Rectangle<int>> boundsAskedForWhileBeingPlaced (const juce::Component& window)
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

    // The bounds asked for are the ones the framework wrote into the size hints with its last move or
    // resize: the property's flags, then the position and the size (the hints' first fields after the flags).
    const juce::XWindowSystemUtilities::GetXProperty hints (display, handle, XA_WM_NORMAL_HINTS, 0, 5, false,
                                                            XA_WM_SIZE_HINTS);
    if (! hints.success || hints.actualFormat != 32 || hints.numItems < 5 || hints.data == nullptr)
        return {};

    const auto* fields = reinterpret_cast<const long*> (hints.data);
    if ((fields[0] & (USPosition | PPosition)) == 0 || (fields[0] & (USSize | PSize)) == 0 || fields[3] <= 0
        || fields[4] <= 0)
        return {};

    return juce::Desktop::getInstance().getDisplays().physicalToLogical (
        juce::Rectangle<int> ((int)fields[1], (int)fields[2], (int)fields[3], (int)fields[4]));
}
} // namespace cmn
