/*
 * Checks how FileURL tells local files from web addresses, takes names apart, and reads, writes
 * and deletes files, and how RecentURLList keeps its items. The write tests share one path:
 * openForWriting() fills a unique_ptr with a stream, text goes into it, and the target changes
 * only once commit() succeeds. Destroying the stream without a commit, or after a failed one, must
 * leave the old content in place. The list tests feed FileURL objects in and read back plain
 * strings, newest first.
 */
#include <gtest/gtest.h>

#include "cmn/core/FileURL.h"
#include "cmn/core/RecentURLList.h"
#include "support/TestSupport.h"

#include <csignal>
#include <sys/resource.h>

using cmn::FileURL;

namespace
{
struct KindCase
{
    const char* text;
    bool local;
};

class FileURLKind : public ::testing::TestWithParam<KindCase>
{
};

TEST_P (FileURLKind, TellsLocalFilesFromWebAddresses)
{
    FileURL url (juce::String (GetParam().text));
    EXPECT_EQ (url.isLocalFile(), GetParam().local) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P (Cases, FileURLKind,
                          ::testing::Values (KindCase{ "/home/user/patch.zg3n", true },
                                             KindCase{ "C:\\Users\\me\\patch.zg3n", true },
                                             KindCase{ "relative/patch.zg3n", true },
                                             KindCase{ "https://forum.example/files/a.zg3n", false },
                                             KindCase{ "http://h/x", false }, KindCase{ "svn+ssh://host/x", false },
                                             KindCase{ "file:///tmp/x.txt", true }),
                          [] (const auto& info) { return kz::test::testName (info.param.text); });

TEST (FileURL, LocalPathsAreTakenLiterally)
{
    // "+" and "%" are ordinary characters in a file name and must survive untouched.
    for (auto* path : { "/tmp/a+b.zg3n", "/tmp/100%25 fuzz.zg3n", "/tmp/50% off.txt", "/tmp/x y+z%2B.bak" })
    {
        // The extra parentheses are needed: without them this line would declare a function named
        // url that takes a juce::String called path.
        FileURL url ((juce::String (path)));
        ASSERT_TRUE (url.isLocalFile()) << path;
        EXPECT_EQ (url.getFullPathName(), juce::String (path));
        EXPECT_EQ (url.getItemText(), juce::String (path));
        // The item text must be good enough to build the same FileURL again, with no second round
        // of escaping or unescaping. For "/tmp/100%25 fuzz.zg3n" a stray unescape would turn "%25"
        // into "%".
        EXPECT_EQ (FileURL (url.getItemText()).getFullPathName(), juce::String (path));
    }
}

TEST (FileURL, FileConstructorRoundTripsSpecialCharacters)
{
    // Plus, percent and hash all have a meaning in a web address, so they show whether building
    // from a File escapes them and the getters undo it. The extension starts at the last dot, and
    // the getter returns it with that dot.
    juce::File f ("/tmp/odd name+plus%percent#hash.zg3n");
    FileURL url (f);
    EXPECT_TRUE (url.isLocalFile());
    EXPECT_EQ (url.getFullPathName(), f.getFullPathName());
    EXPECT_EQ (url.getFileNameWithoutExtension(), "odd name+plus%percent#hash");
    EXPECT_EQ (url.getFileExtension(), ".zg3n");
    EXPECT_EQ (url.getParentDirectoryPath(), "/tmp");
}

TEST (FileURL, WithFileExtension)
{
    FileURL a ((juce::String ("/data/a.old")));
    EXPECT_EQ (a.withFileExtension ("ext").getFullPathName(), "/data/a.ext");
    EXPECT_EQ (a.withFileExtension (".ext").getFullPathName(), "/data/a.ext");
    EXPECT_EQ (a.withFileExtension ("").getFullPathName(), "/data/a");
    // An empty URL stays empty; it does not become a file called ".x".
    EXPECT_TRUE (FileURL().withFileExtension ("x").isEmpty());

    // The dot in "dir.v2" belongs to a folder. Only the last path segment may be searched for an
    // extension, otherwise the address without one would lose "/file" and come out as "dir.new".
    FileURL web ((juce::String ("https://h.example/dir.v2/file.old")));
    EXPECT_EQ (web.withFileExtension ("new").toString (true), "https://h.example/dir.v2/file.new");
    FileURL noExt ((juce::String ("https://h.example/dir.v2/file")));
    EXPECT_EQ (noExt.withFileExtension ("new").toString (true), "https://h.example/dir.v2/file.new");
}

TEST (FileURL, WebAddressNameParts)
{
    FileURL web ((juce::String ("https://h.example/patches/Big Lead.zg3n")));
    EXPECT_EQ (web.getFileExtension(), ".zg3n");
    EXPECT_EQ (web.getFileNameWithoutExtension(), "Big Lead");
}

TEST (FileURL, WritingReplacesOnlyOnCommit)
{
    kz::test::TempFolder temp;
    auto target = temp.get().getChildFile ("backup.zg3n_Backup");
    ASSERT_TRUE (target.replaceWithText ("precious old content"));

    FileURL url (target);

    {
        std::unique_ptr<cmn::SafeFileOutputStream> out;
        ASSERT_TRUE (url.openForWriting (out).wasOk());
        ASSERT_NE (out, nullptr);
        // The two false flags ask for UTF-8 without a byte order mark, and the null line ending
        // leaves line feeds as they are, so the file holds just these characters.
        out->writeText ("half", false, false, nullptr);
        // abandoned without commit: the old file stays
    }
    EXPECT_EQ (target.loadFileAsString(), "precious old content");

    {
        std::unique_ptr<cmn::SafeFileOutputStream> out;
        ASSERT_TRUE (url.openForWriting (out).wasOk());
        out->writeText ("new", false, false, nullptr);
        EXPECT_TRUE (out->commit().wasOk());
    }
    // a shorter new content fully replaces the old one (no appended tail)
    EXPECT_EQ (target.loadFileAsString(), "new");
    // One visible file is left, the target itself, although two streams were opened on it. Hidden
    // files are left out of this count.
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
}

namespace
{
    /** While it lives, no file of the process may grow (writes fail as on a full disk). */
    class NoRoomForFiles
    {
    public:
        NoRoomForFiles()
        {
            ::getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            // Only the soft limit is lowered. The hard limit keeps its old value, because a
            // process without special rights may raise the soft limit again only as far as the
            // hard one.
            rlimit none = previous;
            none.rlim_cur = 0;
            ::setrlimit (RLIMIT_FSIZE, &none);
        }

        // Undoes the constructor in reverse order. The limit goes back up before the signal
        // handler returns, so there is no moment at which a write could meet the zero limit while
        // SIGXFSZ has its default action, which ends the process.
        ~NoRoomForFiles()
        {
            ::setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous{};
        void (*previousHandler) (int) = SIG_DFL;
    };
} // namespace

TEST (FileURL, AWriteThatFailsLeavesTheOldFileAndReportsTheFailure)
{
    kz::test::TempFolder temp;
    auto target = temp.get().getChildFile ("backup.zg3n_Backup");
    ASSERT_TRUE (target.replaceWithText ("precious old content"));

    std::unique_ptr<cmn::SafeFileOutputStream> out;
    ASSERT_TRUE (FileURL (target).openForWriting (out).wasOk());
    out->writeText ("new content the disk has no room for", false, false, nullptr);
    {
        // The stream was opened and given its text before the limit applies, so the failure
        // checked is the one that commit() reports. The scope ends right after it because the
        // limit holds for the whole process, including any report file the test run writes.
        const NoRoomForFiles full;
        EXPECT_TRUE (out->commit().failed());
    }
    // Destroys the stream before the folder is looked at, so that whatever its destructor tidies
    // up is gone by then. The count below includes hidden files.
    out.reset();

    EXPECT_EQ (target.loadFileAsString(), "precious old content");
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file is left";
}

TEST (FileURL, WritingIntoAMissingFolderFailsAndLeavesNothing)
{
    kz::test::TempFolder temp;
    FileURL url (temp.get().getChildFile ("no/such/folder/x.bin"));
    std::unique_ptr<cmn::SafeFileOutputStream> out;
    auto result = url.openForWriting (out);
    EXPECT_TRUE (result.failed());
    // On failure the caller gets no half-made stream; the pointer stays null and the result
    // carries the reason.
    EXPECT_EQ (out, nullptr);
}

TEST (FileURL, WebAddressesCannotBeWritten)
{
    FileURL web ((juce::String ("https://h.example/x.zg3n")));
    std::unique_ptr<cmn::SafeFileOutputStream> out;
    auto result = web.openForWriting (out);
    EXPECT_EQ (result.getErrorMessage(), "Unable to open file for writing");
    EXPECT_EQ (out, nullptr);
}

TEST (FileURL, ReadingAndDeleting)
{
    kz::test::TempFolder temp;
    auto file = temp.get().getChildFile ("p.txt");
    FileURL url (file);

    std::unique_ptr<juce::InputStream> in;
    EXPECT_TRUE (url.openForReading (in).failed());
    EXPECT_EQ (in, nullptr);
    EXPECT_FALSE (url.existsAsFile());
    EXPECT_TRUE (url.deleteFile()); // nothing to delete

    file.replaceWithText ("abc");
    EXPECT_TRUE (url.existsAsFile());
    ASSERT_TRUE (url.openForReading (in).wasOk());
    EXPECT_EQ (in->readEntireStreamAsString(), "abc");
    // Closes the reader before the file is deleted, as some platforms refuse to remove a file that
    // is still open.
    in.reset();

    EXPECT_TRUE (url.deleteFile());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (FileURL (temp.get()).deleteFile()); // a folder is left alone
    EXPECT_TRUE (temp.get().isDirectory());
}

//==============================================================================
TEST (RecentURLList, AddMovesToFrontWithoutDuplicates)
{
    cmn::RecentURLList list;
    list.addURL (FileURL (juce::String ("/a")));
    list.addURL (FileURL (juce::String ("/b")));
    list.addURL (FileURL (juce::String ("/a")));
    EXPECT_EQ (list.getItems(), juce::StringArray ({ "/a", "/b" }));

    // With "/a" and "/b" already listed, eleven more make thirteen different items. The list holds
    // ten unless told otherwise, so "/f10" down to "/f1" stay, while "/f0", "/a" and "/b" drop off
    // the end.
    for (int i = 0; i < 11; ++i)
        list.addURL (FileURL ("/f" + juce::String (i)));

    EXPECT_EQ (list.getItems().size(), 10);
    EXPECT_EQ (list.getItems()[0], "/f10");
    EXPECT_EQ (list.getItems()[9], "/f1");
}

TEST (RecentURLList, MaximumNeverBelowOne)
{
    cmn::RecentURLList list;
    list.setItems ({ "/a", "/b", "/c" });
    // Zero is raised to one, and the list is cut at once instead of at the next addition: of three
    // items only the first stays.
    list.setMaxItems (0);
    EXPECT_EQ (list.getMaxItems(), 1);
    EXPECT_EQ (list.getItems(), juce::StringArray ({ "/a" }));
    list.addURL (FileURL (juce::String ("/z")));
    EXPECT_EQ (list.getItems(), juce::StringArray ({ "/z" }));
}

TEST (RecentURLList, RemovalAndLookup)
{
    kz::test::TempFolder temp;
    auto kept = temp.get().getChildFile ("kept+1.zg3n");
    kept.replaceWithText ("x");

    cmn::RecentURLList list;
    // This file is never created, so removeMissingURLs() has one entry to drop and one to keep.
    list.addURL (FileURL (temp.get().getChildFile ("gone.zg3n")));
    list.addURL (FileURL (kept));
    list.removeMissingURLs();
    ASSERT_EQ (list.getItems().size(), 1);
    EXPECT_EQ (list.getURL (0).getFullPathName(), kept.getFullPathName());
    // An index past the end gives an empty FileURL, so callers need no range check of their own.
    EXPECT_TRUE (list.getURL (5).isEmpty());

    list.removeURL (FileURL (kept));
    EXPECT_TRUE (list.getItems().isEmpty());
}

TEST (RecentURLList, WebItemsAreStoredUnescaped)
{
    cmn::RecentURLList list;
    // "%20" becomes a space in the stored item. Local paths differ: their percent signs are kept
    // as they are.
    list.addURL (FileURL (juce::String ("https://h.example/a%20b.zg3n")));
    EXPECT_EQ (list.getItems()[0], "https://h.example/a b.zg3n");
}
} // namespace
