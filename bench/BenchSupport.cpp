#include "bench/BenchSupport.h"

namespace juce
{
// JUCE's Linux message loop step: dispatches one event, sleeping on the queue until one comes. (JUCE's
// own plug-in code declares it the same way.)
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kz::bench
{
namespace
{
    /** Wakes the message loop now and then, so that a predicate that changes without any message and
        the time-out are still seen. */
    class LoopTick : private juce::Timer
    {
    public:
        LoopTick() { startTimer (5); }
        ~LoopTick() override { stopTimer(); }

    private:
        void timerCallback() override {}
    };
} // namespace

bool spinUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    // Dispatches as the program's own loop does: it sleeps on the queue and wakes when a message comes.
    // juce::MessageManager::runDispatchLoopUntil sleeps a whole millisecond whenever the queue is
    // empty, which would add up to a millisecond to every call the program posts to this thread.
    juce::MessageManager::getInstance();
    const LoopTick tick;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (! predicate())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return predicate();

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

void spin (int ms)
{
    spinUntil ([] { return false; }, ms);
}

namespace
{
    class NeverCancelled : public ProgressTask
    {
    public:
        bool shouldExit() const override { return false; }
        void setProgressValue (double) override {}
    };
} // namespace

HeadlessProgressRunner::~HeadlessProgressRunner()
{
    for (auto& t : threads)
        if (t.joinable())
            t.join();
}

void HeadlessProgressRunner::launch (Job job)
{
    auto shared = std::make_shared<Job> (std::move (job));
    threads.emplace_back (
        [shared]
        {
            NeverCancelled task;

            if (shared->run)
                shared->run (task);

            juce::MessageManager::callAsync (
                [shared]
                {
                    if (shared->completion)
                        shared->completion (false);
                });
        });
}
} // namespace kz::bench
