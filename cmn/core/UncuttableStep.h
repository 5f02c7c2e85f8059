#pragma once

namespace cmn
{
/** Marks, for as long as it lives, a write to the pedal that must not be cut in the middle: the two
    stores of an exchange of patches, the journalled rewrite of a list file, the store of one cell.

    A forced end of the process (a user insisting on Ctrl+C) that comes while such a step is under
    way waits for the step: the last step to finish ends the process with the status the forced end
    asked for. Whoever asks for the forced end bounds that wait itself (see QuitSignals).

    Everything here is lock-free, so that a signal handler may use the static members. Steps may run
    on any thread and may nest. */
class UncuttableStep
{
public:
    UncuttableStep() noexcept;
    /** Ends the step; when a forced end waits for it and no other step runs, ends the process. */
    ~UncuttableStep();

    /** True while at least one step is under way. */
    static bool isAnyUnderWay() noexcept;

    /** Ends the process with the status at once when no step is under way; otherwise marks the
        status for the end of the last step under way and returns. Async-signal-safe. */
    static void endProcessAfterSteps (int exitStatus) noexcept;

    /** The status a forced end waits to end the process with, or -1 when none waits. Async-signal-safe. */
    static int getPendingEndStatus() noexcept;

    UncuttableStep (const UncuttableStep&) = delete;
    UncuttableStep& operator= (const UncuttableStep&) = delete;
};
} // namespace cmn
