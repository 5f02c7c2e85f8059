#include "bench/BenchSupport.h"

namespace kz::bench
{
bool spinUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (! predicate())
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - end) >= 0)
            return predicate();

        mm->runDispatchLoopUntil (1);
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
