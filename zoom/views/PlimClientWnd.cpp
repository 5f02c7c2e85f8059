/*
 * Runs the main client area: it switches between lobby, welcome view and pedal editor, and routes
 * application commands to whichever of them is concerned. Notices from the device manager choose
 * the view, and activating a document updates activeDocument, which most device checks here read.
 * Commands enter through perform, which handles window-level ones itself and passes the rest to
 * the editor, device or browser helpers. Steps that would leave the current patch first ask the
 * view through canClose. Forum work goes through optional callbacks, each tested before it is
 * called.
 */
#include "zoom/views/PlimClientWnd.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/editors/PlimUpdateEffectsComp.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/views/PlimCommandTable.h"
#include "zoom/views/PlimEditorManager.h"
#include "zoom/views/PlimEditorParts.h"
#include "zoom/views/PlimHrdwWelcomeView.h"
#include "zoom/views/PlimLobbyPageHelp.h"
#include "zoom/views/PlimLobbyView.h"
#include "zoom/views/PlimPreferences.h"
#include "zoom/views/PlimQuickStartWizard.h"

#include <utility>

#ifndef KZ_UPDATE_HOST
// Used only when the build defines no host; getLatestVersionUrl appends the file name to it.
#define KZ_UPDATE_HOST "https://kestrum.example"
#endif

PlimClientWnd::PlimClientWnd (std::shared_ptr<PlimHrdwDeviceManager> manager)
    : deviceManager (std::move (manager))
{
    setOpaque (true);
}

// The order matters: the timer and the listeners go first so that nothing calls back into a
// half-destroyed window, and activeDocument goes last because closing the popups still reads it.
PlimClientWnd::~PlimClientWnd()
{
    stopTimer();
    auto* services = cmn::AppServices::get();

    // Undone only if initialise added it, which it does for the main client alone.
    if (keyMappingsListened && services != nullptr)
        if (auto* commands = services->getCommandManager())
            removeKeyListener (commands->getKeyMappings());

    // Must come before closeDevice below, whose closing notice would otherwise reach deviceClosed
    // and bring up a welcome view during destruction.
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    closeDevicePopups();

    // Another client leaves the open device and the stored mappings alone, since they belong to
    // the main one.
    if (isMainClient())
    {
        if (deviceManager != nullptr)
            deviceManager->closeDevice();

        // Only the mappings that differ from the defaults are stored, and read back at the next start.
        if (services != nullptr)
            PlimSettings::saveKeyMappings (*services);
    }

    // An update check may still be running; without this its busy count would outlive the window.
    endUpdateHold();
    activeDocument.reset();
}

bool PlimClientWnd::initialise()
{
    // On failure nothing has been registered and no timer runs.
    if (! cmn::ClientWndBase::initialise())
        return false;

    juce::Image picture;
    cmn::BinResManager::getImage (picture, PlimResources::appPicture);
    setWindowImage (picture);
    setOpaque (true);
    activeDocument.reset();

    if (auto* services = cmn::AppServices::get())
    {
        if (auto* commands = services->getCommandManager())
        {
            // Registration comes before the mappings are restored, because JUCE resets key
            // mappings to the defaults of the commands registered so far.
            commands->registerAllCommandsForTarget (this);

            if (isMainClient())
            {
                PlimSettings::restoreKeyMappings (*services);
                addKeyListener (commands->getKeyMappings());
                keyMappingsListened = true;
            }
        }
    }

    // The first view is up before the device manager can send notices, so a device change replaces
    // an existing view.
    showInitialView();

    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // The start-up step runs 2000 ms from now unless something started the scan before.
    startTimer (2000);
    return true;
}

// An address stored in the settings takes precedence over the built-in one, which also serves when
// there are no services or settings.
juce::String PlimClientWnd::getLatestVersionUrl()
{
    const auto fallback = juce::String (KZ_UPDATE_HOST) + "/kestrum_zoom.json";

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            return settings->getValue (versionUrlKey, fallback);

    return fallback;
}

std::shared_ptr<cmn::LobbyViewBase> PlimClientWnd::createLobbyView() { return std::make_shared<PlimLobbyView> (this); }

std::shared_ptr<cmn::ViewBase> PlimClientWnd::createWelcomeView()
{
    return std::make_shared<PlimHrdwWelcomeView> (deviceManager.get());
}

// A document that is not a pedal gets no editor, so the result is null.
std::shared_ptr<cmn::EditorViewBase> PlimClientWnd::createEditorView (const std::shared_ptr<cmn::DocBase>& document)
{
    if (auto device = std::dynamic_pointer_cast<PlimDevice> (document))
        return std::make_shared<PlimEditorManager> (deviceManager.get(), device);

    return nullptr;
}

// Pays no heed to which view is on screen; getShownPedalEditor adds that condition. Choose between
// them by whether a command may act while the lobby or the welcome view is in front.
PlimEditorManager* PlimClientWnd::getPedalEditor() const
{
    return dynamic_cast<PlimEditorManager*> (getEditorView().get());
}

PlimEditorManager* PlimClientWnd::getShownPedalEditor() const
{
    return getViewKind() == editorShown ? getPedalEditor() : nullptr;
}

bool PlimClientWnd::hasClipboardPatch() const
{
    auto* editor = getPedalEditor();
    return editor != nullptr && editor->hasClipboardPatch();
}

void PlimClientWnd::documentActivated (const std::shared_ptr<cmn::DocBase>& document)
{
    // Only a pedal is an active device; the welcome view and the lobby stand for none.
    activeDocument = std::dynamic_pointer_cast<PlimDevice> (document);
}

void PlimClientWnd::viewActivated (const std::shared_ptr<cmn::ViewBase>&) { changes.sendChangeMessage(); }

// JUCE timers repeat, so this one stops itself to run the start-up step once. If a scan has begun
// in the meantime, the step is skipped.
void PlimClientWnd::timerCallback()
{
    stopTimer();

    if (deviceManager != nullptr && ! deviceManager->isScanningStarted())
        initOnStartup();
}

// Takes the ids from the same table that getCommandInfo reads.
void PlimClientWnd::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& entry : PlimCommandTable::getEntries())
        commands.add (entry.id);
}

void PlimClientWnd::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // Ids that the table does not know are described by the base class.
    if (! PlimCommandTable::fillInfo (commandID, result))
    {
        cmn::ClientWndBase::getCommandInfo (commandID, result);
        return;
    }

    // Paste has something to paste only once the editor view holds a copied patch.
    if (commandID == CommandIDs::pastePatch)
    {
        result.setActive (hasClipboardPatch());
    }
}

// Returns true for a known command even when there is no device, view or callback to act on, so a
// command without a target simply does nothing. False comes only from performEditorCommand, for an
// id that is not handled here either.
bool PlimClientWnd::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;

    switch (id)
    {
    case CommandIDs::initOnStartup:
        initOnStartup();
        return true;
    case CommandIDs::showOptions:
    case CommandIDs::showAudioDevices:
    case CommandIDs::showHelp:
        // The lobby opens at the page of the command; a page it does not have selects its first.
        showLobby (id == CommandIDs::showHelp           ? PlimLobbyPageHelp::helpPageId
                   : id == CommandIDs::showAudioDevices ? 1
                                                        : 0);
        return true;
    case CommandIDs::showScanLog:
        showScanLog();
        return true;
    case CommandIDs::rescanDevices:
        rescanDevices();
        return true;
    case CommandIDs::sharePatch:
        // Sharing starts with the forum's sign-in, with or without a pedal.
        if (sharePatchOnline != nullptr)
            sharePatchOnline();
        return true;
    case CommandIDs::onlineMode:
        openOnlineBrowserView();
        return true;
    case CommandIDs::createBackup:
        createBackup();
        return true;
    case CommandIDs::ejectDevice:
        ejectDevice();
        return true;
    case CommandIDs::importPatch:
        importPatch();
        return true;
    case CommandIDs::exportPatch:
        exportPatch();
        return true;
    case CommandIDs::toggleTuner:
    case CommandIDs::tapTempo:
    case CommandIDs::sharedPatchesRepository:
    case CommandIDs::effectDragStarted:
    case CommandIDs::effectDragEnded:
        performDeviceCommand (id);
        return true;
    case CommandIDs::browserBack:
    case CommandIDs::browserForward:
    case CommandIDs::browserRefresh:
    case CommandIDs::browserPatchList:
        performBrowserCommand (id);
        return true;
    case CommandIDs::installDownloadedPatch:
        installDownloadedPatch();
        return true;
    case CommandIDs::nextPatch:
    case CommandIDs::prevPatch:
        selectNeighbourCell (id == CommandIDs::nextPatch);
        return true;
    case CommandIDs::checkForUpdates:
        checkForUpdates (true);
        return true;
    case CommandIDs::showCommunityForum:
        showForum();
        return true;
    case CommandIDs::showQuickStart:
        showQuickStartOnce (nullptr);
        return true;
    case CommandIDs::showOnlineGuide:
        showOnlineGuideOnce();
        return true;
    case CommandIDs::showDrumsPopup:
        toggleRhythm();
        return true;
    case CommandIDs::saveEffectsSetAsPreset:
        saveEffectsSetAsPreset();
        return true;
    default:
        return performEditorCommand (id);
    }
}

bool PlimClientWnd::performEditorCommand (juce::CommandID command)
{
    // Handled ahead of the list because it needs an editor but not one on screen, unlike the
    // commands below.
    if (command == CommandIDs::restoreBackup)
    {
        if (auto* editor = getPedalEditor())
            editor->handleRestoreBackup (cmn::FileURL());
        return true;
    }

    static const juce::Array<juce::CommandID> editorCommands{
        CommandIDs::editorMode,    CommandIDs::cutPatch,
        CommandIDs::copyPatch,     CommandIDs::pastePatch,
        CommandIDs::clearPatch,    CommandIDs::appendEffect,
        CommandIDs::removeEffect,  CommandIDs::expressionPedalSetup,
        CommandIDs::effectOptions, CommandIDs::revertChanges,
        CommandIDs::applyChanges
    };

    // Tested before the editor is looked up; otherwise the early return for a missing editor would
    // claim unknown commands as done.
    if (! editorCommands.contains (command))
        return false;

    auto* editor = getShownPedalEditor();
    auto device = editor != nullptr ? editor->getDevice() : nullptr;

    // Without the pedal's editor on screen the editor commands do nothing.
    if (editor == nullptr)
        return true;

    auto* effects = editor->getEffectsEditor();
    auto* list = editor->getPresetListEditor();
    // Copying changes what the clipboard holds, so the list's buttons are updated again for the
    // row that is still selected.
    const auto updateListButtons = [list]
    {
        if (list != nullptr)
            list->updateButtons (list->getSelectedRow());
    };

    switch (command)
    {
    case CommandIDs::editorMode:
        if (editor->getMode() != 0)
            editor->setMode (0);
        break;
    case CommandIDs::cutPatch:
        if (device != nullptr && device->isCurrentCellValid())
        {
            // Copy first: after clearPatch the patch would no longer be there to copy.
            editor->copyPatchToClipboard();
            editor->clearPatch();
            updateListButtons();
        }
        break;
    case CommandIDs::copyPatch:
        if (device != nullptr && device->isCurrentCellValid())
        {
            editor->copyPatchToClipboard();
            updateListButtons();
        }
        break;
    case CommandIDs::pastePatch:
        editor->pasteClipboardPatch();
        break;
    case CommandIDs::clearPatch:
        editor->clearPatch();
        break;
    case CommandIDs::appendEffect:
        editor->showAppendEffectMenu();
        break;
    case CommandIDs::removeEffect:
        editor->removeSelectedEffect();
        break;
    case CommandIDs::expressionPedalSetup:
        if (effects != nullptr)
            effects->showPedalAssignEditor ({});
        break;
    case CommandIDs::effectOptions:
        // The menu is given a null effect when there is no effects editor.
        editor->showEffectMenu (effects != nullptr ? effects->getSelectedEffect() : nullptr);
        break;
    case CommandIDs::revertChanges:
        editor->revertChanges();
        break;
    case CommandIDs::applyChanges:
        editor->applyChanges();
        break;
    default:
        return false;
    }

    return true;
}

// Opens the cell chooser and returns at once; the choice arrives later in
// userChooseByCellSelector. cellChooser only observes the selector, whose ownership passes to the
// call-out, so the pointer is taken before the move.
void PlimClientWnd::saveEffectsSetAsPreset()
{
    if (deviceManager == nullptr)
        return;

    auto chooser = std::make_unique<PlimCellSelector> (*deviceManager, CommandIDs::saveEffectsSetAsPreset);
    chooser->addListener (this);
    cellChooser = chooser.get();
    cmn::CallOutDialog::launchModal ("Select a preset cell to save FX set", std::move (chooser), {});
}

// The editor is looked up anew because the view may have changed while the chooser was open. A
// negative cell saves nothing.
void PlimClientWnd::userChooseByCellSelector (int cell, int)
{
    cellChooser = nullptr;

    // The effects set goes into the chosen cell on the pedal; the current cell stays as it was stored,
    // so there is nothing to apply afterwards.
    if (cell >= 0)
        if (auto* editor = getShownPedalEditor())
            editor->saveEffectsSetToCell (cell);
}

// Works on the document of the view on screen rather than on activeDocument. The lookups accept a
// null view, which is why they can run before it is tested, and commands stays null for a view
// that does not offer the editor commands.
void PlimClientWnd::performDeviceCommand (juce::CommandID id)
{
    auto* view = getShownEditorView();
    auto* commands = getShownEditorCommands();
    auto device = getDeviceOf (view);

    if (view == nullptr)
        return;

    switch (id)
    {
    case CommandIDs::toggleTuner:
        if (device != nullptr)
            device->toggleTuner (nullptr);
        break;
    case CommandIDs::tapTempo:
        // Tap tempo is left out while the online browser is up; the tuner above has no such
        // condition.
        if (device != nullptr && commands != nullptr && commands->getMode() != PlimEditorViewCommands::onlineMode)
            device->toggleTapTempo (nullptr);
        break;
    case CommandIDs::sharedPatchesRepository:
        if (commands != nullptr)
        {
            closeDevicePopups();
            // The current pedal stays busy while the browser slides in.
            std::unique_ptr<PlimDevice::BusyGuard> busy;

            // The guard is declared outside this condition so that it lasts until setMode has
            // returned. It is released at the end of the enclosing block, and without a pedal it
            // stays null.
            if (deviceManager != nullptr && deviceManager->getDevice() != nullptr)
                busy = std::make_unique<PlimDevice::BusyGuard> (*deviceManager->getDevice());

            commands->setMode (PlimEditorViewCommands::onlineMode);
        }
        break;
    // The two drag commands form a pair: the append button is hidden for the drag and worked out
    // again after it, not merely shown.
    case CommandIDs::effectDragStarted:
        if (commands != nullptr)
            commands->hideAppendButton();
        break;
    case CommandIDs::effectDragEnded:
        if (commands != nullptr)
            commands->updateAppendButton();
        break;
    default:
        break;
    }
}

// Does nothing unless the shown view has a browser. The start page is opened directly, while going
// back, going forward and refreshing are posted.
void PlimClientWnd::performBrowserCommand (juce::CommandID id)
{
    auto* commands = getShownEditorCommands();
    auto* browser = commands != nullptr ? commands->getBrowserNavigation() : nullptr;

    if (browser == nullptr)
        return;

    if (id == CommandIDs::browserPatchList)
    {
        browser->showStartPage();
        return;
    }

    // Posted, so the key or click that invoked the command is handled first. The browser is released
    // when the online mode ends, which may happen before the call runs.
    juce::WeakReference<PlimBrowserNavigation> target (browser);
    // The lambda holds the weak reference and a copy of the id, nothing of the window, so it may
    // run after the window has gone.
    juce::MessageManager::callAsync (
        [target, id]
        {
            auto* b = target.get();

            if (b == nullptr)
                return;

            if (id == CommandIDs::browserBack)
                b->goBack();
            else if (id == CommandIDs::browserForward)
                b->goForward();
            else
                b->refresh();
        });
}

// Steps to the next or previous cell once the current patch may be left. The lower end is checked
// here: from cell 1 the previous one is 0, and from cell 0 nothing is sent. The upper end is left
// to selectNextCell.
void PlimClientWnd::selectNeighbourCell (bool next)
{
    auto* view = getShownEditorView();
    auto device = getDeviceOf (view);

    if (device == nullptr || ! device->isConnected())
        return;

    // Another patch is chosen: a patch row or file dropped in the list and still waiting for its patch moves or
    // imports nothing.
    if (auto* pedalView = dynamic_cast<PlimEditorManager*> (view))
        if (auto* list = pedalView->getPresetListEditor())
            list->callOffWaitingWork (PlimPresetListEditor::MoveCallOff::otherPatchChosen);

    // Asked before the current cell is read, because the pedal may move on while the question is
    // up; in that case wasOvertaken drops this step instead of counting from a cell nobody chose.
    if (! view->canClose (false) || wasOvertaken (view))
        return;

    // Nothing is sent past either end of the pedal's memory.
    if (next)
        device->selectNextCell();
    else if (device->getCurrentCell() >= 1)
        device->selectCell (device->getCurrentCell() - 1, false);
}

// Uses the editor view even when it is not the one on screen.
void PlimClientWnd::createBackup()
{
    auto device = getDeviceOf (getEditorView().get());

    if (device != nullptr)
        if (auto& files = device->getFileManager())
            files->createBackup();
}

void PlimClientWnd::ejectDevice()
{
    auto view = getEditorView();

    // Asked before anything is closed, so a refusal leaves both the popups and the device as they
    // were.
    if (view == nullptr || ! view->canClose (false))
        return;

    // The tuner, tap tempo and rhythm are switched off while the device is still open to be told.
    closeDevicePopups();

    // The manager's closing notice brings back the welcome view.
    if (deviceManager != nullptr)
        deviceManager->closeDevice();
}

// Asks to leave the current patch, then lets the user pick a file and imports it from the
// callback.
void PlimClientWnd::importPatch()
{
    auto* view = getShownEditorView();
    auto device = getDeviceOf (view);

    // A patch the pedal has left while the question was up is no longer the one to import into.
    if (device == nullptr || ! view->canClose (false) || wasOvertaken (view))
        return;

    auto files = device->getFileManager();

    if (files == nullptr)
        return;

    // The device may be gone by the time a file is picked. A weak pointer lets its file manager go
    // with it, and the callback then does nothing, as it does for an empty file.
    std::weak_ptr<PlimFileManager> weakFiles (files);
    files->browseForFile (true, false, {},
                          [weakFiles] (const cmn::FileURL& file)
                          {
                              auto target = weakFiles.lock();

                              if (target != nullptr && ! file.isEmpty())
                                  target->importPatch (file);
                          });
}

// Asks no leave question, unlike importPatch, because exporting does not replace the current
// patch.
void PlimClientWnd::exportPatch()
{
    auto device = getDeviceOf (getShownEditorView());

    if (device != nullptr)
        if (auto& files = device->getFileManager())
            files->exportPatch();
}

// Only starts the sign-in; the mode changes later, in performDeviceCommand. The user is asked
// about leaving the patch first, and nothing more happens if the browser is already up or no
// editor is shown.
void PlimClientWnd::openOnlineBrowserView()
{
    if (! canLeaveEditor())
        return;

    auto* commands = getShownEditorCommands();

    if (commands == nullptr || commands->getMode() == PlimEditorViewCommands::onlineMode)
        return;

    // A successful sign-in brings the browser in (command 10037).
    if (openOnlineBrowser != nullptr)
        openOnlineBrowser();
}

// Without the callback, or with an empty address from it, nothing is opened.
void PlimClientWnd::showForum()
{
    if (getForumAddress == nullptr)
        return;

    const auto address = getForumAddress();

    if (address.isNotEmpty())
        cmn::DesktopLauncher::get().openAddress (address);
}

// Collects the downloaded patch from the forum callback, returns the view to the editor and stores
// the patch in the picked cell. Without a device the welcome view is shown instead and the
// download is not collected.
void PlimClientWnd::installDownloadedPatch()
{
    auto view = getEditorView();
    auto* commands = dynamic_cast<PlimEditorViewCommands*> (view.get());
    auto device = getActiveDevice();

    if (device == nullptr || view == nullptr)
    {
        showView (welcomeShown, nullptr, true);
        return;
    }

    const auto download = takeDownloadedPatch != nullptr ? takeDownloadedPatch() : DownloadedPatch{};

    if (commands == nullptr)
        return;

    // The view goes back to the editor even when there turns out to be nothing to install. For a
    // pedal with 50 cells the check below accepts 0 to 49, and refuses 50 as well as -1.
    commands->setMode (PlimEditorViewCommands::editorMode);

    // A cell outside the pedal's memory (the forum client's "none" is -1) installs nothing.
    if (download.patch != nullptr && juce::isPositiveAndBelow (download.cell, device->getNumCells()))
        commands->installDownloadedPatch (download.cell, download.patch);
}

void PlimClientWnd::toggleRhythm()
{
    auto* commands = getShownEditorCommands();
    auto device = getActiveDevice();

    if (commands == nullptr || commands->getMode() == PlimEditorViewCommands::onlineMode || device == nullptr)
        return;

    // Passes on the rhythm block that the view finds; closeDevicePopups, which only switches the
    // rhythm off, passes null.
    device->toggleRhythm (commands->findRhythmBlock());
}

// Each popup is tested before it is toggled, because toggling one that is off would switch it on.
// The device comes from activeDocument, so this must run before that is cleared.
void PlimClientWnd::closeDevicePopups()
{
    auto device = getActiveDevice();

    if (device == nullptr)
        return;

    if (device->isTunerOn())
        device->toggleTuner (nullptr);

    if (device->isTapTempoOn())
        device->toggleTapTempo (nullptr);

    if (device->isRhythmOn())
        device->toggleRhythm (nullptr);
}

// Takes one busy count for the length of the check. The flag keeps a second check, started while
// the first is running, from taking another that nobody would give back.
void PlimClientWnd::checkForUpdates (bool manual)
{
    // The device scan waits while the check runs: the busy count holds the application out of idle.
    auto* services = cmn::AppServices::get();

    if (services != nullptr && ! holdingScanForUpdate)
    {
        services->beginBusy();
        holdingScanForUpdate = true;
    }

    cmn::ClientWndBase::checkForUpdates (manual);

    // The base class may have started no check, or it may be over already. No later notice would
    // then end the hold, so it ends here.
    if (getVersionChecker() == nullptr || ! getVersionChecker()->isChecking())
        endUpdateHold();
}

// Ends the hold before the base class deals with the answer. If the check was reported overdue
// earlier, the hold is already gone and endUpdateHold does nothing.
void PlimClientWnd::versionCheckFinished (cmn::LatestVersionChecker& checker)
{
    endUpdateHold();
    cmn::ClientWndBase::versionCheckFinished (checker);
}

void PlimClientWnd::versionCheckOverdue (cmn::LatestVersionChecker& checker)
{
    endUpdateHold();
    cmn::ClientWndBase::versionCheckOverdue (checker);
}

// Can be called any number of times: the flag allows one endBusy for each beginBusy. The finished
// and overdue notices, a check that never started and the destructor all come through here.
void PlimClientWnd::endUpdateHold()
{
    if (! holdingScanForUpdate)
        return;

    holdingScanForUpdate = false;

    if (auto* services = cmn::AppServices::get())
        services->endBusy();
}

// The callback is not lost when the guide is suppressed: it then runs at once, while otherwise the
// wizard receives it.
void PlimClientWnd::showQuickStartOnce (std::function<void()> callback)
{
    auto* prefs = PlimPreferences::get();

    if (prefs == nullptr || prefs->isQuickStartSuppressed())
    {
        if (callback != nullptr)
            callback();

        return;
    }

    // Marked before the wizard opens, so that a request made while it is up does not open a second
    // one.
    prefs->suppressQuickStartForSession();
    PlimQuickStartWizard::show (PlimQuickStartWizard::editorGuide, this, std::move (callback));
}

void PlimClientWnd::showOnlineGuideOnce()
{
    auto* prefs = PlimPreferences::get();

    if (prefs == nullptr || prefs->isOnlineGuideSuppressed())
        return;

    prefs->suppressOnlineGuideForSession();
    PlimQuickStartWizard::show (PlimQuickStartWizard::onlineGuide, this, nullptr);
}

// Shows at most one prompt, in order of priority: changed or new effects of the pedal, then the
// quick start guide, then the backup question. Each earlier one returns, leaving the rest for the
// next time a view is shown.
void PlimClientWnd::viewShown()
{
    auto device = getActiveDevice();

    if (device != nullptr)
    {
        const auto& factory = device->getEffectFactory();

        if (factory != nullptr && (! factory->getUpdatedEffects().empty() || ! factory->getNewEffects().empty()))
        {
            PlimUpdateEffectsComp::showDialog (*device);
            return;
        }
    }

    auto* prefs = PlimPreferences::get();

    if (prefs == nullptr)
        return;

    if (! prefs->isQuickStartSuppressed())
    {
        showQuickStartOnce (nullptr);
        return;
    }

    // Reached only once the quick start is suppressed, so the two never come up together.
    if (! prefs->getHaveAnyBackup())
        askForBackup();
}

void PlimClientWnd::askForBackup()
{
    // The answer may come after the window has been deleted; the pointer is then null and no
    // backup is started.
    juce::Component::SafePointer<PlimClientWnd> self (this);

    cmn::MessageBoxRequest request;
    request.icon = juce::MessageBoxIconType::WarningIcon;
    request.title = "Pedal backup";
    request.text = "You don't have any backups yet. Want to make the backup right now?";
    request.buttons = { "OK", "Cancel" };
    request.onResult = [self] (int result)
    {
        // Result 1 is the first button, OK. Any other result sets the stored flag, which keeps
        // viewShown from asking again; after OK the flag is not touched here.
        if (result == 1)
        {
            if (self != nullptr)
                self->createBackup();
        }
        else if (auto* prefs = PlimPreferences::get())
        {
            prefs->setHaveAnyBackup();
        }
    };
    cmn::MessageBoxPresenter::get().present (request);
}

void PlimClientWnd::showScanLog()
{
    if (deviceManager == nullptr)
        return;

    // The scan that asks for the log has often just told of the lost pedal in a box (and its lost edit in
    // another). The call-out would come up over the box in front, hide its text and, being modal, take the
    // click on its button: it waits for the boxes instead. Asked again meanwhile, it still shows once.
    if (cmn::isAnyMessageBoxUp())
    {
        // exchange returns the old value, so only the first request starts the delay and later
        // ones find the flag set.
        if (! std::exchange (scanLogWaiting, true))
            juce::Timer::callAfterDelay (100,
                                         [self = juce::Component::SafePointer<PlimClientWnd> (this)]
                                         {
                                             if (self != nullptr)
                                             {
                                                 // Cleared before the new attempt: if a box is still
                                                 // up, that attempt must be able to start another 100
                                                 // ms wait.
                                                 self->scanLogWaiting = false;
                                                 self->showScanLog();
                                             }
                                         });
        return;
    }

    const auto text = deviceManager->getScanLog().trim();

    // An empty or blank log opens no call-out.
    if (text.isNotEmpty())
        cmn::CallOutDialog::showHelpCallout ("Checking device error", text, nullptr);
}

// Leaves the editor for the welcome view before scanning. If the user refuses to leave the patch,
// neither the view nor the ports are touched.
void PlimClientWnd::rescanDevices()
{
    if (auto view = getEditorView())
    {
        if (! view->canClose (false))
            return;

        showView (welcomeShown, getActiveDevice(), false);
    }

    if (deviceManager == nullptr)
        return;

    // A false result shows the message for 1.5 seconds; without services it passes silently.
    if (! deviceManager->rescanDevices())
        if (auto* services = cmn::AppServices::get())
            services->showMessageSplash ("No supported devices found!", 1.5f);
}

// A repeated notice about the device already active changes nothing, so its editor is not built
// again. A null device goes to the welcome view even if none was active.
void PlimClientWnd::showDeviceView (const std::shared_ptr<PlimDevice>& device)
{
    if (device != nullptr && device == activeDocument)
        return;

    if (device != nullptr)
        showView (editorShown, device, true);
    else
        showView (welcomeShown, nullptr, true);
}

// Asks the manager for the device instead of receiving it, so the view follows the manager's state
// at the time of the call.
void PlimClientWnd::currentDeviceChanged()
{
    if (deviceManager != nullptr)
        showDeviceView (deviceManager->getDevice());
}

// Runs in a fixed order: the editor settles its unsaved edit, the forum is signed out, and only
// then is the view replaced.
void PlimClientWnd::deviceClosed()
{
    // Before its view goes: an edit of the pedal that went is reported, a question about it closed.
    if (auto* editor = getPedalEditor())
        editor->deviceLost();

    if (signOutForum != nullptr)
        signOutForum();

    showDeviceView (nullptr);
}

std::shared_ptr<PlimDevice> PlimClientWnd::getActiveDevice() const
{
    return std::dynamic_pointer_cast<PlimDevice> (activeDocument);
}

// An active device alone is not enough, since the lobby may be in front of its editor.
bool PlimClientWnd::isDeviceEditorShown() const
{
    return getActiveDevice() != nullptr && getViewKind() == editorShown && getEditorView() != nullptr;
}

cmn::EditorViewBase* PlimClientWnd::getShownEditorView() const
{
    if (getViewKind() != editorShown)
        return nullptr;

    return dynamic_cast<cmn::EditorViewBase*> (getCurrentView().get());
}

PlimEditorViewCommands* PlimClientWnd::getShownEditorCommands() const
{
    return dynamic_cast<PlimEditorViewCommands*> (getShownEditorView());
}

// The cast gives null for a null view and for one that is not the pedal editor, and both count as
// not overtaken.
bool PlimClientWnd::wasOvertaken (const cmn::EditorViewBase* view)
{
    auto* editor = dynamic_cast<const PlimEditorManager*> (view);
    return editor != nullptr && editor->wasLeaveOvertaken();
}

// Null for a null view as well as for a document that is not a pedal. Callers rely on this: a
// device that is not null proves that the view is not null either.
std::shared_ptr<PlimDevice> PlimClientWnd::getDeviceOf (const cmn::EditorViewBase* view)
{
    return view != nullptr ? std::dynamic_pointer_cast<PlimDevice> (view->getDocument()) : nullptr;
}

// Not the opposite of isOnlineMode: both are false when there is no editor view or it does not
// offer the editor commands.
bool PlimClientWnd::isEditorMode() const
{
    auto* commands = dynamic_cast<PlimEditorViewCommands*> (getEditorView().get());
    return commands != nullptr && commands->getMode() == PlimEditorViewCommands::editorMode;
}

bool PlimClientWnd::isOnlineMode() const
{
    auto* commands = dynamic_cast<PlimEditorViewCommands*> (getEditorView().get());
    return commands != nullptr && commands->getMode() == PlimEditorViewCommands::onlineMode;
}

// True without asking when there is no connected pedal or its editor is not on screen, as no patch
// is being edited then. Otherwise the view decides, which may put a question to the user.
bool PlimClientWnd::canLeaveEditor()
{
    auto device = std::dynamic_pointer_cast<PlimDevice> (activeDocument);

    if (device == nullptr || ! device->isConnected())
        return true;

    if (getViewKind() != editorShown || getEditorView() == nullptr)
        return true;

    return getEditorView()->canClose (false);
}

void PlimClientWnd::initOnStartup()
{
    // Both the timer and the initOnStartup command lead here; once scanning has started, a second
    // call does nothing.
    if (deviceManager == nullptr || deviceManager->isScanningStarted())
        return;

    // The check runs on a worker and answers later; the scan starts at once.
    auto* services = cmn::AppServices::get();
    auto* settings = services != nullptr ? services->getSettings() : nullptr;

    // The check is on unless the stored setting turns it off, but it is skipped when there are no
    // settings to read.
    if (settings != nullptr && settings->getBoolValue (PlimSettings::Keys::checkUpdatesOnStartup, true))
        checkForUpdates (false);

    deviceManager->startScanning();
}
