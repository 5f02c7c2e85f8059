#include "cmn/app/AppBase.h"
#include "cmn/app/AppBaseServices.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/PeerInput.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "ClassicFixture.h"

#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomG1on.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/device/PlimDescManager.h"
#include <functional>
#include <optional>

using namespace classic_test;
using Direction = kz::emu::TrafficLog::Direction;

namespace
{
/** One classic model opened on an emulated pedal, on a virtual clock that the test drives. */
class ClassicDevice : public ClassicTest
{
protected:
    void TearDown() override
    {
        closeAndDrop (device);
        ClassicTest::TearDown();
    }

    template <typename Model> void open (PlimModel model)
    {
        const auto setup = kz::emu::PedalSetup::forModel (model);
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup, clock);
        auto owned = std::make_unique<kz::emu::ClassicProtocol> (factoryOptions (setup.familyId));
        protocol = owned.get();
        pedal->addProtocol (std::move (owned));
        device = std::make_shared<Model> (&manager, PlimModelRecord::get (model).displayName);
        device->setPortSystem (ports);
        device->setClock (clock);

        clock->setAutoAdvance (true);
        const auto input = ports->getInputNames().indexOf (setup.portName);
        const auto output = ports->getOutputNames().indexOf (setup.portName);
        ASSERT_EQ (device->open (output, input, false), "");
        ASSERT_TRUE (kz::test::waitUntil ([this] { return manager.openErrors.size() > 0; }, 20000));
        clock->setAutoAdvance (false);
        ASSERT_EQ (manager.openErrors[0], "");
        device->stopTimer();
        // The end of loading sends without waiting for answers: let them all arrive before a test
        // starts counting traffic.
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        manager.makeCurrent (device);
    }

    /** Expects the patches that were in A3 and A7 each once in the pedal's memory, exchanged. */
    void expectExchangedOnce (const Bytes& three, const Bytes& seven)
    {
        int threes = 0, sevens = 0;
        for (int cell = 0; cell < device->getNumCells(); ++cell)
        {
            threes += bytesOf (pedal->getCellImage (cell)) == three ? 1 : 0;
            sevens += bytesOf (pedal->getCellImage (cell)) == seven ? 1 : 0;
        }
        EXPECT_EQ (threes, 1) << "the patch that was in A3";
        EXPECT_EQ (sevens, 1) << "the patch that was in A7";
        EXPECT_EQ (bytesOf (pedal->getCellImage (3)), seven);
        EXPECT_EQ (bytesOf (pedal->getCellImage (7)), three);
    }

    /** Makes the cell current on the pedal and on the device. */
    void makeCurrent (int cell)
    {
        pedal->setCurrentCell (cell);
        device->setCurrentCell (cell);
    }

    void storesAnotherCellAndComesBack();

    /** What each cell of the pedal's memory holds now. */
    std::vector<Bytes> pedalMemory() const
    {
        std::vector<Bytes> memory;
        for (int cell = 0; cell < device->getNumCells(); ++cell)
            memory.push_back (bytesOf (pedal->getCellImage (cell)));
        return memory;
    }

    /** Messages the pedal received since the log was cleared. */
    std::vector<Bytes> received() const
    {
        std::vector<Bytes> out;
        for (const auto& m : pedal->getTraffic().getMessages (Direction::toPedal))
            out.push_back (bytesOf (m));
        return out;
    }

    RecordingManager manager;
    /** A virtual clock that also notes every pause the device takes; with ports to deliver, a pause first lets
        everything on its way through them arrive, as a pause in real time does with a prompt pedal. */
    struct PauseClock : ManualDeviceClock
    {
        void sleep (int ms) override
        {
            {
                const juce::ScopedLock sl (lock);
                pauses.push_back (ms);
            }
            if (auto* toDeliver = deliverOnPause.load())
                toDeliver->waitUntilDelivered();
            ManualDeviceClock::sleep (ms);
        }
        std::vector<int> getPauses() const
        {
            const juce::ScopedLock sl (lock);
            return pauses;
        }
        juce::CriticalSection lock;
        std::vector<int> pauses;
        std::atomic<VirtualMidiPortSystem*> deliverOnPause{ nullptr };
    };

    std::shared_ptr<PauseClock> clock = std::make_shared<PauseClock>();
    std::unique_ptr<kz::emu::PedalEmulator> pedal;
    kz::emu::ClassicProtocol* protocol = nullptr;
    std::shared_ptr<zoom::BaseZoomDevice> device;
};

TEST_F (ClassicDevice, AnEditBufferAnswerAskedForBeforeAnEditDoesNotUndoIt)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (1);
    pedal->getTraffic().clear();

    // The poll asks for the edit buffer; the pedal answers with the patch as it was. The answer waits for the
    // message thread, which is busy with the player's edit meanwhile.
    device->requestCurrentCellData (true);
    for (int i = 0; i < 2000 && pedal->getTraffic().count (Direction::fromPedal) == 0; ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (pedal->getTraffic().count (Direction::fromPedal), 1);

    device->setPresetName (1, "Lead");
    const auto renamed = bytesOf (device->getCellData (1));
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getEditBuffer()) == renamed; }, 3000));
    kz::test::pump (50);

    EXPECT_EQ (device->getPresetName (1), "Lead") << "the stale answer undid the edit";
    EXPECT_EQ (bytesOf (device->getCellData (1)), renamed);

    // Asked after the pedal took the edit, its answers count again: a change made on the pedal arrives.
    const auto other = pedal->getCellImage (2);
    pedal->setEditBuffer (other);
    device->requestCurrentCellData (true);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (1)) == bytesOf (other); }, 3000));
}

TEST_F (ClassicDevice, AnEditBufferAnswerAskedForBeforeAPatchIsPutBackDoesNotBringTheEditBack)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (1);
    const auto stored = device->getCellData (1)->copy();

    // An edit reaches the pedal, which keeps it.
    device->setPresetName (1, "Lead");
    const auto edited = bytesOf (device->getCellData (1));
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (1)) == edited; }, 3000));
    pedal->getTraffic().clear();

    // The poll asks for the edit buffer, which the pedal answers with the edit; the answer waits for the message
    // thread, busy with the user's Discard meanwhile: the stored patch is put back in the cell and loaded.
    device->requestCurrentCellData (true);
    for (int i = 0; i < 2000 && pedal->getTraffic().count (Direction::fromPedal) == 0; ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (pedal->getTraffic().count (Direction::fromPedal), 1);

    device->setCellData (1, stored->copy());
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (1)) == bytesOf (stored); }, 3000));
    kz::test::pump (50);

    EXPECT_EQ (bytesOf (device->getCellData (1)), bytesOf (stored)) << "the stale answer brought the edit back";
    EXPECT_NE (device->getPresetName (1), "Lead");

    // Asked after the pedal took the patch, its answers count again.
    const auto other = pedal->getCellImage (2);
    pedal->setEditBuffer (other);
    device->requestCurrentCellData (true);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (1)) == bytesOf (other); }, 3000));
}

/** A knob turned on a classic pedal, with the device's queue sent by hand as its timer would send it. */
class ClassicPedalKnob : public ClassicDevice, public ::testing::WithParamInterface<bool>
{
protected:
    /** Sends the queue as the device's timer would, without a poll. */
    void runQueue()
    {
        for (int tick = 0; tick < 20 && ! device->getSendQueue().empty(); ++tick)
        {
            clock->advance (20);
            device->timerCallback();
            kz::test::pump (20);
        }
    }

    /** Sends the queue, then asks where the pedal is, as the device's next poll would, and sends what that queued. */
    void runQueueAndAskWhere (int expectedCell)
    {
        runQueue();
        device->requestCurrentCellIndex (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == expectedCell; }, 2000));
        runQueue();
        ASSERT_TRUE (kz::test::settle (*ports, 50));
    }

    /** Turns a knob on the pedal and waits until the device has heard of it; gives the edit buffer turned. */
    void turnKnobOnThePedal (const Bytes& stored, Bytes& turned)
    {
        ASSERT_TRUE (protocol->turnKnob (*pedal, 30));
        turned = bytesOf (pedal->getEditBuffer());
        ASSERT_NE (turned, stored);
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                return std::find (manager.events.begin(), manager.events.end(), PlimDevice::parameterChanged) !=
                       manager.events.end();
            },
            2000));
    }

    /** The player turns a knob on patch 0, where the pedal is; once the program shows the turn, the pedal leaves
        for patch 5. Gives the edit buffer turned. */
    void turnKnobOnPatchZeroThenLeave (const Bytes& stored, Bytes& turned)
    {
        ASSERT_NO_FATAL_FAILURE (turnKnobOnThePedal (stored, turned));
        ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (0));
        ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (0)) == turned; }, 2000))
            << "the program shows the patch as the pedal plays it";

        device->selectCell (5, false);
        ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (5));
    }
};

using ClassicKnobTurnedOnThePedal = ClassicPedalKnob;

// A knob turned on a B1on that keeps its edit buffer in the patch it leaves: the program's copy of the patch
// takes the turn, whether the pedal is still on the patch or leaves it for a selection the program sent first.
TEST_P (ClassicKnobTurnedOnThePedal, ReachesTheProgramsCopyOfThePatch)
{
    const bool leftFirst = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (true);
    const auto stored = bytesOf (pedal->getCellImage (3));

    if (leftFirst)
        device->selectCell (0, false);
    Bytes turned;
    ASSERT_NO_FATAL_FAILURE (turnKnobOnThePedal (stored, turned));

    // The queue goes out as the device's timer sends it, without a poll; then the device asks where the pedal is,
    // as its next poll would.
    ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (leftFirst ? 0 : 3));

    ASSERT_EQ (bytesOf (pedal->getCellImage (3)), leftFirst ? turned : stored);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (3)) == turned; }, 2000))
        << "the program's copy of the patch does not hold the knob turned on the pedal";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        if (cell != 3)
        {
            EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
        }
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicKnobTurnedOnThePedal, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "patchLeftFirst" : "patchStillCurrent"); });

using ClassicKnobTurnedBeforeASelectionIsReported = ClassicPedalKnob;

// The program sent a B1on to another patch, which the pedal took at once but has not reported yet, and the player
// turns a knob there: the turn belongs to the patch the pedal went to, not the one the program still takes it to be
// on. When the pedal later leaves that patch, the program's copy of it is what the pedal then holds, whether the
// pedal keeps its edit buffer on leaving or drops it.
TEST_P (ClassicKnobTurnedBeforeASelectionIsReported, LeavesTheProgramsCopiesAsThePedalHoldsThem)
{
    const bool keptOnLeaving = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (keptOnLeaving);
    const auto stored = bytesOf (pedal->getCellImage (0));

    device->selectCell (0, false);
    for (int tick = 0; tick < 20 && pedal->getCurrentCell() != 0; ++tick)
    {
        clock->advance (20);
        device->timerCallback();
        kz::test::pump (20);
    }
    ASSERT_EQ (pedal->getCurrentCell(), 0);
    ASSERT_EQ (device->getCurrentCell(), 3) << "the pedal has not reported the selection yet";

    Bytes turned;
    ASSERT_NO_FATAL_FAILURE (turnKnobOnPatchZeroThenLeave (stored, turned));

    ASSERT_EQ (bytesOf (pedal->getCellImage (0)), keptOnLeaving ? turned : stored);
    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return bytesOf (device->getCellData (0)) == bytesOf (pedal->getCellImage (0)); }, 2000))
        << "the program's copy of the patch left differs from the pedal's memory";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicKnobTurnedBeforeASelectionIsReported, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "keptOnLeaving" : "droppedOnLeaving"); });

// The program sent a B1on that drops its edit buffer on leaving to another patch and then back to the shown one;
// the pedal took the first selection, missed the second, and the player turns a knob where it went. The program,
// still waiting for the pedal to come back, hears of the turn as one of the shown patch, and then takes the edit
// buffer for the patch the pedal reports. When the pedal leaves that patch it drops the turn: the program's copy of
// it must come back to what the pedal's memory holds.
TEST_F (ClassicPedalKnob, TurnedWhereThePedalStayedAfterMissingASelectionIsReadBackWhenItLeaves)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (false);
    const auto stored = bytesOf (pedal->getCellImage (0));

    device->selectCell (0, false);
    runQueue();
    ASSERT_EQ (pedal->getCurrentCell(), 0);
    pedal->ignoreNextSelection();
    device->selectCell (3, false);
    runQueue();
    ASSERT_EQ (pedal->getCurrentCell(), 0) << "the pedal was to miss the way back";
    ASSERT_EQ (device->getCurrentCell(), 3) << "the pedal has not reported where it is yet";
    // Long enough that the program no longer waits for a report of either selection.
    clock->advance (3000);

    Bytes turned;
    ASSERT_NO_FATAL_FAILURE (turnKnobOnPatchZeroThenLeave (stored, turned));

    ASSERT_EQ (bytesOf (pedal->getCellImage (0)), stored);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (0)) == stored; }, 2000))
        << "the program's copy keeps a turn the pedal dropped when it left the patch";
}

// The program sent a slow B1on that keeps its edit buffer on leaving to one patch, the player turned a knob there, and
// the program sent it on (to another patch, or back to the one the program is on) before the knob's notice came:
// the pedal stored the turn in the patch it passed through, which it never reported. Once the pedal has said where
// it went, the program's copies are what the pedal holds, the patch passed through among them.
class ClassicKnobOnAPatchPassedThrough : public ClassicPedalKnob
{
};

TEST_P (ClassicKnobOnAPatchPassedThrough, IsReadBackOnceThePedalHasSaidWhereItWent)
{
    const bool backToTheShownPatch = GetParam();
    const int passed = 5, last = backToTheShownPatch ? 0 : 7;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (0);
    pedal->setStoreEditBufferOnLeave (true);
    const auto stored = bytesOf (pedal->getCellImage (passed));

    device->selectCell (passed, false);
    runQueue();
    ASSERT_EQ (pedal->getCurrentCell(), passed);
    ASSERT_EQ (device->getCurrentCell(), 0) << "the pedal has not reported the selection";

    // The knob's notice takes its time; the next selection goes out before it arrives.
    pedal->setLatency (300);
    ASSERT_TRUE (protocol->turnKnob (*pedal, 30));
    const auto turned = bytesOf (pedal->getEditBuffer());
    ASSERT_NE (turned, stored);
    device->selectCell (last, false);
    runQueue();
    ASSERT_EQ (pedal->getCurrentCell(), last);
    ASSERT_EQ (bytesOf (pedal->getCellImage (passed)), turned) << "the pedal kept the turn on leaving";
    ASSERT_TRUE (std::find (manager.events.begin(), manager.events.end(), PlimDevice::parameterChanged) ==
                 manager.events.end())
        << "the notice came before the second selection went out";
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            return std::find (manager.events.begin(), manager.events.end(), PlimDevice::parameterChanged) !=
                   manager.events.end();
        },
        3000));
    pedal->setLatency (0);

    ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (last));
    EXPECT_TRUE (kz::test::waitUntil (
        [&] { return bytesOf (device->getCellData (passed)) == bytesOf (pedal->getCellImage (passed)); }, 2000))
        << "the program's copy of the patch passed through differs from the pedal's memory";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicKnobOnAPatchPassedThrough, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "backToTheShownPatch" : "onToAnotherPatch"); });

using ClassicStoreOfAKnobTurnedOnThePedal = ClassicPedalKnob;

// A knob turned on a B1on changes only its edit buffer, which the program reads into its copy of the patch. Storing
// the current patch then writes that copy into the pedal's memory, whether or not the pedal keeps its edit buffer on
// leaving: the turn stays in the patch once the pedal leaves it, and the program knows the patch stored. A second
// store, with nothing new in the copy, writes nothing.
TEST_P (ClassicStoreOfAKnobTurnedOnThePedal, KeepsTheTurnInThePatch)
{
    const bool keptOnLeaving = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (keptOnLeaving);
    const auto stored = bytesOf (pedal->getCellImage (3));

    Bytes turned;
    ASSERT_NO_FATAL_FAILURE (turnKnobOnThePedal (stored, turned));
    ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (3));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (3)) == turned; }, 2000));
    ASSERT_EQ (bytesOf (pedal->getCellImage (3)), stored);

    const auto loadsSent = [this]
    {
        int loads = 0;
        for (const auto& m : received())
            if (m.size() > 4 && m[4] == 0x28)
                ++loads;
        return loads;
    };

    pedal->getTraffic().clear();
    device->storeCurrentCell (true);
    EXPECT_EQ (device->getLastStoreError(), "");
    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), turned) << "the store left the turn out of the pedal's memory";
    EXPECT_EQ (bytesOf (device->getStoredCellImage (3)), turned) << "the program does not know the patch stored";
    EXPECT_EQ (loadsSent(), 1);

    pedal->getTraffic().clear();
    device->storeCurrentCell (true);
    EXPECT_EQ (device->getLastStoreError(), "");
    EXPECT_EQ (loadsSent(), 0) << "a store with nothing new wrote the patch again";

    device->selectCell (0, false);
    ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (0));
    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), turned) << "the turn was lost as the pedal left the patch";
    EXPECT_EQ (bytesOf (device->getCellData (3)), turned);
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreOfAKnobTurnedOnThePedal, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "keptOnLeaving" : "droppedOnLeaving"); });

using ClassicStoreAfterTheFootswitch = ClassicPedalKnob;

// A knob turned on a B1on, read into the program's copy, then the player steps on to another patch and the user
// stores before the program has heard of it (a B1on tells where it is only when asked). The copy goes nowhere: loaded
// now it would be kept in the patch the player went to. The user is told the patch was not saved, and the program
// follows the pedal.
TEST_P (ClassicStoreAfterTheFootswitch, WritesNothingIntoThePatchThePlayerWentTo)
{
    const bool keptOnLeaving = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (keptOnLeaving);
    const auto stored = bytesOf (pedal->getCellImage (3));
    const auto other = bytesOf (pedal->getCellImage (5));
    ASSERT_NE (stored, other);

    Bytes turned;
    ASSERT_NO_FATAL_FAILURE (turnKnobOnThePedal (stored, turned));
    ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere (3));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (device->getCellData (3)) == turned; }, 2000));

    pedal->pressCell (5);
    device->storeCurrentCell (true);

    EXPECT_EQ (bytesOf (pedal->getCellImage (5)), other) << "the patch the player went to took the stored copy";
    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), keptOnLeaving ? turned : stored);
    EXPECT_NE (device->getLastStoreError(), "") << "the user is not told the patch was not saved";

    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == 5; }, 2000))
        << "the program does not follow the pedal";
    runQueue();
    ASSERT_TRUE (kz::test::settle (*ports, 50));
    kz::test::pump (50);
    EXPECT_EQ (bytesOf (device->getCellData (5)), other);
    EXPECT_EQ (bytesOf (pedal->getCellImage (5)), other);
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreAfterTheFootswitch, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "keptOnLeaving" : "droppedOnLeaving"); });

/** A manager that notes, when a device is reported open, the cell the device takes the pedal to be on and its copy
    of that cell: what the window made then first shows. */
class FirstSightManager : public RecordingManager
{
public:
    void onDeviceOpened (std::shared_ptr<PlimDevice> opened, const juce::String& error) override
    {
        if (opened != nullptr)
        {
            const juce::ScopedLock sl (opened->getLock());
            cellAtOpen = opened->getCurrentCell();
            copyAtOpen = bytesOf (opened->getCellData (cellAtOpen));
        }
        RecordingManager::onDeviceOpened (opened, error);
    }

    int cellAtOpen = -2;
    Bytes copyAtOpen;
};

/** A B1on whose edit buffer holds a knob turned when no program listened (on the patch of cell 4), opened by a
    device on a virtual clock. */
class ClassicOpenedOnAnEditedPatch : public ClassicTest
{
protected:
    void TearDown() override
    {
        closeAndDrop (device);
        ClassicTest::TearDown();
    }

    /** Turns the knob on the pedal, then opens the device; the pedal keeps its edit buffer in the patch it leaves
        when keptOnLeaving. The player presses the footswitch of pressedCell (none when negative) just after the pedal
        first says which patch it is on. */
    void openOnTheTurn (bool keptOnLeaving, int pressedCell = -1)
    {
        auto owned = std::make_unique<kz::emu::ClassicProtocol> (factoryOptions (setup.familyId));
        protocol = owned.get();
        pedal.addProtocol (std::move (owned));
        pedal.setStoreEditBufferOnLeave (keptOnLeaving);

        pedal.setCurrentCell (4);
        stored = bytesOf (pedal.getCellImage (4));
        ASSERT_TRUE (protocol->turnKnob (pedal, 30));
        turned = bytesOf (pedal.getEditBuffer());
        ASSERT_NE (turned, stored);
        if (pressedCell >= 0)
            protocol->pressAfterNextQuestion (pressedCell);

        device = std::make_shared<zoom::ZoomB1on> (&manager, PlimModelRecord::get (PlimModel::B1on).displayName);
        device->setPortSystem (ports);
        device->setClock (clock);
        clock->setAutoAdvance (true);
        ASSERT_EQ (device->open (ports->getOutputNames().indexOf (setup.portName),
                                 ports->getInputNames().indexOf (setup.portName), false),
                   "");
        ASSERT_TRUE (kz::test::waitUntil ([&] { return manager.openErrors.size() > 0; }, 20000));
        clock->setAutoAdvance (false);
        ASSERT_EQ (manager.openErrors[0], "");
    }

    /** Runs the device's timer (its polls and queue) until the condition holds, at most 20 ticks. */
    template <typename Condition> void tickUntil (Condition condition)
    {
        for (int tick = 0; tick < 20 && ! condition(); ++tick)
        {
            clock->advance (100);
            device->timerCallback();
            kz::test::pump (20);
        }
    }

    const kz::emu::PedalSetup setup = kz::emu::PedalSetup::forModel (PlimModel::B1on);
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock>();
    kz::emu::PedalEmulator pedal{ *ports, setup, clock };
    kz::emu::ClassicProtocol* protocol = nullptr;
    FirstSightManager manager;
    std::shared_ptr<zoom::ZoomB1on> device;
    Bytes stored, turned;
};

// A B1on opened (plugged in again, say) while its edit buffer holds a knob turned when no program listened. The
// device knows the patch the pedal is on, as its memory holds it, before it is reported open, so that the window
// comes to that patch as stored; the turn is read after, as a change to it. Learnt only from the first poll, which
// reads the edit buffer with it, the turn would already be in the copy the window first shows, taken for the patch
// as stored (no Apply or Revert).
TEST_F (ClassicOpenedOnAnEditedPatch, IsOnThePatchAsStoredWhenReportedOpenAndReadsTheTurnAfter)
{
    ASSERT_NO_FATAL_FAILURE (openOnTheTurn (false));

    EXPECT_EQ (manager.cellAtOpen, 4) << "the device knew the patch the pedal is on when it was reported open";
    EXPECT_EQ (manager.copyAtOpen, stored) << "as the pedal's memory holds it";

    // The device's polls then read the edit buffer: the program shows the patch as the pedal plays it.
    tickUntil ([&] { return bytesOf (device->getCellData (4)) == turned; });
    EXPECT_EQ (device->getCurrentCell(), 4);
    EXPECT_EQ (bytesOf (device->getCellData (4)), turned);
    EXPECT_EQ (bytesOf (device->getStoredCellImage (4)), stored) << "the turn is measured against the stored patch";
}

class ClassicLeftJustAfterItWasOpened : public ClassicOpenedOnAnEditedPatch, public ::testing::WithParamInterface<bool>
{
};

// The same, but the player steps on to another patch just after the pedal has told the device where it is, before
// any poll has read the edit buffer. A pedal that keeps its edit buffer on leaving stores the turn as it goes; one
// that drops it keeps the patch as stored. Either way the program's copy of the patch left is what the pedal's
// memory holds once the program has followed the pedal.
TEST_P (ClassicLeftJustAfterItWasOpened, LeavesTheProgramsCopyOfThePatchAsThePedalHoldsIt)
{
    const bool keptOnLeaving = GetParam();
    ASSERT_NO_FATAL_FAILURE (openOnTheTurn (keptOnLeaving, 7));
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the pedal was asked where it is as the device opened";
    ASSERT_EQ (pedal.getCurrentCell(), 7);
    ASSERT_EQ (bytesOf (pedal.getCellImage (4)), keptOnLeaving ? turned : stored);

    tickUntil ([&] { return device->getCurrentCell() == 7 && ! device->isReadBackAwaited(); });
    ASSERT_EQ (device->getCurrentCell(), 7) << "the program does not follow the pedal";
    EXPECT_EQ (bytesOf (device->getCellData (4)), bytesOf (pedal.getCellImage (4)))
        << "the program's copy of the patch left differs from the pedal's memory";
    EXPECT_EQ (bytesOf (device->getStoredCellImage (4)), bytesOf (pedal.getCellImage (4)));
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal.getCellImage (cell))) << "cell " << cell;
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicLeftJustAfterItWasOpened, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "keptOnLeaving" : "droppedOnLeaving"); });

TEST_F (ClassicDevice, SwapSendsTheSequenceAndExchangesBothCellsAndDescriptions)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (3);
    device->setPresetName (7, "Seventh");
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    device->setPresetDescription (3, "desc three");
    device->setPresetDescription (7, "desc seven");

    // A select and an edit-buffer load still waiting were meant for the cells before the exchange.
    device->selectCell (20, false);
    device->loadPresetToEditBuffer (false, nullptr);
    device->requestCurrentCellIndex (false);
    pedal->getTraffic().clear();

    device->swapCurrentCellWith (7);

    // Each load only once the pedal has said it is on the patch the load is for.
    const auto programChange = bytesOf (juce::MidiMessage::programChange (1, 7));
    const Bytes where{ 0xF0, 0x52, 0x00, (juce::uint8)device->getDeviceId(), 0x33, 0xF7 };
    ASSERT_TRUE (kz::test::waitUntil ([this] { return received().size() >= 5; }, 3000));
    kz::test::pump (20);
    EXPECT_EQ (received(), (std::vector<Bytes>{ where, seven, programChange, where, three }));

    // Both cells changed together here, store entry and patch record alike.
    EXPECT_EQ (bytesOf (device->getCellData (3)), seven);
    EXPECT_EQ (bytesOf (device->getCellData (7)), three);
    EXPECT_EQ (device->getPresetName (3), "Seventh");
    EXPECT_EQ (device->getPresetName (7), "FX 4");
    EXPECT_EQ (device->getPresetDescription (3), "desc seven");
    EXPECT_EQ (device->getPresetDescription (7), "desc three");
    EXPECT_EQ (device->getCurrentCell(), 3) << "the pedal reports the new cell itself";

    // And so did the pedal.
    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), seven);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), three);

    // Only the cell-index request is left in the queue.
    const auto queue = device->getSendQueue();
    ASSERT_EQ (queue.size(), 1u);
    EXPECT_EQ (queue[0].kind, PlimHrdwDevice::currentCellIndexKind);

    // The record now edits the cell store's image in place.
    device->setPresetName (3, "Swapped");
    EXPECT_EQ (decodeOnPedalSide (0x63, bytesOf (device->getCellData (3))).name, "Swapped");
}

// The footswitch pressed as an exchange begins. Pressed before the pedal answers where it is, the move is called off
// with nothing written, as a move waiting for the pedal is when another patch is chosen. Pressed on a slow pedal
// just after it answered, before the exchange's messages reach it: the pedal is on another patch when they come, and
// keeps there what its edit buffer receives; its report of the press arrives only after the exchange was sent, and
// the cells are written again. Either way each patch ends up once in the pedal's memory, as the program holds it,
// and both are on the pressed patch.
class ClassicFootswitchAsAnExchangeBegins : public ClassicDevice, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicFootswitchAsAnExchangeBegins, LeavesEachPatchOnceOnThePressedPatch)
{
    const bool beforeTheAnswer = GetParam();
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (3);
    device->setPresetName (7, "Seventh");
    {
        const auto renamed = device->getCellData (7);
        pedal->setCellImage (7, juce::MemoryBlock (renamed->getData(), (size_t)renamed->getSize()));
    }
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    const auto eight = bytesOf (device->getCellData (8));
    ASSERT_NE (three, seven);
    ASSERT_NE (eight, seven);

    // The press is handled by the pedal at once; its report reaches the program's message loop after the exchange.
    if (beforeTheAnswer)
        pedal->pressCell (8);
    else
        protocol->pressAfterNextQuestion (8);
    device->swapCurrentCellWith (7);

    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 8; }, 3000));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (30);

    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), beforeTheAnswer ? three : seven);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), beforeTheAnswer ? seven : three);
    EXPECT_EQ (bytesOf (pedal->getCellImage (8)), eight);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
    EXPECT_EQ (pedal->getCurrentCell(), 8);
    EXPECT_EQ (device->getCurrentCell(), 8);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), eight);
    EXPECT_EQ (device->getLastStoreError().contains ("not moved"), beforeTheAnswer) << device->getLastStoreError();
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicFootswitchAsAnExchangeBegins, ::testing::Bool(),
                          [] (const auto& info)
                          { return info.param ? "BeforeThePedalSaysWhereItIs" : "AfterThePedalSaidWhereItIs"; });

// The press, made just after the pedal said where it is and before the exchange's messages reach it, is to the very
// patch the exchange goes to: the pedal is already there when they come and keeps the first load there in place of
// the cell it left. Its report names the cell the program expects, and that cell holds what it should; the cell the
// exchange left must still be written, or the patch that was to go there is in the pedal's memory nowhere. With a
// cell-index request asked as the exchange ends, the pedal's two reports of that cell reach the program together.
class ClassicExchangeToThePressedCell : public ClassicDevice, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicExchangeToThePressedCell, StillWritesTheCellTheExchangeLeft)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (3);
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    ASSERT_NE (three, seven);

    protocol->pressAfterNextQuestion (7);
    device->swapCurrentCellWith (7);
    if (GetParam())
        device->requestCurrentCellIndex (true);

    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (30);
    ASSERT_TRUE (kz::test::settle (*ports, 30));

    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), seven);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), three);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
    EXPECT_EQ (pedal->getCurrentCell(), 7);
    EXPECT_EQ (device->getCurrentCell(), 7);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), three);
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicExchangeToThePressedCell, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "AskedAsTheExchangeEnds" : "NothingAsked"; });

// The footswitch pressed on a slow pedal just after it answered where it is as an exchange begins (the exchange's
// loads go to the pressed patch, and the cells are written again once the press is reported), and pressed again as
// the pedal is taken back to the first of those cells, before its load. No load goes where the pedal is not: each
// patch ends once in the pedal's memory, as the program holds it, and both end on the patch pressed last. The report
// of the second press may reach the program after it asked where the pedal is, and be taken for the answer, the
// pedal's own answer following only after the program has sent the pedal back and asked again: that answer is not
// taken for the second question's, or the cell would be given up unwritten while its patch is nowhere else.
TEST_F (ClassicDevice, ASecondFootswitchAsTheCellsOfAnExchangeAreWrittenAgain)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (3);
    auto expected = pedalMemory();
    ASSERT_NE (expected[3], expected[7]);
    std::swap (expected[3], expected[7]);

    protocol->pressAfterNextQuestion (8);
    protocol->pressAfterNextSelection (9, 3);
    device->swapCurrentCellWith (7);

    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            clock->advance (20);
            device->timerCallback();
            return ! protocol->isPressAfterSelectionArmed() && device->getCurrentCell() == 9 &&
                   pedal->getCurrentCell() == 9;
        },
        5000))
        << "the pedal is on " << pedal->getCurrentCell() << ", the program on " << device->getCurrentCell();
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected[(size_t)cell]) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), expected[(size_t)cell]) << "the program's copy of " << cell;
    }
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), expected[9]);
}

// With no press, the exchange stays as it was: a later report of the cell it went to changes nothing.
TEST_F (ClassicDevice, AReportOfTheExchangedCellAfterAnExchangeWritesNothingMore)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (3);
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    pedal->getTraffic().clear();

    device->swapCurrentCellWith (7);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return received().size() >= 3; }, 3000));
    pedal->getTraffic().clear();
    device->requestCurrentCellIndex (true);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 7; }, 3000));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (30);

    EXPECT_EQ (received().size(), 1u) << "only the cell-index request";
    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), seven);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), three);
    EXPECT_EQ (pedal->getCurrentCell(), 7);
}

/** Writes a renamed cell that is not shown into the pedal and checks that nothing else changed there. */
void ClassicDevice::storesAnotherCellAndComesBack()
{
    makeCurrent (2);
    ASSERT_TRUE (pedal->isEditMode()) << "an open device keeps the pedal in edit mode";

    const auto pedalBefore = pedalMemory();
    const auto shown = bytesOf (device->getCellData (2));
    ASSERT_EQ (pedalBefore[2], shown);

    // A cell out of range sends nothing.
    pedal->getTraffic().clear();
    device->storePresetToCell (-1);
    device->storePresetToCell (device->getNumCells());
    kz::test::pump (30);
    EXPECT_TRUE (received().empty());

    device->setPresetName (5, "Renamed");
    const auto renamed = bytesOf (device->getCellData (5));
    ASSERT_NE (renamed, pedalBefore[5]);
    device->storePresetToCell (5);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (5)) == renamed; }, 3000));
    kz::test::pump (30);

    // Only the renamed cell changed on the pedal, which shows the patch it showed, unchanged.
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        if (cell != 5)
        {
            EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), pedalBefore[(size_t)cell]) << "cell " << cell;
        }
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), shown);
    // Out of edit mode the pedal would tell nothing of its own knobs for the rest of the session.
    EXPECT_TRUE (pedal->isEditMode()) << "the pedal went out of edit mode";
    EXPECT_TRUE (device->isEditMode());

    device->requestCurrentCellIndex (true);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == 2; }, 3000));
}

TEST_F (ClassicDevice, StoringAnotherCellOfAnMs50gWritesItOnThePedalAndComesBackToTheShownPatch)
{
    open<zoom::ZoomMs50g> (PlimModel::Ms50g);
    storesAnotherCellAndComesBack();
}

TEST_F (ClassicDevice, StoringAnotherCellOfAG1onWritesItOnThePedalAndComesBackToTheShownPatch)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    storesAnotherCellAndComesBack();
}

TEST_F (ClassicDevice, TwoOtherCellsStoredInARowLeaveThePedalOnTheShownPatch)
{
    // A B1on that keeps its edit buffer in the patch it leaves, as in the list: two rows renamed one after the
    // other, with no report of the pedal in between.
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (true);
    makeCurrent (4);

    const auto pedalBefore = pedalMemory();
    const auto shown = bytesOf (device->getCellData (4));

    device->setPresetName (5, "Kept");
    device->storePresetToCell (5);
    EXPECT_EQ (device->getCurrentCell(), 4) << "the pedal was put back on the shown patch";

    device->setPresetName (6, "Walked");
    const auto renamed = bytesOf (device->getCellData (6));
    device->storePresetToCell (6);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (6)) == renamed; }, 3000));
    kz::test::pump (30);

    EXPECT_EQ (pedal->getCurrentCell(), 4);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), shown);
    EXPECT_EQ (device->getCurrentCell(), 4);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        if (cell != 5 && cell != 6)
        {
            EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), pedalBefore[(size_t)cell]) << "cell " << cell;
        }
}

// A row renamed in place while the pedal is on its way to another patch the user chose (a file dropped on that
// row, say): the renamed cell is written, and the pedal then goes on to the chosen patch, whether the selection
// still waited in the queue or had gone out unreported. Without it the user's choice is lost and the pedal stays
// on the patch it was leaving.
class ClassicStoreWhileASelectionIsOnItsWay : public ClassicDevice, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicStoreWhileASelectionIsOnItsWay, WritesTheCellThenGoesOnToTheChosenPatch)
{
    const bool sentAlready = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);

    const auto pedalBefore = pedalMemory();

    device->selectCell (0, false);
    if (sentAlready)
    {
        device->timerCallback();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 0; }, 2000));
    }
    ASSERT_EQ (device->getCurrentCell(), 3) << "the pedal has not reported the chosen patch";

    device->setPresetName (5, "Kept");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (5)) == renamed; }, 3000));

    // The queue goes out as the device's timer sends it.
    for (int tick = 0; tick < 10 && ! device->getSendQueue().empty(); ++tick)
    {
        clock->advance (200);
        device->timerCallback();
    }
    kz::test::pump (30);

    EXPECT_EQ (pedal->getCurrentCell(), 0) << "the pedal goes on to the patch the user chose";
    EXPECT_TRUE (bytesOf (pedal->getEditBuffer()) == pedalBefore[0]) << "and plays it as it is stored";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        if (cell != 5)
        {
            EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), pedalBefore[(size_t)cell]) << "cell " << cell;
        }
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreWhileASelectionIsOnItsWay, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "sentUnreported" : "queued"); });

TEST_F (ClassicDevice, SwapWithACellWithoutImageSendsNothing)
{
    open<zoom::ZoomMs50g> (PlimModel::Ms50g);
    makeCurrent (3);
    const auto before = bytesOf (device->getCellData (3));
    device->setCellData (7, nullptr);
    device->setPresetDescription (3, "kept");
    pedal->getTraffic().clear();

    device->swapCurrentCellWith (7);
    kz::test::pump (50);

    EXPECT_TRUE (received().empty());
    EXPECT_EQ (bytesOf (device->getCellData (3)), before);
    EXPECT_EQ (device->getPresetDescription (3), "kept");
    EXPECT_FALSE (device->isCellLoaded (7));

    // insert is the same exchange
    device->setCurrentCell (-1);
    device->insertCellToCurrentCellPos (4);
    kz::test::pump (20);
    EXPECT_TRUE (received().empty());
}

/** An application whose message boxes are kept, not shown. */
struct BoxRecorder : cmn::AppBase, cmn::MessageBoxPresenter
{
    BoxRecorder() { registerInstance (this); }
    ~BoxRecorder() override { registerInstance (nullptr); }
    juce::String getContactUrl() const override { return {}; }
    void present (const cmn::MessageBoxRequest& r) override { shown.add (r.text); }
    cmn::AppBaseServices services{ *this };
    cmn::ScopedAppServices installed{ services };
    juce::StringArray shown;
};

/** A B1on whose writes may go unanswered: a classic pedal has no answer that refuses one, and keeps only the loads
    it acknowledges. */
class ClassicUnansweredWrite : public ClassicDevice
{
protected:
    void SetUp() override
    {
        ClassicDevice::SetUp();
        cmn::MessageBoxPresenter::set (
            std::shared_ptr<cmn::MessageBoxPresenter> (boxes, static_cast<cmn::MessageBoxPresenter*> (boxes.get())));
    }

    void TearDown() override
    {
        ClassicDevice::TearDown();
        cmn::MessageBoxPresenter::set (nullptr);
    }

    /** Lets the pedal's answers to the read-backs arrive, then expects every copy of the program to be the pedal's
        memory, the shown one its edit buffer. */
    void expectCopiesAsThePedalHoldsThem()
    {
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        kz::test::pump (50);
        for (int cell = 0; cell < device->getNumCells(); ++cell)
            EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell))) << "cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (device->getCurrentCell())), bytesOf (pedal->getEditBuffer()));
    }

    /** Ticks the device timer until the program and the pedal are both on the patch the player pressed. */
    ::testing::AssertionResult bothFollowThePress (int cell)
    {
        const bool followed = kz::test::waitUntil (
            [&]
            {
                clock->advance (20);
                device->timerCallback();
                return device->getCurrentCell() == cell && pedal->getCurrentCell() == cell;
            },
            3000);
        if (followed)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the pedal is on " << pedal->getCurrentCell() << ", the program on " << device->getCurrentCell();
    }

    /** Turns a knob on the pedal and lets the device timer read the turn into the program's copy of the shown patch
        (as the pedal's notice has the edit buffer read). Returns the turned patch, or nothing if it never arrived. */
    std::optional<Bytes> turnAKnobOnThePedalAndReadIt (int cell)
    {
        if (! protocol->turnKnob (*pedal, 30))
            return std::nullopt;
        const auto turned = bytesOf (pedal->getEditBuffer());
        const bool read = kz::test::waitUntil (
            [&]
            {
                clock->advance (20);
                device->timerCallback();
                return bytesOf (device->getCellData (cell)) == turned;
            },
            3000);
        return read ? std::optional<Bytes> (turned) : std::nullopt;
    }

    /** Loads the patch of the shown cell as the pedal holds it, its acknowledgement held back lateMs, and lets the
        device timer give up waiting for it. loadedAt is set to when the load went out (the millisecond counter). */
    void loadAcknowledgedTooLate (int cell, int lateMs, juce::uint32& loadedAt)
    {
        protocol->delayAcknowledgement (lateMs);
        loadedAt = juce::Time::getMillisecondCounter();
        device->loadPresetToEditBuffer (true, rawOf (bytesOf (pedal->getCellImage (cell))));
        clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
        device->timerCallback();
        ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
        kz::test::pump (50);
    }

    /** Whether a load of the edit buffer waits in the device's send queue. */
    bool loadQueued() const
    {
        const auto queue = device->getSendQueue();
        return std::any_of (queue.begin(), queue.end(),
                            [] (const PlimHrdwDevice::QueuedMessage& entry)
                            { return entry.kind == PlimHrdwDevice::editBufferLoadKind; });
    }

    std::shared_ptr<BoxRecorder> boxes = std::make_shared<BoxRecorder>();
};

TEST_F (ClassicUnansweredWrite, AStoreOfAnotherCellIsAFailedStoreToldAndReadBack)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto shown = bytesOf (device->getCellData (2));
    const auto heldInFive = bytesOf (pedal->getCellImage (5));

    device->setPresetName (5, "Unkept");
    protocol->failNextStore();
    device->storePresetToCell (5);

    EXPECT_TRUE (device->getLastStoreError().contains ("did not confirm")) << device->getLastStoreError();
    EXPECT_EQ (bytesOf (pedal->getCellImage (5)), heldInFive);
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (pedal->getCurrentCell(), 2) << "the pedal is taken back to the shown patch all the same";
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), shown);
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].contains (device->getCellLabel (5))) << boxes->shown[0];

    // The next store the pedal acknowledges is kept, and nothing is told.
    device->setPresetName (5, "Kept");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    EXPECT_EQ (device->getLastStoreError(), "");
    EXPECT_EQ (bytesOf (pedal->getCellImage (5)), renamed);
    kz::test::pump (30);
    EXPECT_EQ (boxes->shown.size(), 1);
}

// A write of the shown patch the B1on neither takes nor answers, by a store or by a backup restore, and the pedal
// misses the read of its edit buffer that follows: the program's copy still holds the write. The pedal, which drops
// its edit buffer on leaving, then goes to another patch: the copy of the patch left must come back to what the
// pedal's memory holds.
class ClassicShownReadBackMissed : public ClassicUnansweredWrite, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicShownReadBackMissed, IsReadFromMemoryWhenThePedalLeaves)
{
    const bool restoring = GetParam();
    {
        open<zoom::ZoomB1on> (PlimModel::B1on);
        pedal->setStoreEditBufferOnLeave (false);
        makeCurrent (2);
        const auto stored = bytesOf (pedal->getCellImage (2));

        device->setRestoring (restoring);
        device->setPresetName (2, "Unkept");
        protocol->failNextStore();
        pedal->ignoreNextCommand (0x29);
        device->storeCurrentCell (true);
        device->setRestoring (false);
        ASSERT_TRUE (device->getLastStoreError().contains ("did not confirm")) << device->getLastStoreError();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredCommands (0x29) == 1; }, 2000));
        ASSERT_NE (bytesOf (device->getCellData (2)), stored) << "the missed read was to leave the write in the copy";

        device->selectCell (5, false);
        ASSERT_TRUE (kz::test::waitUntil (
            [this]
            {
                clock->advance (20);
                device->timerCallback();
                return device->getCurrentCell() == 5 && pedal->getCurrentCell() == 5 && ! device->isReadBackAwaited();
            },
            3000));
        ASSERT_EQ (bytesOf (pedal->getCellImage (2)), stored);
        expectCopiesAsThePedalHoldsThem();
    }
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicShownReadBackMissed, ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "duringARestore" : "byAStore"); });

// The pedal leaves one question of where it is unanswered and answers the next: the check made before another row
// is written still finds the pedal on it, the row is written, and nothing is told.
TEST_F (ClassicUnansweredWrite, AStoreOfAnotherRowAfterAQuestionThePedalLeftUnanswered)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    pedal->ignoreNextCommand (0x33);
    device->requestCurrentCellIndex (true);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    ASSERT_EQ (pedal->getIgnoredCommands(), 1);
    device->requestCurrentCellIndex (true);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (30);

    for (const int row : { 5, 6 })
    {
        device->setPresetName (row, "Renamed");
        const auto renamed = bytesOf (device->getCellData (row));
        device->storePresetToCell (row);
        EXPECT_EQ (device->getLastStoreError(), "") << "row " << row;
        EXPECT_EQ (bytesOf (pedal->getCellImage (row)), renamed) << "row " << row;
    }
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getCurrentCell(), 2);
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_TRUE (boxes->shown.isEmpty()) << boxes->shown.joinIntoString ("\n");
}

// Another row stored (renamed in place) on a B1on that keeps its edit buffer on leaving, where the pedal misses the
// selection of that row or takes it, with the answer to an earlier question of where it is still on its way. A
// missed selection leaves the pedal on the shown patch: the row's patch is not written there, the store fails, is
// told, and the row is read back. A taken one is written and the pedal's answers move nothing in the program.
struct StoreOfAnotherRowCase
{
    const char* name;
    bool selectionMissed;
    bool questionOnItsWay;
};

void PrintTo (const StoreOfAnotherRowCase& c, std::ostream* os) { *os << c.name; }

class ClassicStoreOfAnotherRow : public ClassicUnansweredWrite,
                                 public ::testing::WithParamInterface<StoreOfAnotherRowCase>
{
};

TEST_P (ClassicStoreOfAnotherRow, WritesTheRowOnlyWhereThePedalIs)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (true);
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();
    const auto shown = bytesOf (device->getCellData (2));

    pedal->setLatency (30);
    if (param.questionOnItsWay)
        device->requestCurrentCellIndex (true);
    if (param.selectionMissed)
        pedal->ignoreNextSelection();
    device->setPresetName (5, "Renamed");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    EXPECT_EQ (pedal->getIgnoredSelections(), param.selectionMissed ? 1 : 0);

    ASSERT_TRUE (kz::test::settle (*ports, 100));
    kz::test::pump (100);
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), shown);
    EXPECT_EQ (device->getCurrentCell(), 2) << "the pedal's answers took the program elsewhere";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        const auto expected = cell == 5 && ! param.selectionMissed ? renamed : pedalBefore[(size_t)cell];
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), expected) << "the program's copy of cell " << cell;
    }

    if (param.selectionMissed)
    {
        EXPECT_TRUE (device->getLastStoreError().contains (device->getCellLabel (5))) << device->getLastStoreError();
        ASSERT_EQ (boxes->shown.size(), 1);
        EXPECT_TRUE (boxes->shown[0].contains (device->getCellLabel (5))) << boxes->shown[0];
    }
    else
    {
        EXPECT_EQ (device->getLastStoreError(), "");
        EXPECT_TRUE (boxes->shown.isEmpty()) << boxes->shown.joinIntoString ("\n");
    }
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreOfAnotherRow,
                          ::testing::Values (StoreOfAnotherRowCase{ "SelectionMissed", true, false },
                                             StoreOfAnotherRowCase{ "SelectionMissedAfterAQuestion", true, true },
                                             StoreOfAnotherRowCase{ "SelectionTakenAfterAQuestion", false, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The exchange of a move, with its first or its second load left unanswered, and again when written once more: the
// exchange ends there and both cells are read back. A first load the pedal did not keep left every patch where it
// was; after a second one the patch that left the shown cell is in the pedal nowhere (its cell holds the other
// patch), and is written back where it was. Only when the pedal keeps that write neither is the user told which
// patch may be missing from the pedal.
struct ExchangeWithAnUnansweredWriteCase
{
    const char* name;
    bool second;           // the loads refused start once the first load is kept
    int refused;           // how many loads are refused (-1: every one from then on)
    size_t loadsAndSelections;
    bool writtenBack;      // the pedal ends holding the patch of cell 3 in cell 3
};

void PrintTo (const ExchangeWithAnUnansweredWriteCase& c, std::ostream* os) { *os << c.name; }

class ClassicExchangeWithAnUnansweredWrite : public ClassicUnansweredWrite,
                                             public ::testing::WithParamInterface<ExchangeWithAnUnansweredWriteCase>
{
};

TEST_P (ClassicExchangeWithAnUnansweredWrite, EndsTheExchangeTellsWhatMayBeMissingAndReadsBothCells)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    const auto nameOfThree = device->getPresetName (3).trim();
    ASSERT_NE (three, seven);
    pedal->getTraffic().clear();

    const auto refuse = [this, &param]
    {
        if (param.refused < 0)
            protocol->setIgnoreEveryStore (true);
        else
            protocol->failNextStores (param.refused);
    };
    bool armed = false;
    if (param.second)
        pedal->setCellWrittenCallback (
            [&] (int)
            {
                if (! std::exchange (armed, true))
                    refuse();
            });
    else
        refuse();

    device->swapCurrentCellWith (7);
    pedal->setCellWrittenCallback ({});
    protocol->setIgnoreEveryStore (false);
    protocol->failNextStores (0);

    EXPECT_EQ (bytesOf (pedal->getCellImage (3)), param.second && ! param.writtenBack ? seven : three)
        << (bytesOf (pedal->getCellImage (3)) == seven ? "the patch of cell 3 is in the pedal nowhere" : "");
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), seven);
    EXPECT_EQ (pedal->getCurrentCell(), 3);
    // Then only read-backs.
    size_t loadsAndSelections = 0;
    for (const auto& m : received())
        loadsAndSelections += (m.size() == 2 && m[0] == 0xC0) || (m.size() > 5 && m[4] == 0x28) ? 1 : 0;
    EXPECT_EQ (loadsAndSelections, param.loadsAndSelections) << "a load is written at most twice";
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getCurrentCell(), 3);
    EXPECT_NE (device->getLastStoreError(), "");
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    const auto missing = "\"" + nameOfThree + "\" (" + device->getCellLabel (3) + ") may be missing from the pedal";
    const auto writtenBack = "\"" + nameOfThree + "\" (" + device->getCellLabel (3) + ") written to patch " +
                             device->getCellLabel (7) + ", so it was written back where it was";
    EXPECT_TRUE (boxes->shown[0].contains (param.writtenBack ? writtenBack : missing)) << boxes->shown[0];
    EXPECT_EQ (boxes->shown[0].contains ("may be missing"), ! param.writtenBack) << boxes->shown[0];
}

INSTANTIATE_TEST_SUITE_P (
    ClassicDevice, ClassicExchangeWithAnUnansweredWrite,
    ::testing::Values (ExchangeWithAnUnansweredWriteCase{ "FirstLoad", false, -1, 2, false },
                       // The first load; the selection, the second load and its repeat; the selection back and the
                       // write-back, refused as well.
                       ExchangeWithAnUnansweredWriteCase{ "SecondLoad", true, -1, 6, false },
                       ExchangeWithAnUnansweredWriteCase{ "SecondLoadAndItsRepeatOnly", true, 2, 6, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The exchange of a move on a pedal that falls silent from its first load on: the load and the read-backs after it
// go unanswered. While the pedal stays silent nothing is asked again; once it is heard again, the cell read by
// address that it never answered for is asked for again (the current one comes with the polls), and the program's
// copies are the pedal's memory. One answer is enough: the cell is not asked for a third time.
TEST_F (ClassicUnansweredWrite, AReadBackAPedalFallenSilentNeverAnsweredIsAskedAgainOnceItIsHeard)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    ASSERT_NE (bytesOf (device->getCellData (3)), bytesOf (device->getCellData (7)));
    pedal->getTraffic().clear();
    const auto asksForSeven = [this]
    {
        const auto sent = received();
        return std::count_if (sent.begin(), sent.end(),
                              [] (const Bytes& m) { return m.size() == 9 && m[4] == 0x09 && m[7] == 7; });
    };
    const auto tick = [this] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            clock->advance (device->getTimerInterval());
            device->timerCallback();
            kz::test::pump (10);
        }
    };

    // Silent from the exchange's first load on (its question of where the pedal is was answered).
    pedal->setMuteOnCommand (0x28);
    device->swapCurrentCellWith (7);
    ASSERT_NE (device->getLastStoreError(), "");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return asksForSeven() == 1; }, 2000));

    tick (20);
    EXPECT_EQ (asksForSeven(), 1) << "asked again while the pedal is silent";
    ASSERT_NE (bytesOf (device->getCellData (7)), bytesOf (pedal->getCellImage (7)));

    pedal->setMuteFrom (0);
    for (int i = 0; i < 30 && asksForSeven() < 2; ++i)
        tick (1);
    EXPECT_EQ (asksForSeven(), 2);
    tick (20);
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (asksForSeven(), 2) << "asked again once answered";
}

// A row dragged onto the shown one on a B1on: the exchange writes the other patch into the shown cell, and the pedal
// misses the selection of the other cell, so the shown patch is written back where it was. The player presses the
// footswitch of row 4 just after the pedal answers one of the exchange's questions of where it is: the first, so that
// the first load lands in row 4, or the one asked after the missed selection, just before the write-back. Nothing is
// moved, every patch stays in its own cell (row 4 keeps its own), and the program and the pedal end on row 4.
struct MissedSelectionCase
{
    const char* name;
    bool storeOnLeave;
    bool pressAfterFirstQuestion; // else after the question asked once the selection was missed
};

void PrintTo (const MissedSelectionCase& c, std::ostream* os) { *os << c.name; }

class ClassicExchangeWithAMissedSelection : public ClassicUnansweredWrite,
                                            public ::testing::WithParamInterface<MissedSelectionCase>
{
};

TEST_P (ClassicExchangeWithAMissedSelection, LeavesEveryPatchWhereItWas)
{
    const auto& param = GetParam();
    constexpr int shown = 1, other = 5, pressed = 4;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (param.storeOnLeave);
    makeCurrent (shown);
    const auto before = pedalMemory();
    ASSERT_NE (before[shown], before[other]);
    ASSERT_NE (before[shown], before[pressed]);
    ASSERT_NE (before[other], before[pressed]);

    // The selection after the first load is missed either way; armed at that load, the press follows the question
    // asked after the selection, armed before the exchange it follows the first one.
    std::atomic<bool> armed{ false };
    if (param.pressAfterFirstQuestion)
    {
        armed = true;
        pedal->ignoreNextSelection();
        protocol->pressAfterNextQuestion (pressed, shown);
    }
    pedal->setCellWrittenCallback (
        [this, &armed] (int cell)
        {
            if (cell == shown && ! armed.exchange (true))
            {
                pedal->ignoreNextSelection();
                protocol->pressAfterNextQuestion (pressed, shown);
            }
        });
    device->swapCurrentCellWith (other);
    pedal->setCellWrittenCallback ({});
    ASSERT_TRUE (armed.load());
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";
    EXPECT_EQ (pedal->getIgnoredSelections(), 1);

    EXPECT_TRUE (bothFollowThePress (pressed));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), before[(size_t)cell]) << "the pedal's cell " << cell;
    expectCopiesAsThePedalHoldsThem();
    EXPECT_TRUE (device->getLastStoreError().contains ("was not moved")) << device->getLastStoreError();
}

INSTANTIATE_TEST_SUITE_P (
    ClassicUnansweredWrite, ClassicExchangeWithAMissedSelection,
    ::testing::Values (MissedSelectionCase{ "PressAfterTheSecondQuestionKeptOnLeaving", true, false },
                       MissedSelectionCase{ "PressAfterTheSecondQuestionDroppedOnLeaving", false, false },
                       MissedSelectionCase{ "PressAfterTheFirstQuestionKeptOnLeaving", true, true },
                       MissedSelectionCase{ "PressAfterTheFirstQuestionDroppedOnLeaving", false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// As above with the press after the first question, but the pedal misses the question asked after the missed
// selection too: the exchange cannot tell where the pedal is, though its first load went into the pressed patch.
// The pressed patch the pedal reported is taken for where it went: it gets its own patch back, and the program and
// the pedal end there, every patch where it was.
TEST_F (ClassicUnansweredWrite, AnExchangeThatMissesTheQuestionAfterAMissedSelectionLosesNoPressedPatch)
{
    constexpr int shown = 1, other = 5, pressed = 4;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shown);
    const auto before = pedalMemory();

    pedal->ignoreNextSelection();
    protocol->pressAfterNextQuestion (pressed, shown);
    std::atomic<bool> armed{ false };
    pedal->setCellWrittenCallback (
        [this, &armed] (int cell)
        {
            if (cell == pressed && ! armed.exchange (true))
                pedal->ignoreNextCommand (0x33);
        });
    device->swapCurrentCellWith (other);
    pedal->setCellWrittenCallback ({});
    ASSERT_TRUE (armed.load()) << "the first load went into the pressed patch";
    EXPECT_EQ (pedal->getIgnoredSelections(), 1);
    EXPECT_EQ (pedal->getIgnoredCommands(), 1);

    EXPECT_TRUE (bothFollowThePress (pressed));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);
    int moved = 0;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        moved += bytesOf (pedal->getCellImage (cell)) != before[(size_t)cell] ? 1 : 0;
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (moved, 0) << device->getLastStoreError();
}

// A row dragged onto the shown one on a B1on: the pedal takes the first load and says it is on the other cell, and
// the player presses the footswitch of row 4 right then; the exchange's second load lands in row 4, and its
// acknowledgement never comes. The other cell does not hold the load, so the exchange reads the pressed row as well.
class ClassicSecondLoadInAPressedPatch : public ClassicUnansweredWrite
{
protected:
    static constexpr int shown = 1, other = 5, pressed = 4;

    /** Makes the exchange as above; with pressedReadUnanswered the pedal leaves the reads of the pressed row
        unanswered until the exchange has ended. Returns the pedal's memory as it was before. */
    std::vector<Bytes> exchangeWithTheSecondLoadInThePressedPatch (bool pressedReadUnanswered)
    {
        open<zoom::ZoomB1on> (PlimModel::B1on);
        makeCurrent (shown);
        const auto before = pedalMemory();
        EXPECT_NE (before[shown], before[pressed]);
        std::atomic<bool> armed{ false };
        pedal->setCellWrittenCallback (
            [this, &armed, pressedReadUnanswered] (int cell)
            {
                if (cell == shown && ! armed.exchange (true))
                {
                    protocol->pressAfterNextQuestion (pressed, other);
                    protocol->delayAcknowledgement (-1, 0);
                    if (pressedReadUnanswered)
                        pedal->setDropCellReply (pressed);
                }
            });
        device->swapCurrentCellWith (other);
        pedal->setCellWrittenCallback ({});
        pedal->setDropCellReply (pressed, false);
        EXPECT_TRUE (armed.load());
        EXPECT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";
        return before;
    }

    /** What the user was told of the move. (The device timer's check of the load counted for the other cell, which
        the exchange read itself, tells of that cell apart.) */
    juce::StringArray toldOfTheMove() const
    {
        juce::StringArray told;
        for (const auto& box : boxes->shown)
            if (box.contains (" move"))
                told.add (box);
        return told;
    }
};

// Row 4 is found holding the load: it gets its own patch back, the shown patch goes back where it was, every patch
// ends in its own cell, the program and the pedal end on row 4, and the user is told what happened to row 4.
TEST_F (ClassicSecondLoadInAPressedPatch, AnUnacknowledgedSecondLoadTakenIntoAPressedPatchLosesNoPatch)
{
    const auto before = exchangeWithTheSecondLoadInThePressedPatch (false);
    ASSERT_FALSE (HasFailure());

    EXPECT_TRUE (bothFollowThePress (pressed));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), before[(size_t)cell])
            << "the pedal's cell " << cell
            << (cell == pressed && bytesOf (pedal->getCellImage (cell)) == before[shown] ? " holds the shown patch"
                                                                                         : "");
    expectCopiesAsThePedalHoldsThem();
    EXPECT_TRUE (device->getLastStoreError().contains ("was not moved")) << device->getLastStoreError();
    const auto told = toldOfTheMove();
    ASSERT_EQ (told.size(), 1) << boxes->shown.joinIntoString ("\n---\n");
    EXPECT_TRUE (told[0].contains ("Patch " + device->getCellLabel (pressed) + " got its own patch back")) << told[0];
    EXPECT_FALSE (told[0].contains ("may be missing")) << told[0];
}

// Row 4 leaves its read unanswered: whether it holds the load cannot be told, and the exchange ends there. The user is
// told that row 4's own patch may be missing too, and once the pedal answers, the program shows every patch as the
// pedal holds it (row 4 with the shown patch).
TEST_F (ClassicSecondLoadInAPressedPatch, APressedPatchLeftUnreadIsToldAsMaybeMissingAndReadBack)
{
    const auto before = exchangeWithTheSecondLoadInThePressedPatch (true);
    ASSERT_FALSE (HasFailure());
    ASSERT_EQ (bytesOf (pedal->getCellImage (pressed)), before[shown]) << "the second load went into row 4";

    for (int i = 0; i < 20; ++i)
    {
        clock->advance (device->getTimerInterval());
        device->timerCallback();
        kz::test::pump (20);
    }
    expectCopiesAsThePedalHoldsThem();
    EXPECT_NE (device->getLastStoreError(), "");
    const auto told = toldOfTheMove();
    ASSERT_EQ (told.size(), 1) << boxes->shown.joinIntoString ("\n---\n");
    EXPECT_TRUE (told[0].contains ("taken to patch " + device->getCellLabel (pressed)) &&
                 told[0].contains ("may be missing from the pedal too"))
        << told[0];
    EXPECT_FALSE (told[0].contains ("as before")) << told[0];
}

// A row chosen on a B1on that keeps its edit buffer on leaving: the pedal misses the selection, and the shown patch
// renamed meanwhile is kept from it (the pedal may be on the row already). The player then steps on the footswitch:
// the renamed copy never reached the pedal, so the patch it left is read again from its memory, and the pedal leaves
// that question unanswered in a short silence. Once it is heard again the question is asked again, and the program's
// copy of every patch is the pedal's memory.
TEST_F (ClassicUnansweredWrite, AnEditKeptBackIsReadAgainOnceThePedalAnswersAfterAFootswitch)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (true);
    makeCurrent (6);
    const auto tick = [this] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            clock->advance (device->getTimerInterval());
            device->timerCallback();
            kz::test::pump (10);
        }
    };

    pedal->ignoreNextSelection();
    device->selectCell (4, false);
    tick (2);
    ASSERT_EQ (pedal->getIgnoredSelections(), 1);
    ASSERT_EQ (pedal->getCurrentCell(), 6);

    device->setPresetName (6, "Take two");
    device->loadPresetToEditBuffer (false, nullptr);
    ASSERT_NE (bytesOf (device->getCellData (6)), bytesOf (pedal->getCellImage (6)));

    pedal->setMuteAfter (0, 1);
    pedal->pressCell (5);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 5; }, 2000));
    tick (40);

    EXPECT_EQ (pedal->getCurrentCell(), 5);
    expectCopiesAsThePedalHoldsThem();
}

// A knob turned on the pedal and not saved, then another row stored (renamed in place): the pedal has to leave the
// shown patch to write the row. Whether it keeps its edit buffer on leaving or drops it, the turn never lands in the
// shown patch's memory (a classic pedal also keeps what its edit buffer receives on the way back): the patch as
// stored is put back before the pedal leaves and is what it plays on its return, the program shows it so, and the
// user is told the turn is gone.
class ClassicStoreOfAnotherRowAfterAKnobOnThePedal : public ClassicUnansweredWrite,
                                                     public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicStoreOfAnotherRowAfterAKnobOnThePedal, NeverStoresTheTurnInTheShownPatch)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (GetParam());
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();

    // The turn reaches the program as the pedal's notice has it read: the edit buffer, asked for by the device timer.
    const auto read = turnAKnobOnThePedalAndReadIt (2);
    ASSERT_TRUE (read.has_value()) << "the program read the turn made on the pedal";
    const auto turned = *read;
    ASSERT_NE (turned, pedalBefore[2]);
    ASSERT_EQ (bytesOf (device->getStoredCellImage (2)), pedalBefore[2]);

    device->setPresetName (5, "Renamed");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    ASSERT_TRUE (kz::test::settle (*ports, 100));
    kz::test::pump (100);

    EXPECT_EQ (device->getLastStoreError(), "");
    EXPECT_EQ (pedal->getCurrentCell(), 2);
    EXPECT_EQ (device->getCurrentCell(), 2);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), pedalBefore[2]) << "the pedal plays the shown patch as stored";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        const auto expected = cell == 5 ? renamed : pedalBefore[(size_t)cell];
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), expected) << "the program's copy of cell " << cell;
    }
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].contains (device->getCellLabel (2))) << boxes->shown[0];
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreOfAnotherRowAfterAKnobOnThePedal, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "KeptOnLeaving" : "DroppedOnLeaving"; });

// An edit of the shown patch whose load the pedal misses, then another row stored before the load's time is out (and
// in one case the player's footswitch just before, reported only after the pedal's latency). The pedal answers the
// loads it takes, in order, and says nothing of one it missed: the missed load is given up first (told, and its
// patch read back), so that the row's acknowledgement is taken for the row's own write. The row is renamed, no other
// patch takes anything, and the program's copies follow the pedal once it has said where it is.
class ClassicStoreOfAnotherRowAfterAMissedLoad : public ClassicUnansweredWrite,
                                                 public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicStoreOfAnotherRowAfterAMissedLoad, IsConfirmedByItsOwnAcknowledgement)
{
    const bool footswitch = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (6);
    const auto pedalBefore = pedalMemory();

    // The edit's load goes out from the queue, as the device timer sends it, and the pedal misses it.
    device->setPresetName (6, "Missed");
    device->loadPresetToEditBuffer (false, nullptr);
    pedal->ignoreNextCommand (0x28);
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredCommands() == 1; }, 2000));

    if (footswitch)
    {
        pedal->setLatency (150);
        pedal->pressCell (3);
    }
    device->setPresetName (5, "Renamed");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    EXPECT_EQ (device->getLastStoreError(), "") << "the row's write was acknowledged";

    ASSERT_TRUE (kz::test::settle (*ports, 300));
    kz::test::pump (300);
    pedal->setLatency (0);
    device->requestCurrentCellIndex (true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == pedal->getCurrentCell(); }, 3000));
    ASSERT_TRUE (kz::test::settle (*ports, 100));
    kz::test::pump (100);

    EXPECT_EQ (pedal->getCurrentCell(), 6) << "the pedal is taken back to the shown patch";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        const auto expected = cell == 5 ? renamed : pedalBefore[(size_t)cell];
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), expected) << "the program's copy of cell " << cell;
        EXPECT_EQ (bytesOf (device->getStoredCellImage (cell)), expected) << "the record of the pedal's cell " << cell;
    }
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), pedalBefore[6]);
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].contains (device->getCellLabel (6))) << boxes->shown[0];
    EXPECT_FALSE (boxes->shown[0].contains (device->getCellLabel (5))) << boxes->shown[0];
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicStoreOfAnotherRowAfterAMissedLoad, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "AfterAFootswitch" : "Alone"; });

// A row renamed in place again while the pedal's answer to an earlier read of it by address is on its way: on a slow
// pedal, the read of the row's last store, which the pedal left unanswered, asked as that store ended. The answer
// shows the row as it was before the new write. Taken after that write, it would put the old patch back into the
// program's copy and into what the device knows of the pedal's memory while the pedal holds the new one, and a later
// move would write the old patch over it. It is not taken: the row is what the pedal holds, the new patch when the
// pedal keeps the write, the old one (read again) when it leaves that write unanswered too.
class ClassicReadOvertakenByAWrite : public ClassicUnansweredWrite, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicReadOvertakenByAWrite, LeavesTheRowAsThePedalHoldsIt)
{
    const bool kept = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto before = bytesOf (pedal->getCellImage (5));
    pedal->setLatency (100);

    pedal->getTraffic().clear();
    device->setPresetName (5, "Unkept");
    protocol->failNextStore();
    device->storePresetToCell (5);
    ASSERT_NE (device->getLastStoreError(), "");
    // The load that took the pedal back to the shown patch has reached it (the read's answer is still on its way).
    ASSERT_TRUE (kz::test::waitUntil (
        [this]
        {
            const auto sent = received();
            return std::count_if (sent.begin(), sent.end(),
                                  [] (const Bytes& m) { return m.size() > 5 && m[4] == 0x28; }) == 2;
        },
        1000));

    device->setPresetName (5, "Kept");
    const auto renamed = bytesOf (device->getCellData (5));
    if (! kept)
        protocol->failNextStore();
    device->storePresetToCell (5);
    EXPECT_EQ (device->getLastStoreError().isEmpty(), kept) << device->getLastStoreError();

    ASSERT_TRUE (kz::test::settle (*ports, 100));
    kz::test::pump (300);
    const auto& expected = kept ? renamed : before;
    EXPECT_EQ (bytesOf (pedal->getCellImage (5)), expected);
    EXPECT_EQ (bytesOf (device->getCellData (5)), expected) << "the program's copy of the row";
    EXPECT_EQ (bytesOf (device->getStoredCellImage (5)), expected) << "the record of the pedal's row";
    expectCopiesAsThePedalHoldsThem();
}

INSTANTIATE_TEST_SUITE_P (ClassicDevice, ClassicReadOvertakenByAWrite, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "WriteKept" : "WriteUnanswered"; });

// An edit of the shown patch whose load, sent from the queue, the pedal misses: it neither takes nor acknowledges
// it. Once the pedal's response time has passed, the user is told and the program's copy is what the pedal plays.
TEST_F (ClassicUnansweredWrite, AMissedLoadOfAnEditIsToldOnceItsTimeHasPassedAndReadBack)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (4);
    const auto stored = bytesOf (pedal->getCellImage (4));

    device->setPresetName (4, "Missed");
    device->loadPresetToEditBuffer (false, nullptr);
    pedal->ignoreNextCommand (0x28);
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getIgnoredCommands() == 1; }, 2000));
    EXPECT_TRUE (device->isWriteAwaitingAcknowledgement());

    // Within its time nothing is told yet.
    clock->advance (PlimHrdwDevice::acknowledgementWaitMs / 2);
    device->timerCallback();
    kz::test::pump (30);
    EXPECT_TRUE (boxes->shown.isEmpty());

    clock->advance (PlimHrdwDevice::acknowledgementWaitMs / 2);
    device->timerCallback();
    EXPECT_FALSE (device->isWriteAwaitingAcknowledgement());
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (bytesOf (device->getCellData (4)), stored);
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].contains (device->getCellLabel (4))) << boxes->shown[0];

    // A load the pedal acknowledges is never told.
    device->setPresetName (4, "Taken");
    const auto taken = bytesOf (device->getCellData (4));
    device->loadPresetToEditBuffer (false, nullptr);
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! device->isWriteAwaitingAcknowledgement(); }, 2000));
    clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
    device->timerCallback();
    kz::test::pump (30);
    EXPECT_EQ (boxes->shown.size(), 1);
    EXPECT_EQ (bytesOf (pedal->getCellImage (4)), taken);
}

// What the device knows of the pedal's memory, against which the window tells an edit: each cell's image as the
// pedal last gave it by address or acknowledged it written. A knob turned on the pedal changes only its edit buffer,
// until the pedal leaves the patch and keeps or drops the turn as it is set to.
enum class PedalStep
{
    knobOnThePedal, // the player turns a knob on the pedal, and the program reads the edit buffer
    leave,          // the program takes the pedal to cell 5
    editLoaded,     // the program renames the current patch and loads it into the edit buffer
    editMissed,     // the same, with a load the pedal neither takes nor acknowledges
    exchange        // the current patch exchanged with cell 7
};

struct StoredImageCase
{
    const char* name;
    std::vector<PedalStep> steps;
    bool keptOnLeaving = false;
};

void PrintTo (const StoredImageCase& c, std::ostream* os) { *os << c.name; }

class ClassicStoredImage : public ClassicUnansweredWrite, public ::testing::WithParamInterface<StoredImageCase>
{
protected:
    /** Sends the queue as the device's timer would, then asks where the pedal is, as its next poll would. */
    void runQueueAndAskWhere()
    {
        for (int round = 0; round < 2; ++round)
        {
            for (int tick = 0; tick < 20 && ! device->getSendQueue().empty(); ++tick)
            {
                clock->advance (20);
                device->timerCallback();
                kz::test::pump (20);
            }
            if (round == 0)
            {
                device->requestCurrentCellIndex (true);
                ASSERT_TRUE (
                    kz::test::waitUntil ([&] { return device->getCurrentCell() == pedal->getCurrentCell(); }, 2000));
            }
        }
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        kz::test::pump (30);
    }

    void take (PedalStep step)
    {
        const int cell = device->getCurrentCell();
        switch (step)
        {
        case PedalStep::knobOnThePedal:
        {
            manager.events.clear();
            const auto stored = bytesOf (pedal->getCellImage (cell));
            ASSERT_TRUE (protocol->turnKnob (*pedal, 30));
            ASSERT_NE (bytesOf (pedal->getEditBuffer()), stored);
            ASSERT_TRUE (kz::test::waitUntil (
                [&]
                {
                    return std::find (manager.events.begin(), manager.events.end(), PlimDevice::parameterChanged) !=
                           manager.events.end();
                },
                2000));
            break;
        }
        case PedalStep::leave:
            device->selectCell (5, false);
            break;
        case PedalStep::editLoaded:
        case PedalStep::editMissed:
            if (step == PedalStep::editMissed)
                pedal->ignoreNextCommand (0x28);
            device->setPresetName (cell, "Edited");
            device->loadPresetToEditBuffer (true, nullptr);
            ASSERT_TRUE (kz::test::settle (*ports, 30));
            if (step == PedalStep::editMissed)
            {
                ASSERT_EQ (pedal->getIgnoredCommands(), 1);
                clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
                device->timerCallback();
            }
            break;
        case PedalStep::exchange:
            device->swapCurrentCellWith (7);
            break;
        }
        ASSERT_NO_FATAL_FAILURE (runQueueAndAskWhere());
    }
};

TEST_P (ClassicStoredImage, IsWhatThePedalsMemoryHolds)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    pedal->setStoreEditBufferOnLeave (param.keptOnLeaving);

    for (const auto step : param.steps)
        ASSERT_NO_FATAL_FAILURE (take (step));

    const int current = device->getCurrentCell();
    ASSERT_EQ (current, pedal->getCurrentCell());
    EXPECT_EQ (bytesOf (device->getCellData (current)), bytesOf (pedal->getEditBuffer()))
        << "the program's copy of the current patch is what the pedal plays";
    std::vector<int> storedUnlike, copiesUnlike;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        const auto memory = bytesOf (pedal->getCellImage (cell));
        if (bytesOf (device->getStoredCellImage (cell)) != memory)
            storedUnlike.push_back (cell);
        if (cell != current && bytesOf (device->getCellData (cell)) != memory)
            copiesUnlike.push_back (cell);
    }
    EXPECT_EQ (storedUnlike, std::vector<int>{}) << "cells whose image as stored is not what the pedal's memory holds";
    EXPECT_EQ (copiesUnlike, std::vector<int>{}) << "cells whose copy is not what the pedal's memory holds";
}

INSTANTIATE_TEST_SUITE_P (
    ClassicDevice, ClassicStoredImage,
    ::testing::Values (
        StoredImageCase{ "AKnobTurnedOnThePedal", { PedalStep::knobOnThePedal } },
        StoredImageCase{ "AKnobKeptAsThePedalLeaves", { PedalStep::knobOnThePedal, PedalStep::leave }, true },
        StoredImageCase{ "AKnobDroppedAsThePedalLeaves", { PedalStep::knobOnThePedal, PedalStep::leave } },
        StoredImageCase{ "AKnobThenAnEditLoaded", { PedalStep::knobOnThePedal, PedalStep::editLoaded } },
        StoredImageCase{ "AnEditLoadedThenAKnob", { PedalStep::editLoaded, PedalStep::knobOnThePedal } },
        StoredImageCase{ "AnEditMissed", { PedalStep::editMissed } },
        StoredImageCase{ "AnExchange", { PedalStep::exchange } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ClassicDevice, ClosingNudgesThePedalWithFiftyMillisecondGaps)
{
    open<zoom::ZoomMs50g> (PlimModel::Ms50g);
    makeCurrent (0);
    pedal->getTraffic().clear();
    {
        const juce::ScopedLock sl (clock->lock);
        clock->pauses.clear();
    }

    device->close();
    const auto pauses = clock->getPauses();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return received().size() >= 3; }, 3000));
    kz::test::pump (20);

    EXPECT_EQ (received(),
               (std::vector<Bytes>{ { 0xC0, 0x01 }, { 0xC0, 0x00 }, { 0xF0, 0x52, 0x00, 0x58, 0x51, 0xF7 } }));
    // On the device's clock: 5 ms after every message sent, and the nudge's 50 ms after each select.
    ASSERT_GE (pauses.size(), 5u);
    EXPECT_EQ (std::vector<int> (pauses.begin(), pauses.begin() + 5), (std::vector<int>{ 5, 50, 5, 50, 5 }));
    EXPECT_FALSE (pedal->isEditMode());
}

TEST_F (ClassicDevice, ClosingWithoutCurrentCellSendsOnlyEditModeOff)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    device->setCurrentCell (-1);
    pedal->getTraffic().clear();
    device->close();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! received().empty(); }, 3000));
    kz::test::pump (20);
    EXPECT_EQ (received(), (std::vector<Bytes>{ { 0xF0, 0x52, 0x00, 0x63, 0x51, 0xF7 } }));
}

TEST_F (ClassicDevice, NudgeFromCell37SelectsCell36First)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    makeCurrent (37);
    pedal->getTraffic().clear();
    device->setEditMode (false);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return received().size() >= 3; }, 3000));
    EXPECT_EQ (received()[0], (Bytes{ 0xC0, 36 }));
    EXPECT_EQ (received()[1], (Bytes{ 0xC0, 37 }));
    EXPECT_EQ (device->getCurrentCell(), 37) << "the pedal was put back on it";
}

TEST_F (ClassicDevice, TunerTogglesThroughTheQueueAndIsGuardedAfterTheNoticeCloses)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    std::unique_ptr<juce::Component> notice;
    zoom::BaseZoomDevice::setTunerNoticePresenter ([&] (std::unique_ptr<juce::Component> c)
                                                   { notice = std::move (c); });
    pedal->getTraffic().clear();

    device->toggleTuner (nullptr);
    EXPECT_TRUE (device->isTunerOn());
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (received().empty()) << "queued, not sent at once";
    auto queue = device->getSendQueue();
    ASSERT_EQ (queue.size(), 1u);
    EXPECT_EQ (queue[0].kind, PlimHrdwDevice::tunerSwitchKind);

    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->isTunerOn(); }, 2000));
    EXPECT_EQ (received(), (std::vector<Bytes>{ { 0xB0, 0x4A, 0x41 } }));

    // Dismissing the notice switches the tuner off.
    notice.reset();
    const auto closedAt = clock->now();
    EXPECT_FALSE (device->isTunerOn());
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! pedal->isTunerOn(); }, 2000));
    EXPECT_EQ (received().back(), (Bytes{ 0xB0, 0x4A, 0x00 }));

    // Within 500 ms of the closing, switching on again is refused; after it, allowed.
    clock->set (closedAt + 499);
    device->toggleTuner (nullptr);
    EXPECT_FALSE (device->isTunerOn());
    EXPECT_TRUE (device->getSendQueue().empty());
    EXPECT_EQ (notice, nullptr);

    clock->advance (1);
    device->toggleTuner (nullptr);
    EXPECT_TRUE (device->isTunerOn());
    EXPECT_NE (notice, nullptr);

    kz::test::pump (30);
    EXPECT_EQ (std::count (manager.events.begin(), manager.events.end(), (int)PlimDevice::tunerStateChanged), 3);
}

TEST_F (ClassicDevice, ATunerNoticeThatOutlivesItsDeviceKeepsItsClock)
{
    auto ownClock = std::make_shared<ManualDeviceClock> (50000);
    std::weak_ptr<ManualDeviceClock> watched = ownClock;
    auto g1on = std::make_shared<zoom::ZoomG1on> (&manager, "Zoom G1on");
    g1on->setClock (ownClock);
    ownClock.reset();

    std::unique_ptr<juce::Component> notice;
    zoom::BaseZoomDevice::setTunerNoticePresenter ([&] (std::unique_ptr<juce::Component> c)
                                                   { notice = std::move (c); });
    g1on->toggleTuner (nullptr);
    ASSERT_NE (notice, nullptr);

    // The device goes while its notice is still up: the notice closes later, on the same clock.
    g1on.reset();
    EXPECT_FALSE (watched.expired()) << "the notice holds its clock";
    notice.reset();
    EXPECT_TRUE (watched.expired());

    // The closing time it noted was that clock's: the guard after a closing counts from 50000.
    clock->set (50000 + 499);
    open<zoom::ZoomG1on> (PlimModel::G1on);
    clock->set (50000 + 499);
    device->toggleTuner (nullptr);
    EXPECT_FALSE (device->isTunerOn());
    clock->set (50000 + 500);
    device->toggleTuner (nullptr);
    EXPECT_TRUE (device->isTunerOn());
    notice.reset();
}

TEST_F (ClassicDevice, ASecondToggleReplacesTheWaitingTunerMessage)
{
    open<zoom::ZoomMs50g> (PlimModel::Ms50g);
    zoom::BaseZoomDevice::setTunerNoticePresenter ([] (std::unique_ptr<juce::Component>) {});
    pedal->getTraffic().clear();

    // The presenter drops the notice at once: on, then off by the notice's closing.
    device->toggleTuner (nullptr);
    const auto queue = device->getSendQueue();
    ASSERT_EQ (queue.size(), 1u);
    EXPECT_EQ (bytesOf (queue[0].message), (Bytes{ 0xB0, 0x4A, 0x00 }));
    EXPECT_EQ ((juce::uint32)queue[0].message.getTimeStamp(), clock->now() + 100);
    EXPECT_FALSE (device->isTunerOn());
}

TEST_F (ClassicDevice, TheTunerNoticeSaysTheTunerIsOn)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    std::unique_ptr<juce::Component> notice;
    zoom::BaseZoomDevice::setTunerNoticePresenter ([&] (std::unique_ptr<juce::Component> c)
                                                   { notice = std::move (c); });
    device->toggleTuner (nullptr);
    ASSERT_NE (notice, nullptr);
    const int u = cmn::getDefaultTheme().fontHeightUnit;
    EXPECT_EQ (notice->getWidth(), 14 * u);
    EXPECT_EQ (notice->getHeight(), 6 * u);

    // A lost device: the notice only stores its closing time.
    device->close();
    device.reset();
    notice.reset();
}

TEST_F (ClassicDevice, TheTunerNoticeShowsInItsCallOutInBothThemes)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);

    for (const bool dark : { false, true })
    {
        kz::test::ScopedTheme theme (dark);
        device->toggleTuner (nullptr); // no presenter: the program's own call-out
        juce::Component::SafePointer<cmn::CallOutDialog> callOut;
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                callOut = dynamic_cast<cmn::CallOutDialog*> (juce::Component::getCurrentlyModalComponent());
                return callOut != nullptr;
            },
            2000));
        EXPECT_EQ (callOut->getName(), "Tuner");
        EXPECT_TRUE (callOut->getContent().isShowing()) << "the notice shows in its call-out";
        kz::test::pump (50);
        EXPECT_TRUE (
            kz::test::saveSnapshot (*callOut, juce::String ("classic-tuner-notice-") + (dark ? "dark" : "standard"))
                .existsAsFile());

        callOut->dismiss();
        ASSERT_TRUE (kz::test::waitUntil ([&] { return callOut == nullptr; }, 2000));
        EXPECT_FALSE (device->isTunerOn()) << "closing the notice switches the tuner off";
        clock->advance (zoom::BaseZoomDevice::tunerGuardMs + 1);
    }
}

TEST_F (ClassicDevice, StoringAnImageDecodesOnlyNewObjects)
{
    auto g1on = std::make_shared<zoom::ZoomG1on> (&manager, "Zoom G1on");
    for (int cell : { -1, 0, 99, 100 })
    {
        EXPECT_EQ (g1on->getPatchSlot (cell), nullptr);
        EXPECT_FALSE (g1on->isCellLoaded (cell));
    }

    // A closed device has no cell store, but a cell of the model still gets its record.
    const auto image = kz::emu::ClassicProtocol::makeFamilyImage (0x63, 5);
    g1on->setCellData (5, rawOf (bytesOf (image)));
    EXPECT_EQ (g1on->getPresetName (5), "Patch 5");
    EXPECT_EQ (g1on->getCellData (5), nullptr);
    g1on->setCellData (100, rawOf (bytesOf (image)));
    EXPECT_EQ (g1on->getPatchSlot (100), nullptr);
}

TEST_F (ClassicDevice, RecordsFollowTheCellStore)
{
    open<zoom::ZoomG1on> (PlimModel::G1on);
    auto image = rawOf (bytesOf (kz::emu::ClassicProtocol::makeFamilyImage (0x63, 42)));
    device->setCellData (2, image);
    const auto record = device->getPatchSlot (2);
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getName(), "Patch 42");

    // The same object again is not decoded again: a name edited into the record survives.
    record->setName ("Local");
    device->setCellData (2, image);
    EXPECT_EQ (device->getPresetName (2), "Local");

    // A new object with the same bytes is decoded.
    device->setCellData (2, image->copy());
    EXPECT_EQ (device->getPresetName (2), "Patch 42");
    EXPECT_EQ (device->getPatchSlot (2), record) << "the record is kept and re-decoded";

    // A malformed image leaves the cell without a record.
    auto broken = bytesOf (image);
    broken[40] = 0x85;
    device->setCellData (2, rawOf (broken));
    EXPECT_FALSE (device->isCellLoaded (2));
    EXPECT_EQ (device->getPresetName (2), "");
    EXPECT_FALSE (device->setPresetEffects (2, PlimEffectInfoSet(), 0));
}

TEST (ClassicAcknowledgement, OnlyTheSevenByteMessageOfTheOwnFamily)
{
    struct Case
    {
        Bytes bytes;
        bool expected;
    };
    const Case cases[] = {
        { { 0xF0, 0x52, 0x00, 0x63, 0x00, 0x00, 0xF7 }, true },
        { { 0xF0, 0x52, 0x00, 0x64, 0x00, 0x00, 0xF7 }, false },
        { { 0xF0, 0x52, 0x00, 0x63, 0x00, 0x00, 0x00, 0xF7 }, false },
        { { 0xF0, 0x52, 0x00, 0x63, 0x01, 0x00, 0xF7 }, false },
        { { 0xF0, 0x52, 0x00, 0x63, 0x00, 0x01, 0xF7 }, false },
    };
    RecordingManager manager;
    zoom::ZoomG1on device (&manager, "Zoom G1on");

    for (const auto& c : cases)
        EXPECT_EQ (device.isAwaitedResponse (juce::MidiMessage (c.bytes.data(), (int)c.bytes.size())), c.expected)
            << kz::emu::TrafficLog::toHex (juce::MidiMessage (c.bytes.data(), (int)c.bytes.size()));
}
} // namespace

namespace
{
// A move's exchange on a B1on that keeps every load but acknowledges one late: every answer 1.2 s late (past the
// limit of a single load's acknowledgement, within the exchange's), or the acknowledgement of one of the two loads
// 4 s late or never. The exchange writes both cells, a load it could not count as kept written again once the pedal
// has said it is still on the cell; every patch is once in the pedal and in the program, and nothing is left as an
// error. A load written again is told. The pedal may also miss the load that follows a late acknowledgement: the
// acknowledgement, come after the program wrote that load again and moved on, must not count for it.
struct LateExchangeCase
{
    const char* name;
    int latencyMs;
    int ackDelayMs;  // the acknowledgement of one load this much later (-1: never; 0: none held back)
    int loadsBefore; // the loads of the exchange before the one held back
    bool told;
    int missedAfter = 0; // the pedal misses the load after this many loads it took (0: none)
};

void PrintTo (const LateExchangeCase& c, std::ostream* os) { *os << c.name; }

class ClassicLateExchange : public ClassicUnansweredWrite, public ::testing::WithParamInterface<LateExchangeCase>
{
};

TEST_P (ClassicLateExchange, KeepsEveryPatchOnce)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    ASSERT_NE (three, seven);
    pedal->setLatency (param.latencyMs);
    if (param.ackDelayMs != 0)
        protocol->delayAcknowledgement (param.ackDelayMs, param.loadsBefore);
    std::atomic<int> taken{ 0 };
    if (param.missedAfter > 0)
        pedal->setCellWrittenCallback (
            [&] (int)
            {
                if (++taken == param.missedAfter)
                    pedal->ignoreNextCommand (0x28);
            });

    device->swapCurrentCellWith (7);
    pedal->setCellWrittenCallback ({});
    EXPECT_EQ (pedal->getIgnoredCommands(), param.missedAfter > 0 ? 1 : 0);
    // Every late answer and the read-backs arrive.
    juce::Thread::sleep (juce::jmax (3 * param.latencyMs, param.ackDelayMs > 0 ? param.ackDelayMs / 2 : 0));
    kz::test::pump (300);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (300);

    expectExchangedOnce (three, seven);
    // Asked where it is, the pedal tells that the exchange left it on A7. The device timer ticks at its interval: a
    // first tick long after the last one is taken for a stalled program and polls nothing, the next ones poll.
    for (int tick = 0; tick < 4; ++tick)
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
    }
    EXPECT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == 7; }, 3 * param.latencyMs + 2000));
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getLastStoreError(), "");
    if (param.told)
    {
        ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
        EXPECT_TRUE (boxes->shown[0].contains ("written again")) << boxes->shown[0];
        EXPECT_FALSE (boxes->shown[0].contains ("missing")) << boxes->shown[0];
    }
    else
    {
        EXPECT_TRUE (boxes->shown.isEmpty()) << boxes->shown.joinIntoString ("\n");
    }
}

INSTANTIATE_TEST_SUITE_P (
    ClassicUnansweredWrite, ClassicLateExchange,
    ::testing::Values (LateExchangeCase{ "EveryAnswerLate", PlimHrdwDevice::acknowledgementWaitMs + 200, 0, 0, false },
                       LateExchangeCase{ "FirstLoadAcknowledgedAfterFourSeconds", 0, 4000, 0, true },
                       LateExchangeCase{ "SecondLoadAcknowledgedAfterFourSeconds", 0, 4000, 1, true },
                       LateExchangeCase{ "FirstLoadNeverAcknowledged", 0, -1, 0, true },
                       LateExchangeCase{ "SecondLoadNeverAcknowledged", 0, -1, 1, true },
                       LateExchangeCase{ "FirstLoadAcknowledgedLateAndTheSecondMissed", 0, 3400, 0, true, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });

// A move's exchange on a B1on that keeps a load but never acknowledges it, nor the same load written once more: the
// first load or the second. The pedal holds the patch all the same; read back from its memory, the load counts as
// kept and the exchange goes on, so that the patch leaving the shown row is never left out of the pedal. Every patch
// is once in the pedal, the program's copies are what it holds, and the user is told the move took a second write.
class ClassicExchangeKeptUnacknowledged : public ClassicUnansweredWrite, public ::testing::WithParamInterface<int>
{
};

TEST_P (ClassicExchangeKeptUnacknowledged, KeepsEveryPatchOnce)
{
    const int loadsBefore = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (3);
    const auto three = bytesOf (device->getCellData (3));
    const auto seven = bytesOf (device->getCellData (7));
    ASSERT_NE (three, seven);

    // The acknowledgements of the held-back load and of its second write never come; every other one does.
    std::atomic<int> taken{ 0 };
    pedal->setCellWrittenCallback (
        [&] (int)
        {
            const int n = ++taken;
            if (n > loadsBefore && n <= loadsBefore + 2)
                protocol->delayAcknowledgement (-1, 0);
        });

    device->swapCurrentCellWith (7);
    pedal->setCellWrittenCallback ({});
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    expectExchangedOnce (three, seven);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell)))
            << "the program's copy of cell " << cell;
    EXPECT_EQ (device->getLastStoreError(), "");
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].startsWith ("The patches were moved")) << boxes->shown[0];
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicExchangeKeptUnacknowledged, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "FirstLoad" : "SecondLoad"; });

// A load the program gave up on is acknowledged late, while the pedal misses the load the program writes next: an Apply
// of a turn made on the pedal, a rename of another row, a Revert's reload, or a paste into the shown patch (applied).
// A classic acknowledgement does not say which load it answers, so the late one must not count for the load the pedal
// missed: that patch is written again (or the user told), and every cell the pedal holds is what the program shows.
enum class LaterLoad
{
    applyOfAPedalTurn,
    renameOfAnotherRow,
    revert,
    paste
};

struct LateAcknowledgementCase
{
    const char* name;
    LaterLoad load;
};

void PrintTo (const LateAcknowledgementCase& c, std::ostream* os) { *os << c.name; }

class ClassicLateAcknowledgement : public ClassicUnansweredWrite,
                                   public ::testing::WithParamInterface<LateAcknowledgementCase>
{
};

TEST_P (ClassicLateAcknowledgement, PaysForNoLoadThePedalMissed)
{
    const auto load = GetParam().load;
    constexpr int shownCell = 2, row = 5, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto asStored = bytesOf (pedal->getCellImage (shownCell));

    // The shown patch loaded as the pedal holds it, acknowledged 2 s late: the device timer gives up on it first.
    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();

    // What the later load is to leave in which cell of the pedal.
    int cell = shownCell;
    Bytes wanted;
    switch (load)
    {
    case LaterLoad::applyOfAPedalTurn:
    {
        const auto turned = turnAKnobOnThePedalAndReadIt (shownCell);
        ASSERT_TRUE (turned.has_value());
        wanted = *turned;
        break;
    }
    case LaterLoad::renameOfAnotherRow:
        cell = row;
        device->setPresetName (row, "Renamed");
        wanted = bytesOf (device->getCellData (row));
        break;
    case LaterLoad::revert:
        // An edit the pedal keeps at once, then the copy as stored put back, as Revert does before its reload.
        device->setPresetName (shownCell, "Edited");
        device->loadPresetToEditBuffer (true, nullptr);
        ASSERT_TRUE (kz::test::waitUntil (
            [&] {
                return bytesOf (pedal->getCellImage (shownCell)) != asStored &&
                       ! device->isWriteAwaitingAcknowledgement();
            },
            500));
        device->setCellData (shownCell, rawOf (asStored));
        wanted = asStored;
        break;
    case LaterLoad::paste:
        wanted = bytesOf (pedal->getCellImage (row));
        break;
    }
    ASSERT_NE (bytesOf (pedal->getCellImage (cell)), wanted);

    // The next load goes out half a second before the late acknowledgement comes, and the pedal misses it.
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    ASSERT_LT (sinceLoad, lateMs / 2) << "the machine is too slow for this test";
    juce::Thread::sleep (lateMs * 3 / 4 - sinceLoad);
    pedal->ignoreNextCommand (0x28);
    switch (load)
    {
    case LaterLoad::applyOfAPedalTurn:
        device->storeCurrentCell (true);
        break;
    case LaterLoad::renameOfAnotherRow:
        device->storePresetToCell (row);
        break;
    case LaterLoad::revert:
        device->reloadCurrentCell();
        break;
    case LaterLoad::paste:
        device->loadPresetToEditBuffer (false, rawOf (wanted));
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getIgnoredCommands() == 1; }, 500))
            << "the paste was not sent";
        // The late acknowledgement comes within the paste's wait; then the paste is applied.
        juce::Thread::sleep (lateMs / 2);
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        device->storeCurrentCell (true);
        break;
    }
    EXPECT_EQ (pedal->getIgnoredCommands(), 1);
    juce::Thread::sleep (lateMs / 2);
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), wanted) << "the patch the pedal missed was not written again";
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getLastStoreError(), "");
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        EXPECT_FALSE (boxes->shown[i].contains ("did not confirm")) << boxes->shown[i];
}

INSTANTIATE_TEST_SUITE_P (
    ClassicUnansweredWrite, ClassicLateAcknowledgement,
    ::testing::Values (LateAcknowledgementCase{ "ApplyOfAPedalTurn", LaterLoad::applyOfAPedalTurn },
                       LateAcknowledgementCase{ "RenameOfAnotherRow", LaterLoad::renameOfAnotherRow },
                       LateAcknowledgementCase{ "Revert", LaterLoad::revert },
                       LateAcknowledgementCase{ "PasteApplied", LaterLoad::paste }),
    [] (const auto& info) { return std::string (info.param.name); });

// A dropped file's patch queued for the shown patch of a B1on, shortly after a load the program gave up on, which the
// pedal misses; the footswitch then takes the pedal to another row, whose own patch the program writes back there.
// Nobody waits for the dropped patch's load: the prompt acknowledgement of the write-back is counted for it, and the
// late one of the load given up on for the write-back. The dropped patch is in no cell of the pedal: the user must be
// told, and the program must show the patch as the pedal holds it.
TEST_F (ClassicUnansweredWrite, ALoadNobodyWaitsForIsNotKeptOnAnotherLoadsAcknowledgement)
{
    constexpr int shownCell = 2, pressedCell = 5, droppedFrom = 9, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto pedalBefore = pedalMemory();
    const auto dropped = pedalBefore[(size_t)droppedFrom];
    ASSERT_NE (dropped, pedalBefore[(size_t)shownCell]);

    // The shown patch loaded as the pedal holds it, acknowledged 2 s late: the device timer gives up on it first.
    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();

    // The dropped patch goes out with the next tick of the device timer, and the pedal misses it.
    pedal->ignoreNextCommand (0x28);
    device->loadPresetToEditBuffer (false, rawOf (dropped));
    clock->advance ((juce::uint32)device->getTimerInterval());
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getIgnoredCommands() == 1; }, 500))
        << "the dropped patch was not sent";

    // The player presses row 5's footswitch; the program hears of it when it next asks.
    pedal->pressCell (pressedCell);
    EXPECT_TRUE (bothFollowThePress (pressedCell));
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    ASSERT_LT (sinceLoad, lateMs) << "the machine is too slow for this test";

    // The late acknowledgement comes; the device timer then goes on as usual.
    juce::Thread::sleep (lateMs - sinceLoad + 200);
    for (int tick = 0; tick < 5; ++tick)
    {
        kz::test::pump (20);
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
    }
    expectCopiesAsThePedalHoldsThem();

    EXPECT_EQ (bytesOf (pedal->getCellImage (shownCell)), pedalBefore[(size_t)shownCell]);
    const auto label = device->getCellLabel (shownCell);
    bool told = false;
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        told = told || (boxes->shown[i].contains ("did not confirm") && boxes->shown[i].contains (label));
    EXPECT_TRUE (told) << "the load the pedal missed was never told; told:\n" << boxes->shown.joinIntoString ("\n");
}

// A knob turned on a B1on, shortly after a load the program gave up on, then Revert; the pedal misses the reload, and
// the late acknowledgement of the load given up on comes while the reload waits. The patch's memory holds the patch as
// stored all along, so reading it tells nothing of the reload: the turn the user discarded must not stay in the
// pedal's edit buffer, and the user is told the reload took a second write.
TEST_F (ClassicUnansweredWrite, ARevertIsNotKeptOnTheLateAcknowledgementOfAnotherLoad)
{
    constexpr int shownCell = 2, lateMs = 1500;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto asStored = bytesOf (pedal->getCellImage (shownCell));

    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();

    ASSERT_TRUE (turnAKnobOnThePedalAndReadIt (shownCell).has_value());
    ASSERT_NE (bytesOf (pedal->getEditBuffer()), asStored);
    ASSERT_EQ (bytesOf (pedal->getCellImage (shownCell)), asStored);

    // The reload goes out half a second before the late acknowledgement comes, and the pedal misses it.
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    ASSERT_LT (sinceLoad, lateMs * 2 / 3) << "the machine is too slow for this test";
    juce::Thread::sleep (lateMs * 2 / 3 - sinceLoad);
    device->setCellData (shownCell, rawOf (asStored));
    pedal->ignoreNextCommand (0x28);
    device->reloadCurrentCell();
    EXPECT_EQ (pedal->getIgnoredCommands(), 1) << "the reload was not sent";
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), asStored) << "the discarded turn is still in the edit buffer";
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getLastStoreError(), "");
    bool told = false;
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        told = told || boxes->shown[i].contains ("written again");
    EXPECT_TRUE (told) << boxes->shown.joinIntoString ("\n");
}

// An edit of the shown patch on a B1on, which keeps it as its edit buffer receives it, and another row renamed at once,
// while the program cannot count the edit's acknowledgement as kept: it comes late and the program gives up waiting
// for it, or it comes just after another load was given up on (it may be that load's late one). The edit is in the
// patch all the same, and the rename must not take it out again: the pedal keeps both, the program's copies are what
// it holds, the edit is still the user's to apply or revert, and nobody is told it may be missing.
enum class ShownEditAcknowledged
{
    late,
    justAfterAGiveUp
};

class ClassicShownEditUncounted : public ClassicUnansweredWrite,
                                  public ::testing::WithParamInterface<ShownEditAcknowledged>
{
};

TEST_P (ClassicShownEditUncounted, StaysInItsPatchWhenAnotherRowIsRenamed)
{
    constexpr int shownCell = 2, row = 5, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);

    if (GetParam() == ShownEditAcknowledged::late)
    {
        protocol->delayAcknowledgement (lateMs);
    }
    else
    {
        // A load the pedal misses, given up on by the device timer (and told).
        pedal->ignoreNextCommand (0x28);
        device->loadPresetToEditBuffer (true, rawOf (bytesOf (pedal->getCellImage (shownCell))));
        clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
        device->timerCallback();
        ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        kz::test::pump (50);
    }
    device->setPresetName (shownCell, "Edited");
    device->loadPresetToEditBuffer (true, nullptr);
    const auto edited = bytesOf (device->getCellData (shownCell));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (shownCell)) == edited; }, 500))
        << "the pedal did not take the edit";
    if (GetParam() == ShownEditAcknowledged::justAfterAGiveUp)
    {
        ASSERT_TRUE (kz::test::waitUntil ([&] { return ! device->isWriteAwaitingAcknowledgement(); }, 500));
    }
    const int toldBefore = boxes->shown.size();
    const int storesBefore = device->getStoredOnPedalCount();

    device->setPresetName (row, "Renamed");
    const auto renamed = bytesOf (device->getCellData (row));
    device->storePresetToCell (row);
    // A late acknowledgement comes, and whatever the program asked meanwhile is answered.
    juce::Thread::sleep (lateMs);
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getCellImage (shownCell)), edited) << "the rename took the edit out of its patch";
    EXPECT_EQ (bytesOf (pedal->getCellImage (row)), renamed);
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getStoredOnPedalCount(), storesBefore) << "the edit was taken for a patch stored on the pedal";
    EXPECT_EQ (device->getLastStoreError(), "");
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
    {
        EXPECT_FALSE (boxes->shown[i].contains ("did not confirm")) << boxes->shown[i];
        EXPECT_FALSE (boxes->shown[i].contains ("were undone")) << boxes->shown[i];
    }
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicShownEditUncounted,
                          ::testing::Values (ShownEditAcknowledged::late, ShownEditAcknowledged::justAfterAGiveUp),
                          [] (const auto& info)
                          { return info.param == ShownEditAcknowledged::late ? "Late" : "JustAfterAGiveUp"; });

// On a B1on that stores its edit buffer on leaving, the pedal misses one load of an edit of the shown patch and takes
// the next. Its acknowledgement is counted for the missed load, whose patch is then taken for what the memory holds,
// and the next load waits for its own until it is given up on. When another row is renamed, the shown patch's memory
// holds the edit of the later load, which the window shows: nothing there is an unsaved change to undo, and nothing
// may be written back over it (least of all the missed load, which the pedal never held). Whenever the rename comes,
// before the give-up, shortly after it or long after, the user hears of the unanswered load.
enum class RenameAfterAMissedLoad
{
    atOnce,              // before the device timer gives up on the later load
    shortlyAfterAGiveUp, // while its late acknowledgement may still come
    longAfterAGiveUp     // once it no longer may
};

class ClassicRenameAfterAMissedLoad : public ClassicUnansweredWrite,
                                      public ::testing::WithParamInterface<RenameAfterAMissedLoad>
{
};

TEST_P (ClassicRenameAfterAMissedLoad, LeavesTheShownPatchAsThePedalHoldsIt)
{
    constexpr int shownCell = 4, row = 5;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    pedal->setStoreEditBufferOnLeave (true);

    device->setPresetName (shownCell, "Missed");
    const auto missed = bytesOf (device->getCellData (shownCell));
    protocol->failNextStore();
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return protocol->getFailedStores() == 1; }, 2000));

    device->setPresetName (shownCell, "Taken");
    const auto taken = bytesOf (device->getCellData (shownCell));
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (shownCell)) == taken; }, 2000));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    ASSERT_TRUE (device->isWriteAwaitingAcknowledgement()) << "the later load's acknowledgement was not taken for the "
                                                              "missed one's";

    if (GetParam() != RenameAfterAMissedLoad::atOnce)
    {
        clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
        device->timerCallback();
        ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
        expectCopiesAsThePedalHoldsThem();
    }
    if (GetParam() == RenameAfterAMissedLoad::longAfterAGiveUp)
        clock->advance (PlimHrdwDevice::owedAcknowledgementLimitMs + 100);

    device->setPresetName (row, "Renamed");
    const auto renamed = bytesOf (device->getCellData (row));
    device->storePresetToCell (row);
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getCellImage (shownCell)), taken)
        << (bytesOf (pedal->getCellImage (shownCell)) == missed ? "the missed load was written into its patch"
                                                                : "the rename changed the shown patch");
    EXPECT_EQ (bytesOf (pedal->getCellImage (row)), renamed);
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (bytesOf (device->getStoredCellImage (shownCell)), taken) << "the record of the shown patch's memory";
    EXPECT_EQ (device->getLastStoreError(), "");

    bool told = false;
    for (const auto& box : boxes->shown)
    {
        EXPECT_FALSE (box.contains ("were undone")) << box;
        told = told || box.contains (device->getCellLabel (shownCell));
    }
    EXPECT_TRUE (told) << "nobody said the pedal left a load of the shown patch unanswered:\n"
                       << boxes->shown.joinIntoString ("\n");
}

std::string nameOf (RenameAfterAMissedLoad when)
{
    static const char* const names[] = { "AtOnce", "ShortlyAfterAGiveUp", "LongAfterAGiveUp" };
    return names[(int)when];
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicRenameAfterAMissedLoad,
                          ::testing::Values (RenameAfterAMissedLoad::atOnce,
                                             RenameAfterAMissedLoad::shortlyAfterAGiveUp,
                                             RenameAfterAMissedLoad::longAfterAGiveUp),
                          [] (const auto& info) { return nameOf (info.param); });

// An Apply of a turn made on a B1on, shortly after a load the program gave up on, and the player presses the
// footswitch of row 7 just after the pedal said it is on the shown row: the turn goes into row 7, whose own patch is
// written back there. The pedal misses that write-back as the late acknowledgement comes, which says nothing of it:
// row 7 must not be left holding the turn, nor its own patch be lost from the pedal and the program.
TEST_F (ClassicUnansweredWrite, ALateAcknowledgementPaysForNoWriteBackOfThePressedRow)
{
    constexpr int shownCell = 2, pressedCell = 7, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto pedalBefore = pedalMemory();

    // The shown patch loaded as the pedal holds it, acknowledged 2 s late: the device timer gives up on it first.
    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));

    const auto turned = turnAKnobOnThePedalAndReadIt (shownCell);
    ASSERT_TRUE (turned.has_value());

    // The write-back goes out half a second before the late acknowledgement comes, and the pedal misses it.
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    ASSERT_LT (sinceLoad, lateMs / 2) << "the machine is too slow for this test";
    juce::Thread::sleep (lateMs * 3 / 4 - sinceLoad);
    bool missed = false;
    pedal->setCellWrittenCallback (
        [this, &missed] (int cell)
        {
            if (cell == pressedCell && ! std::exchange (missed, true))
                pedal->ignoreNextCommand (0x28);
        });
    protocol->pressAfterNextQuestion (pressedCell, shownCell);
    device->storeCurrentCell (true);
    pedal->setCellWrittenCallback ({});
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";
    EXPECT_EQ (pedal->getIgnoredCommands(), 1) << "the write-back was not sent";

    juce::Thread::sleep (lateMs / 2);
    EXPECT_TRUE (bothFollowThePress (pressedCell));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getCellImage (pressedCell)), pedalBefore[(size_t)pressedCell])
        << "the pressed row lost its own patch";
    expectCopiesAsThePedalHoldsThem();
}

// Another row renamed in place on a B1on, and the player presses the footswitch of a third row just as the pedal is
// taken back to the shown patch, before the load of the shown patch reaches it. A classic acknowledgement does not
// say which patch took a load: the shown patch is loaded only where the pedal says it is, so the pressed row keeps its
// own patch, and the pedal and the program end where the player went.
TEST_F (ClassicUnansweredWrite, AFootswitchAsThePedalIsTakenBackAfterAnotherRowIsWritten)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    auto expected = pedalMemory();
    device->setPresetName (5, "Renamed");
    expected[5] = bytesOf (device->getCellData (5));

    protocol->pressAfterNextSelection (7, 2);
    device->storePresetToCell (5);
    ASSERT_FALSE (protocol->isPressAfterSelectionArmed()) << "the press never came";

    EXPECT_TRUE (bothFollowThePress (7));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected[(size_t)cell]) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), expected[(size_t)cell]) << "the program's copy of " << cell;
    }
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), expected[7]);
    EXPECT_EQ (device->getLastStoreError(), "");
}

// An exchange on a B1on that is not on the patch the exchange means to load: it missed the selection of the other
// patch in the middle of the exchange, or the player took it elsewhere before the exchange unheard. A classic
// acknowledgement does not say which patch took the load, so the program asks where the pedal is before each load.
// Where it is not on the patch meant, no load goes there: the exchange is undone (the patch already written over is
// written back) or never begun, each patch stays once in the pedal where it was, the program's copies are what the
// pedal holds, the program follows the pedal, and the user is told.
struct MissedPlaceCase
{
    const char* name;
    bool selectionMissed;
    int elsewhere; // the cell the player took the pedal to before the exchange, unheard (-1: none)
};

void PrintTo (const MissedPlaceCase& c, std::ostream* os) { *os << c.name; }

class ClassicExchangeOffItsPatch : public ClassicUnansweredWrite, public ::testing::WithParamInterface<MissedPlaceCase>
{
};

TEST_P (ClassicExchangeOffItsPatch, WritesNothingWhereThePedalIsNot)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (true);
    makeCurrent (3);
    const auto pedalBefore = pedalMemory();
    const auto nameOfThree = device->getPresetName (3).trim();
    ASSERT_NE (pedalBefore[3], pedalBefore[7]);

    if (param.elsewhere >= 0)
        pedal->setCurrentCell (param.elsewhere);
    if (param.selectionMissed)
        pedal->ignoreNextSelection();

    device->swapCurrentCellWith (7);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    EXPECT_EQ (pedal->getIgnoredSelections(), param.selectionMissed ? 1 : 0);
    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), pedalBefore[(size_t)cell]) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), pedalBefore[(size_t)cell]) << "the program's copy of " << cell;
    }
    const int on = param.elsewhere >= 0 ? param.elsewhere : 3;
    EXPECT_EQ (pedal->getCurrentCell(), on);
    EXPECT_EQ (device->getCurrentCell(), on);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), pedalBefore[(size_t)on]);
    EXPECT_NE (device->getLastStoreError(), "");
    ASSERT_EQ (boxes->shown.size(), 1) << boxes->shown.joinIntoString ("\n");
    EXPECT_TRUE (boxes->shown[0].contains ("not moved")) << boxes->shown[0];
    EXPECT_TRUE (boxes->shown[0].contains ("\"" + nameOfThree + "\"")) << boxes->shown[0];
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicExchangeOffItsPatch,
                          ::testing::Values (MissedPlaceCase{ "MissesTheOtherPatchsSelection", true, -1 },
                                             MissedPlaceCase{ "TakenElsewhereUnheard", false, 5 }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The player presses a footswitch just after the B1on has told the program where it is, before the write the program
// sends there reaches it: another row stored (with or without a turn of the shown patch made on the pedal, whose
// stored patch goes in first), or either load of an exchange. A classic acknowledgement does not say which patch took
// the load. Every write ends in the patch it was meant for, the pressed patch keeps its own, the program's copies are
// what the pedal holds, and the pedal and the program end on the patch the player chose.
struct PressAfterCheckCase
{
    const char* name;
    bool exchange;  // an exchange of the shown patch with row 5, else a rename of row 5 stored in place
    bool pedalTurn; // a knob turned on the pedal on the shown patch first
    int pressed;    // the row the player presses
    int askedOn;    // the press follows the first question of where the pedal is answered on this row
};

void PrintTo (const PressAfterCheckCase& c, std::ostream* os) { *os << c.name; }

class ClassicFootswitchAfterTheCheck : public ClassicUnansweredWrite,
                                       public ::testing::WithParamInterface<PressAfterCheckCase>
{
};

TEST_P (ClassicFootswitchAfterTheCheck, EveryWriteLandsWhereItWasMeant)
{
    const auto& param = GetParam();
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    std::vector<Bytes> expected;
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        expected.push_back (bytesOf (pedal->getCellImage (cell)));
    ASSERT_NE (expected[2], expected[5]);

    if (param.pedalTurn)
    {
        ASSERT_TRUE (protocol->turnKnob (*pedal, 30));
        const auto turned = bytesOf (pedal->getEditBuffer());
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                clock->advance (20);
                device->timerCallback();
                return bytesOf (device->getCellData (2)) == turned;
            },
            3000));
    }

    protocol->pressAfterNextQuestion (param.pressed, param.askedOn);
    if (param.exchange)
    {
        std::swap (expected[2], expected[5]);
        device->swapCurrentCellWith (5);
    }
    else
    {
        device->setPresetName (5, "Renamed");
        expected[5] = bytesOf (device->getCellData (5));
        device->storePresetToCell (5);
    }
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";

    // The program follows the player's choice, its selection sent from the queue.
    EXPECT_TRUE (bothFollowThePress (param.pressed));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), expected[(size_t)cell]) << "the pedal's cell " << cell;
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell)))
            << "the program's copy of cell " << cell;
    }
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), expected[(size_t)param.pressed]);
    EXPECT_EQ (device->getLastStoreError(), "");
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicFootswitchAfterTheCheck,
                          ::testing::Values (PressAfterCheckCase{ "RowStoredToAThirdRow", false, false, 7, 5 },
                                             PressAfterCheckCase{ "RowStoredToTheShownRow", false, false, 2, 5 },
                                             PressAfterCheckCase{ "RowStoredAfterAPedalTurn", false, true, 7, 5 },
                                             PressAfterCheckCase{ "StoredShownPatchBeforeTheRow", false, true, 7, 2 },
                                             PressAfterCheckCase{ "ExchangesFirstLoad", true, false, 7, 2 },
                                             PressAfterCheckCase{ "ExchangesSecondLoad", true, false, 7, 5 }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace

// Another row renamed in place on a slow B1on, and the player presses the footswitch for a third row after the pedal
// has answered the program's question of where it is (on the renamed row) but before the load of the renamed patch
// reaches it. The pedal takes the load into the third row and acknowledges it: asked again, it says it is on the third
// row, so the program writes that row's patch back there, writes the rename again once the pedal is back on its row,
// and its copies of both rows are what the pedal holds.
TEST_F (ClassicUnansweredWrite, AFootswitchBetweenTheCheckOfWhereThePedalIsAndTheLoadOfAnotherRow)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();

    // The player presses the footswitch for row 7 just after the pedal has answered the question of where it is.
    pedal->setLatency (150);
    pedal->getTraffic().clear();
    std::atomic<bool> pressed{ false };
    std::thread player (
        [&]
        {
            const auto until = juce::Time::getMillisecondCounter() + 3000;
            while (juce::Time::getMillisecondCounter() < until)
            {
                bool asked = false;
                for (const auto& e : pedal->getTraffic().getEntries())
                {
                    if (e.direction == Direction::toPedal && e.message.isSysEx() && e.message.getSysExDataSize() >= 4 &&
                        e.message.getSysExData()[3] == 0x33)
                        asked = true;
                    else if (asked && e.direction == Direction::fromPedal && e.message.isProgramChange())
                    {
                        pedal->pressCell (7);
                        pressed = true;
                        return;
                    }
                }
                juce::Thread::sleep (1);
            }
        });
    device->setPresetName (5, "Renamed");
    device->storePresetToCell (5);
    player.join();
    ASSERT_TRUE (pressed.load());

    ASSERT_TRUE (kz::test::settle (*ports, 300));
    kz::test::pump (500);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), pedalBefore[7]) << "the pedal's row 7 took the renamed patch";
    const bool renamedOnPedal = bytesOf (pedal->getCellImage (5)) != pedalBefore[5];
    EXPECT_TRUE (renamedOnPedal || ! boxes->shown.isEmpty()) << "the rename is missing from the pedal, untold";
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (device->getCellData (cell)), bytesOf (pedal->getCellImage (cell)))
            << "the program's copy of cell " << cell;
}

// A knob turned on a B1on and read into the program, then the player presses the footswitch for another row just
// after the pedal has answered a poll, and the user applies the turn before the report of the press reaches the
// program. The turn is stored only in the patch it was made to: the pressed row keeps its own, the user is told that
// nothing was stored, and the program follows the pedal to the pressed row with its copies as the pedal holds them.
TEST_F (ClassicUnansweredWrite, AnApplyOfAPedalTurnAfterAFootswitchUnheardStoresNothingInThePressedRow)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();

    const auto read = turnAKnobOnThePedalAndReadIt (2);
    ASSERT_TRUE (read.has_value()) << "the program read the turn made on the pedal";
    const auto turned = *read;
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (50);

    // The poll's answer and the press reach the device; the message thread has not handled them when Apply stores.
    pedal->getTraffic().clear();
    protocol->pressAfterNextQuestion (7);
    device->requestCurrentCellIndex (true);
    for (int i = 0; i < 2000 && (pedal->getTraffic().count (Direction::fromPedal) < 2 || pedal->getCurrentCell() != 7);
         ++i)
        juce::Thread::sleep (1);
    ASSERT_EQ (pedal->getCurrentCell(), 7);
    pedal->getTraffic().clear();
    device->storeCurrentCell (true);

    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            clock->advance (20);
            device->timerCallback();
            return device->getCurrentCell() == 7;
        },
        3000));
    EXPECT_EQ (pedal->getCurrentCell(), 7);
    EXPECT_EQ (bytesOf (pedal->getCellImage (7)), pedalBefore[7]) << "the pressed row took the turn";
    EXPECT_EQ (bytesOf (pedal->getCellImage (2)), pedalBefore[2]);
    EXPECT_NE (device->getLastStoreError(), "");
    EXPECT_FALSE (boxes->shown.isEmpty());
    expectCopiesAsThePedalHoldsThem();
}

// The same turn applied, and the footswitch pressed just after the pedal has told the program, as Apply asks, that it
// is still on the shown patch, before the turn's load reaches it. Asked again after the acknowledgement, the pedal
// names the pressed row: its patch is written back there, the turn stored where it was made once the pedal is back
// on that patch, and the pedal and the program then go to the pressed row.
TEST_F (ClassicUnansweredWrite, AnApplyOfAPedalTurnMetByAFootswitchAfterItsCheckIsStoredWhereItWasMade)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();

    const auto read = turnAKnobOnThePedalAndReadIt (2);
    ASSERT_TRUE (read.has_value()) << "the program read the turn made on the pedal";
    const auto turned = *read;
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (50);

    protocol->pressAfterNextQuestion (7, 2);
    device->storeCurrentCell (true);
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";

    EXPECT_TRUE (bothFollowThePress (7));
    EXPECT_EQ (device->getLastStoreError(), "");
    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), cell == 2 ? turned : pedalBefore[(size_t)cell])
            << "the pedal's cell " << cell;
    expectCopiesAsThePedalHoldsThem();
}

// A B1on keeps every load at once: an edit of the shown patch is in its memory as soon as it is made, and Revert
// writes the patch as stored back into it. Here the player has just stepped to row 7 and the report of the press has
// not reached the program when the user reverts (a slow pedal, or a Revert at once). The patch as stored goes back
// into the row that was edited, never into the row the player went to, and the program then follows the player,
// with the pedal keeping its edit buffer on leaving or not.
class ClassicRevertAfterAnUnheardFootswitch : public ClassicUnansweredWrite, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicRevertAfterAnUnheardFootswitch, PutsThePatchBackOnlyWhereTheEditWasMade)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    pedal->setStoreEditBufferOnLeave (GetParam());
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();
    const auto stored = device->getCellData (2)->copy();

    device->setPresetName (2, "Edited");
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (50);
    ASSERT_NE (bytesOf (pedal->getCellImage (2)), pedalBefore[2]) << "a B1on keeps what its edit buffer receives";

    // The report of the press reaches the device; the message thread has not handled it when Revert reloads.
    pedal->pressCell (7);
    juce::Thread::sleep (50);
    device->setCellData (2, stored);
    device->reloadCurrentCell();

    EXPECT_TRUE (bothFollowThePress (7));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    for (int cell = 0; cell < device->getNumCells(); ++cell)
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), pedalBefore[(size_t)cell]) << "the pedal's cell " << cell;
    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (device->getLastStoreError(), "");
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicRevertAfterAnUnheardFootswitch, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "keptOnLeaving" : "droppedOnLeaving"; });

// Another row renamed in place on a B1on, and the player presses the footswitch for row 7 just after the pedal has
// answered the question asked after the row's acknowledgement (it is still on the row). The program, which has not
// heard the report of the press yet, takes the pedal back to the shown row 2 for its load; the press, reported before
// the pedal was asked again, is the player's choice all the same: the pedal goes on to row 7 once row 2 is loaded,
// and the program, following the report, is never on row 7 while the pedal plays row 2. An edit of the shown patch
// made as soon as the program is on row 7 goes into row 7, and every other row keeps its patch.
TEST_F (ClassicUnansweredWrite, AFootswitchJustAfterTheCheckThatFollowsTheRowsLoadIsNeverFollowedStale)
{
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (2);
    const auto pedalBefore = pedalMemory();
    // The press follows the first question asked once the row's load has reached the pedal. Its report reaches the
    // program in the pause after the question, before the program sends the pedal back.
    clock->deliverOnPause = ports.get();
    pedal->setCellWrittenCallback (
        [this] (int cell)
        {
            if (cell == 5)
                protocol->pressAfterNextQuestion (7, 5);
        });
    device->setPresetName (5, "Renamed");
    const auto renamed = bytesOf (device->getCellData (5));
    device->storePresetToCell (5);
    pedal->setCellWrittenCallback ({});
    clock->deliverOnPause = nullptr;
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";

    // The user edits the patch the window shows as soon as the program says it is on row 7.
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            clock->advance (20);
            device->timerCallback();
            return device->getCurrentCell() == 7;
        },
        3000));
    device->setPresetName (7, "Edited");
    device->loadPresetToEditBuffer (false, nullptr);
    EXPECT_TRUE (kz::test::waitUntil (
        [&]
        {
            clock->advance (20);
            device->timerCallback();
            return device->getCurrentCell() == pedal->getCurrentCell() && device->getSendQueue().empty();
        },
        3000));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    for (int cell = 0; cell < device->getNumCells(); ++cell)
    {
        // Row 7, edited, holds the edit, which the pedal keeps as it is loaded.
        if (cell == 7)
            continue;
        EXPECT_EQ (bytesOf (pedal->getCellImage (cell)), cell == 5 ? renamed : pedalBefore[(size_t)cell])
            << "the pedal's cell " << cell;
    }
    EXPECT_EQ (pedal->getCurrentCell(), 7) << "the press was undone";
    EXPECT_EQ (device->getCurrentCell(), 7);
    expectCopiesAsThePedalHoldsThem();
}

// On a B1on, shortly after a load the program gave up on, the user renames the shown patch; the load is counted as
// acknowledged on an acknowledgement that may be the late one of the other, so the device timer reads the patch's
// memory to check it. While that read is answered the user changes the patch volume, and right after renames it
// again. The read shows the memory, not the edit buffer the shown patch plays from: put into the program's copy it
// took the volume change out, and the next rename, made on that copy, took it out of the pedal. Whether the pedal
// took the first rename or missed it (the late acknowledgement then counted for it), the later loads carry the whole
// patch: the pedal ends holding every change, and nobody is told one may be missing.
class ClassicEditWhileTheShownPatchIsChecked : public ClassicUnansweredWrite, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ClassicEditWhileTheShownPatchIsChecked, KeepsTheEditInTheCopyAndThePedal)
{
    const bool firstRenameMissed = GetParam();
    constexpr int shownCell = 2, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);

    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();
    const auto tick = [this]
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
    };

    if (firstRenameMissed)
        pedal->ignoreNextCommand (0x28);
    device->setPresetName (shownCell, "First");
    device->loadPresetToEditBuffer (false, nullptr);
    tick();
    // Counted on its own acknowledgement, or on the late one of the load given up on.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! device->isWriteAwaitingAcknowledgement(); }, lateMs + 500));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    ASSERT_EQ (pedal->getIgnoredCommands(), firstRenameMissed ? 1 : 0);

    // The tick reads the patch's memory; its answer waits on the message thread while the user edits.
    // (Waited for without running the message loop, which would take the answer.)
    const auto sentBefore = received().size();
    tick();
    const auto isShownRead = [] (const Bytes& m) { return m.size() == 9 && m[4] == 0x09 && m[7] == shownCell; };
    bool asked = false;
    for (int i = 0; i < 100 && ! asked; ++i, juce::Thread::sleep (5))
    {
        const auto sent = received();
        asked = std::any_of (sent.begin() + (std::ptrdiff_t)sentBefore, sent.end(), isShownRead);
    }
    ASSERT_TRUE (asked) << "the shown patch's memory was not read";

    PlimEffectInfoSet chain;
    int selected = 0;
    device->getPresetEffects (shownCell, chain, &selected);
    const int volume = chain.patchVolume == 30 ? 31 : 30;
    chain.patchVolume = volume;
    ASSERT_TRUE (device->setPresetEffects (shownCell, chain, selected));
    device->loadPresetToEditBuffer (false, nullptr);
    kz::test::pump (100);
    device->getPresetEffects (shownCell, chain, &selected);
    EXPECT_EQ (chain.patchVolume, volume) << "the check's answer took the volume change out of the copy";

    device->setPresetName (shownCell, "Second");
    device->loadPresetToEditBuffer (false, nullptr);
    const auto edited = bytesOf (device->getCellData (shownCell));
    for (int i = 0; i < 5; ++i)
    {
        tick();
        kz::test::pump (20);
    }
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    if (sinceLoad < lateMs + 200)
        juce::Thread::sleep (lateMs + 200 - sinceLoad);
    for (int i = 0; i < 5; ++i)
    {
        tick();
        kz::test::pump (20);
    }

    EXPECT_EQ (bytesOf (pedal->getCellImage (shownCell)), edited);
    expectCopiesAsThePedalHoldsThem();
    device->getPresetEffects (shownCell, chain, &selected);
    EXPECT_EQ (chain.patchVolume, volume) << "the pedal lost the volume change";
    EXPECT_EQ (device->getPresetName (shownCell), "Second");
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        EXPECT_FALSE (boxes->shown[i].contains ("did not confirm")) << boxes->shown[i];
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicEditWhileTheShownPatchIsChecked, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "FirstRenameMissed" : "FirstRenameTaken"; });

// On a B1on the pedal misses a load of an edit of the shown patch and takes the next; the acknowledgement of the later
// load is counted for the missed one, and the later load is given up on (told). The player then steps to another
// patch with the footswitch and back. A window showing the patch again takes the record of its memory for the patch
// as stored, and Revert puts that back: the record must by then be what the memory holds, not the missed load, which
// Revert would write into the patch though the pedal never held it.
class ClassicDoubtfulPatchLeft : public ClassicUnansweredWrite, public ::testing::WithParamInterface<bool>
{
protected:
    static constexpr int shownCell = 4, other = 6;

    /** The rename "Missed" the pedal misses, then "Taken", which it keeps, counted for the missed one and given up on.
        missed and taken: the shown patch with each name. beforeGivingUp runs once "Taken" is in the pedal, before
        the device timer gives up on it; without it, every copy is then checked to be as the pedal holds it. */
    void missALoadAndCountTheNext (Bytes& missed, Bytes& taken, std::function<void()> beforeGivingUp = {})
    {
        open<zoom::ZoomB1on> (PlimModel::B1on);
        makeCurrent (shownCell);
        pedal->setStoreEditBufferOnLeave (GetParam());

        device->setPresetName (shownCell, "Missed");
        missed = bytesOf (device->getCellData (shownCell));
        protocol->failNextStore();
        device->loadPresetToEditBuffer (true, nullptr);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return protocol->getFailedStores() == 1; }, 2000));

        device->setPresetName (shownCell, "Taken");
        taken = bytesOf (device->getCellData (shownCell));
        device->loadPresetToEditBuffer (true, nullptr);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (shownCell)) == taken; }, 2000));
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        if (beforeGivingUp)
        {
            ASSERT_NO_FATAL_FAILURE (beforeGivingUp());
        }
        clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
        device->timerCallback();
        ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
        if (! beforeGivingUp)
            expectCopiesAsThePedalHoldsThem();
    }

    void ticks()
    {
        for (int i = 0; i < 20; ++i)
        {
            clock->advance ((juce::uint32)device->getTimerInterval());
            device->timerCallback();
            kz::test::pump (10);
        }
    }
};

TEST_P (ClassicDoubtfulPatchLeft, IsReadBeforeTheFootswitchBringsThePlayerBack)
{
    Bytes missed, taken;
    ASSERT_NO_FATAL_FAILURE (missALoadAndCountTheNext (missed, taken));

    const int storesBefore = device->getStoredOnPedalCount();
    pedal->pressCell (other);
    EXPECT_TRUE (bothFollowThePress (other));
    ticks();
    // The record in doubt read is no store the player made: a window showing another patch would take its own
    // patch's latest load for the patch as stored, and Revert would keep the edit.
    EXPECT_EQ (device->getStoredOnPedalCount(), storesBefore);
    pedal->pressCell (shownCell);
    EXPECT_TRUE (bothFollowThePress (shownCell));
    ticks();

    const auto record = bytesOf (device->getStoredCellImage (shownCell));
    EXPECT_EQ (record, taken) << (record == missed ? "the record holds the load the pedal missed" : "");

    // The window's Revert: the patch as stored put back, and reloaded.
    device->setCellData (shownCell, rawOf (record));
    device->reloadCurrentCell();
    kz::test::pump (100);
    EXPECT_EQ (bytesOf (pedal->getCellImage (shownCell)), taken);
    expectCopiesAsThePedalHoldsThem();
}

// As above, but the player steps there and back on the pedal at once, before the device timer has asked for the
// patch left: the pedal is on the patch again at every tick. The timer reads a record in doubt by address while the
// pedal is on the patch too, so the record a window takes for the patch as stored comes to be what the memory holds;
// the answer leaves the shown copy, which follows the edit buffer, alone.
TEST_P (ClassicDoubtfulPatchLeft, IsReadWhenTheFootswitchBringsThePlayerBackAtOnce)
{
    Bytes missed, taken;
    ASSERT_NO_FATAL_FAILURE (missALoadAndCountTheNext (missed, taken));

    pedal->pressCell (other);
    pedal->pressCell (shownCell);
    EXPECT_TRUE (bothFollowThePress (shownCell));
    ticks();

    const auto record = bytesOf (device->getStoredCellImage (shownCell));
    EXPECT_EQ (record, taken) << (record == missed ? "the record holds the load the pedal missed" : "");
    expectCopiesAsThePedalHoldsThem();
}

// The player never leaves the patch, and has turned a knob on the pedal before the later load is given up on: the
// edit buffer holds the turn, the memory does not. The record is read by address all the same and becomes what the
// memory holds, while the shown copy keeps the turn the pedal plays: the memory's answer, put into the copy, would
// take the turn out of the window (and the next edit, made on that copy, out of the pedal).
TEST_P (ClassicDoubtfulPatchLeft, IsReadWhileThePlayerStaysOnItLeavingAKnobTurnInTheCopy)
{
    Bytes missed, taken, turned;
    ASSERT_NO_FATAL_FAILURE (missALoadAndCountTheNext (missed, taken,
                                                       [&]
                                                       {
                                                           const auto turn = turnAKnobOnThePedalAndReadIt (shownCell);
                                                           ASSERT_TRUE (turn.has_value()) << "the turn never arrived";
                                                           turned = *turn;
                                                       }));
    ASSERT_NE (turned, taken);

    // The answers to what the give-up asked are taken; no tick polls the edit buffer again.
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (50);
    EXPECT_EQ (bytesOf (device->getCellData (shownCell)), turned) << "the memory's answer took the turn out of the copy";

    ticks();
    ASSERT_EQ (pedal->getCurrentCell(), shownCell);
    ASSERT_EQ (bytesOf (pedal->getCellImage (shownCell)), taken);
    const auto record = bytesOf (device->getStoredCellImage (shownCell));
    EXPECT_EQ (record, taken) << (record == missed ? "the record holds the load the pedal missed" : "");
    EXPECT_EQ (bytesOf (device->getCellData (shownCell)), turned);
    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), turned);
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicDoubtfulPatchLeft, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "StoresOnLeaving" : "KeepsItsLoads"; });

// On a B1on, shortly after a load the program gave up on, the pedal misses the load of a rename of the shown patch,
// and the late acknowledgement of the other is counted for it. The device timer reads the patch's memory to check the
// load, and the pedal misses that question too. The polls read the edit buffer, which shows the patch without the
// rename, but cannot tell whether the memory holds the load: the read is asked again, and the user hears that the
// rename may be missing rather than seeing it vanish from the window.
TEST_F (ClassicUnansweredWrite, ACheckOfTheShownPatchThePedalMissedIsAskedAgain)
{
    constexpr int shownCell = 2, lateMs = 2000;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);

    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();
    const auto tick = [this]
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
    };

    pedal->ignoreNextCommand (0x28);
    device->setPresetName (shownCell, "Renamed");
    device->loadPresetToEditBuffer (false, nullptr);
    tick();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return ! device->isWriteAwaitingAcknowledgement(); }, lateMs + 500))
        << "the late acknowledgement was not counted for the rename";
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    pedal->ignoreNextCommand (0x09);
    for (int i = 0; i < 40; ++i)
    {
        tick();
        kz::test::pump (10);
    }
    ASSERT_EQ (pedal->getIgnoredCommands(), 2) << "the check's read was not sent";

    bool told = false;
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        told = told || (boxes->shown[i].contains ("did not confirm") &&
                        boxes->shown[i].contains (device->getCellLabel (shownCell)));
    EXPECT_TRUE (told) << "the rename left the window and nobody was told; told:\n"
                       << boxes->shown.joinIntoString ("\n");
    expectCopiesAsThePedalHoldsThem();
}

// The shown patch is applied while the pedal may already be on its way to another patch the program sent it to: an
// edit kept back behind the selection once the selection has waited longer than a request may (so Apply can no longer
// store it where it was made), or a knob turned on the pedal just before another row was chosen. Nothing can be
// written into the patch, and the store is a failure the user is told of: a store reported as done would have the
// window mark the patch saved while the pedal's memory keeps the old patch.
namespace
{
struct StoreOnItsWayCase
{
    const char* name;
    bool keptBackPastTheRequestLimit; // else a knob turned on the pedal, then another row chosen
};

void PrintTo (const StoreOnItsWayCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class ClassicStoreWithASelectionOnItsWay : public ClassicUnansweredWrite,
                                           public ::testing::WithParamInterface<StoreOnItsWayCase>
{
};

TEST_P (ClassicStoreWithASelectionOnItsWay, FailsToldAndWritesNothing)
{
    const auto& param = GetParam();
    constexpr int shownCell = 3, chosenCell = 0;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto before = pedalMemory();

    if (param.keptBackPastTheRequestLimit)
    {
        device->selectCell (chosenCell, false);
        device->setPresetName (shownCell, "Kept");
        device->loadPresetToEditBuffer (false, nullptr);
        ASSERT_FALSE (loadQueued()) << "the edit is kept back from the pedal";

        // The selection leaves the queue late (the timer was held up), and is still awaited after the request's
        // limit has run out.
        clock->advance (PlimHrdwDevice::silenceLimitMs - 1000);
        device->timerCallback();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == chosenCell; }, 2000));
        clock->advance (1500);
        ASSERT_TRUE (device->isSelectionOnItsWay());
        ASSERT_FALSE (device->storeKeptBackEdit()) << "Apply stores the kept-back edit itself";
    }
    else
    {
        ASSERT_TRUE (turnAKnobOnThePedalAndReadIt (shownCell).has_value());
        device->selectCell (chosenCell, false);
    }

    const auto edited = bytesOf (device->getCellData (shownCell));
    ASSERT_NE (edited, before[(size_t)shownCell]);
    const int toldBefore = boxes->shown.size();

    device->storeCurrentCell (true);

    EXPECT_TRUE (device->getLastStoreError().contains ("was not saved")) << device->getLastStoreError();
    kz::test::pump (50);
    ASSERT_EQ (boxes->shown.size(), toldBefore + 1) << "the user is told once";
    EXPECT_TRUE (boxes->shown[toldBefore].contains (device->getCellLabel (shownCell))) << boxes->shown[toldBefore];
    EXPECT_EQ (bytesOf (device->getCellData (shownCell)), edited) << "the edit stays in the copy, unsaved";

    for (int tick = 0; tick < 10; ++tick)
    {
        clock->advance (200);
        device->timerCallback();
        kz::test::pump (10);
    }
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    EXPECT_EQ (pedal->getCurrentCell(), chosenCell) << "the pedal goes on to the chosen patch";
    EXPECT_EQ (pedalMemory(), before) << "nothing was written into any patch";
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicStoreWithASelectionOnItsWay,
                          ::testing::Values (StoreOnItsWayCase{ "KeptBackPastTheRequestLimit", true },
                                             StoreOnItsWayCase{ "KnobThenAnotherRowChosen", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// The shown patch renamed while the pedal is on its way to another patch the program chose: the rename is kept back
// from the pedal, which would take it into the patch it goes to. Once the pedal says where it is (on that patch, or
// still on the shown one after missing the selection) without an Apply, the name never reached any patch: the old name
// comes back from the pedal's memory and the user is told, as for a rename the pedal refused. An edit of the effects
// alone goes as quietly as the pedal dropped it.
namespace
{
struct KeptBackRenameCase
{
    const char* name;
    bool selectionMissed;
    bool renamed; // else the patch volume changed
};

void PrintTo (const KeptBackRenameCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class ClassicKeptBackRename : public ClassicUnansweredWrite, public ::testing::WithParamInterface<KeptBackRenameCase>
{
};

TEST_P (ClassicKeptBackRename, ComesBackToTheOldNameAndIsTold)
{
    const auto& param = GetParam();
    constexpr int shownCell = 6, chosenCell = 4;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto before = pedalMemory();
    const auto oldName = device->getPresetName (shownCell);
    boxes->showMessageSplash ({});
    const auto tick = [this] (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            clock->advance ((juce::uint32)device->getTimerInterval());
            device->timerCallback();
            kz::test::pump (10);
        }
    };

    if (param.selectionMissed)
        pedal->ignoreNextSelection();
    device->selectCell (chosenCell, false);
    tick (1);
    ASSERT_EQ (pedal->getCurrentCell(), param.selectionMissed ? shownCell : chosenCell);

    if (param.renamed)
    {
        device->setPresetName (shownCell, "Take two");
    }
    else
    {
        PlimEffectInfoSet chain;
        int selected = 0;
        device->getPresetEffects (shownCell, chain, &selected);
        chain.patchVolume = chain.patchVolume == 30 ? 31 : 30;
        ASSERT_TRUE (device->setPresetEffects (shownCell, chain, selected));
    }
    device->loadPresetToEditBuffer (false, nullptr);
    ASSERT_FALSE (loadQueued()) << "the edit is kept back from the pedal";

    // The device's polls ask the pedal where it is.
    tick (20);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (50);

    EXPECT_EQ (device->getCurrentCell(), param.selectionMissed ? shownCell : chosenCell);
    EXPECT_EQ (device->getPresetName (shownCell), oldName) << "the list shows the name the pedal holds";
    EXPECT_EQ (pedalMemory(), before) << "the edit reached no patch";
    expectCopiesAsThePedalHoldsThem();
    auto* splash = boxes->getMessageSplash();
    const bool told = splash != nullptr && splash->getText().getText().startsWith ("The patch was not renamed");
    EXPECT_EQ (told, param.renamed) << (splash != nullptr ? splash->getText().getText() : juce::String ("no splash"));
}

INSTANTIATE_TEST_SUITE_P (ClassicUnansweredWrite, ClassicKeptBackRename,
                          ::testing::Values (KeptBackRenameCase{ "RenameSelectionMissed", true, true },
                                             KeptBackRenameCase{ "RenameSelectionTaken", false, true },
                                             KeptBackRenameCase{ "VolumeSelectionMissed", true, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A slow B1on reports its footswitch unasked and answers the program's questions of where it is in turn. A report of
// the footswitch that comes while a question is open answers no question: taken for that question's answer, each
// later answer is paired with the question after its own. The answer to a question asked just before a selection
// went out is then taken, once it comes, for the pedal's word that it missed the selection and stayed: the shown
// patch's next edit goes out and lands in the patch the pedal went to, and the program counts it in its own patch.
TEST_F (ClassicUnansweredWrite, AFootswitchReportAnswersNoQuestionOfWhereThePedalIs)
{
    constexpr int shownCell = 7, pressedCell = 3, chosenCell = 0, latencyMs = 800;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto before = pedalMemory();
    boxes->showMessageSplash ({});
    pedal->setLatency (latencyMs);
    const auto startedAt = juce::Time::getMillisecondCounter();
    const auto waitUntilMs = [startedAt] (int ms)
    {
        const auto now = juce::Time::getMillisecondCounter() - startedAt;
        if (now < (juce::uint32)ms)
            kz::test::pump (ms - (int)now);
    };

    // The player steps on; the program asks where the pedal is once the press has gone: the press's report comes
    // first, and the program asks again before the answer to its first question comes.
    pedal->pressCell (pressedCell);
    waitUntilMs (latencyMs / 2);
    device->requestCurrentCellIndex (true);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == pressedCell; }, 3 * latencyMs));
    device->requestCurrentCellIndex (true);
    ASSERT_LT (juce::Time::getMillisecondCounter() - startedAt, (juce::uint32)latencyMs * 3 / 2)
        << "the answer to the first question came before the second question went";

    // The first answer comes; the user then chooses another patch, whose selection goes out while the answer to the
    // second question is still on its way.
    waitUntilMs (latencyMs * 7 / 4);
    device->selectCell (chosenCell, false);
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getCurrentCell() == chosenCell; }, 1000));
    ASSERT_LT (juce::Time::getMillisecondCounter() - startedAt, (juce::uint32)latencyMs * 2)
        << "the answer to the second question came before the selection went";

    // That answer names the patch the pedal was on as it was asked. The shown patch is then renamed.
    waitUntilMs (latencyMs * 5 / 2);
    device->setPresetName (pressedCell, "Take two");
    device->loadPresetToEditBuffer (false, nullptr);
    EXPECT_FALSE (loadQueued()) << "the edit is kept back from the pedal, which went on to the chosen patch";

    pedal->setLatency (0);
    for (int i = 0; i < 20; ++i)
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        kz::test::pump (10);
    }

    EXPECT_EQ (device->getCurrentCell(), chosenCell);
    const auto memory = pedalMemory();
    for (size_t cell = 0; cell < memory.size(); ++cell)
        EXPECT_TRUE (memory[cell] == before[cell]) << "the edit reached cell " << cell;
    expectCopiesAsThePedalHoldsThem();
}

// A load the B1on acknowledges very late, long after the program gave up on it (the pedal answering everything else in
// its time meanwhile): its acknowledgement comes while a later load the pedal missed (a paste) waits for its own. A
// classic acknowledgement does not say which load it answers: the load given up on still owes its acknowledgement, so
// the one counted for the paste may be that, and the paste's patch is read from the pedal's memory before it is taken
// as kept. Either the pedal ends up holding the paste, or the program shows what the pedal holds and the user is told;
// the record of the patch's memory is never a patch the pedal did not take.
TEST_F (ClassicUnansweredWrite, AnAcknowledgementLongAfterItsLoadWasGivenUpOnPaysForNoMissedLoad)
{
    constexpr int shownCell = 2, row = 5, lateMs = PlimHrdwDevice::silenceLimitMs + 1500;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);

    juce::uint32 loadedAt = 0;
    ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
    const int toldBefore = boxes->shown.size();
    // Long after the give-up, the pedal still answering everything else in its time.
    for (int i = 0; i < 5; ++i)
    {
        clock->advance (PlimHrdwDevice::silenceLimitMs / 5 + 1);
        device->timerCallback();
        kz::test::pump (20);
    }

    const auto pasted = bytesOf (pedal->getCellImage (row));
    ASSERT_NE (bytesOf (pedal->getCellImage (shownCell)), pasted);
    pedal->ignoreNextCommand (0x28);
    device->loadPresetToEditBuffer (false, rawOf (pasted));
    clock->advance ((juce::uint32)device->getTimerInterval());
    device->timerCallback();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getIgnoredCommands() == 1; }, 500)) << "the paste was not sent";

    // The late acknowledgement comes within the paste's wait.
    const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
    ASSERT_LT (sinceLoad, lateMs) << "the machine is too slow for this test";
    juce::Thread::sleep (lateMs - sinceLoad + 200);
    for (int i = 0; i < 40; ++i)
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        kz::test::pump (10);
    }

    expectCopiesAsThePedalHoldsThem();
    EXPECT_EQ (bytesOf (device->getStoredCellImage (shownCell)), bytesOf (pedal->getCellImage (shownCell)))
        << "the record of the patch's memory is what the memory holds";
    if (bytesOf (pedal->getCellImage (shownCell)) != pasted)
    {
        bool told = false;
        for (int i = toldBefore; i < boxes->shown.size(); ++i)
            told = told || boxes->shown[i].contains ("did not confirm");
        EXPECT_TRUE (told) << "the paste the pedal missed was neither written again nor told";
    }
}

// A B1on leaves a load of the shown patch unacknowledged in its time, and the program gives up on it; its
// acknowledgement may yet come, late. While it may, a Revert's reload the pedal acknowledges says nothing of the edit
// buffer (the patch's memory held the patch as stored all along): the patch is written once more and the user told.
// The doubt ends once that acknowledgement has come while no load waited, or long after the give-up without it: a
// pedal that missed one load does not have every later Revert written twice.
enum class OwedAcknowledgement
{
    stillOwed,     // the load was missed, and the give-up is well past the pedal's silence limit
    paid,          // the late acknowledgement came while no load waited
    longPastItsDue // the load was missed, and the give-up is older than a late acknowledgement ever is
};

struct OwedAcknowledgementCase
{
    const char* name;
    OwedAcknowledgement owed;
    bool writtenAgain;
};

void PrintTo (const OwedAcknowledgementCase& c, std::ostream* os) { *os << c.name; }

class ClassicOwedAcknowledgement : public ClassicUnansweredWrite,
                                   public ::testing::WithParamInterface<OwedAcknowledgementCase>
{
};

TEST_P (ClassicOwedAcknowledgement, KeepsARevertInDoubtOnlyWhileItMayStillCome)
{
    const auto& param = GetParam();
    constexpr int shownCell = 2, lateMs = 1500;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (shownCell);
    const auto asStored = bytesOf (pedal->getCellImage (shownCell));

    if (param.owed == OwedAcknowledgement::paid)
    {
        juce::uint32 loadedAt = 0;
        ASSERT_NO_FATAL_FAILURE (loadAcknowledgedTooLate (shownCell, lateMs, loadedAt));
        const auto sinceLoad = (int)(juce::Time::getMillisecondCounter() - loadedAt);
        juce::Thread::sleep (juce::jmax (0, lateMs - sinceLoad) + 200);
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        kz::test::pump (20);
    }
    else
    {
        pedal->ignoreNextCommand (0x28);
        device->loadPresetToEditBuffer (true, rawOf (asStored));
        clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
        device->timerCallback();
        ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
        ASSERT_TRUE (kz::test::settle (*ports, 30));
        kz::test::pump (50);
    }

    ASSERT_TRUE (turnAKnobOnThePedalAndReadIt (shownCell).has_value());
    if (param.owed == OwedAcknowledgement::stillOwed)
        clock->advance (PlimHrdwDevice::silenceLimitMs + 1500);
    else if (param.owed == OwedAcknowledgement::longPastItsDue)
        clock->advance (PlimHrdwDevice::owedAcknowledgementLimitMs);
    const int toldBefore = boxes->shown.size();
    pedal->getTraffic().clear();

    device->setCellData (shownCell, rawOf (asStored));
    device->reloadCurrentCell();
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    kz::test::pump (100);

    EXPECT_EQ (bytesOf (pedal->getEditBuffer()), asStored) << "the discarded turn is still in the edit buffer";
    expectCopiesAsThePedalHoldsThem();
    int loads = 0;
    for (const auto& message : received())
        loads += message.size() > 5 && message[0] == 0xF0 && message[4] == 0x28 ? 1 : 0;
    EXPECT_EQ (loads, param.writtenAgain ? 2 : 1);
    bool told = false;
    for (int i = toldBefore; i < boxes->shown.size(); ++i)
        told = told || boxes->shown[i].contains ("written again");
    EXPECT_EQ (told, param.writtenAgain) << boxes->shown.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (
    ClassicUnansweredWrite, ClassicOwedAcknowledgement,
    ::testing::Values (OwedAcknowledgementCase{ "StillOwed", OwedAcknowledgement::stillOwed, true },
                       OwedAcknowledgementCase{ "Paid", OwedAcknowledgement::paid, false },
                       OwedAcknowledgementCase{ "LongPastItsDue", OwedAcknowledgement::longPastItsDue, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// On a B1on the record of a patch's memory is in doubt: the pedal missed a load of it and took the next, whose
// acknowledgement was counted for the missed one (the later load given up on). The pedal misses the read of that
// record the device timer asks as it gives up, and the player steps to another patch before the record is read again,
// then, as another row is written, presses the doubtful patch's footswitch just after the pedal said it is on the
// row: the row's load goes into the pressed patch. That patch cannot be given back its own from a record that holds a
// load the pedal never took; written back, that load would become a patch nobody kept. The pressed patch keeps what
// its memory held, or the user is told it may not, and the program shows what the pedal holds.
TEST_F (ClassicUnansweredWrite, AFootswitchOntoAPatchInDoubtAsAnotherRowIsWrittenNeverWritesTheMissedLoad)
{
    constexpr int doubtful = 4, other = 6, row = 5;
    open<zoom::ZoomB1on> (PlimModel::B1on);
    makeCurrent (doubtful);

    device->setPresetName (doubtful, "Missed");
    const auto missed = bytesOf (device->getCellData (doubtful));
    protocol->failNextStore();
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return protocol->getFailedStores() == 1; }, 2000));
    device->setPresetName (doubtful, "Taken");
    const auto taken = bytesOf (device->getCellData (doubtful));
    device->loadPresetToEditBuffer (true, nullptr);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return bytesOf (pedal->getCellImage (doubtful)) == taken; }, 2000));
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    pedal->ignoreNextCommand (0x09);
    clock->advance (PlimHrdwDevice::acknowledgementWaitMs);
    device->timerCallback();
    ASSERT_FALSE (device->isWriteAwaitingAcknowledgement());
    kz::test::pump (50);
    ASSERT_TRUE (kz::test::settle (*ports, 30));
    ASSERT_EQ (pedal->getIgnoredCommands(), 1) << "the record in doubt was not asked for";
    const int toldBefore = boxes->shown.size();

    // Left on the footswitch; the device timer has not asked for the record in doubt again yet.
    pedal->pressCell (other);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == other; }, 2000));
    ASSERT_EQ (bytesOf (device->getStoredCellImage (doubtful)), missed) << "the record is not the doubtful one";

    protocol->pressAfterNextQuestion (doubtful, row);
    device->setPresetName (row, "Renamed");
    const auto renamed = bytesOf (device->getCellData (row));
    device->storePresetToCell (row);
    ASSERT_FALSE (protocol->isPressAfterQuestionArmed()) << "the press never came";

    EXPECT_TRUE (bothFollowThePress (doubtful));
    for (int i = 0; i < 20; ++i)
    {
        clock->advance ((juce::uint32)device->getTimerInterval());
        device->timerCallback();
        kz::test::pump (10);
    }

    EXPECT_NE (bytesOf (pedal->getCellImage (doubtful)), missed) << "the load the pedal missed became its patch";
    if (bytesOf (pedal->getCellImage (doubtful)) != taken || bytesOf (pedal->getCellImage (row)) != renamed)
    {
        bool told = false;
        for (int i = toldBefore; i < boxes->shown.size(); ++i)
            told = told || boxes->shown[i].contains ("did not confirm");
        EXPECT_TRUE (told) << "a patch not as the program wrote it was not told";
    }
    expectCopiesAsThePedalHoldsThem();
}
