#pragma once

#include <juce_events/juce_events.h>

#include "cmn/core/WebRequest.h"

#include <memory>

namespace cmn
{
class LatestVersionDownloader;
class Version;

/** Asks the maker's site whether a newer version exists. A worker thread first checks that the
    internet can be reached, then fetches the version document (a small JSON object with one
    member per operating system); the outcome is handed to the message thread once, where it is
    evaluated and the listeners are told. The message thread never waits for the network. */
class LatestVersionChecker : private juce::Thread, private juce::Timer
{
public:
    /** Told on the message thread when a check has ended. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The check ended: offline, failed, up to date or with a newer version. */
        virtual void versionCheckFinished (LatestVersionChecker& checker) = 0;
        /** The answer has not come within answerTimeMs of the request being sent. */
        virtual void versionCheckOverdue (LatestVersionChecker&) {}
    };

    /** A newer version named by a version document. */
    struct Offer
    {
        bool newer = false;
        int major = 0, minor = 0, build = 0;
        juce::String url, notes;
        juce::int64 size = 0;
    };

    /** Time the request is given before its answer no longer counts for this check. */
    static constexpr int answerTimeMs = 3000;
    /** Longest version document read; a longer one counts as malformed. */
    static constexpr int maxDocumentBytes = 256 * 1024;

    explicit LatestVersionChecker (const juce::String& versionUrl);
    /** Cancels a running request and returns quickly; a posted outcome is then dropped. */
    ~LatestVersionChecker() override;

    /** Starts a check; false (nothing started) while one is running. Message thread. */
    bool startCheck();
    bool isChecking() const noexcept { return checking; }

    /** Listeners are told once, last registered first, when a check ends, and then forgotten. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::String& getVersionUrl() const noexcept { return versionUrl; }
    /** The last check found no reachable internet site. */
    bool wasOffline() const noexcept { return offline; }
    /** The request of the last check ended. */
    bool isFinished() const noexcept { return finished; }
    /** The last check's answer came within answerTimeMs. */
    bool answeredInTime() const noexcept { return inTime; }
    bool isNewerAvailable() const noexcept { return offer.newer; }
    int getStatusCode() const noexcept { return statusCode; }
    const juce::var& getDocument() const noexcept { return document; }
    const Offer& getOffer() const noexcept { return offer; }

    /** Replaces the downloader by a new one for the offered version and launches it. */
    void startDownload();
    LatestVersionDownloader* getDownloader() const noexcept { return downloader.get(); }

    //==============================================================================
    /** Parses a version document: a JSON object, or void when the body is not UTF-8, is nested
        too deeply, or is not a JSON object. */
    static juce::var parseDocument (const void* data, size_t size);

    /** The offer a document makes to the running version on the named operating system. */
    static Offer evaluate (const juce::var& document, int status, const juce::String& systemName, int runningMajor,
                           int runningMinor, int runningBuild);

    /** "Linux" here ("Windows" and "OSX" elsewhere). */
    static juce::String getOperatingSystemName();

private:
    struct Outcome
    {
        bool online = false, finished = false;
        int status = -1;
        juce::var document;
    };

    void run() override;
    void timerCallback() override;
    void fetchStarted (int checkId);
    void handOver (int checkId, Outcome outcome);
    void tellListeners (bool finishedCheck);
    bool probe (const juce::StringArray& hosts);

    const juce::String versionUrl;
    juce::StringArray probeHosts;
    // Handed to the worker under the lock before it starts.
    std::unique_ptr<WebRequest> request;
    juce::CriticalSection requestLock;
    juce::WeakReference<LatestVersionChecker> workerSelf;

    // Read and written on the message thread only.
    int checkId = 0;
    bool checking = false, offline = false, finished = false, inTime = false, overdue = false;
    int statusCode = -1;
    juce::var document;
    Offer offer;
    juce::Array<Listener*> listeners;
    std::unique_ptr<LatestVersionDownloader> downloader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LatestVersionChecker)
    JUCE_DECLARE_NON_COPYABLE (LatestVersionChecker)
};
} // namespace cmn
