#pragma once

#include "zoom/online/PlimForumManager.h"

/** One forum request on a worker thread behind a modal progress window (endless busy bar, no
    Cancel button, Escape ignored), while the caller waits on the message thread and keeps
    dispatching messages. The window can still be dismissed from outside (when the program closes
    its modal windows): the worker is then told to stop, its request in flight is cancelled at once
    (a token request already sent is let finish within the request time-out), and the caller gets
    the cancel text whatever the worker produced (a sign-in renewal it made is still kept). */
class PlimForumManager::WebTransaction : public juce::ThreadWithProgressWindow
{
public:
    WebTransaction (PlimForumManager* manager, const juce::String& title);
    ~WebTransaction() override;

    /** Runs the request (message thread only): the cancel text when the window was dismissed while
        the worker ran, or when the manager is gone; else the request's error text. */
    juce::String runTransaction (const juce::String& cancelText);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    /** The request; runs on the worker thread and must not touch the manager. */
    virtual juce::String performTransaction() = 0;
    /** Takes the worker's results on the message thread after a successful request. */
    virtual void takeResults (PlimForumManager&) {}
    /** The sign-in the request made, if any; the manager stores it whatever became of the request. */
    virtual const SignIn* getSignIn() const { return nullptr; }

    /** Time the worker gets to stop when the window is dismissed: more than a token request that
        can no longer be cut off may take, so that no worker is killed in the middle of one. */
    static constexpr int stopTimeoutMs = tokenRequestLimitMs + 2000;

protected:
    juce::WeakReference<PlimForumManager> manager;
    /** A copy of what the request needs, taken on the message thread. */
    RequestContext context;

private:
    juce::String result;
    /** The manager's record of this request's sign-in; the worker hands its result over. */
    std::shared_ptr<SignInInFlight> inFlight;
    bool cancelled = false;
    bool managerGone = false;
    juce::CriticalSection lock;
};
