/*
 * Checks an application's update check from the parsing of the version document up to the dialog
 * and download the user sees. The first tests pass texts straight to the checker's static
 * functions, with no network or window involved. The fixture tests run a real client against a
 * local HTTP server that answers both the connectivity probe and the version document, while
 * message boxes and folder openings are captured. Those checks run asynchronously, so a test
 * starts one, pumps messages until it has ended, and only then looks at the desktop and the
 * captured requests.
 */
#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/app/ClientWndBase.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/LatestVersionChecker.h"
#include "cmn/app/LatestVersionDownloader.h"
#include "cmn/app/LatestVersionUserDialog.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/core/OnlineUtils.h"
#include "cmn/ui/LobbyViewBase.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

namespace
{
using Checker = cmn::LatestVersionChecker;
using Reply = kz::test::LocalHttpServer::Reply;

//==============================================================================
juce::var json (const juce::String& text)
{
    // The length is the UTF-8 byte count without the terminating null, so a text with multi-byte
    // characters is passed whole.
    return Checker::parseDocument (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

Checker::Offer offerFor (const juce::String& documentText, int status = 200)
{
    // The running version is fixed at 4.3.1 on Linux, and every version expectation in this file
    // is relative to that.
    return Checker::evaluate (json (documentText), status, "Linux", 4, 3, 1);
}

// The Windows entry carries 9.9.9, above the running version, so reading the wrong platform's
// entry would show up as an offer in the cases that expect none.
juce::String linuxDocument (const juce::String& version, const juce::String& url = "https://kestrum.example/k.deb")
{
    return R"({"Windows": {"version": "9.9.9", "url": "https://kestrum.example/k.msi"},
               "Linux": {"version": ")" +
           version + R"(", "notes": "Faster pedal scan", "url": ")" + url + R"(", "size": 20000}})";
}

TEST (VersionDocument, NewerVersionsAreThreeDotSeparatedNumbersAboveTheRunningOne)
{
    // Parts compare as numbers: 4.10.0 beats 4.3.1 because 10 is above 3, although it sorts lower
    // as text. Two parts, four parts or an empty part give no offer even when the leading number
    // is higher, as in 5.0. Letters do not disqualify a part: 5.x.0 wins on its major number and
    // 4.3.2b still counts as newer. The 14-digit major number does not fit in 32 bits and must not
    // wrap round to something lower.
    const struct
    {
        const char* version;
        bool newer;
    } cases[] = {
        { "4.3.2", true },    { "4.3.1", false },
        { "4.10.0", true },   { "5.0", false },
        { "4.3.1.7", false }, { "4.2.99", false },
        { "3.99.99", false }, { "5.0.0", true },
        { "4..2", false },    { "5.x.0", true },
        { "4.3.2b", true },   { "", false },
        { "4.3.-2", false },  { "99999999999999.0.0", true },
    };

    for (auto& c : cases)
        EXPECT_EQ (offerFor (linuxDocument (c.version)).newer, c.newer) << c.version;
}

TEST (VersionDocument, OfferCarriesTheLinuxEntry)
{
    const auto offer = offerFor (linuxDocument ("4.10.0"));
    ASSERT_TRUE (offer.newer);
    EXPECT_EQ (offer.major, 4);
    EXPECT_EQ (offer.minor, 10);
    EXPECT_EQ (offer.build, 0);
    EXPECT_EQ (offer.url, "https://kestrum.example/k.deb");
    EXPECT_EQ (offer.notes, "Faster pedal scan");
    EXPECT_EQ (offer.size, 20000);
}

// Apart from the last one, each case spoils one thing in what would otherwise be an offer of
// 5.0.0. The entry may be missing or not an object, the url empty or absent, the version a number
// instead of text. The case with a complete entry and status 400 shows that the status alone is
// enough to refuse it.
TEST (VersionDocument, NoOfferWithoutTheLinuxEntryAUrlOrStatus200)
{
    const struct
    {
        const char* text;
        int status;
    } cases[] = {
        { R"({"Windows": {"version": "5.0.0", "url": "https://k.example/k.msi"}})", 200 },
        { R"({"Linux": {"version": "5.0.0", "url": ""}})", 200 },
        { R"({"Linux": {"version": "5.0.0"}})", 200 },
        { R"({"Linux": "5.0.0"})", 200 },
        { R"({"Linux": {"version": 5, "url": "https://k.example/k.deb"}})", 200 },
        { R"({"Linux": {"version": "5.0.0", "url": "https://k.example/k.deb"}})", 400 },
        { R"({"error": {"message": "unknown product"}})", 400 },
    };

    for (auto& c : cases)
        EXPECT_FALSE (offerFor (c.text, c.status).newer) << c.text;
}

TEST (VersionDocument, SizeIsZeroWhenAbsentOrNotAPlainNumber)
{
    // Each fragment brings its own leading comma, so the empty one leaves a valid entry without a
    // size. A size that cannot be used falls back to 0 and does not cost the user the offer.
    for (auto size : { "", R"(, "size": "20000")", R"(, "size": -5)", R"(, "size": 1e300)" })
    {
        auto text = juce::String (R"({"Linux": {"version": "5.0.0", "url": "https://k.example/k.deb")") + size + "}}";
        auto offer = offerFor (text);
        EXPECT_TRUE (offer.newer) << text;
        EXPECT_EQ (offer.size, 0) << text;
    }
}

TEST (VersionDocument, MalformedBodiesAreNotDocuments)
{
    // The byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The length of
    // 15 is given by hand and covers the whole text without its terminating null, so it must
    // change along with the literal.
    juce::MemoryBlock invalidUtf8;
    invalidUtf8.append ("{\"Linux\": \"\xC3\x28\"}", 15);

    EXPECT_TRUE (Checker::parseDocument (invalidUtf8.getData(), invalidUtf8.getSize()).isVoid());
    EXPECT_TRUE (json ("not json at all").isVoid());
    EXPECT_TRUE (json (R"(["Linux"])").isVoid());
    EXPECT_TRUE (json ("").isVoid());

    // Deep nesting would make the parser recurse until the stack runs out.
    const auto deep = juce::String::repeatedString ("[", 100000);
    EXPECT_TRUE (json (deep).isVoid());
    const auto deepInObject = "{\"Linux\": " + juce::String::repeatedString ("{\"a\": ", 50000) + "1}";
    EXPECT_TRUE (json (deepInObject).isVoid());

    // Brackets inside texts do not count as nesting.
    EXPECT_TRUE (json (R"({"Linux": {"notes": ")" + juce::String::repeatedString ("[", 1000) + R"("}})").isObject());

    // This is well-formed JSON, so only its length can reject it: the wrapping adds 13 bytes to
    // maxDocumentBytes of filler.
    const auto huge = "{\"notes\": \"" + juce::String::repeatedString ("x", Checker::maxDocumentBytes) + "\"}";
    EXPECT_TRUE (json (huge).isVoid());
}

//==============================================================================
/** Captures message boxes instead of showing them. */
struct CapturingPresenter : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& r) override { requests.push_back (r); }
    juce::StringArray texts() const
    {
        // Comparing this list with a one-element array also proves that exactly one box was asked
        // for, not merely that the text appeared.
        juce::StringArray result;
        for (auto& r : requests)
            result.add (r.text);
        return result;
    }

    std::vector<cmn::MessageBoxRequest> requests;
};

// Records the folders it is asked to show and reports success, so no file manager opens during a
// test.
struct CapturingLauncher : cmn::DesktopLauncher
{
    bool openFolder (const juce::File& folder) override
    {
        folders.add (folder.getFullPathName());
        return true;
    }

    juce::StringArray folders;
};

// A client whose version address is chosen by the test; the remaining overrides supply only what
// the base class demands.
struct UpdateClient : cmn::ClientWndBase
{
    explicit UpdateClient (juce::String url)
        : versionUrl (std::move (url))
    {
    }

    juce::String getLatestVersionUrl() override { return versionUrl; }
    std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override { return nullptr; }
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<cmn::ViewBase>(); }
    std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>&) override
    {
        return nullptr;
    }
    void documentActivated (const std::shared_ptr<cmn::DocBase>&) override {}
    void viewActivated (const std::shared_ptr<cmn::ViewBase>&) override {}

    juce::String versionUrl;
};

/** Counts its ticks and remembers the longest gap between two: a message thread that waits for
    the network shows a gap as long as the wait. */
struct PumpWatch : juce::Timer
{
    // JUCE runs timer callbacks on the message thread, so a blocked thread delays the next tick.
    PumpWatch() { startTimer (10); }
    ~PumpWatch() override { stopTimer(); }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        // The first tick has no predecessor to measure from. After that, ticks at 100, 110 and 650
        // ms leave a longest gap of 540. A gap is counted only once the tick that ends it arrives.
        if (last > 0)
            longestGap = juce::jmax (longestGap, now - last);

        last = now;
        ++ticks;
    }

    double last = 0, longestGap = 0;
    int ticks = 0;
};

// The tests hold no pointer to the dialog the client opens, so it is found among the desktop's
// top-level components by the type of its content. Returns null when no offer is open.
juce::DialogWindow* findOfferWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dynamic_cast<cmn::LatestVersionUserDialog*> (window->getContentComponent()) != nullptr)
                return window;

    return nullptr;
}

cmn::LatestVersionUserDialog* findOffer()
{
    auto* window = findOfferWindow();
    return window != nullptr ? dynamic_cast<cmn::LatestVersionUserDialog*> (window->getContentComponent()) : nullptr;
}

void closeOffers()
{
    // Deleting a window takes it off the desktop and shifts the indices, so the search starts
    // afresh each time and ends when none is left.
    while (auto* window = findOfferWindow())
        delete window;
}

const juce::String upToDate = "The current version of \"Kestrum Zoom\" is up to date.";

// Gives each test its own application, server and capturing presenter and launcher. A test sets
// the document with serve(), runs check(), then inspects the offer window and the captured
// requests.
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.initialise();
        cmn::MessageBoxPresenter::set (presenter);
        cmn::DesktopLauncher::set (launcher);
        useProbe (server.getUrl ("/probe"));
    }

    void TearDown() override
    {
        // Offers and client go first, while the application is still initialised and the capturing
        // presenter is still installed, so a box raised during their destruction would be captured
        // rather than shown.
        closeOffers();
        client.reset();
        cmn::MessageBoxPresenter::set (nullptr);
        cmn::DesktopLauncher::set (nullptr);
        app.releaseResources();
    }

    void useProbe (const juce::String& address)
    {
        app.getProperties().setValue (cmn::OnlineUtils::probeHostsKey, address);
    }

    /** Runs one check through a fresh client; returns once it ended, pumping meanwhile. */
    void check (const juce::String& versionUrl, bool manual, int timeoutMs = 8000)
    {
        // The new client is built before the assignment destroys the previous one, so the two
        // exist side by side for a moment.
        client = std::make_unique<UpdateClient> (versionUrl);
        ASSERT_TRUE (client->initialise());
        auto* checker = client->getVersionChecker();
        ASSERT_NE (checker, nullptr);

        client->checkForUpdates (manual);
        // The check must still be running when the call returns, even for an empty address; its
        // result arrives only through the pumping below.
        EXPECT_TRUE (checker->isChecking());
        ASSERT_TRUE (kz::test::waitUntil ([checker] { return ! checker->isChecking(); }, timeoutMs));
        // Lets messages queued around the end of the check run, so that a window or box, wanted or
        // not, has had time to appear before the test looks.
        kz::test::pump (50);
    }

    /** What the server answers: the version document at /kestrum_zoom.json. */
    Reply answer (const juce::String& path)
    {
        // Every path that does not begin with /probe gets the document, whatever its name.
        if (path.startsWith ("/probe"))
            return Reply::text ("ok");

        // Guards documentReply against serve() replacing it during a request; the reply is copied
        // while the lock is held.
        const juce::ScopedLock sl (lock);
        return documentReply;
    }

    void serve (Reply reply)
    {
        const juce::ScopedLock sl (lock);
        documentReply = std::move (reply);
    }

    // Declaration order matters here: the configuration home is in place before the application is
    // constructed and outlives it.
    kz::test::ScopedConfigHome config;
    TestApp app;
    std::shared_ptr<CapturingPresenter> presenter = std::make_shared<CapturingPresenter>();
    std::shared_ptr<CapturingLauncher> launcher = std::make_shared<CapturingLauncher>();
    juce::CriticalSection lock;
    Reply documentReply;
    // Declared after the lock and the reply because its handler uses both; destruction runs in
    // reverse, so the server goes before them.
    kz::test::LocalHttpServer server{ [this] (const juce::String& path) { return answer (path); } };
    std::unique_ptr<UpdateClient> client;
};

TEST_F (UpdateCheck, NewerVersionBringsTheOfferAndTheMessageThreadKeepsPumping)
{
    serve (Reply::text (linuxDocument ("4.3.2", server.getUrl ("/setup.deb"))));
    PumpWatch watch;
    check (server.getUrl ("/kestrum_zoom.json"), false);

    auto* offer = findOffer();
    ASSERT_NE (offer, nullptr);
    EXPECT_EQ (findOfferWindow()->getName(), "A new version of \"Kestrum Zoom\" is available");
    EXPECT_EQ (offer->getContentLabel().getText(),
               "A new version of \"Kestrum Zoom\" is available - would you like to download it?");
    EXPECT_EQ (offer->getChangeLog().getText(), "Faster pedal scan");
    EXPECT_TRUE (offer->getChangeLog().isReadOnly());
    EXPECT_TRUE (presenter->requests.empty());
    EXPECT_GT (watch.ticks, 0);
    // The bound is far above the 10 ms tick to tolerate a busy machine, yet a message thread held
    // up for half a second fails it.
    EXPECT_LT (watch.longestGap, 500.0);
}

TEST_F (UpdateCheck, NoOfferForEqualOlderOrMalformedVersionsAndAManualCheckSaysUpToDate)
{
    Reply missingMember = Reply::text (R"({"Windows": {"version": "5.0.0", "url": "https://k.example/k.msi"}})");
    Reply badRequest = Reply::text (R"({"error": {"message": "unknown product"}})", 400);

    const struct
    {
        const char* name;
        Reply reply;
    } cases[] = {
        { "equal", Reply::text (linuxDocument ("4.3.1")) },
        { "older", Reply::text (linuxDocument ("4.2.0")) },
        { "two parts", Reply::text (linuxDocument ("5.0")) },
        { "not json", Reply::text ("<html>moved</html>") },
        { "missing member", missingMember },
        { "status 400", badRequest },
    };

    for (auto& c : cases)
    {
        // Both checks of a case use the same reply and differ only in the manual flag; clearing
        // the requests keeps one check's box from being counted for the next.
        presenter->requests.clear();
        serve (c.reply);
        check (server.getUrl ("/kestrum_zoom.json"), true);
        EXPECT_EQ (findOffer(), nullptr) << c.name;
        EXPECT_EQ (presenter->texts(), juce::StringArray (upToDate)) << c.name;

        // The same answer to an automatic check shows nothing at all.
        presenter->requests.clear();
        check (server.getUrl ("/kestrum_zoom.json"), false);
        EXPECT_EQ (findOffer(), nullptr) << c.name;
        EXPECT_TRUE (presenter->requests.empty()) << c.name;
    }
}

TEST_F (UpdateCheck, AnEmptyOrInsecureAddressOffersNothing)
{
    serve (Reply::text (linuxDocument ("9.0.0")));

    for (auto url : { juce::String(), juce::String ("http://kestrum.example/kestrum_zoom.json") })
    {
        presenter->requests.clear();
        check (url, true);
        EXPECT_EQ (findOffer(), nullptr) << url;
        EXPECT_EQ (presenter->texts(), juce::StringArray (upToDate)) << url;
    }
}

TEST_F (UpdateCheck, OfflineManualCheckSaysSoAndAnAutomaticOneShowsNothing)
{
    // Only the probe address is made unreachable. The document server stays up with a newer
    // version, so an offer would appear if the probe result were ignored.
    useProbe (kz::test::LocalHttpServer::unusedUrl());
    serve (Reply::text (linuxDocument ("9.0.0")));

    check (server.getUrl ("/kestrum_zoom.json"), false);
    EXPECT_TRUE (client->getVersionChecker()->wasOffline());
    EXPECT_TRUE (presenter->requests.empty());

    check (server.getUrl ("/kestrum_zoom.json"), true);
    EXPECT_EQ (presenter->texts(), juce::StringArray (cmn::OnlineUtils::getNoConnectionMessage()));
    EXPECT_EQ (findOffer(), nullptr);
    // The count spans both checks, and the probe goes elsewhere, so any request here would be for
    // the document.
    EXPECT_EQ (server.getRequestCount(), 0) << "nothing is fetched while offline";
}

TEST_F (UpdateCheck, ServerSlowerThanTheAnswerTimeShowsNothingAndNeverBlocksTheMessageThread)
{
    auto slow = Reply::text (linuxDocument ("9.0.0"));
    // The answer comes 700 ms after the time allowed, which leaves room for the overdue notice to
    // arrive first and the late result after it.
    slow.delayMs = Checker::answerTimeMs + 700;
    serve (slow);

    struct Told : Checker::Listener
    {
        void versionCheckFinished (Checker& c) override { inTime = c.answeredInTime(), newer = c.isNewerAvailable(); }
        void versionCheckOverdue (Checker&) override { ++overdue; }
        // The starting values are the opposite of what is expected, so the test also fails if the
        // finishing callback never comes.
        bool inTime = true, newer = false;
        int overdue = 0;
    } told;

    PumpWatch watch;
    client = std::make_unique<UpdateClient> (server.getUrl ("/kestrum_zoom.json"));
    ASSERT_TRUE (client->initialise());
    auto* checker = client->getVersionChecker();
    checker->addListener (&told);
    client->checkForUpdates (true);
    ASSERT_TRUE (kz::test::waitUntil ([checker] { return ! checker->isChecking(); }, 10000));
    kz::test::pump (50);

    EXPECT_EQ (told.overdue, 1);
    EXPECT_FALSE (told.inTime);
    EXPECT_TRUE (told.newer) << "the late answer still reaches the listeners";
    EXPECT_EQ (findOffer(), nullptr);
    EXPECT_TRUE (presenter->requests.empty());
    // At one tick per 10 ms, 200 ticks take about two seconds, which shows that the thread kept
    // running throughout the wait.
    EXPECT_GT (watch.ticks, 200);
    EXPECT_LT (watch.longestGap, 500.0);
}

TEST_F (UpdateCheck, DestroyingTheClientDuringACheckReturnsAtOnce)
{
    auto slow = Reply::text (linuxDocument ("9.0.0"));
    slow.delayMs = 5000;
    serve (slow);

    client = std::make_unique<UpdateClient> (server.getUrl ("/kestrum_zoom.json"));
    ASSERT_TRUE (client->initialise());
    client->checkForUpdates (true);
    // The first request is the probe and the second the document, so at two the slow answer is
    // pending and the client is destroyed in the middle of the fetch.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return server.getRequestCount() >= 2; }, 3000));

    // Well before the 5 s the answer takes; the room is for a busy machine.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    client.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3500.0);

    // Gives messages left over from the destroyed client a chance to be delivered; none may lead
    // to a box.
    kz::test::pump (100);
    EXPECT_TRUE (presenter->requests.empty());
}

TEST_F (UpdateCheck, OkInTheOfferDownloadsTheInstallerAndShowsItsFolder)
{
    juce::MemoryBlock installer;
    // The 20000 bytes match the size that linuxDocument() announces; change the two together.
    for (int i = 0; i < 20000; ++i)
        installer.append ("\x5A", 1);

    kz::test::LocalHttpServer files (
        [installer] (const juce::String&)
        {
            Reply r;
            r.body = installer;
            return r;
        });
    serve (Reply::text (linuxDocument ("4.3.2", files.getUrl ("/files/setup.deb"))));
    check (server.getUrl ("/kestrum_zoom.json"), false);

    auto* offer = findOffer();
    ASSERT_NE (offer, nullptr);
    // JUCE delivers triggerClick() asynchronously, so the downloader does not exist yet when this
    // returns. The wait below therefore tests for null before asking whether it is complete.
    offer->getOkButton().triggerClick();
    auto* checker = client->getVersionChecker();
    ASSERT_TRUE (kz::test::waitUntil (
        [checker] { return checker->getDownloader() != nullptr && checker->getDownloader()->isComplete(); }, 8000));

    const auto folder = cmn::LatestVersionDownloader::getDefaultFolder();
    // The file name joins the product name with the major and minor numbers, so 4.3.2 gives 43 and
    // the build number is left out.
    const auto saved = folder.getChildFile ("Kestrum Zoom43.deb");
    juce::MemoryBlock content;
    ASSERT_TRUE (saved.loadFileAsData (content));
    EXPECT_EQ (content, installer);
    EXPECT_EQ (launcher->folders, juce::StringArray (folder.getFullPathName()));
    EXPECT_TRUE (presenter->requests.empty());
    ASSERT_TRUE (kz::test::waitUntil ([] { return findOfferWindow() == nullptr; }, 2000)) << "OK closes the offer";
}

TEST_F (UpdateCheck, OfferSnapshotsInBothThemes)
{
    for (int theme : { 0, 1 })
    {
        app.setTheme (theme);
        // The dialog is built directly, without a client, server or window, so its layout and look
        // can be checked on their own.
        cmn::LatestVersionUserDialog offer (nullptr, "Kestrum Zoom",
                                            "Faster pedal scan.\nThe tuner opens with the pedal's own key.\n"
                                            "Patch names keep their last character.");
        ASSERT_EQ (offer.getBounds(), juce::Rectangle<int> (518, 269));
        EXPECT_EQ (offer.getOkButton().getBounds(), juce::Rectangle<int> (340, 232, 70, 28));
        EXPECT_EQ (offer.getCancelButton().getBounds(), juce::Rectangle<int> (424, 232, 70, 28));
        EXPECT_EQ (offer.getChangeLog().getBounds(), juce::Rectangle<int> (24, 112, 476, 102));
        EXPECT_TRUE (
            kz::test::saveSnapshot (offer, theme == 0 ? "update-offer-light" : "update-offer-dark").existsAsFile());

        // The product picture is drawn at the top left, over the dialog background.
        auto image = offer.createComponentSnapshot (offer.getLocalBounds());
        // Samples every fourth pixel of a 64 by 64 area, 16 by 16 or 256 points, against a corner
        // pixel taken as the background. More than 20 must differ, which proves that something is
        // drawn there without tying the test to the exact picture or theme.
        int differing = 0;
        const auto background = image.getPixelAt (5, 5);
        for (int y = 17; y < 81; y += 4)
            for (int x = 20; x < 84; x += 4)
                differing += image.getPixelAt (x, y) != background ? 1 : 0;
        EXPECT_GT (differing, 20);
    }
}
} // namespace
