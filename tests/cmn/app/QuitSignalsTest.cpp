#include <gtest/gtest.h>

#include "cmn/app/QuitSignals.h"
#include "support/TestSupport.h"

#include <csignal>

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

TEST (QuitSignalsDeathTest, ASecondSignalWhileTheFirstIsHandledEndsTheProcessAtOnce)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT (
        {
            cmn::QuitSignals signals ([] {});
            ::raise (SIGTERM);
            ::raise (SIGINT);
            std::_Exit (99);
        },
        ::testing::ExitedWithCode (cmn::QuitSignals::exitStatusFor (SIGINT)), "");
}
} // namespace
