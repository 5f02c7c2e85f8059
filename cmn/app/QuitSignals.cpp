#include "cmn/app/QuitSignals.h"

#include "cmn/core/UncuttableStep.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace cmn
{
namespace
{
    constexpr int handledSignals[] = { SIGTERM, SIGINT, SIGHUP };

    // The handler may touch nothing but these (lock-free atomics are safe inside a signal handler).
    std::atomic<int> pipeWriteEnd{ -1 };
    // True from the start of a quit until it is refused.
    std::atomic<bool> quitUnderWay{ false };
    // True once SIGTERM or SIGHUP asked for the quit under way.
    std::atomic<bool> unattendedQuit{ false };
    // When the first signal of the quit under way came (monotonic milliseconds, never 0), or 0.
    std::atomic<long long> firstSignalAtMs{ 0 };
    std::atomic<int> forceEndDelay{ QuitSignals::forceEndDelayMs };
    std::atomic<bool> stepWaitBounded{ false };
    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                   std::atomic<long long>::is_always_lock_free);

    long long monotonicMs() noexcept
    {
        timespec now{};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 + 1;
    }

    // A step that must not be cut and does not finish in time is cut after all: a forced end is bounded.
    void onStepWaitOver (int)
    {
        const int status = UncuttableStep::getPendingEndStatus();
        _exit (status >= 0 ? status : QuitSignals::exitStatusFor (SIGINT));
    }

    void forceEnd (int status)
    {
        // Returns only when a step is under way; its end ends the process.
        UncuttableStep::endProcessAfterSteps (status);

        if (stepWaitBounded.exchange (true))
            return;

        struct sigaction action
        {
        };
        action.sa_handler = onStepWaitOver;
        sigemptyset (&action.sa_mask);
        ::sigaction (SIGALRM, &action, nullptr);
        ::alarm (QuitSignals::stepWaitLimitSeconds);
    }

    // What a byte in the pipe means: a signal that starts or reaches a quit, or only a wake.
    constexpr char quitByte = 1, wakeByte = 0;

    void wakeMessageThread (char byte) noexcept
    {
        if (const int fd = pipeWriteEnd.load(); fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
        }
    }

    void onQuitSignal (int signalNumber)
    {
        const int savedErrno = errno;
        const auto now = monotonicMs();
        long long first = 0;
        bool wake = false;

        if (firstSignalAtMs.compare_exchange_strong (first, now))
        {
            // The first signal of a quit starts it, unless the close button already has.
            wake = ! quitUnderWay.exchange (true);
        }
        else if (signalNumber == SIGINT && now - first > forceEndDelay.load())
        {
            forceEnd (QuitSignals::exitStatusFor (signalNumber));
        }

        // A log-out, a shut-down or a closed terminal leaves nobody to answer a question: the first of
        // these signals also reaches a quit already under way, which then must not wait on one.
        if (signalNumber != SIGINT && ! unattendedQuit.exchange (true))
        {
            quitUnderWay = true;
            wake = true;
        }

        if (wake)
            wakeMessageThread (quitByte);

        errno = savedErrno;
    }

    void resetQuitState() noexcept
    {
        firstSignalAtMs = 0;
        unattendedQuit = false;
        quitUnderWay = false;
    }

    bool isIgnored (int signalNumber)
    {
        struct sigaction current
        {
        };
        return ::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
    }

    void setHandler (int signalNumber, void (*handler) (int))
    {
        struct sigaction action
        {
        };
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);

        for (auto s : handledSignals)
            sigaddset (&action.sa_mask, s);

        action.sa_flags = SA_RESTART;
        ::sigaction (signalNumber, &action, nullptr);
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuit)
    : onQuitRequest (std::move (onQuit))
{
    int fds[2];

    if (::pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = fds[0];
    pipeWriteEnd = fds[1];
    resetQuitState();

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPending(); });
    watching = true;

    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    for (auto s : handledSignals)
        if (! isIgnored (s))
            setHandler (s, onQuitSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    stopWatching();
    ::close (pipeWriteEnd.exchange (-1));
    ::close (readEnd);
    readEnd = -1;

    // The program is on its way out after a quit: everything is saved, and a late signal of the pair must
    // not end it with a signal's status now. The handler keeps nothing but atomics that outlive this object.
    if (quitUnderWay)
        return;

    for (auto s : handledSignals)
        if (! isIgnored (s))
            setHandler (s, SIG_DFL);

    resetQuitState();
}

void QuitSignals::quitStarted() noexcept { quitUnderWay = true; }

void QuitSignals::quitWasRefused() noexcept { resetQuitState(); }

bool QuitSignals::isQuitUnderWay() noexcept { return quitUnderWay; }

bool QuitSignals::isUnattended() noexcept { return unattendedQuit; }

void QuitSignals::wakeMessageLoop() noexcept { wakeMessageThread (wakeByte); }

void QuitSignals::setForceEndDelayForTests (int milliseconds) noexcept
{
    forceEndDelay = milliseconds >= 0 ? milliseconds : forceEndDelayMs;
}

void QuitSignals::stopWatching()
{
    if (! watching)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    watching = false;
}

void QuitSignals::readPending()
{
    char bytes[16];
    bool quit = false;

    for (ssize_t n; (n = ::read (readEnd, bytes, sizeof (bytes))) > 0;)
        quit = quit || std::find (bytes, bytes + n, quitByte) != bytes + n;

    // Posted: the quit may ask a question in a loop of its own, which must not run inside the event
    // loop's own dispatch of this callback. Once the loop was told to stop, nothing is left to ask.
    if (quit && ! juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        juce::MessageManager::callAsync ([request = onQuitRequest] { request(); });
}
} // namespace cmn
