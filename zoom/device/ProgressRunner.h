#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** What a worker running behind a progress window sees of the window. */
class ProgressTask
{
public:
    virtual ~ProgressTask() = default;

    /** True once the user has pressed the cancel button; the worker should stop soon. */
    virtual bool shouldExit() const = 0;
    /** Shows how far the work has come, from 0 to 1. */
    virtual void setProgressValue (double progress) = 0;
    /** Shows a line about the step under way; windows without one ignore it. */
    virtual void setStatusMessage (const juce::String& text) { juce::ignoreUnused (text); }
};

/** Runs a job on a worker thread behind a modal progress window with a cancel button. The
    application uses the window; tests put in a runner that needs no window.

    A runner must give the worker at least the job's cancel time-out to end after a cancel before it
    gives up on it, and must call the completion exactly once, on the message thread, after the
    worker has ended and the window has closed. */
class ProgressRunner
{
public:
    /** One job for a runner. */
    struct Job
    {
        /** The window's title. */
        juce::String title;
        /** How long the window waits for the worker to end after a cancel; no shorter than the
            longest wait of the worker between two looks at ProgressTask::shouldExit. */
        int cancelTimeOutMs = 10000;
        /** False for work that must not be cut short by the user: the window has no cancel button. A quit
            still asks the work to stop (ProgressTask::shouldExit) and waits the cancel time-out. */
        bool canCancel = true;
        /** The work, on the worker thread. */
        std::function<void (ProgressTask&)> run;
        /** Called on the message thread when the work has ended; cancelled is true when the user
            pressed cancel while the work was running. */
        std::function<void (bool cancelled)> completion;
    };

    virtual ~ProgressRunner() = default;

    /** Starts the job and returns at once. Message thread only. */
    virtual void launch (Job job) = 0;

    /** The runner in use (the progress window unless replaced). */
    static std::shared_ptr<ProgressRunner> get();
    /** Replaces the runner; none brings back the progress window. */
    static void set (std::shared_ptr<ProgressRunner> runner);
};
