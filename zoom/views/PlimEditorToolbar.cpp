/*
 * Builds the row of buttons once, in the constructor, and afterwards hides, enables or toggles
 * what it added. Each command button is entered in a map from component to command ID, and a click
 * looks its button up there and posts the command. Notifications from the device manager set the
 * connection, cell, tuner and tap tempo looks, while the editor view reports the modified state.
 * The handlers read the device afresh each time instead of keeping a pointer to it.
 */
#include "zoom/views/PlimEditorToolbar.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandPosting.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"

namespace
{
/** The fixed space between groups of buttons: a quarter of the row height. */
int quarterRow()
{
    // Without a ready application object the theme's font unit stands in for the row height: a
    // unit of 10 gives 26, and 26 / 4 is 6 in whole numbers.
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        return app->getRowHeight() / 4;

    return juce::roundToInt (2.6 * cmn::getDefaultTheme().fontHeightUnit) / 4;
}
} // namespace

PlimEditorToolbar::PlimEditorToolbar (PlimDeviceManager* deviceManager)
    : cmn::AppToolbar (1.0f),
      manager (deviceManager)
{
    shaded = true;

    const int q = quarterRow();
    const auto device = manager != nullptr ? manager->getDevice() : nullptr;

    addFlexibleSpace();
    options = addCommandButton (CommandIDs::showOptions, PlimResources::iconOptions);
    addFlexibleSpace();
    next = addCommandButton (CommandIDs::nextPatch, PlimResources::iconNextPatch);
    addFlexibleSpace();
    prev = addCommandButton (CommandIDs::prevPatch, PlimResources::iconPrevPatch);
    addSpacer (q);
    revert = addCommandButton (CommandIDs::revertChanges, PlimResources::iconRevert);
    // Revert throws away a name still being typed along with the rest of the edit.
    revert->getProperties().set (PlimPresetInfoEditor::EditableLabel::discardsTypedText, true);
    revertPlaceholder = addInactiveIcon();
    addFlexibleSpace();
    apply = addCommandButton (CommandIDs::applyChanges, PlimResources::iconApply);
    applyPlaceholder = addInactiveIcon();
    addSpacer (q);

    picker = new PlimHrdwDeviceSelector (manager);
    addComponent (picker, juce::roundToInt (6.0f * (float)getThickness()), "The connected device");
    // Stays disabled until the picker's currentDeviceChanged, called at the end of this
    // constructor and on later notifications, finds the open device among its items.
    picker->setEnabled (false);

    addFlexibleSpace();
    rescan = addCommandButton (CommandIDs::rescanDevices, PlimResources::iconRescan);
    eject = addCommandButton (CommandIDs::ejectDevice, PlimResources::iconEject);
    addInactiveIcon();
    addSpacer (q);

    // Without tuner support an inactive icon fills the slot and tuner stays null, which
    // tunerStateChanged tests for. Tap tempo below works the same way.
    if (device != nullptr && device->isTunerSupported())
        tuner = addCommandButton (CommandIDs::toggleTuner, PlimResources::iconTuner);
    else
        addInactiveIcon();

    addFlexibleSpace();

    if (device != nullptr && device->isTapTempoSupported())
        tapTempo = addCommandButton (CommandIDs::tapTempo, PlimResources::iconTapTempo);
    else
        addInactiveIcon();

    addSpacer (q);
    addInactiveIcon();
    addFlexibleSpace();
    help = addCommandButton (CommandIDs::showHelp, PlimResources::iconHelp);
    addFlexibleSpace();

    if (manager != nullptr)
        manager->addListener (this);

    // The first state is read here rather than awaited from a notification, since the device may
    // have been opened before the toolbar existed. This has to follow the creation of the buttons:
    // currentCellChanged and showConnected use theirs without a null test.
    currentCellChanged();
    setModifiedState (false);
    showConnected (device != nullptr && device->isConnected());
    picker->currentDeviceChanged();
}

PlimEditorToolbar::~PlimEditorToolbar()
{
    // Otherwise the manager would go on notifying a destroyed toolbar.
    if (manager != nullptr)
        manager->removeListener (this);
}

juce::Button* PlimEditorToolbar::addCommandButton (juce::CommandID command, int iconId)
{
    auto* button = addIconButton (PlimCommandPosting::getCommandName (command), iconId, 0.15f);
    button->addListener (this);
    // Placeholders get no entry, so getCommandOf answers 0 for them.
    commands[button] = command;
    return button;
}

juce::CommandID PlimEditorToolbar::getCommandOf (juce::Component* item) const
{
    const auto found = commands.find (item);
    return found != commands.end() ? found->second : 0;
}

void PlimEditorToolbar::buttonClicked (juce::Button* button)
{
    // 0 stands for "no command", so it cannot serve as a command ID here; such clicks go on to the
    // base toolbar.
    if (const auto command = getCommandOf (button))
        PlimCommandPosting::post (command);
    else
        cmn::AppToolbar::buttonClicked (button);
}

void PlimEditorToolbar::setModifiedState (bool modified)
{
    // The two loops pass opposite flags, so of each button and its placeholder exactly one is
    // shown.
    for (auto* button : { revert, apply })
        if (button != nullptr)
            setItemHidden (button, ! modified);

    for (auto* placeholder : { revertPlaceholder, applyPlaceholder })
        if (placeholder != nullptr)
            setItemHidden (placeholder, modified);
}

void PlimEditorToolbar::showConnected (bool connected)
{
    setItemHidden (eject, ! connected);
    setItemHidden (rescan, connected);
}

void PlimEditorToolbar::currentDeviceChanged() { showConnected (true); }

void PlimEditorToolbar::deviceClosed() { showConnected (false); }

void PlimEditorToolbar::currentCellChanged()
{
    const auto device = manager != nullptr ? manager->getDevice() : nullptr;

    if (device == nullptr)
    {
        next->setEnabled (false);
        prev->setEnabled (false);
        return;
    }

    const int cell = device->getCurrentCell();
    const int cells = device->getNumCells();
    // Cells count from 0: with 50 cells, cell 49 turns Next off and cell 0 turns Prev off. With a
    // single cell both are off.
    next->setEnabled (cell != cells - 1);
    prev->setEnabled (cell != 0);
}

void PlimEditorToolbar::tunerStateChanged()
{
    if (tuner == nullptr)
        return;

    const auto device = manager != nullptr ? manager->getDevice() : nullptr;
    // The button mirrors the device. A notifying change would count as a click in JUCE, reach
    // buttonClicked and post the command again.
    tuner->setToggleState (device != nullptr && device->isTunerOn(), juce::dontSendNotification);
}

void PlimEditorToolbar::tapTempoStateChanged()
{
    if (tapTempo == nullptr)
        return;

    const auto device = manager != nullptr ? manager->getDevice() : nullptr;
    tapTempo->setToggleState (device != nullptr && device->isTapTempoOn(), juce::dontSendNotification);
}
