/*
 * Hands out the process-wide runner: a replacement given to set wins, otherwise one window runner,
 * created on first need.
 */
#include "zoom/device/ProgressRunner.h"

#include "zoom/device/WindowProgressRunner.h"

namespace
{
juce::SpinLock runnerLock;

std::shared_ptr<ProgressRunner>& replacedRunner()
{
    static std::shared_ptr<ProgressRunner> runner;
    return runner;
}
} // namespace

std::shared_ptr<ProgressRunner> ProgressRunner::get()
{
    {
        // The returned shared pointer keeps the runner alive even if set replaces it right after
        // the lock is released.
        const juce::SpinLock::ScopedLockType sl (runnerLock);
        if (auto runner = replacedRunner())
            return runner;
    }

    static const auto windowRunner = std::make_shared<WindowProgressRunner>();
    return windowRunner;
}

void ProgressRunner::set (std::shared_ptr<ProgressRunner> runner)
{
    const juce::SpinLock::ScopedLockType sl (runnerLock);
    replacedRunner() = std::move (runner);
}
