#pragma once

#include "cmn/app/ClientWndBase.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/views/PlimEditorViewCommands.h"
#include "zoom/editors/PlimCellSelector.h"

#include <functional>
#include <memory>

class PlimEditorManager;
class PlimHrdwDeviceManager;
class PlimPresetInfo;

/** The product's client window: the command table and the views of the connected pedal. */
class PlimClientWnd : public cmn::ClientWndBase,
                      public PlimDeviceManager::Listener,
                      public PlimCellSelector::Listener,
                      private juce::Timer
{
public:
    explicit PlimClientWnd (std::shared_ptr<PlimHrdwDeviceManager> deviceManager);
    ~PlimClientWnd() override;

    /** Settings key of the version document's address (default on the maker's site). */
    static constexpr const char* versionUrlKey = "update.version.url";

    bool initialise() override;

    /** The version document's address: the setting versionUrlKey, else the built-in one. */
    juce::String getLatestVersionUrl() override;
    std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override;
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override;
    /** The editor view of a pedal; none for other documents. */
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>& document) override;
    void documentActivated (const std::shared_ptr<cmn::DocBase>& document) override;
    /** Tells listeners (commands, toolbars) that the client's state changed. */
    void viewActivated (const std::shared_ptr<cmn::ViewBase>& view) override;

    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    /** True when the pedal's editor view holds a copied patch (also while the lobby covers it). */
    bool hasClipboardPatch() const;
    /** Sign in and share the current patch, sign in and open the online browser: set by the
        application, which owns the forum client. */
    std::function<void()> sharePatchOnline, openOnlineBrowser;
    /** Signs the forum user out (when signed in); set by the application. */
    std::function<void()> signOutForum;
    /** A patch downloaded from the forum with the cell the user chose for it. */
    struct DownloadedPatch
    {
        int cell = -1;
        std::shared_ptr<PlimPresetInfo> patch;
    };
    /** Takes the downloaded patch and its cell from the forum client, which forgets both; set by the
        application. */
    std::function<DownloadedPatch()> takeDownloadedPatch;
    /** The forum's address, opened in the system's browser; set by the application. */
    std::function<juce::String()> getForumAddress;

    /** The start-up step: the silent update check when enabled, then the device scan. */
    void initOnStartup();
    /** Shows the last failed port check in a box titled "Checking device error". While a message box is
        up it waits until no box is, and then shows the log as it is by then. */
    void showScanLog();
    /** Closes the device and scans at once; tells the user when nothing was found. */
    void rescanDevices();
    /** Shows the editor view of the device (kind 4), or the welcome view without one. */
    void showDeviceView (const std::shared_ptr<PlimDevice>& device);
    /** Closes the tuner, tap-tempo and rhythm pop-ups of the active device that are open. */
    void closeDevicePopups();
    /** The update check with the device scan held off while it runs; a manual check also reports
        that the program is up to date. */
    void checkForUpdates (bool manual) override;
    /** Opens the editor guide unless it was turned off or already shown in this run; otherwise calls
        the callback (when given) at once. */
    void showQuickStartOnce (std::function<void()> callback);
    /** Opens the online guide unless it was turned off or already shown in this run. */
    void showOnlineGuideOnce();
    /** Stores a patch downloaded from the forum into the cell the user chose (command 10038). */
    void installDownloadedPatch();
    /** Opens or closes the drums pop-up, pointing at the chain's rhythm block (command 10044). */
    void toggleRhythm();

    /** The checks made once per run, when the editor view of the first opened pedal is on screen:
        pending effect-module updates, else the quick start, else the backup reminder. */
    void viewShown() override;

    void currentDeviceChanged() override;
    /** Signs the forum user out and brings back the welcome view. */
    void deviceClosed() override;

    /** The device of the editor view that is (or is becoming) current; none otherwise. */
    std::shared_ptr<PlimDevice> getActiveDevice() const;
    /** True while the editor view of the active device is the shown view. */
    bool isDeviceEditorShown() const;
    /** The shown view when it is a pedal's editor view, else none. */
    cmn::EditorViewBase* getShownEditorView() const;
    /** Whether the current editor view shows its patch editors (mode 0) or the online browser (1). */
    bool isEditorMode() const;
    bool isOnlineMode() const;

    /** May the shown editor be left for another device? True without an open, connected device
        or while another view is shown; otherwise the editor view answers (it may ask the user
        about unsaved changes). */
    bool canLeaveEditor();

    /** The editor view of the open pedal, also while the lobby covers it; none without one. */
    PlimEditorManager* getPedalEditor() const;
    /** The pedal's editor view while it is the shown view; none otherwise. */
    PlimEditorManager* getShownPedalEditor() const;

    /** Opens the cell chooser of "Save a current effects set as a preset". */
    void saveEffectsSetAsPreset();
    /** The cell chooser's answer: a chosen cell receives the edited effects set. */
    void userChooseByCellSelector (int cell, int requestCode) override;
    /** The open cell chooser of saveEffectsSetAsPreset, if any. */
    PlimCellSelector* getCellChooser() const { return cellChooser.getComponent(); }

    /** True while an animated view switch runs. */
    bool isViewTransitionRunning() const noexcept { return isSwitchingViews(); }

    /** The client's own change messages (view changes). */
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return changes; }

    void versionCheckFinished (cmn::LatestVersionChecker& checker) override;
    void versionCheckOverdue (cmn::LatestVersionChecker& checker) override;

private:
    void timerCallback() override;
    void performDeviceCommand (juce::CommandID id);
    void performBrowserCommand (juce::CommandID id);
    void selectNeighbourCell (bool next);
    void createBackup();
    void ejectDevice();
    void importPatch();
    void exportPatch();
    void openOnlineBrowserView();
    void showForum();
    void askForBackup();
    void endUpdateHold();
    PlimEditorViewCommands* getShownEditorCommands() const;
    static std::shared_ptr<PlimDevice> getDeviceOf (const cmn::EditorViewBase* view);
    /** True when the view's last question was overtaken by the pedal's own choice of patch. */
    static bool wasOvertaken (const cmn::EditorViewBase* view);

    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;
    bool performEditorCommand (juce::CommandID command);

    std::shared_ptr<cmn::DocBase> activeDocument;
    juce::ChangeBroadcaster changes;
    bool keyMappingsListened = false;
    bool holdingScanForUpdate = false;
    bool scanLogWaiting = false;
    juce::Component::SafePointer<PlimCellSelector> cellChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimClientWnd)
};
