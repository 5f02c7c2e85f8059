// The operations that rewrite cells of the pedal (a move, an exchange, a paste into another cell, a backup
// restore), on a pedal that saves its edit buffer into the patch it leaves and on one that does not: the
// pedal's memory ends as the operation means it, each patch where it belongs, and the program's copies (and,
// on a ZxN pedal, its record of what each cell stores) say the same, also once the player has stepped on.

#include "ZxnLiveFixture.h"

#include "zoom/device_files/FilesFixture.h"

#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "support/TestApplication.h"
#include "zoom/classic/BaseZoomDevice.h"
#include "zoom/classic/ClassicModels.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRestoreBackupThread.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

namespace zxn_live_test
{
namespace
{
    enum class Model
    {
        g3n,
        b1on
    };

    enum class Operation
    {
        moveUp,               // the patch of row 5 dragged onto row 2
        moveDown,             // the patch of row 2 dragged onto row 5
        swap,                 // the patch of row 2 exchanged with row 5
        paste,                // row 2 shown, the copied patch of row 7 written into row 5
        restore,              // row 2 shown, a backup of rows 2 and 5 restored; the editor view goes back to row 2
        restoreThenFootswitch // the same restore with no editor view to go back: the player steps on at once
    };

    using KeptCase = std::tuple<Model, bool, Operation>;

    std::string caseName (const ::testing::TestParamInfo<KeptCase>& info)
    {
        const auto [model, storeOnLeave, operation] = info.param;
        static const char* const operations[] = { "MoveUp",  "MoveDown",
                                                  "Swap",    "PasteIntoAnotherCell",
                                                  "Restore", "RestoreThenFootswitch" };
        return std::string (model == Model::g3n ? "G3n" : "B1on") + (storeOnLeave ? "SavingOnLeave" : "Keeping") +
               operations[(int)operation];
    }

    /** The records of a backup: for each (cell, source), the cell restored with images[source], described as the
        device describes the source cell. */
    std::vector<std::shared_ptr<PlimPresetInfo>> backupRecords (PlimDevice& dev,
                                                                const std::vector<std::pair<int, int>>& cellAndSource,
                                                                const std::vector<Bytes>& images)
    {
        std::vector<std::shared_ptr<PlimPresetInfo>> records;
        for (const auto& [cell, source] : cellAndSource)
        {
            auto record = std::make_shared<PlimPresetInfo>();
            record->setDeviceId (dev.getDeviceId());
            record->setCellIndex (cell);
            record->setDescription (dev.getPresetDescription (source));
            record->setRawData (kz::test::rawOf (images[(size_t)source]));
            records.push_back (record);
        }
        return records;
    }

    constexpr int cellsChecked = 10;
    constexpr int elsewhere = 9;

    class PatchesKeptOnce : public ZxnLiveFixture, public ::testing::WithParamInterface<KeptCase>
    {
    protected:
        bool isZxn() const { return std::get<0> (GetParam()) == Model::g3n; }

        PlimDevice& dev() { return isZxn() ? static_cast<PlimDevice&> (*device) : *classic; }
        std::shared_ptr<PlimDevice> devPointer()
        {
            return isZxn() ? std::static_pointer_cast<PlimDevice> (device)
                           : std::static_pointer_cast<PlimDevice> (classic);
        }

        /** An emulated B1on with its factory patches, opened and loaded; its poll sends what the device queues. */
        void openB1on()
        {
            ASSERT_NO_FATAL_FAILURE (openClassicB1on());
            settle();
        }

        /** The pedal and the program on a cell: the player's footswitch on the ZxN pedal, which reports it; set
            on both sides for the B1on, which the program polls. */
        void standOn (int cell)
        {
            if (isZxn())
            {
                clock->advance (1000);
                actions->pressFootswitch (cell);
                ASSERT_TRUE (kz::test::waitUntil ([this, cell] { return device->getCurrentCell() == cell; }, 5000));
            }
            else
            {
                pedal->setCurrentCell (cell);
                classic->setCurrentCell (cell);
            }
            settle();
        }

        /** Waits until the B1on's queued messages have all gone out and been answered. */
        void drainClassicQueue()
        {
            ASSERT_TRUE (kz::test::waitUntil ([this] { return classic->getSendQueue().empty(); }, 10000));
            settle (200);
        }

        Bytes copyOf (int cell)
        {
            const juce::ScopedLock sl (dev().getLock());
            return bytesOf (dev().getCellData (cell));
        }

        void restoreBackup (const std::vector<std::pair<int, int>>& cellAndSource, const std::vector<Bytes>& old)
        {
            const auto records = backupRecords (dev(), cellAndSource, old);
            const auto runs = runner->runs.size();
            PlimRestoreBackupThread::launch (
                std::make_shared<PlimRestoreBackupThread> (devPointer(), records, cmn::FileURL(), nullptr));
            ASSERT_EQ (runner->runs.size(), runs + 1);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
            settle();
        }
    };

    TEST_P (PatchesKeptOnce, ThePedalHoldsWhatTheOperationMeantAndTheProgramAgrees)
    {
        const auto [model, storeOnLeave, operation] = GetParam();
        if (isZxn())
            open();
        else
            openB1on();
        ASSERT_FALSE (HasFatalFailure());

        const int from = operation == Operation::moveUp ? 5 : 2;
        const int to = operation == Operation::moveUp ? 2 : 5;
        standOn (from);
        ASSERT_FALSE (HasFatalFailure());
        pedal->setStoreEditBufferOnLeave (storeOnLeave);

        std::vector<Bytes> old;
        for (int cell = 0; cell < cellsChecked; ++cell)
            old.push_back (pedalImage (cell));
        ASSERT_EQ (std::set<Bytes> (old.begin(), old.end()).size(), old.size()) << "every cell holds its own patch";
        for (int cell = 0; cell < cellsChecked; ++cell)
            ASSERT_EQ (copyOf (cell), old[(size_t)cell]) << cell;

        // What each cell should hold afterwards, as the cell whose old patch it takes.
        std::vector<int> source;
        for (int cell = 0; cell < cellsChecked; ++cell)
            source.push_back (cell);

        // The ZxN pedal moves a patch and shifts the ones between; the B1on exchanges the two.
        const bool shifts = isZxn() && (operation == Operation::moveUp || operation == Operation::moveDown);
        int endsOn = from;

        switch (operation)
        {
        case Operation::moveUp:
        case Operation::moveDown:
        case Operation::swap:
            if (shifts)
            {
                const int step = to < from ? 1 : -1;
                for (int cell = to; cell != from; cell += step)
                    source[(size_t)(cell + step)] = cell;
                source[(size_t)to] = from;
            }
            else
            {
                std::swap (source[(size_t)from], source[(size_t)to]);
            }
            endsOn = to;

            if (operation == Operation::swap)
            {
                dev().swapCurrentCellWith (to);
            }
            else
            {
                const auto runs = runner->runs.size();
                dev().insertCellToCurrentCellPos (to);
                if (isZxn())
                {
                    ASSERT_EQ (runner->runs.size(), runs + 1);
                    ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
                    EXPECT_EQ (device->getLastMoveError(), "");
                }
            }
            break;

        case Operation::paste:
            source[5] = 7;
            {
                const juce::ScopedLock sl (dev().getLock());
                dev().setCellData (5, kz::test::rawOf (old[7]));
            }
            dev().storePresetToCell (5);
            break;

        case Operation::restore:
        case Operation::restoreThenFootswitch:
            source[2] = 8;
            source[5] = 1;
            restoreBackup ({ { 2, 8 }, { 5, 1 } }, old);
            ASSERT_FALSE (HasFatalFailure());

            if (operation == Operation::restore)
            {
                // The view goes back to the cell it showed before the restore.
                if (isZxn())
                    clock->advance (1000);
                dev().selectCell (from, false);
            }
            else if (! isZxn())
            {
                // The B1on was selected on each restored cell; the ZxN pedal stays where it was.
                endsOn = 5;
            }
            break;
        }

        if (! isZxn())
            drainClassicQueue();
        ASSERT_FALSE (HasFatalFailure());

        ASSERT_TRUE (kz::test::waitUntil ([this, endsOn] { return pedal->getCurrentCell() == endsOn; }, 5000));
        if (isZxn() && operation != Operation::restoreThenFootswitch)
        {
            ASSERT_TRUE (kz::test::waitUntil ([this, endsOn] { return device->getCurrentCell() == endsOn; }, 5000));
        }
        settle (200);

        // The player steps on to another patch: the pedal leaves the one the operation ended on.
        if (isZxn())
        {
            clock->advance (1000);
            actions->pressFootswitch (elsewhere);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == elsewhere; }, 5000));
        }
        else
        {
            pedal->pressCell (elsewhere);
        }
        settle (200);

        for (int cell = 0; cell < cellsChecked; ++cell)
        {
            SCOPED_TRACE ("cell " + std::to_string (cell));
            const auto& expected = old[(size_t)source[(size_t)cell]];
            EXPECT_EQ (pedalImage (cell), expected)
                << "the pedal holds old patch "
                << std::distance (old.begin(), std::find (old.begin(), old.end(), pedalImage (cell))) << ", not "
                << source[(size_t)cell];
            EXPECT_EQ (copyOf (cell), pedalImage (cell)) << "the program's copy";
            if (isZxn())
            {
                EXPECT_EQ (bytesOf (device->getKnownStoredImage (cell)), pedalImage (cell)) << "the program's record";
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (
        ModelsSavingAndOperations, PatchesKeptOnce,
        ::testing::Combine (::testing::Values (Model::g3n, Model::b1on), ::testing::Bool(),
                            ::testing::Values (Operation::moveUp, Operation::moveDown, Operation::swap,
                                               Operation::paste, Operation::restore, Operation::restoreThenFootswitch)),
        caseName);

    // The player steps on to another patch while a move on a pedal that saves on leaving is still writing: the
    // move ends with each patch once, the pedal and the program on the patch the player chose, and stepping on
    // from there stores nothing wrong.
    class MoveWithAPressOnThePedal : public ZxnLiveFixture
    {
    protected:
        void stepOnTo (int cell)
        {
            clock->advance (1000);
            actions->pressFootswitch (cell);
            ASSERT_TRUE (kz::test::waitUntil ([this, cell] { return device->getCurrentCell() == cell; }, 5000));
            settle (200);
        }

        Bytes copyOf (int cell)
        {
            const juce::ScopedLock sl (device->getLock());
            return bytesOf (device->getCellData (cell));
        }

        // The player presses "pressed" at the move's first write, and the pedal misses the load that follows the
        // move's last write. The counters live in the test, which outlives the callback.
        void pressAtFirstWriteAndMissTheLoadAfter (int pressed, int moveWrites, std::atomic<int>& writes,
                                                   std::atomic<bool>& inside)
        {
            pedal->setCellWrittenCallback (
                [this, pressed, moveWrites, &writes, &inside] (int)
                {
                    if (inside.exchange (true))
                        return;
                    const int n = ++writes;
                    if (n == 1)
                        actions->pressFootswitch (pressed);
                    else if (n == moveWrites + 1)
                        protocol->failNextLoad (true);
                    inside = false;
                });
        }

        // Opens the pedal on the given cell, lets it store its edit buffer on leaving from then on, and keeps what
        // the checked cells hold before the move.
        void startOn (int cell)
        {
            open();
            ASSERT_FALSE (HasFatalFailure());
            stepOnTo (cell);
            ASSERT_FALSE (HasFatalFailure());
            pedal->setStoreEditBufferOnLeave (true);
            for (int c = 0; c < cellsChecked; ++c)
                old.push_back (pedalImage (c));
        }

        // Moves the current patch to "to" as a drop on its row does and waits for the move to end; the pedal's
        // writes are then no longer watched.
        void moveTo (int to)
        {
            const auto runs = runner->runs.size();
            device->insertCellToCurrentCellPos (to);
            ASSERT_EQ (runner->runs.size(), runs + 1);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
            pedal->setCellWrittenCallback (nullptr);
        }

        // Runs an operation that exchanges the current patch at "from" with the one at "to", the player pressing the
        // footswitch of "pressed" at its first write: the program follows the pedal there, where the chosen patch
        // plays as stored. Once the player steps on to "later", each patch is once in the pedal's memory, the two
        // exchanged, and the program's copies and record say the same.
        void exchangeWithAPressAtTheFirstWrite (int from, int to, int pressed, int later,
                                                const std::function<void()>& operation)
        {
            std::atomic<bool> stepped{ false };
            pedal->setCellWrittenCallback (
                [this, pressed, &stepped] (int)
                {
                    if (! stepped.exchange (true))
                        actions->pressFootswitch (pressed);
                });

            operation();
            pedal->setCellWrittenCallback (nullptr);
            ASSERT_FALSE (HasFatalFailure());
            ASSERT_TRUE (stepped.load());

            EXPECT_TRUE (kz::test::waitUntil ([this, pressed] { return device->getCurrentCell() == pressed; }, 5000))
                << "the program follows the pedal to the patch the player chose";
            settle (200);
            EXPECT_EQ (pedal->getCurrentCell(), pressed);
            EXPECT_EQ (bytesOf (pedal->getEditBuffer()), old[(size_t)pressed]) << "the chosen patch plays as stored";

            stepOnTo (later);
            ASSERT_FALSE (HasFatalFailure());

            std::vector<Bytes> expected = old;
            std::swap (expected[(size_t)from], expected[(size_t)to]);
            expectEachCellHolds (expected, true);
        }

        // Expects each checked cell of the pedal's memory to hold the expected old patch and, with copies, the
        // program's copy and record of it to be the same.
        void expectEachCellHolds (const std::vector<Bytes>& expected, bool withCopies)
        {
            for (int cell = 0; cell < cellsChecked; ++cell)
            {
                SCOPED_TRACE ("cell " + std::to_string (cell));
                EXPECT_EQ (pedalImage (cell), expected[(size_t)cell])
                    << "the pedal holds old patch "
                    << std::distance (old.begin(), std::find (old.begin(), old.end(), pedalImage (cell)));
                if (withCopies)
                {
                    EXPECT_EQ (copyOf (cell), pedalImage (cell)) << "the program's copy";
                    EXPECT_EQ (bytesOf (device->getKnownStoredImage (cell)), pedalImage (cell))
                        << "the program's record";
                }
            }
        }

        std::vector<Bytes> old;
    };

    TEST_F (MoveWithAPressOnThePedal, KeepsEveryPatchOnceAndFollowsThePress)
    {
        constexpr int from = 2, to = 1, pressed = 0, later = 8;
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // At the move's first write, before the pedal answers it. A move onto the next row exchanges the two.
        exchangeWithAPressAtTheFirstWrite (from, to, pressed, later,
                                           [this]
                                           {
                                               moveTo (to);
                                               EXPECT_EQ (device->getLastMoveError(), "");
                                           });
    }

    // Two presses while the move writes: the player steps on to a patch the move has still to rewrite, then on
    // again once it has, to a patch outside the move or back to the moving patch's old position. Leaving the
    // first, the pedal stores its edit buffer, which holds the patch as it was before the move rewrote the
    // position: every patch must still be once in the pedal's memory.
    class MoveWithTwoPressesOnThePedal : public MoveWithAPressOnThePedal, public ::testing::WithParamInterface<int>
    {
    };

    TEST_P (MoveWithTwoPressesOnThePedal, KeepsEveryPatchOnce)
    {
        constexpr int from = 2, to = 8, first = 5;
        const int second = GetParam();
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // The first press at the move's first write; the second at the write that follows the rewrite of the
        // patch the first press chose.
        std::atomic<int> presses{ 0 };
        std::atomic<bool> firstRewritten{ false };
        pedal->setCellWrittenCallback (
            [&] (int cell)
            {
                if (presses.load() == 0)
                {
                    presses = 1;
                    actions->pressFootswitch (first);
                }
                else if (presses.load() == 1 && firstRewritten.load())
                {
                    presses = 2;
                    actions->pressFootswitch (second);
                }
                else if (cell == first)
                {
                    firstRewritten = true;
                }
            });

        moveTo (to);
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_EQ (presses.load(), 2);
        EXPECT_EQ (device->getLastMoveError(), "");
        settle (200);

        stepOnTo (9);
        ASSERT_FALSE (HasFatalFailure());

        // The patch at "from" goes to "to"; the ones between move up by one.
        std::vector<Bytes> expected = old;
        std::rotate (expected.begin() + from, expected.begin() + from + 1, expected.begin() + to + 1);
        expectEachCellHolds (expected, true);
    }

    // The player steps on to a patch outside the move while it writes, renames it on the pedal and steps on
    // again: the pedal saves the renamed patch on leaving it. The move writes that patch no more; the program
    // takes what the pedal saved there, and every patch the move shifted is where the move put it.
    TEST_F (MoveWithAPressOnThePedal, KeepsWhatThePlayerSavedOutsideTheMove)
    {
        constexpr int from = 2, to = 8, first = 9, second = 0;
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // The first press at the move's first write, the rename and the second press at its third.
        std::atomic<int> presses{ 0 }, writes{ 0 };
        std::atomic<bool> inside{ false };
        Bytes renamed, savedByPedal;
        pedal->setCellWrittenCallback (
            [&] (int)
            {
                if (inside.exchange (true))
                    return;
                const int n = ++writes;
                if (n == 1)
                {
                    presses = 1;
                    actions->pressFootswitch (first);
                }
                else if (n == 3)
                {
                    presses = 2;
                    actions->rename ("Played");
                    renamed = bytesOf (pedal->getEditBuffer());
                    actions->pressFootswitch (second);
                    savedByPedal = bytesOf (pedal->getCellImage (first));
                }
                inside = false;
            });

        moveTo (to);
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_EQ (presses.load(), 2);
        EXPECT_EQ (device->getLastMoveError(), "");
        ASSERT_NE (renamed, old[(size_t)first]);
        ASSERT_EQ (savedByPedal, renamed) << "the pedal saved the renamed patch on leaving it";
        settle (200);
        stepOnTo (5);
        ASSERT_FALSE (HasFatalFailure());

        // The patch at "from" goes to "to"; the ones between move up by one; "first" holds the rename.
        std::vector<Bytes> expected = old;
        std::rotate (expected.begin() + from, expected.begin() + from + 1, expected.begin() + to + 1);
        expected[(size_t)first] = renamed;
        expectEachCellHolds (expected, true);
    }

    // The player steps on to a patch outside the move just before the move's closing load of the edit buffer
    // reaches the pedal, and on again at once: the pedal stores that load, the patch now at the moving patch's old
    // position, into the patch it leaves. That is nothing the player kept: the patch is written again, so that
    // each patch is once in the pedal's memory. The first step is reported over a slow link, so that the program
    // learns of it only once the load has gone out.
    TEST_F (MoveWithAPressOnThePedal, WritesOverTheMovesLoadStoredOutsideIt)
    {
        // "first" is in the bank of "from": its report is the program change alone.
        constexpr int from = 2, to = 8, first = 1, second = 0;
        constexpr int moveWrites = 2 * (to - from);
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // The first step at the exchanges' last write, before the load that follows it, reported just before the
        // pedal answers that load; the second at the write after that load, once the pedal holds the load in the
        // edit buffer of the first patch.
        std::atomic<int> writes{ 0 };
        std::atomic<bool> inside{ false };
        Bytes storedOnLeaving;
        pedal->setCellWrittenCallback (
            [&] (int)
            {
                if (inside.exchange (true))
                    return;
                const int n = ++writes;
                if (n == moveWrites)
                {
                    pedal->setCurrentCell (first);
                    protocol->setMessageBeforeReply (0x28, { 0xC0, (uint8_t)first });
                }
                else if (n == moveWrites + 1)
                {
                    protocol->setMessageBeforeReply (0x28, {});
                    actions->pressFootswitch (second);
                    storedOnLeaving = bytesOf (pedal->getCellImage (first));
                }
                inside = false;
            });

        moveTo (to);
        ASSERT_FALSE (HasFatalFailure());
        EXPECT_EQ (device->getLastMoveError(), "");
        ASSERT_EQ (storedOnLeaving, old[(size_t)from + 1]) << "the pedal stored the move's load on leaving";
        EXPECT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == second; }, 5000));
        settle (200);
        stepOnTo (5);
        ASSERT_FALSE (HasFatalFailure());

        std::vector<Bytes> expected = old;
        std::rotate (expected.begin() + from, expected.begin() + from + 1, expected.begin() + to + 1);
        expectEachCellHolds (expected, true);
    }

    // The player steps on to another patch while the move writes, and the pedal then misses the load meant to
    // give its edit buffer that patch again (it neither takes nor answers it, and counts as lost). The edit
    // buffer of the patch the player is on must still hold that patch as stored, never one the move wrote
    // elsewhere, nor what a row the move rewrote after the press held before: stepping on, the pedal stores it
    // back into the patch it leaves.
    // closedOnLoss: the program closes the link as soon as it gives the pedal up, before the move has ended; else
    // the link stays as it is.
    struct MissedLoadCase
    {
        const char* name;
        int from, to, pressed;
        bool closedOnLoss;
    };

    void PrintTo (const MissedLoadCase& c, std::ostream* out) { *out << c.name; }

    /** Closes its device as soon as it is lost, as the program's manager does. */
    class ClosingOnLossManager : public RecordingManager
    {
    public:
        void onDeviceLost() override
        {
            RecordingManager::onDeviceLost();
            if (currentDevice != nullptr)
                currentDevice->close();
        }
    };

    class MoveWithAPressAndAMissedLoad : public MoveWithAPressOnThePedal,
                                         public ::testing::WithParamInterface<MissedLoadCase>
    {
    };

    TEST_P (MoveWithAPressAndAMissedLoad, LeavesTheChosenPatchInTheEditBuffer)
    {
        const auto [name, from, to, pressed, closedOnLoss] = GetParam();
        constexpr int later = 8;
        const int moveWrites = 2 * (from - to);
        if (closedOnLoss)
            manager = std::make_shared<ClosingOnLossManager>();
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // The press at the move's first write; the next load is missed once the move has written the moving
        // patch's old position again for the press (its write after the exchanges).
        std::atomic<int> writes{ 0 };
        std::atomic<bool> inside{ false };
        pressAtFirstWriteAndMissTheLoadAfter (pressed, moveWrites, writes, inside);

        moveTo (to);
        ASSERT_FALSE (HasFatalFailure());
        settle (200);
        ASSERT_GT (writes.load(), moveWrites) << "the press was followed";
        ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal missed a load";
        ASSERT_EQ (pedal->getCurrentCell(), pressed);

        // The patch at "from" goes to "to"; the ones between move down by one.
        std::vector<Bytes> expected = old;
        std::rotate (expected.begin() + to, expected.begin() + from, expected.begin() + from + 1);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), expected[(size_t)pressed])
            << "the edit buffer holds old patch "
            << std::distance (old.begin(), std::find (old.begin(), old.end(), bytesOf (pedal->getEditBuffer())));

        // The player steps on, on the pedal the program has given up.
        actions->pressFootswitch (later);
        expectEachCellHolds (expected, false);
    }

    INSTANTIATE_TEST_SUITE_P (PressedOn, MoveWithAPressAndAMissedLoad,
                              ::testing::Values (MissedLoadCase{ "APatchOutsideTheMove", 2, 1, 0, false },
                                                 MissedLoadCase{ "ARowTheMoveRewritesLater", 6, 2, 4, false },
                                                 MissedLoadCase{ "ARowTheMoveRewritesLaterWithTheLinkClosed", 6, 2, 4,
                                                                 true }),
                              [] (const ::testing::TestParamInfo<MissedLoadCase>& info)
                              { return std::string (info.param.name); });

    // As above, with the press on a row the move rewrites later, but the player steps on again while the program
    // still waits for the load the pedal missed. Leaving the row, the pedal stores its edit buffer there, which
    // holds the patch the row had before the move: that patch is then twice in its memory and the one the move
    // wrote there nowhere. The program counts the pedal as lost; opened again, the row gets the move's patch back
    // and the program's copies are what the pedal holds. A row the player changed on the pedal before stepping on
    // holds the player's own patch: it is not written over, and the user is told the move's patch may be missing.
    class MoveCutShortBySecondPress : public MoveWithAPressOnThePedal
    {
    protected:
        void SetUp() override
        {
            MoveWithAPressOnThePedal::SetUp();
            application = std::make_unique<kz::test::TestApplication>();
            application->initialise();
            cmn::MessageBoxPresenter::set (boxes);
        }

        void TearDown() override
        {
            MoveWithAPressOnThePedal::TearDown();
            cmn::MessageBoxPresenter::set (nullptr);
            device.reset();
            application.reset();
        }

        /** Launches the program's restore of the records, then waits for it to end unless told not to. */
        void startRestore (const std::vector<std::shared_ptr<PlimPresetInfo>>& records, bool waitForTheEnd = true)
        {
            const auto runs = runner->runs.size();
            PlimRestoreBackupThread::launch (
                std::make_shared<PlimRestoreBackupThread> (device, records, cmn::FileURL(), nullptr));
            ASSERT_EQ (runner->runs.size(), runs + 1);
            if (waitForTheEnd)
            {
                ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
            }
        }

        // The same pedal opened again by a new device, as the program does once it finds the pedal again.
        void reopen()
        {
            device->close();
            device = createZxNModel (manager.get(), ZxnModel::byId ("zg3n").subType, "Test Pedal");
            device->setPortSystem (ports);
            device->setClock (clock);
            manager->makeCurrent (device);

            const auto opened = manager->opened.size();
            const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
            const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);
            ASSERT_EQ (device->open (out, in, false), "");
            ASSERT_TRUE (kz::test::waitUntil ([&] { return manager->opened.size() > opened; }, 60000));
            ASSERT_EQ (manager->opened.back().error, "");
            device->stopTimer();
            device->activate();
            device->getLoadDamper().stop();
            settle (200);
        }

        // The boxes that say a patch may be missing from the pedal.
        juce::StringArray toldMissing() const
        {
            juce::StringArray told;
            for (auto& text : boxes->texts())
                if (text.contains ("may be missing"))
                    told.add (text);
            return told;
        }

        static constexpr int from = 6, to = 2, pressed = 4, second = 8;

        // The move of "from" to "to" on a pedal opened on "from": the player presses "pressed" at its first write,
        // the pedal misses the load that follows the press, and the player steps on to "second" while the program
        // waits for its answer (having turned a knob of "pressed" first when changedOnPedal). The program counts the
        // pedal as lost; "pressed" holds what the pedal's edit buffer held as the player left it (leftBehind).
        void cutTheMoveShort (bool changedOnPedal)
        {
            const int moveWrites = 2 * (from - to);
            manager = std::make_shared<ClosingOnLossManager>();
            startOn (from);
            ASSERT_FALSE (HasFatalFailure());

            pressAtFirstWriteAndMissTheLoadAfter (pressed, moveWrites, writes, inside);

            device->insertCellToCurrentCellPos (to);
            // The second press once the pedal has missed the load, while the program waits for the answer.
            ASSERT_TRUE (kz::test::waitUntil ([this] { return protocol->getFailedLoads() == 1; }, 30000));
            if (changedOnPedal)
            {
                ZxnPatchImage image;
                ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
                actions->turnKnob (0, 2, image.units[0].params[0] + 1);
            }
            leftBehind = bytesOf (pedal->getEditBuffer());
            actions->pressFootswitch (second);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
            pedal->setCellWrittenCallback (nullptr);
            settle (200);
            ASSERT_EQ (pedal->getCurrentCell(), second);
            ASSERT_NE (device->getFailures(), 0) << "the program counted the pedal as lost";

            expected = old;
            std::rotate (expected.begin() + to, expected.begin() + from, expected.begin() + from + 1);
            ASSERT_EQ (pedalImage (pressed), leftBehind) << "the pedal stored its edit buffer on leaving";
            ASSERT_NE (pedalImage (pressed), expected[(size_t)pressed]);
        }

        // What the pedal's memory holds once the move is done, and what the player left in "pressed".
        std::vector<Bytes> expected;
        Bytes leftBehind;
        // The move's writes so far, and whether the pedal's callback runs (a press inside it writes too).
        std::atomic<int> writes{ 0 };
        std::atomic<bool> inside{ false };

        // The cell the pedal was left on is kept in the settings: each run starts from fresh ones.
        kz::test::ScopedConfigHome configHome;
        std::unique_ptr<kz::test::TestApplication> application;
        std::shared_ptr<files_test::CapturingBoxes> boxes = std::make_shared<files_test::CapturingBoxes>();
    };

    class MoveWithASecondPressWhileALoadWaits : public MoveCutShortBySecondPress,
                                                public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (MoveWithASecondPressWhileALoadWaits, PutsBackWhatThePedalStoredOverOnceOpenedAgain)
    {
        const bool changedOnPedal = GetParam();
        cutTheMoveShort (changedOnPedal);
        ASSERT_FALSE (HasFatalFailure());

        reopen();
        ASSERT_FALSE (HasFatalFailure());

        if (! changedOnPedal)
        {
            expectEachCellHolds (expected, true);
            EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
            return;
        }

        // The player's turn stays where the pedal stored it; the patch the move wrote there is named.
        EXPECT_EQ (pedalImage (pressed), leftBehind);
        for (int cell = 0; cell < cellsChecked; ++cell)
            EXPECT_EQ (copyOf (cell), pedalImage (cell)) << "cell " << cell;
        ZxNPatchData meant (device.get());
        meant.setRawData (std::make_shared<PlimRawPresetData> (expected[(size_t)pressed].data(),
                                                               (int)expected[(size_t)pressed].size()));
        ASSERT_EQ (toldMissing().size(), 1) << boxes->texts().joinIntoString ("\n");
        const auto told = toldMissing()[0];
        EXPECT_TRUE (told.contains ("Patch \"" + meant.getName().trim() + "\" (" + device->getCellLabel (pressed) +
                                    ") may be missing from the pedal now."))
            << told;
    }

    INSTANTIATE_TEST_SUITE_P (PlayerOnThePedal, MoveWithASecondPressWhileALoadWaits, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "ChangedTheRow" : "LeftTheRowAsItWas"; });

    // As above, with the player back on the row the pedal stored over before it is opened again; the player steps
    // off it once more just as the program writes the move's patch there again, before it takes the pedal back to
    // its memory. The pedal stores its edit buffer, the old copy, over the row again: the row is written once more,
    // and the pedal's memory and the program's copies end as the move means them.
    using MoveCutShortThenAPressAsThePedalIsOpened = MoveCutShortBySecondPress;

    TEST_F (MoveCutShortThenAPressAsThePedalIsOpened, WritesTheRowAgainWhenThePedalStoresOverItOnceMore)
    {
        constexpr int third = 9;
        cutTheMoveShort (false);
        ASSERT_FALSE (HasFatalFailure());

        // The program has closed the lost pedal: it follows nothing until the pedal is opened again.
        actions->pressFootswitch (pressed);
        settle (200);
        ASSERT_EQ (bytesOf (pedal->getEditBuffer()), leftBehind);

        std::atomic<bool> steppedOff{ false };
        pedal->setCellWrittenCallback (
            [&] (int cell)
            {
                if (cell == pressed && ! steppedOff.exchange (true))
                    actions->pressFootswitch (third);
            });
        reopen();
        pedal->setCellWrittenCallback (nullptr);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (steppedOff.load()) << "the row was not written again";
        settle (200);

        expectEachCellHolds (expected, true);
        EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
    }

    // The pedal takes the store that finishes the move's first exchange (the displaced patch into the moving
    // patch's old position) but its answer is lost: the program counts it as lost, with the exchange done on the
    // pedal, each patch once. Opened again, that is what the pedal keeps, and the program neither tells the moving
    // patch missing nor writes it over the displaced one; also when the displaced patch is in another row too
    // (param), which would make it look like an old copy the pedal stored on leaving.
    class MoveCutByALostAnswer : public MoveCutShortBySecondPress, public ::testing::WithParamInterface<bool>
    {
    };

    TEST_P (MoveCutByALostAnswer, KeepsTheExchangeThePedalFinishedOnceOpenedAgain)
    {
        const bool displacedTwice = GetParam();
        manager = std::make_shared<ClosingOnLossManager>();
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());
        if (displacedTwice)
        {
            std::shared_ptr<PlimRawPresetData> copy;
            {
                const juce::ScopedLock sl (device->getLock());
                copy = device->getCellData (to)->copy();
            }
            ASSERT_EQ (device->storePatchAt (elsewhere, copy), "");
            settle (200);
            old[(size_t)elsewhere] = pedalImage (elsewhere);
            ASSERT_EQ (old[(size_t)elsewhere], old[(size_t)to]);
        }

        // The second write is the exchange's last; its answer is dropped once the pedal has stored it.
        pedal->setCellWrittenCallback (
            [this] (int)
            {
                if (++writes == 2)
                    protocol->replaceReplies (0x45, {}, 1);
            });
        device->insertCellToCurrentCellPos (to);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        pedal->setCellWrittenCallback (nullptr);
        settle (200);
        ASSERT_NE (device->getFailures(), 0) << "the program counted the pedal as lost";

        expected = old;
        std::swap (expected[(size_t)to], expected[(size_t)from]);
        for (int cell = 0; cell < cellsChecked; ++cell)
            ASSERT_EQ (pedalImage (cell), expected[(size_t)cell]) << "the pedal finished the exchange, cell " << cell;

        reopen();
        ASSERT_FALSE (HasFatalFailure());
        expectEachCellHolds (expected, true);
        for (auto& text : boxes->texts())
            EXPECT_FALSE (text.contains ("stored other patches over")) << text;
    }

    INSTANTIATE_TEST_SUITE_P (DisplacedPatch, MoveCutByALostAnswer, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "AlsoInAnotherRow" : "InOneRow"; });

    // A backup restore loads each patch it writes into the edit buffer of the patch the pedal is on. The pedal misses
    // the load of the second patch, and the player steps on while the program waits for its answer: the pedal stores
    // its edit buffer, the first restored patch, over the patch it leaves. The program counts the pedal as lost;
    // opened again, that patch is put back, and the program's copies are what the pedal holds.
    using RestoreCutShortByAPress = MoveCutShortBySecondPress;

    TEST_F (RestoreCutShortByAPress, PutsBackThePatchThePedalStoredOverOnceOpenedAgain)
    {
        constexpr int shown = 3, restored = 2, source = 7, secondRestored = 5, secondSource = 1;
        manager = std::make_shared<ClosingOnLossManager>();
        startOn (shown);
        ASSERT_FALSE (HasFatalFailure());

        const auto records =
            backupRecords (*device, { { restored, source }, { secondRestored, secondSource } }, old);

        // The load after the first restored patch is stored is missed.
        pedal->setCellWrittenCallback (
            [this] (int)
            {
                if (++writes == 1)
                    protocol->failNextLoad (true);
            });
        ASSERT_NO_FATAL_FAILURE (startRestore (records, false));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return protocol->getFailedLoads() == 1; }, 30000));
        actions->pressFootswitch (second);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        pedal->setCellWrittenCallback (nullptr);
        settle (200);
        ASSERT_NE (device->getFailures(), 0) << "the program counted the pedal as lost";

        expected = old;
        expected[(size_t)restored] = old[(size_t)source];
        ASSERT_EQ (pedalImage (restored), expected[(size_t)restored]);
        ASSERT_EQ (pedalImage (shown), old[(size_t)source]) << "the pedal stored its edit buffer on leaving";

        reopen();
        ASSERT_FALSE (HasFatalFailure());
        expectEachCellHolds (expected, true);
    }


    // As above, but the pedal answers everything: the player steps on at the restore's first store, which the
    // program does not follow while the restore runs. Leaving the patch it showed, the pedal stores the restored
    // patch in its edit buffer there, and it then plays what the restore loads next in place of the patch chosen.
    // Once the restore ends, the patch left is put back, the chosen one plays as stored, and stepping on from it
    // keeps it.
    TEST_F (RestoreCutShortByAPress, PutsBackThePatchLeftWhenThePedalAnswers)
    {
        constexpr int shown = 3, restored = 2, source = 7, secondRestored = 5, secondSource = 1, later = 9;
        startOn (shown);
        ASSERT_FALSE (HasFatalFailure());

        const auto records =
            backupRecords (*device, { { restored, source }, { secondRestored, secondSource } }, old);

        pedal->setCellWrittenCallback (
            [this] (int)
            {
                if (++writes == 1)
                    actions->pressFootswitch (second);
            });
        ASSERT_NO_FATAL_FAILURE (startRestore (records));
        pedal->setCellWrittenCallback (nullptr);
        settle (500);
        ASSERT_EQ (device->getFailures(), 0);
        EXPECT_EQ (pedal->getCurrentCell(), second);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), old[(size_t)second]) << "the chosen patch plays as stored";

        expected = old;
        expected[(size_t)restored] = old[(size_t)source];
        expected[(size_t)secondRestored] = old[(size_t)secondSource];
        clock->advance (1000);
        actions->pressFootswitch (later);
        settle (500);
        expectEachCellHolds (expected, true);
        EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
    }

    // As above, but the player steps on twice: at the restore's first store and again at its second, to another
    // patch or back to the one shown (param: where). Leaving the patch chosen first, the pedal stores there what the
    // restore loaded into its edit buffer meanwhile; back on the shown patch, it plays what it stored there on
    // leaving. Once the restore ends, every patch left is put back, and the one the player is on plays as stored.
    class RestoreWithTwoPresses : public MoveCutShortBySecondPress, public ::testing::WithParamInterface<int>
    {
    };

    TEST_P (RestoreWithTwoPresses, PutsBackEveryPatchLeft)
    {
        constexpr int shown = 3, restored = 2, source = 7, secondRestored = 5, secondSource = 1;
        const int last = GetParam();
        startOn (shown);
        ASSERT_FALSE (HasFatalFailure());

        const auto records = backupRecords (*device, { { restored, source }, { secondRestored, secondSource } }, old);

        pedal->setCellWrittenCallback (
            [this, last] (int cell)
            {
                // Only the restore's own stores: the pedal storing its edit buffer on leaving calls back too.
                if (cell == restored)
                    actions->pressFootswitch (second);
                else if (cell == secondRestored)
                    actions->pressFootswitch (last);
            });
        ASSERT_NO_FATAL_FAILURE (startRestore (records));
        pedal->setCellWrittenCallback (nullptr);
        settle (500);
        ASSERT_EQ (device->getFailures(), 0);
        EXPECT_EQ (pedal->getCurrentCell(), last);
        EXPECT_EQ (bytesOf (pedal->getEditBuffer()), old[(size_t)last]) << "the chosen patch plays as stored";

        expected = old;
        expected[(size_t)restored] = old[(size_t)source];
        expected[(size_t)secondRestored] = old[(size_t)secondSource];
        clock->advance (1000);
        actions->pressFootswitch (9);
        settle (500);
        expectEachCellHolds (expected, true);
        EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
    }

    INSTANTIATE_TEST_SUITE_P (SteppingOnTo, RestoreWithTwoPresses, ::testing::Values (4, 3),
                              [] (const ::testing::TestParamInfo<int>& info) {
                                  return info.param == 3 ? std::string ("TheShownPatch") : std::string ("AnotherPatch");
                              });

    // The user gives up an edit of the patch the pedal is on and the pedal misses the load that puts the stored patch
    // back; while the program waits for its answer, the player steps on. Leaving the patch, the pedal stores its edit
    // buffer there, with the changes given up. The program counts the pedal as lost; opened again, the patch as
    // stored is written back, and the program's copies are what the pedal holds; also when a knob turned on the
    // pedal is among the changes given up (param).
    class ReturnMissedAsThePlayerStepsOn : public MoveCutShortBySecondPress, public ::testing::WithParamInterface<bool>
    {
    protected:
        static constexpr int edited = 0, next = 3;

        // Renames the patch the pedal is on in the window (and turns a knob of it on the pedal with the param), then
        // gives the changes up: the pedal misses the load of the patch as stored, and the player steps on to "next"
        // while the program waits for its answer.
        void missTheReturnAsThePlayerStepsOn()
        {
            editOnThePedal();
            ASSERT_FALSE (HasFatalFailure());

            protocol->failNextLoad (true);
            std::thread foot (
                [this]
                {
                    juce::Thread::sleep (400);
                    actions->pressFootswitch (next);
                });
            device->loadPresetToEditBuffer (true, device->getStoredCellImage (edited));
            foot.join();
            settle (500);
            ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal missed the load";
            ASSERT_EQ (pedal->getCurrentCell(), next);
            ASSERT_NE (device->getFailures(), 0) << "the program counted the pedal as lost";
            ASSERT_NE (pedalImage (edited), old[(size_t)edited]) << "the pedal kept the changes given up on leaving";
        }

        // Opens the pedal on "edited" and changes that patch: renamed in the window (and a knob of it turned on the
        // pedal with the param).
        void editOnThePedal()
        {
            manager = std::make_shared<ClosingOnLossManager>();
            startOn (edited);
            ASSERT_FALSE (HasFatalFailure());
            device->setPresetName (edited, "EDITED");
            device->loadPresetToEditBuffer (true, nullptr);
            settle (300);
            if (GetParam())
            {
                ZxnPatchImage image;
                ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
                actions->turnKnob (0, 2, image.units[0].params[0] + 2);
                ASSERT_TRUE (
                    kz::test::waitUntil ([this] { return copyOf (edited) == bytesOf (pedal->getEditBuffer()); }, 5000))
                    << "the program took the turn";
            }
            clock->advance (1000);
        }
    };

    INSTANTIATE_TEST_SUITE_P (GivenUp, ReturnMissedAsThePlayerStepsOn, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "AlsoAPedalKnob" : "AWindowEdit"; });

    TEST_P (ReturnMissedAsThePlayerStepsOn, PutsThePatchBackAsStoredOnceOpenedAgain)
    {
        missTheReturnAsThePlayerStepsOn();
        ASSERT_FALSE (HasFatalFailure());

        reopen();
        ASSERT_FALSE (HasFatalFailure());
        expectEachCellHolds (old, true);
        EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
    }

    // As above, but before the pedal is opened again the player goes back to the patch, changes it on the pedal and
    // stores it with the pedal's own store: that patch is the player's, not the changes given up. Opened again, the
    // program keeps it and tells the user the patch as it was stored may be missing.
    TEST_P (ReturnMissedAsThePlayerStepsOn, KeepsAPatchThePlayerStoredThereBeforeItIsOpenedAgain)
    {
        missTheReturnAsThePlayerStepsOn();
        ASSERT_FALSE (HasFatalFailure());

        // The program has closed the lost pedal; the player keeps playing it.
        actions->pressFootswitch (edited);
        ZxnPatchImage image;
        ASSERT_TRUE (image.decode (bytesOf (pedal->getEditBuffer())));
        actions->turnKnob (0, 2, image.units[0].params[0] + 3);
        actions->storeEditBuffer();
        const auto playersOwn = pedalImage (edited);
        ASSERT_NE (playersOwn, old[(size_t)edited]);
        actions->pressFootswitch (next);
        settle (200);

        reopen();
        ASSERT_FALSE (HasFatalFailure());
        auto expected = old;
        expected[(size_t)edited] = playersOwn;
        expectEachCellHolds (expected, true);
        ZxNPatchData meant (device.get());
        meant.setRawData (kz::test::rawOf (old[(size_t)edited]));
        ASSERT_EQ (toldMissing().size(), 1) << boxes->texts().joinIntoString ("\n");
        EXPECT_TRUE (toldMissing()[0].contains ("Patch \"" + meant.getName().trim() + "\" (" +
                                                device->getCellLabel (edited) + ") may be missing from the pedal now."))
            << toldMissing()[0];
    }

    // As above, but the player does not step on: the pedal misses the selection of the patch that the program sends
    // after the missed load as well, and still plays the changes given up when the program takes it to the patch the
    // user chose next. Leaving the patch, it stores them there; opened again, the patch as stored is written back.
    using ReturnAndItsSelectionMissed = ReturnMissedAsThePlayerStepsOn;

    INSTANTIATE_TEST_SUITE_P (GivenUp, ReturnAndItsSelectionMissed, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "AlsoAPedalKnob" : "AWindowEdit"; });

    TEST_P (ReturnAndItsSelectionMissed, PutsThePatchBackAsStoredOnceOpenedAgain)
    {
        editOnThePedal();
        ASSERT_FALSE (HasFatalFailure());

        protocol->failNextLoad (true);
        pedal->ignoreNextSelection();
        device->loadPresetToEditBuffer (true, device->getStoredCellImage (edited));
        device->selectCell (next, true);
        settle (500);
        ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal missed the load";
        ASSERT_EQ (pedal->getIgnoredSelections(), 1) << "the pedal missed the selection sent after it";
        ASSERT_EQ (pedal->getCurrentCell(), next);
        ASSERT_NE (device->getFailures(), 0) << "the program counted the pedal as lost";
        ASSERT_NE (pedalImage (edited), old[(size_t)edited]) << "the pedal kept the changes given up on leaving";

        reopen();
        ASSERT_FALSE (HasFatalFailure());
        expectEachCellHolds (old, true);
        EXPECT_TRUE (toldMissing().isEmpty()) << toldMissing().joinIntoString ("\n");
    }

    // The player steps on to a row the move rewrites later while the move writes, then, once the move has written
    // its old position again for the press, on to a third row just before the pedal refuses the load meant to give
    // the first row's edit buffer what the move wrote there. The pedal is where the player went last: it is not taken
    // back to the first row, and no patch is loaded into the edit buffer of a row it is not meant for. Stepping on,
    // every patch is once in the pedal's memory and the program's copies are the same.
    TEST_F (MoveWithAPressOnThePedal, ARefusedLoadAfterASecondPressLeavesThePedalWhereThePlayerWent)
    {
        constexpr int from = 6, to = 2, pressed = 4, second = 8, later = 9;
        const int moveWrites = 2 * (from - to);
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        std::atomic<int> writes{ 0 };
        std::atomic<bool> inside{ false };
        pedal->setCellWrittenCallback (
            [&, moveWrites] (int)
            {
                if (inside.exchange (true))
                    return;
                const int n = ++writes;
                if (n == 1)
                    actions->pressFootswitch (pressed);
                else if (n == moveWrites + 1)
                {
                    protocol->failNextLoad (false);
                    actions->pressFootswitch (second);
                }
                inside = false;
            });

        moveTo (to);
        ASSERT_FALSE (HasFatalFailure());
        settle (200);
        ASSERT_GT (writes.load(), moveWrites) << "the press was followed";
        ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal refused a load";
        EXPECT_EQ (pedal->getCurrentCell(), second) << "the pedal was taken away from the row the player chose";
        EXPECT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == pedal->getCurrentCell(); },
                                          5000))
            << "the program is not on the patch the pedal is on";

        stepOnTo (later);
        ASSERT_FALSE (HasFatalFailure());
        std::vector<Bytes> expected = old;
        std::rotate (expected.begin() + to, expected.begin() + from, expected.begin() + from + 1);
        expectEachCellHolds (expected, true);
    }

    // The pedal misses (neither takes nor answers, and counts as lost) or refuses the load that ends a move or an
    // exchange, the one meant to give its edit buffer the patch now at the position it is on. The edit buffer still
    // holds the patch that position had: leaving it, a pedal that saves on leaving must not keep that patch there.
    using FailedClosingLoadCase = std::tuple<Operation, bool>;

    class OperationWithAFailedClosingLoad : public MoveWithAPressOnThePedal,
                                            public ::testing::WithParamInterface<FailedClosingLoadCase>
    {
    };

    TEST_P (OperationWithAFailedClosingLoad, KeepsEveryPatchOnce)
    {
        const auto [operation, missed] = GetParam();
        const bool swap = operation == Operation::swap;
        constexpr int from = 7, to = 0, later = 9;
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // The closing load follows the operation's last write.
        const int lastWrite = swap ? 2 : 2 * (from - to);
        std::atomic<int> writes{ 0 };
        pedal->setCellWrittenCallback (
            [&, missed = missed] (int)
            {
                if (++writes == lastWrite)
                    protocol->failNextLoad (missed);
            });

        if (swap)
        {
            device->swapCurrentCellWith (to);
        }
        else
        {
            device->insertCellToCurrentCellPos (to);
            ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        }
        settle (200);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return pedal->getCurrentCell() == to; }, 5000));
        pedal->setCellWrittenCallback (nullptr);
        ASSERT_EQ (protocol->getFailedLoads(), 1) << "the pedal failed the closing load";

        // The player steps on.
        clock->advance (1000);
        actions->pressFootswitch (later);
        settle (200);
        ASSERT_EQ (pedal->getCurrentCell(), later);

        // A move takes the patch at "from" to "to" and the ones between down by one; an exchange swaps the two.
        std::vector<Bytes> expected = old;
        if (swap)
            std::swap (expected[(size_t)from], expected[(size_t)to]);
        else
            std::rotate (expected.begin() + to, expected.begin() + from, expected.begin() + from + 1);
        expectEachCellHolds (expected, ! missed);
    }

    INSTANTIATE_TEST_SUITE_P (MoveAndExchange, OperationWithAFailedClosingLoad,
                              ::testing::Combine (::testing::Values (Operation::moveUp, Operation::swap),
                                                  ::testing::Bool()),
                              [] (const auto& info)
                              {
                                  return std::string (std::get<0> (info.param) == Operation::swap ? "Exchange"
                                                                                                  : "Move") +
                                         (std::get<1> (info.param) ? "Missed" : "Refused");
                              });

    // The player steps on to another patch while the current patch is exchanged with another cell: the exchange's
    // loads and its closing one go to the edit buffer of the patch the player chose, and the pedal stored its edit
    // buffer into the patch it left. Every patch must still be once in the pedal's memory, the program's copies the
    // same, and the program on the patch the player chose.
    TEST_F (MoveWithAPressOnThePedal, AnExchangeKeepsEveryPatchOnceAndFollowsThePress)
    {
        constexpr int from = 2, to = 5, pressed = 4, later = 9;
        startOn (from);
        ASSERT_FALSE (HasFatalFailure());

        // At the exchange's first write.
        exchangeWithAPressAtTheFirstWrite (from, to, pressed, later,
                                           [this]
                                           {
                                               device->swapCurrentCellWith (to);
                                               settle (200);
                                           });
    }

    // The pedal leaves a store of the move unanswered: it counts as lost, and nothing more is written. Cut inside
    // an exchange, the pedal may hold the moving patch twice and the patch it was displacing nowhere; the user is
    // told which patch that is, by name and the position it had. Param: the move's writes answered before.
    class MoveCutByAnUnansweredStore : public ZxnLiveFixture, public ::testing::WithParamInterface<int>
    {
    };

    TEST_P (MoveCutByAnUnansweredStore, NamesThePatchThatMayBeMissing)
    {
        open();
        ASSERT_FALSE (HasFatalFailure());
        constexpr int from = 5, to = 2;
        clock->advance (1000);
        actions->pressFootswitch (from);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return device->getCurrentCell() == from; }, 5000));
        settle (200);

        const auto displaced = pedalImage (to);
        const auto name = device->getPresetName (to).trim();
        ASSERT_TRUE (name.isNotEmpty());
        ASSERT_NE (name, device->getPresetName (from).trim()) << "the two patches are told apart by name";

        const int answered = GetParam();
        std::atomic<int> writes{ 0 };
        if (answered == 0)
            protocol->failNextStore (true);
        else
            pedal->setCellWrittenCallback (
                [&] (int)
                {
                    if (++writes == answered)
                        protocol->failNextStore (true);
                });

        device->insertCellToCurrentCellPos (to);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return runner->lastCompleted(); }, 30000));
        pedal->setCellWrittenCallback (nullptr);
        settle (200);

        if (answered == 1)
        {
            std::vector<Bytes> now;
            for (int cell = 0; cell < cellsChecked; ++cell)
                now.push_back (pedalImage (cell));
            ASSERT_EQ (std::count (now.begin(), now.end(), displaced), 0) << "the exchange was cut half done";
        }

        const auto error = device->getLastMoveError();
        EXPECT_TRUE (error.startsWith ("Device response timeout")) << error;
        EXPECT_TRUE (error.contains ("\"" + name + "\"")) << error;
        EXPECT_TRUE (error.contains (device->getCellLabel (to))) << error;
    }

    INSTANTIATE_TEST_SUITE_P (WritesAnsweredBefore, MoveCutByAnUnansweredStore, ::testing::Values (0, 1),
                              [] (const auto& info) { return info.param == 0 ? "FirstWrite" : "SecondWrite"; });

    INSTANTIATE_TEST_SUITE_P (SecondPress, MoveWithTwoPressesOnThePedal, ::testing::Values (0, 2),
                              [] (const auto& info) { return info.param == 0 ? "Elsewhere" : "BackToTheOldPosition"; });
} // namespace
} // namespace zxn_live_test
