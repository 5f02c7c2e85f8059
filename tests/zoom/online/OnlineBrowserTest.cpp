/*
 * Tests the online browser against a fake forum server and emulated pedals, with a fake web view
 * whose page events the tests play by hand. The OnlineBrowser fixture installs that view through
 * the PlimWebView factory, so a browser built after SetUp reports its navigation to the test. A
 * typical test starts a pedal, signs in, opens the browser and plays a thread page. The browser
 * then downloads the attachment on its own, and the test checks the server's request list, the
 * program's cell data and the emulated pedal's memory. Most results arrive through the message
 * loop, so steps are separated by waitUntil or settle, and a missing wait is deliberate where an
 * effect must be immediate.
 */
#include "ForumFixture.h"
#include "cmn/ui/PeerInput.h"
#include "support/Bytes.h"

#include "cmn/core/FileURL.h"
#include "emulator/ClassicFactoryPatches.h"
#include "emulator/ClassicProtocol.h"
#include "zoom/classic/ClassicModels.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/online/PlimOnlineBrowser.h"
#include "zoom/views/PlimHrdwDeviceSelector.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandTable.h"

#include <sys/stat.h>

using namespace online_test;

namespace
{
/** The web view of the tests: remembers what it was asked to load; the test plays the page events. */
struct FakeWebView : PlimWebView
{
    explicit FakeWebView (Client& c)
        : PlimWebView (c)
    {
        // The browser builds its view through the factory and hands no pointer back, so the newest
        // view registers itself here for openBrowser to pick up.
        last() = this;
    }
    ~FakeWebView() override
    {
        // Clears the slot only if it still points here: a newer view may have registered before
        // this one is destroyed, and its entry has to survive.
        if (last() == this)
            last() = nullptr;
    }

    // Records the address and fires no page event, so a navigation the browser starts stays
    // pending until the test plays it with load() or events().
    void goToURL (const juce::String& url) override { visited.add (url); }
    void goBack() override { ++backs; }
    void goForward() override { ++forwards; }
    void refresh() override { ++refreshes; }
    /** A forum thread as a page would show it, for the snapshots. */
    void paint (juce::Graphics& g) override
    {
        // The picture uses fixed text and depends only on the view's size, so a snapshot is the
        // same whichever page the test has loaded.
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xff1d3c5a));
        g.fillRect (0, 0, getWidth(), 44);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (20.0f, juce::Font::bold));
        g.drawText ("Kestrum forums  >  Patches", 16, 0, getWidth() - 32, 44, juce::Justification::centredLeft);
        g.setColour (juce::Colour (0xff202020));
        g.setFont (juce::Font (26.0f, juce::Font::bold));
        g.drawText ("Night Drive", 24, 64, getWidth() - 48, 36, juce::Justification::centredLeft);
        g.setFont (juce::Font (16.0f));
        g.drawFittedText ("A warm drive with a long delay, made for the G3n. Attached: Night Drive.zg3n", 24, 110,
                          getWidth() - 48, 48, juce::Justification::topLeft, 2);
    }

    /** Plays a page load: about to load, then finished. */
    void load (const juce::String& url)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it. It
        // keeps the two event calls below from going through a null client.
        ASSERT_NE (getClient(), nullptr);
        // The browser's answer decides whether a page may load, so playing a page through load()
        // also claims that the browser lets it through. Use events() to play one event alone or to
        // test a refusal.
        EXPECT_TRUE (getClient()->pageAboutToLoad (url));
        getClient()->pageFinishedLoading (url);
    }
    Client* events() const { return getClient(); }

    // One slot shared by all views, held in a function-local static so that the struct needs no
    // definition outside its body. It is null while no view is registered.
    static FakeWebView*& last()
    {
        static FakeWebView* view = nullptr;
        return view;
    }

    // Holds what the browser asked for through goToURL, in order. Pages played with load() are not
    // added, so a test can tell the browser's own navigation from the user's.
    juce::StringArray visited;
    int backs = 0, forwards = 0, refreshes = 0;
};

/** Keeps the commands the program invokes. */
struct CommandRecorder : juce::ApplicationCommandTarget
{
    // Ends the command chain here, so a command that is not in the list below finds no further
    // target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& c) override
    {
        // Only commands listed here are registered by the fixture and can reach perform(). A test
        // that expects another command in performed has to add it to this list first.
        for (int id : { CommandIDs::installDownloadedPatch, CommandIDs::showOnlineGuide, CommandIDs::editorMode,
                        CommandIDs::browserBack, CommandIDs::browserForward, CommandIDs::browserPatchList,
                        CommandIDs::ejectDevice })
            c.add (id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        PlimCommandTable::fillInfo (id, info);
        // JUCE asks for this info again before it invokes a command and skips one that is
        // disabled. Forcing it active makes the recorder receive a command whatever the state of
        // the program.
        info.setActive (true);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        // True reports the command as handled, which stops JUCE from trying another target.
        return true;
    }
    juce::Array<int> performed;
};

// Adds the fake web view, the command recorder and an optional classic pedal to the forum fixture.
// The browser receives raw pointers to the forum client and the device, so both have to outlive
// it.
class OnlineBrowser : public ForumFixture
{
protected:
    void SetUp() override
    {
        // The base comes first because it provides the app whose command manager is used below.
        // The factory has to be in place before a test builds a browser, or that browser would ask
        // for a real web view.
        ForumFixture::SetUp();
        PlimWebView::setFactory ([] (PlimWebView::Client& c) { return std::make_unique<FakeWebView> (c); });
        app->getCommandManager().registerAllCommandsForTarget (&commands);
        app->getCommandManager().setFirstCommandTarget (&commands);
    }

    void TearDown() override
    {
        // The browser goes while the forum client and the device it points to still exist. The
        // pump then delivers messages already queued, before the factory and the base fixture's
        // objects are taken away.
        browser.reset();
        if (classicDevice != nullptr)
            classicDevice->close();
        kz::test::pump (50);
        PlimWebView::setFactory ({});
        // The command manager keeps a plain pointer to the recorder, which dies with this fixture,
        // so it has to be cleared here.
        app->getCommandManager().setFirstCommandTarget (nullptr);
        ForumFixture::TearDown();
    }

    /** Opens the pedal, signs in and serves cell 3's patch as the thread's attachment. */
    void startSignedIn()
    {
        // The device must be open before a cell can be read for the attachment. A failed sign-in
        // leaves this helper but not the test, so a failure reported here explains the ones that
        // follow it.
        start();
        ASSERT_TRUE (forum->userAuthentication (FakeForumServer::userName, FakeForumServer::password, {}).wasOk());
        settle (50);
        attachment = writePatchOfCell (3);
        server.setAttachmentData (attachment);
        server.setAttachmentName ("Night Drive.zg3n");
    }

    /** The patch file of a cell, as the program writes it. */
    juce::MemoryBlock writePatchOfCell (int cell)
    {
        // The folder is local to this call, so the file's bytes are read into memory and returned
        // rather than its path.
        kz::test::TempFolder folder;
        const auto file = folder.get().getChildFile ("cell.zg3n");
        auto record = std::make_shared<PlimPresetInfo>();
        record->fromDeviceCell (*device, cell);
        // writePatchFile reports an error as text; the empty string means that the file was
        // written.
        EXPECT_EQ (device->getFileManager()->writePatchFile (cmn::FileURL (file), { record }), "");
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    void openBrowser()
    {
        // Always opens on the G3n's device. Tests on the classic pedal construct the browser
        // themselves with classicDevice.
        browser = std::make_unique<PlimOnlineBrowser> (forum.get(), device.get());
        browser->setBounds (0, 0, 900, 600);
        // The view belongs to the browser, so this pointer must not be used after browser.reset().
        view = FakeWebView::last();
        ASSERT_NE (view, nullptr);
    }

    /** Opens a thread whose download renews the tokens with a slow answer (1.5 s), and, once the renewal is on
        its way, goes back to the board and opens another thread; false when no renewal went out. */
    bool leaveADownloadWhileItsRenewalIsAnsweredSlowly()
    {
        // The delay stays set when this returns, so it also slows the second thread's renewal.
        // Callers set it back to 0 when they no longer want it.
        server.setDelay ("auth_refresh", 1500);
        // Empties the request list first, so that an auth_refresh seen below comes from this
        // download and not from an earlier one.
        server.clear();
        view->load (server.getThreadUrl ("night-drive.77"));
        if (! kz::test::waitUntil ([this] { return server.getActions().contains ("auth_refresh"); }, 5000))
            return false;
        // Leaving for the board drops the first download; the second thread has another id, 78
        // instead of 77, so it starts a download of its own while the first renewal is still
        // unanswered.
        view->load (server.getBoardUrl());
        view->load (server.getThreadUrl ("other.78"));
        return true;
    }

    /** Loads a thread page and waits for its download to end. */
    void openThread (const juce::String& slug = "night-drive.77")
    {
        // The wait's result is ignored on purpose: it also ends at once when no download started,
        // and after 10 s when one hangs. Callers have to check the browser's state themselves.
        view->load (server.getThreadUrl (slug));
        kz::test::waitUntil ([this] { return ! browser->isDownloading(); }, 10000);
    }

    juce::MemoryBlock cellBytes (int cell)
    {
        // The data is a reference into the device, so the lock is held until the copy has been
        // made. The returned block stays as it was when the cell changes later, which is what the
        // before and after comparisons rely on.
        const juce::ScopedLock sl (device->getLock());
        const auto& data = device->getCellData (cell);
        return kz::test::blockOf (data);
    }

    /** Clicks "Load to device" and returns the cell chooser it opened (null when none opened). */
    PlimCellSelector* openCellChooser()
    {
        // triggerClick only posts the click, so the chooser cannot exist yet on the next line. The
        // wait also asks for isShowing, because a chooser that exists may not be on screen yet.
        browser->getPatchPanel().loadButton.triggerClick();
        kz::test::waitUntil (
            [this] { return browser->getCellChooser() != nullptr && browser->getCellChooser()->isShowing(); }, 5000);
        return browser->getCellChooser();
    }

    void clickAndSettle (juce::Button& button, int ms = 400)
    {
        // The click is posted, not run here; settle gives the message loop time to run the
        // button's action and what follows from it.
        button.triggerClick();
        settle (ms);
    }

    /** Opens an emulated classic pedal (a B1on holding its factory patches) as the current device, in
        place of the G3n, with the forum client for it. */
    void startClassic()
    {
        const auto setup = kz::emu::PedalSetup::forModel (PlimModel::B1on);
        // Takes the place of a pedal made earlier, so tests on the classic model call this instead
        // of start(), not after it.
        pedal = std::make_unique<kz::emu::PedalEmulator> (*ports, setup, clock);
        kz::emu::ClassicProtocol::Options options;
        options.factoryCatalogue =
            kz::emu::ClassicFactoryPatches::catalogueFor (setup.familyId, juce::File (KZ_SHIPPED_CATALOGUES));
        pedal->addProtocol (std::make_unique<kz::emu::ClassicProtocol> (options));

        classicDevice = zoom::createClassicModel (manager.get(), setup.familyId, "Zoom B1on");
        ASSERT_NE (classicDevice, nullptr);
        // The device needs the emulator's ports and the test's clock before open() talks to the
        // pedal.
        classicDevice->setPortSystem (ports);
        classicDevice->setClock (clock);
        // Cleared so that the wait below sees the result of this opening. open() returning an
        // empty string only means that it began; the entry in opened, with its own error text,
        // tells how it ended.
        manager->opened.clear();
        ASSERT_EQ (classicDevice->open (outputIndex(), inputIndex(), false), "");
        ASSERT_TRUE (kz::test::waitUntil ([this] { return ! manager->opened.empty(); }, 30000));
        ASSERT_EQ (manager->opened.back().error, "");
        if (auto* hardware = dynamic_cast<PlimHrdwDevice*> (classicDevice.get()))
            hardware->stopTimer();
        // The forum client is made last, once the classic device is the current one.
        manager->makeCurrent (classicDevice);
        settle (100);
        makeForum();
    }

    /** The player chooses a cell on the pedal, which tells the program as the family does. */
    void pressOnPedal (PlimDevice& d, int cell)
    {
        // classicDevice is null in tests on the G3n, so the comparison sends those to the other
        // branch.
        if (&d == classicDevice.get())
        {
            pedal->pressCell (cell);
        }
        else
        {
            stepOnG3n (cell);
        }
        // A classic pedal that stored a cell leaves edit mode through a neighbour of the shown cell; the
        // device's poll (its timer is stopped here) then finds the cell again.
        if (! kz::test::waitUntil ([&] { return d.getCurrentCell() == cell; }, 3000))
            d.requestCurrentCellIndex (true);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return d.getCurrentCell() == cell; }, 5000));
        settle (200);
    }

    /** The player chooses a cell on a G3n: bank group and bank (3 patches a bank), then the patch. */
    void stepOnG3n (int cell)
    {
        // The emulated pedal moves first and then sends its messages, so the pedal already shows
        // the new cell when the program reacts. In MIDI the two bank selects take effect with the
        // program change, so that one goes last. Cell 7 is sent as group 0, bank 2 (7 / 3) and
        // patch 1 (7 % 3).
        pedal->setCurrentCell (cell);
        pedal->reply ({ 0xB0, 0x00, (juce::uint8) (cell / 256) });
        pedal->reply ({ 0xB0, 0x20, (juce::uint8) ((cell % 256) / 3) });
        pedal->reply ({ 0xC0, (juce::uint8) (cell % 3) });
    }

    /** Every cell, as the pedal holds it and as the program holds it. */
    struct Memory
    {
        std::vector<juce::MemoryBlock> pedal, program;
    };

    // Takes both sides because an undo can succeed in the program's copy and still leave the tried
    // patch stored in the pedal, or the other way round.
    Memory memoryOf (PlimDevice& d)
    {
        Memory m;
        for (int cell = 0; cell < pedal->getNumCells(); ++cell)
        {
            m.pedal.push_back (pedal->getCellImage (cell));
            // The lock is taken anew for each cell, so the device's own work can go on between two
            // cells.
            const juce::ScopedLock sl (d.getLock());
            m.program.push_back (kz::test::blockOf (d.getCellData (cell)));
        }
        return m;
    }

    static void expectSame (const Memory& now, const Memory& before)
    {
        // Guards the index in the loop below. The program lists need no check of their own, since
        // memoryOf adds one entry to both lists in each turn.
        ASSERT_EQ (now.pedal.size(), before.pedal.size());
        for (size_t cell = 0; cell < now.pedal.size(); ++cell)
        {
            EXPECT_TRUE (now.pedal[cell] == before.pedal[cell]) << "pedal cell " << cell;
            EXPECT_TRUE (now.program[cell] == before.program[cell]) << "program cell " << cell;
        }
    }

    /** Opens the browser on cell 3, changes to cell 7 on the pedal and tries cell 12's patch; then either
        restores or changes to cell 9 on the pedal during the check. The pedal and the program end with every
        cell as it was. */
    void soundCheckAfterACellChange (PlimDevice& d, bool changeDuringCheck)
    {
        ASSERT_TRUE (forum->userAuthentication (FakeForumServer::userName, FakeForumServer::password, {}).wasOk());
        // The snapshot is taken after this step, so it holds the state of a pedal resting on cell
        // 3, before a browser exists.
        pressOnPedal (d, 3);
        const auto before = memoryOf (d);

        browser = std::make_unique<PlimOnlineBrowser> (forum.get(), &d);
        browser->setBounds (0, 0, 900, 600);
        EXPECT_EQ (browser->getBackupCell(), 3);

        pressOnPedal (d, 7);
        const auto descriptionOf7 = d.getPresetDescription (7);
        PlimPresetInfo tried;
        {
            // The patch is copied under the lock, so what is tried stays cell 12's data even while
            // the device's cells change.
            const juce::ScopedLock sl (d.getLock());
            tried.setRawData (d.getCellData (12)->copy());
        }
        tried.setDescription ("tried");
        // If the two cells held the same patch, trying 12 in 7 would change nothing and the checks
        // below would prove nothing.
        ASSERT_TRUE (before.program[12] != before.program[7]);

        browser->soundCheckPatch (tried);
        settle (200);
        ASSERT_TRUE (browser->isSoundCheckActive());
        // The backup cell was 3 at opening. It has to follow the pedal to 7, or the undo would
        // write cell 7's patch into the wrong cell.
        EXPECT_EQ (browser->getBackupCell(), 7) << "the tried patch is in the shown cell's edit buffer";
        EXPECT_TRUE (memoryOf (d).program[7] == before.program[12]);
        EXPECT_TRUE (memoryOf (d).program[3] == before.program[3]) << "the cell shown at opening is untouched";
        EXPECT_TRUE (memoryOf (d).pedal[3] == before.pedal[3]);

        if (changeDuringCheck)
        {
            pressOnPedal (d, 9);
            EXPECT_FALSE (browser->isSoundCheckActive()) << "the pedal's own patch is back at the change";
            EXPECT_FALSE (browser->getPatchPanel().soundCheckButton.getToggleState());
            EXPECT_EQ (d.getCurrentCell(), 9);
            EXPECT_EQ (pedal->getCurrentCell(), 9) << "the pedal stays on the player's choice";
        }
        else
        {
            browser->restoreDevicePatch();
            EXPECT_FALSE (browser->isSoundCheckActive());
        }
        settle (300);
        // Compares every cell and not just 3, 7 and 9, so a restore that lands in any other cell
        // is caught too.
        expectSame (memoryOf (d), before);
        EXPECT_EQ (d.getPresetDescription (7), descriptionOf7) << "no description of the tried patch is left";

        // Destroying the browser after the check has ended must not write a second restore, so the
        // same comparison is made once more.
        browser.reset();
        settle (100);
        expectSame (memoryOf (d), before);
    }

    CommandRecorder commands;
    std::unique_ptr<PlimOnlineBrowser> browser;
    FakeWebView* view = nullptr;
    juce::MemoryBlock attachment;
    std::shared_ptr<PlimDevice> classicDevice;
};

TEST_F (OnlineBrowser, TopicIdsComeOnlyFromThreadPagesOfTheForumsDomains)
{
    // Domain checks compare with this configured address, so it has to be set before the table
    // runs.
    app->getProperties().setValue (PlimForumManager::siteUrlKey, "https://www.kestrum.example");

    struct Case
    {
        const char* url;
        int expected;
    };

    for (auto c : { Case{ "https://www.kestrum.example/forums/threads/night-drive.42/", 42 },
                    Case{ "https://www.kestrum.example/forums/threads/night-drive.42/page-2", 42 },
                    Case{ "https://m.www.kestrum.example/forums/threads/a.7/", 7 },
                    Case{ "https://www.kestrum.example/FORUMS/Threads/a.9", 9 },
                    Case{ "https://www.kestrum.example/forums/threads/my.2nd.take.42/", 2 },
                    Case{ "https://www.kestrum.example/forums/threads/42/", -1 },
                    Case{ "https://www.kestrum.example/forums/threads/title./", -1 },
                    Case{ "https://www.kestrum.example/forums/forums/patches.3/", -1 },
                    Case{ "https://www.kestrum.example/forums/threads", -1 },
                    Case{ "https://evil-www.kestrum.example/forums/threads/a.42/", -1 },
                    Case{ "https://www.kestrum.example.evil.example/forums/threads/a.42/", -1 },
                    Case{ "file:///forums/threads/a.42/", -1 }, Case{ "", -1 } })
        EXPECT_EQ (PlimOnlineBrowser::getTopicId (c.url, "threads"), c.expected) << c.url;

    // Unlike getTopicId, this accepts the host x, which is not the configured site: only the path
    // is judged here, again without regard to case.
    EXPECT_TRUE (PlimOnlineBrowser::isForumPage ("https://x/FORUMS/forums/a.1/"));
    EXPECT_FALSE (PlimOnlineBrowser::isForumPage ("https://www.kestrum.example/forums/browser.php"));
}

TEST_F (OnlineBrowser, TheStartPageSignsInThroughAPrivateLocalPageWithoutACredentialInAnyAddress)
{
    startSignedIn();
    openBrowser();

    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::nothingToOffer);
    EXPECT_EQ (browser->getShareId(), juce::String (device->getModelNumber()));
    ASSERT_EQ (view->visited.size(), 1);
    // The browser's first navigation, made while it was being built, goes to a local file. The
    // token travels in that file's form, posted to the start address, and so appears in no
    // address.
    const auto pageAddress = view->visited[0];
    ASSERT_TRUE (pageAddress.startsWith ("file://")) << pageAddress;

    const auto page = juce::URL (pageAddress).getLocalFile();
    ASSERT_TRUE (page.existsAsFile());
    struct stat info
    {
    };
    ASSERT_EQ (::stat (page.getFullPathName().toRawUTF8(), &info), 0);
    // Only the low nine permission bits are compared. 0600 is read and write for the owner and
    // nothing for anyone else, needed because the file holds the access token.
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    const auto html = page.loadFileAsString();
    EXPECT_TRUE (html.contains ("method=\"post\""));
    EXPECT_TRUE (html.contains ("action=\"" + server.getStartUrl() + "\""));
    EXPECT_TRUE (html.contains ("name=\"token\" value=\"" + forum->getAccessToken() + "\""));
    EXPECT_TRUE (html.contains ("name=\"share_id\" value=\"" + browser->getShareId() + "\""));

    // The engine's own empty page, loading and finishing while the sign-in page is on its way, is
    // no reason to remove it.
    view->load ("about:blank");
    EXPECT_TRUE (page.existsAsFile());
    // The sign-in page finishing its own load must not delete it either; the file goes only with
    // the move to the forum below.
    view->load (pageAddress);
    EXPECT_TRUE (page.existsAsFile());

    // The page goes as soon as the web view moves on to the forum.
    view->load (server.getStartUrl());
    EXPECT_FALSE (page.exists());

    // Covers each address the browser asked for, the local page's included, against the secrets
    // the fixture has collected.
    for (auto& address : view->visited)
        for (auto& secret : secretsSeen())
            EXPECT_FALSE (address.contains (secret)) << address;
}

TEST_F (OnlineBrowser, AThreadPageDownloadsItsPatchOnceAndABoardPageOffersNothing)
{
    startSignedIn();
    openBrowser();
    // Drops the requests made by signing in and opening, so that the counts below belong to the
    // thread page alone.
    server.clear();

    // The first board page after the start page changes nothing: no thread was seen yet.
    view->load (server.getBoardUrl());
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::pageLoading);

    openThread();
    const auto actions = server.getActions();
    const auto count = [&actions] (const char* action)
    { return std::count (actions.begin(), actions.end(), juce::String (action)); };
    // Playing a page gives the browser two events, about to load and finished, yet the thread may
    // be asked for just once.
    EXPECT_EQ (count ("thread_info"), 1) << actions.joinIntoString (",");
    EXPECT_EQ (count ("attachment_data"), 1) << actions.joinIntoString (",");
    EXPECT_EQ (browser->getThreadId(), 77);
    ASSERT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    ASSERT_NE (browser->getFoundPatch(), nullptr);
    EXPECT_EQ (browser->getPatchPanel().getCaption(), "Patch:  Night Drive");
    // Both hold the same object, not equal copies: what the panel offers is what an installation
    // would take.
    EXPECT_EQ (forum->getInstallPatch(), browser->getFoundPatch());
    EXPECT_TRUE (browser->getPatchPanel().isExpanded());
    EXPECT_GT (browser->getPatchPanel().getWantedHeight(), browser->getPatchPanel().getHeaderHeight());
    EXPECT_TRUE (browser->getPatchPanel().collapseButton.isVisible());
    EXPECT_FALSE (browser->getPatchPanel().expandButton.isVisible());

    // Another page of the same thread: no second request, and nothing offered while it shows.
    server.clear();
    // The address still carries id 77, so the browser recognises the thread it already has and
    // sends nothing.
    view->load (server.getThreadUrl ("night-drive.77") + "page-2");
    settle (200);
    EXPECT_TRUE (server.getActions().isEmpty());
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::pageLoading);
    EXPECT_EQ (browser->getFoundPatch(), nullptr);
    EXPECT_EQ (browser->getPatchPanel().getWantedHeight(), 0);
    EXPECT_FALSE (browser->getPatchPanel().collapseButton.isVisible());
    EXPECT_FALSE (browser->getPatchPanel().expandButton.isVisible());

    view->load (server.getBoardUrl());
    // The same board page gave pageLoading before a thread had been seen. Coming from a thread it
    // clears the thread id and withdraws the patch from the forum client.
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::nothingToOffer);
    EXPECT_EQ (browser->getThreadId(), -1);
    EXPECT_EQ (forum->getInstallPatch(), nullptr);
}

TEST_F (OnlineBrowser, DownloadsThatFailOrComeTooLateOfferNothing)
{
    startSignedIn();
    openBrowser();

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
    };

    // Every case needs a thread of its own, because the same thread is not downloaded twice in a
    // row. The counter is raised before use, so the three cases open t.101, t.102 and t.103.
    int thread = 100;

    for (auto& c :
         { Case{ "not a patch", [this] { server.setAttachmentData (juce::MemoryBlock ("junk", 4)); } },
           Case{ "another model's file", [this] { server.setAttachmentName ("Night Drive.Ms50g"); } },
           Case{ "a refusal", [this] { server.setMode ("thread_info", FakeForumServer::Mode::refuseMessage); } } })
    {
        c.arrange();
        openThread ("t." + juce::String (++thread));
        EXPECT_EQ (browser->getState(), PlimOnlineBrowser::nothingToOffer) << c.what;
        EXPECT_EQ (browser->getFoundPatch(), nullptr) << c.what;
        // Puts all three settings back whichever one the case changed, so that one case cannot
        // make the next one fail for it.
        server.setAttachmentData (attachment);
        server.setAttachmentName ("Night Drive.zg3n");
        server.setMode ("thread_info", FakeForumServer::Mode::normal);
    }

    // A download whose result is on its way when the user has moved on: the result is dropped.
    view->load (server.getThreadUrl ("late.55"));
    ASSERT_TRUE (browser->isDownloading());
    juce::Thread::sleep (2000); // the worker finishes and posts its result; nothing delivers it yet
    // Leaving ends the download before the loop has run. The settle below then delivers the late
    // result, which is the moment it could wrongly appear.
    view->load (server.getBoardUrl());
    EXPECT_FALSE (browser->isDownloading());
    settle (300);
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::nothingToOffer);
    EXPECT_EQ (browser->getFoundPatch(), nullptr);
    EXPECT_EQ (forum->getInstallPatch(), nullptr);
}

TEST_F (OnlineBrowser, ARenewalByADownloadThatWasLeftServesTheNextDownloadAndAShare)
{
    startSignedIn();
    openBrowser();

    // The download renews the sign-in, then waits for the thread's answer while the user leaves.
    server.setMode ("thread_info", FakeForumServer::Mode::held);
    server.clear();
    view->load (server.getThreadUrl ("night-drive.77"));
    // The renewal comes before the thread request, so once thread_info has arrived its
    // auth_refresh must be in the list as well. The server holds the thread's answer back until
    // release().
    ASSERT_TRUE (kz::test::waitUntil ([this] { return server.getActions().contains ("thread_info"); }, 10000));
    ASSERT_TRUE (server.getActions().contains ("auth_refresh"));
    view->load (server.getBoardUrl());
    EXPECT_FALSE (browser->isDownloading());
    // The mode is set back before the release, so the next thread's request is answered normally.
    server.setMode ("thread_info", FakeForumServer::Mode::normal);
    server.release();
    // Dropping the download's result must not drop the tokens it brought: the service has already
    // replaced the old refresh token, and a client that kept it could not renew again.
    EXPECT_TRUE (kz::test::waitUntil ([this] { return forum->getRefreshToken() == server.lastRefreshToken(); }, 5000))
        << "the renewed sign-in was dropped";
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::nothingToOffer) << "the left download offers nothing";

    openThread ("other.78");
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    ASSERT_NE (browser->getFoundPatch(), nullptr);

    forum->sharePatch();
    auto* share = waitForForm<PlimUploadPatchForm>();
    ASSERT_NE (share, nullptr) << "a sign-in form came instead";
    share->titleEditor.setText ("Night Drive again");
    share->shareButton.triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return forum->getOpenForm() == nullptr; }, 10000));
    EXPECT_TRUE (server.getActions().contains ("share_patch"));
    // No message was shown to the user on the way. An empty list is checked rather than one text,
    // so any unexpected message fails and is printed.
    EXPECT_TRUE (presenter->texts().isEmpty()) << presenter->texts().joinIntoString ("|");
    EXPECT_EQ (launcher->opened.size(), 1);
}

TEST_F (OnlineBrowser, ARenewalOnItsWayWhenItsDownloadIsLeftIsKeptAndWaitedForByTheNextDownload)
{
    startSignedIn();
    openBrowser();

    // The service renews the tokens at once but its answer is slow; the user leaves the thread and opens
    // another one while the answer is on its way.
    ASSERT_TRUE (leaveADownloadWhileItsRenewalIsAnsweredSlowly());
    EXPECT_TRUE (browser->isDownloading());
    // The second download waits for the first renewal and then makes its own, and both answers are
    // delayed by 1.5 s. That is about 3 s in all, well within the limit.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! browser->isDownloading(); }, 15000));
    server.setDelay ("auth_refresh", 0);

    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    ASSERT_NE (browser->getFoundPatch(), nullptr);
    EXPECT_EQ (forum->getRefreshToken(), server.lastRefreshToken());

    // The second download renewed with the token the first renewal brought, not with the one it replaced.
    juce::StringArray renewedWith;
    for (auto& r : server.getRequests())
        if (r.field ("action") == "auth_refresh")
            renewedWith.add (r.field ("refresh_token"));
    // Exactly two renewals, one for each download. Equal tokens would mean that the second had not
    // waited for the first one's answer.
    ASSERT_EQ (renewedWith.size(), 2) << renewedWith.joinIntoString (",");
    EXPECT_NE (renewedWith[0], renewedWith[1]);

    forum->sharePatch();
    auto* share = waitForForm<PlimUploadPatchForm>();
    ASSERT_NE (share, nullptr) << "a sign-in form came instead";
    share->titleEditor.setText ("Night Drive once more");
    share->shareButton.triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return forum->getOpenForm() == nullptr; }, 10000));
    EXPECT_TRUE (server.getActions().contains ("share_patch"));
    EXPECT_TRUE (presenter->texts().isEmpty()) << presenter->texts().joinIntoString ("|");
    EXPECT_EQ (launcher->opened.size(), 1);
}

TEST_F (OnlineBrowser, ADownloadAndAShareQueuedBehindASlowRenewalRenewInTurnAndReachTheShareForm)
{
    // The connection probe goes to a site of its own, so that it is not held up behind the slow answer.
    kz::test::LocalHttpServer probeSite;
    // Set before the forum client is started, so that its first probe already uses the separate
    // site.
    app->getProperties().setValue (cmn::OnlineUtils::probeHostsKey, probeSite.getUrl());
    startSignedIn();
    openBrowser();

    // A download renews slowly; meanwhile the user opens another thread and clicks Share twice.
    ASSERT_TRUE (leaveADownloadWhileItsRenewalIsAnsweredSlowly());
    // The settle between the two clicks lets the first one get under way, so the second meets a
    // share that is already waiting and not two clicks handled together.
    forum->sharePatch();
    settle (300);
    forum->sharePatch();

    auto* share = waitForForm<PlimUploadPatchForm> (15000);
    ASSERT_NE (share, nullptr) << "a sign-in form came instead";
    ASSERT_TRUE (kz::test::waitUntil ([this] { return ! browser->isDownloading(); }, 15000));
    server.setDelay ("auth_refresh", 0);
    settle (300);
    EXPECT_EQ (forum->getOpenForm(), share) << "the second click showed the form again";
    EXPECT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    EXPECT_EQ (forum->getRefreshToken(), server.lastRefreshToken());
    EXPECT_TRUE (presenter->texts().isEmpty()) << presenter->texts().joinIntoString ("|");

    // Every renewal went out with the token the one before it brought: none was refused.
    juce::StringArray renewedWith;
    // Password sign-ins are collected beside renewals. A renewal reads as auth_refresh and its
    // token; a password sign-in begins with auth and a space, which is how the last check tells
    // them apart.
    for (auto& r : server.getRequests())
        if (r.field ("action") == "auth_refresh" || r.field ("action") == "auth")
            renewedWith.add (r.field ("action") + " " + r.field ("refresh_token"));
    // A lower bound, because the share may renew as well as the two downloads; what counts is that
    // no token is used twice.
    ASSERT_GE (renewedWith.size(), 2) << renewedWith.joinIntoString (",");
    auto distinct = renewedWith;
    // False makes the comparison case-sensitive, so two tokens that differ only in case still
    // count as different.
    distinct.removeDuplicates (false);
    EXPECT_EQ (distinct, renewedWith) << "one refresh token renewed twice: " << renewedWith.joinIntoString (",");
    EXPECT_FALSE (renewedWith.joinIntoString (",").contains ("auth ")) << "the password was asked for";

    share->titleEditor.setText ("Night Drive in turn");
    share->shareButton.triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([this] { return forum->getOpenForm() == nullptr; }, 10000));
    EXPECT_TRUE (server.getActions().contains ("share_patch"));
    EXPECT_TRUE (presenter->texts().isEmpty()) << presenter->texts().joinIntoString ("|");
}

TEST_F (OnlineBrowser, AQuitWhileADownloadsRenewalIsAnsweredLateKeepsTheNewTokenForTheNextStart)
{
    start();
    const auto account = PlimForumManager::secretAccount (FakeForumServer::userName);
    ASSERT_TRUE (signInRememberedThroughShare());
    // A precondition: the store starts out with the service's current token, so a mismatch at the
    // end can only come from the quit.
    ASSERT_EQ (secrets->load (account), server.refreshTokenOf (FakeForumServer::userName));

    openBrowser();
    server.setDelay ("auth_refresh", 1500);
    server.clear();
    view->load (server.getThreadUrl ("night-drive.77"));
    ASSERT_TRUE (kz::test::waitUntil ([this] { return server.getActions().contains ("auth_refresh"); }, 5000));

    // The program quits as it does: the window with the browser goes, then the forum client.
    browser.reset();
    // The manager would otherwise go on notifying a forum client that no longer exists.
    manager->removeListener (forum.get());
    // The renewal's answer may still be up to 1.5 s away. No wait stands between this line and the
    // check, so the new token must be in the store by the time the destructor returns.
    forum.reset();
    server.setDelay ("auth_refresh", 0);
    EXPECT_EQ (secrets->load (account), server.refreshTokenOf (FakeForumServer::userName))
        << "the secret store keeps the token the service replaced";

    // The next start signs in from the secret store without asking for the password.
    settle (300);
    makeForum();
    server.clear();
    forum->sharePatch();
    ASSERT_NE (waitForForm<PlimUploadPatchForm>(), nullptr) << "the next start asks for the password";
    // The exact list in order: one renewal, then the user's data. A password sign-in would add an
    // auth entry.
    EXPECT_EQ (server.getActions(), juce::StringArray ({ "auth_refresh", "user_info" }));
    EXPECT_EQ (secrets->load (account), server.refreshTokenOf (FakeForumServer::userName));
    expectNoSecretLeaked();
}

TEST_F (OnlineBrowser, SoundCheckTriesThePatchAndPressingAgainPutsThePedalsOwnBack)
{
    startSignedIn();
    const int cell = device->getCurrentCell();
    const auto ownBytes = cellBytes (cell);
    const auto ownDescription = device->getPresetDescription (cell);
    const auto pedalBuffer = pedal->getEditBuffer();
    openBrowser();
    openThread();
    ASSERT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);

    auto& button = browser->getPatchPanel().soundCheckButton;
    clickAndSettle (button);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_TRUE (browser->isSoundCheckActive());
    // The served attachment was written from cell 3, so a successful check makes the program's
    // copy of the current cell equal to cell 3's.
    EXPECT_EQ (cellBytes (cell), cellBytes (3));
    EXPECT_NE (pedal->getEditBuffer(), pedalBuffer);

    clickAndSettle (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (browser->isSoundCheckActive());
    EXPECT_EQ (cellBytes (cell), ownBytes);
    EXPECT_EQ (device->getPresetDescription (cell), ownDescription);
    // The pedal's own buffer is compared as well, since restoring only the program's copy would
    // leave the tried patch sounding.
    EXPECT_EQ (pedal->getEditBuffer(), pedalBuffer);

    // A new page while a patch is tried: the pedal's own patch is back before anything else.
    clickAndSettle (button);
    ASSERT_TRUE (browser->isSoundCheckActive());
    // Plays the first event alone and checks without a settle: the restore has to be finished when
    // this call returns, before the new page begins to load.
    view->events()->pageAboutToLoad (server.getBoardUrl());
    EXPECT_FALSE (browser->isSoundCheckActive());
    EXPECT_EQ (cellBytes (cell), ownBytes);
}

TEST_F (OnlineBrowser, ARestoreAfterAPatchChangeOnThePedalLeavesTheNewCellsEditBufferAlone)
{
    startSignedIn();
    const int cell = device->getCurrentCell();
    const auto ownBytes = cellBytes (cell);
    openBrowser();
    openThread();
    clickAndSettle (browser->getPatchPanel().soundCheckButton);
    ASSERT_TRUE (browser->isSoundCheckActive());

    // The player steps to cell 6 on the pedal while the tried patch is in the first cell: the change
    // itself puts the pedal's own patch back.
    const auto bufferOfCell6 = kz::test::bytesOf (pedal->getCellImage (6));
    pressOnPedal (*device, 6);
    EXPECT_FALSE (browser->isSoundCheckActive());
    EXPECT_FALSE (browser->getPatchPanel().soundCheckButton.getToggleState());
    EXPECT_EQ (cellBytes (cell), ownBytes) << "the program's copy of the tried cell is its own again";
    EXPECT_EQ (kz::test::bytesOf (pedal->getCellImage (6)), bufferOfCell6) << "cell 6 is untouched";
    EXPECT_EQ (kz::test::bytesOf (pedal->getEditBuffer()), bufferOfCell6) << "and so is its edit buffer";
    EXPECT_EQ (pedal->getCurrentCell(), 6);
}

TEST_F (OnlineBrowser, APressOnSoundCheckShowingOnEndsTheCheckWhenACellChangeIsHandledBeforeIt)
{
    startSignedIn();
    const int cell = device->getCurrentCell();
    const auto ownBytes = cellBytes (cell);
    openBrowser();
    // Mouse input through a window's peer needs the browser on screen, which the tests that use
    // triggerClick do not.
    kz::test::TestWindow window (900, 600);
    window.addAndMakeVisible (*browser);
    openThread();
    ASSERT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    settle (500); // the panel has opened

    auto& button = browser->getPatchPanel().soundCheckButton;
    kz::test::PeerInput mouse;
    mouse.click (button);
    settle (400);
    ASSERT_TRUE (button.getToggleState());
    ASSERT_TRUE (browser->isSoundCheckActive());

    // The player steps to another patch on the pedal and clicks the button, which still shows "on",
    // while the program takes the change in: the click comes in between the change's messages, so the
    // change ends the check before the click's action runs. The click meant "off".
    const int other = cell == 6 ? 7 : 6;
    const auto bufferOfOther = kz::test::bytesOf (pedal->getCellImage (other));
    stepOnG3n (other);
    // The change's messages must have reached the device before the click is posted, so that the
    // click queues up behind the first of them and lands in the middle of the change.
    ASSERT_TRUE (ports->waitUntilDelivered());
    // The lambda runs later from the message loop, so it holds the button by SafePointer and its
    // own copy of the mouse. It is mutable because clicking changes that copy.
    juce::MessageManager::callAsync (
        [mouse, pressed = juce::Component::SafePointer<juce::Button> (&button)]() mutable
        {
            if (pressed != nullptr)
                mouse.click (*pressed);
        });
    ASSERT_TRUE (kz::test::waitUntil ([&] { return device->getCurrentCell() == other; }, 5000));
    settle (400);

    EXPECT_FALSE (browser->isSoundCheckActive()) << "the click started a new check";
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (cellBytes (cell), ownBytes);
    EXPECT_EQ (kz::test::bytesOf (pedal->getCellImage (other)), bufferOfOther);
    // The button already shows off when the click's action runs. Taken as a plain toggle it would
    // start a new check and put the tried patch into the new cell's buffer.
    EXPECT_EQ (kz::test::bytesOf (pedal->getEditBuffer()), bufferOfOther) << "the tried patch is in the pedal again";
    EXPECT_EQ (pedal->getCurrentCell(), other);
}

// This and the next three tests run one scenario on both pedal families. The flag false ends the
// check with restoreDevicePatch, true ends it by a cell change on the pedal.
TEST_F (OnlineBrowser, ASoundCheckAfterACellChangeOnAZxnPedalIsUndoneCompletely)
{
    start();
    soundCheckAfterACellChange (*device, false);
}

TEST_F (OnlineBrowser, ACellChangeDuringASoundCheckOnAZxnPedalRestoresFirst)
{
    start();
    soundCheckAfterACellChange (*device, true);
}

TEST_F (OnlineBrowser, ASoundCheckAfterACellChangeOnAClassicPedalIsUndoneCompletely)
{
    startClassic();
    soundCheckAfterACellChange (*classicDevice, false);
}

TEST_F (OnlineBrowser, ACellChangeDuringASoundCheckOnAClassicPedalRestoresFirst)
{
    startClassic();
    soundCheckAfterACellChange (*classicDevice, true);
}

TEST_F (OnlineBrowser, ASoundCheckWhoseCellThePedalLeftAndCameBackToIsUndoneInThePedalsMemory)
{
    start();
    ASSERT_TRUE (forum->userAuthentication (FakeForumServer::userName, FakeForumServer::password, {}).wasOk());
    settle (50);
    // Serves cell 12's patch and not cell 3's as startSignedIn does, because the check runs in
    // cell 3 and trying its own patch there would change nothing.
    server.setAttachmentData (writePatchOfCell (12));
    server.setAttachmentName ("Night Drive.zg3n");
    pressOnPedal (*device, 3);

    // A G3n set to save edits on its own: stepping off a patch stores what its edit buffer holds.
    pedal->setStoreEditBufferOnLeave (true);
    const auto before = memoryOf (*device);
    const auto ownBuffer = pedal->getEditBuffer();
    const auto ownDescription = device->getPresetDescription (3);
    openBrowser();
    openThread();
    ASSERT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    auto& button = browser->getPatchPanel().soundCheckButton;

    // The player steps 3 -> 7 -> 3 on the pedal faster than the program looks at its messages: either
    // pressing "Sound check" again at the same time (the program turns the check off before it has told
    // anyone of the change) or leaving the undo to the change.
    for (const bool pressedAgain : { true, false })
    {
        SCOPED_TRACE (pressedAgain ? "check off at once" : "undone by the change");
        clickAndSettle (button);
        ASSERT_TRUE (browser->isSoundCheckActive());
        ASSERT_EQ (browser->getBackupCell(), 3);
        ASSERT_NE (pedal->getEditBuffer(), ownBuffer);

        // The click is posted before the steps, so it is waiting ahead of the notice of the cell
        // change. No loop runs between the two steps either, so the program finds the pedal back
        // on 3 when it looks.
        if (pressedAgain)
            button.triggerClick();
        stepOnG3n (7);
        stepOnG3n (3);
        ASSERT_TRUE (ports->waitUntilDelivered());
        // Proves that the case is real: the tried patch is now in the pedal's stored cell, so
        // resending the edit buffer alone would not be enough. The undo has to reach the stored
        // cell as well.
        ASSERT_NE (pedal->getCellImage (3), before.pedal[3]) << "the pedal stored the tried patch as it left";
        settle (500);

        EXPECT_FALSE (button.getToggleState());
        EXPECT_FALSE (browser->isSoundCheckActive());
        EXPECT_EQ (device->getCurrentCell(), 3);
        EXPECT_EQ (pedal->getCurrentCell(), 3);
        expectSame (memoryOf (*device), before);
        EXPECT_EQ (pedal->getEditBuffer(), ownBuffer);
        EXPECT_EQ (device->getPresetDescription (3), ownDescription);
    }
}

TEST_F (OnlineBrowser, AClassicPedalThatLeftTheTriedCellAndCameBackGetsItsOwnPatchBack)
{
    startClassic();
    ASSERT_TRUE (forum->userAuthentication (FakeForumServer::userName, FakeForumServer::password, {}).wasOk());
    pressOnPedal (*classicDevice, 3);
    pedal->setStoreEditBufferOnLeave (true);
    const auto before = memoryOf (*classicDevice);
    // Built here because openBrowser would use the G3n's device, which this test never starts.
    browser = std::make_unique<PlimOnlineBrowser> (forum.get(), classicDevice.get());
    browser->setBounds (0, 0, 900, 600);

    PlimPresetInfo tried;
    {
        const juce::ScopedLock sl (classicDevice->getLock());
        tried.setRawData (classicDevice->getCellData (12)->copy());
    }
    tried.setDescription ("tried");
    browser->soundCheckPatch (tried);
    settle (200);
    ASSERT_TRUE (browser->isSoundCheckActive());
    ASSERT_EQ (browser->getBackupCell(), 3);

    // Both presses come without a wait between them, so the pedal stores the tried patch in cell 3
    // on leaving and is back there before the program has handled the change.
    pedal->pressCell (7);
    pedal->pressCell (3);
    ASSERT_TRUE (ports->waitUntilDelivered());
    settle (500);

    EXPECT_FALSE (browser->isSoundCheckActive()) << "the change undid the check";
    EXPECT_EQ (classicDevice->getCurrentCell(), 3);
    expectSame (memoryOf (*classicDevice), before);
    // The edit buffer must match the stored image from before the check, so what the player hears
    // is the pedal's own patch as well.
    EXPECT_EQ (pedal->getEditBuffer(), before.pedal[3]);
}

TEST_F (OnlineBrowser, LoadToDevicePicksTheCellInTheCellChooserAndCancelChangesNothing)
{
    startSignedIn();
    openBrowser();
    openThread();
    const auto downloaded = browser->getFoundPatch();
    ASSERT_NE (downloaded, nullptr);

    auto& soundCheck = browser->getPatchPanel().soundCheckButton;
    // A check is left running so that both ways out of the chooser can be tested against it:
    // cancel must keep it, OK must end it before the installation.
    clickAndSettle (soundCheck);
    ASSERT_TRUE (browser->isSoundCheckActive());

    auto* chooser = openCellChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getRequestCode(), CommandIDs::installDownloadedPatch);
    EXPECT_EQ (chooser->getRows().size(), device->getNumCells());
    EXPECT_NE (chooser->findParentComponentOfClass<cmn::CallOutDialog>(), nullptr) << "shown in a call-out";
    chooser->getCancelButton().triggerClick();
    settle (300);
    EXPECT_EQ (browser->getCellChooser(), nullptr) << "the chooser closed";
    EXPECT_TRUE (browser->isSoundCheckActive()) << "cancel leaves a sound check on";
    // -1 means that no target cell has been chosen; cancel must not leave one behind for a later
    // command.
    EXPECT_EQ (forum->getInstallCell(), -1);
    EXPECT_FALSE (commands.performed.contains (CommandIDs::installDownloadedPatch));

    chooser = openCellChooser();
    ASSERT_NE (chooser, nullptr);
    // Rows stand in cell order from 0, so row 5 is expected back as install cell 5.
    chooser->getList().selectRow (5);
    chooser->getOkButton().triggerClick();
    settle (300);
    EXPECT_EQ (browser->getCellChooser(), nullptr);
    EXPECT_FALSE (browser->isSoundCheckActive()) << "the pedal's patch is back first";
    EXPECT_EQ (forum->getInstallCell(), 5);
    EXPECT_EQ (forum->getInstallPatch(), downloaded);
    EXPECT_TRUE (commands.performed.contains (CommandIDs::installDownloadedPatch));
}

TEST_F (OnlineBrowser, ABrowserThatGoesClosesItsOpenCellChooser)
{
    startSignedIn();
    openBrowser();
    openThread();

    // The chooser is expected to be destroyed with the browser, so a plain pointer would dangle;
    // the SafePointer turns null and can be tested.
    juce::Component::SafePointer<PlimCellSelector> chooser (openCellChooser());
    ASSERT_NE (chooser.getComponent(), nullptr);
    browser.reset();
    settle (300);
    EXPECT_EQ (chooser.getComponent(), nullptr);
    EXPECT_EQ (forum->getInstallCell(), -1);
    EXPECT_FALSE (commands.performed.contains (CommandIDs::installDownloadedPatch));
}

TEST_F (OnlineBrowser, NewWindowsGoToTheCheckedLauncherAndNavigationIsPosted)
{
    startSignedIn();
    openBrowser();
    const int loads = view->visited.size();

    // Of the three addresses only the forum's own reaches the launcher. A thread path on another
    // host and a script address are dropped, and none of them moves the browser's own view.
    view->events()->newWindowAttemptingToLoad (server.getThreadUrl ("other.78"));
    view->events()->newWindowAttemptingToLoad ("https://elsewhere.example/forums/threads/a.1/");
    view->events()->newWindowAttemptingToLoad ("javascript:alert(1)");
    EXPECT_EQ (launcher->opened, juce::StringArray (server.getThreadUrl ("other.78")));
    EXPECT_EQ (view->visited.size(), loads);

    browser->goBack();
    browser->goForward();
    browser->refresh();
    // The counters never go below zero, so a sum of 0 proves that none of the three calls has run
    // yet.
    EXPECT_EQ (view->backs + view->forwards + view->refreshes, 0) << "posted, not run at once";
    settle (50);
    EXPECT_EQ (view->backs, 1);
    EXPECT_EQ (view->forwards, 1);
    EXPECT_EQ (view->refreshes, 1);
}

TEST_F (OnlineBrowser, TheOfflinePageIsUtf8WithTheLastForumAddressEscapedAndGoesWithTheBrowser)
{
    startSignedIn();
    openBrowser();

    EXPECT_FALSE (view->events()->pageLoadHadNetworkError ("no route"));
    auto first = juce::URL (browser->getErrorPageAddress()).getLocalFile();
    ASSERT_TRUE (first.existsAsFile());
    // The browser has already sent its view to the offline page when the error event returns, so
    // the last visited address is that page.
    EXPECT_EQ (view->visited[view->visited.size() - 1], browser->getErrorPageAddress());
    juce::MemoryBlock bytes;
    first.loadFileAsData (bytes);
    EXPECT_TRUE (bytes.toString().startsWith ("<!DOCTYPE html>")) << "UTF-8 without a byte-order mark";
    EXPECT_TRUE (bytes.toString().contains ("No internet connection"));
    EXPECT_TRUE (bytes.toString().contains ("href=\"\"")) << "no forum page yet: an empty link";

    // Unescaped, the quote and bracket in this address would close the href attribute and the
    // script tag would become part of the page.
    const auto address = server.getThreadUrl ("a.5") + "?q=\"><script>x</script>";
    // The browser remembers this as the last forum address; the error that follows builds a new
    // offline page linking to it.
    view->events()->pageAboutToLoad (address);
    view->events()->pageLoadHadNetworkError ("no route");
    EXPECT_FALSE (first.exists()) << "the previous page is deleted";
    auto second = juce::URL (browser->getErrorPageAddress()).getLocalFile();
    const auto html = second.loadFileAsString();
    EXPECT_FALSE (html.contains ("<script>x"));
    EXPECT_TRUE (html.contains ("&quot;&gt;&lt;script&gt;x&lt;/script&gt;"));

    browser.reset();
    // Checked right after the reset: the browser deletes its last offline page in its destructor
    // and not at some later time.
    EXPECT_FALSE (second.exists());
}

TEST_F (OnlineBrowser, ABrowserOpenedWithoutAConnectedPedalNeverWritesToIt)
{
    startSignedIn();
    device->close();
    settle (100);
    const auto before = cellBytes (device->getCurrentCell());
    openBrowser();
    EXPECT_TRUE (browser->getShareId().isEmpty());
    // Without a connected pedal there is no cell to restore, and -1 says so. The sound check below
    // must therefore not start.
    EXPECT_EQ (browser->getBackupCell(), -1);

    auto patch = std::make_shared<PlimPresetInfo>();
    patch->setRawData (std::make_shared<PlimRawPresetData> (reinterpret_cast<const juce::uint8*> ("abc"), 3));
    browser->soundCheckPatch (*patch);
    EXPECT_FALSE (browser->isSoundCheckActive());
    EXPECT_EQ (cellBytes (device->getCurrentCell()), before);
}

TEST_F (OnlineBrowser, TheToolbarHoldsItsItemsInOrderAndEveryButtonPostsItsCommand)
{
    start();
    PlimOnlineToolbar toolbar (*manager);
    toolbar.setSize (2400, toolbar.getThickness());

    juce::StringArray items;

    for (int i = 0; i < toolbar.getNumItems(); ++i)
    {
        auto* item = toolbar.getItem (i);
        // A cross-cast: toolbar items have different base classes, and one without tooltip support
        // gives null and is listed with an empty tooltip.
        auto* tip = dynamic_cast<juce::SettableTooltipClient*> (item);
        const auto tooltip = tip != nullptr ? tip->getTooltip() : juce::String();

        // Turns each item into a short text so that the whole order is compared at once. A
        // disabled icon reads off without its tooltip, and an item of none of these kinds adds no
        // entry.
        if (auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (item))
            items.add (spacer->fixedSize > 0.0f ? "flexible" : "space " + juce::String (spacer->minimumSize));
        else if (auto* icon = dynamic_cast<cmn::SvgDrawableButton*> (item))
            items.add ("icon " + juce::String (icon->getSvgResourceId()) +
                       (icon->isEnabled() ? " " + tooltip : " off"));
        else if (auto* picker = dynamic_cast<PlimHrdwDeviceSelector*> (item))
            items.add (juce::String ("picker ") + (picker->isEnabled() ? "on " : "off ") + tooltip);
        else if (auto* button = dynamic_cast<juce::TextButton*> (item))
            items.add (button->getButtonText() + ": " + tooltip);
    }

    // Rounds first and then divides as integers, which drops the remainder: a unit of 15 gives 39
    // and then 9. Dividing before rounding could differ by one and break the comparison.
    const auto w = juce::String (juce::roundToInt (2.6f * (float)cmn::getDefaultTheme().fontHeightUnit) / 4);
    EXPECT_EQ (items.joinIntoString (" | "),
               "flexible | Return to Editor: Close online browser and return to the editor | icon 9 off | "
               "icon 5 Back | flexible | icon 6 Forward | flexible | icon 15 Patch list | space " +
                   w +
                   " | picker off The connected device | flexible | icon 117 Eject Device | flexible | icon 9 off | "
                   "space " +
                   w +
                   " | icon 9 off | icon 9 off | flexible | icon 9 off | flexible | icon 9 off | "
                   "icon 9 off | flexible");
    EXPECT_EQ (toolbar.getDevicePicker()->getWidth(), juce::roundToInt (6.0f * (float)toolbar.getThickness()));

    for (auto [button, command] : { std::pair<juce::Button*, int>{ toolbar.getReturnButton(), CommandIDs::editorMode },
                                    { toolbar.getBackButton(), CommandIDs::browserBack },
                                    { toolbar.getForwardButton(), CommandIDs::browserForward },
                                    { toolbar.getPatchListButton(), CommandIDs::browserPatchList },
                                    { toolbar.getEjectButton(), CommandIDs::ejectDevice } })
    {
        // Cleared for each button, so the comparison also fails when a click sends a second
        // command or the one belonging to another button.
        commands.performed.clear();
        button->triggerClick();
        settle (100);
        EXPECT_EQ (commands.performed, juce::Array<int> (command)) << button->getName();
    }
}

// Runs the snapshot test once for each theme; the parameter is true for the dark one.
class BrowserSnapshots : public OnlineBrowser, public ::testing::WithParamInterface<bool>
{
};

TEST_P (BrowserSnapshots, AThreadWithItsPatchPanelOpen)
{
    const bool darkTheme = GetParam();
    // Set before the browser is built, so that its components start out with the theme under test.
    // The cast gives both arms of the choice one pointer type.
    juce::LookAndFeel::setDefaultLookAndFeel (darkTheme ? static_cast<juce::LookAndFeel*> (&dark) : &standard);
    startSignedIn();
    openBrowser();
    openThread();
    ASSERT_EQ (browser->getState(), PlimOnlineBrowser::patchDownloaded);
    browser->setVisible (true);
    // Gives the panel time to open; the layout is then run once more, so that the size checks
    // below see its final height.
    settle (500);
    browser->resized();

    auto image = browser->createComponentSnapshot (browser->getLocalBounds());
    const auto& panel = browser->getPatchPanel();
    EXPECT_EQ (panel.getBottom(), browser->getHeight());
    EXPECT_EQ (panel.getHeight(), panel.getWantedHeight());
    // The panel ends at the browser's lower edge, so with a height of 600 this reads the pixel at
    // x 2, y 598, near the panel's corner. The same colour is expected in both themes.
    EXPECT_EQ (image.getPixelAt (2, panel.getY() + panel.getHeight() - 2).getARGB(), 0xff2f3033u);
    EXPECT_TRUE (
        kz::test::saveSnapshot (*browser, juce::String ("online_browser_thread_") + (darkTheme ? "dark" : "standard"))
            .existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Themes, BrowserSnapshots, ::testing::Values (false, true));
} // namespace
