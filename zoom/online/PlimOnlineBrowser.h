#pragma once

#include "zoom/editors/PlimCellSelector.h"
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimOnlineToolbar.h"
#include "zoom/online/PlimWebView.h"

#include "cmn/core/DelayedCall.h"
#include "cmn/ui/AppButtons.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlimDevice;
class PlimPresetInfo;
class PlimRawPresetData;

/** The online face of the editor view: the forum's pages in a web view, the online toolbar on top
    and the patch panel at the bottom. On a forum thread the browser downloads the patch attached to
    the thread's first post and offers it in the panel, where it can be tried on the pedal ("Sound
    check") or loaded into a cell ("Load to device").

    The browser keeps a copy of the pedal's current patch, taken when it opened and again at each
    sound check (of the cell the pedal shows then, the one whose edit buffer takes the tried patch); a
    tried patch is replaced by that copy whenever the browser changes state, before a cell is chosen,
    when the pedal changes to another patch, and when the browser goes, so a tried patch never
    outlives the page it came from.

    Everything runs on the message thread except the download, which runs on a thread of its own
    and hands its result back in a posted message tagged with its job; results of an older job are
    dropped. */
class PlimOnlineBrowser : public juce::Component,
                          public juce::ChangeListener,
                          public PlimCellSelector::Listener,
                          private PlimWebView::Client,
                          private PlimDeviceManager::Listener
{
public:
    /** Browser states. */
    enum State
    {
        noPatch = 0,
        pageLoading = 1,
        nothingToOffer = 2,
        checkingThread = 3,
        patchDownloaded = 4
    };

    class PatchPanel;

    PlimOnlineBrowser (PlimForumManager* forumClient, PlimDevice* device);
    ~PlimOnlineBrowser() override;

    /** Loads the forum's start page for the pedal's model, signed in without any credential in an
        address, and shows "nothing to offer". */
    void showStartPage();
    void goBack();
    void goForward();
    void refresh();
    /** Shows the web view again (after another view covered the editor) or hides it, 100 ms later. */
    void setWebBrowserVisible (bool shouldBeVisible);

    //==============================================================================
    // The device patch copy and the patch panel's actions.
    void saveDevicePatch();
    /** Writes a downloaded patch into the cell the pedal shows and its edit buffer, after copying that
        cell (a check still on is undone first). */
    void soundCheckPatch (const PlimPresetInfo& patch);
    /** Puts the pedal's own patch back into the tried cell after a sound check: through the edit buffer
        while that cell is shown, leaving another shown cell's edit buffer alone, and by storing the cell
        when the pedal left it at any moment of the check. */
    void restoreDevicePatch();
    /** The sound-check button's action: ends the check when the button showed "on" as it was pressed
        (shownOn), else tries the forum client's install patch; the button then shows the outcome. */
    void toggleSoundCheck (juce::Button* button, bool shownOn);
    /** Opens the cell chooser (request code 10038) for "Load to device" in a call-out at the button;
        without a device manager to build it from, a plain menu of the pedal's cells. */
    void chooseInstallCell (juce::Button* button);
    /** The chooser's answer: a cell, or -1 when it was cancelled. */
    void userChooseByCellSelector (int cell, int requestCode) override;
    /** The cell chooser while it is open. */
    PlimCellSelector* getCellChooser() const { return cellChooser.getComponent(); }

    //==============================================================================
    /** The number of a forum thread's address ("word" is "threads"), else -1. */
    static int getTopicId (const juce::String& url, const juce::String& word);
    /** True for an address of a forum thread or board page. */
    static bool isForumPage (const juce::String& url);

    void setState (int newState);
    int getState() const noexcept { return state; }
    int getThreadId() const noexcept { return threadId; }
    const std::shared_ptr<PlimPresetInfo>& getFoundPatch() const noexcept { return foundPatch; }
    bool isSoundCheckActive() const noexcept { return soundCheckActive; }
    int getBackupCell() const noexcept { return backupCell; }
    const juce::String& getShareId() const noexcept { return shareId; }
    const juce::String& getLastForumAddress() const noexcept { return lastForumAddress; }
    const juce::String& getErrorPageAddress() const noexcept { return errorPageAddress; }
    PatchPanel& getPatchPanel() noexcept { return *patchPanel; }
    PlimWebView* getWebView() const noexcept { return webView.get(); }
    PlimOnlineToolbar* getToolbar() const noexcept { return toolbar.get(); }
    /** True while a download runs (its result not yet handed back). */
    bool isDownloading() const noexcept { return currentJob != nullptr; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::ComponentAnimator& getPanelAnimator() noexcept { return panelAnimator; }

    /** The command the panel's choice posts and the chooser's request code. */
    static constexpr int installCommand = 10038;

private:
    struct DownloadJob;
    class DownloadPatchThread;

    /** Runs the function once after the delay (ms) unless the browser is gone by then: the pending call
        belongs to the browser and goes with it. */
    void callAfter (int ms, std::function<void()> function);

    /** The pedal changed to another patch, or left the tried one and came back: a tried patch goes back
        first. */
    void currentCellChanged() override;
    /** Copies the cell the device shows (under its lock) as the backup. */
    void copyShownCell (PlimDevice& d);
    /** True when the device's current cell changed at any moment since the sound check began. */
    bool wasCheckedCellLeft (const PlimDevice& d) const;

    bool pageAboutToLoad (const juce::String& url) override;
    void pageFinishedLoading (const juce::String& url) override;
    bool pageLoadHadNetworkError (const juce::String& errorInfo) override;
    void newWindowAttemptingToLoad (const juce::String& url) override;

    void setFoundPatch (const juce::String& text, std::shared_ptr<PlimPresetInfo> patch);
    void startDownload();
    /** Starts a job's worker once no sign-in is in flight, unless the job was dropped meanwhile. */
    void launchDownload (const std::shared_ptr<DownloadJob>& job);
    void cancelDownload();
    void downloadFinished (const std::shared_ptr<DownloadJob>& job);
    void showOfflinePage();
    bool hasMovedPastSignInPage (const juce::String& url) const;
    void removeSignInPage();
    void showWaitCursor (bool shouldShow);
    std::shared_ptr<PlimDevice> lockDevice() const;
    void showBuiltInCellMenu (juce::Component& anchor);

    PlimForumManager* forumClient;
    PlimDeviceManager* deviceManager = nullptr;
    juce::WeakReference<PlimDevice> device;
    std::unique_ptr<PlimOnlineToolbar> toolbar;
    std::shared_ptr<PlimPresetInfo> foundPatch;
    std::unique_ptr<PatchPanel> patchPanel;
    juce::ComponentAnimator panelAnimator;
    int state = noPatch;
    juce::String shareId;
    int threadId = -1;
    bool backupValid = false;
    bool soundCheckActive = false;
    int backupCell = -1;
    /** The device's count of cell changes when the sound check began. */
    juce::uint32 checkCellChanges = 0;
    std::shared_ptr<PlimRawPresetData> backupData;
    juce::String backupDescription;
    juce::String downloadedTitle;
    std::vector<std::shared_ptr<PlimPresetInfo>> downloadedPatches;
    std::unique_ptr<PlimWebView> webView;
    bool topicPromptFlag = false;
    juce::String lastForumAddress;
    juce::String errorPageAddress;
    juce::File errorPageFile, signInPageFile;
    bool waitCursorShown = false;
    std::shared_ptr<DownloadJob> currentJob;
    int jobCounter = 0;
    std::vector<std::unique_ptr<cmn::DelayedCall>> delayedCalls;
    juce::Component::SafePointer<PlimCellSelector> cellChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimOnlineBrowser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimOnlineBrowser)
};

/** The strip at the bottom of the browser that offers a downloaded patch: its title, "Sound check"
    and "Load to device", folding to its header or to nothing when no patch is offered. */
class PlimOnlineBrowser::PatchPanel : public juce::Component, public juce::Button::Listener
{
public:
    explicit PatchPanel (PlimOnlineBrowser& owner);
    ~PatchPanel() override;

    /** Shows the text, with "Patch:  " before it when a patch is found; opens the panel when one is. */
    void setPatch (const juce::String& text, bool found);
    void setExpanded (bool shouldBeExpanded);
    /** The height the panel wants: expanded, header only, or 0 without a patch. */
    int getWantedHeight() const noexcept;

    bool isExpanded() const noexcept { return expanded; }
    bool hasPatch() const noexcept { return patchShown; }
    const juce::String& getCaption() const noexcept { return caption; }
    int getHeaderHeight() const noexcept { return headerHeight; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

    /** An icon of the panel's header, drawn light whatever the theme: the header is always dark. */
    class HeaderIconButton : public cmn::SvgDrawableButton
    {
    public:
        explicit HeaderIconButton (int svgResourceId);
        void setSvgImage (int svgResourceId) override;
    };

    juce::TextButton soundCheckButton{ "Sound check" };
    cmn::PopupMenuButton loadButton{ "Load to device" };
    HeaderIconButton expandButton, collapseButton;

private:
    PlimOnlineBrowser& browser;
    int headerHeight, margin, buttonGap, buttonHeight, buttonWidth;
    std::unique_ptr<juce::Drawable> icon;
    juce::String caption;
    bool patchShown = false;
    bool expanded = false;
    /** The sound-check button's toggle as the player pressed it, kept until that press's click. */
    std::optional<bool> soundCheckShownOnAtPress;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PatchPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchPanel)
};
