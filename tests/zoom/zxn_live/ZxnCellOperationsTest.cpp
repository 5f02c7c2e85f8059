#include "ZxnLiveFixture.h"

#include "zoom/device/PlimEffectInfo.h"

#include <algorithm>
#include <atomic>

namespace zxn_live_test
{
namespace
{
    class ZxnCells : public ZxnLiveFixture
    {
    protected:
        /** Bank select and program change of a cell (3 per bank, groups of 256), with or without Control
            Change 0. */
        static std::vector<Bytes> selectOf (int cell, bool withGroup)
        {
            std::vector<Bytes> out;
            if (withGroup)
                out.push_back ({ 0xB0, 0x00, (juce::uint8) (cell / 256) });
            out.push_back ({ 0xB0, 0x20, (juce::uint8) ((cell % 256) / 3) });
            out.push_back ({ 0xC0, (juce::uint8) (cell % 3) });
            return out;
        }

        /** The cells addressed by the patch writes (45) the device sent, in order. */
        std::vector<int> cellsWritten()
        {
            std::vector<int> out;
            for (auto& b : sent())
                if (b.size() > 13 && b[0] == 0xF0 && b[4] == 0x45)
                    out.push_back ((b[5] + (b[6] << 7)) * 256 + (b[7] + (b[8] << 7)) * 3 + b[9] + (b[10] << 7));
            return out;
        }

        /** The first parameter of the first effect of a cell, as the program holds it. */
        int firstKnob (int cell)
        {
            const juce::ScopedLock sl (device->getLock());
            return device->getPatchSlot (cell)->getUnits()[0]->getParamValue (0);
        }

        /** Moves the current patch and waits for the move's completion. */
        void move (int to)
        {
            const auto runs = runner->runs.size();
            device->insertCellToCurrentCellPos (to);
            ASSERT_EQ (runner->runs.size(), runs + 1);
            EXPECT_EQ (runner->last()->job.title, "Moving patch...");
            EXPECT_FALSE (runner->last()->job.canCancel) << "no Cancel button";
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
            settle();
        }
    };

    TEST_F (ZxnCells, QuickSelectionsSendTheFirstAtOnceAndTheLastAfter400Ms)
    {
        open();
        actions->setEchoSelection (false);
        clock->setAutoAdvance (false);
        clock->advance (1000);
        const auto before = actions->getSelections().size();

        device->selectCell (4, false);
        clock->advance (100);
        device->selectCell (5, false);
        clock->advance (100);
        device->selectCell (6, false);
        EXPECT_EQ (device->getPendingSelection(), 6);
        settle();
        EXPECT_EQ (selectsSent(), selectOf (4, false)) << "cell 4 lies in the current cell's bank group";

        clock->advance (390);
        settle();
        EXPECT_EQ (selectsSent().size(), 2u) << "not yet 400 ms after the third request";

        clock->advance (20);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getPendingSelection() < 0; }, 2000));
        settle();
        auto expected = selectOf (4, false);
        for (auto& b : selectOf (6, false))
            expected.push_back (b);
        EXPECT_EQ (selectsSent(), expected) << "5 is never sent";
        const auto selections = actions->getSelections();
        EXPECT_EQ (std::vector<int> (selections.begin() + (long)before, selections.end()), (std::vector<int>{ 4, 6 }));
    }

    TEST_F (ZxnCells, ASelectionMoreThan400MsAfterThePreviousGoesOutAtOnce)
    {
        open();
        actions->setEchoSelection (false);
        clock->setAutoAdvance (false);
        clock->advance (1000);
        const auto before = actions->getSelections().size();

        device->selectCell (7, false);
        clock->advance (500);
        device->selectCell (8, false);
        settle();
        EXPECT_EQ (device->getPendingSelection(), -1);
        const auto selections = actions->getSelections();
        EXPECT_EQ (std::vector<int> (selections.begin() + (long)before, selections.end()), (std::vector<int>{ 7, 8 }));
    }

    TEST_F (ZxnCells, ThePedalsAnswerMakesTheSelectedCellCurrent)
    {
        open();
        clock->advance (1000);
        device->selectCell (12, false);
        EXPECT_EQ (device->getCurrentCell(), 0) << "selecting does not change the current cell by itself";
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 12; }, 2000));
        EXPECT_EQ (pedal->getCurrentCell(), 12);

        // The current cell again, forced or not.
        pedal->getTraffic().clear();
        clock->advance (1000);
        device->selectCell (12, false);
        settle();
        EXPECT_TRUE (selectsSent().empty());
        device->selectCell (12, true);
        settle();
        EXPECT_EQ (selectsSent().size(), 2u);

        // Outside the pedal.
        pedal->getTraffic().clear();
        clock->advance (1000);
        device->selectCell (-1, true);
        device->selectCell (150, true);
        settle();
        EXPECT_TRUE (selectsSent().empty());
    }

    TEST_F (ZxnCells, ControlChangeZeroOnlyWhenTheBankGroupChanges)
    {
        open();
        actions->setEchoSelection (false);
        clock->advance (1000);

        device->setCurrentCell (10);
        device->sendPatchSelect (100);
        settle();
        EXPECT_EQ (selectsSent(), (std::vector<Bytes>{ { 0xB0, 0x20, 0x21 }, { 0xC0, 0x01 } }));

        pedal->getTraffic().clear();
        device->setCurrentCell (-1);
        device->sendPatchSelect (100);
        settle();
        EXPECT_EQ (selectsSent(), (std::vector<Bytes>{ { 0xB0, 0x00, 0x00 }, { 0xB0, 0x20, 0x21 }, { 0xC0, 0x01 } }));
    }

    TEST_F (ZxnCells, DuringARestoreOnlyTheCurrentCellIsSet)
    {
        open();
        device->setRestoring (true);
        device->selectCell (9, false);
        settle();
        device->setRestoring (false);
        EXPECT_EQ (device->getCurrentCell(), 9);
        EXPECT_TRUE (selectsSent().empty());
    }

    TEST (ZxnCellLabels, ThreeDigitsForTheNModelsBankAndIndexForTheFourModels)
    {
        auto manager = std::make_shared<RecordingManager>();
        const struct
        {
            int subType, cell;
            const char* label;
        } cases[] = { { PlimModelRecord::get (ZoomG3n::model).subType, 0, "001" },
                      { PlimModelRecord::get (ZoomG3n::model).subType, 149, "150" },
                      { PlimModelRecord::get (ZoomG5n::model).subType, 41, "042" },
                      { PlimModelRecord::get (ZoomG1Four::model).subType, 0, "10" },
                      { PlimModelRecord::get (ZoomG1Four::model).subType, 5, "22" },
                      { PlimModelRecord::get (ZoomB1XFour::model).subType, 149, "502" } };

        for (const auto& c : cases)
        {
            auto device = createZxNModel (manager.get(), c.subType, "Label");
            ASSERT_NE (device, nullptr);
            EXPECT_EQ (device->getCellLabel (c.cell), c.label) << c.subType << " " << c.cell;
        }
    }

    TEST_F (ZxnCells, SwapExchangesThePatchesOnBothSidesAndSelectsTheOtherCell)
    {
        open();
        clock->advance (1000);
        const auto a = pedalImage (0), b = pedalImage (7);
        ASSERT_NE (a, b);

        device->swapCurrentCellWith (7);
        ASSERT_TRUE (kz::test::waitUntil (
            [this] { return device->getCurrentCell() == 7 && pedal->getCurrentCell() == 7; }, 2000));
        settle();
        EXPECT_EQ (pedalImage (0), b);
        EXPECT_EQ (pedalImage (7), a);
        EXPECT_EQ (deviceImage (0), b);
        EXPECT_EQ (deviceImage (7), a);
        EXPECT_EQ (cellsWritten(), (std::vector<int>{ 0, 7 }));
        EXPECT_EQ (device->getControlModeCount(), 0);
        EXPECT_FALSE (protocol->isTransferMode());
    }

    TEST_F (ZxnCells, AKnobTurnedOnThePedalJustBeforeASwapStaysOffTheCellMadeCurrent)
    {
        open();

        // The player turns a knob on the pedal just before the program exchanges the current patch with
        // another cell, and the program takes the message only after the exchange: the knob was on the patch
        // the exchange replaced, not on the one current after it.
        clock->advance (1000);
        const auto moving = deviceImage (0);
        const auto value = firstKnob (0);
        actions->turnKnob (0, 2, value + 1);
        ASSERT_TRUE (ports->waitUntilDelivered());

        device->swapCurrentCellWith (7);
        ASSERT_TRUE (
            kz::test::waitUntil ([&] { return device->getCurrentCell() == 7 && pedal->getCurrentCell() == 7; }, 2000));
        settle (200);

        EXPECT_EQ (firstKnob (7), value);
        EXPECT_EQ (deviceImage (7), moving);
        EXPECT_EQ (pedalImage (7), moving);
    }

    // The other way round: a knob turned on the pedal just after the exchange, while the pedal is still on the first
    // patch and the program has already made the other cell current. The turn is of the patch the pedal plays, the
    // one the exchange put in the first cell; the other cell's copy must not take it.
    TEST_F (ZxnCells, AKnobTurnedOnThePedalJustAfterASwapStaysOffTheCellMadeCurrent)
    {
        open();

        clock->advance (1000);
        const auto a = pedalImage (0), b = pedalImage (7);
        ASSERT_NE (a, b);
        // After the exchange the first patch holds b, the other a: the turn gives b a value a does not have.
        const auto value = firstKnob (0), turned = firstKnob (7) + 1 == value ? value + 1 : firstKnob (7) + 1;
        actions->turnKnobBeforeNextSelectionOf (7, 0, 2, turned);

        device->swapCurrentCellWith (7);
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                clock->advance (50);
                return device->getCurrentCell() == 7 && pedal->getCurrentCell() == 7;
            },
            2000));
        settle (300);
        ASSERT_FALSE (actions->isKnobBeforeSelectionArmed()) << "the knob was not turned";

        EXPECT_EQ (firstKnob (7), value) << "the turn made on the first patch went into the other's copy";
        EXPECT_EQ (deviceImage (7), a);
        EXPECT_EQ (pedalImage (7), a);
        EXPECT_EQ (deviceImage (7), bytesOf (pedal->getEditBuffer()));
        EXPECT_EQ (deviceImage (0), pedalImage (0));
    }

    TEST_F (ZxnCells, SwapWithACellWithoutDataDoesNothing)
    {
        open();
        device->setCellData (0, nullptr);
        {
            const juce::ScopedLock sl (device->getLock());
            device->setPatchDataAt (7, nullptr);
        }
        clock->advance (1000);
        device->swapCurrentCellWith (7);
        settle();
        EXPECT_TRUE (cellsWritten().empty());
        EXPECT_EQ (device->getCurrentCell(), 0);
        EXPECT_TRUE (selectsSent().empty());
    }

    TEST_F (ZxnCells, MovingDownWritesEachPositionAndShiftsThePatchesBetween)
    {
        open();
        clock->advance (1000);
        std::vector<Bytes> old;
        for (int cell = 0; cell < 7; ++cell)
            old.push_back (pedalImage (cell));

        device->setCurrentCell (5);
        move (2);
        EXPECT_EQ (device->getLastMoveError(), "");
        EXPECT_EQ (cellsWritten(), (std::vector<int>{ 2, 5, 3, 5, 4, 5 })) << "one exchange with 5 per position";

        const std::vector<int> from{ 0, 1, 5, 2, 3, 4, 6 };
        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (pedalImage (cell), old[(size_t)from[(size_t)cell]]) << cell;
            EXPECT_EQ (deviceImage (cell), old[(size_t)from[(size_t)cell]]) << cell;
        }
        EXPECT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 2; }, 2000));
        EXPECT_EQ (protocol->getBrackets(), (std::vector<int>{ 0x56, 0x57 }));
        EXPECT_EQ (device->getControlModeCount(), 0);
    }

    TEST_F (ZxnCells, MovingUpShiftsThePatchesBetweenTheOtherWay)
    {
        open();
        clock->advance (1000);
        std::vector<Bytes> old;
        for (int cell = 0; cell < 7; ++cell)
            old.push_back (pedalImage (cell));

        device->setCurrentCell (2);
        move (5);
        EXPECT_EQ (cellsWritten(), (std::vector<int>{ 5, 2, 4, 2, 3, 2 }));

        const std::vector<int> from{ 0, 1, 3, 4, 5, 2, 6 };
        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (pedalImage (cell), old[(size_t)from[(size_t)cell]]) << cell;
            EXPECT_EQ (deviceImage (cell), old[(size_t)from[(size_t)cell]]) << cell;
        }

        // Onto itself: nothing.
        const auto runs = runner->runs.size();
        device->insertCellToCurrentCellPos (device->getCurrentCell());
        EXPECT_EQ (runner->runs.size(), runs);
    }

    TEST_F (ZxnCells, AFailedStoreEndsTheMoveIsReportedAndTheTouchedCellsAreReadAgain)
    {
        open();
        clock->advance (1000);
        std::vector<Bytes> old;
        for (int cell = 0; cell < 7; ++cell)
            old.push_back (pedalImage (cell));

        actions->failStoreAt (4);
        device->setCurrentCell (5);
        move (2);

        EXPECT_EQ (device->getLastMoveError(), "Device response error: Flash Write Error Defect");
        EXPECT_EQ (cellsWritten(), (std::vector<int>{ 2, 5, 3, 5, 4, 4 }))
            << "the move ends at the failed position, after trying to put back what 4 held";

        // Two exchanges were made: old 5 at 2, old 2 at 3 and old 3 at 5; 4 is as it was. The program agrees.
        const std::vector<int> from{ 0, 1, 5, 2, 4, 3, 6 };
        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (pedalImage (cell), old[(size_t)from[(size_t)cell]]) << cell;
            EXPECT_EQ (deviceImage (cell), pedalImage (cell)) << cell;
        }

        int reads = 0;
        for (auto& b : sent())
            reads += b.size() == 12 && b[4] == 0x46 ? 1 : 0;
        EXPECT_EQ (reads, 4) << "positions 5, 2, 3 and 4 are read again";
        EXPECT_EQ (device->getControlModeCount(), 0);
        EXPECT_EQ (protocol->getBrackets(), (std::vector<int>{ 0x56, 0x57 }));
    }

    TEST_F (ZxnCells, ARefusedSecondHalfOfAnExchangeIsUndone)
    {
        open();
        clock->advance (1000);
        std::vector<Bytes> old;
        for (int cell = 0; cell < 7; ++cell)
            old.push_back (pedalImage (cell));

        // The moving patch's own position refuses: position 2 has already taken it and gets its patch back.
        actions->failStoreAt (5);
        device->setCurrentCell (5);
        move (2);

        EXPECT_EQ (device->getLastMoveError(), "Device response error: Flash Write Error Defect");
        EXPECT_EQ (cellsWritten(), (std::vector<int>{ 2, 5, 5, 2 }));
        for (int cell = 0; cell < 7; ++cell)
        {
            EXPECT_EQ (pedalImage (cell), old[(size_t)cell]) << cell;
            EXPECT_EQ (deviceImage (cell), old[(size_t)cell]) << cell;
        }
    }

    /** Moving 5 to 2 and stopping after the move's second store, through the job's stop flag (a quit) or by
        pulling the pedal out: the pedal and the program each still hold every patch of cells 0 to 6 once. */
    class ZxnStoppedMove : public ZxnCells, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnStoppedMove, LosesNoPatchAndDuplicatesNone)
    {
        const bool unplug = GetParam();
        open();
        clock->advance (1000);
        std::vector<Bytes> before;
        for (int cell = 0; cell < 7; ++cell)
            before.push_back (pedalImage (cell));

        std::atomic<int> stores{ 0 };
        runner->progressHook = [this, unplug, &stores] (HeadlessProgressRunner::Run& run)
        {
            if (++stores != 2)
                return;
            if (unplug)
                pedal->unplug();
            else
                run.exitRequested.store (true);
        };

        device->setCurrentCell (5);
        move (2);
        runner->progressHook = nullptr;
        EXPECT_GE (stores.load(), 2);

        std::vector<Bytes> onPedal, inProgram;
        for (int cell = 0; cell < 7; ++cell)
        {
            onPedal.push_back (pedalImage (cell));
            inProgram.push_back (deviceImage (cell));
        }
        EXPECT_NE (onPedal, before) << "the move had begun";

        const auto sorted = [] (std::vector<Bytes> v)
        {
            std::sort (v.begin(), v.end());
            return v;
        };
        EXPECT_EQ (sorted (onPedal), sorted (before)) << "the pedal";
        EXPECT_EQ (sorted (inProgram), sorted (before)) << "the program";
        if (! unplug)
        {
            EXPECT_EQ (inProgram, onPedal);
        }
    }

    INSTANTIATE_TEST_SUITE_P (StopFlagAndUnplug, ZxnStoppedMove, ::testing::Values (false, true),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("PedalUnplugged") : std::string ("StopFlag"); });

    /** A knob turned on the pedal on a patch the pedal reported while the user's next selection waited in the
        debouncer, so that the program did not follow the pedal there. The pedal reaches that patch by the
        program's own selection the user clicked just before, or by its footswitch. */
    class ZxnKnobWhileASelectionWaits : public ZxnCells, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnKnobWhileASelectionWaits, IsKeptOnThePatchItWasTurnedOnNotTheCurrentOne)
    {
        const bool byFootswitch = GetParam();
        open();
        pedal->setStoreEditBufferOnLeave (true);
        // The pedal's reports come after the second click, as from a slow pedal.
        pedal->setLatency (60);
        clock->advance (1000);
        const auto current = deviceImage (0);
        const auto turnedOn = pedalImage (6);

        const auto first = byFootswitch ? 5 : 6;
        device->selectCell (first, false);
        device->selectCell (3, false);
        ASSERT_EQ (device->getPendingSelection(), 3);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getCurrentCell() == first; }, 2000));
        if (byFootswitch)
            actions->pressFootswitch (6);

        ZxnPatchImage image;
        ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
        actions->turnKnob (0, 2, image.units[0].params[0] + 1);
        settle (200);
        ASSERT_EQ (device->getPendingSelection(), 3) << "the pedal's reports came while the selection waited";
        EXPECT_EQ (device->getCurrentCell(), 0);
        EXPECT_EQ (deviceImage (0), current) << "the knob was not turned on the program's current patch";

        // The selection goes out: the pedal stores the turn into the patch it leaves.
        clock->advance (400);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == 3; }, 5000));
        settle (200);
        ASSERT_NE (pedalImage (6), turnedOn) << "the pedal kept the turn";
        EXPECT_EQ (deviceImage (6), pedalImage (6));
        EXPECT_EQ (deviceImage (0), pedalImage (0));
        EXPECT_EQ (deviceImage (3), bytesOf (pedal->getEditBuffer()));
    }

    INSTANTIATE_TEST_SUITE_P (ReachedBy, ZxnKnobWhileASelectionWaits, ::testing::Values (false, true),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("Footswitch") : std::string ("ProgramsSelection"); });

    /** A G3n whose last used cell is kept by the test, as the settings file keeps it from one link to the next. */
    class RememberingG3n : public ZoomG3n
    {
    public:
        RememberingG3n (PlimDeviceManager* m, int& lastUsedToUse)
            : ZoomG3n (m, "Test Pedal"),
              lastUsed (lastUsedToUse)
        {
        }
        int readLastUsedCell() override { return lastUsed; }
        void writeLastUsedCell (int cell) override { lastUsed = cell; }

    private:
        int& lastUsed;
    };

    /** A row clicked on a slow G3n that stores on leaving, a knob turned on the pedal there, and the cable pulled
        before the pedal's reports came: plugged in again, the program opens the pedal anew. */
    class ZxnPluggedBackIn : public ZxnCells
    {
    protected:
        void openLink (std::shared_ptr<ZxNDevice> link)
        {
            link->setPortSystem (ports);
            link->setClock (clock);
            manager->makeCurrent (link);
            manager->opened.clear();

            const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
            const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);
            ASSERT_EQ (link->open (out, in, false), "");
            ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 60000));
            ASSERT_EQ (manager->opened.back().error, "");
            link->stopTimer();
            link->activate();
            link->getLoadDamper().stop();
            settle (200);
        }

        /** An emulated G3n that stores its edit buffer on leaving a patch, opened on cell 0. */
        void openAG3nThatStoresOnLeaving (std::shared_ptr<RememberingG3n>& first)
        {
            pedal = kz::emulator::makeZxnLivePedal (*ports, ZxnModel::byId ("zg3n"), shippedCatalogue(), clock,
                                                    &actions, &protocol);
            first = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
            openLink (first);
            ASSERT_EQ (first->getCurrentCell(), 0);
            pedal->setStoreEditBufferOnLeave (true);
            clock->advance (1000);
        }

        /** A knob of the patch the pedal plays turned on the pedal, as the player does. */
        void turnAKnobOnThePedal()
        {
            ZxnPatchImage image;
            if (image.decode (bytesOf (pedal->getEditBuffer())))
                actions->turnKnob (0, 2, image.units[0].params[0] + 1);
            else
                ADD_FAILURE() << "the pedal's edit buffer does not decode";
        }

        int lastUsed = 0;
    };

    TEST_F (ZxnPluggedBackIn, LeavesThePedalOnThePatchItWasSentToAndShowsTheTurnUnsaved)
    {
        std::shared_ptr<RememberingG3n> first;
        openAG3nThatStoresOnLeaving (first);
        ASSERT_FALSE (HasFatalFailure());

        // The pedal's reports come long after the cable is pulled.
        pedal->setLatency (300);
        first->selectCell (6, false);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == 6; }, 2000));
        turnAKnobOnThePedal();
        const auto stored = pedalImage (6);
        ASSERT_NE (bytesOf (pedal->getEditBuffer()), stored) << "the turn is in the edit buffer only";

        pedal->unplug();
        EXPECT_EQ (first->getCurrentCell(), 0) << "the pedal's report of the selection never came";
        first->handleDeviceLost();
        first->close();
        settle (400);

        pedal->plugIn();
        pedal->setLatency (0);
        device = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
        openLink (device);

        EXPECT_EQ (device->getCurrentCell(), 6) << "the program shows the patch the pedal plays";
        EXPECT_EQ (pedal->getCurrentCell(), 6);
        EXPECT_EQ (deviceImage (0), pedalImage (0));
        EXPECT_EQ (pedalImage (6), stored) << "nothing stored the turn the program never heard of";
        EXPECT_EQ (bytesOf (device->getStoredCellImage (6)), stored);
        EXPECT_EQ (deviceImage (6), bytesOf (pedal->getEditBuffer())) << "the turn, shown as an unsaved edit";
        EXPECT_NE (deviceImage (6), stored);
    }

    TEST_F (ZxnPluggedBackIn, AfterAMissedSelectionLeavesThePedalOnThePatchItStayedOn)
    {
        std::shared_ptr<RememberingG3n> first;
        openAG3nThatStoresOnLeaving (first);
        ASSERT_FALSE (HasFatalFailure());

        // The pedal misses the selection and stays on cell 0, where the player turns a knob; the cable is pulled
        // while the program still waits for the selection's report.
        pedal->ignoreNextSelection();
        first->selectCell (3, false);
        settle (200);
        ASSERT_EQ (pedal->getCurrentCell(), 0);
        turnAKnobOnThePedal();
        settle (100);
        const auto stored = pedalImage (0);
        const auto playing = bytesOf (pedal->getEditBuffer());
        ASSERT_NE (playing, stored) << "the turn is in the edit buffer only";

        pedal->unplug();
        first->handleDeviceLost();
        first->close();
        settle (400);

        pedal->plugIn();
        device = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
        openLink (device);
        ASSERT_FALSE (HasFatalFailure());

        EXPECT_EQ (pedal->getCurrentCell(), 0) << "the pedal never reached the row it was sent to";
        EXPECT_EQ (device->getCurrentCell(), 0) << "the program shows the patch the pedal plays";
        EXPECT_EQ (pedalImage (0), stored) << "nothing stored the turn the program never heard of";
        EXPECT_EQ (bytesOf (device->getStoredCellImage (0)), stored);
        EXPECT_EQ (deviceImage (0), playing) << "the turn, shown as an unsaved edit";
        EXPECT_EQ (deviceImage (3), pedalImage (3));
    }

    /** The program gave the pedal up on cell 0 and opens it again; meanwhile the player chose cell 6 on the pedal
        and, in some cases, turned a knob there; in one the pedal misses the selection the opening sends. */
    struct ChangedWhileClosed
    {
        const char* name;
        bool turned;
        bool answersWhereItIs;
        int shownAfter;
        bool missesSelection = false;
    };

    void PrintTo (const ChangedWhileClosed& c, std::ostream* out) { *out << c.name; }

    class ZxnOpenedOnAChangedPatch : public ZxnPluggedBackIn, public ::testing::WithParamInterface<ChangedWhileClosed>
    {
    };

    TEST_P (ZxnOpenedOnAChangedPatch, ShowsTheChangeUnsavedAndLeavesThePedalWhereItIs)
    {
        const auto& param = GetParam();
        constexpr int chosen = 6;
        pedal = kz::emulator::makeZxnLivePedal (*ports, ZxnModel::byId ("zg3n"), shippedCatalogue(), clock, &actions,
                                                &protocol);
        auto first = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
        openLink (first);
        ASSERT_EQ (first->getCurrentCell(), 0);
        pedal->setStoreEditBufferOnLeave (true);
        first->handleDeviceLost();
        first->close();
        settle (200);
        ASSERT_EQ (lastUsed, 0);

        const auto stored = pedalImage (chosen);
        clock->advance (1000);
        actions->pressFootswitch (chosen);
        if (param.turned)
        {
            ZxnPatchImage image;
            ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
            actions->turnKnob (0, 2, image.units[0].params[0] + 1);
        }
        const auto playing = bytesOf (pedal->getEditBuffer());
        ASSERT_EQ (playing != stored, param.turned);
        if (! param.answersWhereItIs)
            protocol->replaceReplies (0x33, {});
        if (param.missesSelection)
            pedal->ignoreNextSelection();

        device = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
        openLink (device);
        ASSERT_FALSE (HasFatalFailure());

        EXPECT_EQ (device->getFailures(), 0) << "an unanswered question for the patch is no lost pedal";
        EXPECT_EQ (device->getCurrentCell(), param.shownAfter);
        EXPECT_EQ (pedal->getCurrentCell(), param.shownAfter) << "the program shows the patch the pedal plays";
        if (param.turned && param.answersWhereItIs)
        {
            EXPECT_EQ (pedalImage (chosen), stored) << "nothing stored the turn";
            EXPECT_EQ (bytesOf (pedal->getEditBuffer()), playing) << "the pedal still plays the turn";
            EXPECT_EQ (deviceImage (chosen), playing) << "the program's copy holds the turn, as an edit";
            EXPECT_EQ (bytesOf (device->getStoredCellImage (chosen)), stored)
                << "measured against the patch as stored: Apply and Revert are offered";

            // Stepping on, the pedal stores the turn as it would have, had the program never been away.
            actions->pressFootswitch (chosen + 1);
            settle (200);
            EXPECT_EQ (pedalImage (chosen), playing);
        }
        else
        {
            EXPECT_EQ (pedalImage (chosen), stored);
            EXPECT_EQ (deviceImage (chosen), stored);
        }
    }

    /** The program gave a G3n that stores on leaving up on cell 0; meanwhile the player chose patch 6 on it. Opened
        again, the pedal answers the first question of where it is, then misses the selection the opening sends and
        the question asked after it. */
    class ZxnOpeningQuestionMissed : public ZxnPluggedBackIn
    {
    protected:
        static constexpr int chosen = 6;

        void openOnAChangedPatchMissingTheSelectionAndTheQuestionAfterIt()
        {
            pedal = kz::emulator::makeZxnLivePedal (*ports, ZxnModel::byId ("zg3n"), shippedCatalogue(), clock,
                                                    &actions, &protocol);
            auto first = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
            openLink (first);
            ASSERT_EQ (first->getCurrentCell(), 0);
            pedal->setStoreEditBufferOnLeave (true);
            first->handleDeviceLost();
            first->close();
            settle (200);

            stored = pedalImage (chosen);
            clock->advance (1000);
            actions->pressFootswitch (chosen);
            pedal->ignoreNextSelection();
            pedal->ignoreNextCommand (0x33, 1);

            device = std::make_shared<RememberingG3n> (manager.get(), lastUsed);
            openLink (device);
            ASSERT_FALSE (HasFatalFailure());
            ASSERT_EQ (pedal->getIgnoredSelections(), 1);
            ASSERT_EQ (pedal->getIgnoredCommands (0x33), 1);
        }

        /** Two seconds of the link check. */
        void runTheLinkCheck()
        {
            for (int i = 0; i < 20; ++i)
            {
                clock->advance (100);
                device->timerCallback();
                settle (50);
            }
        }

        /** An edit of the patch shown; the player then steps on, or the user selects the next patch with the edit
            still waiting. Returns the patch edited and its edited image. */
        std::pair<int, Bytes> editTheShownPatchAndStepOn (bool onThePedal = true)
        {
            const auto shown = device->getCurrentCell();
            device->setPresetName (shown, "EDITED");
            device->loadPresetToEditBuffer (true, nullptr);
            auto edited = deviceImage (shown);
            if (onThePedal)
            {
                settle (300);
                actions->pressFootswitch (chosen + 1);
            }
            else
            {
                device->selectCell (chosen + 1, false);
            }
            settle (300);
            return { shown, std::move (edited) };
        }

        Bytes stored;
    };

    // The link check asks again, and the program follows the pedal where it stayed: the edit of the patch shown is
    // an edit of patch 6, and the pedal keeps it there as the player steps on. Nothing else reaches patch 6.
    TEST_F (ZxnOpeningQuestionMissed, OpeningSelectionAndTheQuestionAfterItMissed)
    {
        openOnAChangedPatchMissingTheSelectionAndTheQuestionAfterIt();
        ASSERT_FALSE (HasFatalFailure());
        runTheLinkCheck();
        EXPECT_EQ (device->getCurrentCell(), pedal->getCurrentCell()) << "the program shows a patch the pedal does not play";

        const auto [shown, edited] = editTheShownPatchAndStepOn();
        EXPECT_EQ (pedalImage (chosen), shown == chosen ? edited : stored)
            << "patch 6 holds the edit of patch " << shown;
        EXPECT_EQ (deviceImage (chosen), pedalImage (chosen));
        EXPECT_EQ (device->getCurrentCell(), chosen + 1);
    }

    // A pedal that leaves every question after the first unanswered: the program cannot know the pedal stayed on
    // patch 6, so it sends no edit to it until the pedal tells where it is (here by taking the next patch, chosen by
    // the player or by the user), and asks again only a few times.
    class ZxnEveryQuestionMissed : public ZxnOpeningQuestionMissed, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnEveryQuestionMissed, SendsNoEditUntilThePedalTellsWhereItIs)
    {
        openOnAChangedPatchMissingTheSelectionAndTheQuestionAfterIt();
        ASSERT_FALSE (HasFatalFailure());
        protocol->replaceReplies (0x33, {}, 1000);
        pedal->getTraffic().clear();
        runTheLinkCheck();
        runTheLinkCheck();
        ASSERT_EQ (pedal->getCurrentCell(), chosen);
        const auto questions = countSent (Bytes{ 0xF0, 0x52, 0x00, 0x6E, 0x33, 0xF7 });
        EXPECT_GE (questions, 1) << "the link check did not ask again";
        EXPECT_LE (questions, ZxNDevice::placeQuestionRetries) << "the link check asks without end";
        ASSERT_EQ (device->getFailures(), 0) << "an unanswered question for the patch is no lost pedal";

        const auto [shown, edited] = editTheShownPatchAndStepOn (GetParam());
        EXPECT_NE (shown, chosen);
        EXPECT_EQ (pedalImage (chosen), stored) << "the edit of patch " << shown << " was stored into patch 6";
        EXPECT_EQ (deviceImage (chosen), pedalImage (chosen));
        EXPECT_EQ (device->getCurrentCell(), chosen + 1) << "the program follows the pedal once it tells where it is";
        EXPECT_EQ (pedalImage (shown), deviceImage (shown));
    }

    // The pedal left every question after the opening unanswered and still plays patch 6 while the program shows
    // another patch. An exchange of the patch shown with another cell (or a move of it) loads, under its hold, patches
    // into the edit buffer, which is patch 6's: a pedal that stores on leaving would keep one there as the pedal is
    // taken away, overwriting patch 6 with a patch the user never put there. Nothing is moved; the user is told why.
    class ZxnMovedWhileThePlaceIsUnconfirmed : public ZxnOpeningQuestionMissed,
                                               public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (ZxnMovedWhileThePlaceIsUnconfirmed, LeavesThePedalsPatchAlone)
    {
        const bool exchange = GetParam();
        openOnAChangedPatchMissingTheSelectionAndTheQuestionAfterIt();
        ASSERT_FALSE (HasFatalFailure());
        protocol->replaceReplies (0x33, {}, 1000);
        runTheLinkCheck();
        runTheLinkCheck();
        ASSERT_EQ (pedal->getCurrentCell(), chosen);
        const auto shown = device->getCurrentCell();
        ASSERT_NE (shown, chosen);
        const int other = chosen == 3 ? 4 : 3;
        ASSERT_NE (other, shown);
        const auto shownImage = pedalImage (shown), otherImage = pedalImage (other);

        const auto runs = runner->runs.size();
        if (exchange)
            device->swapCurrentCellWith (other);
        else
            device->insertCellToCurrentCellPos (other);
        if (runner->runs.size() > runs)
        {
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        }
        settle (500);

        EXPECT_EQ (pedalImage (chosen), stored) << "patch 6 was overwritten by the exchange of " << shown << " and "
                                                << other;
        EXPECT_EQ (deviceImage (chosen), pedalImage (chosen));
        EXPECT_EQ (pedalImage (shown), shownImage) << "nothing is moved while the pedal's patch is unknown";
        EXPECT_EQ (pedalImage (other), otherImage);
        EXPECT_TRUE (device->getLastMoveError().contains ("no patch was moved")) << device->getLastMoveError();
    }

    INSTANTIATE_TEST_SUITE_P (ZxnOpeningQuestionMissed, ZxnMovedWhileThePlaceIsUnconfirmed, ::testing::Values (true, false),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("Exchange") : std::string ("Move"); });

    INSTANTIATE_TEST_SUITE_P (SteppedOn, ZxnEveryQuestionMissed, ::testing::Values (true, false),
                              [] (const ::testing::TestParamInfo<bool>& info)
                              { return info.param ? std::string ("OnThePedal") : std::string ("InTheProgram"); });

    INSTANTIATE_TEST_SUITE_P (PlayerOnPedal, ZxnOpenedOnAChangedPatch,
                              ::testing::Values (ChangedWhileClosed{ "AKnobTurned", true, true, 6 },
                                                 ChangedWhileClosed{ "NothingChanged", false, true, 0 },
                                                 ChangedWhileClosed{ "NoAnswerWhereItIs", false, false, 0 },
                                                 // The pedal stays where it is: the program follows it there rather
                                                 // than show a patch the pedal does not play.
                                                 ChangedWhileClosed{ "OpeningSelectionMissed", false, true, 6, true }),
                              [] (const ::testing::TestParamInfo<ChangedWhileClosed>& info)
                              { return std::string (info.param.name); });
} // namespace
} // namespace zxn_live_test
