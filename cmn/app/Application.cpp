#include "cmn/app/Application.h"

#include "cmn/app/AppBase.h"
#include "cmn/app/QuitSignals.h"
#include "cmn/app/StrandedWindowEvents.h"
#include "cmn/core/SingleInstance.h"
#include "cmn/ui/FloatingWindow.h"

namespace cmn
{
class Application::UpdateAppForegroundStateDamper : public juce::Timer
{
public:
    explicit UpdateAppForegroundStateDamper (Application& a)
        : app (a)
    {
        startTimer (150);
    }

    void timerCallback() override
    {
        stopTimer();
        app.applyForegroundState();
    }

private:
    Application& app;
};

namespace
{
    /** Retries a quit every 500 ms until no modal component is left; owns itself. One at a time: a quit
        asked for again while one waits is answered by that one. */
    class AsyncQuitRetrier : private juce::Timer
    {
    public:
        static void start()
        {
            if (pending == nullptr)
                pending = new AsyncQuitRetrier();
        }

        void timerCallback() override
        {
            stopTimer();
            pending = nullptr;
            delete this;

            if (auto* app = juce::JUCEApplication::getInstance())
                app->systemRequestedQuit();
        }

    private:
        AsyncQuitRetrier() { startTimer (500); }

        static inline AsyncQuitRetrier* pending = nullptr;
    };

    void endModalComponents()
    {
        // End the oldest first, as the user opened them.
        juce::Array<juce::Component*> modals;

        for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
            modals.add (juce::Component::getCurrentlyModalComponent (i));

        for (auto* c : modals)
            c->exitModalState (0);
    }
} // namespace

Application::Application() = default;

Application::~Application()
{
    damper.reset();
    stopTimer();
    singleInstance.reset();
    quitSignals.reset();
}

const juce::String Application::getApplicationName()
{
    if (auto* app = getAppObject())
        return app->getApplicationName();

    return "Kestrum Zoom";
}

const juce::String Application::getApplicationVersion()
{
    if (auto* app = getAppObject())
        return app->getVersionString();

    return {};
}

bool Application::moreThanOneInstanceAllowed()
{
    getAppObject();
    return true;
}

void Application::initialise (const juce::String& commandLine)
{
    auto* app = getAppObject();
    const auto name = app->getApplicationName();

    singleInstance =
        std::make_unique<SingleInstance> (name, app->getUserDataFile ("instance", "lock").getParentDirectory());

    if (! singleInstance->acquire())
    {
        // Another instance runs: hand it our command line and end without a window. The
        // application object stays released, so nothing is saved on the way out.
        secondInstance = true;
        singleInstance->sendToRunningInstance (name + "/" + commandLine);
        singleInstance.reset();
        quit();
        return;
    }

    singleInstance->startListening (
        [this, name] (const juce::String& message)
        {
            if (message.startsWith (name + "/"))
                anotherInstanceStarted (message.substring (name.length() + 1));
        });

    app->initialise();

    // From here on a termination signal quits as the close button does, settings saved.
    quitSignals = std::make_unique<QuitSignals> (
        []
        {
            if (auto* application = juce::JUCEApplicationBase::getInstance())
                application->systemRequestedQuit();
        });

    app->startup (commandLine);
    startForegroundTracking();
}

void Application::shutdown()
{
    stopTimer();

    if (quitSignals != nullptr)
        quitSignals->stopWatching();

    if (singleInstance != nullptr)
        singleInstance->stopListening();

    if (auto* app = getAppObject())
    {
        app->closeMainWindow();
        app->releaseResources();
    }

    // A fade or slide still running would be stepped by the desktop after its component is gone.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
}

void Application::anotherInstanceStarted (const juce::String& commandLine)
{
    auto* app = getAppObject();

    if (app == nullptr)
        return;

    app->setCommandLine (commandLine);

    if (auto* window = app->getMainWindow())
    {
        if (auto* top = window->getTopLevelComponent())
        {
            if (auto* peer = top->getPeer())
                if (peer->isMinimised())
                    peer->setMinimised (false);

            top->toFront (true);
        }
    }
}

void Application::systemRequestedQuit()
{
    auto* app = getAppObject();

    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        return;

    // From here until the user keeps the program, a signal joins this quit instead of starting another.
    QuitSignals::quitStarted();

    // Ending modal components is the one place a quit could cut a running operation short (its
    // progress window is modal): wait for the operation instead.
    if (app != nullptr && app->isOperationInProgress())
    {
        AsyncQuitRetrier::start();
        return;
    }

    if (askingToQuit)
    {
        // The quit's own question is on screen. When nobody is there to answer it, it is taken down and
        // the quit goes on without the answer; otherwise it stays for the user.
        if (QuitSignals::isUnattended())
            endModalComponents();
        return;
    }

    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        endModalComponents();
        AsyncQuitRetrier::start();
        return;
    }

    {
        const juce::ScopedValueSetter<bool> asking (askingToQuit, true);

        if (app != nullptr)
            app->requestQuit();
        else
            quit();
    }

    // The user kept the program running: a later signal asks again.
    if (! juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        QuitSignals::quitWasRefused();
}

juce::String Application::describeException (const std::exception* e)
{
    return e != nullptr ? juce::String (e->what()) : juce::String();
}

void Application::unhandledException (const std::exception* e, const juce::String&, int)
{
    auto text = describeException (e);

    if (text.isEmpty())
        return;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Error!", text, "Ok");
}

bool Application::isAppInForeground() const
{
    if (! isForegroundProcess())
    {
        // Minimising takes the focus away: back in the foreground, the state is asked for again.
        minimisedPeer = nullptr;
        return false;
    }

    auto* app = const_cast<Application*> (this)->getAppObject();

    if (app == nullptr || app->getMainWindow() == nullptr)
        return true;

    auto* window = app->getMainWindow();
    auto* peer = window->getPeer();

    // Showing: the window and its parents are visible and its peer is not minimised.
    for (auto* c = static_cast<juce::Component*> (window); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    if (peer == nullptr)
        return false;

    const auto now = juce::Time::getMillisecondCounter();

    if (peer != minimisedPeer || now - minimisedAskedAt >= 2000)
    {
        windowMinimised = isWindowMinimised (*peer);
        minimisedPeer = peer;
        minimisedAskedAt = now;
    }

    return ! windowMinimised;
}

void Application::timerCallback()
{
    trackForeground();

    // Last: the foreground rule asks the window system and may strand events as any request does. Those,
    // and events stranded by the framework since the last tick, are handled here, 50 ms late at most.
    StrandedWindowEvents::dispatch();
}

void Application::trackForeground()
{
    const bool foreground = isAppInForeground();

    if (foreground == lastSeenForeground)
        return;

    lastSeenForeground = foreground;
    damper = std::make_unique<UpdateAppForegroundStateDamper> (*this);
}

void Application::applyForegroundState()
{
    const bool foreground = isAppInForeground();

    if (foreground == appliedForeground)
        return;

    appliedForeground = foreground;

    if (lastSeenForeground)
        FloatingWindow::showAll();
    else
        FloatingWindow::hideAll();
}
} // namespace cmn
