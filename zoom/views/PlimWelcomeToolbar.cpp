/*
 * Lays out the welcome view's top row and keeps its Rescan button in step with the pedal
 * connection. The constructor adds the items from left to right, registers with the device manager
 * and sets Rescan's first state; later changes arrive through the listener callbacks. A click is
 * mapped from button to command by getCommandOf and then posted.
 */
#include "zoom/views/PlimWelcomeToolbar.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandPosting.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"

PlimWelcomeToolbar::PlimWelcomeToolbar (PlimDeviceManager* deviceManager)
    : cmn::AppToolbar (1.0f),
      manager (deviceManager)
{
    shaded = true;

    // Without a running application the height comes from the default theme: a font unit of 10
    // gives 26, and the spacers below, a quarter by integer division, are then 6 wide.
    const int rowHeight = cmn::AppBase::getInstanceIfReady() != nullptr
                              ? cmn::AppBase::getInstanceIfReady()->getRowHeight()
                              : juce::roundToInt (2.6 * cmn::getDefaultTheme().fontHeightUnit);
    const int q = rowHeight / 4;

    addFlexibleSpace();
    options = addCommandButton (CommandIDs::showOptions, PlimResources::iconOptions);
    addSpacer (q);
    addInactiveIcon();
    addFlexibleSpace();

    picker = new PlimHrdwDeviceSelector (manager);
    addComponent (picker, juce::roundToInt (10.0f * (float)getThickness()), "Device indicator");
    // The picker starts disabled, and nothing in this class enables it.
    picker->setEnabled (false);

    addFlexibleSpace();
    rescan = addCommandButton (CommandIDs::rescanDevices, PlimResources::iconRescan);
    addSpacer (q);
    help = addCommandButton (CommandIDs::showHelp, PlimResources::iconHelp);
    addFlexibleSpace();

    if (manager != nullptr)
        manager->addListener (this);

    const auto device = manager != nullptr ? manager->getDevice() : nullptr;
    // The callbacks tell only of changes after registration, so a pedal that is already connected
    // has to be looked up here.
    setItemHidden (rescan, device != nullptr && device->isConnected());
}

PlimWelcomeToolbar::~PlimWelcomeToolbar()
{
    // The manager outlives the toolbar and would otherwise keep calling a deleted listener.
    if (manager != nullptr)
        manager->removeListener (this);
}

juce::Button* PlimWelcomeToolbar::addCommandButton (juce::CommandID command, int iconId)
{
    auto* button = addIconButton (PlimCommandPosting::getCommandName (command), iconId, 0.15f);
    button->addListener (this);
    return button;
}

juce::CommandID PlimWelcomeToolbar::getCommandOf (juce::Component* item) const
{
    // The button pointers are null until the constructor sets them, so a null item could otherwise
    // match one of them.
    if (item == nullptr)
        return 0;
    if (item == options)
        return CommandIDs::showOptions;
    if (item == rescan)
        return CommandIDs::rescanDevices;
    if (item == help)
        return CommandIDs::showHelp;
    return 0;
}

void PlimWelcomeToolbar::buttonClicked (juce::Button* button)
{
    // Zero means the button is none of the three command buttons; such a click goes to the base
    // toolbar.
    if (const auto command = getCommandOf (button))
        PlimCommandPosting::post (command);
    else
        cmn::AppToolbar::buttonClicked (button);
}

void PlimWelcomeToolbar::currentDeviceChanged() { setItemHidden (rescan, true); }

void PlimWelcomeToolbar::deviceClosed() { setItemHidden (rescan, false); }
