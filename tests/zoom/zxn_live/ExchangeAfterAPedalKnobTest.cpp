// A knob turned on a B1on just before a row is dragged onto the shown one: the program reads the pedal's edit
// buffer after the knob's notice, and that read may still wait in its queue when the exchange runs. The exchange
// leaves the pedal on the other patch before the program has heard it get there; the edit buffer then holds that
// patch, and the program's copy of the row the exchange left must not take it.

#include "ZxnLiveFixture.h"

namespace zxn_live_test
{
namespace
{
    /** Param: the pedal keeps its edit buffer in the patch it leaves. */
    class ExchangeAfterAPedalKnob : public ZxnLiveFixture, public ::testing::WithParamInterface<bool>
    {
    protected:
        /** An emulated B1on with its factory patches, opened and loaded, its device timer stopped: the test sends
            the device's queue itself, one entry a tick, as the timer would. */
        void openB1on()
        {
            ASSERT_NO_FATAL_FAILURE (openClassicB1on());
            settle (300);
            classic->stopTimer();
            settle();
        }

        /** Sends the head of the device's queue as a tick of its timer does, and lets the pedal's answer in. */
        void sendNextQueued()
        {
            ASSERT_FALSE (classic->getSendQueue().empty());
            const auto before = classic->getSendQueue().size();
            for (int tick = 0; tick < 50 && classic->getSendQueue().size() == before; ++tick)
            {
                juce::Thread::sleep (5);
                classic->timerCallback();
            }
            ASSERT_LT (classic->getSendQueue().size(), before);
            settle();
        }

        Bytes copyOf (int cell)
        {
            const juce::ScopedLock sl (classic->getLock());
            return bytesOf (classic->getCellData (cell));
        }
    };

    TEST_P (ExchangeAfterAPedalKnob, LeavesEachCopyAsThePedalHoldsIt)
    {
        openB1on();
        ASSERT_FALSE (HasFatalFailure());
        constexpr int shown = 0, dragged = 4;
        pedal->setStoreEditBufferOnLeave (GetParam());
        pedal->setCurrentCell (shown);
        classic->setCurrentCell (shown);
        settle();
        ASSERT_NE (pedalImage (shown), pedalImage (dragged));

        // The dragged row clicked first: the program queues the pedal's way there. Then a knob turned on the pedal,
        // still on the shown row; its notice queues a question of where the pedal is and a read of its edit buffer.
        classic->selectCell (dragged, false);
        ASSERT_TRUE (classicProtocol->turnKnob (*pedal, 20));
        ASSERT_TRUE (kz::test::waitUntil ([this] { return classic->getSendQueue().size() == 3; }, 3000))
            << "the knob's notice queues the question and the read";

        // The selection, then the question: the program follows the pedal to the dragged row.
        ASSERT_NO_FATAL_FAILURE (sendNextQueued());
        ASSERT_NO_FATAL_FAILURE (sendNextQueued());
        ASSERT_TRUE (kz::test::waitUntil ([this] { return classic->getCurrentCell() == dragged; }, 3000));
        settle (200);
        ASSERT_EQ (classic->getSendQueue().size(), 1u) << "the edit buffer's read still waits";

        // The drop: the dragged patch is exchanged with the shown one, through the pedal's edit buffer, and the
        // pedal is left on the shown row before the program has heard it get there.
        const auto before = std::vector<Bytes>{ pedalImage (shown), pedalImage (dragged) };
        classic->swapCurrentCellWith (shown);
        ASSERT_EQ (pedalImage (shown), before[1]);
        ASSERT_EQ (pedalImage (dragged), before[0]);
        ASSERT_EQ (pedal->getCurrentCell(), shown);

        // The read goes out now, and the polls after it.
        classic->startTimer (classic->getTimerInterval());
        ASSERT_TRUE (kz::test::waitUntil ([this] { return classic->getCurrentCell() == shown; }, 5000));
        settle (600);

        EXPECT_EQ (copyOf (dragged), pedalImage (dragged))
            << "the program's copy of the row the exchange left took the edit buffer of the other";
        EXPECT_EQ (copyOf (shown), bytesOf (pedal->getEditBuffer()));
        for (int cell = 0; cell < 10; ++cell)
        {
            if (cell != shown && cell != dragged)
            {
                EXPECT_EQ (copyOf (cell), pedalImage (cell)) << "cell " << cell;
            }
        }
    }

    // The other way round: the knob is turned on the pedal just after the exchange, on the row it left the pedal on,
    // and the player then steps to a third row, at once or once the program has read the turn from the edit buffer.
    // Each row must end holding what the pedal itself keeps there: the turn in the row it was made on when the pedal
    // keeps its edit buffer on leaving, the row as the exchange wrote it otherwise.
    //
    // A press reported within the exchange's watch for late footswitch reports is taken as one made during the
    // exchange, and the rows are written again. Written from the program's copies, a press at once wrote the copy
    // without the turn over the turn a pedal that keeps its edit buffer stored on leaving, and a later press wrote the
    // unsaved turn, read into the copy, into the memory of a pedal that drops it on leaving. The row the knob was
    // turned on is now read from the pedal's memory first, and written again (with its stored patch) only when it
    // still holds the patch it held before the exchange. A knob notice heard after the exchange's last answer still
    // does not end the watch: presses are reported late.
    struct KnobAfterExchangeCase
    {
        const char* name;
        bool storesOnLeave;
        bool pressAtOnce; // the press comes before the program has read the turn
    };

    void PrintTo (const KnobAfterExchangeCase& c, std::ostream* os) { *os << c.name; }

    class KnobJustAfterExchange : public ZxnLiveFixture, public ::testing::WithParamInterface<KnobAfterExchangeCase>
    {
    };

    TEST_P (KnobJustAfterExchange, LeavesEachRowWhatThePedalKeepsThere)
    {
        const auto& param = GetParam();
        ASSERT_NO_FATAL_FAILURE (openClassicB1on());
        settle (300);
        classic->stopTimer();
        settle();
        constexpr int shown = 0, dragged = 4, third = 7;
        pedal->setStoreEditBufferOnLeave (param.storesOnLeave);
        pedal->setCurrentCell (dragged);
        classic->setCurrentCell (dragged);
        settle();
        ASSERT_NE (pedalImage (shown), pedalImage (dragged));

        const auto before = std::vector<Bytes>{ pedalImage (shown), pedalImage (dragged) };
        classic->swapCurrentCellWith (shown);
        ASSERT_EQ (pedalImage (shown), before[1]);
        ASSERT_EQ (pedalImage (dragged), before[0]);
        ASSERT_EQ (pedal->getCurrentCell(), shown);

        classic->startTimer (classic->getTimerInterval());
        ASSERT_TRUE (classicProtocol->turnKnob (*pedal, 20));
        const auto turned = bytesOf (pedal->getEditBuffer());
        if (! param.pressAtOnce)
            settle (300);
        pedal->pressCell (third);

        ASSERT_TRUE (kz::test::waitUntil ([this] { return classic->getCurrentCell() == third; }, 5000));
        settle (800);

        const auto copyOf = [this] (int cell)
        {
            const juce::ScopedLock sl (classic->getLock());
            return bytesOf (classic->getCellData (cell));
        };
        EXPECT_EQ (pedalImage (shown), param.storesOnLeave ? turned : before[1])
            << (pedalImage (shown) == before[1] ? "the turn the pedal kept on leaving was written over"
                                                 : "the unsaved turn was written into the row");
        EXPECT_EQ (pedalImage (dragged), before[0]);
        for (int cell = 0; cell < 10; ++cell)
        {
            EXPECT_EQ (copyOf (cell), pedalImage (cell)) << "cell " << cell;
        }
        EXPECT_EQ (copyOf (third), bytesOf (pedal->getEditBuffer()));
    }

    INSTANTIATE_TEST_SUITE_P (B1on, KnobJustAfterExchange,
                              ::testing::Values (KnobAfterExchangeCase{ "KeepingPressedAtOnce", false, true },
                                                 KnobAfterExchangeCase{ "KeepingPressedLater", false, false },
                                                 KnobAfterExchangeCase{ "SavingOnLeavePressedAtOnce", true, true },
                                                 KnobAfterExchangeCase{ "SavingOnLeavePressedLater", true, false }),
                              [] (const auto& info) { return std::string (info.param.name); });

    INSTANTIATE_TEST_SUITE_P (B1on, ExchangeAfterAPedalKnob, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "SavingOnLeave" : "Keeping"; });
} // namespace
} // namespace zxn_live_test
