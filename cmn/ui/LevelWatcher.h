#pragma once

#include "cmn/ui/GainSlider.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace cmn
{
/** Peak levels of up to 16 channels, computed from sample rings on one background thread that
    all watchers share. The thread exists while at least one watcher is started: the first to
    start makes it, the last to stop deletes it once it has exited.

    A watcher starts when its first meter is attached and stops when its last one leaves. The
    owner writes samples into a channel's ring and calls signal(); the thread takes them in
    blocks of 1024, holds each channel's peak (decaying slowly) and flags an overload above 1.0
    for two seconds. Levels are read on any thread without a lock. */
class LevelWatcher
{
public:
    static constexpr int maxChannels = 16;
    static constexpr int ringCapacity = 2049;
    static constexpr int blockSize = 1024;
    static constexpr juce::int64 overloadHoldMs = 2000;

    class MeterComp;
    class CalcTread;

    /** One channel's samples: the owner writes at the write index, the thread reads at the read
        index; both wrap at the capacity. */
    struct Ring
    {
        std::array<float, ringCapacity> samples{};
        std::atomic<int> writeIndex{ 0 }, readIndex{ 0 };
        int capacity = ringCapacity;

        /** Appends samples (owner side); returns how many fitted. */
        int write (const float* data, int count);
    };

    LevelWatcher (const juce::String& name, int numChannels);
    virtual ~LevelWatcher();

    /** The channel's peak and overload flag while active; 0 and false otherwise. */
    virtual double getLevel (int channel, bool& overload) const;
    /** Makes the level records and rings, and registers with the shared thread (making it). */
    virtual void start();
    /** Leaves the shared thread (deleting it, once exited, when no watcher is left) and frees
        the records and rings. */
    virtual void stop();

    /** Attaches a meter; the first one starts the watcher. */
    void addMeter (MeterComp* meter);
    /** Detaches a meter; the last one stops the watcher. */
    void removeMeter (MeterComp* meter);
    int getNumMeters() const noexcept { return (int)meters.size(); }

    const juce::String& getName() const noexcept { return name; }
    int getNumChannels() const noexcept { return numChannels; }
    bool isActive() const noexcept { return active.load() != 0; }
    bool isStarted() const noexcept { return started; }

    /** The ring of a channel while started, else none. */
    Ring* getRing (int channel) const;
    /** Wakes the calculation thread to take the samples written. */
    void signal();

    /** Whether the shared thread exists now, and how many watchers it serves. */
    static bool isCalculationThreadRunning();
    static int getNumWatchersOnThread();

private:
    friend class CalcTread;

    struct ChannelLevel
    {
        std::atomic<double> peak{ 0.0 };
        std::atomic<bool> overload{ false };
        std::atomic<juce::int64> overloadTime{ 0 };
    };

    /** Takes a block from every channel that has one; stops early when the thread should exit. */
    void process (juce::Thread& thread);

    juce::WaitableEvent* threadEvent = nullptr;
    juce::String name;
    int numChannels;
    std::array<std::unique_ptr<Ring>, maxChannels> rings;
    std::atomic<int> active{ 0 };
    std::vector<MeterComp*> meters;
    std::unique_ptr<ChannelLevel[]> levels;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelWatcher)
};

/** Draws one bar per channel of a watcher, polled every 50 ms while showing; optionally with a
    gain slider along its long side. */
class LevelWatcher::MeterComp : public juce::Component,
                                private juce::Timer,
                                public GainSlider::Listener,
                                public juce::SettableTooltipClient
{
public:
    /** Told of the gain slider's notifications and of mouse presses, with the meter as source. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void meterGainChanged (MeterComp* meter, double gain) = 0;
        virtual void meterGainDragStarted (MeterComp* meter, double gain) = 0;
        virtual void meterGainDragEnded (MeterComp* meter) = 0;
        virtual void meterMouseDown (MeterComp* meter, const juce::MouseEvent& e) = 0;
    };

    MeterComp (const juce::String& name, bool withGainSliders);
    ~MeterComp() override;

    /** Attaches to a watcher (detaching from the previous one); none detaches. */
    void setWatcher (LevelWatcher* watcher);
    LevelWatcher* getWatcher() const noexcept { return watcher; }

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

    GainSlider& getHorizontalSlider() noexcept { return horizontalSlider; }
    GainSlider& getVerticalSlider() noexcept { return verticalSlider; }
    bool hasGainSliders() const noexcept { return withSliders; }

    /** The level copy last painted, per channel. */
    double getShownLevel (int channel) const
    {
        return juce::isPositiveAndBelow (channel, shown.size()) ? shown[channel].level : 0.0;
    }
    bool isPollingLevels() const { return isTimerRunning(); }

    /** Called by the watcher when it goes: the meter forgets it. */
    void watcherGone();

    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    void gainSliderValueChanged (GainSlider* slider, double gain) override;
    void gainSliderDragStarted (GainSlider* slider, double gain) override;
    void gainSliderDragEnded (GainSlider* slider) override;

    /** One poll of the watcher (the timer's work). */
    void pollLevels();

private:
    struct Shown
    {
        double level = 0.0;
        bool overload = false;
    };

    void timerCallback() override { pollLevels(); }
    GainSlider* shownSlider();

    juce::Array<Listener*> listeners;
    LevelWatcher* watcher = nullptr;
    juce::Array<Shown> shown;
    bool withSliders;
    GainSlider horizontalSlider{ {}, juce::Slider::LinearHorizontal };
    GainSlider verticalSlider{ {}, juce::Slider::LinearVertical };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComp)
};
} // namespace cmn
