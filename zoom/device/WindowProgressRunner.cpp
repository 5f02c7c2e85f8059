#include "zoom/device/WindowProgressRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** The window and its worker; deletes itself after the completion. */
class JobWindow : public juce::ThreadWithProgressWindow, private ProgressTask
{
public:
    explicit JobWindow (ProgressRunner::Job jobToRun)
        : juce::ThreadWithProgressWindow (jobToRun.title, true, jobToRun.canCancel, jobToRun.cancelTimeOutMs),
          job (std::move (jobToRun))
    {
    }

    void run() override
    {
        if (job.run)
            job.run (*this);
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
    bool shouldExit() const override { return threadShouldExit(); }
    void setProgressValue (double progress) override { setProgress (progress); }
    void setStatusMessage (const juce::String& text) override
    {
        juce::ThreadWithProgressWindow::setStatusMessage (text);
    }

    ProgressRunner::Job job;
};
} // namespace

void WindowProgressRunner::launch (Job job)
{
    JUCE_ASSERT_MESSAGE_THREAD (new JobWindow (std::move (job)))->launchThread();
}
