#include "zoom/views/PlimEditorManager.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/app/QuitSignals.h"
#include "cmn/core/AppServices.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectPropertiesComp.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/editors/PlimPresetInfoEditor.h"
#include "zoom/editors/PlimPresetListEditor.h"
#include "zoom/editors/PlimPresetVolumeEditor.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorParts.h"
#include "zoom/views/PlimPopupMenus.h"
#include "zoom/views/PlimPreferences.h"

#include <cstring>

#ifndef KZ_MAKER_SITE_URL
#define KZ_MAKER_SITE_URL "https://kestrum.example"
#endif

namespace
{
// The effects chain is reached only through the effects editor. Until the editor hands out the full
// chain there is none to give.
[[maybe_unused]] PlimEffectsChain* asEffectsChain (PlimEffectsChain* chain) { return chain; }
[[maybe_unused]] PlimEffectsChain* asEffectsChain (const void*) { return nullptr; }

/** The leave question's box while it is on screen. */
juce::Component::SafePointer<PlimEditorManager::LeaveQuestionBox>& shownLeaveQuestionBox()
{
    static juce::Component::SafePointer<PlimEditorManager::LeaveQuestionBox> box;
    return box;
}

int runLeaveQuestionBox (const PlimEditorManager::LeaveQuestion& question, bool& autoSave)
{
    auto box = PlimEditorManager::makeLeaveQuestionBox (question, autoSave);
    auto& shown = shownLeaveQuestionBox();
    const auto outer = shown;
    shown = box.get();
    const int result = box->runModalLoop();
    shown = outer;
    autoSave = box->isAutoSaveTicked();
    return result;
}

bool sameBytes (const std::shared_ptr<PlimRawPresetData>& a, const std::shared_ptr<PlimRawPresetData>& b)
{
    if (a == nullptr || b == nullptr)
        return a == b;

    return a->getSize() == b->getSize() && std::memcmp (a->getData(), b->getData(), (size_t)a->getSize()) == 0;
}

bool readAutoSave()
{
    if (auto* preferences = PlimPreferences::get())
        return preferences->getAutoSaveChanges();

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            return settings->getBoolValue (PlimSettings::Keys::autoSaveChanges, false);

    return false;
}

void writeAutoSave (bool value)
{
    if (auto* preferences = PlimPreferences::get())
    {
        preferences->setAutoSaveChanges (value);
        return;
    }

    if (auto* services = cmn::AppServices::get())
    {
        if (auto* settings = services->getSettings())
            settings->setValue (PlimSettings::Keys::autoSaveChanges, value);
        services->saveSettings();
    }
}

int effectWidth (const std::shared_ptr<PlimEffectInfo>& effect) { return effect != nullptr ? effect->getSlots() : 0; }
} // namespace

//==============================================================================
/** Lives as long as the file manager's restore request; its end puts the view back on the pedal. */
class PlimEditorManager::RestoreBackupContext : public juce::Component
{
public:
    RestoreBackupContext (PlimEditorManager& owner, int cell)
        : view (&owner),
          previousCell (cell)
    {
    }

    ~RestoreBackupContext() override
    {
        if (auto* v = view.getComponent())
            v->restoreFinished (previousCell);
    }

private:
    juce::Component::SafePointer<PlimEditorManager> view;
    const int previousCell;
};

//==============================================================================
PlimEditorManager::LeaveQuestionBox::LeaveQuestionBox (const LeaveQuestion& question, bool autoSave)
    : cmn::AppBaseAlertWindow (question.title, question.message, juce::MessageBoxIconType::QuestionIcon),
      toggle (question.toggleText)
{
    // The alert window labels a named custom component with its name; the toggle shows its text itself.
    toggle.setName ({});
    toggle.setToggleState (autoSave, juce::dontSendNotification);
    toggle.setSize (200, juce::roundToInt (cmn::getDefaultTheme().baseFont.getHeight() * 1.8f));
    toggle.changeWidthToFitText();
    addCustomComponent (&toggle);

    for (int i = 0; i < question.buttons.size(); ++i)
    {
        const auto& text = question.buttons[i];
        const auto key = i == 0             ? juce::KeyPress (juce::KeyPress::returnKey)
                         : text == "Cancel" ? juce::KeyPress (juce::KeyPress::escapeKey)
                                            : juce::KeyPress();
        addButton (text, i + 1, key);
    }
}

PlimEditorManager::LeaveQuestionBox::~LeaveQuestionBox() { removeCustomComponent (0); }

std::unique_ptr<PlimEditorManager::LeaveQuestionBox>
PlimEditorManager::makeLeaveQuestionBox (const LeaveQuestion& question, bool autoSave)
{
    return std::make_unique<LeaveQuestionBox> (question, autoSave);
}

PlimEditorManager::LeaveQuestionAsker& PlimEditorManager::leaveQuestionAsker()
{
    static LeaveQuestionAsker asker = runLeaveQuestionBox;
    return asker;
}

void PlimEditorManager::dismissLeaveQuestion()
{
    if (auto* box = shownLeaveQuestionBox().getComponent())
        box->exitModalState (0);
}

std::function<void (const juce::String&)>& PlimEditorManager::clipboardWriter()
{
    static std::function<void (const juce::String&)> writer = [] (const juce::String& text)
    { juce::SystemClipboard::copyTextToClipboard (text); };
    return writer;
}

PlimEditorManager::PlimEditorManager (PlimDeviceManager* manager, std::shared_ptr<PlimDevice> d)
    : cmn::EditorViewBase (d),
      deviceManager (manager),
      device (std::move (d)),
      toolbar (manager)
{
    const juce::ScopedValueSetter<bool> constructing (layoutGuard, true);

    if (device != nullptr)
    {
        movesSeen = device->getFinishedMoveCount();
        reloadsSeen = device->getPatchReloadCount();
        storesOnPedalSeen = device->getStoredOnPedalCount();
    }

    PlimBaseEditor::patchMenuHook = &PlimPopupMenus::showPatchMenu;

    addAndMakeVisible (toolbar);

    infoEditor = std::make_shared<PlimPresetInfoEditor> (manager, device.get());
    infoEditor->createContent();
    addAndMakeVisible (*infoEditor);
    infoEditor->addChangeListener (this);

    listEditor = std::make_shared<PlimPresetListEditor> (this, manager, device.get());
    listEditor->createContent();
    listEditor->addChangeListener (this);

    if (device != nullptr && device->hasPresetVolume())
    {
        volumeEditor = std::make_shared<PlimPresetVolumeEditor> (manager, device.get());
        volumeEditor->createContent();
        volumeEditor->addChangeListener (this);
    }

    effectsEditor = std::make_shared<PlimPresetEffectsEditor> (manager, device.get(), volumeEditor.get());
    effectsEditor->createContent();
    addAndMakeVisible (*effectsEditor);
    effectsEditor->addChangeListener (this);

    if (listEditor != nullptr)
    {
        if (auto& make = PlimEditorParts::leftSideBar())
            leftSideBar = make (*this, listEditor);

        if (leftSideBar != nullptr)
        {
            leftSideBar->dock (cmn::BaseDockingPanel::leftEdge);
            leftSideBar->addListener (this);
        }
    }

    if (auto& make = PlimEditorParts::rightSideBar())
        rightSideBar = make (*this, manager, device);

    if (rightSideBar != nullptr)
    {
        rightSideBar->dock (cmn::BaseDockingPanel::rightEdge);
        rightSideBar->addListener (this);
    }

    if (listEditor != nullptr)
        listEditor->updateContent();

    if (device != nullptr)
    {
        device->addChangeListener (this);

        if (auto& files = device->getFileManager())
        {
            files->addListener (this);
            fileManagerListenedTo = files.get();
        }
    }

    slideAnimator.addChangeListener (this);
    setOpaque (true);

    if (device != nullptr)
        device->onEditorAttached();

    // A classic pedal reports only changes: one whose cell was known before the view was made would
    // leave the editors empty until the player changed something.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<PlimEditorManager> (this)]
        {
            if (auto* view = safe.getComponent())
                view->refreshFromDevice();
        });
}

PlimEditorManager::~PlimEditorManager()
{
    for (auto* bar : { leftSideBar.get(), rightSideBar.get() })
        if (bar != nullptr)
            bar->removeListener (this);

    slideAnimator.removeChangeListener (this);
    slideAnimator.cancelAllAnimations (false);

    if (fileManagerListenedTo != nullptr)
        fileManagerListenedTo->removeListener (this);

    if (device != nullptr)
        device->removeChangeListener (this);

    effectsEditor.reset();
    listEditor.reset();
    volumeEditor.reset();
    infoEditor.reset();
    rightSideBar.reset();
    onlineBrowser.reset();
    clipboardData.reset();
    pendingDownload.reset();
    device.reset();
    leftSideBar.reset();
}

//==============================================================================
void PlimEditorManager::paint (juce::Graphics& g) { PlimBaseEditor::paintPanelBackground (g, *this, false); }

void PlimEditorManager::resized()
{
    const juce::ScopedValueSetter<bool> laying (layoutGuard, true);
    auto area = getLocalBounds();

    if (toolbar.isVisible())
    {
        const int rowHeight = cmn::AppBase::getInstanceIfReady() != nullptr
                                  ? cmn::AppBase::getInstanceIfReady()->getRowHeight()
                                  : juce::roundToInt (2.6 * cmn::getDefaultTheme().fontHeightUnit);
        toolbar.setBounds (area.removeFromTop (juce::jmin (getHeight(), rowHeight)));
    }

    if (area != lastLayoutArea)
    {
        lastLayoutArea = area;
        updateSideBarCollapse (nullptr, 0);
    }

    for (auto* bar : { leftSideBar.get(), rightSideBar.get() })
    {
        if (bar == nullptr)
            continue;

        // A bar that is sliding open or shut keeps its own bounds; the centre takes what the bar will
        // reserve once the slide has ended.
        if (bar->isAnimating())
        {
            const int reserve = juce::jmin (
                area.getWidth(), (bar->isAutoCollapse() || bar->getState() == cmn::BaseDockingPanel::collapsed)
                                     ? cmn::BaseDockingPanel::getCollapsedThickness()
                                     : bar->getThickness());
            if (bar->getEdge() == cmn::BaseDockingPanel::leftEdge)
                area.removeFromLeft (reserve);
            else
                area.removeFromRight (reserve);
        }
        else
        {
            bar->placeInArea (area, bar->getCurrentThickness());
        }
    }

    // An open side bar that collapses by itself lies over the centre.
    for (auto* bar : { leftSideBar.get(), rightSideBar.get() })
        if (bar != nullptr && bar->isAutoCollapse())
            bar->toFront (false);

    if (infoEditor != nullptr)
        infoEditor->setBounds (
            area.removeFromTop (juce::jmin (area.getHeight(), PlimPresetInfoEditor::getPreferredHeight())));

    if (effectsEditor != nullptr)
        effectsEditor->setBounds (area);

    // While it slides the browser itself is hidden behind the animator's proxy.
    if (onlineBrowser != nullptr && (onlineBrowser->isVisible() || slideAnimator.isAnimating()))
    {
        if (slideAnimator.isAnimating())
        {
            slideAnimator.cancelAllAnimations (false);
            finishModeSwitch();
        }
        else
        {
            onlineBrowser->setBounds (getLocalBounds());
        }
    }
}

void PlimEditorManager::childBoundsChanged (juce::Component* child)
{
    if (layoutGuard || child == nullptr)
        return;

    if (child == leftSideBar.get() || child == rightSideBar.get())
        resized();
}

void PlimEditorManager::dockingPanelResized (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds, bool)
{
    updateSideBarCollapse (panel, newBounds.getWidth());
}

void PlimEditorManager::dockingPanelStateChanged (cmn::BaseDockingPanel* panel, int)
{
    if (panel != nullptr)
        updateSideBarCollapse (panel, panel->getCurrentThickness());

    resized();
}

void PlimEditorManager::updateSideBarCollapse (cmn::BaseDockingPanel* panel, int newThickness)
{
    const auto thicknessOf = [panel, newThickness] (cmn::BaseDockingPanel* bar)
    {
        if (bar == nullptr)
            return 0;
        return bar == panel ? newThickness : bar->getCurrentThickness();
    };

    const int left = thicknessOf (leftSideBar.get());
    const int right = thicknessOf (rightSideBar.get());
    const bool narrow = getWidth() - left - right < minimumCentreWidth;

    for (auto* bar : { leftSideBar.get(), rightSideBar.get() })
        if (bar != nullptr)
            bar->setAutoCollapse (narrow);
}

void PlimEditorManager::collapseSideBars()
{
    for (auto* bar : { leftSideBar.get(), rightSideBar.get() })
        if (bar != nullptr && bar->isAutoCollapse() && bar->getState() != cmn::BaseDockingPanel::collapsed)
            bar->setState (cmn::BaseDockingPanel::collapsed, true, true);
}

//==============================================================================
void PlimEditorManager::setMode (int newMode)
{
    if (newMode == mode)
        return;

    const int w = getWidth(), h = getHeight();
    targetMode = newMode;
    juce::Rectangle<int> finalBounds;

    if (newMode == 1)
    {
        if (auto& make = PlimEditorParts::onlineBrowser())
            onlineBrowser = make (deviceManager, device.get());

        if (onlineBrowser != nullptr)
        {
            onlineBrowser->setBounds (0, -h, w, h);
            addAndMakeVisible (*onlineBrowser);
            onlineBrowser->toFront (false);
        }

        finalBounds = { 0, 0, w, h };
    }
    else
    {
        if (onlineBrowser != nullptr)
            onlineBrowser->restoreDevicePatch();

        finalBounds = { 0, -h, w, h };
    }

    if (isShowing() && onlineBrowser != nullptr)
        slideAnimator.animateComponent (onlineBrowser.get(), finalBounds, 1.0f, slideMs, true, 12.0, 0.0);
    else
        finishModeSwitch();
}

void PlimEditorManager::finishModeSwitch()
{
    if (targetMode == 0)
    {
        if (onlineBrowser != nullptr)
        {
            onlineBrowser->setVisible (false);
            removeChildComponent (onlineBrowser.get());
            onlineBrowser.reset();
        }
    }
    else if (onlineBrowser != nullptr)
    {
        onlineBrowser->setBounds (getLocalBounds());
        onlineBrowser->setVisible (true);
        onlineBrowser->toFront (false);
    }

    mode = targetMode;

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            settings->saveIfNeeded();

    sendChangeMessage();
    sendClientChange();
}

void PlimEditorManager::setCovered (bool covered)
{
    if (mode == 1 && onlineBrowser != nullptr)
        onlineBrowser->setWebBrowserVisible (! covered);
}

void PlimEditorManager::sendClientChange()
{
    // The client window's change message tells toolbars and commands to read their states again.
    if (auto* client = findParentComponentOfClass<PlimClientWnd>())
        client->getChangeBroadcaster().sendChangeMessage();
}

//==============================================================================
void PlimEditorManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &slideAnimator)
    {
        if (! slideAnimator.isAnimating())
            finishModeSwitch();
        return;
    }

    if (device != nullptr && source == device.get())
    {
        // While a question is up, the patch it names stays on screen; the answer is followed by one reload.
        if (isAsking())
            refreshAfterQuestion = true;
        else
            refreshFromDevice();

        return;
    }

    if (source == listEditor.get() || source == infoEditor.get() || source == effectsEditor.get() ||
        source == volumeEditor.get())
        editorChanged (source);
}

void PlimEditorManager::editorChanged (juce::ChangeBroadcaster* source)
{
    if (device == nullptr)
        return;

    if (source == listEditor.get())
    {
        const int row = listEditor->getSelectedRow();

        if (canClose (false))
        {
            // A row of -1 (nothing selected) is not a cell. A click overtaken by the pedal's own choice of
            // patch while the question was up gives way to it: the list already shows the pedal's patch.
            if (! leaveOvertaken && device->isConnected() && juce::isPositiveAndBelow (row, device->getNumCells()))
                device->selectCell (row, false);

            // A file dropped on the shown row while the pedal was on its way to another: no new cell will be
            // reported, so the import goes once the pedal is back.
            if (row == shownCell)
                importPendingFile();
        }
        else
        {
            // The user stays on the shown patch: a row or a file dropped on the way there moves or imports nothing
            // either.
            listEditor->callOffWaitingWork (PlimPresetListEditor::MoveCallOff::leaveCancelled);
            listEditor->selectRow (shownCell, false);
        }

        return;
    }

    // A move is rewriting the cells, the shown position among them, from the program's copies: a change that reaches
    // the view now (a knob turned just before the move began, its news still on its way, so that the move asked
    // nothing about it) would be written into whichever patch the move takes there next. It is not made, as the
    // pedal's own changes are not taken during the move; the view shows the moved patch once the move has ended.
    // Only a change of what the patch holds is refused: another effect clicked to show its parameters changes no
    // byte of it, and the user is told nothing.
    if (device->isMoveUnderway())
    {
        const bool patchChanged = source == infoEditor.get()
                                      ? infoEditor->getPatchName().trim() != snapshot.name.trim() ||
                                            infoEditor->getDescription().trim() != snapshot.description.trim()
                                      : editorsDifferFromSnapshot();

        for (PlimBaseEditor* editor : { (PlimBaseEditor*)infoEditor.get(), (PlimBaseEditor*)effectsEditor.get(),
                                        (PlimBaseEditor*)volumeEditor.get() })
            if (editor != nullptr)
                editor->setChanged (false);

        if (auto* services = cmn::AppServices::get(); services != nullptr && patchChanged)
            services->showMessageSplash ("The change was not made: a patch was being moved.", 1.0f);

        return;
    }

    // The pedal went to another patch (its footswitch) before the edit was taken: the edit was made to the patch it
    // left, which has not got it and never will, so it is dropped as the pedal dropped it; the pedal's patch is shown.
    if (device->getCurrentCell() != shownCell && ! isAsking())
    {
        for (PlimBaseEditor* editor : { (PlimBaseEditor*)infoEditor.get(), (PlimBaseEditor*)effectsEditor.get(),
                                        (PlimBaseEditor*)volumeEditor.get() })
            if (editor != nullptr)
                editor->setChanged (false);

        refreshFromDevice();
        return;
    }

    if (source == effectsEditor.get() || source == volumeEditor.get())
    {
        if (effectsEditor == nullptr)
            return;

        PlimEffectInfoSet set;
        int selected = -1;
        effectsEditor->getEffects (set, selected);

        if (volumeEditor != nullptr)
            set.patchVolume = volumeEditor->getVolume();

        bool changed = false;
        {
            const juce::ScopedLock sl (device->getLock());
            changed = device->setPresetEffects (shownCell, set, selected);

            if (changed)
                device->loadPresetToEditBuffer (false, nullptr);
        }

        effectsEditor->setChanged (false);

        if (volumeEditor != nullptr)
            volumeEditor->setChanged (false);

        if (changed)
            setModified (true);

        if (set.effects.empty())
            refreshFromDevice();

        return;
    }

    if (source == infoEditor.get())
    {
        // The change message comes after the edit: a reload in between may already have put the patch's own
        // name back into the field. A name and description the patch already has are no edit.
        const auto name = infoEditor->getPatchName();
        const auto description = infoEditor->getDescription();
        bool changed = false;
        {
            const juce::ScopedLock sl (device->getLock());
            changed = device->getPresetName (shownCell).trim() != name ||
                      device->getPresetDescription (shownCell).trim() != description;

            if (changed)
            {
                device->setPresetDescription (shownCell, description);
                device->setPresetName (shownCell, name);
                device->loadPresetToEditBuffer (false, nullptr);
            }
        }

        infoEditor->setChanged (false);

        // A name typed back to the stored one leaves the mark as it was.
        if (changed && isPatchModified())
            setModified (true);

        if (listEditor != nullptr)
            listEditor->repaint();
    }
}

void PlimEditorManager::takeSnapshot (int cell)
{
    snapshot.cell = cell;
    snapshot.label = device->getCellLabel (cell);
    snapshot.name = device->getPresetName (cell);
    snapshot.description = device->getPresetDescription (cell);
    snapshot.effects.clear();
    snapshot.selected = -1;
    device->getPresetEffects (cell, snapshot.effects, &snapshot.selected);

    // Revert puts back, and an edit is told against, the patch as the pedal's memory holds it: the copy may
    // already carry a change made on the pedal before the view came to show the patch (while a question about
    // another one was up, say).
    if (auto stored = device->getStoredCellImage (cell))
    {
        snapshot.data = std::move (stored);
        return;
    }

    const auto& data = device->getCellData (cell);
    snapshot.data = data != nullptr ? data->copy() : nullptr;
}

bool PlimEditorManager::takeSnapshotOfStoredPatch (int cell)
{
    const auto stored = device->getStoredCellImage (cell);
    if (stored == nullptr || (snapshot.cell == cell && sameBytes (snapshot.data, stored)))
        return false;

    Snapshot taken;
    taken.cell = cell;
    taken.label = device->getCellLabel (cell);
    if (! device->getStoredPresetInfo (cell, taken.name, taken.description, taken.effects, &taken.selected))
        return false;

    taken.data = stored;
    snapshot = std::move (taken);
    return true;
}

void PlimEditorManager::refreshFromDevice()
{
    if (refreshSuspended || device == nullptr || ! device->isConnected())
        return;

    const juce::ScopedLock sl (device->getLock());

    // A move took the shown patch to another position (writing it there as it stood, edits and all) and put
    // another one at the shown position: that one is taken as newly selected, and the pedal's answer to the
    // move's selection then shows the moved patch at its new position. Compared with the record of the
    // patch that left, the one now here would count as an edit nobody made.
    if (const int moves = device->getFinishedMoveCount(); moves != movesSeen)
    {
        movesSeen = moves;
        shownCell = -1;
    }

    const int c = device->getCurrentCell();
    PlimEffectInfoSet set;
    int selected = -1;
    device->getPresetEffects (c, set, &selected);
    const auto label = device->getCellLabel (c);
    const auto name = device->getPresetName (c);
    const auto description = device->getPresetDescription (c);
    const bool sameCell = c == shownCell;

    if (c != shownCell)
    {
        shownCell = c;

        if (listEditor != nullptr)
            listEditor->selectRow (c, false);

        if (! keepSnapshotOnce)
        {
            takeSnapshot (c);
            setModified (snapshot.data != nullptr && ! sameBytes (device->getCellData (c), snapshot.data));
        }

        if (infoEditor != nullptr)
        {
            infoEditor->setCellLabel (device->isExtraCell (c) ? juce::String() : label);
            infoEditor->setPatchName (snapshot.name, juce::dontSendNotification);
            infoEditor->setDescription (snapshot.description);
        }
    }

    if (effectsEditor != nullptr)
    {
        const bool wasSuppressed = effectsEditor->areNotificationsSuppressed();
        effectsEditor->setNotificationsSuppressed (true);
        effectsEditor->setEffects (set, selected);
        effectsEditor->setNotificationsSuppressed (wasSuppressed);
    }

    if (volumeEditor != nullptr)
        volumeEditor->setVolume (set.patchVolume);

    // A name or description the user has typed into the shown patch and that is not yet taken stays in its field:
    // its change message takes it after this reload (a knob turned on the pedal changes neither).
    const bool typedEditWaits = sameCell && infoEditor != nullptr && infoEditor->isChanged();

    if (infoEditor != nullptr && ! typedEditWaits &&
        (infoEditor->getPatchName() != name || infoEditor->getDescription() != description))
    {
        infoEditor->setPatchName (name, juce::dontSendNotification);
        infoEditor->setDescription (description);

        if (listEditor != nullptr)
            listEditor->repaint();
    }

    for (PlimBaseEditor* editor : { typedEditWaits ? nullptr : (PlimBaseEditor*)infoEditor.get(),
                                    (PlimBaseEditor*)listEditor.get(), (PlimBaseEditor*)effectsEditor.get() })
        if (editor != nullptr)
            editor->setChanged (false);

    // The player stored a patch on the pedal itself: when it was the shown one, its cell holds what the pedal
    // stored, and Revert, Apply and the question on leaving measure the patch against that. The record is taken
    // whole from what the cell holds, not from the copy, which may carry an edit made since.
    if (const int stores = device->getStoredOnPedalCount(); stores != storesOnPedalSeen && ! isAsking())
    {
        storesOnPedalSeen = stores;
        if (sameCell && takeSnapshotOfStoredPatch (c) && ! typedEditWaits)
            setModified (! sameBytes (device->getCellData (c), snapshot.data));
    }

    // A change made on the pedal itself (a knob, an effect switched) that leaves the patch differing from what
    // its cell holds shows Apply and Revert, as the question on leaving it will ask about it. That includes a
    // change the editors cannot show (a knob of an effect the catalogue does not know): the copy's bytes differ.
    if (sameCell && ! modified && ! isAsking() &&
        (isPatchModified() || (snapshot.data != nullptr && ! sameBytes (device->getCellData (c), snapshot.data))))
        setModified (true);
    // And the pedal may have loaded the shown patch again from its memory (its footswitch pressed for the patch it
    // plays drops the edit its edit buffer held): then nothing is left to apply or revert. Only such a reload
    // counts: a copy briefly back to its stored form for any other reason keeps the mark.
    if (const int reloads = device->getPatchReloadCount(); reloads != reloadsSeen && ! isAsking())
    {
        reloadsSeen = reloads;
        if (sameCell && modified && ! typedEditWaits && snapshot.data != nullptr &&
            sameBytes (device->getCellData (c), snapshot.data) && ! isPatchModified())
            setModified (false);
    }

    if (shownCell == pendingImportCell && pendingImportPath.isNotEmpty())
    {
        importPendingFile();
    }
    else if (shownCell == pendingDownloadCell && pendingDownload != nullptr)
    {
        // After what the pedal has already sent about the newly selected cell: its answer to the selection
        // would otherwise replace the installed patch in the device's copy.
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<PlimEditorManager> (this)]
            {
                auto* view = safe.getComponent();
                if (view != nullptr && view->pendingDownload != nullptr && view->shownCell == view->pendingDownloadCell)
                    view->installPendingDownload();
            });
    }

    keepSnapshotOnce = false;
}

void PlimEditorManager::installPendingDownload()
{
    auto record = std::move (pendingDownload);
    const int cell = pendingDownloadCell;
    pendingDownloadCell = -1;

    // A patch from the forum may come from another model: it reaches the edit buffer only once the
    // factory has accepted it (converted where the family can).
    auto factory = device->getEffectFactory();
    const auto problem = factory != nullptr ? factory->validatePreset (record, true) : juce::String ("No effects");

    if (problem.isNotEmpty() || record == nullptr || record->getRawData() == nullptr)
    {
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (problem.isNotEmpty() ? problem : juce::String ("The patch data is corrupt."));
        return;
    }

    {
        // The patch first: a family that keeps the description inside the patch would lose it otherwise.
        const juce::ScopedLock sl (device->getLock());
        device->loadPresetToEditBuffer (false, record->getRawData()->copy());
        device->setPresetDescription (cell, record->getDescription());
    }

    setModified (true);
}

PlimBrowserNavigation* PlimEditorManager::getBrowserNavigation() { return onlineBrowser.get(); }

juce::Component* PlimEditorManager::findRhythmBlock()
{
    auto* chain = effectsEditor != nullptr ? effectsEditor->getChain() : nullptr;
    return chain != nullptr ? chain->findRhythmItem() : nullptr;
}

void PlimEditorManager::hideAppendButton()
{
    if (auto* chain = effectsEditor != nullptr ? effectsEditor->getChain() : nullptr)
        chain->hideAppendButton();
}

void PlimEditorManager::updateAppendButton()
{
    if (auto* chain = effectsEditor != nullptr ? effectsEditor->getChain() : nullptr)
        chain->updateAppendButton();
}

void PlimEditorManager::installDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> patch)
{
    if (device == nullptr)
        return;

    setPendingDownloadedPatch (cell, std::move (patch));

    if (cell == shownCell)
    {
        forgetShownCell();
        refreshFromDevice();
    }
    else
    {
        device->selectCell (cell, false);
    }
}

void PlimEditorManager::setPendingDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> record)
{
    pendingDownloadCell = cell;
    pendingDownload = std::move (record);
}

bool PlimEditorManager::isPatchModified()
{
    if (device == nullptr || ! juce::isPositiveAndBelow (shownCell, device->getNumCells()))
        return false;

    {
        const juce::ScopedLock sl (device->getLock());

        if (device->getPresetName (shownCell) != snapshot.name ||
            device->getPresetDescription (shownCell) != snapshot.description)
            return true;
    }

    return editorsDifferFromSnapshot();
}

bool PlimEditorManager::editorsDifferFromSnapshot() const
{
    if (effectsEditor == nullptr)
        return false;

    PlimEffectInfoSet set;
    int selected = -1;
    effectsEditor->getEffects (set, selected);

    if (volumeEditor != nullptr)
        set.patchVolume = volumeEditor->getVolume();

    if (set.patchVolume != snapshot.effects.patchVolume || set.effects.size() != snapshot.effects.effects.size())
        return true;

    // The expression-pedal assignment is part of the patch: an edit of it alone is a change to ask about.
    if (set.pedalTarget != snapshot.effects.pedalTarget || set.pedalParameter != snapshot.effects.pedalParameter ||
        set.pedalMinimum != snapshot.effects.pedalMinimum || set.pedalMaximum != snapshot.effects.pedalMaximum)
        return true;

    for (size_t i = 0; i < set.effects.size(); ++i)
        if (set.effects[i] == nullptr || ! set.effects[i]->equals (snapshot.effects.effects[i]))
            return true;

    return false;
}

void PlimEditorManager::setModified (bool isModified)
{
    if (isModified != modified)
    {
        modified = isModified;
        sendClientChange();
    }

    toolbar.setModifiedState (isModified);
}

bool PlimEditorManager::isSnapshotCellValid() const
{
    return juce::isPositiveAndBelow (snapshot.cell, device->getNumCells()) ||
           snapshot.cell == device->getExtraCellIndex();
}

bool PlimEditorManager::restoreSnapshotToCell()
{
    if (device == nullptr)
        return false;

    const juce::ScopedLock sl (device->getLock());

    if (! device->isConnected() || ! isSnapshotCellValid())
        return false;

    // The cell's own bytes come back as they were; written anew from the snapshot's effects a patch could
    // lose what the editors do not show.
    if (snapshot.data != nullptr && snapshot.data->getSize() > 0 && snapshot.cell >= 0)
    {
        device->setCellData (snapshot.cell, snapshot.data->copy());
        device->setPresetDescription (snapshot.cell, snapshot.description);
        return true;
    }

    device->setPresetName (snapshot.cell, snapshot.name);
    device->setPresetDescription (snapshot.cell, snapshot.description);
    device->setPresetEffects (snapshot.cell, snapshot.effects, snapshot.selected);
    return true;
}

void PlimEditorManager::revertChanges()
{
    if (device == nullptr)
        return;

    // A name or description still typed, or typed and not yet taken, goes with the rest of the edit.
    if (infoEditor != nullptr)
    {
        infoEditor->closeTypedEdit (true);
        infoEditor->setChanged (false);
    }

    bool sendToPedal = false, writeLeftPatch = false;
    int restoredCell = -1;
    {
        const juce::ScopedLock sl (device->getLock());

        // The player may have stored the patch on the pedal since the record was taken (while a question was up,
        // say): that store is what its cell holds, and what undoing the edit goes back to.
        if (const int stores = device->getStoredOnPedalCount(); stores != storesOnPedalSeen)
        {
            storesOnPedalSeen = stores;
            if (snapshot.cell >= 0)
                takeSnapshotOfStoredPatch (snapshot.cell);
        }

        // While the pedal may already be on the patch chosen next (the program has sent it there and it has not said
        // so yet), the edits made since were kept from it and the patch left holds what it held: the restored copy is
        // all there is to put back. A load sent now would go into the patch the pedal went to.
        if (restoreSnapshotToCell())
        {
            restoredCell = snapshot.cell;
            // The pedal went to another patch (its footswitch) and the window has not followed it yet: the edit undone
            // is of the patch the pedal left, and a reload of the current cell would give the pedal's patch only its
            // own back. A pedal that keeps what its edit buffer receives holds the edit in the patch left: the patch
            // as stored is written back there by itself, as another row is, and the pedal stays where it went.
            // One whose memory holds the patch as stored already needs nothing: the pedal's patch is not the one
            // reverted, and a reload would store the copy of it, a turn made there on the pedal and all.
            bool leftAsStored = false;
            if (juce::isPositiveAndBelow (restoredCell, device->getNumCells()) &&
                restoredCell != device->getCurrentCell())
            {
                const auto held = device->getStoredCellImage (restoredCell);
                writeLeftPatch = held != nullptr && ! sameBytes (device->getCellData (restoredCell), held);
                leftAsStored = held != nullptr && ! writeLeftPatch;
            }
            sendToPedal = ! writeLeftPatch && ! leftAsStored && ! device->isSelectionOnItsWay();
        }
    }

    // The load and the store wait for the pedal, and for the request lock another thread's sequence of requests
    // may hold (a move of cells) while it takes the device lock: they go without the device lock held.
    if (sendToPedal)
        device->reloadCurrentCell();
    else if (writeLeftPatch)
        device->storePresetToCell (restoredCell);

    // The device has told of a write-back that failed already; a quit that goes on has the user read it before
    // the program ends (askAboutLeaving).
    revertFailure.clear();
    if (const auto error = (sendToPedal || writeLeftPatch) ? device->getLastStoreError() : juce::String();
        error.isNotEmpty())
    {
        const auto named =
            "\"" + device->getPresetName (restoredCell).trim() + "\" (" + device->getCellLabel (restoredCell) + ")";
        // Only a write-back the pedal left unanswered may have left the changes there: a refused one changed nothing.
        if (device->getUnansweredStore().cell >= 0 || error.contains ("did not confirm"))
            revertFailure = "The pedal did not confirm that it took patch " + named +
                        " back as stored: the patch may still hold the changes that were discarded.";
        if (revertFailure.isNotEmpty() && error != revertFailure)
            revertFailure << "\n\n" << error;
    }

    {
        const juce::ScopedLock sl (device->getLock());

        // The record of the patch is now taken from what was put back: it was taken from a copy that may have held a
        // change made on the pedal. Taken once the pedal has it: a pedal that keeps what its edit buffer receives
        // held the edit until then.
        if (restoredCell >= 0)
            takeSnapshot (restoredCell);

        setModified (false);
        refreshFromDevice();
    }

    if (effectsEditor != nullptr)
        effectsEditor->repaint();
}

bool PlimEditorManager::applyChanges()
{
    if (device == nullptr)
        return true;

    // A name or description still typed, or typed and not yet taken, is part of what is stored.
    if (infoEditor != nullptr)
    {
        infoEditor->closeTypedEdit (false);

        if (infoEditor->isChanged())
            editorChanged (infoEditor.get());
    }

    bool storing = false, overtaken = false;
    bool edited = false;
    {
        const juce::ScopedLock sl (device->getLock());
        storing = device->isConnected() && isSnapshotCellValid();
        // The pedal went to another patch (its footswitch) and the window has not followed it yet: the edit shown
        // is of the patch the pedal left, which a store of the current cell would not reach.
        overtaken = storing && juce::isPositiveAndBelow (shownCell, device->getNumCells()) &&
                    device->getCurrentCell() != shownCell;
        edited = overtaken && ! sameBytes (device->getCellData (shownCell), snapshot.data);
    }

    if (overtaken)
        return storeEditOfLeftPatch (edited);

    if (storing)
    {
        // The store waits for the pedal, and for the request lock another thread's sequence of requests may hold
        // (a move of cells) while it takes the device lock: it goes without the device lock held.
        // An edit the device kept from the pedal (another patch was chosen and the pedal has not yet said it
        // went there) is stored in the patch it was made to; any other is stored from the edit buffer.
        if (! device->storeKeptBackEdit())
            device->storeCurrentCell (true);

        // A store the pedal refused or left unanswered changed nothing in its memory: the edit stays to be
        // saved, against the snapshot of what the pedal still holds. The device tells the user why.
        if (device->getLastStoreError().isNotEmpty())
        {
            setModified (true);
            return false;
        }

        const juce::ScopedLock sl (device->getLock());
        takeSnapshot (device->getCurrentCell());
    }

    setModified (false);
    return true;
}

bool PlimEditorManager::storeEditOfLeftPatch (bool edited)
{
    const auto cell = shownCell;
    const auto label = snapshot.label;

    // The edit is written into its patch by itself, as a save answered after the pedal left it is, and the pedal
    // stays where the player took it. An edit the program's copy no longer holds (read back from the pedal's memory
    // as the pedal left the patch) cannot be, nor one the pedal refused: the user is told.
    if (edited)
        device->storePresetToCell (cell);

    if (edited && device->getLastStoreError().isNotEmpty() && isStoreUnanswered (cell, nullptr))
        tellMayNotBeSaved();
    else if (! edited || device->getLastStoreError().isNotEmpty())
        tellNotSaved (label);

    // The pedal's own choice is shown now.
    {
        const juce::ScopedLock sl (device->getLock());
        shownCell = -1;
        refreshFromDevice();
    }
    repaint();
    return true;
}

bool PlimEditorManager::leaveAfterFailedStore (bool quitting)
{
    // A log-out or shut-down cannot wait for the user: it goes on, and says on the terminal what was lost.
    if (! quitting || ! cmn::QuitSignals::isUnattended())
        return false;

    // A pedal that never answered the store may have kept it: nothing here can read it back.
    const auto notSaved =
        isStoreUnanswered (shownCell, nullptr) ? "\" may not have been saved: " : "\" were not saved: ";
    juce::Logger::writeToLog (cmn::Version::current().getProductName() + ": the changes to patch \"" + snapshot.label +
                              notSaved + device->getLastStoreError());
    return true;
}

bool PlimEditorManager::canClose (bool quitting)
{
    leaveOvertaken = false;

    // A patch row or file dropped in the list and still waiting for its patch would start its move or import after
    // the quit was decided (the question of the quit lets the pedal get there meanwhile), as the program closes.
    if (quitting && listEditor != nullptr)
        listEditor->callOffWaitingWork (PlimPresetListEditor::MoveCallOff::programClosing);

    if (mode == 1 && onlineBrowser != nullptr)
    {
        onlineBrowser->restoreDevicePatch();
        return true;
    }

    // A move that has just ended may not have been reported to the view yet.
    if (device != nullptr && device->getFinishedMoveCount() != movesSeen)
        refreshFromDevice();

    if (! isPatchModified())
        return true;

    if (listEditor != nullptr)
        listEditor->repaint();

    juce::String storeFailure;

    if (readAutoSave())
    {
        if (applyChanges())
        {
            repaint();
            return true;
        }

        if (quitting && cmn::QuitSignals::isUnattended())
            return leaveAfterFailedStore (quitting);

        // Someone is there: the store that failed is theirs to try again or to give up.
        storeFailure = device->getLastStoreError();
    }
    else if (quitting && cmn::QuitSignals::isUnattended())
    {
        // Nobody is there to answer (a log-out, a shut-down): the pedal keeps what it has stored.
        revertChanges();
        cmn::showErrorBeforeQuit (revertFailure);
        repaint();
        return true;
    }

    return askAboutLeaving (quitting, storeFailure);
}

bool PlimEditorManager::askAboutLeaving (bool quitting, const juce::String& storeFailure)
{
    // What the question is about, as it stands when asked: the answer acts on it, whatever the pedal does
    // meanwhile.
    LeaveSubject subject;
    subject.cell = shownCell;
    subject.label = snapshot.label;
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& data = device->getCellData (shownCell);
        subject.edited = data != nullptr ? data->copy() : nullptr;
        subject.description = device->getPresetDescription (shownCell);
        subject.reselections = device->getReselectionCount();
        subject.cellChanges = device->getCellChangeCount();
    }

    LeaveQuestion question;
    question.title = " ";
    question.toggleText = "Don't show this message again (Auto-save)";
    question.quitting = quitting;

    if (storeFailure.isEmpty())
    {
        question.message =
            juce::String ("Do you want to save changes to patch \"CELLID\"?").replace ("CELLID", subject.label);
        question.buttons = quitting ? juce::StringArray{ "Yes", "Discard changes" }
                                    : juce::StringArray{ "Save", "Discard changes", "Cancel" };
    }
    else
    {
        question.message = "The changes to patch \"" + subject.label + "\" could not be saved: " + storeFailure +
                           "\n\nDo you want to save them again?";
        question.buttons = { "Save again", "Discard changes", "Cancel" };
    }

    bool autoSave = readAutoSave();
    int result = 0;
    refreshAfterQuestion = false;

    // An edit the device still keeps back from the pedal (waiting for a quiet moment) waits for the answer: sent
    // while the question is up, it could reach a pedal that stores its edit buffer on leaving just as the player
    // steps on, and be kept there though the user discards it.
    const std::weak_ptr<PlimDevice> asked = device;
    device->holdEditLoadsWhileAsked (subject.cell);
    {
        const AskingScope asking (*this);
        result = leaveQuestionAsker() ? leaveQuestionAsker() (question, autoSave) : 0;
    }

    const bool discarded = result == 2 || (result != 1 && quitting && cmn::QuitSignals::isUnattended());
    if (const auto held = asked.lock())
        held->releaseEditLoadsHeld (subject.cell, ! discarded);

    // The pedal went while the question was up: nothing is left to store into.
    if (device == nullptr || ! device->isConnected())
    {
        refreshAfterQuestion = false;
        setModified (false);

        if (result != 2 && isStoreUnanswered (subject.cell, subject.edited))
            tellMayNotBeSaved();
        else if (result != 2)
            tellNotSaved (subject.label);

        return result == 2;
    }

    if (device->getCurrentCell() != subject.cell || ! juce::isPositiveAndBelow (subject.cell, device->getNumCells()))
        return answerOvertakenQuestion (subject, result, autoSave);

    bool leave = true;

    if (result == 1)
    {
        writeAutoSave (autoSave);

        // The pedal may have left the patch and come back meanwhile, or had its footswitch of the patch pressed
        // and reloaded it as stored: what it now holds is put back to the edit. A pedal that stores its edit
        // buffer into the patch it leaves would otherwise store the reloaded patch over the saved edit.
        bool putBack = false;
        {
            const juce::ScopedLock sl (device->getLock());
            const bool reloaded = device->getReselectionCount() != subject.reselections;

            if (subject.edited != nullptr &&
                (reloaded || ! sameBytes (device->getCellData (subject.cell), subject.edited)))
            {
                device->setCellData (subject.cell, subject.edited->copy());
                device->setPresetDescription (subject.cell, subject.description);
                putBack = true;
            }
        }

        // The load waits for the pedal, as the store after it does: without the device lock held.
        if (putBack)
            device->loadPresetToEditBuffer (true, nullptr);

        // The user stays with the edit still to be saved and the pedal's answer on screen.
        if (! applyChanges())
            leave = leaveAfterFailedStore (quitting);
    }
    else if (result == 2 || (quitting && cmn::QuitSignals::isUnattended()))
    {
        // Also when the question was taken down because nobody is there to answer it.
        revertChanges();

        // The program ends after the answer: a patch that may still hold the discarded changes is told first.
        if (quitting)
            cmn::showErrorBeforeQuit (revertFailure);
    }
    else
    {
        leave = false;

        // The pedal left the patch and came back while the question was up. The edit did not come back with it when
        // it never reached the pedal (held back while asked) or the pedal drops its edit buffer on leaving: the
        // pedal plays the patch as stored, and the device's copy was read back from its memory. The user stays with
        // the edit: it is put back and loaded into the pedal, as Save does before storing. A copy that differs from
        // the patch as stored holds what the player changed on the pedal since coming back; that is kept.
        bool putBack = false;
        {
            const juce::ScopedLock sl (device->getLock());
            const auto& copy = device->getCellData (subject.cell);
            if (subject.edited != nullptr && device->getCellChangeCount() != subject.cellChanges &&
                ! sameBytes (copy, subject.edited) && sameBytes (copy, device->getStoredCellImage (subject.cell)))
            {
                device->setCellData (subject.cell, subject.edited->copy());
                device->setPresetDescription (subject.cell, subject.description);
                putBack = true;
            }
        }

        if (putBack)
            device->loadPresetToEditBuffer (true, nullptr);
    }

    // What the pedal reported meanwhile is shown once the caller has finished with the answer (a drop, a click),
    // as it would have been had it come after the question.
    if (refreshAfterQuestion)
    {
        refreshAfterQuestion = false;
        juce::MessageManager::callAsync (
            [safe = juce::Component::SafePointer<PlimEditorManager> (this)]
            {
                if (auto* view = safe.getComponent())
                    view->refreshFromDevice();
            });
    }

    if (leave)
        repaint();

    return leave;
}

bool PlimEditorManager::answerOvertakenQuestion (const LeaveSubject& subject, int result, bool autoSave)
{
    leaveOvertaken = true;
    bool leave = true;

    if (result == 1)
    {
        writeAutoSave (autoSave);
        leave = storeLeftEdit (subject);

        // The pedal refused the edit and has left it: it is in neither the pedal nor the program any more.
        if (! leave && isStoreUnanswered (subject.cell, subject.edited))
            tellMayNotBeSaved();
        else if (! leave)
            tellNotSaved (subject.label);
    }
    else if (result != 2 && ! cmn::QuitSignals::isUnattended())
    {
        // Cancel cannot keep the edit on screen: the pedal has left the patch. A pedal that keeps its edit buffer
        // has it stored; one that drops it has lost it, and the device's copy holds what it read back instead.
        bool kept = false;
        {
            const juce::ScopedLock sl (device->getLock());
            kept = sameBytes (device->getCellData (subject.cell), subject.edited);
        }

        if (! kept)
            tellNotSaved (subject.label);

        leave = false;
    }

    // "Discard changes" sends nothing: the device's copy of the left patch is what the pedal holds (read back
    // from its memory, or kept as the pedal keeps its edit buffer). The pedal's own choice is shown now.
    refreshAfterQuestion = false;
    shownCell = -1;
    refreshFromDevice();
    repaint();
    return leave;
}

bool PlimEditorManager::storeLeftEdit (const LeaveSubject& subject)
{
    if (subject.edited == nullptr || subject.edited->getSize() == 0)
        return false;

    std::shared_ptr<PlimRawPresetData> held;
    juce::String heldDescription;
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& data = device->getCellData (subject.cell);
        held = data != nullptr ? data->copy() : nullptr;
        heldDescription = device->getPresetDescription (subject.cell);

        // A pedal that stores its edit buffer into the patch it leaves has kept the edit there already.
        if (sameBytes (held, subject.edited))
            return true;

        device->setCellData (subject.cell, subject.edited->copy());
        device->setPresetDescription (subject.cell, subject.description);
    }

    // The cell is written by itself: the pedal stays on the patch it chose, with its edit buffer.
    device->storePresetToCell (subject.cell);

    if (device->getLastStoreError().isEmpty())
        return true;

    // Refused: the device's copy holds again what the pedal holds; the device has told the user why.
    const juce::ScopedLock sl (device->getLock());
    device->setCellData (subject.cell, held);
    device->setPresetDescription (subject.cell, heldDescription);
    return false;
}

void PlimEditorManager::tellNotSaved (const juce::String& label)
{
    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage ("The changes to patch \"" + label + "\" were not saved.");
}

void PlimEditorManager::deviceLost()
{
    // The open question closes as if cancelled; its answer tells what became of the edit.
    if (isAsking())
    {
        dismissLeaveQuestion();
        return;
    }

    if (! modified || mode == 1)
        return;

    const bool edited = (infoEditor != nullptr && (infoEditor->getPatchName() != snapshot.name ||
                                                   infoEditor->getDescription() != snapshot.description)) ||
                        editorsDifferFromSnapshot();
    setModified (false);

    std::shared_ptr<PlimRawPresetData> held;
    if (device != nullptr)
    {
        const juce::ScopedLock sl (device->getLock());
        if (const auto& data = device->getCellData (shownCell); data != nullptr)
            held = data->copy();
    }

    if (edited && isStoreUnanswered (shownCell, held))
        tellMayNotBeSaved();
    else if (edited)
        tellNotSaved (snapshot.label);
}

void PlimEditorManager::tellMayNotBeSaved()
{
    // The device left the word with the check it keeps for the pedal's next opening, which then tells whether the
    // pedal holds the edit.
    if (deviceManager != nullptr && device != nullptr)
        deviceManager->tellUncheckedOf (device->getName());
}

bool PlimEditorManager::isStoreUnanswered (int cell, const std::shared_ptr<PlimRawPresetData>& edit) const
{
    if (device == nullptr || cell < 0)
        return false;

    const auto store = device->getUnansweredStore();
    if (store.cell != cell)
        return false;

    return edit == nullptr || (store.image.getSize() == (size_t)edit->getSize() &&
                               std::memcmp (store.image.getData(), edit->getData(), store.image.getSize()) == 0);
}

bool PlimEditorManager::confirmShownPatchMove()
{
    // A move asked for over a patch the pedal has left meanwhile is called off.
    return canClose (false) && ! leaveOvertaken;
}

void PlimEditorManager::patchImported() { setModified (isPatchModified()); }

void PlimEditorManager::memoryOperationFinished (int, const juce::String& error)
{
    if (rightSideBar != nullptr)
        rightSideBar->repaint();

    if (error.isNotEmpty())
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error);
}

//==============================================================================
void PlimEditorManager::handleRestoreBackup (const cmn::FileURL& file)
{
    if (device == nullptr)
        return;

    int current = -1;
    {
        const juce::ScopedLock sl (device->getLock());
        current = device->getCurrentCell();
    }

    auto context = std::make_unique<RestoreBackupContext> (*this, current);
    refreshSuspended = true;

    if (auto& files = device->getFileManager())
        files->restoreBackup (std::move (context), file);
}

void PlimEditorManager::restoreFinished (int previousCell)
{
    snapshot.effects.clear();
    snapshot.selected = 0;
    shownCell = -1;

    // The selection is sent without the device lock: on some pedals it first sends an edit that is still
    // waiting, which needs the request lock, and a move on another thread may hold that and want this one.
    if (device != nullptr && juce::isPositiveAndBelow (previousCell, device->getNumCells()))
        device->selectCell (previousCell, false);

    refreshSuspended = false;

    // The pedal may already be on that cell and then reports no change: the editors are reloaded anyway.
    refreshFromDevice();
}

bool PlimEditorManager::saveEffectsSetToCell (int cell)
{
    if (device == nullptr || ! device->isConnected() || effectsEditor == nullptr)
        return false;

    const int current = device->getCurrentCell();

    if (cell == current || ! juce::isPositiveAndBelow (cell, device->getNumCells()) ||
        ! juce::isPositiveAndBelow (current, device->getNumCells()))
        return false;

    // The set as the editors show it, with the patch volume.
    PlimEffectInfoSet edited;
    int selected = -1;
    effectsEditor->getEffects (edited, selected);

    if (volumeEditor != nullptr)
        edited.patchVolume = volumeEditor->getVolume();

    std::shared_ptr<PlimRawPresetData> chosenBefore;
    {
        const juce::ScopedLock sl (device->getLock());
        const auto& chosenData = device->getCellData (cell);

        if (chosenData == nullptr || chosenData->getSize() == 0)
            return false;

        chosenBefore = chosenData->copy();
        device->setPresetEffects (cell, edited, selected);
    }

    // The chosen cell is written on the pedal by itself; the current cell and its stored patch stay.
    device->storePresetToCell (cell);
    const auto storeError = device->getLastStoreError();

    {
        const juce::ScopedLock sl (device->getLock());

        // A cell the pedal refused keeps, in this program too, what the pedal holds.
        if (storeError.isNotEmpty())
            device->setCellData (cell, chosenBefore);

        // The shown patch goes back to what its cell holds, on the screen and in the edit buffer.
        if (restoreSnapshotToCell())
            device->loadPresetToEditBuffer (false, nullptr);

        shownCell = -1;
        refreshFromDevice();
    }

    if (listEditor != nullptr)
    {
        listEditor->getListBox().scrollToEnsureRowIsOnscreen (juce::jmin (listEditor->getNumRows() - 1, cell + 3));
        listEditor->repaint();
    }

    return storeError.isEmpty();
}

//==============================================================================
void PlimEditorManager::copyPatchToClipboard()
{
    if (device == nullptr || ! device->isCurrentCellValid())
        return;

    const bool hadPatch = clipboardData != nullptr;
    const juce::ScopedLock sl (device->getLock());
    const int c = device->getCurrentCell();
    const auto& data = device->getCellData (c);

    clipboardData = data != nullptr ? data->copy() : std::make_shared<PlimRawPresetData>();
    clipboardName = device->getPresetName (c);
    clipboardDescription = device->getPresetDescription (c);

    if (auto& write = clipboardWriter())
        write (describePatchAsText (c));

    if (! hadPatch)
        if (auto* services = cmn::AppServices::get())
            if (auto* commands = services->getCommandManager())
                commands->commandStatusChanged();
}

juce::String PlimEditorManager::describePatchAsText (int cell)
{
    if (device == nullptr)
        return {};

    const juce::String eol ("\r\n");
    const auto rule = juce::String::repeatedString ("=", 63);

    const juce::ScopedLock sl (device->getLock());
    PlimEffectInfoSet set;
    int selected = -1;
    device->getPresetEffects (cell, set, &selected);

    juce::String text;
    text << eol << rule << eol;
    text << "Device: " << device->getName() << " (Firmware ver. " << device->getFirmwareVersion() << ")" << eol;
    text << "Device cell: " << device->getCellLabel (cell) << eol;
    text << "Patch name: " << device->getPresetName (cell) << eol;
    text << "Patch description: " << device->getPresetDescription (cell) << eol;
    text << eol;
    text << "Effects: {" << eol;

    for (const auto& effect : set.effects)
    {
        if (effect == nullptr)
            continue;

        text << eol << "  Effect: \"" << effect->getName() << "\"";

        if (effect->getId() != 0)
        {
            const auto category = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();
            text << " (" << category << "), active - " << (effect->getOn() == 1 ? "\"yes\"" : "\"no\"");
        }

        text << eol;

        for (const auto& param : effect->getParams())
            if (param != nullptr)
                text << "      \"" << param->getName() << "\"\t= " << param->getValueText() << eol;
    }

    const cmn::Version version = cmn::Version::current();
    text << eol;
    text << "}; // Generated by " << version.getApplicationName() << " " << version.getVersionText() << " ("
         << KZ_MAKER_SITE_URL << ")" << eol;
    text << rule << eol;
    return text;
}

std::shared_ptr<PlimRawPresetData> PlimEditorManager::checkedForDevice (const std::shared_ptr<PlimRawPresetData>& data,
                                                                        const juce::String& description)
{
    auto factory = device->getEffectFactory();

    if (data == nullptr || factory == nullptr)
        return nullptr;

    // A patch image of another family or model differs in size from the family's own patches.
    const auto empty = factory->createDefaultPresetData (device->getDeviceId());

    if (empty == nullptr || empty->getSize() != data->getSize())
        return nullptr;

    auto record = std::make_shared<PlimPresetInfo>();
    record->set (*device, device->getCurrentCell(), {}, description, data);

    if (factory->validatePreset (record, false).isNotEmpty() || record == nullptr)
        return nullptr;

    return record->getRawData();
}

bool PlimEditorManager::pastePatch (std::shared_ptr<PlimRawPresetData> data, const juce::String& description)
{
    if (device == nullptr || ! device->isCurrentCellValid())
        return false;

    const juce::ScopedLock sl (device->getLock());

    // Only a patch the family accepts as its own reaches the edit buffer.
    auto checked = checkedForDevice (data, description);

    if (checked == nullptr)
        return false;

    const int c = device->getCurrentCell();

    // The patch first: a family that keeps the description inside the patch would lose it otherwise. The
    // load is sent later, with the cell as it is then.
    device->loadPresetToEditBuffer (false, checked);

    if (c < device->getNumCells())
        device->setPresetDescription (c, description);

    return true;
}

bool PlimEditorManager::clearPatch()
{
    if (device != nullptr && device->isCurrentCellValid())
    {
        if (auto factory = device->getEffectFactory())
            pastePatch (factory->createDefaultPresetData (device->getDeviceId()), {});

        setModified (true);
    }

    return true;
}

void PlimEditorManager::pasteClipboardPatch()
{
    if (device == nullptr || ! device->isCurrentCellValid() || clipboardData == nullptr)
        return;

    const juce::ScopedLock sl (device->getLock());

    if (pastePatch (clipboardData->copy(), clipboardDescription))
        setModified (true);
}

//==============================================================================
void PlimEditorManager::selectPatchRow (int row)
{
    if (listEditor != nullptr)
        listEditor->selectRow (row, true);
}

void PlimEditorManager::importPendingFile()
{
    if (device == nullptr || pendingImportPath.isEmpty() || shownCell != pendingImportCell)
        return;

    // The file is loaded into the pedal's edit buffer: while a selection may still take the pedal elsewhere, the
    // load would be held back and the file's patch left shown as an edit nobody stored. It waits for the pedal to
    // say where it is; a report of another patch leaves it waiting until the pedal is back on the dropped-on one.
    if (device->isSelectionOnItsWay() || device->getCurrentCell() != shownCell)
    {
        juce::Timer::callAfterDelay (pendingImportRetryMs,
                                     [safe = juce::Component::SafePointer<PlimEditorManager> (this)]
                                     {
                                         if (auto* view = safe.getComponent())
                                             view->importPendingFile();
                                     });
        return;
    }

    const auto path = pendingImportPath;
    pendingImportCell = -1;
    pendingImportPath.clear();

    if (auto& files = device->getFileManager())
        files->importPatch (cmn::FileURL (juce::File (path)));
}

void PlimEditorManager::setPendingImport (const juce::String& path, int cell)
{
    pendingImportPath = path;
    pendingImportCell = cell;
}

int PlimEditorManager::getPendingImportCell() const { return pendingImportPath.isNotEmpty() ? pendingImportCell : -1; }

bool PlimEditorManager::renameCurrentCell (const juce::String& name)
{
    if (infoEditor == nullptr)
        return false;

    infoEditor->setPatchName (name, juce::sendNotification);
    return true;
}

void PlimEditorManager::showPatchMenu (bool withExpressionPedal, bool hideShare)
{
    PlimPopupMenus::showPatchMenu (withExpressionPedal, hideShare);
}

juce::PopupMenu PlimEditorManager::buildEffectMenu (const std::shared_ptr<PlimEffectInfo>& effect)
{
    juce::PopupMenu menu;
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;

    if (effect == nullptr || factory == nullptr)
        return menu;

    menu.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    menu.addItem (resetEffectItem, "Reset effect to defaults");

    if (effect->getGroup() != nullptr)
    {
        auto replace = factory->buildEffectMenu (effect->getId());

        if (PlimPopupMenus::hasItems (replace))
            menu.addSubMenu ("Replace the effect", replace);
    }

    if (effectsEditor != nullptr)
    {
        PlimEffectInfoSet set;
        int selected = -1;
        effectsEditor->getEffects (set, selected);

        if (! set.effects.empty())
        {
            juce::String removeName ("Remove the effect");

            if (auto* services = cmn::AppServices::get())
                if (auto* commands = services->getCommandManager())
                    if (auto name = commands->getNameOfCommand (CommandIDs::removeEffect); name.isNotEmpty())
                        removeName = name;

            menu.addSeparator();
            menu.addItem (removeEffectItem, removeName);
        }
    }

    if (effect->getId() != 0)
    {
        menu.addSeparator();
        menu.addItem (effectPropertiesItem, "Effect properties");
    }

    return menu;
}

void PlimEditorManager::showEffectMenu (std::shared_ptr<PlimEffectInfo> effect)
{
    if (device == nullptr)
        return;

    if (effect == nullptr || device->getEffectFactory() == nullptr)
    {
        showPatchMenu (device->hasExpressionPedal(), device->isEditBufferOnly());
        return;
    }

    PlimPopupMenus::showMenu (buildEffectMenu (effect),
                              [safe = juce::Component::SafePointer<PlimEditorManager> (this)] (int result)
                              {
                                  if (auto* view = safe.getComponent())
                                      view->handleEffectMenuResult (result);
                              });
}

void PlimEditorManager::handleEffectMenuResult (int result)
{
    switch (result)
    {
    case 0:
        return;
    case resetEffectItem:
        resetSelectedEffect();
        return;
    case removeEffectItem:
        if (auto* services = cmn::AppServices::get())
            services->postCommand (CommandIDs::removeEffect);
        return;
    case effectPropertiesItem:
        if (effectsEditor != nullptr)
            showEffectProperties (effectsEditor->getSelectedEffect(), {});
        return;
    default:
        replaceSelectedEffect (result);
        return;
    }
}

void PlimEditorManager::showAppendEffectMenu()
{
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;

    if (factory == nullptr || effectsEditor == nullptr)
        return;

    auto menu = factory->buildEffectMenu (-1);

    if (! PlimPopupMenus::hasItems (menu))
        return;

    PlimPopupMenus::showMenu (menu,
                              [safe = juce::Component::SafePointer<PlimEditorManager> (this)] (int result)
                              {
                                  if (auto* view = safe.getComponent(); view != nullptr && result != 0)
                                      view->appendEffect (result);
                              });
}

bool PlimEditorManager::fitsInChain (int used, int removedWidth, int addedWidth) const
{
    // Every effect takes one or two chain positions: a set that would need more than the pedal's chain
    // must never be sent.
    return used - removedWidth + addedWidth <= device->getChainLength();
}

std::shared_ptr<PlimEffectInfo> PlimEditorManager::makeDefaultEffect (int effectId) const
{
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;
    const auto prototype = factory != nullptr ? factory->getEffectInfo (effectId) : nullptr;

    if (prototype == nullptr)
        return nullptr;

    auto effect = prototype->clone();
    effect->resetParamsToDefaults();
    return effect;
}

void PlimEditorManager::commitEffects (const PlimEffectInfoSet& set, int selected)
{
    effectsEditor->setEffects (set, selected);
    effectsEditor->sendChangeMessage();
}

void PlimEditorManager::appendEffect (int effectId)
{
    auto effect = makeDefaultEffect (effectId);

    if (effect == nullptr || effectsEditor == nullptr)
        return;

    PlimEffectInfoSet set;
    int selected = -1;
    effectsEditor->getEffects (set, selected);

    if (! fitsInChain (set.getTotalSlots(), 0, effectWidth (effect)))
        return;

    effect->setOn (1);
    set.effects.push_back (effect);
    commitEffects (set, (int)set.effects.size() - 1);
}

void PlimEditorManager::removeSelectedEffect()
{
    auto selectedEffect = effectsEditor != nullptr ? effectsEditor->getSelectedEffect() : nullptr;

    if (device == nullptr || device->getEffectFactory() == nullptr || selectedEffect == nullptr)
        return;

    PlimEffectInfoSet set;
    int selected = -1;
    effectsEditor->getEffects (set, selected);

    const auto found = std::find (set.effects.begin(), set.effects.end(), selectedEffect);

    if (found == set.effects.end())
        return;

    set.effects.erase (found);
    commitEffects (set, selected);
}

void PlimEditorManager::replaceSelectedEffect (int effectId)
{
    auto selectedEffect = effectsEditor != nullptr ? effectsEditor->getSelectedEffect() : nullptr;
    auto effect = makeDefaultEffect (effectId);

    if (selectedEffect == nullptr || effect == nullptr)
        return;

    PlimEffectInfoSet set;
    int selected = -1;
    effectsEditor->getEffects (set, selected);

    const auto found = std::find (set.effects.begin(), set.effects.end(), selectedEffect);

    if (found == set.effects.end())
        return;

    if (! fitsInChain (set.getTotalSlots(), effectWidth (selectedEffect), effectWidth (effect)))
        return;

    effect->setOn (selectedEffect->getOn());
    *found = effect;
    commitEffects (set, selected);
}

void PlimEditorManager::resetSelectedEffect()
{
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;
    auto selectedEffect = effectsEditor != nullptr ? effectsEditor->getSelectedEffect() : nullptr;

    if (factory == nullptr || selectedEffect == nullptr || selectedEffect->getId() == 0)
        return;

    selectedEffect->resetParamsToDefaults();
    effectsEditor->refreshParamEditors (selectedEffect);
    effectsEditor->sendChangeMessage();
}

void PlimEditorManager::showEffectProperties (std::shared_ptr<PlimEffectInfo> effect, juce::Rectangle<int> targetArea)
{
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;

    if (factory == nullptr || effect == nullptr)
        return;

    auto properties = factory->getEffectProperties (effect);

    if (properties == nullptr)
        return;

    auto content = std::make_unique<PlimEffectPropertiesComp> (this, properties);
    const auto title = juce::String ("\"_ENAME_\" properties").replace ("_ENAME_", effect->getName());
    cmn::CallOutDialog::launchModal (title, std::move (content), targetArea);
}

void PlimEditorManager::showEffectPropertiesFor (PlimEffectComp* block)
{
    if (block == nullptr || device == nullptr)
        return;

    auto area = block->getLocalBounds();

    if (auto* top = block->getTopLevelComponent(); top != nullptr && top != block)
        area = top->getLocalArea (block, area);

    showEffectProperties (block->getEffectInfo(), area);
}

void PlimEditorManager::setEffectInstalled (int effectId, bool install)
{
    if (device == nullptr)
        return;

    if (install)
        device->installEffect (effectId, this);
    else
        device->uninstallEffect (effectId, this);
}

void PlimEditorManager::toggleFavourite (int effectId)
{
    auto factory = device != nullptr ? device->getEffectFactory() : nullptr;

    if (factory == nullptr)
        return;

    const int rank = factory->getEffectInfo (effectId) == nullptr || factory->getRank (effectId) == 0 ? 1 : 0;

    if (auto* list = PlimEditorParts::findEffectsList (rightSideBar.get()))
        list->setEffectRank (effectId, rank);
    else
        factory->setRank (effectId, rank);
}

PlimEffectsChain* PlimEditorManager::getEffectsChain()
{
    return effectsEditor != nullptr ? asEffectsChain (effectsEditor->getChain()) : nullptr;
}
