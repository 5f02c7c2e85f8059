#pragma once

#include "cmn/app/ClientWndBase.h"
#include "zoom/device/PlimDeviceManager.h"

#include <memory>

class PlimHrdwDeviceManager;

/** The product's client window: the command table and the views of the connected pedal. */
class PlimClientWnd : public cmn::ClientWndBase, public PlimDeviceManager::Listener, private juce::Timer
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

    /** Answers whether a copied patch waits to be pasted; set by the application. */
    std::function<bool()> clipboardHoldsPatch;
    /** Sign in and share the current patch, sign in and open the online browser: set by the
        application, which owns the forum client. */
    std::function<void()> sharePatchOnline, openOnlineBrowser;

    /** The start-up step: the silent update check when enabled, then the device scan. */
    void initOnStartup();
    /** Shows the last failed port check in a box titled "Checking device error". */
    void showScanLog();
    /** Closes the device and scans at once; tells the user when nothing was found. */
    void rescanDevices();
    /** Shows the editor view of the device (kind 4), or the welcome view without one. */
    void showDeviceView (const std::shared_ptr<PlimDevice>& device);

    void currentDeviceChanged() override;
    void deviceClosed() override;

    /** May the shown editor be left for another device? True without an open, connected device
        or while another view is shown; otherwise the editor view answers (it may ask the user
        about unsaved changes). */
    bool canLeaveEditor();

    /** True while an animated view switch runs. */
    bool isViewTransitionRunning() const noexcept { return isSwitchingViews(); }

    /** The client's own change messages (view changes). */
    juce::ChangeBroadcaster& getChangeBroadcaster() noexcept { return changes; }

private:
    void timerCallback() override;

    std::shared_ptr<PlimHrdwDeviceManager> deviceManager;
    std::shared_ptr<cmn::DocBase> activeDocument;
    juce::ChangeBroadcaster changes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimClientWnd)
};
