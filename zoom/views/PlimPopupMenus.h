#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The patch context menu and the way every context menu of the editor view is shown. Holds static
    functions only. */
class PlimPopupMenus
{
public:
    virtual ~PlimPopupMenus() = default;

    /** Shows a menu asynchronously at the mouse; the result (0 when dismissed) goes to the callback. */
    using MenuShower = std::function<void (const juce::PopupMenu& menu, std::function<void (int)> onResult)>;

    /** The command items of the patch menu, in their order: import, export, share (left out with
        hideShare), cut, copy, paste, clear and, with an expression pedal, its assignment. Each item
        runs its command through the command manager (none: the menu holds plain items with the
        command ids as results). */
    static juce::PopupMenu buildPatchMenu (bool withPedal, bool hideShare, juce::ApplicationCommandManager* commands);

    /** Closes every open menu and shows the patch menu; the chosen item runs its command. */
    static void showPatchMenu (bool withPedal, bool hideShare);

    /** Shows a menu through the installed shower (the framework's asynchronous menu by default). */
    static void showMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult);
    /** Replaces how menus are shown (tests capture them); none restores the framework's menus. */
    static void setMenuShower (MenuShower shower);

    /** True when the menu holds at least one entry that is not a separator. */
    static bool hasItems (const juce::PopupMenu& menu);
};
