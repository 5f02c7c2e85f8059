/*
 * Lays out the browser's top row once, in the constructor, and turns clicks on its own buttons
 * into posted application commands. The button pointers kept there are what buttonClicked compares
 * against, so a click is matched by identity and not by caption. The toolbar also listens to the
 * device manager from the end of construction until destruction.
 */
#include "zoom/online/PlimOnlineToolbar.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandTable.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"

namespace
{
/** The command's short name, as the application's command manager lists it. */
juce::String commandName (int commandId)
{
    // The command manager's entry wins. The static table serves when the services, the manager or
    // the command is absent, and a command unknown to both gives an empty name.
    if (auto* services = cmn::AppServices::get())
        if (auto* commands = services->getCommandManager())
            if (auto* info = commands->getCommandForID (commandId))
                return info->shortName;

    auto* entry = PlimCommandTable::find (commandId);
    return entry != nullptr ? juce::String (entry->shortName) : juce::String();
}

void postCommand (int commandId)
{
    // Without application services the click has no effect.
    if (auto* services = cmn::AppServices::get())
        services->postCommand (commandId);
}
} // namespace

PlimOnlineToolbar::PlimOnlineToolbar (PlimDeviceManager& manager)
    : cmn::AppToolbar (1.0f),
      deviceManager (manager)
{
    // Spacer widths follow the font size: with a unit of 15, row is 39 and w is 39 / 4 = 9, the
    // integer division dropping the rest.
    const int h = cmn::getDefaultTheme().fontHeightUnit;
    const int thickness = getThickness();
    const int row = juce::roundToInt (2.6f * (float)h);
    const int w = row / 4;

    addFlexibleSpace();

    returnButton = addTextButton ("Close online browser and return to the editor", "Return to Editor");
    returnButton->addListener (this);

    addInactiveIcon();
    backButton = addCommandButton (CommandIDs::browserBack, PlimResources::iconBack);
    addFlexibleSpace();
    forwardButton = addCommandButton (CommandIDs::browserForward, PlimResources::iconForward);
    addFlexibleSpace();
    patchListButton = addCommandButton (CommandIDs::browserPatchList, PlimResources::iconPatchList);
    addSpacer (w);

    // The picker shows the connected pedal; pedals are not switched from the browser.
    devicePicker = new PlimHrdwDeviceSelector (&manager);
    devicePicker->setEnabled (false);
    addComponent (devicePicker, juce::roundToInt (6.0f * (float)thickness), "The connected device");

    addFlexibleSpace();
    ejectButton = addCommandButton (CommandIDs::ejectDevice, PlimResources::iconEject);

    addFlexibleSpace();
    addInactiveIcon();
    addSpacer (w);
    addInactiveIcon();
    addInactiveIcon();
    addFlexibleSpace();
    addInactiveIcon();
    addFlexibleSpace();
    addInactiveIcon();
    addInactiveIcon();
    addFlexibleSpace();

    // Registered last, when every button pointer is set, so a callback can't meet a half-built
    // row. The direct call below then lets the picker take up the present device without waiting
    // for a change.
    deviceManager.addListener (this);
    devicePicker->currentDeviceChanged();
}

// The manager is held by reference and must outlive the toolbar. Without this removal it would
// keep a pointer to a destroyed listener.
PlimOnlineToolbar::~PlimOnlineToolbar() { deviceManager.removeListener (this); }

// A button added here also needs its own branch in buttonClicked, or its clicks go to the base
// class.
juce::Button* PlimOnlineToolbar::addCommandButton (int commandId, int svgResourceId)
{
    auto* button = addIconButton (commandName (commandId), svgResourceId, 0.15f);
    button->addListener (this);
    return button;
}

void PlimOnlineToolbar::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // Each command is posted: whatever it opens starts after the click has returned.
    if (button == returnButton)
        postCommand (CommandIDs::editorMode);
    else if (button == backButton)
        postCommand (CommandIDs::browserBack);
    else if (button == forwardButton)
        postCommand (CommandIDs::browserForward);
    else if (button == patchListButton)
        postCommand (CommandIDs::browserPatchList);
    else if (button == ejectButton)
        postCommand (CommandIDs::ejectDevice);
    else
        cmn::AppToolbar::buttonClicked (button);
}
