#pragma once

#include <functional>

namespace cmn
{
/** Turns SIGTERM, SIGINT and SIGHUP (log-out, shut-down, Ctrl+C, a closed terminal) into a quit
    request on the message thread, so that the program leaves as its window's close button makes it
    leave: the same question about unsaved work, the settings saved, the pedal let go.

    The signal handler only writes a byte into a pipe that the message loop watches. Ordinary desktop
    events send signals in pairs (a log-out stops the session with SIGTERM and then SIGHUP; a closed
    terminal sends SIGHUP twice), so a signal that arrives while a quit is pending or under way — asked
    for by a signal or by the close button, waiting for an operation, or showing the leave question —
    joins that quit and changes nothing.

    SIGTERM and SIGHUP come when nobody may be at the screen: such a quit is unattended (isUnattended), it
    answers no question, and the first of these signals also reaches a quit already under way, so that a
    question on screen is taken down instead of waiting for an answer. SIGINT comes from a terminal where
    the user is present: its quit asks as the close button does.

    A user can still force an end: a SIGINT that comes more than forceEndDelayMs after the first
    signal of the quit ends the process at once with exitStatusFor (SIGINT). When the pedal is being
    written in a step that must not be cut (an UncuttableStep is alive), the process ends as soon as
    that step completes instead, and at the latest stepWaitLimitSeconds after the forced end.

    The handler uses nothing but lock-free atomics, clock_gettime, write, sigaction, alarm and _exit.
    Only one object of this class may exist at a time. */
class QuitSignals
{
public:
    /** How long after the first signal a SIGINT forces the end instead of joining the quit. */
    static constexpr int forceEndDelayMs = 3000;
    /** The longest a forced end waits for a step that must not be cut. */
    static constexpr unsigned stepWaitLimitSeconds = 2;

    /** Installs the handlers; onQuitRequest is called (posted, on the message thread) for each signal
        that starts a quit. */
    explicit QuitSignals (std::function<void()> onQuitRequest);
    /** Stops watching and puts the default handlers back, unless a quit is under way: then the program is
        ending, and the signals that still come join that end (or force it) as before. */
    ~QuitSignals();

    /** True when the handlers are installed. */
    bool isActive() const noexcept { return readEnd >= 0; }

    /** Called whenever a quit starts, whatever asked for it: signals from now on join it. */
    static void quitStarted() noexcept;

    /** Called once a quit was refused (the user kept unsaved work): the next signal asks again. */
    static void quitWasRefused() noexcept;

    /** True from the start of a quit (whatever asked for it) until it is refused. */
    static bool isQuitUnderWay() noexcept;

    /** True while the quit under way was asked for (or joined) by SIGTERM or SIGHUP: nobody may be there
        to answer, so it must not wait on a question. */
    static bool isUnattended() noexcept;

    /** Wakes the message loop through the watched pipe, asking for no quit (nothing when no handlers are
        installed). Once the loop was told to stop, nothing more can be posted to it, and JUCE's Linux loop
        can miss the stop until its next event: a stop decided inside a modal loop that runs in a posted
        callback (the leave question of a quit asked for by a signal or by the quit retrier) needs this. */
    static void wakeMessageLoop() noexcept;

    /** Stops watching the pipe (the message loop is about to end); further signals join the quit
        under way. */
    void stopWatching();

    /** The process's exit status when a forced end ends it. */
    static int exitStatusFor (int signalNumber) noexcept { return 128 + signalNumber; }

    /** Replaces forceEndDelayMs, so that tests need not wait seconds; a negative value brings the
        default back. */
    static void setForceEndDelayForTests (int milliseconds) noexcept;

private:
    void readPending();

    std::function<void()> onQuitRequest;
    int readEnd = -1;
    bool watching = false;
};
} // namespace cmn
