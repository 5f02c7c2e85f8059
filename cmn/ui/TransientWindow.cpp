// The framework's X11 declarations (its window system and its table of X functions) come with this flag.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn/ui/TransientWindow.h"

namespace cmn
{
void setTransientFor (juce::Component& window, const juce::Component& owner)
{
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getTopLevelComponent()->getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (windowPeer == nullptr || ownerPeer == nullptr || windowPeer == ownerPeer || display == nullptr)
        return;

    // On the framework's own connection: the property is set before the window is mapped on it later.
    const auto ownerWindow = (::Window) (juce::pointer_sized_uint)ownerPeer->getNativeHandle();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xChangeProperty (
        display, (::Window) (juce::pointer_sized_uint)windowPeer->getNativeHandle(), XA_WM_TRANSIENT_FOR, XA_WINDOW, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*> (&ownerWindow), 1);
}
} // namespace cmn
