#include "zoom/device/WindowProgressRunner.h"

#include "cmn/core/AppServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The program's main window when it is on the screen: the progress window opens over it. Without it the
    framework takes the active window, which is none (or a box just closing) right after a question, and the
    window lands wherever the window manager puts it. */
juce::Component* windowToCentreAround()
{
    auto* services = cmn::AppServices::get();
    auto* window = services != nullptr ? services->getMainWindow() : nullptr;
    return window != nullptr && window->isShowing() ? window : nullptr;
}

/** The window and its worker; deletes itself after the completion. */
class JobWindow : public juce::ThreadWithProgressWindow, private ProgressTask
{
public:
    explicit JobWindow (ProgressRunner::Job jobToRun)
        : juce::ThreadWithProgressWindow (jobToRun.title, true, jobToRun.canCancel, jobToRun.cancelTimeOutMs, {},
                                          windowToCentreAround()),
          job (std::move (jobToRun)),
          cancelTimeOutMs (job.cancelTimeOutMs)
    {
    }

    void run() override
    {
        if (job.run)
            job.run (*this);

        // The framework's window looks at its worker only every 100 ms; a job that has ended is told at once,
        // unless that look came first and the window is gone.
        juce::MessageManager::callAsync (
            [this, window = std::weak_ptr<bool> (alive)]
            {
                if (window.lock() != nullptr)
                    finishNow();
            });
    }

    void threadComplete (bool userPressedCancel) override
    {
        auto completion = std::move (job.completion);
        job = {};
        if (completion)
            completion (userPressedCancel);

        delete this;
    }

private:
    /** What the window's own look does when it finds the worker gone, for a worker that has left its job. */
    void finishNow()
    {
        stopThread (cancelTimeOutMs);
        if (auto* window = getAlertWindow())
        {
            window->exitModalState (1);
            window->setVisible (false);
        }
        threadComplete (false);
    }

    bool shouldExit() const override { return threadShouldExit(); }
    void setProgressValue (double progress) override { setProgress (progress); }
    void setStatusMessage (const juce::String& text) override
    {
        juce::ThreadWithProgressWindow::setStatusMessage (text);
    }

    ProgressRunner::Job job;
    const int cancelTimeOutMs;
    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

void WindowProgressRunner::launch (Job job)
{
    JUCE_ASSERT_MESSAGE_THREAD (new JobWindow (std::move (job)))->launchThread();
}
