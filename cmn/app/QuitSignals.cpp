#include "cmn/app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace cmn
{
namespace
{
    constexpr int handledSignals[] = { SIGTERM, SIGINT, SIGHUP };

    // The handler may touch nothing but these (lock-free atomics are safe inside a signal handler).
    std::atomic<int> pipeWriteEnd{ -1 };
    std::atomic<bool> signalPending{ false };
    static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    void onQuitSignal (int signalNumber)
    {
        if (signalPending.exchange (true))
            _exit (QuitSignals::exitStatusFor (signalNumber));

        const int savedErrno = errno;
        const char byte = 1;

        if (const int fd = pipeWriteEnd.load(); fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
        }

        errno = savedErrno;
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
    signalPending = false;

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

    for (auto s : handledSignals)
        if (! isIgnored (s))
            setHandler (s, SIG_DFL);

    ::close (pipeWriteEnd.exchange (-1));
    ::close (readEnd);
    readEnd = -1;
    signalPending = false;
}

void QuitSignals::quitWasRefused() noexcept { signalPending = false; }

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
    bool any = false;

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
        any = true;

    // Posted: the quit may ask a question in a loop of its own, which must not run inside the event
    // loop's own dispatch of this callback.
    if (any)
        juce::MessageManager::callAsync ([request = onQuitRequest] { request(); });
}
} // namespace cmn
