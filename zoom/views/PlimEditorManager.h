#pragma once

#include "zoom/views/PlimEditorViewCommands.h"

#include "cmn/app/EditorViewBase.h"
#include "cmn/core/FileURL.h"
#include "cmn/ui/AppBaseAlertWindow.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/editors/PlimEditorViewHost.h"
#include "zoom/editors/PlimEffectsHost.h"
#include "zoom/views/PlimEditorToolbar.h"
#include "zoom/views/PlimLobbyPageBackup.h"

#include <functional>
#include <memory>

class PlimDeviceManager;
class PlimEffectInfo;
class PlimOnlineBrowserPane;
class PlimPresetEffectsEditor;
class PlimPresetInfo;
class PlimPresetInfoEditor;
class PlimPresetListEditor;
class PlimPresetVolumeEditor;
class PlimRawPresetData;

/** The editor view of one open pedal: its toolbar, the patch name and description, the effects chain
    with the parameters, the patch list in the left side bar and the effects in the right one; on demand
    the online browser slides down over everything (online mode).

    Edits travel as change messages: an editor marks itself changed, the view reads it, writes the patch
    into the device under its lock and sends it to the pedal's edit buffer. The pedal's memory is written
    only by Apply, by Revert (which stores the old patch back) and by the answer to the question asked
    before a modified patch is left. The device's change message makes the view reload every editor with
    their notifications suppressed, so that loading does not come back as an edit.

    Message thread only. */
class PlimEditorManager : public cmn::EditorViewBase,
                          public cmn::BaseDockingPanel::Listener,
                          public PlimFileManager::Listener,
                          public PlimDevice::IDeviceMemoryHandler,
                          public PlimEditorViewHost,
                          public PlimEffectsHost,
                          public PlimBackupRestorer,
                          public PlimEditorViewCommands
{
public:
    /** Fixed results of the effect menu. Effect ids are never negative, so these cannot be taken for
        the effects of the replace submenu. */
    enum EffectMenuItem
    {
        resetEffectItem = -2,
        removeEffectItem = -4,
        effectPropertiesItem = -5
    };

    /** The question asked before a modified patch is left. */
    struct LeaveQuestion
    {
        juce::String title, message, toggleText;
        /** Button texts in order; their results are 1, 2, 3. */
        juce::StringArray buttons;
        bool quitting = false;
    };
    /** Asks the question; returns the chosen button's result (0 when the box was closed otherwise) and
        leaves the toggle's final state in autoSave. */
    using LeaveQuestionAsker = std::function<int (const LeaveQuestion& question, bool& autoSave)>;
    /** The alert window that asks the question, with its auto-save toggle below the message; it belongs to
        the main window as every box does. */
    class LeaveQuestionBox : public cmn::AppBaseAlertWindow
    {
    public:
        LeaveQuestionBox (const LeaveQuestion& question, bool autoSave);
        ~LeaveQuestionBox() override;
        bool isAutoSaveTicked() const { return toggle.getToggleState(); }
        juce::ToggleButton& getToggle() noexcept { return toggle; }

    private:
        juce::ToggleButton toggle;
    };
    /** The box the default asker runs modally. */
    static std::unique_ptr<LeaveQuestionBox> makeLeaveQuestionBox (const LeaveQuestion& question, bool autoSave);
    /** The asker in use: a modal alert window unless replaced. */
    static LeaveQuestionAsker& leaveQuestionAsker();
    /** Closes the leave question's box that is on screen, if any, as if it had been closed without an answer. */
    static void dismissLeaveQuestion();
    /** Writes text to the system clipboard (replaceable for tests). */
    static std::function<void (const juce::String&)>& clipboardWriter();

    PlimEditorManager (PlimDeviceManager* manager, std::shared_ptr<PlimDevice> device);
    ~PlimEditorManager() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** Asks before the shown patch is left when it was edited. The answer acts on the patch asked about, also
        when the pedal went to another patch while the question was up (see wasLeaveOvertaken). */
    bool canClose (bool quitting) override;
    /** True when, during the last canClose's question, the pedal went to another patch by itself: the view
        follows the pedal, and whatever the user asked for that leaves the shown patch is overtaken. */
    bool wasLeaveOvertaken() const noexcept { return leaveOvertaken; }
    /** The pedal went (unplugged, lost): an open question about its patch is closed, and an edit it cannot
        store any more is reported to the user. */
    void deviceLost();
    void setCovered (bool covered) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void dockingPanelResized (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds,
                              bool animate) override;
    void dockingPanelStateChanged (cmn::BaseDockingPanel* panel, int state) override;

    void patchImported() override;
    void memoryOperationFinished (int effectId, const juce::String& error) override;

    //==============================================================================
    // Layout and modes

    /** The side-bar rule: the side bars collapse by themselves when less than 720 pixels would remain
        for the centre. newThickness is the thickness the panel is about to take (panel may be none). */
    void updateSideBarCollapse (cmn::BaseDockingPanel* panel, int newThickness);
    /** Collapses every side bar that collapses by itself and is open. */
    void collapseSideBars();
    /** 0 editor mode, 1 online mode (the browser slides down over the view in 300 ms). */
    void setMode (int mode) override;
    /** Ends a mode switch. */
    void finishModeSwitch();
    int getMode() const noexcept override { return mode; }
    int getTargetMode() const noexcept { return targetMode; }
    /** The space the centre must keep; narrower, the side bars collapse by themselves. */
    static constexpr int minimumCentreWidth = 720;
    /** The duration of the browser's slide. */
    static constexpr int slideMs = 300;

    //==============================================================================
    // Edits, refresh and patch state

    /** Reads the editor that changed and writes the device. */
    void editorChanged (juce::ChangeBroadcaster* source);
    /** Reloads every editor from the device's current cell. */
    void refreshFromDevice();
    /** Imports the file dropped on the shown row once the pedal is on it (retried until then). */
    void importPendingFile();
    /** True when the shown patch differs from its snapshot. */
    bool isPatchModified();
    /** Stores the modified state and shows Revert and Apply while it is set. */
    void setModified (bool modified);
    bool getModified() const noexcept { return modified; }
    /** Puts the snapshot back into the device's copy of its cell; false when it cannot. */
    bool restoreSnapshotToCell();
    /** Puts the snapshot back on the pedal (edit buffer and memory). */
    void revertChanges();
    /** Stores the current cell into the pedal's memory and takes a new snapshot. False when the pedal
        refused the store or did not answer: the patch then stays modified and the snapshot as it was. */
    bool applyChanges();
    /** Restores a backup file (an empty address asks for one); the editors do not follow the pedal
        while it runs. */
    void handleRestoreBackup (const cmn::FileURL& file) override;
    /** Writes the edited effects set into another cell of the pedal and keeps the current cell as it
        was stored; false when the pedal is not connected, the cell is the current one or not a cell,
        or the pedal did not store the patch. */
    bool saveEffectsSetToCell (int cell);
    /** A patch found online waits for its cell; installed when the cell is shown. */
    void setPendingDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> record);
    /** Forgets the shown cell, so that the next reload treats the current cell as newly selected. */
    void forgetShownCell() noexcept { shownCell = -1; }
    int getShownCell() const noexcept override { return shownCell; }
    bool isRefreshSuspended() const noexcept { return refreshSuspended; }
    /** The snapshot's cell. */
    int getSnapshotCell() const noexcept { return snapshot.cell; }

    //==============================================================================
    // Clipboard

    /** Copies the current cell's patch into the view and its text onto the system clipboard. */
    void copyPatchToClipboard();
    /** The patch of a cell as readable text. */
    juce::String describePatchAsText (int cell);
    /** Loads a patch into the current cell's edit buffer with its description; false without a valid
        current cell or when the patch is not one of this pedal's. */
    bool pastePatch (std::shared_ptr<PlimRawPresetData> data, const juce::String& description);
    /** Loads the family's empty patch into the current cell's edit buffer and marks it modified. */
    bool clearPatch();
    /** Paste of the held copy (command 10021): nothing without one or without a valid current cell. */
    void pasteClipboardPatch();
    const std::shared_ptr<PlimRawPresetData>& getClipboardData() const noexcept { return clipboardData; }

    //==============================================================================
    // Menus and effect edits

    /** The effect menu: reset, replace submenu, remove and properties; the patch menu without effect. */
    void showEffectMenu (std::shared_ptr<PlimEffectInfo> effect) override;
    /** The effect menu's items for an effect (empty for none). */
    juce::PopupMenu buildEffectMenu (const std::shared_ptr<PlimEffectInfo>& effect);
    /** Carries out a result of the effect menu. */
    void handleEffectMenuResult (int result);
    /** The menu of every installed effect; a choice is appended to the chain. */
    void showAppendEffectMenu();
    /** Appends a catalogue effect with default values when it fits into the chain. */
    void appendEffect (int effectId);
    void removeSelectedEffect();
    /** Replaces the selected effect by a catalogue effect, keeping its on state, when it fits. */
    void replaceSelectedEffect (int effectId);
    void resetSelectedEffect();
    void showEffectPropertiesFor (PlimEffectComp* block) override;

    //==============================================================================
    // PlimEditorViewHost
    PlimDevice* getEditedDevice() override { return device.get(); }
    PlimPresetListEditor* getPresetListEditor() override { return listEditor.get(); }
    void selectPatchRow (int row) override;
    void setPendingImport (const juce::String& path, int cell) override;
    int getPendingImportCell() const override;
    bool confirmShownPatchMove() override;
    bool hasClipboardPatch() const override { return clipboardData != nullptr; }
    bool renameCurrentCell (const juce::String& name) override;
    void showPatchMenu (bool withExpressionPedal, bool hideShare) override;
    void showEffectProperties (std::shared_ptr<PlimEffectInfo> effect, juce::Rectangle<int> targetArea) override;
    void setEffectInstalled (int effectId, bool install) override;
    void toggleFavourite (int effectId) override;

    // PlimEffectsHost
    PlimEffectsChain* getEffectsChain() override;
    void collapseAutoCollapsingPanels() override { collapseSideBars(); }

    //==============================================================================
    PlimDeviceManager* getDeviceManager() const noexcept { return deviceManager; }
    const std::shared_ptr<PlimDevice>& getDevice() const noexcept { return device; }
    PlimEditorToolbar& getToolbar() noexcept { return toolbar; }
    PlimPresetInfoEditor* getInfoEditor() const noexcept { return infoEditor.get(); }
    PlimPresetEffectsEditor* getEffectsEditor() const noexcept { return effectsEditor.get(); }
    PlimPresetVolumeEditor* getVolumeEditor() const noexcept { return volumeEditor.get(); }
    cmn::BaseDockingPanel* getLeftSideBar() const noexcept { return leftSideBar.get(); }
    cmn::BaseDockingPanel* getRightSideBar() const noexcept { return rightSideBar.get(); }
    PlimOnlineBrowserPane* getOnlineBrowser() const noexcept { return onlineBrowser.get(); }

    // PlimEditorViewCommands
    PlimBrowserNavigation* getBrowserNavigation() override;
    juce::Component* findRhythmBlock() override;
    void hideAppendButton() override;
    void updateAppendButton() override;
    /** The patch waits for its cell: installed at once when the cell is the shown one, else once the
        pedal reports the cell selected here as current. */
    void installDownloadedPatch (int cell, std::shared_ptr<PlimPresetInfo> patch) override;
    juce::ComponentAnimator& getSlideAnimator() noexcept { return slideAnimator; }

private:
    class RestoreBackupContext;
    struct Snapshot
    {
        int cell = -1;
        juce::String label, name, description;
        PlimEffectInfoSet effects;
        int selected = -1;
        /** The cell's bytes when the snapshot was taken, so that a cell kept as it was comes back byte
            for byte. */
        std::shared_ptr<PlimRawPresetData> data;
    };

    /** What a leave question is about, taken when it is asked: the cell, its label and the edited image. */
    struct LeaveSubject
    {
        int cell = -1;
        juce::String label, description;
        std::shared_ptr<PlimRawPresetData> edited;
        /** The device's count of the pedal's choices of the patch it was on, as the question was asked. */
        int reselections = 0;
        /** The device's count of changes of its current cell, as the question was asked. */
        juce::uint32 cellChanges = 0;
    };

    void takeSnapshot (int cell);
    /** Takes the snapshot of the cell from the image the pedal's memory is known to hold for it alone (name,
        description, effects and bytes); false, the snapshot as it was, when no such image is known or the
        snapshot already holds it. */
    bool takeSnapshotOfStoredPatch (int cell);
    /** Asks the leave question (with the reason when the automatic store failed) and acts on the answer. */
    bool askAboutLeaving (bool quitting, const juce::String& storeFailure);
    /** The answer to a question during which the pedal went to another patch: "Save" writes the edited image
        into its own cell by itself; nothing else is sent. */
    bool answerOvertakenQuestion (const LeaveSubject& subject, int result, bool autoSave);
    /** Writes the edited image into its cell, leaving the cell the pedal is on; false when the pedal refused. */
    bool storeLeftEdit (const LeaveSubject& subject);
    /** applyChanges when the pedal left the shown patch before the window followed it: the edit (when the copy
        still holds one) is stored into that patch by itself, or the user is told it was not saved; the pedal's
        patch is shown. */
    bool storeEditOfLeftPatch (bool edited);
    /** Tells the user that the edit of a patch was not stored. */
    static void tellNotSaved (const juce::String& label);
    /** True when the pedal was sent the edit of the cell (the image it was written with when none is given) and
        never answered: it may hold it or not, and the device tells which once the pedal is opened again. */
    bool isStoreUnanswered (int cell, const std::shared_ptr<PlimRawPresetData>& edit) const;
    /** Tells that an edit whose store went unanswered, given up as the pedal went, may not have been saved. */
    void tellMayNotBeSaved();
    /** True when the editors show a patch that differs from the snapshot, read from the editors alone. */
    bool editorsDifferFromSnapshot() const;
    /** What canClose answers once the store of the leave or quit failed: only a quit nobody attends goes
        on (and notes the loss on standard error); otherwise the edit stays, to be saved or discarded. */
    bool leaveAfterFailedStore (bool quitting);
    bool isSnapshotCellValid() const;
    bool fitsInChain (int used, int removedWidth, int addedWidth) const;
    /** A new effect of the catalogue at its default values; none without a factory or for an id it lacks. */
    std::shared_ptr<PlimEffectInfo> makeDefaultEffect (int effectId) const;
    /** Shows a changed effect set in the effects editor and sends it down the edit road. */
    void commitEffects (const PlimEffectInfoSet& set, int selected);
    void sendClientChange();
    std::shared_ptr<PlimRawPresetData> checkedForDevice (const std::shared_ptr<PlimRawPresetData>& data,
                                                         const juce::String& description);
    void installPendingDownload();
    void restoreFinished (int previousCell);

    PlimDeviceManager* deviceManager;
    std::shared_ptr<PlimDevice> device;
    PlimEditorToolbar toolbar;
    int mode = 0;
    int targetMode = 0;
    juce::ComponentAnimator slideAnimator;
    std::shared_ptr<cmn::BaseDockingPanel> leftSideBar;
    std::shared_ptr<cmn::BaseDockingPanel> rightSideBar;
    juce::Rectangle<int> lastLayoutArea;
    bool layoutGuard = false;
    std::shared_ptr<PlimPresetInfoEditor> infoEditor;
    std::shared_ptr<PlimPresetListEditor> listEditor;
    std::shared_ptr<PlimPresetEffectsEditor> effectsEditor;
    std::shared_ptr<PlimPresetVolumeEditor> volumeEditor;
    std::shared_ptr<PlimOnlineBrowserPane> onlineBrowser;
    int shownCell = -1;
    /** The device's count of finished patch moves when the shown cell was last looked at. */
    int movesSeen = 0;
    /** The device's count of reloads of its current patch when the shown cell was last looked at. */
    int reloadsSeen = 0;
    /** The device's count of the pedal's own stores when the shown cell was last looked at. */
    int storesOnPedalSeen = 0;
    bool modified = false;
    bool refreshSuspended = false;
    Snapshot snapshot;
    juce::String clipboardName;
    std::shared_ptr<PlimRawPresetData> clipboardData;
    juce::String clipboardDescription;
    juce::String pendingImportPath;
    int pendingImportCell = -1;
    static constexpr int pendingImportRetryMs = 40;
    int pendingDownloadCell = -1;
    std::shared_ptr<PlimPresetInfo> pendingDownload;
    bool keepSnapshotOnce = false;
    /** The device changed while a question was up: the editors reload once it is answered. */
    bool refreshAfterQuestion = false;
    // What the last revertChanges could not put back in the pedal, as the user is told; empty when it could.
    juce::String revertFailure;
    bool leaveOvertaken = false;
    PlimFileManager* fileManagerListenedTo = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimEditorManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEditorManager)
};
