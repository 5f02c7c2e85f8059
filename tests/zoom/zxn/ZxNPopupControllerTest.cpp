/*
 * Drives ZxNPopupController through a fake host and fake popups, so that opening, closing and
 * timing can be checked without a pedal or a real clock. The controller asks the host for a maker,
 * the maker builds a FakePopup, and that popup calls the controller back from inside dismiss, so a
 * closing is finished when the call returns. The host writes down what the controller tells it,
 * and the tests compare those lists. Time moves only when a test adds to it, and posted calls wait
 * until runPosted.
 */
#include "zoom/zxn/ZxNPopupController.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Kind = ZxNPopup::Kind;

/** A popup that reports its closing to the controller at once. */
class FakePopup : public ZxNPopup
{
public:
    FakePopup (ZxNPopupController& c, Kind k)
        : controller (c),
          kind (k)
    {
    }

    Kind getKind() const override { return kind; }
    void dismiss() override
    {
        ++dismissed;
        // The controller may itself be the caller of dismiss, as when another popup replaces this
        // one, so popupClosed can arrive while that call is still running.
        controller.popupClosed (this);
    }
    void clearSendOnClose() override { sendOnClose = false; }
    bool sendsOnClose() const override { return sendOnClose; }
    void setNote (int n) override { note = n; }
    void setMeterPosition (int p) override { meter = p; }
    void setTempo (int bpm) override { tempo = bpm; }
    // Pattern 12 and volume 80 are the fixed pair the rhythm test looks for in the host's kept
    // list.
    int getPattern() const override { return 12; }
    int getVolume() const override { return 80; }

    ZxNPopupController& controller;
    Kind kind;
    bool sendOnClose = true;
    // A value of -1 means that nothing was delivered yet.
    int dismissed = 0, note = -1, meter = -1, tempo = -1;
};

/** Popups are made by the host's makers; the launcher only has to be there. */
class UnusedLauncher : public ZxNPopupLauncher
{
public:
    ZxNPopup* launchTuner (ZxNDevice&, juce::Component*) override { return nullptr; }
    ZxNPopup* launchTapTempo (ZxNDevice&, juce::Component*) override { return nullptr; }
    ZxNPopup* launchRhythm (ZxNDevice&, std::shared_ptr<PlimEffectInfo>, int, bool, juce::Component*) override
    {
        return nullptr;
    }
};

/** A device as the controller sees it: a clock, the pedal's tuner switch, kept rhythm settings and posts
    that run when the test says. */
class FakeHost : public ZxNPopupController::Host
{
public:
    ZxNPopupController::Maker getPopupMaker (Kind kind, juce::Component*, bool) override
    {
        // An empty maker tells the controller that this kind cannot be shown now. The tuner needs
        // no patch; the other kinds do.
        if (kind != Kind::tuner && ! hasPatch)
            return {};
        return [this, kind] (ZxNPopupLauncher&) -> ZxNPopup*
        {
            // The host owns the popups and keeps closed ones too, so the raw pointers handed out
            // stay valid and a test can still read dismissed after a closing.
            popups.push_back (std::make_unique<FakePopup> (*controller, kind));
            return popups.back().get();
        };
    }
    void switchPedalTuner (bool on) override { tunerSwitches.push_back (on); }
    void keepRhythmSettings (int pattern, int volume) override { kept.push_back ({ pattern, volume }); }
    void popupStateChanged (Kind kind) override { changes.push_back (kind); }
    juce::uint32 now() const override { return time; }
    void postToMessageThread (std::function<void (ZxNPopupController&)> call) override
    {
        posted.push_back (std::move (call));
    }

    void runPosted()
    {
        // The calls are moved out first: one that posts again then adds to the emptied list and
        // waits for the next run, instead of growing the vector being walked.
        auto calls = std::move (posted);
        posted.clear();
        for (auto& call : calls)
            call (*controller);
    }

    FakePopup* last() const { return popups.empty() ? nullptr : popups.back().get(); }

    ZxNPopupController* controller = nullptr;
    bool hasPatch = true;
    juce::uint32 time = 10000;
    std::vector<std::unique_ptr<FakePopup>> popups;
    std::vector<bool> tunerSwitches;
    std::vector<std::pair<int, int>> kept;
    std::vector<Kind> changes;
    std::vector<std::function<void (ZxNPopupController&)>> posted;
};

class PopupController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.controller = &controller;
        ZxNPopupLauncher::set (launcher);
    }
    // The launcher is set through a static function, so it would outlast the fixture if it were
    // not taken back here.
    void TearDown() override { ZxNPopupLauncher::set (nullptr); }

    std::shared_ptr<UnusedLauncher> launcher = std::make_shared<UnusedLauncher>();
    // Has to stand before controller, which is built from it. Members are destroyed in reverse
    // order, so the host is still there when the controller goes.
    FakeHost host;
    ZxNPopupController controller{ host };
};
} // namespace

TEST_F (PopupController, TheTunerReopensOnlyHalfASecondAfterItClosed)
{
    controller.showTuner (true, true, nullptr);
    ASSERT_EQ (controller.getOpenKind(), Kind::tuner);
    EXPECT_TRUE (controller.isTunerShown());

    // The player closes the popup: the pedal's tuner goes off with it.
    controller.getOpenPopup()->dismiss();
    EXPECT_EQ (controller.getOpenKind(), Kind::none);
    EXPECT_FALSE (controller.isTunerShown());
    EXPECT_EQ (host.tunerSwitches, std::vector<bool> ({ true, false }));

    // One millisecond short of the limit the request is refused, and no second popup is made.
    host.time += ZxNPopupController::tunerReopenMs - 1;
    controller.showTuner (true, true, nullptr);
    EXPECT_EQ (controller.getOpenKind(), Kind::none);
    EXPECT_EQ (host.popups.size(), 1u);

    // Exactly tunerReopenMs after the closing is late enough. The refused request in between did
    // not start the wait again.
    host.time += 1;
    controller.showTuner (true, true, nullptr);
    EXPECT_EQ (controller.getOpenKind(), Kind::tuner);
    EXPECT_EQ (host.popups.size(), 2u);
}

TEST_F (PopupController, OnePopupAtATimeAndTheRhythmKeepsItsSettingsOnce)
{
    controller.showTuner (true, true, nullptr);
    // Taken now, because last returns the rhythm popup once that is made.
    auto* tuner = host.last();
    controller.showRhythm (true, nullptr, true);

    EXPECT_EQ (tuner->dismissed, 1);
    EXPECT_FALSE (controller.isTunerShown());
    EXPECT_EQ (controller.getOpenKind(), Kind::rhythm);
    EXPECT_TRUE (controller.isRhythmShown());

    controller.showRhythm (false, nullptr, true);
    EXPECT_EQ (controller.getOpenKind(), Kind::none);
    EXPECT_FALSE (controller.isRhythmShown());
    EXPECT_EQ (host.kept, (std::vector<std::pair<int, int>>{ { 12, 80 } }));
    EXPECT_EQ (host.changes, (std::vector<Kind>{ Kind::tuner, Kind::tuner, Kind::rhythm, Kind::rhythm, Kind::rhythm }));
}

TEST_F (PopupController, APopupThatCannotShowLeavesTheOpenOneAlone)
{
    controller.showTuner (true, false, nullptr);
    // From here on the host gives no maker for the next two kinds, and the controller has to find
    // that out before it dismisses the tuner.
    host.hasPatch = false;

    controller.showTapTempo (true, nullptr);
    controller.showRhythm (true, nullptr, true);

    EXPECT_EQ (controller.getOpenKind(), Kind::tuner);
    EXPECT_EQ (host.last()->dismissed, 0);
    EXPECT_FALSE (controller.isTapTempoShown());
    EXPECT_FALSE (controller.isRhythmShown());
}

TEST_F (PopupController, TheTunerSwitchedOffAtThePedalClosesWithoutSwitchingItOffAgain)
{
    // With false as the second argument the opening sends no switch either, so the list must still
    // be empty at the end.
    controller.showTuner (true, false, nullptr);
    controller.tunerSwitchedOffOnPedal();

    EXPECT_EQ (controller.getOpenKind(), Kind::none);
    EXPECT_TRUE (host.tunerSwitches.empty());
    EXPECT_FALSE (controller.isTunerShown());
}

TEST_F (PopupController, TunerReadingsReachThePopupInOnePostCarryingTheNewest)
{
    controller.showTuner (true, false, nullptr);
    auto* tuner = host.last();

    // The flag true marks a note and false a meter position. Note 3, meter 20 and note 4 come in
    // before the posted call runs, so they share it, and it brings the newest of each: 4 and 20.
    controller.tunerReading (true, 3);
    controller.tunerReading (false, 20);
    controller.tunerReading (true, 4);
    EXPECT_EQ (host.posted.size(), 1u);
    EXPECT_EQ (tuner->note, -1);

    host.runPosted();
    EXPECT_EQ (tuner->note, 4);
    EXPECT_EQ (tuner->meter, 20);

    // Once delivered, the next reading is posted again.
    controller.tunerReading (false, 21);
    EXPECT_EQ (host.posted.size(), 1u);
    host.runPosted();
    EXPECT_EQ (tuner->meter, 21);
}
