/*
 * Measures peak levels on one shared background thread and shows them as bars. Attaching the first
 * meter starts a watcher, which builds its rings and joins the thread's list; the owner then fills
 * the rings and signals, and each wake-up takes at most one block per channel. Results pass
 * through atomics to the meters, which poll them on a timer that painting starts and a poll stops
 * once the meter is hidden. Two locks are involved: the outer one covers the thread's creation and
 * deletion, the inner one its watcher list, and they are taken in that order.
 */
#include "cmn/ui/LevelWatcher.h"

#include "cmn/ui/BaseLookAndFeel.h"

#include <algorithm>
#include <mutex>

namespace cmn
{
/** The one calculation thread of all watchers. */
class LevelWatcher::CalcTread : public juce::Thread
{
public:
    CalcTread()
        : juce::Thread ("LevelWatcher")
    {
    }

    void run() override
    {
        for (;;)
        {
            event.wait (-1);
            // The reset comes before the exit flag and the rings are read, so a signal arriving
            // after it leads to another round instead of being lost.
            event.reset();

            if (threadShouldExit())
                return;

            // Held for the whole round, so a watcher being taken off the list waits here until no
            // processing can still touch it.
            const juce::ScopedLock sl (lock);

            for (auto* w : watchers)
            {
                if (threadShouldExit())
                    break;

                w->process (*this);
            }
        }
    }

    // Set for new samples and also to wake the thread for its exit, as the wait has no timeout.
    juce::WaitableEvent event;
    std::vector<LevelWatcher*> watchers;
    // Guards the watcher list, which message-side calls change while the thread walks it.
    juce::CriticalSection lock;
};

namespace
{
    /** Guards making and deleting the shared thread. */
    std::mutex& threadGuard()
    {
        // Not recursive: code holding it must not call start, stop or the static queries, which
        // lock it themselves.
        static std::mutex m;
        return m;
    }

    std::unique_ptr<LevelWatcher::CalcTread>& sharedThread()
    {
        static std::unique_ptr<LevelWatcher::CalcTread> thread;
        return thread;
    }

    // Applied once per sample, so a silent block of 1024 leaves about 92 percent of the peak.
    // Below the floor the peak drops straight to 0 instead of shrinking forever.
    constexpr double peakDecay = 0.999915;
    constexpr double peakFloor = 0.001;
    constexpr int meterPollMs = 50;
    constexpr double levelChangeShown = 0.005;
} // namespace

//==============================================================================
int LevelWatcher::Ring::write (const float* data, int count)
{
    int written = 0;
    int w = writeIndex.load();
    const int r = readIndex.load();

    while (written < count)
    {
        const int next = (w + 1) % capacity;

        // One slot stays empty so that equal indices can only mean an empty ring. A capacity of
        // 2049 thus holds 2048 samples, two full blocks; what does not fit is left to the caller.
        if (next == r)
            break;

        samples[(size_t)w] = data[written++];
        w = next;
    }

    // Published only after the samples are in place, so the reader does not take slots that are
    // still unwritten.
    writeIndex.store (w);
    return written;
}

//==============================================================================
LevelWatcher::LevelWatcher (const juce::String& n, int channels)
    : name (n),
      numChannels (juce::jlimit (0, maxChannels, channels))
{
}

LevelWatcher::~LevelWatcher()
{
    if (started)
        stop();

    active = 0;
    // The list is emptied before the meters are told, and they only forget the watcher; none of
    // them calls back to detach.
    auto attached = meters;
    meters.clear();

    for (auto* m : attached)
        m->watcherGone();
}

double LevelWatcher::getLevel (int channel, bool& overload) const
{
    overload = false;

    // Covers the time before the first meter and after the last, when no level records exist.
    if (active.load() == 0 || levels == nullptr || ! juce::isPositiveAndBelow (channel, numChannels))
        return 0.0;

    overload = levels[(size_t)channel].overload.load();
    return levels[(size_t)channel].peak.load();
}

void LevelWatcher::start()
{
    if (started)
        return;

    // At least one record is made, so the pointer is set even for a watcher without channels.
    levels = std::make_unique<ChannelLevel[]> ((size_t)juce::jmax (1, numChannels));

    for (int i = 0; i < numChannels; ++i)
        rings[(size_t)i] = std::make_unique<Ring>();

    std::lock_guard<std::mutex> guard (threadGuard());
    auto& thread = sharedThread();

    if (thread == nullptr)
    {
        thread = std::make_unique<CalcTread>();
        thread->startThread();
    }

    {
        // Records and rings are complete by now, because the thread may process this watcher as
        // soon as it is listed.
        const juce::ScopedLock sl (thread->lock);
        thread->watchers.push_back (this);
    }

    // The event belongs to the thread object, which stays alive as long as this watcher is on its
    // list.
    threadEvent = &thread->event;
    started = true;
}

void LevelWatcher::stop()
{
    if (! started)
        return;

    {
        std::lock_guard<std::mutex> guard (threadGuard());
        auto& thread = sharedThread();

        if (thread != nullptr)
        {
            bool empty;
            {
                // This lock is released before the wait below; the thread may need it to finish
                // its round, and holding it would block both sides.
                const juce::ScopedLock sl (thread->lock);
                auto& list = thread->watchers;
                list.erase (std::remove (list.begin(), list.end(), this), list.end());
                empty = list.empty();
            }

            if (empty)
            {
                // The thread must have left its loop before it is deleted: asked to exit and
                // woken, it finishes at most the watcher it is processing (none is left).
                thread->signalThreadShouldExit();
                thread->event.signal();

                if (! thread->waitForThreadToExit (100))
                    thread->waitForThreadToExit (-1);

                thread.reset();
            }
        }
    }

    threadEvent = nullptr;
    started = false;

    // Freed only after the watcher has left the list, since the thread reads the rings and writes
    // the records during a round.
    for (auto& ring : rings)
        ring.reset();

    levels.reset();
}

void LevelWatcher::addMeter (MeterComp* meter)
{
    if (meter == nullptr || std::find (meters.begin(), meters.end(), meter) != meters.end())
        return;

    meters.push_back (meter);

    if (meters.size() == 1)
    {
        start();
        // Set after start has made the records that getLevel reads.
        active = 1;
    }
}

void LevelWatcher::removeMeter (MeterComp* meter)
{
    auto it = std::find (meters.begin(), meters.end(), meter);

    if (it == meters.end())
        return;

    meters.erase (it);

    if (meters.empty())
    {
        // Cleared first, so that getLevel answers 0 before the records are freed.
        active = 0;
        stop();
    }
}

LevelWatcher::Ring* LevelWatcher::getRing (int channel) const
{
    return juce::isPositiveAndBelow (channel, numChannels) ? rings[(size_t)channel].get() : nullptr;
}

void LevelWatcher::signal()
{
    if (threadEvent != nullptr)
        threadEvent->signal();
}

bool LevelWatcher::isCalculationThreadRunning()
{
    std::lock_guard<std::mutex> guard (threadGuard());
    return sharedThread() != nullptr && sharedThread()->isThreadRunning();
}

int LevelWatcher::getNumWatchersOnThread()
{
    std::lock_guard<std::mutex> guard (threadGuard());
    auto& thread = sharedThread();

    if (thread == nullptr)
        return 0;

    const juce::ScopedLock sl (thread->lock);
    return (int)thread->watchers.size();
}

void LevelWatcher::process (juce::Thread& thread)
{
    if (levels == nullptr)
        return;

    // One time stamp serves all channels of the round.
    const auto now = juce::Time::currentTimeMillis();

    for (int c = 0; c < numChannels && ! thread.threadShouldExit(); ++c)
    {
        auto* ring = rings[(size_t)c].get();

        if (ring == nullptr)
            continue;

        const int w = ring->writeIndex.load();
        int r = ring->readIndex.load();
        int available = w - r;

        // The write index has wrapped: write 600 and read 1600 give -1000, plus 2049 makes 1049
        // samples, enough for one block.
        if (available < 0)
            available += ring->capacity;

        // A partial block stays in the ring until a later signal finds enough samples.
        if (available < blockSize)
            continue;

        auto& level = levels[(size_t)c];
        double peak = level.peak.load();

        for (int i = 0; i < blockSize; ++i)
        {
            const double s = std::abs ((double)ring->samples[(size_t)r]);
            r = (r + 1) % ring->capacity;

            // A louder sample takes over at once, while quieter ones only let the held peak decay.
            if (s > peak)
                peak = s;
            else if (peak > peakFloor)
                peak *= peakDecay;
            else
                peak = 0.0;
        }

        // Moved on only after the block has been read, as this frees the slots for the writer.
        ring->readIndex.store (r);
        level.peak.store (peak);

        // The decaying peak is tested, not the raw samples, so the hold restarts with each block
        // that ends above 1.0. After a peak of 1.5 followed by silence, four more blocks do so.
        if (peak > 1.0)
        {
            level.overload.store (true);
            level.overloadTime.store (now);
        }
        else if (level.overload.load() && now - level.overloadTime.load() > overloadHoldMs)
        {
            level.overload.store (false);
            level.overloadTime.store (0);
        }
    }
}

//==============================================================================
LevelWatcher::MeterComp::MeterComp (const juce::String& n, bool gainSliders)
    : juce::Component (n),
      withSliders (gainSliders)
{
    if (withSliders)
    {
        for (auto* s : { &horizontalSlider, &verticalSlider })
        {
            // Added hidden; resized shows the one that fits the meter's shape.
            addChildComponent (s);
            s->addGainListener (this);
        }
    }
}

LevelWatcher::MeterComp::~MeterComp()
{
    stopTimer();
    // Detaching here keeps the watcher from holding a dead pointer, and stops it if this was its
    // last meter.
    setWatcher (nullptr);
    horizontalSlider.removeGainListener (this);
    verticalSlider.removeGainListener (this);
}

void LevelWatcher::MeterComp::setWatcher (LevelWatcher* w)
{
    if (w == watcher)
        return;

    if (watcher != nullptr)
        watcher->removeMeter (this);

    watcher = w;
    shown.clear();

    if (watcher != nullptr)
        watcher->addMeter (this);

    // Besides clearing the old bars, the paint that follows starts the polling timer if it is not
    // running.
    repaint();
}

void LevelWatcher::MeterComp::watcherGone()
{
    watcher = nullptr;
    shown.clear();
    stopTimer();
}

GainSlider* LevelWatcher::MeterComp::shownSlider()
{
    if (! withSliders)
        return nullptr;

    if (horizontalSlider.isVisible())
        return &horizontalSlider;

    return verticalSlider.isVisible() ? &verticalSlider : nullptr;
}

juce::String LevelWatcher::MeterComp::getTooltip()
{
    auto* slider = shownSlider();
    return slider != nullptr ? slider->getTextFromValue (slider->getValue()) : juce::String();
}

void LevelWatcher::MeterComp::pollLevels()
{
    if (watcher == nullptr)
        return;

    if (! isShowing())
    {
        // A hidden meter stops its own timer; the next paint starts it again.
        shown.clear();
        stopTimer();
        return;
    }

    bool changed = false;
    const int n = watcher->getNumChannels();

    if (shown.size() != n)
    {
        shown.resize (n);
        changed = true;
    }

    for (int c = 0; c < n; ++c)
    {
        bool overload = false;
        const double level = watcher->getLevel (c, overload);
        auto& s = shown.getReference (c);

        // Compared with the level last shown, so slow drifts add up: from 0.500, a level of 0.504
        // changes nothing and 0.506 repaints.
        if (std::abs (level - s.level) > levelChangeShown || overload != s.overload)
        {
            s.level = level;
            s.overload = overload;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void LevelWatcher::MeterComp::paint (juce::Graphics& g)
{
    if (! isTimerRunning())
    {
        // Old levels are dropped when polling resumes, so this paint draws only the background and
        // the first poll brings the bars.
        shown.clear();
        startTimer (meterPollMs);
    }

    auto& theme = getDefaultTheme();
    const bool horizontal = getWidth() > getHeight();
    auto area = getLocalBounds();

    if (withSliders)
    {
        auto* slider = horizontal ? &horizontalSlider : &verticalSlider;
        const int half = theme.getSliderThumbRadius (*slider) / 2;
        // Shortens the bars at both ends by half the slider's thumb radius.
        area = horizontal ? area.reduced (half, 0) : area.reduced (0, half);
    }

    g.setColour (theme.panelColour);
    g.fillRect (area);
    g.setColour (theme.outlineColour);
    g.drawRect (area, 1);

    const int n = shown.size();

    if (n == 0)
        return;

    const int shortSide = horizontal ? area.getHeight() : area.getWidth();
    // A fifth of each channel's share is gap. With a short side of 40 and 2 channels the gap is 4
    // and each bar 16 thick, at offsets 2 and 22.
    const int gap = juce::roundToInt ((double)shortSide / n * 0.2);
    const int thickness = (shortSide - n * gap) / n;
    int pos = gap / 2;

    for (int c = 0; c < n; ++c)
    {
        if (horizontal)
            theme.drawLevelBar (g, area.getX(), area.getY() + pos, area.getWidth(), thickness, shown[c].level,
                                shown[c].overload);
        else
            theme.drawLevelBar (g, area.getX() + pos, area.getY(), thickness, area.getHeight(), shown[c].level,
                                shown[c].overload);

        pos += thickness + gap;
    }
}

void LevelWatcher::MeterComp::resized()
{
    if (! withSliders)
        return;

    // Must be the same test as in paint, which picks the slider by it; a square meter counts as
    // vertical.
    const bool horizontal = getWidth() > getHeight();
    horizontalSlider.setVisible (horizontal);
    verticalSlider.setVisible (! horizontal);
    (horizontal ? horizontalSlider : verticalSlider).setBounds (getLocalBounds());
}

void LevelWatcher::MeterComp::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<MeterComp> self (this);
    // The event is copied because the listeners are called from a later message, when the original
    // reference is no longer valid.
    const auto copy = e;
    juce::MessageManager::callAsync (
        [self, copy]
        {
            if (self == nullptr)
                return;

            for (int i = self->listeners.size(); --i >= 0;)
                self->listeners[i]->meterMouseDown (self, copy);
        });
}

void LevelWatcher::MeterComp::gainSliderValueChanged (GainSlider*, double gain)
{
    // The meter replaces the slider as the source, so listeners need not know which of the two
    // sliders moved.
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->meterGainChanged (this, gain);
}

void LevelWatcher::MeterComp::gainSliderDragStarted (GainSlider*, double gain)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->meterGainDragStarted (this, gain);
}

void LevelWatcher::MeterComp::gainSliderDragEnded (GainSlider*)
{
    for (int i = listeners.size(); --i >= 0;)
        listeners[i]->meterGainDragEnded (this);
}
} // namespace cmn
