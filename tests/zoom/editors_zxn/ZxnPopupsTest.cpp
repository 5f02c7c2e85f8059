/*
 * Drives the real tap-tempo, rhythm and tuner popups against an emulated pedal and checks both
 * what they show and the exact bytes they send. A test opens the device, brings up a popup through
 * a device toggle or a launcher, then acts on the popup or on the pedal. Effects arrive through
 * the message loop, so a step is followed by a wait before its result is read. The traffic log is
 * shared by the whole test: it is cleared just before a step whose messages are to be counted,
 * once earlier ones have arrived.
 */
#include "zoom/editors/EditorsTestSupport.h"
#include "zoom/zxn_live/ZxnLiveFixture.h"

#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimParamEditorBase.h"
#include "zoom/editors/ZxNPopupWindows.h"
#include "zoom/editors/ZxNRhythmPopup.h"
#include "zoom/editors/ZxNTapTempoPopup.h"
#include "zoom/editors/ZxNTunerPopup.h"

namespace
{
using namespace zxn_live_test;

/** The real popup windows on an emulated G3n. */
class ZxnPopups : public ZxnLiveFixture
{
protected:
    void SetUp() override
    {
        ZxnLiveFixture::SetUp();
        ZxNPopupWindows::install();
    }

    void TearDown() override
    {
        // A test that stopped at a failed assertion can leave its popup open, or have no device
        // yet. The popup is closed here while the device still exists, before the base class takes
        // the rest down.
        if (device != nullptr)
            if (auto* popup = dynamic_cast<juce::Component*> (device->getOpenPopup()))
                closeAndWait (popup);
        ZxnLiveFixture::TearDown();
    }

    /** Dismisses the popup's call-out and waits until the popup is gone. */
    void closeAndWait (juce::Component* popup)
    {
        // The pointer turns null when the component is deleted, so the wait below is for its
        // destruction, not just for its disappearance from the screen. The caller's raw pointer is
        // dangling afterwards.
        juce::Component::SafePointer<juce::Component> alive (popup);
        PlimBasePopup::dismissEnclosingWindow (popup);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return alive == nullptr; }, 3000));
    }

    // Gives null when no popup is open or when it is of another type. The failure recorded here
    // does not stop the test, so callers assert on the result before using it.
    template <typename Popup> Popup* openPopup()
    {
        auto* popup = dynamic_cast<Popup*> (device->getOpenPopup());
        EXPECT_NE (popup, nullptr);
        return popup;
    }

    /** The tempo write the device sends for a tempo. */
    static Bytes tempoWrite (int bpm)
    {
        // MIDI data bytes hold seven bits, so the tempo is split low part first: 250 goes out as
        // 122 and 1, 40 as 40 and 0.
        return zxn ({ 0x64, 0x03, 0x00, 0x0A, 0x02, (juce::uint8) (bpm & 0x7F), (juce::uint8) (bpm >> 7), 0, 0, 0 });
    }

    std::shared_ptr<PlimEffectInfo> rhythmEffect()
    {
        // A clone keeps what a popup does to its effect out of the factory's prototype, which
        // later calls copy again.
        const auto& prototype = device->getEffectFactory()->getEffectInfo (ZxNDevice::rhythmEffectId);
        return prototype != nullptr ? prototype->clone() : nullptr;
    }

    editors_test::StandardTheme theme;
};

/** Taps n times at a tempo on a virtual clock. */
template <typename Popup> void tapAt (Popup& popup, double bpm, int taps)
{
    // The popup keeps the clock function after this helper returns, so the time is held by shared
    // ownership; a reference to a local would dangle.
    auto now = std::make_shared<double> (0.0);
    popup.setTapClock ([now] { return *now; });
    // The clock advances before each tap, so n taps span n - 1 equal intervals: four taps at 100
    // bpm are three gaps of 600 ms.
    for (int i = 0; i < taps; ++i)
    {
        *now += 60000.0 / bpm;
        // triggerClick only posts the click. The loop is pumped before the clock moves on, or
        // several clicks would read the same later time.
        popup.getTapButton().triggerClick();
        kz::test::pump (5);
    }
}
} // namespace

TEST_F (ZxnPopups, TapTempoSendsTheTappedTempoKeptTo40To250)
{
    open();
    device->toggleTapTempo (nullptr);
    auto* popup = openPopup<ZxNTapTempoPopup>();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getShownTempo(), device->getTempo());
    EXPECT_NE (popup->findParentComponentOfClass<cmn::CallOutDialog>(), nullptr);

    // One tempo below the range and one above it: 37.6 must come out as 40 and 260.2 as 250, on
    // screen, at the pedal and in the last message.
    for (const auto& [tapped, sentTempo] : { std::pair<double, int> (37.6, 40), std::pair<double, int> (260.2, 250) })
    {
        SCOPED_TRACE (tapped);
        pedal->getTraffic().clear();
        tapAt (*popup, tapped, 4);
        EXPECT_EQ (popup->getShownTempo(), sentTempo);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return actions->getTempo() == sentTempo; }, 2000));
        // Every tap sends the tempo it gives at once; the last one sent is the tapped tempo.
        ASSERT_FALSE (sent().empty());
        EXPECT_EQ (sent().back(), tempoWrite (sentTempo));
        // The pedal's confirmation, arriving later, becomes the device's tempo.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return device->getTempo() == sentTempo; }, 2000));
        settle(); // the writes of the later taps may still be on their way
    }

    // The pedal's own tempo changes show, kept to the knob's range, and are not sent back.
    for (const auto& [pedalTempo, shown] :
         { std::pair<int, int> (30, 40), std::pair<int, int> (300, 250), std::pair<int, int> (133, 133) })
    {
        pedal->getTraffic().clear();
        actions->changeTempo (pedalTempo);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return popup->getShownTempo() == shown; }, 2000)) << pedalTempo;
        // A write sent back to the pedal could follow the display's change, so the log is given
        // time to fill before it is expected to be empty.
        settle();
        EXPECT_TRUE (sent().empty());
    }

    closeAndWait (popup);
    EXPECT_FALSE (device->isTapTempoOn());
    EXPECT_EQ (device->getOpenPopup(), nullptr);
}

TEST_F (ZxnPopups, TempoFromAPopupDoesNotWaitForASilentPedal)
{
    open();
    device->toggleTapTempo (nullptr);
    auto* popup = openPopup<ZxNTapTempoPopup>();
    ASSERT_NE (popup, nullptr);
    const auto failures = device->getFailures();
    // Silenced only after the popup is open, so that opening it still gets its answers.
    pedal->setMuteFrom (1);

    // This is real time, while the taps run on the virtual clock: their 600 ms gaps cost only the
    // short pumps, so a long duration here means that a tap was blocked.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    tapAt (*popup, 100.0, 4);
    // A request waiting for the silent pedal would hold the taps for its 5 s; the room is for a busy machine.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0);
    settle (200);
    EXPECT_EQ (device->getFailures(), failures) << "no request was left waiting for an answer";
    EXPECT_GE (countSent (tempoWrite (100)), 1);
    // The popup is still open; the pedal answers again before TearDown closes it.
    pedal->setMuteFrom (0);
}

TEST_F (ZxnPopups, RhythmPopupSendsTheModeMessagesOnOpenAndClose)
{
    open();
    auto effect = rhythmEffect();
    ASSERT_NE (effect, nullptr);
    ASSERT_GE (effect->getNumParams(), 4);
    ZxNPopupWindows windows;

    auto* popup = dynamic_cast<ZxNRhythmPopup*> (windows.launchRhythm (*device, effect, 0, true, nullptr));
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (effect->isDeviceOn());
    ASSERT_NE (popup->getVolumeControl(), nullptr);
    settle();
    const Bytes first = zxn ({ 0x64, 0x03, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00 });
    const Bytes second = zxn ({ 0x64, 0x03, 0x00, 0x0A, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00 });
    // The log was not cleared after open(), so this also relies on opening the device leaving
    // nothing that sent() reports. The order of the two messages counts.
    EXPECT_EQ (sent(), (std::vector<Bytes>{ first, second }));

    // Pattern and volume edits go to the rhythm unit's parameters 0 and 3 (on the wire, 2 and 5).
    pedal->getTraffic().clear();
    // The synchronous message reaches the listeners before the next line runs, so the pattern's
    // write precedes the volume's, as the comparison below requires.
    popup->getPatternControl()->setValue (3);
    popup->getPatternControl()->sendSynchronousChangeMessage();
    popup->getVolumeControl()->setValue (60);
    popup->getVolumeControl()->sendSynchronousChangeMessage();
    settle();
    EXPECT_EQ (sent(), (std::vector<Bytes>{ zxn ({ 0x64, 0x03, 0x00, 0x00, 0x02, 3, 0, 0, 0, 0 }),
                                            zxn ({ 0x64, 0x03, 0x00, 0x00, 0x05, 60, 0, 0, 0, 0 }) }));

    pedal->getTraffic().clear();
    closeAndWait (popup);
    settle();
    // Closing repeats the second opening message alone; the first is not sent again.
    EXPECT_EQ (sent(), (std::vector<Bytes>{ second }));
}

TEST_F (ZxnPopups, RhythmModeMessagesFollowThePositionTableAndStopPastIt)
{
    struct Case
    {
        int position, value, parameter;
    };
    // In each row value + parameter - 3 equals the position: 7 gives 4 + 6 - 3. How the sum is
    // split varies, so the rows include both sides of the steps: from 2 to 3 the value grows, from
    // 6 to 7 the parameter.
    for (const auto& c :
         { Case{ 0, 0, 3 }, Case{ 2, 0, 5 }, Case{ 3, 1, 5 }, Case{ 6, 4, 5 }, Case{ 7, 4, 6 }, Case{ 8, 5, 6 } })
    {
        SCOPED_TRACE (c.position);
        const auto messages = ZxNRhythmPopup::makeModeMessages (0x6E, c.position, true);
        ASSERT_EQ (messages.size(), 2u);
        EXPECT_EQ (bytesOf (messages[0]), zxn ({ 0x64, 0x03, 0x00, 0x0A, 0x01, (juce::uint8)c.value, 0, 0, 0, 0 }));
        EXPECT_EQ (bytesOf (messages[1]), zxn ({ 0x64, 0x03, 0x00, 0x0A, (juce::uint8)c.parameter, 1, 0, 0, 0, 0 }));
    }

    // With false, a valid position yields one message instead of two. Positions 9 and -1 lie just
    // outside the table and yield none.
    EXPECT_EQ (ZxNRhythmPopup::makeModeMessages (0x6E, 4, false).size(), 1u);
    EXPECT_TRUE (ZxNRhythmPopup::makeModeMessages (0x6E, 9, true).empty());
    EXPECT_TRUE (ZxNRhythmPopup::makeModeMessages (0x6E, -1, true).empty());

    // At position 9 nothing goes to the pedal, on opening or on closing.
    open();
    ZxNPopupWindows windows;
    auto* popup = dynamic_cast<juce::Component*> (windows.launchRhythm (*device, rhythmEffect(), 9, true, nullptr));
    ASSERT_NE (popup, nullptr);
    closeAndWait (popup);
    settle();
    EXPECT_TRUE (sent().empty());
}

TEST_F (ZxnPopups, TunerShowsThePedalsReadingsAndSwitchesItOffOnClosing)
{
    open();
    device->toggleTuner (nullptr);
    auto* popup = openPopup<ZxNTunerPopup>();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (kz::test::waitUntil ([this] { return pedal->isTunerOn(); }, 2000));
    EXPECT_EQ (popup->getNote(), ZxNTunerPopup::noNote);
    EXPECT_TRUE (popup->isLit (0));

    // Until this first reading the popup shows no note with segment 0 lit; afterwards segment 9
    // replaces it rather than joining it.
    actions->tunerReading (7, 9);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->getNote() == 7 && popup->getMeterPosition() == 9; }, 2000));
    EXPECT_TRUE (popup->isLit (9));
    EXPECT_FALSE (popup->isLit (0));
    EXPECT_EQ (ZxNTunerPopup::getNoteName (popup->getNote()), "E");

    // The meter has segments 0..14: position 15 lights the last one.
    actions->tunerReading (14, 15);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return popup->getMeterPosition() == 14; }, 2000));
    EXPECT_TRUE (popup->isLit (14));
    EXPECT_EQ (popup->getNote(), ZxNTunerPopup::noNote) << "note 14 shows as no note";

    // Cleared so that the count below covers only the closing, which must send the switch-off
    // exactly once.
    pedal->getTraffic().clear();
    closeAndWait (popup);
    EXPECT_TRUE (kz::test::waitUntil ([this] { return ! pedal->isTunerOn(); }, 2000));
    EXPECT_EQ (countSent (zxn ({ 0x64, 0x0C })), 1);
    EXPECT_FALSE (device->isTunerOn());
}

TEST_F (ZxnPopups, TunerSwitchedOffOnThePedalClosesWithoutSwitchingItOffAgain)
{
    open();
    device->toggleTuner (nullptr);
    // Here the popup closes by itself, so it is held by a pointer that turns null on deletion.
    juce::Component::SafePointer<juce::Component> popup (openPopup<ZxNTunerPopup>());
    ASSERT_NE (popup, nullptr);
    settle();
    pedal->getTraffic().clear();

    actions->switchTuner (false);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return popup == nullptr; }, 3000));
    settle();
    EXPECT_EQ (countSent (zxn ({ 0x64, 0x0C })), 0);
    EXPECT_FALSE (device->isTunerOn());
}

TEST_F (ZxnPopups, SnapshotsOfEachPopupInBothThemes)
{
    open();
    cmn::DarkGrayLookAndFeel dark;

    // Both pointers are cast to the common base because a braced list in a range-for needs
    // elements of one type.
    for (auto* lookAndFeel :
         { static_cast<cmn::BaseLookAndFeel*> (&theme.theme), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        editors_test::DefaultTheme asDefault (*lookAndFeel);
        const juce::String suffix = lookAndFeel->isDarkScheme() ? "dark" : "standard";

        const auto snap = [&] (juce::Component* popup, const juce::String& name)
        {
            SCOPED_TRACE ((name + "-" + suffix).toStdString());
            // A failed assertion in this lambda leaves only the lambda; the test goes on to the
            // next popup.
            ASSERT_NE (popup, nullptr);
            // The call-out that frames the popup may come a while later on a loaded machine.
            juce::Component::SafePointer<juce::Component> shown (popup);
            const auto framing = [&shown]
            { return shown != nullptr ? shown->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr; };
            ASSERT_TRUE (kz::test::waitUntil ([&] { return framing() != nullptr; }, 10000));
            kz::test::pump (100);
            // Looked up again because pumping the loop may have closed the call-out since the
            // wait.
            auto* callOut = framing();
            ASSERT_NE (callOut, nullptr);
            EXPECT_TRUE (kz::test::saveSnapshot (*callOut, "zxn-popup-" + name + "-" + suffix).existsAsFile());
            closeAndWait (popup);
            // The pedal echoes the tuner's switching off. The virtual clock below skips the program's
            // reopening guard, so the echo must be in before the next popup opens, or it would close it.
            ASSERT_TRUE (kz::test::waitUntil ([this] { return ! pedal->isTunerOn(); }, 2000));
            settle();
            clock->advance (600); // the tuner may open again
        };

        device->toggleTapTempo (nullptr);
        snap (dynamic_cast<juce::Component*> (device->getOpenPopup()), "tap-tempo");

        ZxNPopupWindows windows;
        snap (dynamic_cast<juce::Component*> (windows.launchRhythm (*device, rhythmEffect(), 2, false, nullptr)),
              "rhythm");

        device->toggleTuner (nullptr);
        auto* tuner = openPopup<ZxNTunerPopup>();
        actions->tunerReading (3, 8);
        ASSERT_TRUE (
            kz::test::waitUntil ([&] { return tuner->getNote() == 3 && tuner->getMeterPosition() == 8; }, 2000));
        snap (tuner, "tuner");

        // Opened a second time without sending a reading, so the picture shows the tuner's empty
        // state.
        device->toggleTuner (nullptr);
        snap (dynamic_cast<juce::Component*> (device->getOpenPopup()), "tuner-no-note");
    }
}
