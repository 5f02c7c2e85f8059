/*
 * Checks the gain slider, the level watcher and its meters, the volume slider's wedge and the
 * sliding side bar, from plain conversions up to mouse input on a window. Level tests write
 * samples into a channel's ring, signal the calculation thread and then poll for the level,
 * because the result arrives from another thread. Setting a watcher on its first meter makes it
 * active, and the thread ends when the last active watcher stops. Listener tests collect their
 * calls in one string log, so order can be compared as well as values.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/GainSlider.h"
#include "cmn/ui/LevelWatcher.h"
#include "cmn/ui/SideBarComp.h"
#include "Canvas.h"
#include "PeerInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::LevelWatcher;
using kz::test::coloursNear;
using kz::test::PeerInput;
using kz::test::ScopedTheme;
using kz::test::TestWindow;

//==============================================================================
TEST (GainSlider, TextReadsDecibelsOfTheGain)
{
    cmn::GainSlider slider;

    struct Case
    {
        double gain;
        const char* text;
    };

    // The text is 20 log10 of the gain, rounded to tenths, with a plus sign above zero. A gain of
    // 0.0125 is -38.06 dB and reads -38.1, while 1.005 is +0.04 dB, which rounds to zero and loses
    // both sign and decimals. Gains of 1.0e-5 (-100 dB) and below read as silence, and so do zero
    // and negative gains, which have no logarithm.
    for (auto c : { Case{ 1.0, "0 dB" }, Case{ 1.005, "0 dB" }, Case{ 0.5, "-6.0 dB" }, Case{ 2.0, "+6.0 dB" },
                    Case{ 1.02, "+0.2 dB" }, Case{ 0.0125, "-38.1 dB" }, Case{ 0.98, "-0.2 dB" },
                    Case{ 1.0e-5, "-inf" }, Case{ 1.0e-6, "-inf" }, Case{ 0.0, "-inf" }, Case{ -1.0, "-inf" } })
        EXPECT_EQ (slider.getTextFromValue (c.gain), c.text) << c.gain;

    // The offset moves 0 dB.
    slider.setDecibelOffset (6.0);
    EXPECT_EQ (slider.getTextFromValue (0.5), "0 dB");
    EXPECT_EQ (slider.getTextFromValue (1.0), "+6.0 dB");
}

TEST (GainSlider, SnapsToTenthsOfADecibelZeroNearItAndSilenceAtTheBottom)
{
    cmn::GainSlider slider;
    slider.setMinimumDecibels (-60.0);
    const auto snap = [&] (double g) { return slider.snapValue (g, juce::Slider::notDragging); };

    EXPECT_NEAR (snap (0.5), std::pow (10.0, -6.0 / 20.0), 1e-12);
    EXPECT_DOUBLE_EQ (snap (1.01), 1.0) << "+0.09 dB is 0 dB";
    // Rounding to tenths alone would give 0.1 dB here. The zone around 0 dB is wider than half a
    // step, so 0.14 still lands on a gain of 1.
    EXPECT_DOUBLE_EQ (snap (std::pow (10.0, 0.14 / 20.0)), 1.0) << "within 0.15 of 0 dB";
    EXPECT_NEAR (snap (1.02), std::pow (10.0, 0.2 / 20.0), 1e-12);
    // A gain of 0.001 is -60 dB, the minimum itself, and turns into true zero. The next gain,
    // 0.00102, is -59.83 dB, just above it, and snaps to -59.8 instead.
    EXPECT_DOUBLE_EQ (snap (0.001), 0.0) << "-60 dB is not above the minimum";
    EXPECT_NEAR (snap (0.00102), std::pow (10.0, -59.8 / 20.0), 1e-12);
    EXPECT_DOUBLE_EQ (snap (0.0), 0.0);

    // The gain and decibels are each other's inverse.
    for (double db : { -40.0, -6.0, 0.0, 3.5 })
        EXPECT_NEAR (slider.gainToDecibels (slider.decibelsToGain (db)), db, 1e-9);
}

// Adds one line per call, led by its name. Values are logged through juce::String, so expectations
// must build their text the same way. The log is held by reference and has to outlive the
// listener.
struct RecordingGainListener : cmn::GainSlider::Listener, LevelWatcher::MeterComp::Listener
{
    explicit RecordingGainListener (juce::StringArray& l, juce::String n)
        : log (l),
          name (std::move (n))
    {
    }

    void gainSliderValueChanged (cmn::GainSlider*, double g) override { log.add (name + ".value " + juce::String (g)); }
    void gainSliderDragStarted (cmn::GainSlider*, double) override { log.add (name + ".start"); }
    void gainSliderDragEnded (cmn::GainSlider*) override { log.add (name + ".end"); }
    void meterGainChanged (LevelWatcher::MeterComp*, double g) override
    {
        log.add (name + ".meter " + juce::String (g));
    }
    void meterGainDragStarted (LevelWatcher::MeterComp*, double) override { log.add (name + ".meterStart"); }
    void meterGainDragEnded (LevelWatcher::MeterComp*) override { log.add (name + ".meterEnd"); }
    void meterMouseDown (LevelWatcher::MeterComp*, const juce::MouseEvent&) override { log.add (name + ".mouse"); }

    juce::StringArray& log;
    juce::String name;
};

TEST (GainSlider, DoubleClickReturnsToZeroDecibelsAndListenersHearTheLastAddedFirst)
{
    ScopedTheme theme;
    TestWindow window (100, 300);
    cmn::GainSlider slider;
    slider.setRange (0.0, 2.0);
    slider.setValue (0.25, juce::dontSendNotification);
    // With an offset of -6 dB, 0 dB on display belongs to a gain of +6 dB, 10^(6/20) = 10^0.3 =
    // 1.995, which just fits the range up to 2.0.
    slider.setDecibelOffset (-6.0);
    window.addAndMakeVisible (slider);
    slider.setBounds (10, 10, 30, 260);

    juce::StringArray log;
    RecordingGainListener first (log, "first"), second (log, "second");
    slider.addGainListener (&first);
    slider.addGainListener (&second);

    PeerInput input;
    input.click (slider, { 15, 100 });
    input.click (slider, { 15, 100 });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return std::abs (slider.getValue() - std::pow (10.0, 0.3)) < 1e-9; }, 2000))
        << slider.getValue();
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return log.contains ("first.value " + juce::String (slider.getValue())); }, 2000));
    EXPECT_LT (log.indexOf ("second.value " + juce::String (slider.getValue())),
               log.indexOf ("first.value " + juce::String (slider.getValue())));

    // With no silence below 0 dB a double click silences.
    slider.setMinimumDecibels (0.0);
    input.click (slider, { 15, 100 });
    input.click (slider, { 15, 100 });
    EXPECT_TRUE (kz::test::waitUntil ([&] { return slider.getValue() == 0.0; }, 2000));
}

//==============================================================================
/** Writes a block of samples into a channel and waits for the thread to take it. */
void feed (LevelWatcher& watcher, int channel, const std::vector<float>& samples)
{
    // The asserts leave only this function, not the calling test. Nothing here polls for the
    // result, so callers use waitUntil or pump before they rely on a level.
    auto* ring = watcher.getRing (channel);
    ASSERT_NE (ring, nullptr);
    ASSERT_EQ (ring->write (samples.data(), (int)samples.size()), (int)samples.size());
    watcher.signal();
}

// Only the last sample differs. A peak placed there has no samples after it to decay over, so the
// level can be compared exactly. The size must be at least 1, as back() needs an element.
std::vector<float> block (float last, float rest = 0.0f, int size = LevelWatcher::blockSize)
{
    std::vector<float> s ((size_t)size, rest);
    s.back() = last;
    return s;
}

TEST (LevelWatcher, OneSharedThreadMadeByTheFirstAndGoneWithTheLast)
{
    ASSERT_FALSE (LevelWatcher::isCalculationThreadRunning());
    {
        LevelWatcher a ("a", 2), b ("b", 1);
        LevelWatcher::MeterComp ma ("ma", false), mb ("mb", false), mb2 ("mb2", false);

        ma.setWatcher (&a);
        EXPECT_TRUE (a.isActive());
        EXPECT_TRUE (LevelWatcher::isCalculationThreadRunning());
        mb.setWatcher (&b);
        // Two meters on one watcher count once: the thread serves a and b, so the number is 2
        // although three meters are set.
        mb2.setWatcher (&b);
        EXPECT_EQ (LevelWatcher::getNumWatchersOnThread(), 2);

        ma.setWatcher (nullptr);
        EXPECT_FALSE (a.isActive());
        EXPECT_EQ (LevelWatcher::getNumWatchersOnThread(), 1);

        mb.setWatcher (nullptr);
        EXPECT_TRUE (b.isActive()) << "one meter still watches";
        mb2.setWatcher (nullptr);
        EXPECT_FALSE (LevelWatcher::isCalculationThreadRunning()) << "gone with the last watcher";
    }

    // Start and stop in quick turns: the thread has always left its loop before it goes.
    for (int i = 0; i < 50; ++i)
    {
        LevelWatcher w ("w", 16);
        w.start();
        // Each of the 16 channels gets a full block, so stop() is called while the thread may
        // still be working through them.
        for (int c = 0; c < 16; ++c)
            w.getRing (c)->write (block (0.3f).data(), LevelWatcher::blockSize);
        w.signal();
        w.stop();
        EXPECT_FALSE (LevelWatcher::isCalculationThreadRunning());
    }
}

TEST (LevelWatcher, PeaksHoldAndDecayAndOverloadsShowForTwoSeconds)
{
    LevelWatcher watcher ("in", 2);
    bool overload = true;
    EXPECT_EQ (watcher.getLevel (0, overload), 0.0) << "not active";
    EXPECT_FALSE (overload);

    LevelWatcher::MeterComp meter ("m", false);
    meter.setWatcher (&watcher);

    feed (watcher, 0, block (0.5f));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return watcher.getLevel (0, overload) == 0.5; }, 2000));
    EXPECT_FALSE (overload);
    EXPECT_EQ (watcher.getLevel (1, overload), 0.0) << "the other channel got nothing";

    // Fewer than a block's samples wait.
    feed (watcher, 0, block (0.9f, 0.0f, 1000));
    kz::test::pump (100);
    EXPECT_EQ (watcher.getLevel (0, overload), 0.5);

    // The rest completes the block: the peak of 0.9 decays over the 24 samples after it.
    feed (watcher, 0, block (0.0f, 0.0f, 24));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return watcher.getLevel (0, overload) != 0.5; }, 2000));
    // The 0.9 was the last of the first 1000 samples, so 24 steps of decay follow: 0.9 x
    // 0.999915^24 = 0.8982.
    EXPECT_NEAR (watcher.getLevel (0, overload), 0.9f * std::pow (0.999915, 24), 1e-6);

    // All samples but the last are 1.5, so the peak decays by one step only, to about 1.4999, and
    // stays above the 1.0 that counts as overload.
    feed (watcher, 1, block (0.1f, 1.5f));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return watcher.getLevel (1, overload) > 1.0; }, 2000));
    EXPECT_TRUE (overload);

    // Below 1.0 again, the flag stays for two seconds.
    auto quietBlock = block (0.0f, 0.0f);
    feed (watcher, 1, quietBlock);
    kz::test::pump (200);
    watcher.getLevel (1, overload);
    EXPECT_TRUE (overload);

    // Each pass pumps for 120 ms, so 50 passes give about 6 seconds, well beyond the two the flag
    // is held. A new quiet block each time keeps the thread supplied.
    for (int i = 0; i < 50 && overload; ++i)
    {
        kz::test::pump (100);
        feed (watcher, 1, quietBlock);
        kz::test::pump (20);
        watcher.getLevel (1, overload);
    }
    EXPECT_FALSE (overload);
    EXPECT_EQ (watcher.getLevel (7, overload), 0.0) << "no such channel";
}

TEST (LevelWatcher, MetersPollWhileShowingAndForgetAWatcherThatGoes)
{
    ScopedTheme theme;
    TestWindow window (300, 100);
    LevelWatcher::MeterComp meter ("m", true);
    window.addAndMakeVisible (meter);
    meter.setBounds (10, 10, 200, 40);
    auto watcher = std::make_unique<LevelWatcher> ("in", 2);
    meter.setWatcher (watcher.get());

    // Wider than high: the horizontal slider covers the meter; the tooltip reads its value.
    EXPECT_TRUE (meter.getHorizontalSlider().isVisible());
    EXPECT_FALSE (meter.getVerticalSlider().isVisible());
    EXPECT_EQ (meter.getHorizontalSlider().getBounds(), meter.getLocalBounds());
    meter.getHorizontalSlider().setRange (0.0, 2.0);
    meter.getHorizontalSlider().setValue (0.5);
    EXPECT_EQ (meter.getTooltip(), "-6.0 dB");

    juce::StringArray log;
    RecordingGainListener listener (log, "l");
    meter.addListener (&listener);
    meter.getHorizontalSlider().setValue (1.0);
    EXPECT_TRUE (log.contains ("l.meter " + juce::String (1.0)));

    feed (*watcher, 1, block (0.7f));
    meter.repaint();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return meter.getShownLevel (1) == 0.7f; }, 3000));
    EXPECT_TRUE (meter.isPollingLevels());

    meter.setBounds (10, 10, 40, 80);
    EXPECT_TRUE (meter.getVerticalSlider().isVisible());
    EXPECT_FALSE (meter.getHorizontalSlider().isVisible());

    // Hidden, the meter stops polling; a watcher that goes leaves it without one.
    meter.setVisible (false);
    meter.pollLevels();
    EXPECT_FALSE (meter.isPollingLevels());
    watcher.reset();
    // No setWatcher (nullptr) was called: destroying the watcher has to clear the meter's pointer
    // and, as it was the last one, end the thread too.
    EXPECT_EQ (meter.getWatcher(), nullptr);
    EXPECT_FALSE (LevelWatcher::isCalculationThreadRunning());
}

//==============================================================================
TEST (LinearVolumeSlider, TheWedgeFillsUpToTheValue)
{
    ScopedTheme theme;
    auto& t = theme.get();
    cmn::LinearVolumeSlider slider;
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0);
    slider.setSize (202, 50);

    juce::Image image (juce::Image::ARGB, 202, 50, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        slider.paint (g);
    }

    // Expected colours are blended in drawing order: the outline colour at 0x3F (about 25 %) over
    // white for the whole wedge, then the accent at 0x59 (about 35 %) on top, up to the value.
    const auto full = juce::Colours::white.overlaidWith (t.outlineColour.withAlpha ((juce::uint8)0x3F));
    const auto value = full.overlaidWith (t.accentColour.withAlpha ((juce::uint8)0x59));
    EXPECT_TRUE (coloursNear (image.getPixelAt (90, 38), value)) << "inside the value wedge";
    EXPECT_TRUE (coloursNear (image.getPixelAt (150, 38), full)) << "past the value only the full wedge";
    // If the two colours were nearly equal, the checks above could not tell the wedges apart.
    EXPECT_FALSE (coloursNear (value, full));
    EXPECT_EQ (image.getPixelAt (150, 5), juce::Colours::white) << "above the band";
}

//==============================================================================
TEST (SideBar, SlidesToItsEdgeFollowsItsParentAndClosesWhenPushedPastHalf)
{
    ScopedTheme theme;

    for (bool left : { true, false })
    {
        TestWindow window (400, 300);
        cmn::SideBarComp bar ("Effects", left, 150, 8, 30);
        std::vector<bool> states;
        bar.onShownStateChanged = [&] (bool s) { states.push_back (s); };
        juce::Component content;
        bar.setContent (&content, false);
        window.addChildComponent (bar);

        bar.showOrHide (true); // not on screen yet: at once
        // The right bar starts at 400 - 150 = 250. The content loses 8 of the width on the inner
        // side and 30 at the top: 150 - 8 = 142 by 300 - 30 = 270.
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (left ? 0 : 250, 0, 150, 300)) << left;
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (left ? 0 : 8, 30, 142, 270)) << left;
        bar.setVisible (true);

        window.setSize (500, 320);
        EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (left ? 0 : 350, 0, 150, 320)) << left;

        // A push from outside that stops short of half the width springs back.
        PeerInput input;
        // inner is the bar's edge facing the window's middle and sign the direction that pushes it
        // out, so one set of steps serves both sides.
        const int inner = left ? 150 : 350;
        const int sign = left ? -1 : 1;
        input.press (window, { 250, 100 });
        input.drag (window, { inner + sign * 10, 100 });
        input.drag (window, { inner + sign * 50, 100 });
        // The push counts from the inner edge, not from the press at x = 250: for the left bar the
        // mouse reaches x = 100, 50 past the edge at 150, and the bar shifts to -50. Half the
        // width is 75.
        EXPECT_EQ (bar.getPushedDistance(), 50) << left;
        EXPECT_EQ (bar.getX(), left ? -50 : 400) << left;
        input.release (window, { inner + sign * 50, 100 });
        EXPECT_TRUE (bar.isShownState());
        ASSERT_TRUE (kz::test::waitUntil ([&] { return bar.getBounds() == bar.getTargetBounds (true); }, 2000));

        // Past half it closes; pulling inward never moves the bar beyond where it stood.
        input.press (window, { 250, 100 });
        input.drag (window, { inner + sign * 5, 100 });
        // The mouse turns back past the edge it began pushing at, which would make the distance
        // negative; it is held at 0.
        input.drag (window, { inner - sign * 60, 100 });
        EXPECT_EQ (bar.getPushedDistance(), 0) << left;
        input.drag (window, { inner + sign * 100, 100 });
        input.release (window, { inner + sign * 100, 100 });
        EXPECT_FALSE (bar.isShownState());
        ASSERT_TRUE (kz::test::waitUntil ([&] { return bar.getBounds() == bar.getTargetBounds (false); }, 2000));
        EXPECT_EQ (bar.getX(), left ? -150 : 500);

        // A drag that begins inside the bar is not a push.
        bar.showOrHide (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return bar.getBounds() == bar.getTargetBounds (true); }, 2000));
        // This drag covers 80 pixels towards the edge, more than half the width, and would close
        // the bar if it counted as a push.
        input.press (window, { left ? 100 : 400, 100 });
        input.drag (window, { left ? 20 : 480, 100 });
        input.release (window, { left ? 20 : 480, 100 });
        EXPECT_TRUE (bar.isShownState());
        // In order: shown at first, sprung back after the short push, closed, shown again. The
        // drag from inside adds nothing.
        EXPECT_EQ (states, std::vector<bool> ({ true, true, false, true }));
    }
}
} // namespace
