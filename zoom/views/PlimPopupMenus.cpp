/*
 * Builds the patch context menu from command ids and shows menus through one replaceable function.
 * showPatchMenu gets the command manager, builds the menu and passes it to showMenu, which uses
 * the installed shower if there is one and the framework's asynchronous menu otherwise. The shower
 * is shared by all callers and stays until setMenuShower replaces it.
 */
#include "zoom/views/PlimPopupMenus.h"

#include "cmn/core/AppServices.h"
#include "zoom/views/CommandIDs.h"

namespace
{
PlimPopupMenus::MenuShower& installedShower()
{
    // Made on the first call, so installing a shower does not depend on the order of static
    // initialisation. It starts empty, which showMenu takes as the default way.
    static PlimPopupMenus::MenuShower shower;
    return shower;
}
} // namespace

juce::PopupMenu PlimPopupMenus::buildPatchMenu (bool withPedal, bool hideShare,
                                                juce::ApplicationCommandManager* commands)
{
    juce::PopupMenu menu;

    auto add = [&menu, commands] (juce::CommandID id)
    {
        if (commands != nullptr)
            menu.addCommandItem (commands, id);
        else
            menu.addItem ((int)id, juce::String ((int)id));
    };

    add (CommandIDs::importPatch);
    add (CommandIDs::exportPatch);

    if (! hideShare)
        add (CommandIDs::sharePatch);

    menu.addSeparator();
    add (CommandIDs::cutPatch);
    add (CommandIDs::copyPatch);
    add (CommandIDs::pastePatch);
    menu.addSeparator();
    add (CommandIDs::clearPatch);

    if (withPedal)
    {
        menu.addSeparator();
        add (CommandIDs::expressionPedalSetup);
    }

    return menu;
}

void PlimPopupMenus::showPatchMenu (bool withPedal, bool hideShare)
{
    juce::PopupMenu::dismissAllActiveMenus();

    auto* services = cmn::AppServices::get();
    auto* commands = services != nullptr ? services->getCommandManager() : nullptr;

    // The chosen command item runs its command itself; the result needs nothing more.
    showMenu (buildPatchMenu (withPedal, hideShare, commands), [] (int) {});
}

void PlimPopupMenus::showMenu (const juce::PopupMenu& menu, std::function<void (int)> onResult)
{
    if (auto& shower = installedShower())
    {
        // The callback is moved into the shower, which from here on is the one to deliver the
        // result.
        shower (menu, std::move (onResult));
        return;
    }

    // The menu comes in as const, but showMenuAsync is not a const method, so a copy is shown.
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (juce::PopupMenu::Options(),
                         [callback = std::move (onResult)] (int result)
                         {
                             if (callback)
                                 callback (result);
                         });
}

void PlimPopupMenus::setMenuShower (MenuShower shower) { installedShower() = std::move (shower); }

bool PlimPopupMenus::hasItems (const juce::PopupMenu& menu)
{
    // The iterator stays on the top level: an item that opens a submenu counts by itself, whatever
    // the submenu holds.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            return true;

    return false;
}
