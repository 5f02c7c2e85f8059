#include "cmn/core/UncuttableStep.h"

#include <atomic>
#include <unistd.h>

namespace cmn
{
namespace
{
    // Only lock-free atomics: a signal handler reads and writes both.
    std::atomic<int> stepsUnderWay{ 0 };
    std::atomic<int> pendingEndStatus{ -1 };
    static_assert (std::atomic<int>::is_always_lock_free);
} // namespace

UncuttableStep::UncuttableStep() noexcept { stepsUnderWay.fetch_add (1); }

UncuttableStep::~UncuttableStep()
{
    // Sequentially consistent on both sides: either this sees the status the forced end stored, or the
    // forced end sees no step left and ends the process itself.
    if (stepsUnderWay.fetch_sub (1) == 1)
        if (const int status = pendingEndStatus.load(); status >= 0)
            _exit (status);
}

bool UncuttableStep::isAnyUnderWay() noexcept { return stepsUnderWay.load() > 0; }

void UncuttableStep::endProcessAfterSteps (int exitStatus) noexcept
{
    pendingEndStatus.store (exitStatus);

    if (stepsUnderWay.load() == 0)
        _exit (exitStatus);
}

int UncuttableStep::getPendingEndStatus() noexcept { return pendingEndStatus.load(); }
} // namespace cmn
