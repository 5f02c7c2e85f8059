#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class AppBase;
class QuitSignals;
class SingleInstance;

/** The framework application that JUCE creates at the program entry. It starts and stops the
    application object, keeps one instance per user, tracks whether the program is in the
    foreground and handles quit requests. The product supplies its application object. */
class Application : public juce::JUCEApplication, private juce::Timer
{
public:
    Application();
    ~Application() override;

    /** The product's application object, created on first use. The product's own destructor
        deletes it. */
    virtual AppBase* getAppObject() = 0;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    /** Creates the application object. The one-instance rule is kept by our own per-user lock
        (see initialise), so the framework's own handling is switched off here. */
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception* e, const juce::String& sourceFile, int lineNumber) override;

    /** The foreground rule: our process owns the focused window (or none is focused) and the
        main window, when there is one, is showing. */
    virtual bool isAppInForeground() const;

protected:
    /** Whether the process owns the focused window, as the framework last heard from the window
        system (no request to the X server). */
    virtual bool isForegroundProcess() const { return juce::Process::isForegroundProcess(); }
    /** Asks the window system whether a window is minimised: a round trip to the X server. */
    virtual bool isWindowMinimised (juce::ComponentPeer& peer) const { return peer.isMinimised(); }

public:
    /** Starts the 50 ms foreground poll, which also handles the window events the message loop left
        waiting (see StrandedWindowEvents); done by initialise. */
    void startForegroundTracking() { startTimer (50); }

    /** True when this process found another instance running and handed its command line over. */
    bool isSecondInstance() const noexcept { return secondInstance; }

    /** The text shown for an exception that reaches the message loop (empty shows nothing). */
    static juce::String describeException (const std::exception* e);

private:
    class UpdateAppForegroundStateDamper;
    friend class UpdateAppForegroundStateDamper;

    void timerCallback() override;
    void trackForeground();
    void applyForegroundState();

    bool lastSeenForeground = false;
    bool appliedForeground = false;
    // The main window's minimised state as the X server last gave it, for which peer and when: the
    // poll asks again only when the program comes back to the foreground, the window gets another
    // peer, or the answer is two seconds old.
    mutable bool windowMinimised = false;
    mutable const juce::ComponentPeer* minimisedPeer = nullptr;
    mutable juce::uint32 minimisedAskedAt = 0;
    std::unique_ptr<UpdateAppForegroundStateDamper> damper;
    std::unique_ptr<SingleInstance> singleInstance;
    std::unique_ptr<QuitSignals> quitSignals;
    bool secondInstance = false;
    // True while the editor view is asked whether the program may quit (it may show its question).
    bool askingToQuit = false;
};
} // namespace cmn
