#include "zoom/online/PlimWebTransaction.h"

PlimForumManager::WebTransaction::WebTransaction (PlimForumManager* m, const juce::String& title)
    : juce::ThreadWithProgressWindow (title, true, false, stopTimeoutMs),
      manager (m)
{
    if (m != nullptr)
        context = m->makeRequestContext();
}

PlimForumManager::WebTransaction::~WebTransaction()
{
    // The worker cancels its request as soon as it is told to stop (a token request already sent
    // ends within the request time-out), so this returns in time.
    stopThread (stopTimeoutMs);
}

juce::String PlimForumManager::WebTransaction::runTransaction (const juce::String& cancelText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelled = false;
    managerGone = manager == nullptr;

    if (managerGone)
        return cancelText;

    inFlight = manager->signInStarted();
    runThread();

    if (manager == nullptr)
        return cancelText;

    // The worker has ended here; only one that had to be killed would still hold the lock.
    const juce::ScopedTryLock sl (lock);

    // A renewal the service made is kept even when the request failed afterwards or its window was
    // dismissed: the service no longer accepts the refresh token held before.
    manager->signInFinished (inFlight);

    if (manager == nullptr || ! sl.isLocked())
        return cancelText;

    if (cancelled)
        return cancelText;

    if (result.isEmpty())
        takeResults (*manager);

    return result;
}

void PlimForumManager::WebTransaction::run()
{
    const juce::ScopedLock sl (lock);
    setProgress (-1.0);
    // The worker never reads the manager: everything it needs was copied into the context.
    result = performTransaction();

    // Handed over from here, so that a manager that goes meanwhile can still wait for it.
    if (auto* signIn = getSignIn(); signIn != nullptr && inFlight != nullptr)
        inFlight->finish (*signIn);
}

void PlimForumManager::WebTransaction::threadComplete (bool userPressedCancel) { cancelled = userPressedCancel; }
