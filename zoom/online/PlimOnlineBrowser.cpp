#include "zoom/online/PlimOnlineBrowser.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/shared/PlimDrawUtils.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/online/PlimAttachmentInfo.h"
#include "zoom/online/PlimForumRequest.h"
#include "zoom/online/PlimPrivateTempFolder.h"
#include "zoom/views/CommandIDs.h"

namespace
{
/** Text made safe inside an HTML attribute value or element. */
juce::String escapeHtml (const juce::String& text)
{
    return text.replace ("&", "&amp;")
        .replace ("<", "&lt;")
        .replace (">", "&gt;")
        .replace ("\"", "&quot;")
        .replace ("'", "&#39;");
}

bool isWebAddress (const juce::String& url)
{
    return url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://");
}

juce::String fileAddress (const juce::File& file) { return juce::URL (file).toString (false); }
} // namespace

//==============================================================================
/** One download: what the worker needs, copied on the message thread, and what it found. The worker
    writes the results; the message thread reads them only after the job's completion message. */
struct PlimOnlineBrowser::DownloadJob
{
    int id = 0;
    int threadNumber = -1;
    PlimForumManager::RequestContext context;

    juce::String error, title;
    std::vector<std::shared_ptr<PlimAttachmentInfo>> attachments;
    PlimForumManager::SignIn signIn;
    /** The forum client's record of the download's sign-in. */
    std::shared_ptr<PlimForumManager::SignInInFlight> inFlight;
};

/** The worker of one download job. It is never joined on the message thread: a browser that no
    longer wants its result asks it to stop and hands it to the reaper, which deletes it once it has
    ended. */
class PlimOnlineBrowser::DownloadPatchThread : public juce::Thread
{
public:
    DownloadPatchThread (std::shared_ptr<DownloadJob> j, juce::WeakReference<PlimOnlineBrowser> b,
                         juce::WeakReference<PlimForumManager> f)
        : juce::Thread ("Download patch thread"),
          job (std::move (j)),
          browser (std::move (b)),
          forum (std::move (f))
    {
    }

    // A renewal already sent is let finish (it ends within the request time-out), so the thread is
    // given longer than that before it would be killed.
    ~DownloadPatchThread() override { stopThread (PlimForumManager::tokenRequestLimitMs); }

    void run() override
    {
        // The sign-in goes back as soon as it has ended, even from a download nobody wants any more:
        // the renewal at the service has made the refresh token held before useless, and what waits
        // for it need not wait for the rest of the download.
        auto handOver = [inFlight = job->inFlight, weakForum = forum] (const PlimForumManager::SignIn& signIn)
        {
            inFlight->finish (signIn);
            juce::MessageManager::callAsync (
                [inFlight, weakForum]
                {
                    if (auto* f = weakForum.get())
                        f->signInFinished (inFlight);
                });
        };

        job->error = PlimForumManager::downloadPatch (this, job->context, job->threadNumber, job->title,
                                                      job->attachments, job->signIn, handOver);

        juce::MessageManager::callAsync (
            [weakBrowser = browser, finished = job, stopped = threadShouldExit()]
            {
                if (auto* b = weakBrowser.get(); b != nullptr && ! stopped)
                    b->downloadFinished (finished);
            });
    }

private:
    std::shared_ptr<DownloadJob> job;
    juce::WeakReference<PlimOnlineBrowser> browser;
    juce::WeakReference<PlimForumManager> forum;
};

namespace
{
/** Owns the download threads that a browser started: asks a job's thread to stop when the browser
    no longer wants its result, and deletes threads once they have ended, looking every 200 ms on the
    message thread. Only at shut-down does it wait for threads still running. */
class DownloadReaper : public juce::DeletedAtShutdown, private juce::Timer
{
public:
    ~DownloadReaper() override
    {
        for (auto& entry : entries)
            entry.thread->signalThreadShouldExit();
        entries.clear();
        clearSingletonInstance();
    }

    void adopt (std::unique_ptr<juce::Thread> thread, const void* job)
    {
        entries.push_back ({ std::move (thread), job });
        startTimer (200);
    }

    void stopJob (const void* job)
    {
        for (auto& entry : entries)
            if (entry.job == job)
                entry.thread->signalThreadShouldExit();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DownloadReaper)

private:
    struct Entry
    {
        std::unique_ptr<juce::Thread> thread;
        const void* job;
    };

    void timerCallback() override
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [] (const Entry& e) { return ! e.thread->isThreadRunning(); }),
                       entries.end());

        if (entries.empty())
            stopTimer();
    }

    std::vector<Entry> entries;
};

JUCE_IMPLEMENT_SINGLETON (DownloadReaper)

std::unique_ptr<PlimPrivateTempFolder>& pageFolder()
{
    static std::unique_ptr<PlimPrivateTempFolder> folder;
    return folder;
}
} // namespace

//==============================================================================
PlimOnlineBrowser::PlimOnlineBrowser (PlimForumManager* client, PlimDevice* d)
    : forumClient (client),
      device (d)
{
    if (auto* manager = client != nullptr ? client->getDeviceManager() : nullptr)
        toolbar = std::make_unique<PlimOnlineToolbar> (*manager);

    setOpaque (true);

    if (toolbar != nullptr)
        addAndMakeVisible (*toolbar);

    patchPanel = std::make_unique<PatchPanel> (*this);
    addAndMakeVisible (*patchPanel);
    panelAnimator.addChangeListener (this);

    saveDevicePatch();

    deviceManager = client != nullptr ? client->getDeviceManager() : nullptr;
    if (deviceManager != nullptr)
        deviceManager->addListener (this);

    // The web view keeps its cookies to itself: nothing of the desktop's browsers needs clearing.
    webView = PlimWebView::create (*this);
    webView->setSize (10, 10);
    addAndMakeVisible (*webView);

    showStartPage();

    juce::WeakReference<PlimOnlineBrowser> weak (this);
    callAfter (500,
               [weak]
               {
                   if (auto* b = weak.get())
                   {
                       b->webView->setSize (10, 10);
                       b->resized();
                   }
               });
    callAfter (750,
               [weak]
               {
                   if (weak != nullptr)
                       if (auto* services = cmn::AppServices::get())
                           services->postCommand (CommandIDs::showOnlineGuide);
               });
}

void PlimOnlineBrowser::callAfter (int ms, std::function<void()> function)
{
    // The calls made earlier and done are let go (the one running now, if any, included).
    delayedCalls.erase (std::remove_if (delayedCalls.begin(), delayedCalls.end(),
                                        [] (const std::unique_ptr<cmn::DelayedCall>& c) { return ! c->isPending(); }),
                        delayedCalls.end());
    delayedCalls.push_back (std::make_unique<cmn::DelayedCall> (std::move (function)));
    delayedCalls.back()->start (ms);
}

PlimOnlineBrowser::~PlimOnlineBrowser()
{
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);

    restoreDevicePatch();

    // A chooser still open would offer the cells of a pedal nobody installs into any more.
    if (auto* chooser = cellChooser.getComponent())
        if (auto* callOut = chooser->findParentComponentOfClass<cmn::CallOutDialog>())
            callOut->dismiss();

    panelAnimator.removeChangeListener (this);
    panelAnimator.cancelAllAnimations (false);
    masterReference.clear();
    cancelDownload();
    showWaitCursor (false);
    PlimWebView::deleteLater (std::move (webView));
    removeSignInPage();

    if (errorPageFile != juce::File())
        errorPageFile.deleteFile();
}

std::shared_ptr<PlimDevice> PlimOnlineBrowser::lockDevice() const
{
    auto* manager = forumClient != nullptr ? forumClient->getDeviceManager() : nullptr;
    auto current = manager != nullptr ? manager->getDevice() : nullptr;
    return current != nullptr && current.get() == device.get() ? current : nullptr;
}

//==============================================================================
void PlimOnlineBrowser::showStartPage()
{
    removeSignInPage();
    const auto startPage = PlimForumManager::getBrowserUrl (shareId.getIntValue());
    const auto token = forumClient != nullptr ? forumClient->getAccessToken() : juce::String();

    // The forum signs the page in from a form posted by a local page of ours: the token travels in
    // the request's body, never in an address. The page is readable by the user only and goes as
    // soon as the web view has moved on.
    if (token.isNotEmpty())
    {
        if (pageFolder() == nullptr || pageFolder()->get() == juce::File())
            pageFolder() = std::make_unique<PlimPrivateTempFolder> ("kestrum-browser");

        const auto file = pageFolder()->get().getNonexistentChildFile ("sign-in", ".html", false);
        const auto action = PlimForumManager::getForumUrl() + "browser.php";
        const juce::String page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head>\n"
                                  "<body onload=\"document.forms[0].submit()\">\n<form method=\"post\" action=\"" +
                                  escapeHtml (action) + "\">\n<input type=\"hidden\" name=\"token\" value=\"" +
                                  escapeHtml (token) + "\">\n<input type=\"hidden\" name=\"share_id\" value=\"" +
                                  escapeHtml (shareId) + "\">\n</form>\n</body></html>\n";

        if (pageFolder()->get() != juce::File() && PlimPrivateTempFolder::writePrivateFile (file, page))
        {
            signInPageFile = file;
            webView->goToURL (fileAddress (file));
            setState (nothingToOffer);
            return;
        }
    }

    webView->goToURL (startPage);
    setState (nothingToOffer);
}

bool PlimOnlineBrowser::hasMovedPastSignInPage (const juce::String& url) const
{
    // The engine's own empty page ("about:blank") comes and goes while the sign-in page is still
    // on its way: only another real page means the sign-in page has done its work.
    return signInPageFile != juce::File() && url != fileAddress (signInPageFile) && url.isNotEmpty() &&
           ! url.startsWithIgnoreCase ("about:");
}

void PlimOnlineBrowser::removeSignInPage()
{
    if (signInPageFile != juce::File())
        signInPageFile.deleteFile();

    signInPageFile = juce::File();
}

void PlimOnlineBrowser::goBack()
{
    juce::WeakReference<PlimOnlineBrowser> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            if (auto* b = weak.get())
                b->webView->goBack();
        });
}

void PlimOnlineBrowser::goForward()
{
    juce::WeakReference<PlimOnlineBrowser> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            if (auto* b = weak.get())
                b->webView->goForward();
        });
}

void PlimOnlineBrowser::refresh()
{
    juce::WeakReference<PlimOnlineBrowser> weak (this);
    juce::MessageManager::callAsync (
        [weak]
        {
            if (auto* b = weak.get())
                b->webView->refresh();
        });
}

void PlimOnlineBrowser::setWebBrowserVisible (bool shouldBeVisible)
{
    juce::WeakReference<PlimOnlineBrowser> weak (this);
    callAfter (100,
               [weak, shouldBeVisible]
               {
                   auto* b = weak.get();

                   if (b == nullptr)
                       return;

                   if (shouldBeVisible)
                   {
                       b->webView->setVisible (true);
                       b->toFront (false);
                       b->resized();
                   }
                   else
                   {
                       b->webView->setSize (1, 1);
                       b->webView->toBack();
                       b->webView->setVisible (false);
                   }
               });
}

//==============================================================================
bool PlimOnlineBrowser::isForumPage (const juce::String& url)
{
    return url.containsIgnoreCase ("/forums/threads/") || url.containsIgnoreCase ("/forums/forums/");
}

int PlimOnlineBrowser::getTopicId (const juce::String& url, const juce::String& word)
{
    // Only pages of the forum's own domains (or their sub-domains) count.
    if (! PlimForumManager::isForumAddress (url))
        return -1;

    juce::StringArray pieces;
    pieces.addTokens (juce::URL (url).getSubPath (false), "/", {});

    if (pieces.size() < 3 || ! pieces[0].equalsIgnoreCase (PlimForumManager::getForumsFolder()) ||
        ! pieces[1].equalsIgnoreCase (word))
        return -1;

    juce::StringArray parts;
    parts.addTokens (pieces[2], ".", {});

    if (parts.size() < 2 || parts[1].isEmpty())
        return -1;

    return parts[1].getIntValue();
}

bool PlimOnlineBrowser::pageAboutToLoad (const juce::String& url)
{
    showWaitCursor (true);

    if (hasMovedPastSignInPage (url))
        removeSignInPage();

    if (url.isEmpty() || ! isForumPage (url))
        return true;

    restoreDevicePatch();
    setState (pageLoading);
    lastForumAddress = url;
    return true;
}

void PlimOnlineBrowser::pageFinishedLoading (const juce::String& url)
{
    resized();
    showWaitCursor (false);

    if (hasMovedPastSignInPage (url))
        removeSignInPage();

    if (url.isEmpty() || ! isForumPage (url) || ! juce::URL::isProbablyAWebsiteURL (url) ||
        ! PlimForumManager::isForumAddress (url))
        return;

    const int topic = getTopicId (url, "threads");

    // Another page of the same thread (or a reload) keeps the state its loading set.
    if (topic == threadId)
        return;

    threadId = topic;
    setState (topic != -1 ? checkingThread : nothingToOffer);
}

bool PlimOnlineBrowser::pageLoadHadNetworkError (const juce::String&)
{
    showWaitCursor (false);
    showOfflinePage();
    return false;
}

void PlimOnlineBrowser::newWindowAttemptingToLoad (const juce::String& url)
{
    // Never a window inside the program: a forum page opens in the desktop's browser, anything
    // else not at all.
    PlimForumManager::openForumPage (url);
}

void PlimOnlineBrowser::showOfflinePage()
{
    auto text = cmn::BinResManager::getString (PlimResources::offlinePage);
    const auto target = isWebAddress (lastForumAddress) ? lastForumAddress : juce::String();
    text = text.replace (PlimResources::offlineUrlPlaceholder, escapeHtml (target));

    if (pageFolder() == nullptr || pageFolder()->get() == juce::File())
        pageFolder() = std::make_unique<PlimPrivateTempFolder> ("kestrum-browser");

    // Each page gets a name of its own; the one shown before goes.
    const auto previous = errorPageFile;
    errorPageFile = pageFolder()->get().getNonexistentChildFile ("offline", ".html", false);

    if (previous != juce::File())
        previous.deleteFile();

    if (pageFolder()->get() == juce::File() || ! PlimPrivateTempFolder::writePrivateFile (errorPageFile, text))
    {
        errorPageFile = juce::File();
        return;
    }

    errorPageAddress = fileAddress (errorPageFile);
    webView->goToURL (errorPageAddress);
}

void PlimOnlineBrowser::showWaitCursor (bool shouldShow)
{
    if (shouldShow == waitCursorShown)
        return;

    waitCursorShown = shouldShow;

    if (shouldShow)
        juce::MouseCursor::showWaitCursor();
    else
        juce::MouseCursor::hideWaitCursor();
}

//==============================================================================
void PlimOnlineBrowser::setState (int newState)
{
    cancelDownload();
    state = newState;
    restoreDevicePatch();

    switch (newState)
    {
    case noPatch:
        if (forumClient != nullptr)
            forumClient->setInstallPatch (nullptr);
        setFoundPatch ({}, nullptr);
        break;

    case pageLoading:
        if (forumClient != nullptr)
            forumClient->setInstallPatch (nullptr);
        setFoundPatch ("Loading...", nullptr);
        break;

    case nothingToOffer:
        if (forumClient != nullptr)
            forumClient->setInstallPatch (nullptr);
        setFoundPatch (topicPromptFlag ? "Please select the appropriate topic"
                                       : "No compatible patches were found on the current page",
                       nullptr);
        topicPromptFlag = false;
        break;

    case checkingThread:
        if (forumClient != nullptr)
            forumClient->setInstallPatch (nullptr);
        startDownload();
        setFoundPatch ("Checking for a patch...", nullptr);
        break;

    case patchDownloaded:
        if (! downloadedPatches.empty())
        {
            auto first = downloadedPatches.front();

            if (forumClient != nullptr)
                forumClient->setInstallPatch (first);

            setFoundPatch (downloadedTitle.isNotEmpty() ? downloadedTitle : first->getName(), first);
        }
        else
            setFoundPatch ({}, nullptr);
        break;

    default:
        break;
    }
}

void PlimOnlineBrowser::setFoundPatch (const juce::String& text, std::shared_ptr<PlimPresetInfo> patch)
{
    foundPatch = std::move (patch);
    patchPanel->setPatch (text, foundPatch != nullptr);
}

void PlimOnlineBrowser::startDownload()
{
    downloadedPatches.clear();
    downloadedTitle.clear();

    auto current = lockDevice();

    if (current == nullptr || forumClient == nullptr)
        return;

    auto job = std::make_shared<DownloadJob>();
    job->id = ++jobCounter;
    job->threadNumber = threadId;
    currentJob = job;

    // A renewal still on its way (a download that was left) makes the held refresh token worthless:
    // this download signs in with the renewal's result.
    juce::WeakReference<PlimOnlineBrowser> weak (this);
    forumClient->whenSignInsSettled (
        [weak, job]
        {
            if (auto* b = weak.get())
                b->launchDownload (job);
        });
}

void PlimOnlineBrowser::launchDownload (const std::shared_ptr<DownloadJob>& job)
{
    if (job != currentJob || forumClient == nullptr)
        return;

    auto current = lockDevice();
    job->context = forumClient->makeRequestContext();

    if (current == nullptr || job->context.device != current)
    {
        currentJob = nullptr;
        return;
    }

    auto thread = std::make_unique<DownloadPatchThread> (job, juce::WeakReference<PlimOnlineBrowser> (this),
                                                         juce::WeakReference<PlimForumManager> (forumClient));
    job->inFlight = forumClient->signInStarted();

    if (! thread->startThread())
    {
        currentJob = nullptr;
        forumClient->signInFinished (job->inFlight);
        return;
    }

    DownloadReaper::getInstance()->adopt (std::move (thread), job.get());
}

void PlimOnlineBrowser::cancelDownload()
{
    // The job's thread sees its stop flag through the reaper; its result, should it still come,
    // no longer matches the current job and is dropped (only its sign-in is kept).
    if (currentJob != nullptr)
        DownloadReaper::getInstance()->stopJob (currentJob.get());

    currentJob = nullptr;
}

void PlimOnlineBrowser::downloadFinished (const std::shared_ptr<DownloadJob>& job)
{
    if (job == nullptr || job != currentJob)
        return;

    currentJob = nullptr;
    downloadedPatches.clear();
    downloadedTitle.clear();
    auto error = job->error;

    if (error.isEmpty() && job->attachments.empty())
        error = "No attachment";

    if (error.isEmpty())
    {
        auto current = lockDevice();
        auto fileManager = current != nullptr ? current->getFileManager() : nullptr;

        if (fileManager == nullptr)
            error = "The device is gone";
        else
        {
            // The patch is read here, on the message thread and under the device lock, never on
            // the download thread.
            const auto& attachment = *job->attachments.front();
            juce::MemoryInputStream stream (attachment.getData(), false);
            const juce::ScopedLock sl (current->getLock());
            error = fileManager->readPatchFile (&stream, downloadedPatches, true, attachment.getFileName());

            if (error.isEmpty())
                downloadedTitle = job->title;
        }
    }

    if (error.isNotEmpty())
        downloadedPatches.clear();

    setState (error.isNotEmpty() || downloadedPatches.empty() ? nothingToOffer : patchDownloaded);
}

//==============================================================================
void PlimOnlineBrowser::saveDevicePatch()
{
    auto* d = device.get();

    if (d == nullptr)
        return;

    const juce::ScopedLock sl (d->getLock());

    if (! d->isConnected())
        return;

    shareId = juce::String (d->getModelNumber());
    copyShownCell (*d);
    backupValid = true;
}

void PlimOnlineBrowser::copyShownCell (PlimDevice& d)
{
    const juce::ScopedLock sl (d.getLock());
    backupCell = d.getCurrentCell();
    const auto& data = d.getCellData (backupCell);
    backupData = data != nullptr ? data->copy() : std::make_shared<PlimRawPresetData>();
    backupDescription = d.getPresetDescription (backupCell);
}

void PlimOnlineBrowser::soundCheckPatch (const PlimPresetInfo& patch)
{
    auto* d = device.get();

    // Only a browser that could copy the pedal's patch when it opened ever writes to the pedal.
    if (d == nullptr || ! backupValid || ! d->isConnected() || patch.getRawData() == nullptr)
        return;

    // A check still on is undone first, so that the copy below is of the pedal's own patch.
    if (soundCheckActive)
    {
        restoreDevicePatch();
        if (soundCheckActive)
            return;
    }

    const juce::ScopedLock sl (d->getLock());

    // The edit buffer belongs to the cell the pedal shows now, which may not be the one shown when the
    // browser opened: the copy that undoes this check is of that cell, so the check is always reversible.
    // The count is taken first: a change between the two then makes the undo store, never skip the store.
    checkCellChanges = d->getCellChangeCount();
    copyShownCell (*d);

    if ((unsigned int)backupCell >= (unsigned int)d->getNumCells() && backupCell != d->getExtraCellIndex())
        return;

    d->setCellData (backupCell, patch.getRawData()->copy());
    d->setPresetDescription (backupCell, patch.getDescription());
    d->loadPresetToEditBuffer (true, patch.getRawData()->copy());
    soundCheckActive = true;
}

void PlimOnlineBrowser::restoreDevicePatch()
{
    auto* d = device.get();

    if (d == nullptr || ! backupValid || ! soundCheckActive)
        return;

    bool storeTriedCell = false;
    {
        const juce::ScopedLock sl (d->getLock());

        // A pedal that is not there keeps the tried patch marked, so that a later restore tries again.
        if (! d->isConnected() || ! d->isCurrentCellValid())
            return;

        d->setCellData (backupCell, backupData->copy());
        d->setPresetDescription (backupCell, backupDescription);

        // While the tried cell is shown, its edit buffer takes the pedal's own patch back. After a patch
        // change on the pedal the edit buffer is another cell's and stays alone.
        if (d->getCurrentCell() == backupCell)
            d->loadPresetToEditBuffer (true, backupData->copy());

        // A pedal that left the tried cell at any moment, even one that is back on it by now, may have
        // written the tried patch into it as it left: the cell is stored as well.
        storeTriedCell = d->getCurrentCell() != backupCell || wasCheckedCellLeft (*d);

        soundCheckActive = false;
    }

    if (storeTriedCell)
        d->storePresetToCell (backupCell);
}

void PlimOnlineBrowser::currentCellChanged()
{
    auto* d = device.get();

    // A change and a change back before this call still left the tried cell.
    if (d == nullptr || ! soundCheckActive || (d->getCurrentCell() == backupCell && ! wasCheckedCellLeft (*d)))
        return;

    restoreDevicePatch();

    if (! soundCheckActive)
        patchPanel->soundCheckButton.setToggleState (false, juce::dontSendNotification);
}

bool PlimOnlineBrowser::wasCheckedCellLeft (const PlimDevice& d) const
{
    return d.getCellChangeCount() != checkCellChanges;
}

void PlimOnlineBrowser::toggleSoundCheck (juce::Button* button, bool shownOn)
{
    if (button == nullptr)
        return;

    bool on = false;

    // A check that a cell change ended after the press is not started again: the player asked for
    // it to end.
    if (shownOn)
        restoreDevicePatch();
    else if (auto patch = forumClient != nullptr ? forumClient->getInstallPatch() : nullptr)
    {
        soundCheckPatch (*patch);
        on = true;
    }

    button->setToggleState (on, juce::dontSendNotification);
}

void PlimOnlineBrowser::chooseInstallCell (juce::Button* button)
{
    if (button == nullptr)
        return;

    auto* manager = forumClient != nullptr ? forumClient->getDeviceManager() : nullptr;

    if (manager == nullptr || lockDevice() == nullptr)
    {
        showBuiltInCellMenu (*button);
        return;
    }

    auto chooser = std::make_unique<PlimCellSelector> (*manager, installCommand);
    chooser->addListener (this);
    cellChooser = chooser.get();
    cmn::CallOutDialog::launchModal ("Select a device cell to install patch", std::move (chooser),
                                     button->getScreenBounds());
}

void PlimOnlineBrowser::showBuiltInCellMenu (juce::Component& anchor)
{
    auto* d = device.get();

    if (d == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addSectionHeader ("Select a device cell to install patch");

    for (int cell = 0; cell < d->getNumCells(); ++cell)
        menu.addItem (cell + 1, d->getCellLabel (cell) + "  " + d->getPresetName (cell));

    juce::WeakReference<PlimOnlineBrowser> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor),
                        [weak] (int result)
                        {
                            if (auto* b = weak.get())
                                b->userChooseByCellSelector (result - 1, installCommand);
                        });
}

void PlimOnlineBrowser::userChooseByCellSelector (int cell, int)
{
    cellChooser = nullptr;
    patchPanel->loadButton.enablementChanged();

    if (cell < 0)
        return;

    restoreDevicePatch();

    if (forumClient != nullptr)
    {
        forumClient->setInstallCell (cell);
        forumClient->setInstallPatch (downloadedPatches.empty() ? nullptr : downloadedPatches.front());
    }

    if (auto* services = cmn::AppServices::get())
        services->postCommand (installCommand);
}

//==============================================================================
void PlimOnlineBrowser::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xfffafafa)); }

void PlimOnlineBrowser::resized()
{
    if (patchPanel == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    int top = 0;

    if (toolbar != nullptr && toolbar->isVisible())
    {
        top = juce::jmin (h, juce::roundToInt (2.6f * (float)cmn::getDefaultTheme().fontHeightUnit));
        toolbar->setBounds (0, 0, w, top);
    }

    // A running panel animation stops where it is; the browser is laid out for the panel's wanted
    // height at once.
    if (panelAnimator.isAnimating())
        panelAnimator.cancelAllAnimations (false);

    const int panelHeight = juce::jmin (patchPanel->getWantedHeight(), juce::jmax (h - top, 0));
    patchPanel->setBounds (0, h - panelHeight, w, panelHeight);

    if (webView != nullptr)
        webView->setBounds (0, top, w, juce::jmax (h - top - panelHeight, 0));
}

void PlimOnlineBrowser::childBoundsChanged (juce::Component* child)
{
    if (patchPanel == nullptr || child != patchPanel.get() || ! panelAnimator.isAnimating() || webView == nullptr)
        return;

    webView->setBounds (0, 0, getWidth(), getHeight() - juce::jmin (getHeight(), patchPanel->getHeight()));
}

void PlimOnlineBrowser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &panelAnimator && ! panelAnimator.isAnimating())
        resized();
}

//==============================================================================
PlimOnlineBrowser::PatchPanel::PatchPanel (PlimOnlineBrowser& owner)
    : expandButton (PlimResources::iconPanelExpand),
      collapseButton (PlimResources::iconPanelCollapse),
      browser (owner)
{
    const int h = cmn::getDefaultTheme().fontHeightUnit;
    const int row = juce::roundToInt (1.7f * (float)h);
    headerHeight = juce::roundToInt ((float)row * 1.25f);
    margin = juce::roundToInt ((float)row * 0.5f);
    buttonHeight = juce::roundToInt (1.8f * (float)h);
    buttonGap = 2 * buttonHeight;
    buttonWidth = 6 * buttonHeight;

    if (auto svg = cmn::BinResManager::getSvg (PlimResources::pictureOnlinePatch))
        icon = cmn::BinResManager::createDrawable (svg.get(), 1.0f);

    soundCheckButton.setTooltip ("Temporary load the patch to device memory for check sound");
    soundCheckButton.addListener (this);
    soundCheckButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (soundCheckButton);

    loadButton.setName ("Load to device");
    loadButton.setTooltip ("Load the patch to the device cell");
    loadButton.addListener (this);
    loadButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (loadButton);

    for (auto* b : { &expandButton, &collapseButton })
    {
        b->setIconOpacity (0.75f);
        b->addListener (this);
        addChildComponent (*b);
    }

    setPatch ({}, false);
}

PlimOnlineBrowser::PatchPanel::~PatchPanel() { masterReference.clear(); }

PlimOnlineBrowser::PatchPanel::HeaderIconButton::HeaderIconButton (int svgResourceId)
    : cmn::SvgDrawableButton (svgResourceId, 0.25f, juce::DrawableButton::ImageFitted, 1.0f)
{
    setSvgImage (svgResourceId);
}

void PlimOnlineBrowser::PatchPanel::HeaderIconButton::setSvgImage (int svgResourceId)
{
    cmn::SvgDrawableButton::setSvgImage (svgResourceId);

    if (const auto svg = cmn::BinResManager::getSvg (svgResourceId))
    {
        const auto colour = juce::Colour (0xfff0f0f0).withMultipliedAlpha (getIconOpacity());
        const auto picture = cmn::BinResManager::createRecolouredDrawable (svg.get(), colour);
        setImages (picture.get(), nullptr, nullptr, nullptr, picture.get());
    }
}

void PlimOnlineBrowser::PatchPanel::setPatch (const juce::String& text, bool found)
{
    patchShown = found;
    caption = found ? "Patch:  " + text : text;
    repaint();

    for (auto* b : { static_cast<juce::Button*> (&soundCheckButton), static_cast<juce::Button*> (&loadButton) })
    {
        b->setEnabled (found);
        b->setToggleState (false, juce::dontSendNotification);
    }

    setExpanded (found);
}

int PlimOnlineBrowser::PatchPanel::getWantedHeight() const noexcept
{
    if (! patchShown)
        return 0;

    return expanded ? headerHeight + 2 * margin + buttonHeight : headerHeight;
}

void PlimOnlineBrowser::PatchPanel::setExpanded (bool shouldBeExpanded)
{
    expanded = shouldBeExpanded;
    expandButton.setVisible (! expanded && patchShown);
    collapseButton.setVisible (expanded && patchShown);

    const int wanted = getWantedHeight();

    if (getHeight() == wanted)
        return;

    const int bw = browser.getWidth(), bh = browser.getHeight();
    const juce::Rectangle<int> target (0, bh - juce::jmin (bh, wanted), bw, juce::jmin (bh, wanted));
    browser.resized();
    browser.getPanelAnimator().animateComponent (this, target, 1.0f, 300, false, 12.0, 0.0);
}

void PlimOnlineBrowser::PatchPanel::mouseDown (const juce::MouseEvent&)
{
    if (patchShown && ! expanded)
        setExpanded (true);
}

void PlimOnlineBrowser::PatchPanel::mouseDoubleClick (const juce::MouseEvent&)
{
    if (patchShown)
        setExpanded (! expanded);
}

void PlimOnlineBrowser::PatchPanel::paint (juce::Graphics& g)
{
    auto& theme = cmn::getDefaultTheme();
    const int w = getWidth(), hp = getHeight();
    g.fillAll (juce::Colour (0xff2f3033));

    const int bw = w - 8 > 0 ? w - 8 : 0;
    const int bh = headerHeight - 8 > 0 ? headerHeight - 8 : 0;
    const juce::Rectangle<float> strip (4.0f, 4.0f, (float)bw, (float)bh);
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (strip, 4.0f);
    g.setColour (theme.outlineColour);
    g.drawRoundedRectangle (strip, 4.0f, 1.0f);

    if (caption.isEmpty())
        return;

    const juce::Rectangle<int> textArea (headerHeight, 0, juce::jmax (w - 2 * headerHeight, 0),
                                         juce::jmax (juce::jmin (hp, headerHeight), 0));
    const int tw = (int)std::ceil (theme.baseFont.getStringWidthFloat (caption));

    if (patchShown && icon != nullptr)
    {
        const int side = juce::jmax (textArea.getHeight() - 20, 0);

        if (side > 0)
        {
            const int x = (textArea.getWidth() - juce::jmin (textArea.getWidth(), tw + 12)) / 2 + headerHeight -
                          textArea.getHeight() + 10;
            PlimDrawUtils::drawDrawableFitted (g, icon.get(), { x, 10, side, side }, 1.0f);
        }
    }

    g.setFont (theme.baseFont);
    g.setColour (soundCheckButton.isEnabled() ? theme.accentColour : juce::Colour (0xfff0f0f0));
    g.drawText (caption, textArea, juce::Justification::centred, true);
}

void PlimOnlineBrowser::PatchPanel::resized()
{
    const int w = getWidth(), hp = getHeight();
    const int header = juce::jmin (hp, headerHeight);
    const int d = w - juce::jmin (w, 8);
    const int s = juce::jmin (d, header);
    const juce::Rectangle<int> corner (d - s + 6, 6, juce::jmax (s - 12, 0), juce::jmax (header - 12, 0));
    expandButton.setBounds (corner);
    collapseButton.setBounds (corner);

    const int y = header + juce::jmin (hp - header, margin);
    const int x1 = (w - 2 * buttonWidth - buttonGap) / 2;
    soundCheckButton.setBounds (x1, y, juce::jmin (buttonWidth, w - x1), buttonHeight);
    const int gap = juce::jmin (buttonGap, juce::jmax (w - soundCheckButton.getRight(), 0));
    const int x2 = soundCheckButton.getRight() + gap;
    loadButton.setBounds (x2, y, juce::jmin (buttonWidth, juce::jmax (w - x2, 0)), buttonHeight);
}

void PlimOnlineBrowser::PatchPanel::buttonClicked (juce::Button* button)
{
    if (button == &expandButton)
    {
        setExpanded (true);
        return;
    }

    if (button == &collapseButton)
    {
        setExpanded (false);
        return;
    }

    if (button != &soundCheckButton && button != &loadButton)
        return;

    // What the sound-check button showed when it was pressed decides the action, not what it shows
    // once the posted call runs: a cell change on the pedal may end the check in between.
    bool shownOn = false;
    if (button == &soundCheckButton)
    {
        shownOn = soundCheckShownOnAtPress.value_or (soundCheckButton.getToggleState());
        soundCheckShownOnAtPress.reset();
    }

    // The action runs after the click has been handled in full.
    juce::WeakReference<PatchPanel> weak (this);
    juce::MessageManager::callAsync (
        [weak, button, shownOn]
        {
            auto* panel = weak.get();

            if (panel == nullptr)
                return;

            button->repaint();

            if (button == &panel->soundCheckButton)
            {
                auto* client = panel->browser.forumClient;

                if (button->isVisible() && client != nullptr && client->getInstallPatch() != nullptr)
                    panel->browser.toggleSoundCheck (button, shownOn);
            }
            else
                panel->browser.chooseInstallCell (button);
        });
}

void PlimOnlineBrowser::PatchPanel::buttonStateChanged (juce::Button* button)
{
    // A mouse press, and the flash of a click made by other means, put the button down before its
    // click is sent.
    if (button == &soundCheckButton && button->getState() == juce::Button::buttonDown)
        soundCheckShownOnAtPress = soundCheckButton.getToggleState();
}
