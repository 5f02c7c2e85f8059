#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "cmn/core/WebRequest.h"

#include <functional>

namespace cmn
{
class LatestVersionChecker;

/** Downloads the new version's installer behind a modal progress window ("Downloading New
    Version", with a cancel button) into a private folder, then shows that folder. The file is
    only saved: nothing downloaded is ever started. The address must be https (plain http only
    to this machine), the body may not exceed a size limit, and a failed or cancelled download
    leaves no file behind. */
class LatestVersionDownloader : public juce::ThreadWithProgressWindow, private juce::Thread::Listener
{
public:
    struct Job
    {
        /** The installer's address. */
        juce::String address;
        /** Size the version document announced; below 1 the progress shows the bytes received. */
        juce::int64 announcedSize = 0;
        /** Where the file is saved; empty means getDefaultFolder(). */
        juce::File folder;
        /** Largest body accepted. */
        juce::int64 sizeLimit = defaultSizeLimit;
    };

    static constexpr juce::int64 defaultSizeLimit = (juce::int64)1024 * 1024 * 1024;

    /** The download of the checker's offered version. */
    explicit LatestVersionDownloader (const LatestVersionChecker& checker);
    explicit LatestVersionDownloader (Job job);
    ~LatestVersionDownloader() override;

    /** The user's private downloads folder of the product. */
    static juce::File getDefaultFolder();
    /** The product name followed by the running major and minor numbers ("Kestrum Zoom43"). */
    static juce::String getBaseName();
    /** The text after the last "." of the last "/"-separated part of the address's path;
        "msi" when that part has no dot. */
    static juce::String getExtension (const juce::String& address);

    const juce::String& getError() const noexcept { return error; }
    const juce::File& getSavedFile() const noexcept { return savedFile; }
    /** Every status text shown, in order. */
    juce::StringArray getStatusHistory() const;
    bool isComplete() const noexcept { return complete; }

    /** Called on the message thread once the download ended and its outcome was shown. */
    std::function<void()> onComplete;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    void exitSignalSent() override;
    void showStatus (const juce::String& text);
    bool download();

    Job job;
    WebRequest request;
    juce::String error;
    juce::File savedFile;
    bool complete = false;
    mutable juce::CriticalSection historyLock;
    juce::StringArray history;
};
} // namespace cmn
