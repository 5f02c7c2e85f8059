#include <gtest/gtest.h>

#include "cmn/ui/PointerInput.h"
#include "emulated_app/EmulatedPedals.h"
#include "support/Bytes.h"
#include "support/TestSupport.h"
#include "zoom/app/PlimAppAdapter.h"
#include "zoom/app/PlimMain.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/VirtualMidiPortSystem.h"
#include "zoom/editors/PlimParamEditorNum.h"
#include "zoom/editors/PlimPresetEffectsEditor.h"
#include "zoom/views/PlimClientWnd.h"
#include "zoom/views/PlimEditorManager.h"
#include "zoom/zxn/ZxNDevice.h"

#include <atomic>

namespace
{
/** Lies over the whole client, draws nothing and takes no mouse events: it is painted whenever anything
    under it is. */
struct PaintCounter : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override
    {
        ++paints;
        lastPaint = juce::Time::getMillisecondCounter();
    }
    std::atomic<int> paints{ 0 };
    std::atomic<juce::uint32> lastPaint{ 0 };
};

/** The program's application object and main window with the welcome view, no pedal on its (virtual)
    ports, and without the application's foreground tracking (a timer the program keeps on purpose), so
    that what is left running is what an idle program runs. */
class IdleProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlimAppAdapter::setPortSystem (std::make_shared<VirtualMidiPortSystem>());
        app = PlimMain::getInstance();
        app->initialise();
        app->startup ({});
    }

    void TearDown() override
    {
        app->closeMainWindow();
        app->releaseResources();
        PlimMain::deleteInstance();
        PlimAppAdapter::setPortSystem (nullptr);
    }

    kz::test::ScopedConfigHome config;
    PlimMain* app = nullptr;
};
} // namespace

TEST_F (IdleProgram, TheWelcomeViewNeitherRepaintsNorKeepsTheTimerThreadAwake)
{
    auto* window = app->getMainWindow();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isShowing(); }, 10000));
    auto manager = app->getProductAdapter().getDeviceManager();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->isScanningStarted(); }, 10000));

    auto* client = app->getMainComponent();
    PaintCounter counter;
    client->addAndMakeVisible (counter);
    counter.setBounds (client->getLocalBounds());
    ASSERT_TRUE (kz::test::waitUntil ([&] { return counter.paints.load() > 0; })) << "the counter is painted";

    // What moves at the start settles by itself: the device picker's spinner turns for a moment after
    // the window takes the focus. Painting must stop within a few seconds of the window showing.
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return juce::Time::getMillisecondCounter() - counter.lastPaint.load() > 500; }, 6000))
        << "the window keeps painting";

    // A window gives its back buffer up three seconds after its last paint; until then it may still
    // look for repaints.
    kz::test::pump (3500);
    counter.paints = 0;
    const auto before = kz::test::threadWakeUps ("JUCE Timer");
    ASSERT_GE (before, 0);
    kz::test::pump (1000);
    const auto wakeUps = kz::test::threadWakeUps ("JUCE Timer") - before;

    EXPECT_EQ (counter.paints.load(), 0) << "nothing repaints while nothing changes";
    // What stays: the 1000 ms device scan (two wake-ups: the timer and its answer) and the timer
    // thread's own look at the clock every 100 ms. A window looking for repaints at the display rate
    // woke it 200 times a second; a tooltip window and the desktop's pointer poll 36 times.
    EXPECT_LT (wakeUps, 25);
    client->removeChildComponent (&counter);
}

namespace
{
/** The program with an emulated G3n plugged in, as a returning user starts it: no quick start and no backup
    reminder come up over the editor. */
class IdleProgramWithAPedal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* model = kz::emulated::findModel ("zg3n");
        ASSERT_NE (model, nullptr);
        pedal = kz::emulated::makePedal (*ports, *model);
        PlimAppAdapter::setPortSystem (ports);
        app = PlimMain::getInstance();
        app->initialise();
        app->getProperties().setValue ("plim.dont.show.quick.start", true);
        app->getProperties().setValue ("have.any.backup", true);
        app->startup ({});
    }

    void TearDown() override
    {
        app->closeMainWindow();
        app->releaseResources();
        PlimMain::deleteInstance();
        PlimAppAdapter::setPortSystem (nullptr);
        pedal.reset();
    }

    /** Waits for the window and the pedal, opens it as the device picker does and waits for its editor. */
    void openThePedal (PlimClientWnd*& client)
    {
        auto* window = app->getMainWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return window->isShowing(); }, 10000));
        auto manager = app->getProductAdapter().getDeviceManager();
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! manager->getDeviceNames().isEmpty(); }, 10000));
        manager->openDevice (0);
        client = dynamic_cast<PlimClientWnd*> (app->getMainComponent());
        ASSERT_NE (client, nullptr);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return client->isDeviceEditorShown(); }, 20000));
    }

    kz::test::ScopedConfigHome config;
    std::shared_ptr<VirtualMidiPortSystem> ports = std::make_shared<VirtualMidiPortSystem>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    PlimMain* app = nullptr;
};
} // namespace

TEST_F (IdleProgramWithAPedal, TheOpenEditorKeepsNoTimerLookingForWhatNeverChanges)
{
    PlimClientWnd* client = nullptr;
    ASSERT_NO_FATAL_FAILURE (openThePedal (client));

    // The editor settles, the window gives its back buffer up three seconds after its last paint.
    kz::test::pump (6000);
    const auto before = kz::test::threadWakeUps ("JUCE Timer");
    ASSERT_GE (before, 0);
    kz::test::pump (3000);
    const auto wakeUps = kz::test::threadWakeUps ("JUCE Timer") - before;

    // What stays with a pedal open and nothing to do wakes the timer thread about 21 times a second: the
    // device's 250 ms link check and the 1000 ms scan (each firing wakes it twice: the due time and the
    // callback's end) and the thread's own look at the clock every 100 ms. The ZxN edit-buffer damper's
    // 50 ms tick with nothing pending added 40 more; the hidden bottom side bar's tab container looking
    // every 20 ms for a first show that never comes added some 75.
    EXPECT_LT (wakeUps, 3 * 35) << "timer thread wake-ups in 3 s";
}

TEST_F (IdleProgramWithAPedal, TheEditBufferDamperSleepsUntilAnEditAndSendsItPromptly)
{
    PlimClientWnd* client = nullptr;
    ASSERT_NO_FATAL_FAILURE (openThePedal (client));
    auto manager = app->getProductAdapter().getDeviceManager();
    kz::test::pump (1000);

    auto device = std::dynamic_pointer_cast<ZxNDevice> (manager->getDevice());
    ASSERT_NE (device, nullptr);
    auto& damper = device->getLoadDamper();
    EXPECT_FALSE (damper.isTimerRunning()) << "nothing pending: the damper does not tick";

    // The user turns the first knob of the chain with the mouse.
    auto* view = client->getShownPedalEditor();
    ASSERT_NE (view, nullptr);
    PlimParamEditorNum* knobEditor = nullptr;
    for (auto& editor : view->getEffectsEditor()->getParamEditors())
        if (knobEditor == nullptr)
            knobEditor = dynamic_cast<PlimParamEditorNum*> (editor.get());
    ASSERT_NE (knobEditor, nullptr) << "the shown patch has a numeric parameter";
    auto& knob = knobEditor->getKnob();
    ASSERT_TRUE (knob.isShowing());

    const auto loads = [&]
    {
        return pedal->getTraffic().count (kz::emu::TrafficLog::Direction::toPedal,
                                          [&] (const juce::MidiMessage& m) { return pedal->isOwnCommand (m, 0x28); });
    };
    const int loadsBefore = loads();
    const double valueBefore = knob.getValue();
    const auto from = knob.getScreenBounds().getCentre();
    kz::test::PointerInput::drag (*app->getMainWindow(), from,
                                  from + juce::Point<int> (0, valueBefore < knob.getMaximum() ? -40 : 40));
    const auto released = juce::Time::getMillisecondCounter();
    ASSERT_NE (knob.getValue(), valueBefore) << "the drag turned the knob";

    // The edit reaches the pedal's edit buffer once edits have been quiet for 200 ms, one tick later at most.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return loads() > loadsBefore; }, 30000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - released, 2500u) << "the edit went out promptly";
    const int cell = device->getCurrentCell();
    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return pedal->getEditBuffer() == kz::test::blockOf (device->getCellData (cell)); }, 2000))
        << "the pedal holds the edited patch";

    // Sent, the damper goes back to sleep.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! damper.isTimerRunning(); }, 1000))
        << "the damper keeps ticking with nothing to send";
}
