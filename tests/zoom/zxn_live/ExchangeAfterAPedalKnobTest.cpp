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

    INSTANTIATE_TEST_SUITE_P (B1on, ExchangeAfterAPedalKnob, ::testing::Bool(),
                              [] (const auto& info) { return info.param ? "SavingOnLeave" : "Keeping"; });
} // namespace
} // namespace zxn_live_test
