/*
 * Drives the forum client of an emulated pedal against a local fake service, from sign-in and
 * silent renewal through sharing a patch to refusals, dismissed windows and sign-out. A typical
 * test calls start(), triggers sharePatch(), fills in the form that comes up, and then compares
 * what the server recorded, what the presenter kept and what the secret store and settings hold.
 * The refresh token ties the tests together: the service issues a new one at each sign-in or
 * renewal, so the client has to hold the newest and file it under the right account. Server modes
 * are set per action before the step that meets them, and server.clear() goes just before the part
 * whose requests are counted.
 */
#include "ForumFixture.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/online/PlimWebTransaction.h"

#include "cmn/core/BinResManager.h"
#include "zoom/shared/PlimResources.h"

using namespace online_test;
using Mode = FakeForumServer::Mode;

namespace
{
// Looks in the shared temporary directory, where folders of other runs may lie too, so the number
// means something only when compared with one taken earlier in the same test.
int countShareFolders()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNumberOfChildFiles (juce::File::findDirectories, "kestrum-share-*");
}

// Walks the components placed directly on the desktop, so an alert window nested inside another
// component would not be found, and a hidden one does not count.
bool anAlertWindowIsShowing()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            if (dynamic_cast<juce::AlertWindow*> (c) != nullptr && c->isVisible())
                return true;
    return false;
}

class ForumFlow : public ForumFixture
{
};

/** A device whose DSP account the test sets. */
struct DspAccountDevice : link_test::TestDevice
{
    DspAccountDevice()
        : TestDevice (nullptr, 0x6E, "Dsp Pedal", 4)
    {
    }
    double getDspCapacity() const override { return capacity; }
    // The preset index is ignored, so the index a test passes has no bearing on the result.
    double getPresetDspLoad (int) override { return load; }

    double capacity = 250.0, load = 0.0;
};

// An empty text stands for a load that is not known, which is different from a known load of zero.
TEST (ShareFields, TheDspFieldIsTheRoundedLoadAndLeftOutWhereTheLoadIsNotKnown)
{
    struct Case
    {
        double capacity, load;
        const char* text;
    };
    // With a capacity of 250, a load of 42.6 rounds up to "43" and 0.0 gives "0". A load of -1.0
    // gives no text, and neither does 40.0 on a device whose capacity is 0, because a load says
    // nothing without a capacity.
    for (const auto& c :
         { Case{ 250.0, 42.6, "43" }, Case{ 250.0, 0.0, "0" }, Case{ 250.0, -1.0, "" }, Case{ 0.0, 40.0, "" } })
    {
        DspAccountDevice device;
        device.capacity = c.capacity;
        device.load = c.load;
        EXPECT_EQ (PlimUploadPatchData::dspText (device, 1), c.text) << c.capacity << " " << c.load;
    }
}

TEST_F (ForumFlow, SignInShareTheCurrentPatchAndSignOut)
{
    start();
    // Taken before anything is shared, so that folders left by other runs cancel out in the
    // comparison at the end.
    const int foldersBefore = countShareFolders();

    auto* share = signInForSharing();
    ASSERT_NE (share, nullptr);
    EXPECT_TRUE (forum->isLoggedIn());
    EXPECT_EQ (forum->getUserName(), FakeForumServer::userName);
    // signInForSharing() unticks "Remember me", so the session lives in the client's memory and
    // the secret store must not be touched.
    EXPECT_TRUE (secrets->stored.isEmpty()) << "nothing is remembered unless asked";

    share->titleEditor.setText ("Night Drive at noon");
    share->commentsEditor.setText ("Bridge pickup, amp on the edge");
    share->optimizedCombo.setSelectedId (2);
    share->shareButton.triggerClick();
    // The form going away is the sign of success here: a refused upload leaves it open, and this
    // wait would run out.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return forum->getOpenForm() == nullptr; }, 10000));

    // The first two actions belong to the sign-in form. The click on Share then renews the session
    // and reads the profile again before the patch is sent, which is why a refresh stands between
    // sign-in and upload.
    EXPECT_EQ (server.getActions(),
               juce::StringArray ({ "auth", "user_info", "auth_refresh", "user_info", "share_patch" }));
    const auto requests = server.getRequests();
    const auto shareRequest = requests.back();
    // No "dsp": the G3n's effects carry no DSP figure, so the patch's load is not known.
    EXPECT_EQ (shareRequest.names(), juce::StringArray ({ "key", "action", "token", "share_id", "firmware", "cell_name",
                                                          "volume", "chain_img", "settings", "title", "optimized",
                                                          "comments", "patch_file", "patch_data", "patch_hash" }));
    EXPECT_EQ (shareRequest.field ("share_id"), juce::String (device->getModelNumber()));
    EXPECT_EQ (shareRequest.field ("title"), "Night Drive at noon");
    EXPECT_EQ (shareRequest.field ("optimized"), "2");
    // The hash is taken over the Base64 text as it was sent, not over the decoded bytes of the
    // patch.
    EXPECT_EQ (shareRequest.field ("patch_hash"), juce::String (shareRequest.field ("patch_data").hashCode()));

    const auto cell = device->getCurrentCell();
    const auto patchName = device->getPresetName (cell).trim();
    EXPECT_EQ (shareRequest.field ("cell_name"), patchName);
    EXPECT_EQ (shareRequest.field ("patch_file"), PlimUploadPatchData::makePatchFileName (patchName, "zg3n"));
    EXPECT_FALSE (shareRequest.field ("patch_file").containsAnyOf ("/\\")) << "only the file's name is sent";

    // The share text describes every effect in chain order, the picture shows each of them.
    PlimEffectInfoSet effects;
    // Read from the device independently of the upload, so the sent text and picture are compared
    // with the pedal's own chain.
    device->getPresetEffects (cell, effects, nullptr);
    int shown = 0;
    // Start of the search for the next effect. It moves to the place of the last match, so an
    // effect described before its predecessor is not found from there, and indexOf gives -1, which
    // fails the comparison.
    int from = 0;
    // Empty slots, which are null or have the id 0, take no part in the text or the picture, so
    // "shown" counts just the effects that must appear.
    for (auto& effect : effects.effects)
        if (effect != nullptr && effect->getId() != 0)
        {
            ++shown;
            const auto at =
                shareRequest.field ("settings").indexOf (from, "Effect: \"[B]" + effect->getName() + "[/B]\"");
            EXPECT_GE (at, from) << effect->getName();
            // The larger value is kept so that a missing effect (-1) does not move the search back
            // to the start and upset the checks of those after it.
            from = juce::jmax (from, at);
        }
    EXPECT_TRUE (shareRequest.field ("settings").endsWith (" \r\n"));

    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (png, shareRequest.field ("chain_img")));
    const auto picture = juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
    // The picture has a fixed part of 194 pixels and grows by 149 for each effect, so a chain of
    // three is 194 + 447 = 641 pixels wide.
    EXPECT_EQ (picture.getWidth(), 194 + 149 * shown);
    EXPECT_EQ (picture.getHeight(), 128);

    // Each effect's own picture stands in its place, off effects faintly.
    EXPECT_TRUE (kz::test::saveSnapshot (picture, "shared-chain-picture").existsAsFile());
    const juce::Colour background (0xfffcfcfc);
    // Samples every second pixel of each effect's place: 50 rows by 62 columns, 3100 points in
    // all, of which more than 300 must differ from the background. Any difference counts, so the
    // faint picture of an effect that is off passes as well. The second effect (k = 1) is looked
    // for from x = 268 up to 392.
    for (int k = 0; k < shown; ++k)
    {
        int inked = 0;
        for (int y = 2; y < 101; y += 2)
            for (int x = 119 + 149 * k; x < 243 + 149 * k; x += 2)
                inked += picture.getPixelAt (x, y) != background ? 1 : 0;
        EXPECT_GT (inked, 300) << "effect " << k;
    }

    // The patch file sent is the one the pedal holds, and its temporary copy is gone.
    juce::MemoryOutputStream bytes;
    // The patch travels as Base64 text in a form field, so it is decoded before its size is
    // judged.
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes, shareRequest.field ("patch_data")));
    EXPECT_GT (bytes.getDataSize(), 4u);
    EXPECT_EQ (countShareFolders(), foldersBefore);

    ASSERT_EQ (launcher->opened.size(), 1);
    // The address comes from the service's answer to the upload, and the client opens it once in
    // the desktop browser.
    EXPECT_EQ (launcher->opened[0], server.getSiteUrl() + "/forums/threads/77/");
    EXPECT_TRUE (presenter->texts().isEmpty()) << presenter->texts().joinIntoString ("|");

    // Closing the pedal must drop both tokens from memory, not merely change what isLoggedIn()
    // says.
    manager->closeDevice();
    EXPECT_FALSE (forum->isLoggedIn());
    EXPECT_TRUE (forum->getRefreshToken().isEmpty());
    EXPECT_TRUE (forum->getAccessToken().isEmpty());
    // Works after the sign-out too, since the secrets to look for come from the server's records
    // and not from the client.
    expectNoSecretLeaked();
}

TEST_F (ForumFlow, RememberedSignInKeepsNameAndPictureButNeverASecret)
{
    // Has to be in the settings before start(), because start() makes the forum client and the
    // entry must be gone as soon as that client exists.
    app->getProperties().setValue ("forum.token2", "0123456789abcdef");
    app->saveSettings();
    start();
    EXPECT_FALSE (app->getProperties().containsKey ("forum.token2")) << "an old stored password is removed at start";

    forum->sharePatch();
    auto* login = waitForForm<PlimLoginForm>();
    ASSERT_NE (login, nullptr);
    EXPECT_TRUE (login->rememberToggle.getToggleState());
    signInThroughForm (*login);
    ASSERT_NE (waitForForm<PlimUploadPatchForm>(), nullptr);

    // One entry means one write: the sign-in stores the refresh token once, under an account name
    // derived from the forum user name.
    EXPECT_EQ (secrets->stored, juce::StringArray ({ PlimForumManager::secretAccount (FakeForumServer::userName) }));
    EXPECT_EQ (secrets->load (PlimForumManager::secretAccount (FakeForumServer::userName)), server.lastRefreshToken());
    expectNoSecretLeaked();
    closeModals();

    // The next run knows the user and picture, and renews the sign-in from the secret store.
    manager->removeListener (forum.get());
    forum.reset();
    makeForum();
    // Checked before any share is started on the new client, so name and picture have to come from
    // what the earlier client left behind, not from a new sign-in.
    EXPECT_EQ (forum->getUserName(), FakeForumServer::userName);
    EXPECT_EQ (forum->getAvatar().getWidth(), 96);
    // Drops the requests of the first run, so the list compared below holds only the silent
    // renewal.
    server.clear();
    forum->sharePatch();
    ASSERT_NE (waitForForm<PlimUploadPatchForm>(), nullptr) << "no sign-in form for a remembered sign-in";
    // No "auth" in the list: the stored refresh token was enough and no password was sent.
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
    EXPECT_EQ (secrets->load (PlimForumManager::secretAccount (FakeForumServer::userName)), server.lastRefreshToken())
        << "the renewed token replaces the stored one";
    expectNoSecretLeaked();
}

TEST_F (ForumFlow, AFailedSilentSignInShowsTheFormWithoutAnError)
{
    start();
    ASSERT_NE (signInForSharing(), nullptr);
    closeModals();

    // The sign-in was not remembered, but the client still holds its refresh token in memory. That
    // is what makes it try a renewal, which the service now refuses.
    server.setMode ("auth_refresh", Mode::refuseMessage);
    server.clear();
    forum->sharePatch();
    auto* login = waitForForm<PlimLoginForm>();
    ASSERT_NE (login, nullptr);
    // The refusal ends the attempt: the profile is not asked for, and the form takes the place of
    // an error box.
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh" }));
    EXPECT_TRUE (presenter->texts().isEmpty());
    EXPECT_TRUE (login->passwordEditor.getText().isEmpty()) << "no password is kept to fill it";
}

struct RefusalCase
{
    const char* action;
    Mode mode;
    // The exact text of the box, including line ends and trailing spaces.
    const char* expected;
};

/** The case as test names and messages show it. */
void PrintTo (const RefusalCase& c, std::ostream* os)
{
    *os << kz::test::testName (juce::String (c.action) + " " + c.expected);
}

class ForumFormRefusals : public ForumFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P (ForumFormRefusals, ShowTheTextAndKeepTheFormOpenWithItsContents)
{
    start();
    // The mode applies to the named action alone. A "share_patch" case therefore still gets a
    // working sign-in first, and reaches the share form before it is refused.
    server.setMode (GetParam().action, GetParam().mode);
    // Both "auth" and "user_info" belong to the sign-in, so their refusals show up at the sign-in
    // form.
    const bool atSignIn = juce::String (GetParam().action) != "share_patch";

    if (atSignIn)
    {
        forum->sharePatch();
        auto* login = waitForForm<PlimLoginForm>();
        ASSERT_NE (login, nullptr);
        signInThroughForm (*login);
        ASSERT_TRUE (kz::test::waitUntil ([this] { return ! presenter->shown.empty(); }, 10000));
        // The same pointer is expected, so closing the form and opening a fresh one with the same
        // texts would not pass.
        EXPECT_EQ (forum->getOpenForm(), login);
        EXPECT_EQ (login->userEditor.getText(), FakeForumServer::userName);
        EXPECT_EQ (login->passwordEditor.getText(), FakeForumServer::password);
        // Holds for the "user_info" case as well, where the service has already issued tokens: a
        // sign-in counts only once the profile has been read.
        EXPECT_FALSE (forum->isLoggedIn());
    }
    else
    {
        auto* share = signInForSharing();
        ASSERT_NE (share, nullptr);
        share->titleEditor.setText ("Keep me");
        share->commentsEditor.setText ("And me");
        share->shareButton.triggerClick();
        ASSERT_TRUE (kz::test::waitUntil ([this] { return ! presenter->shown.empty(); }, 10000));
        EXPECT_EQ (forum->getOpenForm(), share);
        EXPECT_EQ (share->titleEditor.getText(), "Keep me");
        EXPECT_EQ (share->commentsEditor.getText(), "And me");
    }

    EXPECT_EQ (presenter->shown.back().title, "Error");
    EXPECT_EQ (presenter->shown.back().text, juce::String (GetParam().expected));
}

// The expected texts fix how each answer shape is turned into a message. Entries of an errors
// array each end with a line break, and an errors object's value is followed by a space. Answers
// that carry no usable message, among them the redirect and the oversized one, share one general
// text.
INSTANTIATE_TEST_SUITE_P (
    Shapes, ForumFormRefusals,
    ::testing::Values (RefusalCase{ "auth", Mode::refuseErrorsArray, "First problem\r\nSecond problem\r\n" },
                       RefusalCase{ "auth", Mode::refuseErrorsObject, "Only problem " },
                       RefusalCase{ "auth", Mode::refuseDescription, "The grant is not valid" },
                       RefusalCase{ "auth", Mode::refuseMessage, "Service says no" },
                       RefusalCase{ "auth", Mode::refuseEmpty, "Unexpected server response" },
                       RefusalCase{ "auth", Mode::notJson, "Unexpected server response" },
                       RefusalCase{ "auth", Mode::redirect, "Unexpected server response" },
                       RefusalCase{ "auth", Mode::oversized, "Unexpected server response" },
                       RefusalCase{ "user_info", Mode::refuseMessage, "Service says no" },
                       RefusalCase{ "share_patch", Mode::refuseErrorsObject, "Only problem " },
                       RefusalCase{ "share_patch", Mode::notFound, "missing\r\n" },
                       RefusalCase{ "share_patch", Mode::notJson, "Unexpected server response" }));

TEST_F (ForumFlow, OfflineGivesTheOfflineTextWithoutAProgressWindow)
{
    // Only the connectivity probe is pointed at a dead address, and it replaces the one SetUp()
    // stored. The forum itself stays reachable, so the empty action list at the end shows that the
    // probe alone stops the request.
    app->getProperties().setValue (cmn::OnlineUtils::probeHostsKey, kz::test::LocalHttpServer::unusedUrl());
    start();

    bool sawAlert = false;
    forum->sharePatch();
    kz::test::waitUntil (
        [&]
        {
            // Looked at on each poll and remembered, because a progress window could be gone again
            // by the time the box is shown.
            sawAlert = sawAlert || anAlertWindowIsShowing();
            return ! presenter->shown.empty();
        },
        8000);

    EXPECT_EQ (presenter->texts(),
               juce::StringArray ({ "You appear to be offline. An internet connection is required to "
                                    "connect to the Kestrum Patch Sharing Service." }));
    EXPECT_FALSE (sawAlert);
    EXPECT_EQ (forum->getOpenForm(), nullptr);
    EXPECT_TRUE (server.getActions().isEmpty());
}

TEST_F (ForumFlow, DismissingTheProgressWindowCancelsAtOnce)
{
    start();
    ASSERT_NE (signInForSharing(), nullptr);
    closeModals();

    // Read before the upload so that the test can call uploadPatch() directly, without a share
    // form.
    PlimUploadPatchData data;
    ASSERT_EQ (data.readFromDevice (device.get()), "");
    server.setMode ("share_patch", Mode::slow);
    // Compared after the cancellation: a worker that ended without giving the pedal back would
    // leave the count higher.
    const int busyBefore = device->getBusyCount();

    // Closing the modal windows from outside, as the program does when it quits.
    juce::uint32 dismissedAt = 0;
    // uploadPatch() below does not return until the transaction is over, so the dismissal has to
    // be queued beforehand and runs while the progress window is up. The delay leaves time for the
    // renewal that goes ahead of the upload, on which the last expectation relies.
    juce::Timer::callAfterDelay (1500,
                                 [&dismissedAt]
                                 {
                                     if (auto* modal = juce::Component::getCurrentlyModalComponent())
                                     {
                                         dismissedAt = juce::Time::getMillisecondCounter();
                                         modal->exitModalState (0);
                                     }
                                 });

    const auto result = forum->uploadPatch (data);
    EXPECT_EQ (result.getErrorMessage(), "Operation cancelled by user");
    // Zero means that no modal window was found, in which case the time measured below would be
    // meaningless.
    ASSERT_NE (dismissedAt, 0u);
    // The slow answer would take 20 s; the room is for a busy machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - dismissedAt, 8000u) << "the worker was waited for, not stopped";
    EXPECT_EQ (device->getBusyCount(), busyBefore) << "the worker let go of the pedal";
    // The service has replaced the token by now, so a client that threw the renewal away with the
    // cancelled upload would be left with one that is no longer accepted.
    EXPECT_EQ (forum->getRefreshToken(), server.lastRefreshToken()) << "the renewal made before the dismissal is kept";
}

TEST_F (ForumFlow, ASignInResultOlderThanTheOneHeldDoesNotReplaceIt)
{
    start();
    auto context = forum->makeRequestContext (FakeForumServer::password);
    context.userName = FakeForumServer::userName;
    PlimForumManager::SignIn older, newer;
    // Both sign-ins are for the same account, so the second makes the service replace the tokens
    // of the first. From here on only those in "newer" are good for a renewal.
    ASSERT_EQ (PlimForumManager::requestAuthorization (nullptr, context, older), "");
    ASSERT_EQ (PlimForumManager::requestAuthorization (nullptr, context, newer), "");
    ASSERT_EQ (newer.refreshToken, server.lastRefreshToken());

    // The later request's answer is stored first; the earlier one comes back late (a stopped download).
    forum->applySignIn (newer);
    forum->applySignIn (older);
    EXPECT_EQ (forum->getRefreshToken(), newer.refreshToken);
    EXPECT_EQ (forum->getAccessToken(), newer.accessToken);

    // A result without tokens (a refused request) changes nothing either.
    forum->applySignIn ({});
    EXPECT_EQ (forum->getRefreshToken(), newer.refreshToken);

    server.clear();
    // Asks the service itself: the password is empty, so this works only if the token held is the
    // one still accepted.
    EXPECT_TRUE (forum->userAuthentication (forum->getUserName(), {}, forum->getRefreshToken()).wasOk());
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
}

/** How the profile step of a sign-in to the second account goes wrong. */
enum class ProfileFailure
{
    userInfoRefused,
    pictureUnreachable,
    windowDismissed
};

void PrintTo (ProfileFailure f, std::ostream* os)
{
    // Indexed by the enum value, so the names must stay in the order of the enum, and a new value
    // needs its name here or the index runs past the end.
    const char* names[] = { "UserInfoRefused", "PictureUnreachable", "WindowDismissed" };
    *os << names[(int)f];
}

/** Dismisses the modal window on top once a condition holds, as the program does when it quits. */
struct DismissWhen : juce::Timer
{
    explicit DismissWhen (std::function<bool()> c)
        : condition (std::move (c))
    {
        // JUCE timers call back on the message thread, so this also fires while a modal progress
        // window is waiting there.
        startTimer (20);
    }
    void timerCallback() override
    {
        if (! condition())
            return;
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        // Stops after the condition has held once, even if no modal window was up at that moment,
        // so the condition must be one that comes true while the window is showing.
        stopTimer();
    }
    std::function<bool()> condition;
};

TEST_F (ForumFlow, ASignInWindowDismissedDuringASlowRenewalLetsItFinishAndKeepsItsToken)
{
    start();
    ASSERT_NE (signInForSharing(), nullptr);
    closeModals();

    // The renewal's answer comes in slowly, but steadily enough never to time out, over more than ten
    // seconds; the program dismisses the progress window (as at a quit) once the renewal has been sent.
    server.setPace ("auth_refresh", 11000);
    // Clears the record before the timer starts, so that its condition can be met only by the
    // renewal of this share.
    server.clear();
    DismissWhen dismiss ([this] { return server.getActions().contains ("auth_refresh"); });
    forum->sharePatch();
    // The answer alone takes about 11 s to arrive and the worker is left to finish it, so the
    // usual 8 s wait for a form would be too short.
    ASSERT_NE (waitForForm<PlimLoginForm> (30000), nullptr) << "a dismissed silent sign-in asks the user";
    EXPECT_EQ (forum->getRefreshToken(), server.refreshTokenOf (FakeForumServer::userName))
        << "the worker was stopped before its renewal came back";
    EXPECT_EQ (forum->getAccessToken(), server.lastAccessToken());
}

/** The colour in the middle of a picture. */
juce::Colour middleOf (const juce::Image& image)
{
    // An invalid picture gives the default colour, which is fully transparent and so matches
    // neither account's opaque one.
    return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2) : juce::Colour();
}

class AnotherAccount : public ForumFixture, public ::testing::WithParamInterface<ProfileFailure>
{
};

TEST_P (AnotherAccount, WhoseProfileStepFailsNeverShowsTheFirstAndLeavesItsRememberedSignIn)
{
    start();
    const auto accountA = PlimForumManager::secretAccount (FakeForumServer::userName);
    const juce::Colour blueOfA (FakeForumServer::avatarColour);

    // A signs in with "Remember me": name and picture go to the settings, the refresh token to the secret store.
    ASSERT_TRUE (signInRememberedThroughShare());
    const auto storedA = secrets->load (accountA);
    // The share form was closed without sharing, so no renewal has followed the sign-in and the
    // stored token is still the current one.
    ASSERT_EQ (storedA, server.refreshTokenOf (FakeForumServer::userName));
    ASSERT_EQ (middleOf (forum->getAvatar()), blueOfA);
    auto& settings = app->getProperties();
    const auto storedNameBefore = settings.getValue ("forum.token1");
    const auto storedPictureBefore = settings.getValue ("forum.avatar");
    // The list of all writes so far. Comparing it later also catches a write under another account
    // or one that repeats the same value.
    const auto storesBefore = secrets->stored;

    // A's renewal is refused, so the sign-in form asks; the user signs in as B there.
    server.setMode ("auth_refresh", Mode::refuseMessage);
    forum->sharePatch();
    auto* login = waitForForm<PlimLoginForm>();
    ASSERT_NE (login, nullptr);
    EXPECT_EQ (login->userEditor.getText(), FakeForumServer::userName);
    // The form is up, so renewals may work again; the last share of the test depends on it.
    server.setMode ("auth_refresh", Mode::normal);

    // A's sign-in has already recorded a "user_info". Left in the list, it would meet the
    // condition of DismissWhen at once, before B's sign-in had even begun.
    server.clear();
    std::unique_ptr<DismissWhen> dismiss;
    switch (GetParam())
    {
    case ProfileFailure::userInfoRefused:
        server.setMode ("user_info", Mode::refuseMessage);
        break;
    case ProfileFailure::pictureUnreachable:
        // Here "user_info" itself succeeds and names a picture, and it is the download of that
        // picture that fails.
        server.setAvatarAddress (kz::test::LocalHttpServer::unusedUrl() + "b.png", FakeForumServer::otherUserName);
        break;
    case ProfileFailure::windowDismissed:
        // The held answer keeps the request open, so the window is certain to be dismissed after
        // B's tokens were issued but before the profile is known.
        server.setMode ("user_info", Mode::held);
        dismiss = std::make_unique<DismissWhen> ([this] { return server.getActions().contains ("user_info"); });
        break;
    }

    signInThroughForm (*login, FakeForumServer::otherUserName, FakeForumServer::otherPassword);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! presenter->shown.empty(); }, 10000));
    // The server answers nothing else while it holds a reply, so without this the later requests
    // would stall until the hold runs out. In the other two cases no reply is waiting.
    server.release();
    EXPECT_EQ (presenter->shown.back().title, "Error");
    ASSERT_EQ (forum->getOpenForm(), login) << "the form stays open with the error";
    // Not empty, because "auth" had succeeded before the profile step failed. The service has
    // therefore moved on to B, whatever the error box says.
    const auto tokenOfB = server.refreshTokenOf (FakeForumServer::otherUserName);
    ASSERT_TRUE (tokenOfB.isNotEmpty());

    // The session is B's, as the last round decided, and so is the face the program shows: B's name and,
    // its picture not being read, the standard picture, never A's.
    EXPECT_EQ (forum->getRefreshToken(), tokenOfB);
    EXPECT_EQ (forum->getAccessToken(), server.lastAccessToken());
    EXPECT_EQ (forum->getUserName(), FakeForumServer::otherUserName) << "A's name shown with B's session";
    juce::Image standard;
    cmn::BinResManager::getImage (standard, PlimResources::defaultAvatar);
    ASSERT_TRUE (standard.isValid());
    EXPECT_EQ (middleOf (forum->getAvatar()), middleOf (standard));
    EXPECT_NE (middleOf (forum->getAvatar()), blueOfA) << "A's picture shown with B's session";

    const auto area = login->getAvatarArea();
    ASSERT_FALSE (area.isEmpty());
    // The form was opened while A was the user and has stayed open, so it is painted afresh here
    // to see what it shows now. The snapshot covers the form's local bounds, so the avatar area
    // can be used on it directly.
    const auto painted = login->createComponentSnapshot (login->getLocalBounds());
    EXPECT_NE (painted.getPixelAt (area.getCentreX(), area.getCentreY()), blueOfA)
        << "the open form paints A's picture";

    // A's remembered sign-in is untouched: the same secret, the same name and picture in the settings.
    EXPECT_EQ (secrets->load (accountA), storedA) << "B's token went into A's entry";
    EXPECT_EQ (secrets->stored, storesBefore) << "B's sign-in did not complete, so nothing is remembered";
    EXPECT_EQ (settings.getValue ("forum.token1"), storedNameBefore);
    EXPECT_EQ (settings.getValue ("forum.avatar"), storedPictureBefore);

    // The next share renews B's kept session without a form, and then shows B's own picture.
    closeModals();
    server.setMode ("user_info", Mode::normal);
    // Gives B a picture that can be reached again, which the unreachable case had taken away.
    server.setAvatarAddress (server.getOtherAvatarUrl(), FakeForumServer::otherUserName);
    server.clear();
    forum->sharePatch();
    ASSERT_NE (waitForForm<PlimUploadPatchForm>(), nullptr) << presenter->texts().joinIntoString ("|");
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
    // The right list of actions is not enough, since A's stored token would give the same one. The
    // token sent has to be B's.
    for (auto& r : server.getRequests())
    {
        if (r.field ("action") == "auth_refresh")
        {
            EXPECT_EQ (r.field ("refresh_token"), tokenOfB);
        }
    }
    EXPECT_EQ (forum->getUserName(), FakeForumServer::otherUserName);
    EXPECT_EQ (middleOf (forum->getAvatar()), juce::Colour (FakeForumServer::otherAvatarColour));
    EXPECT_EQ (secrets->load (accountA), storedA);

    // A's stored sign-in still works at the service.
    auto context = forum->makeRequestContext();
    context.userName = FakeForumServer::userName;
    context.refreshToken = storedA;
    PlimForumManager::SignIn signInOfA;
    EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, context, signInOfA), "");
    EXPECT_EQ (signInOfA.userName, FakeForumServer::userName);
}

INSTANTIATE_TEST_SUITE_P (ProfileStep, AnotherAccount,
                          ::testing::Values (ProfileFailure::userInfoRefused, ProfileFailure::pictureUnreachable,
                                             ProfileFailure::windowDismissed));

/** The first account typed otherwise than its forum name. */
class SameAccount : public ForumFixture, public ::testing::WithParamInterface<const char*>
{
};

TEST_P (SameAccount, TypedDifferentlyKeepsItsFaceAndItsRememberedSignInWhenItsProfileStepFails)
{
    start();
    const auto account = PlimForumManager::secretAccount (FakeForumServer::userName);
    const juce::Colour blue (FakeForumServer::avatarColour);

    ASSERT_TRUE (signInRememberedThroughShare());
    const auto storedBefore = secrets->load (account);
    ASSERT_EQ (storedBefore, server.refreshTokenOf (FakeForumServer::userName));
    const auto storedPicture = app->getProperties().getValue ("forum.avatar");

    // The renewal is refused, so the form asks; the user types the account another way, and the profile
    // step fails once the service has issued new tokens.
    server.setMode ("auth_refresh", Mode::refuseMessage);
    forum->sharePatch();
    auto* login = waitForForm<PlimLoginForm>();
    ASSERT_NE (login, nullptr);
    // Changed while the form is open: renewals work again for the later restart, and the coming
    // sign-in gets its tokens but not its profile.
    server.setMode ("auth_refresh", Mode::normal);
    server.setMode ("user_info", Mode::refuseMessage);
    signInThroughForm (*login, GetParam(), FakeForumServer::password);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! presenter->shown.empty(); }, 10000));
    EXPECT_EQ (presenter->shown.back().title, "Error");

    const auto renewed = server.refreshTokenOf (FakeForumServer::userName);
    // The service has replaced the token although the sign-in failed, so the stored copy is out of
    // date from here on.
    ASSERT_NE (renewed, storedBefore);
    EXPECT_EQ (forum->getRefreshToken(), renewed);
    // The forum name stays, not what was typed: "NIGHT.OWL" or the sign-in name must be recognised
    // as the account already held.
    EXPECT_EQ (forum->getUserName(), FakeForumServer::userName);
    EXPECT_EQ (middleOf (forum->getAvatar()), blue) << "the account's own picture was cleared";
    // Unlike a failed sign-in to another account, this one has to write to the store, because the
    // old entry would be refused at the next start.
    EXPECT_EQ (secrets->load (account), renewed) << "the remembered sign-in keeps a token the service replaced";
    EXPECT_EQ (app->getProperties().getValue ("forum.avatar"), storedPicture);

    // The next start signs in silently.
    closeModals();
    server.setMode ("user_info", Mode::normal);
    // A new client has no session in memory, so the silent sign-in below rests on the stored token
    // alone.
    manager->removeListener (forum.get());
    forum.reset();
    makeForum();
    server.clear();
    forum->sharePatch();
    ASSERT_NE (waitForForm<PlimUploadPatchForm>(), nullptr) << presenter->texts().joinIntoString ("|");
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
    EXPECT_EQ (forum->getUserName(), FakeForumServer::userName);
    EXPECT_EQ (middleOf (forum->getAvatar()), blue);
}

// The values contain dots and "@", which are not allowed in test names, so names are given by
// position. A further value would need its own name, as each one after the first becomes
// "SignInName".
INSTANTIATE_TEST_SUITE_P (TypedAs, SameAccount, ::testing::Values ("NIGHT.OWL", FakeForumServer::userSignInName),
                          [] (const ::testing::TestParamInfo<const char*>& info)
                          { return info.index == 0 ? std::string ("Capitals") : std::string ("SignInName"); });

TEST_F (ForumFlow, ASignInResultKeepsOrReplacesTheFaceByTheAccountItBelongsTo)
{
    start();
    auto contextFor = [this] (const char* user, const char* password)
    {
        // A sign-in with the password, as the form makes it: the held refresh token is the held account's.
        auto c = forum->makeRequestContext (password);
        c.userName = user;
        // Without this the context could carry the token of the account held so far, and the
        // second case would not be a sign-in by password to the other account.
        c.refreshToken = {};
        return c;
    };
    auto signInAs = [] (const PlimForumManager::RequestContext& c)
    {
        PlimForumManager::SignIn s;
        // An EXPECT and not an ASSERT, since the fatal form returns without a value and cannot be
        // used in a lambda that returns a result.
        EXPECT_EQ (PlimForumManager::requestAuthorization (nullptr, c, s), "");
        return s;
    };

    forum->applySignIn (signInAs (contextFor (FakeForumServer::userName, FakeForumServer::password)));
    ASSERT_EQ (forum->getUserName(), FakeForumServer::userName);
    // The picture is 96 pixels wide, so (48, 48) lies in its middle.
    ASSERT_EQ (forum->getAvatar().getPixelAt (48, 48), juce::Colour (FakeForumServer::avatarColour));

    struct Case
    {
        const char* what;
        const char* user;
        const char* password;
        bool withProfile;
        const char* shownName;
        juce::uint32 shownColour; // 0: not a picture the service gave
    };

    // The cases build on each other, so their order matters. The first finds the first account
    // held, the second replaces it with the other one, and the third goes back, so that "another
    // account" there means the first one again.
    for (const auto& c :
         { Case{ "the same account without its profile keeps its face", FakeForumServer::userName,
                 FakeForumServer::password, false, FakeForumServer::userName, FakeForumServer::avatarColour },
           Case{ "another account without its profile shows its name and no picture", FakeForumServer::otherUserName,
                 FakeForumServer::otherPassword, false, FakeForumServer::otherUserName, 0 },
           Case{ "another account with its profile shows its own face", FakeForumServer::userName,
                 FakeForumServer::password, true, FakeForumServer::userName, FakeForumServer::avatarColour } })
    {
        auto result = signInAs (contextFor (c.user, c.password));
        // Turns a complete result into one whose profile step failed: the tokens stay, while name
        // and picture go. The second case still expects "day.lark", so the client has to get that
        // name from what is left of the result.
        if (! c.withProfile)
        {
            result.hasProfile = false;
            result.userName = {};
            result.avatar = {};
        }
        forum->applySignIn (result);
        EXPECT_EQ (forum->getUserName(), c.shownName) << c.what;
        EXPECT_EQ (forum->getRefreshToken(), result.refreshToken) << c.what;
        const auto shown = forum->getAvatar().getPixelAt (48, 48);
        if (c.shownColour != 0)
        {
            EXPECT_EQ (shown, juce::Colour (c.shownColour)) << c.what;
        }
        else
        {
            // The picture shown here is not one the service gave, so it is only required to be
            // neither account's.
            EXPECT_TRUE (shown != juce::Colour (FakeForumServer::avatarColour) &&
                         shown != juce::Colour (FakeForumServer::otherAvatarColour))
                << c.what;
        }
    }
}

TEST_F (ForumFlow, ATransactionWhoseClientIsGoneReportsCancellation)
{
    start();
    struct Nothing : PlimForumManager::WebTransaction
    {
        using WebTransaction::WebTransaction;
        // An empty text means success, so the cancellation text expected below cannot have come
        // from here.
        juce::String performTransaction() override { return {}; }
    };

    // Made while the client still exists and run after it is gone, as when the pedal is closed
    // between the two. It must notice this and return the text passed in.
    Nothing orphan (forum.get(), "Authentication...");
    manager->removeListener (forum.get());
    forum.reset();
    EXPECT_EQ (orphan.runTransaction ("Operation cancelled by user"), "Operation cancelled by user");
}

TEST_F (ForumFlow, ClosingThePedalClosesTheShareFormAndSignsOut)
{
    start();
    auto* share = signInForSharing();
    ASSERT_NE (share, nullptr);
    // Turns null when the form is deleted, whereas the plain pointer would be left dangling and
    // could not be tested.
    juce::Component::SafePointer<juce::Component> watched (share);

    manager->closeDevice();
    // Waits for the form to be deleted, not merely hidden, and allows for that happening a little
    // after closeDevice() returns.
    EXPECT_TRUE (kz::test::waitUntil ([&] { return watched == nullptr; }, 3000));
    EXPECT_EQ (forum->getOpenForm(), nullptr);
    EXPECT_FALSE (forum->isLoggedIn());
}

TEST_F (ForumFlow, AShareFormWhosePatchCannotBeReadIsNotShown)
{
    start();
    manager->forget();
    // Enters at the point a successful sign-in leads to, so no request is needed and the failure
    // can come only from reading the patch. The box takes the place of the form, instead of an
    // empty form being shown.
    forum->handleLoginSuccess (PlimForumManager::shareCurrentPatch, false);
    EXPECT_TRUE (kz::test::waitUntil ([this] { return ! presenter->shown.empty(); }, 3000));
    EXPECT_EQ (presenter->texts(), juce::StringArray ({ "Unable to read the device data" }));
    EXPECT_EQ (forum->getOpenForm(), nullptr);
}
} // namespace
