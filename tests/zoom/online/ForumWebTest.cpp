/*
 * Runs the client's blocking request functions against a fake forum server on this machine and
 * checks both what was sent and what came back. A sign-in renews with a refresh token if one is
 * held or else sends the password, then asks for the profile and fetches the picture; downloading
 * and sharing sign in on their own when handed an empty SignIn. The first argument of the request
 * functions is the thread whose stop request they obey, or null. The server keeps its modes and
 * its list of requests between calls, so tests that make several calls clear or replace them.
 */
#include "FakeForumServer.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "zoom/online/PlimForumManager.h"
#include "zoom/online/PlimForumReplies.h"
#include "zoom/online/PlimUploadPatchData.h"

#include <gtest/gtest.h>

using online_test::FakeForumServer;
using Mode = FakeForumServer::Mode;

namespace
{
class ForumWeb : public ::testing::Test
{
protected:
    // An empty password, passed as context ({}), leaves the refresh token as the only way to sign
    // in.
    PlimForumManager::RequestContext context (const juce::String& password = FakeForumServer::password)
    {
        PlimForumManager::RequestContext c;
        c.apiUrl = server.getSiteUrl() + "/forums/api.php";
        c.apiKey = FakeForumServer::apiKey;
        c.userName = FakeForumServer::userName;
        c.password = password;
        // These are the file extensions a download accepts, written in lower case.
        c.compatibleModels = { "zg3n", "zg3xn" };
        return c;
    }

    /** Signs in with the password and returns the session. */
    PlimForumManager::SignIn signIn()
    {
        PlimForumManager::SignIn s;
        EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), s), "");
        // Empties the list of requests, so that a test sees only those it causes itself. The
        // tokens just issued remain valid on the server.
        server.clear();
        return s;
    }

    FakeForumServer server;
};

TEST_F (ForumWeb, SignsInWithThePasswordAndFetchesThePicture)
{
    PlimForumManager::SignIn result;
    ASSERT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), result), "");

    // Two actions but three requests: fetching the picture is a plain GET without an action.
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth", "user_info" }));
    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 3u);
    // The order of the fields is checked as well as their names.
    EXPECT_EQ (requests[0].names(), juce::StringArray ({ "key", "action", "username", "password" }));
    EXPECT_EQ (requests[0].field ("password"), FakeForumServer::password) << "the form body carries the text exactly";
    EXPECT_EQ (requests[1].names(), juce::StringArray ({ "key", "action", "token", "uid" }));
    EXPECT_EQ (requests[1].field ("uid"), "42") << "the user id is trimmed";
    EXPECT_EQ (requests[2].method, "GET");

    EXPECT_EQ (result.userName, FakeForumServer::userName);
    EXPECT_EQ (result.accessToken, server.lastAccessToken());
    EXPECT_EQ (result.refreshToken, server.lastRefreshToken());
    EXPECT_EQ (result.scope, "share");
    EXPECT_EQ (result.avatar.getWidth(), 96);
}

TEST_F (ForumWeb, AHeldRefreshTokenRenewsTheSignInWithoutAPassword)
{
    auto first = signIn();
    auto c = context ({});
    c.refreshToken = first.refreshToken;

    PlimForumManager::SignIn renewed;
    ASSERT_EQ (PlimForumManager::requestAuthorization (nullptr, c, renewed), "");
    // No auth action appears: the renewal alone was enough, and the profile is still fetched after
    // it.
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
    EXPECT_EQ (server.getRequests()[0].names(), juce::StringArray ({ "key", "action", "refresh_token" }));
    // A renewal issues a new access token, so the earlier one must not be kept in use.
    EXPECT_NE (renewed.accessToken, first.accessToken);
}

TEST_F (ForumWeb, ARefusedRenewalFallsBackToThePasswordOnlyWhenOneIsGiven)
{
    auto c = context();
    // The server does not know this token, so the renewal is refused and the password is sent
    // next.
    c.refreshToken = "stale";
    PlimForumManager::SignIn result;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, result), "");
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "auth", "user_info" }));

    server.clear();
    // With the password gone there is nothing to fall back to: the refusal ends the sign-in after
    // one request and the result holds no token.
    c.password = {};
    PlimForumManager::SignIn none;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, none), "Incorrect user name or password\r\n");
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh" }));
    EXPECT_TRUE (none.accessToken.isEmpty());
}

TEST_F (ForumWeb, TokensTheServiceIssuedStayInTheResultWhenALaterStepFails)
{
    auto first = signIn();

    // Three ways for the profile step to go wrong after the tokens were renewed: a refusal, an
    // unreadable answer and no answer at all.
    for (auto mode : { Mode::refuseMessage, Mode::notJson, Mode::held })
    {
        server.setMode ("user_info", mode);
        auto c = context ({});
        // Takes the server's current token each round, because the renewal in the round before has
        // replaced the earlier one.
        c.refreshToken = server.lastRefreshToken();
        PlimForumManager::SignIn result;

        // The held answer is left by stopping the thread, as leaving a page does.
        struct Stopper : juce::Thread
        {
            // The worker keeps references only, so the context and the result must outlive the
            // thread. The test waits for the thread to end before it reads the result.
            Stopper (const PlimForumManager::RequestContext& rc, PlimForumManager::SignIn& out)
                : juce::Thread ("sign-in"),
                  c (rc),
                  r (out)
            {
            }
            // Passing the thread itself lets the request notice signalThreadShouldExit.
            void run() override { PlimForumManager::requestAuthorization (this, c, r); }
            const PlimForumManager::RequestContext& c;
            PlimForumManager::SignIn& r;
        } worker (c, result);

        worker.startThread();
        // Once user_info has arrived the token step is over, so the stop below falls into the
        // profile step.
        kz::test::waitUntil ([this] { return server.getActions().contains ("user_info"); }, 5000);
        // Only the held answer needs a stop; in the other two modes the request ends by itself.
        if (mode == Mode::held)
            worker.signalThreadShouldExit();
        ASSERT_TRUE (worker.waitForThreadToExit (5000));

        // The caller needs these tokens although the sign-in is incomplete, since the refresh
        // token it came with has been used up.
        EXPECT_EQ (result.refreshToken, server.lastRefreshToken()) << (int)mode;
        EXPECT_EQ (result.accessToken, server.lastAccessToken()) << (int)mode;
        EXPECT_NE (result.refreshToken, first.refreshToken) << (int)mode;
        EXPECT_FALSE (result.hasProfile) << (int)mode;
        // A later sign-in carries a higher sequence, so two results can be put in order.
        EXPECT_GT (result.sequence, first.sequence) << (int)mode;
        // Lets the server leave the answer it is holding back.
        if (mode == Mode::held)
            server.release();
        server.clear();
    }
}

TEST_F (ForumWeb, ARenewalAnswerThatIsNotJsonEndsTheSignIn)
{
    server.setMode ("auth_refresh", Mode::notJson);
    auto c = context();
    c.refreshToken = "any";
    PlimForumManager::SignIn result;
    // A password is at hand here, but it is not tried. Only a readable refusal of the renewal
    // leads to the fallback, not an answer that cannot be understood.
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, result), "Unexpected server response");
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh" }));
}

// One step of the sign-in, the way the server spoils it and the text that must come back.
struct FailureCase
{
    const char* action;
    Mode mode;
    const char* expected;
};

/** The case as test names and messages show it. */
void PrintTo (const FailureCase& c, std::ostream* os)
{
    *os << kz::test::testName (juce::String (c.action) + " " + c.expected);
}

class ForumWebFailures : public ForumWeb, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (ForumWebFailures, GiveTheTextTheUserSees)
{
    // Only the named action misbehaves. For user_info cases the auth request before it succeeds
    // and issues tokens.
    server.setMode (GetParam().action, GetParam().mode);
    PlimForumManager::SignIn result;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), result), juce::String (GetParam().expected));
    EXPECT_FALSE (result.hasProfile);

    // Tokens the service issued before a later step failed are handed back: the old ones are dead.
    if (juce::String (GetParam().action) == "auth")
        EXPECT_TRUE (result.accessToken.isEmpty()) << "nothing of a refused sign-in is handed back";
    else
        EXPECT_EQ (result.refreshToken, server.lastRefreshToken());
}

// The auth cases run through the shapes of refusal that the reply parser knows. A 404 still has
// its body read, so the reply's own text comes through, while a redirect, an oversized body and a
// body that is not JSON end in the fixed text.
INSTANTIATE_TEST_SUITE_P (Shapes, ForumWebFailures,
                          ::testing::Values (FailureCase{ "auth", Mode::refuseErrorsArray,
                                                          "First problem\r\nSecond problem\r\n" },
                                             FailureCase{ "auth", Mode::refuseErrorsObject, "Only problem " },
                                             FailureCase{ "auth", Mode::refuseDescription, "The grant is not valid" },
                                             FailureCase{ "auth", Mode::refuseMessage, "Service says no" },
                                             FailureCase{ "auth", Mode::refuseEmpty, "Unexpected server response" },
                                             FailureCase{ "auth", Mode::notJson, "Unexpected server response" },
                                             FailureCase{ "auth", Mode::notFound, "missing\r\n" },
                                             FailureCase{ "auth", Mode::redirect, "Unexpected server response" },
                                             FailureCase{ "auth", Mode::oversized, "Unexpected server response" },
                                             FailureCase{ "user_info", Mode::refuseMessage, "Service says no" },
                                             FailureCase{ "user_info", Mode::notJson, "Unexpected server response" }));

TEST_F (ForumWeb, ARedirectIsNeverFollowedWithTheBody)
{
    server.setMode ("auth", Mode::redirect);
    PlimForumManager::SignIn result;
    // The returned text is ignored, because the failure cases above already cover it; what matters
    // here is which requests the server saw.
    PlimForumManager::requestAuthorization (nullptr, context(), result);

    // The redirect points to a path on this same server, so a client that followed it would show
    // up in the list.
    for (auto& r : server.getRequests())
        EXPECT_FALSE (r.path.startsWith ("/moved")) << "the password went to the redirect's target";
}

TEST_F (ForumWeb, UnreachableOrInsecureServiceGivesTheMaintenanceText)
{
    auto c = context();
    // Nothing answers at this address. It already ends in a slash, so the path is added without
    // one.
    c.apiUrl = kz::test::LocalHttpServer::unusedUrl() + "forums/api.php";
    PlimForumManager::SignIn result;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, result), PlimForumManager::getMaintenanceText());

    // Gives the same text as an unreachable service. The fake server itself uses plain http, which
    // works only because it runs on this machine.
    c.apiUrl = "http://www.kestrum.example/forums/api.php";
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, result), PlimForumManager::getMaintenanceText())
        << "plain http goes only to this machine";
}

TEST_F (ForumWeb, APictureThatIsNotAPictureIsLeftOut)
{
    // The address answers, but not with a picture. The sign-in still succeeds, only without an
    // avatar.
    server.setAvatarAddress (server.getSiteUrl() + "/probe");
    PlimForumManager::SignIn result;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), result), "");
    EXPECT_FALSE (result.avatar.isValid());

    server.setAvatarAddress (server.getSiteUrl() + "/picture-as-text");
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), result), "");
    EXPECT_FALSE (result.avatar.isValid()) << "a type the server names must be a picture type";

    // An address that cannot be reached at all is treated differently from a bad picture: here the
    // sign-in reports an error.
    server.setAvatarAddress (kz::test::LocalHttpServer::unusedUrl() + "a.png");
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context(), result), "Unexpected server response");
}

TEST_F (ForumWeb, AStopLetsATokenRequestAlreadySentFinishAndCutsOffTheProfileStepAtOnce)
{
    // action is the request during which the stop arrives, and tokenRequest tells whether its
    // answer has to be waited for.
    struct Case
    {
        const char* action;
        bool tokenRequest;
    };

    // The slow profile answer goes last: the server answers nothing else while it waits.
    for (const auto& c : { Case{ "auth", true }, Case{ "auth_refresh", true }, Case{ "user_info", false } })
    {
        // Every round starts from a fresh sign-in, which also supplies the old tokens to compare
        // with and an empty request list.
        const auto first = signIn();
        auto ctx = context();

        if (juce::String (c.action) == "auth_refresh")
        {
            // Without a password the round can only use the renewal.
            ctx = context ({});
            ctx.refreshToken = first.refreshToken;
        }

        // A delay gives the normal answer 1.5 s late, so there is time to stop the worker while
        // the tokens are on their way.
        if (c.tokenRequest)
            server.setDelay (c.action, 1500);
        else
            server.setMode (c.action, Mode::slow);

        // A start value no request returns, so an empty text later proves that the worker ran to
        // its end.
        juce::String error = "unset";
        PlimForumManager::SignIn result;
        struct Worker : juce::Thread
        {
            // Set before the thread starts. It captures error, ctx and result by reference; they
            // are declared before the worker and so live longer than it does.
            std::function<void (juce::Thread*)> body;
            Worker()
                : juce::Thread ("forum worker")
            {
            }
            void run() override { body (this); }
        } worker;
        worker.body = [&] (juce::Thread* t) { error = PlimForumManager::requestAuthorization (t, ctx, result); };

        worker.startThread();
        // Waits until the server has the request, so that the stop falls between sending and
        // answer.
        ASSERT_TRUE (kz::test::waitUntil ([&] { return server.getActions().contains (c.action); }, 5000)) << c.action;
        const auto started = juce::Time::getMillisecondCounter();
        // stopThread asks the thread to exit and waits; it returns false if the time runs out and
        // the thread has to be killed.
        EXPECT_TRUE (worker.stopThread (30000)) << c.action << ": the worker would have been killed";
        const auto waited = juce::Time::getMillisecondCounter() - started;
        // Being stopped is not an error, so there is no text to show.
        EXPECT_EQ (error, "") << c.action;

        // Whatever was stopped, the tokens the service issued come back, and nothing is sent after the stop.
        EXPECT_EQ (result.accessToken, server.lastAccessToken()) << c.action;
        EXPECT_EQ (result.refreshToken, server.refreshTokenOf (FakeForumServer::userName)) << c.action;
        EXPECT_NE (result.refreshToken, first.refreshToken) << c.action;
        EXPECT_FALSE (result.hasProfile) << c.action;
        // In the token rounds user_info is missing, which shows that the profile step was not
        // begun after the stop.
        EXPECT_EQ (server.getActions().joinIntoString (","),
                   c.tokenRequest ? juce::String (c.action) : juce::String ("auth,user_info"));

        if (c.tokenRequest)
        {
            // The limit is below the delay of 1500 ms because part of the delay may have passed
            // before the clock was read.
            EXPECT_GE (waited, 1000u) << c.action << ": the answer was waited for";
        }
        else
        {
            // The slow answer would take 20 s; the room is for a busy machine.
            EXPECT_LT (waited, 8000u) << c.action << ": the profile step is cut off at once";
        }

        // Takes the delay back, so that the signIn() of the next round is answered at once.
        server.setDelay (c.action, 0);
        server.clear();
    }
}

// An empty expected text means the download succeeds.
struct DownloadCase
{
    const char* fileName;
    const char* expected;
};

/** The case as test names and messages show it. */
void PrintTo (const DownloadCase& c, std::ostream* os) { *os << kz::test::testName (c.fileName); }

class ForumDownload : public ForumWeb, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P (ForumDownload, ChecksTheFirstAttachmentsExtension)
{
    server.setAttachmentName (GetParam().fileName);
    juce::String title;
    std::vector<std::shared_ptr<PlimAttachmentInfo>> attachments;
    // Starts out empty, so downloadPatch has to sign in first with the password from the context.
    PlimForumManager::SignIn s;
    const auto error = PlimForumManager::downloadPatch (nullptr, context(), 77, title, attachments, s);
    EXPECT_EQ (error, juce::String (GetParam().expected))
        << (attachments.empty() ? juce::String() : attachments[0]->getFileName());

    // The title and the data are only looked at for the accepted names; the refused ones end with
    // their error text.
    if (error.isEmpty())
    {
        EXPECT_EQ (title, "Night Drive");
        ASSERT_EQ (attachments.size(), 1u);
        EXPECT_EQ (attachments[0]->getData().toString(), "PATCH-BYTES");
        // The last request is the one for the attachment's data, and it sends the token ahead of
        // the action, unlike the profile and share requests.
        EXPECT_EQ (server.getRequests().back().names(), juce::StringArray ({ "key", "token", "action", "id" }));
    }
}

// Letter case in the extension does not matter. A backslash counts as a path separator, so the dot
// in "Night.Drive\zg3n" belongs to a folder and the file has no extension, and neither does a name
// that ends in its dot. An extension outside the context's compatibleModels gets a message of its
// own.
INSTANTIATE_TEST_SUITE_P (Names, ForumDownload,
                          ::testing::Values (DownloadCase{ "Night Drive.zg3n", "" },
                                             DownloadCase{ "Night Drive.ZG3XN", "" },
                                             DownloadCase{ "Night Drive", "Attachment has no extension" },
                                             DownloadCase{ "Night.Drive\\zg3n", "Attachment has no extension" },
                                             DownloadCase{ "Night Drive.", "Attachment has no extension" },
                                             DownloadCase{ "Night Drive.ms50g", "Attachment has unknown extension" }));

TEST_F (ForumWeb, DownloadFailures)
{
    juce::String title;
    std::vector<std::shared_ptr<PlimAttachmentInfo>> attachments;
    PlimForumManager::SignIn s;

    // Only the data request fails; the sign-in and the thread information before it work as usual.
    server.setMode ("attachment_data", Mode::notFound);
    EXPECT_EQ (PlimForumManager::downloadPatch (nullptr, context(), 77, title, attachments, s),
               "Unexpected server response")
        << "a 404 with a body is still a failure";

    server.setMode ("attachment_data", Mode::oversized);
    EXPECT_EQ (PlimForumManager::downloadPatch (nullptr, context(), 77, title, attachments, s),
               "Unexpected server response");

    // An id of 0 is skipped by the thread parser, so the list stays empty and the download ends
    // before any data is requested. The mode set above for attachment_data therefore has no part
    // in this result.
    server.setBody ("thread_info", R"({"thread":{"links":{},"first_post":{"attachments":[{"attachment_id":"0"}]}}})");
    EXPECT_EQ (PlimForumManager::downloadPatch (nullptr, context(), 77, title, attachments, s),
               "Attachments not founs");
}

TEST_F (ForumWeb, ShareSendsTheFieldsInOrderWithOptionalOnesOnlyWhenKnown)
{
    PlimUploadPatchData data;
    data.shareId = "88";
    data.firmware = "1.10";
    data.cellName = "Night Drive";
    data.settings = "[INDENT]x";
    data.title = "Late & loud";
    data.optimized = "2";
    data.comments = "Neck pickup";
    data.patchFileName = "Night Drive.zg3n";
    data.patchFileBytes.append ("abc", 3);

    auto c = context();
    // Builds the fields without sending them. Volume, dsp and the chain image are still unset, so
    // they are left out altogether instead of being sent empty.
    const auto bare = PlimForumManager::makeShareFields (c, "tok", data);
    EXPECT_EQ (bare.getAllKeys(),
               juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name", "settings", "title",
                                    "optimized", "comments", "patch_file", "patch_data", "patch_hash" }));

    data.volume = "80";
    data.dsp = "43";
    // Together with volume and dsp this adds three fields, which go between cell_name and
    // settings.
    data.chainImage = juce::Image (juce::Image::ARGB, 343, 128, true);
    PlimForumManager::SignIn s;
    juce::String permalink;
    // The empty SignIn makes sendPatch sign in first. The check of the token below shows that the
    // one just issued is both sent and handed back.
    ASSERT_EQ (PlimForumManager::sendPatch (nullptr, c, data, s, permalink), "");

    const auto share = server.getRequests().back();
    EXPECT_EQ (share.names(), juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name",
                                                   "volume", "dsp", "chain_img", "settings", "title", "optimized",
                                                   "comments", "patch_file", "patch_data", "patch_hash" }));
    EXPECT_EQ (share.field ("token"), s.accessToken);
    // The ampersand has to be escaped in the form body, or the title would end at "Late ".
    EXPECT_EQ (share.field ("title"), "Late & loud");
    // The file's bytes travel as Base64: "abc" becomes "YWJj".
    EXPECT_EQ (share.field ("patch_data"), "YWJj");
    // The hash is taken over the Base64 text, not over the raw bytes of the file.
    EXPECT_EQ (share.field ("patch_hash"), juce::String (juce::String ("YWJj").hashCode()));
    juce::MemoryOutputStream png;
    // The chain image is sent as Base64 of an encoded picture, and loading it back shows that its
    // width of 343 is unchanged.
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, share.field ("chain_img")));
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize()).getWidth(), 343);
    EXPECT_EQ (permalink, server.getSiteUrl() + "/forums/threads/77/");
}

TEST_F (ForumWeb, ShareRefusalsAndFailures)
{
    // An empty patch is enough here, because the outcome depends only on how the server answers.
    PlimUploadPatchData data;
    PlimForumManager::SignIn s;
    juce::String permalink;

    // Each setMode replaces the one before it for the same action, so the three calls meet a
    // readable refusal, a body that is not JSON and a redirect. Only the first has a text of its
    // own to pass on.
    server.setMode ("share_patch", Mode::refuseErrorsArray);
    EXPECT_EQ (PlimForumManager::sendPatch (nullptr, context(), data, s, permalink),
               "First problem\r\nSecond problem\r\n");
    server.setMode ("share_patch", Mode::notJson);
    EXPECT_EQ (PlimForumManager::sendPatch (nullptr, context(), data, s, permalink), "Unexpected server response");
    server.setMode ("share_patch", Mode::redirect);
    EXPECT_EQ (PlimForumManager::sendPatch (nullptr, context(), data, s, permalink), "Unexpected server response");
}
} // namespace
