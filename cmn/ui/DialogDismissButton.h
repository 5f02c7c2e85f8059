#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The "Dismiss" button of the call-out and full-client dialogs: the cross icon in the theme's
    colours, with no keyboard focus. */
std::unique_ptr<juce::Button> createDialogDismissButton();
} // namespace cmn
