#pragma once

#include <functional>

namespace cmn
{
/** Turns SIGTERM, SIGINT and SIGHUP (log-out, shut-down, Ctrl+C, a closed terminal) into a quit
    request on the message thread, so that the program leaves as its window's close button makes it
    leave: the same question about unsaved work, the settings saved, the pedal let go.

    The signal handler only writes a byte into a pipe that the message loop watches. A signal that
    arrives while an earlier one is still being handled ends the process at once: a user pressing
    Ctrl+C twice, or a session that has stopped waiting, is not kept waiting by a question. Only
    one object of this class may exist at a time. */
class QuitSignals
{
public:
    /** Installs the handlers; onQuitRequest is called (posted, on the message thread) once per
        signal that does not end the process. */
    explicit QuitSignals (std::function<void()> onQuitRequest);
    /** Stops watching and puts the default handlers back. */
    ~QuitSignals();

    /** True when the handlers are installed. */
    bool isActive() const noexcept { return readEnd >= 0; }

    /** Called once a quit that a signal asked for was refused (the user kept unsaved work): the
        next signal asks again instead of ending the process. */
    static void quitWasRefused() noexcept;

    /** Stops watching the pipe (the message loop is about to end); a further signal still ends the
        process at once. */
    void stopWatching();

    /** The process's exit status when a second signal ends it. */
    static int exitStatusFor (int signalNumber) noexcept { return 128 + signalNumber; }

private:
    void readPending();

    std::function<void()> onQuitRequest;
    int readEnd = -1;
    bool watching = false;
};
} // namespace cmn
