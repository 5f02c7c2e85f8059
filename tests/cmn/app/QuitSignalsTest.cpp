#include <gtest/gtest.h>

#include "cmn/app/QuitSignals.h"
#include "cmn/core/UncuttableStep.h"
#include "support/TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

namespace
{
void (*handlerOf (int signalNumber)) (int)
{
    struct sigaction current
    {
    };
    ::sigaction (signalNumber, nullptr, &current);
    return current.sa_handler;
}

TEST (QuitSignals, EachSignalAsksOnceOnTheMessageThreadAndARefusedQuitLetsTheNextOneAskAgain)
{
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        int requests = 0;
        bool onMessageThread = false;

        {
            cmn::QuitSignals signals (
                [&]
                {
                    ++requests;
                    onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                });
            ASSERT_TRUE (signals.isActive());

            ::raise (signalNumber);
            EXPECT_EQ (requests, 0) << "nothing but a write happens inside the handler";
            EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == 1; }, 2000)) << signalNumber;
            EXPECT_TRUE (onMessageThread);

            cmn::QuitSignals::quitWasRefused();
            ::raise (signalNumber);
            EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == 2; }, 2000)) << signalNumber;
            kz::test::pump (50);
            EXPECT_EQ (requests, 2);
            cmn::QuitSignals::quitWasRefused();
        }

        EXPECT_EQ (handlerOf (signalNumber), SIG_DFL) << "the default handling is back";
    }
}

TEST (QuitSignals, AWakeOfTheMessageLoopAsksForNoQuitEvenBesideASignal)
{
    int requests = 0;
    cmn::QuitSignals signals ([&] { ++requests; });

    cmn::QuitSignals::wakeMessageLoop();
    kz::test::pump (100);
    EXPECT_EQ (requests, 0);

    // Read in one go with a signal's byte, the wake does not hide the signal.
    cmn::QuitSignals::wakeMessageLoop();
    ::raise (SIGTERM);
    cmn::QuitSignals::wakeMessageLoop();
    EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == 1; }, 2000));
    kz::test::pump (50);
    EXPECT_EQ (requests, 1);
    cmn::QuitSignals::quitWasRefused();
}

TEST (QuitSignals, ASignalIgnoredByWhoeverStartedTheProgramStaysIgnored)
{
    std::signal (SIGHUP, SIG_IGN);
    int requests = 0;

    {
        cmn::QuitSignals signals ([&] { ++requests; });
        ::raise (SIGHUP);
        kz::test::pump (100);
        EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN);
    }

    EXPECT_EQ (requests, 0);
    EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN);
    std::signal (SIGHUP, SIG_DFL);
}

namespace
{
    /** Two signals in a row, with the quit requests they should make and whether the quit is then one nobody
        attends. */
    struct SignalPair
    {
        const char* event;
        int first, second;
        int requests;
        bool unattended;
    };
} // namespace

TEST (QuitSignals, ASignalWhileAQuitIsUnderWayJoinsItInsteadOfEndingTheProgram)
{
    // The pairs that desktop events send a few milliseconds apart, and Ctrl+C pressed twice quickly. A
    // log-out after Ctrl+C asks once more: the quit that may be waiting on its question must not wait.
    const SignalPair cases[] = {
        { "log-out", SIGTERM, SIGHUP, 1, true },
        { "closed terminal", SIGHUP, SIGHUP, 1, true },
        { "Ctrl+C twice", SIGINT, SIGINT, 1, false },
        { "Ctrl+C, then log-out", SIGINT, SIGTERM, 2, true },
        { "log-out, then Ctrl+C", SIGTERM, SIGINT, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event);
        int requests = 0;
        cmn::QuitSignals signals ([&] { ++requests; });

        ::raise (c.first);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == 1; }, 2000));
        ::raise (c.second);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == c.requests; }, 2000));
        kz::test::pump (50);
        EXPECT_EQ (requests, c.requests);
        EXPECT_EQ (cmn::QuitSignals::isUnattended(), c.unattended);

        // Still joined while that quit waits (for an operation, or on the leave question).
        ::raise (c.second);
        kz::test::pump (50);
        EXPECT_EQ (requests, c.requests);

        // Kept running: the next signal asks again.
        cmn::QuitSignals::quitWasRefused();
        EXPECT_FALSE (cmn::QuitSignals::isUnattended());
        ::raise (c.second);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == c.requests + 1; }, 2000));
        cmn::QuitSignals::quitWasRefused();
    }
}

TEST (QuitSignals, OnlyTheFirstSigtermOrSighupReachesAQuitTheCloseButtonStarted)
{
    const SignalPair cases[] = {
        { "Ctrl+C, the user at the question", SIGINT, SIGINT, 0, false },
        { "log-out, nobody to answer", SIGTERM, SIGHUP, 1, true },
        { "closed terminal", SIGHUP, SIGHUP, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.event);
        int requests = 0;
        cmn::QuitSignals signals ([&] { ++requests; });

        cmn::QuitSignals::quitStarted();
        ::raise (c.first);
        ::raise (c.second);
        kz::test::pump (100);
        EXPECT_EQ (requests, c.requests);
        EXPECT_EQ (cmn::QuitSignals::isUnattended(), c.unattended);

        cmn::QuitSignals::quitWasRefused();
        ::raise (SIGHUP);
        EXPECT_TRUE (kz::test::waitUntil ([&] { return requests == c.requests + 1; }, 2000));
        cmn::QuitSignals::quitWasRefused();
    }
}

class QuitSignalsDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }

    /** Starts a quit with a signal and lets the time after which a SIGINT forces the end pass. */
    static void startQuitAndWait()
    {
        cmn::QuitSignals::setForceEndDelayForTests (100);
        ::raise (SIGTERM);
        juce::Thread::sleep (150);
    }
};

TEST_F (QuitSignalsDeathTest, ASigintLongAfterTheFirstSignalEndsTheProcessAtOnce)
{
    EXPECT_EXIT (
        {
            cmn::QuitSignals signals ([] {});
            startQuitAndWait();
            // Only a SIGINT forces: a session manager's signals keep joining the quit.
            ::raise (SIGHUP);
            ::raise (SIGTERM);
            std::fprintf (stderr, "still running;");
            ::raise (SIGINT);
            std::_Exit (99);
        },
        ::testing::ExitedWithCode (cmn::QuitSignals::exitStatusFor (SIGINT)), "still running;");
}

TEST_F (QuitSignalsDeathTest, ASignalAfterTheQuitHasShutTheProgramDownStillJoinsIt)
{
    // The second signal of a pair may come after the message loop has ended and everything is saved.
    EXPECT_EXIT (
        {
            {
                cmn::QuitSignals signals ([] {});
                ::raise (SIGINT);
            }
            ::raise (SIGHUP);
            ::raise (SIGINT);
            std::_Exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST_F (QuitSignalsDeathTest, AForcedEndWaitsForTheLastStepThatMustNotBeCut)
{
    EXPECT_EXIT (
        {
            cmn::QuitSignals signals ([] {});
            startQuitAndWait();
            {
                const cmn::UncuttableStep outer;
                {
                    const cmn::UncuttableStep inner;
                    ::raise (SIGINT);
                    std::fprintf (stderr, "inner done;");
                }
                std::fprintf (stderr, "outer done;");
            }
            std::fprintf (stderr, "after the steps;");
            std::_Exit (99);
        },
        ::testing::ExitedWithCode (cmn::QuitSignals::exitStatusFor (SIGINT)), "inner done;outer done;$");
}

TEST_F (QuitSignalsDeathTest, AForcedEndWaitsForAStepOnAnotherThread)
{
    EXPECT_EXIT (
        {
            cmn::QuitSignals signals ([] {});
            startQuitAndWait();
            std::atomic<bool> stepStarted{ false };
            std::thread worker (
                [&]
                {
                    const cmn::UncuttableStep step;
                    stepStarted = true;
                    juce::Thread::sleep (300);
                    std::fprintf (stderr, "step done;");
                });
            while (! stepStarted)
                juce::Thread::sleep (1);
            ::raise (SIGINT);
            std::fprintf (stderr, "waiting;");
            worker.join();
            juce::Thread::sleep (1000);
            std::_Exit (99);
        },
        ::testing::ExitedWithCode (cmn::QuitSignals::exitStatusFor (SIGINT)), "waiting;step done;$");
}

TEST_F (QuitSignalsDeathTest, AStepThatDoesNotEndIsCutAfterTheWaitLimit)
{
    // The step would end after a minute, and the process with 99. What shows the cut is the SIGINT status
    // and an end after the wait limit but well before that minute: the room above the limit is for a busy
    // machine and the sanitizers, which start the test process again for the death test.
    constexpr unsigned stepEndsAfterMs = 60000;
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EXIT (
        {
            cmn::QuitSignals signals ([] {});
            startQuitAndWait();
            const cmn::UncuttableStep step;
            ::raise (SIGINT);
            for (unsigned waited = 0; waited < stepEndsAfterMs; waited += 100)
                juce::Thread::sleep (100);
            std::_Exit (99);
        },
        ::testing::ExitedWithCode (cmn::QuitSignals::exitStatusFor (SIGINT)), "");
    const auto took = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (took, cmn::QuitSignals::stepWaitLimitSeconds * 1000 - 200);
    EXPECT_LT (took, stepEndsAfterMs / 2);
}
} // namespace
