/*
 * Checks for a newer version in two halves joined by posted messages. startCheck resets the state
 * on the message thread and starts the worker; run probes the hosts, fetches the document and
 * posts an Outcome. handOver turns that into an Offer and tells the listeners, after which
 * startDownload can act on it. The worker takes its inputs as copies under requestLock, which also
 * guards the current request, so the destructor can cancel it. Each check has its own id, and
 * messages carrying an older id are dropped.
 */
#include "cmn/app/LatestVersionChecker.h"

#include "cmn/app/LatestVersionDownloader.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/core/UntrustedJson.h"
#include "cmn/core/Version.h"

namespace cmn
{
namespace
{
    constexpr int connectTimeoutMs = 10000;
    constexpr int probeTimeoutMs = 2000;

    /** The integer of a version part's leading digits (0 when none), held at the int range. */
    int leadingNumber (const juce::String& part)
    {
        juce::int64 value = 0;

        // Stops at the first character that is not a digit, so "43b2" gives 43 and "b2" gives 0.
        for (auto c : part)
        {
            if (c < '0' || c > '9')
                break;

            // Clamping after each digit keeps the next multiplication by ten far inside the 64-bit
            // range, however long the digit run is.
            value = juce::jmin (value * 10 + (c - '0'), (juce::int64)std::numeric_limits<int>::max());
        }

        return (int)value;
    }

    /** The installer size of a document; 0 when absent, not a number, negative or absurd. */
    juce::int64 sizeOf (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
            return juce::jmax ((juce::int64)0, (juce::int64)value);

        // A number that was parsed as a double loses its fraction; NaN fails both comparisons and
        // gives 0.
        if (value.isDouble())
        {
            const double d = value;
            return d > 0.0 && d < 1.0e15 ? (juce::int64)d : 0;
        }

        return 0;
    }

    // Keeps empty parts, so "4..3" gives "4", "" and "3", and evaluate still counts three parts.
    juce::StringArray splitAtEveryDot (const juce::String& text)
    {
        juce::StringArray parts;
        int start = 0;

        for (int dot; (dot = text.indexOfChar (start, '.')) >= 0; start = dot + 1)
            parts.add (text.substring (start, dot));

        parts.add (text.substring (start));
        return parts;
    }
} // namespace

LatestVersionChecker::LatestVersionChecker (const juce::String& url)
    : juce::Thread ("VersionCheker"),
      versionUrl (url)
{
}

LatestVersionChecker::~LatestVersionChecker()
{
    listeners.clear();
    stopTimer();
    downloader.reset();
    // The order matters: the worker tests the exit flag under requestLock before it creates a
    // request. With the flag set first, it either sees the flag or has already stored a request
    // that the cancel below reaches.
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (requestLock);

        if (request != nullptr)
            request->cancel();
    }

    // The cancel interrupts the connection or read at once, so this wait is short.
    stopThread (2000);
}

bool LatestVersionChecker::startCheck()
{
    if (checking)
        return false;

    // The worker posts its outcome as its last step; let it finish returning.
    if (isThreadRunning() && ! waitForThreadToExit (1000))
        return false;

    // Makes messages still queued from an earlier check stale for fetchStarted and handOver.
    ++checkId;
    checking = true;
    overdue = false;
    offline = false;
    finished = false;
    offer = {};
    {
        const juce::ScopedLock sl (requestLock);
        probeHosts = OnlineUtils::getProbeHosts();
        // The weak reference is made here; the worker only copies it, and it is resolved only in
        // messages run on the message thread.
        workerSelf = this;
    }

    if (! startThread (juce::Thread::Priority::low))
    {
        // Allows a later attempt; the listeners are not told of a check that never started.
        checking = false;
        return false;
    }

    return true;
}

// The list holds plain pointers, so a listener that dies before the check ends must remove itself
// first.
void LatestVersionChecker::addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
void LatestVersionChecker::removeListener (Listener* listener) { listeners.removeAllInstancesOf (listener); }

// Tries the hosts in order until one opens; an empty list counts as offline.
bool LatestVersionChecker::probe (const juce::StringArray& hosts)
{
    for (auto& host : hosts)
    {
        WebRequest* probeRequest = nullptr;

        {
            const juce::ScopedLock sl (requestLock);

            if (threadShouldExit())
                return false;

            request = std::make_unique<WebRequest>();
            probeRequest = request.get();
        }

        // Opened outside the lock, so that the destructor can take it and cancel while this call
        // blocks. The pointer stays valid because only the worker replaces the request.
        if (probeRequest->open (host, probeTimeoutMs, 5, WebRequest::Addresses::any))
            return true;
    }

    return false;
}

void LatestVersionChecker::run()
{
    juce::WeakReference<LatestVersionChecker> self;
    int id = 0;
    juce::String url;
    juce::StringArray hosts;

    {
        // Set by startCheck before the thread started.
        const juce::ScopedLock sl (requestLock);
        self = workerSelf;
        id = checkId;
        url = versionUrl;
        hosts = probeHosts;
    }

    // Once the checker is deleted the weak reference yields null and the outcome is dropped.
    const auto post = [self, id] (Outcome outcome)
    {
        juce::MessageManager::callAsync (
            [self, id, outcome]() mutable
            {
                if (auto* checker = self.get())
                    checker->handOver (id, std::move (outcome));
            });
    };

    Outcome outcome;
    outcome.online = probe (hosts);

    if (threadShouldExit())
        return;

    if (! outcome.online)
    {
        post (outcome);
        return;
    }

    // Sent only after a successful probe, so the time spent probing does not count towards
    // answerTimeMs.
    juce::MessageManager::callAsync (
        [self, id]
        {
            if (auto* checker = self.get())
                checker->fetchStarted (id);
        });

    WebRequest* fetch = nullptr;

    {
        const juce::ScopedLock sl (requestLock);

        if (threadShouldExit())
            return;

        request = std::make_unique<WebRequest>();
        fetch = request.get();
    }

    if (fetch->open (url, connectTimeoutMs, 10))
    {
        outcome.status = fetch->getStatusCode();
        juce::MemoryBlock body;

        // Any other status, or a body that cannot be read within the limit, leaves the document
        // void while the status is still reported.
        if (outcome.status == 200 && fetch->readAll (body, maxDocumentBytes))
            outcome.document = parseDocument (body.getData(), body.getSize());
    }

    // Set even when the connection failed: it says that the request ended, not that it succeeded.
    outcome.finished = true;

    if (! threadShouldExit())
        post (std::move (outcome));
}

void LatestVersionChecker::fetchStarted (int id)
{
    // If the outcome was already handed over, starting the timer now would serve no check.
    if (id == checkId && checking)
        startTimer (answerTimeMs);
}

// Fires once per check and does not cancel the request: a late answer is still handed over, with
// inTime false.
void LatestVersionChecker::timerCallback()
{
    stopTimer();

    if (! checking || overdue)
        return;

    overdue = true;

    // Counting down with the range-checked operator[] lets a listener remove itself during the
    // call.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->versionCheckOverdue (*this);
}

void LatestVersionChecker::handOver (int id, Outcome outcome)
{
    if (id != checkId || ! checking)
        return;

    stopTimer();
    // Cleared before the listeners are told, so that one of them may start the next check from its
    // callback.
    checking = false;
    offline = ! outcome.online;
    finished = outcome.finished;
    statusCode = outcome.status;
    document = std::move (outcome.document);
    // An offline outcome counts as in time, since the timer was never started.
    inTime = ! overdue;

    const auto running = Version::current();
    offer = finished && document.getDynamicObject() != nullptr
                ? evaluate (document, statusCode, getOperatingSystemName(), running.getMajor(), running.getMinor(),
                            running.getBuild())
                : Offer();

    tellListeners (finished);
}

void LatestVersionChecker::tellListeners (bool)
{
    // Works on a copy with the list already emptied, so a listener that registers again in its
    // callback is kept for the next check.
    auto told = listeners;
    listeners.clear();

    for (int i = told.size(); --i >= 0;)
        told.getUnchecked (i)->versionCheckFinished (*this);
}

void LatestVersionChecker::startDownload()
{
    // Destroys an earlier downloader, stopping its thread, even when there is nothing new to
    // fetch.
    downloader.reset();

    if (! offer.newer)
        return;

    downloader = std::make_unique<LatestVersionDownloader> (*this);
    downloader->launchThread (juce::Thread::Priority::low);
}

//==============================================================================
juce::var LatestVersionChecker::parseDocument (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t)maxDocumentBytes)
        return {};

    auto parsed = UntrustedJson::parse (data, size, (size_t)maxDocumentBytes);
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
}

LatestVersionChecker::Offer LatestVersionChecker::evaluate (const juce::var& document, int status,
                                                            const juce::String& systemName, int runningMajor,
                                                            int runningMinor, int runningBuild)
{
    Offer result;

    if (document.getDynamicObject() == nullptr || status != 200 || systemName.isEmpty())
        return result;

    const auto* root = document.getDynamicObject();

    if (root == nullptr || ! root->hasProperty (systemName))
        return result;

    const auto entry = root->getProperty (systemName);
    // A member that is not an object yields empty strings here and so makes no offer.
    const auto version = entry["version"].toString();
    const auto url = entry["url"].toString();

    if (version.isEmpty() || url.isEmpty())
        return result;

    const auto parts = splitAtEveryDot (version);

    if (parts.size() != 3)
        return result;

    // Filled in before the comparison, so an offer with newer false can still carry the document's
    // version.
    result.major = leadingNumber (parts[0]);
    result.minor = leadingNumber (parts[1]);
    result.build = leadingNumber (parts[2]);

    // Compared part by part: 4.10.0 is newer than 4.9.7 because 10 > 9 decides before the build is
    // looked at. Equal versions are not newer.
    const auto newer = std::make_tuple (result.major, result.minor, result.build) >
                       std::make_tuple (runningMajor, runningMinor, runningBuild);

    if (! newer)
        return result;

    result.newer = true;
    result.url = url;
    result.notes = entry["notes"].toString();
    result.size = sizeOf (entry["size"]);
    return result;
}

juce::String LatestVersionChecker::getOperatingSystemName()
{
#if JUCE_LINUX
    return "Linux";
#elif JUCE_MAC
    return "OSX";
#elif JUCE_WINDOWS
    return "Windows";
#else
    // evaluate makes no offer for an empty name.
    return {};
#endif
}
} // namespace cmn
