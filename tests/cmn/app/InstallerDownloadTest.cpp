/*
 * Runs the installer downloader against a local HTTP server and checks which addresses it accepts,
 * what it reports and which files it leaves on disk. The fixture swaps the message box presenter
 * and the desktop launcher for recorders, so each test can read what the user would have seen. Its
 * run method starts a download, waits for the end and lets pending messages through before results
 * are read. The last tests use the private download file and the file name rules directly, without
 * a server.
 */
#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/LatestVersionDownloader.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/core/PrivateDownloadFile.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Reply = kz::test::LocalHttpServer::Reply;
using Downloader = cmn::LatestVersionDownloader;

// The permission bits, or -1 when the path cannot be read. lstat does not follow a symbolic link,
// so for a link this gives the mode of the link itself.
int modeOf (const juce::File& f)
{
    struct stat info;
    return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int)(info.st_mode & 0777) : -1;
}

/** Every file in the folder, hidden ones included. */
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName());
    // A second search picks up names starting with a dot, since an unfinished download has such a
    // name and would otherwise go unnoticed. Names found by both searches are added once. The
    // result is sorted, so tests can compare it with a fixed list.
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.addIfNotAlreadyThere (f.getFileName());
    names.sort (false);
    return names;
}

// Byte i holds the low eight bits of i * 7: byte 1 is 7 and byte 37 is 259 - 256 = 3. The content
// is the same on every call, so a saved file can be compared with it.
juce::MemoryBlock bytes (int size)
{
    juce::MemoryBlock block ((size_t)size);
    for (int i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char)(i * 7);
    return block;
}

// Records each request and shows nothing, so no test waits for somebody to press a button.
struct CapturingPresenter : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& r) override { requests.push_back (r); }
    std::vector<cmn::MessageBoxRequest> requests;
};

// Records the folders it is asked to open. A test sets opens to false to act as a desktop where no
// file manager starts.
struct CapturingLauncher : cmn::DesktopLauncher
{
    bool openFolder (const juce::File& folder) override
    {
        folders.add (folder.getFullPathName());
        return opens;
    }

    juce::StringArray folders;
    bool opens = true;
};

// The presenter and the launcher are set globally, so they are replaced before each test and reset
// after it; otherwise the recorders would stay in use for later tests.
class InstallerDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cmn::MessageBoxPresenter::set (presenter);
        cmn::DesktopLauncher::set (launcher);
    }

    void TearDown() override
    {
        cmn::MessageBoxPresenter::set (nullptr);
        cmn::DesktopLauncher::set (nullptr);
    }

    // Nothing creates this folder in advance. A test can therefore tell from its absence that a
    // download was turned down before touching the disk.
    juce::File folder() const { return temp.get().getChildFile ("downloads"); }

    /** Starts a download of the address and returns once it has ended. */
    std::unique_ptr<Downloader> run (const juce::String& address, juce::int64 announcedSize,
                                     juce::int64 sizeLimit = Downloader::defaultSizeLimit)
    {
        Downloader::Job job;
        job.address = address;
        job.announcedSize = announcedSize;
        job.folder = folder();
        job.sizeLimit = sizeLimit;
        auto downloader = std::make_unique<Downloader> (job);
        downloader->launchThread();
        auto* d = downloader.get();
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one. A timeout is thus recorded while the test carries on.
        EXPECT_TRUE (kz::test::waitUntil ([d] { return d->isComplete(); }, 10000));
        // Message boxes and the opening of the folder may still be on their way when the download
        // reports its end, so they get time to arrive.
        kz::test::pump (50);
        return downloader;
    }

    juce::String lastMessage() const
    {
        return presenter->requests.empty() ? juce::String() : presenter->requests.back().text;
    }

    TestApp app;
    kz::test::TempFolder temp;
    std::shared_ptr<CapturingPresenter> presenter = std::make_shared<CapturingPresenter>();
    std::shared_ptr<CapturingLauncher> launcher = std::make_shared<CapturingLauncher>();
};

TEST_F (InstallerDownload, SavesIntoAPrivateFolderShowsTheFolderAndNeverReplacesAFile)
{
    const auto body = bytes (20000);
    kz::test::LocalHttpServer server (
        [&] (const juce::String&)
        {
            Reply r;
            r.body = body;
            return r;
        });

    auto first = run (server.getUrl ("/releases/setup.deb?channel=stable"), 20000);
    EXPECT_EQ (first->getError(), "");
    // Progress advances in blocks of 8192 bytes: 8192 / 20000 is 40.96, shown as 41%, then 16384 /
    // 20000 is 81.92, shown as 82%, and the rest makes 100%.
    EXPECT_EQ (first->getStatusHistory(),
               juce::StringArray ({ "Downloading...", "Downloading...  41%", "Downloading...  82%",
                                    "Downloading...  100%", "Downloading complete..." }));
    // The saved name is built from the application's base name and the extension in the address.
    // The server's own file name "setup" and the query after '?' play no part.
    EXPECT_EQ (first->getSavedFile(), folder().getChildFile ("Kestrum Zoom43.deb"));
    juce::MemoryBlock saved;
    ASSERT_TRUE (first->getSavedFile().loadFileAsData (saved));
    EXPECT_EQ (saved, body);
    // Folder and file are open to the current user alone, whatever the default permissions of the
    // process are.
    EXPECT_EQ (modeOf (folder()), 0700);
    EXPECT_EQ (modeOf (first->getSavedFile()), 0600);
    EXPECT_EQ (launcher->folders, juce::StringArray (folder().getFullPathName()));
    EXPECT_TRUE (presenter->requests.empty());

    // The same extension gives the same target name, which is now taken, so a number is added.
    auto second = run (server.getUrl ("/releases/setup.deb"), 20000);
    EXPECT_EQ (second->getSavedFile(), folder().getChildFile ("Kestrum Zoom43_1.deb"));
    EXPECT_EQ (namesIn (folder()), juce::StringArray ({ "Kestrum Zoom43.deb", "Kestrum Zoom43_1.deb" }));
    juce::MemoryBlock again;
    ASSERT_TRUE (first->getSavedFile().loadFileAsData (again));
    EXPECT_EQ (again, body) << "the first file is untouched";
}

TEST_F (InstallerDownload, WithoutAnAnnouncedSizeTheProgressShowsTheBytesReceived)
{
    kz::test::LocalHttpServer server (
        [] (const juce::String&)
        {
            Reply r;
            r.body = bytes (20000);
            return r;
        });

    auto d = run (server.getUrl ("/setup"), 0);
    const auto history = d->getStatusHistory();
    // The start text, one text for each of the three blocks (8192, 16384 and 20000 bytes in total)
    // and the final text. Entry 3 is therefore the last progress text and shows the full size.
    ASSERT_EQ (history.size(), 5);
    EXPECT_EQ (history[1], "Downloading...  " + juce::File::descriptionOfSizeInBytes (8192));
    EXPECT_EQ (history[3], "Downloading...  " + juce::File::descriptionOfSizeInBytes (20000));
    EXPECT_EQ (d->getSavedFile().getFileName(), "Kestrum Zoom43.msi") << "no dot in the name: msi";
}

TEST_F (InstallerDownload, FailuresShowTheirTextAndLeaveNoFile)
{
    auto notFound = Reply::text ("missing", 404);
    auto large = Reply();
    large.body = bytes (20000);
    auto largeUnannounced = large;
    // Without a length from the server the limit cannot be checked up front. It has to be noticed
    // while data arrives: 8192 bytes are still under 10000, the next block is not.
    largeUnannounced.sendLength = false;
    auto cutShort = Reply();
    cutShort.body = bytes (20000);
    cutShort.sendLength = false;
    // Promises 30000 bytes but delivers 20000. The server's own length header is switched off so
    // that only this one is sent. The early end must count as a failure and not as a shorter file.
    cutShort.headers = "Content-Length: 30000\r\n";

    Reply current;
    juce::CriticalSection lock;
    kz::test::LocalHttpServer server (
        [&] (const juce::String&)
        {
            // The server calls this outside the test's own flow, so the reply is read and replaced
            // under the same lock.
            const juce::ScopedLock sl (lock);
            return current;
        });

    const auto failed = "Failed to download from: " + server.getUrl ("/setup.deb");
    const auto tooLarge = "\nThe file is larger than " + juce::File::descriptionOfSizeInBytes (10000) + ".";
    const struct
    {
        const char* name;
        Reply reply;
        juce::String error;
        juce::int64 limit;
    } cases[] = {
        { "404", notFound, failed, 100000 },
        { "over the limit, announced", large, failed + tooLarge, 10000 },
        { "over the limit, unannounced", largeUnannounced, failed + tooLarge, 10000 },
        { "cut short", cutShort, failed, 100000 },
    };

    for (auto& c : cases)
    {
        {
            const juce::ScopedLock sl (lock);
            current = c.reply;
        }

        // Cleared for each case, so the check for exactly one message below counts only the
        // current download.
        presenter->requests.clear();
        auto d = run (server.getUrl ("/setup.deb"), 20000, c.limit);
        EXPECT_EQ (d->getError(), c.error) << c.name;
        EXPECT_EQ (lastMessage(), c.error) << c.name;
        ASSERT_EQ (presenter->requests.size(), 1u) << c.name;
        EXPECT_EQ (presenter->requests[0].title, "Error") << c.name;
        // The list includes hidden names, so this also proves that the temporary file is gone.
        EXPECT_EQ (namesIn (folder()), juce::StringArray()) << c.name;
    }

    EXPECT_TRUE (launcher->folders.isEmpty());
}

TEST_F (InstallerDownload, InsecureAddressesAndUnknownFileTypesAreNeverFetched)
{
    kz::test::LocalHttpServer server ([] (const juce::String&) { return Reply::text ("#!/bin/sh\necho hi\n"); });
    const auto local = server.getUrl ("/");

    const struct
    {
        juce::String address;
        juce::String reason;
    } cases[] = {
        { "http://kestrum.example/setup.deb", "\nOnly secure (https) addresses are used." },
        { "ftp://127.0.0.1/setup.deb", "\nOnly secure (https) addresses are used." },
        { "http://127.0.0.1:1@kestrum.example/setup.deb", "\nOnly secure (https) addresses are used." },
        { local + "setup.sh", "\nFiles of this type are not downloaded." },
        { local + "kestrum.desktop", "\nFiles of this type are not downloaded." },
        { local + "setup.deb;rm", "\nFiles of this type are not downloaded." },
    };

    for (auto& c : cases)
    {
        auto d = run (c.address, 0);
        EXPECT_EQ (d->getError(), "Failed to download from: " + c.address + c.reason) << c.address;
    }

    // The address is judged before anything else happens: no request goes out and the download
    // folder is not created.
    EXPECT_EQ (server.getRequestCount(), 0);
    EXPECT_FALSE (folder().exists());
}

// One redirect stays on the local server and is followed. The other leads to a plain http address
// on another host and must be refused, although the address the download began with was accepted.
TEST_F (InstallerDownload, RedirectsAreFollowedOnlyToAllowedAddresses)
{
    kz::test::LocalHttpServer server (
        [] (const juce::String& path)
        {
            Reply r;

            if (path == "/latest.deb")
            {
                r.status = 302;
                r.headers = "Location: /files/k.deb\r\n";
            }
            else if (path == "/away.deb")
            {
                r.status = 302;
                r.headers = "Location: http://kestrum.example/k.deb\r\n";
            }
            else
            {
                r.body = bytes (100);
            }

            return r;
        });

    auto followed = run (server.getUrl ("/latest.deb"), 100);
    EXPECT_EQ (followed->getError(), "");
    EXPECT_EQ (followed->getSavedFile().getSize(), 100);

    auto refused = run (server.getUrl ("/away.deb"), 100);
    // The message names the address that was asked for, not the target of the redirect.
    EXPECT_EQ (refused->getError(), "Failed to download from: " + server.getUrl ("/away.deb"));
    // Two requests for the followed download, /latest.deb and /files/k.deb, and one for /away.deb.
    EXPECT_EQ (server.getRequestCount(), 3);
}

TEST_F (InstallerDownload, CancelStopsAtOnceShowsCanceledByUserAndLeavesNoFile)
{
    kz::test::LocalHttpServer server (
        [] (const juce::String&)
        {
            Reply r;
            // About 25 s for the whole file, far longer than a cancel may take on a busy machine.
            r.body = bytes (2000000);
            r.pieceBytes = 4096;
            r.pieceDelayMs = 50;
            return r;
        });

    Downloader::Job job;
    job.address = server.getUrl ("/setup.deb");
    job.announcedSize = 2000000;
    job.folder = folder();
    Downloader downloader (job);
    downloader.launchThread();

    // The start text and at least two more must be there, so the cancel arrives in the middle of
    // the transfer and not before it has begun.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return downloader.getStatusHistory().size() >= 3; }, 8000));
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Downloading New Version");

    juce::Button* cancel = nullptr;
    // The window offers its buttons only as children, so the text button is looked up by type. Its
    // caption is checked afterwards.
    for (auto* child : window->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            cancel = b;
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // triggerClick posts the click instead of running it at once, so it takes effect while
    // waitUntil lets messages through.
    cancel->triggerClick();
    // The wait is longer than the whole transfer would take. If the cancel were ignored, the
    // download would run to its end and the time check below would report it.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return downloader.isComplete(); }, 30000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 8000.0);

    EXPECT_EQ (downloader.getError(), "Canceled by user");
    EXPECT_EQ (lastMessage(), "Canceled by user");
    EXPECT_EQ (namesIn (folder()), juce::StringArray());
    EXPECT_TRUE (launcher->folders.isEmpty());
}

TEST_F (InstallerDownload, WhenNoFileManagerStartsTheSavedPathIsShown)
{
    // The download itself still succeeds. Only the opening of the folder fails, so the user is
    // told the path instead.
    launcher->opens = false;
    kz::test::LocalHttpServer server (
        [] (const juce::String&)
        {
            Reply r;
            r.body = bytes (10);
            return r;
        });

    auto d = run (server.getUrl ("/k.AppImage"), 10);
    EXPECT_EQ (d->getSavedFile().getFileName(), "Kestrum Zoom43.AppImage");
    EXPECT_EQ (lastMessage(), "The new version was saved as \"" + d->getSavedFile().getFullPathName() + "\".");
}

//==============================================================================
TEST (PrivateDownloadFile, FolderIsMadePrivateAndALinkInItsPlaceIsRefused)
{
    kz::test::TempFolder temp;
    const auto open = temp.get().getChildFile ("open");
    ASSERT_TRUE (open.createDirectory());
    ::chmod (open.getFullPathName().toRawUTF8(), 0755);
    // A folder that already exists with wider permissions is accepted and tightened from 0755 to
    // 0700.
    EXPECT_TRUE (cmn::PrivateDownloadFile::ensurePrivateFolder (open));
    EXPECT_EQ (modeOf (open), 0700);

    // Neither "a" nor "fresh" exists yet, so missing parents must be created too.
    const auto fresh = temp.get().getChildFile ("a").getChildFile ("fresh");
    EXPECT_TRUE (cmn::PrivateDownloadFile::ensurePrivateFolder (fresh));
    EXPECT_EQ (modeOf (fresh), 0700);

    const auto link = temp.get().getChildFile ("link");
    ASSERT_EQ (::symlink (open.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // The link points to a folder that has just passed the same check, so it is refused for being
    // a link and not because of its target.
    EXPECT_FALSE (cmn::PrivateDownloadFile::ensurePrivateFolder (link));

    cmn::PrivateDownloadFile file;
    EXPECT_FALSE (file.create (link));
}

TEST (PrivateDownloadFile, NothingIsLeftUnlessCommittedAndCommitNeverReplaces)
{
    kz::test::TempFolder temp;
    const auto dir = temp.get().getChildFile ("d");

    {
        cmn::PrivateDownloadFile file;
        ASSERT_TRUE (file.create (dir));
        EXPECT_TRUE (file.getTemporaryFile().getFileName().startsWithChar ('.'));
        EXPECT_EQ (modeOf (file.getTemporaryFile()), 0600);
        EXPECT_TRUE (file.write ("abc", 3));
    }

    // The object went out of scope without a commit, and its destructor removed the temporary file
    // together with the three bytes written.
    EXPECT_EQ (namesIn (dir), juce::StringArray());

    ASSERT_TRUE (dir.getChildFile ("K43.deb").replaceWithText ("mine"));
    cmn::PrivateDownloadFile file;
    ASSERT_TRUE (file.create (dir));
    ASSERT_TRUE (file.write ("new", 3));
    // Until this call the data lies under a temporary name. K43.deb is taken, so the commit moves
    // on to K43_1.deb, and the final list shows that no temporary file stays behind.
    const auto committed = file.commit ("K43", "deb");
    EXPECT_EQ (committed.getFileName(), "K43_1.deb");
    EXPECT_EQ (committed.loadFileAsString(), "new");
    EXPECT_EQ (dir.getChildFile ("K43.deb").loadFileAsString(), "mine");
    EXPECT_EQ (namesIn (dir), juce::StringArray ({ "K43.deb", "K43_1.deb" }));
}

// Only the part after the last slash counts, with any query or fragment cut off first. The dot in
// "dl.v2" is thus ignored and "setup" falls back to msi, "k.tar.gz" gives its last extension gz,
// and "x.sh" after '?' or '#' has no effect.
TEST (InstallerName, ExtensionIsTakenFromTheLastPartOfThePath)
{
    const struct
    {
        const char* address;
        const char* extension;
    } cases[] = {
        { "https://k.example/dl/setup.exe", "exe" },        { "https://k.example/dl/setup", "msi" },
        { "https://k.example/dl.v2/setup", "msi" },         { "https://k.example/a/k.tar.gz", "gz" },
        { "https://k.example/a/k.deb?mirror=x.sh", "deb" }, { "https://k.example/a/k.deb#x.sh", "deb" },
    };

    for (auto& c : cases)
        EXPECT_EQ (Downloader::getExtension (c.address), c.extension) << c.address;

    EXPECT_EQ (Downloader::getBaseName(), "Kestrum Zoom43");
}
} // namespace
