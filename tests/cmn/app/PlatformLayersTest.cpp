/*
 * Checks four separate platform services: the internet probe, the single running instance with its
 * message pipe, the fault handler, and the default window placement. Probes run against a local
 * server or local addresses where nobody answers, so the results do not depend on a real network.
 * Work on other threads is followed by pumping messages until a result arrives, because some
 * callbacks are delivered only through the message loop. The window placement is plain arithmetic
 * and is checked with a table of screen sizes.
 */
#include <gtest/gtest.h>

#include "cmn/app/AppBase.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/core/SingleInstance.h"
#include "cmn/core/SysErrorHandler.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <csignal>

namespace
{
TEST (OnlineUtils, FirstReachableProbeWins)
{
    kz::test::LocalHttpServer server;
    // The only host that answers stands last, so three failures before it must not decide the
    // result.
    juce::StringArray hosts{ kz::test::LocalHttpServer::unusedUrl(), kz::test::LocalHttpServer::unusedUrl(),
                             kz::test::LocalHttpServer::unusedUrl(), server.getUrl() };

    // -1 means no answer yet, 1 online and 0 offline. It is atomic because the probing thread
    // writes it while the test thread reads it.
    std::atomic<int> answer{ -1 };
    // The probe blocks, so it gets a thread of its own while this one keeps pumping messages. The
    // hosts and the answer are used by reference and must live until the answer is stored.
    juce::Thread::launch ([&] { answer = cmn::OnlineUtils::isInternetAvailable (hosts, 2000) ? 1 : 0; });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return answer.load() >= 0; }, 15000));
    EXPECT_EQ (answer.load(), 1);
    // One request shows that the server was really asked, and that it was not asked again after it
    // had answered.
    EXPECT_EQ (server.getRequestCount(), 1);
}

TEST (OnlineUtils, NoReachableProbeMeansOffline)
{
    juce::StringArray hosts{ kz::test::LocalHttpServer::unusedUrl(), kz::test::LocalHttpServer::unusedUrl() };
    std::atomic<int> answer{ -1 };
    juce::Thread::launch ([&] { answer = cmn::OnlineUtils::isInternetAvailable (hosts, 2000) ? 1 : 0; });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return answer.load() >= 0; }, 15000));
    EXPECT_EQ (answer.load(), 0);
}

TEST (OnlineUtils, AsyncProbeAnswersOnTheMessageThread)
{
    // The result starts as true, so the false expected below can come only from the callback.
    // Plain variables are enough, as the callback runs on the thread that waits here.
    bool called = false, onMessageThread = false, available = true;
    cmn::OnlineUtils::isInternetAvailableAsync ({ kz::test::LocalHttpServer::unusedUrl() },
                                                [&] (bool a)
                                                {
                                                    called = true;
                                                    available = a;
                                                    onMessageThread =
                                                        juce::MessageManager::getInstance()->isThisTheMessageThread();
                                                });

    ASSERT_TRUE (kz::test::waitUntil ([&] { return called; }, 30000));
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (available);
}

TEST (OnlineUtils, TheBuiltInProbeSitesAreFourPublicAddressesThreeOverHttpAndOneOverHttps)
{
    const auto hosts = cmn::OnlineUtils::getBuiltInProbeHosts();
    ASSERT_EQ (hosts.size(), 4);
    EXPECT_EQ (cmn::OnlineUtils::getProbeHosts(), hosts) << "without settings the built-in list is probed";

    int http = 0, https = 0;
    juce::StringArray domains;

    for (auto& address : hosts)
    {
        SCOPED_TRACE (address);
        http += address.startsWith ("http://") ? 1 : 0;
        https += address.startsWith ("https://") ? 1 : 0;

        // In lower case, so that two spellings of one site count once. Four entries at the end
        // therefore mean four different hosts.
        const auto domain = juce::URL (address).getDomain().toLowerCase();
        domains.addIfNotAlreadyThere (domain);
        EXPECT_TRUE (domain.containsChar ('.')) << "a public name, not a local one";

        // Names reserved for tests and examples never resolve on a real network.
        for (auto reserved : { "example", "test", "invalid", "localhost", "local" })
            EXPECT_FALSE (domain == reserved || domain.endsWith (juce::String (".") + reserved));
        for (auto reserved : { "example.com", "example.net", "example.org" })
            EXPECT_FALSE (domain == reserved || domain.endsWith (juce::String (".") + reserved));
        EXPECT_FALSE (juce::IPAddress (domain).toString() == domain) << "a name, not a numeric address";
    }

    EXPECT_EQ (http, 3);
    EXPECT_EQ (https, 1);
    EXPECT_EQ (domains.size(), 4) << "four different sites";
}

TEST (OnlineUtils, NoConnectionMessage)
{
    EXPECT_TRUE (cmn::OnlineUtils::getNoConnectionMessage().startsWith (
        "No internet sites seem to be accessible from your computer.. Before trying again"));
}

//==============================================================================
TEST (SingleInstance, SecondHolderIsRefusedAndReachesTheFirst)
{
    kz::test::TempFolder runtime;
    // Both objects use the same name and folder, which makes them rivals for one lock, as two
    // started copies of the program would be.
    cmn::SingleInstance first ("Kestrum Zoom Test", runtime.get());
    cmn::SingleInstance second ("Kestrum Zoom Test", runtime.get());

    const kz::test::ScopedEnvironment variable ("XDG_RUNTIME_DIR", runtime.get());
    ASSERT_TRUE (first.acquire());
    EXPECT_FALSE (second.acquire());

    juce::StringArray received;
    bool onMessageThread = false;
    first.startListening (
        [&] (const juce::String& m)
        {
            received.add (m);
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });

    // The listening thread sleeps until something arrives.
    kz::test::pump (100);
    // Counts how often the listening thread, found by its name, has woken so far. A negative count
    // fails the test, since the comparison below would then mean nothing.
    const auto wakeUps = kz::test::threadWakeUps ("Instance pipe");
    ASSERT_GE (wakeUps, 0);
    kz::test::pump (500);
    // One stray wake-up in 500 ms is allowed. A thread that polled every 50 ms would wake about
    // ten times and fail.
    EXPECT_LE (kz::test::threadWakeUps ("Instance pipe") - wakeUps, 1);

    // Spaces, quotes and a two-byte UTF-8 character must all arrive unchanged, as command lines
    // with file names contain them.
    EXPECT_TRUE (
        second.sendToRunningInstance (juce::String::fromUTF8 ("Kestrum Zoom/--open \"/tmp/a b.zg3n\" \xc3\xa9")));
    // A message with nothing after the slash must still be delivered, as a message of its own and
    // after the first one.
    EXPECT_TRUE (second.sendToRunningInstance ("Kestrum Zoom/"));
    ASSERT_TRUE (kz::test::waitUntil ([&] { return received.size() == 2; }, 3000));
    EXPECT_EQ (received[0], juce::String::fromUTF8 ("Kestrum Zoom/--open \"/tmp/a b.zg3n\" \xc3\xa9"));
    EXPECT_EQ (received[1], "Kestrum Zoom/");
    EXPECT_TRUE (onMessageThread);

    // After the first one stops, nobody listens and the lock is free again.
    first.stopListening();
    EXPECT_FALSE (second.sendToRunningInstance ("late"));
}

TEST (SingleInstance, LockIsReleasedWithItsHolder)
{
    kz::test::TempFolder runtime;
    const kz::test::ScopedEnvironment variable ("XDG_RUNTIME_DIR", runtime.get());
    {
        // The inner scope destroys the holder without any explicit release, so its destructor
        // alone has to free the lock.
        cmn::SingleInstance first ("Kestrum Zoom Test", runtime.get());
        ASSERT_TRUE (first.acquire());
    }
    cmn::SingleInstance next ("Kestrum Zoom Test", runtime.get());
    EXPECT_TRUE (next.acquire());
}

//==============================================================================
TEST (SysErrorHandlerDeathTest, FaultEndsProcessWithExitCodeOne)
{
    // In this style the child process starts the test program afresh instead of only forking,
    // which matters because earlier tests have used threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The handler must turn the fault into an ordinary exit with code 1. A process ended by the
    // signal itself does not satisfy ExitedWithCode.
    EXPECT_EXIT (
        {
            cmn::SysErrorHandler handler;
            std::raise (SIGSEGV);
        },
        ::testing::ExitedWithCode (1), "");
}

//==============================================================================
struct WindowCase
{
    int w, h;
    // The expected position as text: x, y, width and height, separated by spaces.
    const char* state;
    int minW, minH;
};

class DefaultWindowState : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (DefaultWindowState, CentresAtMost1366By800)
{
    const auto& c = GetParam();
    EXPECT_EQ (cmn::AppBase::defaultWindowPos (c.w, c.h), juce::String (c.state));
    // The minimum size shrinks with the screen, while the work area is handed back unchanged.
    auto limits = cmn::AppBase::windowLimitsFor (c.w, c.h);
    EXPECT_EQ (limits.minWidth, c.minW);
    EXPECT_EQ (limits.minHeight, c.minH);
    EXPECT_EQ (limits.workWidth, c.w);
    EXPECT_EQ (limits.workHeight, c.h);
}

// On 1920 by 1040 the window is 1366 by 800, at (1920 - 1366) / 2 = 277 and (1040 - 800) / 2 =
// 120. At 1367 by 801 the one spare pixel halves to 0. Smaller screens are filled whole, and at
// 800 by 600 the minimum drops from 1024 by 640 to the screen size.
INSTANTIATE_TEST_SUITE_P (Cases, DefaultWindowState,
                          ::testing::Values (WindowCase{ 1920, 1040, "277 120 1366 800", 1024, 640 },
                                             WindowCase{ 1280, 720, "0 0 1280 720", 1024, 640 },
                                             WindowCase{ 1367, 801, "0 0 1366 800", 1024, 640 },
                                             WindowCase{ 800, 600, "0 0 800 600", 800, 600 }),
                          [] (const auto& info)
                          { return "screen" + std::to_string (info.param.w) + "x" + std::to_string (info.param.h); });
} // namespace
