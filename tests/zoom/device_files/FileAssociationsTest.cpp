/*
 * Checks how the program's file types are registered with a Linux desktop: a MIME package per
 * model, one desktop entry and the themed icons, written below a temporary data home. The earlier
 * tests call PlimFileAssociations directly and read back the files or strings it makes. The last
 * two go through PlimHrdwDeviceManager, where a worker does the writing, so they must call
 * waitForDatabaseUpdate before looking at a result. The recorders they use hook into static
 * setters of PlimFileAssociations and therefore unhook themselves when they are destroyed.
 */
#include "support/TestSupport.h"

#include "zoom/device/PlimFileAssociations.h"
#include "zoom/device/PlimFileIcons.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace
{
// Points XDG_DATA_HOME and HOME at temporary folders so that the user's own registration stays
// untouched. The folders are declared before the environment members because those take their
// paths, and members are built in order of declaration.
class FileAssociations : public ::testing::Test
{
protected:
    kz::test::TempFolder dataHome, home;
    kz::test::ScopedEnvironment dataEnv{ "XDG_DATA_HOME", dataHome.get() };
    kz::test::ScopedEnvironment homeEnv{ "HOME", home.get() };

    // Searches subfolders too but returns files alone, so the folders made on the way do not alter
    // the counts.
    juce::Array<juce::File> allFiles (const juce::File& root) const
    {
        return root.findChildFiles (juce::File::findFiles, true, "*");
    }
};
} // namespace

TEST_F (FileAssociations, EveryModelIsRegisteredUnderTheDataHomeOnly)
{
    // The file itself is not created, so it does not add to the count of 16 below; the spaces in
    // its path make the quotes in the Exec line necessary.
    const auto exe = dataHome.get().getChildFile ("my apps/Kestrum Zoom");

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
        ASSERT_TRUE (PlimFileAssociations::registerModel (model->displayName, model->modelId, model->iconIndex, exe));

    // With XDG_DATA_HOME set, nothing may fall back to the home folder.
    EXPECT_TRUE (allFiles (home.get()).isEmpty());
    EXPECT_EQ (allFiles (dataHome.get()).size(), 16); // fifteen packages and the desktop entry

    auto package = juce::parseXML (PlimFileAssociations::getMimePackageFile ("G1on"));
    ASSERT_NE (package, nullptr);
    EXPECT_EQ (package->getTagName(), "mime-info");
    EXPECT_EQ (package->getStringAttribute ("xmlns"), "http://www.freedesktop.org/standards/shared-mime-info");
    ASSERT_EQ (package->getNumChildElements(), 2);

    // The order counts, since the rows are compared by index: patch first, back-up second. The
    // model's icon index names the patch icon and the next number the back-up icon, so G1on with
    // index 13 gets 13 and 14.
    const struct
    {
        const char* type;
        const char* comment;
        const char* glob;
        const char* icon;
    } expected[] = {
        { "application/x-kestrum-zoom.zoom-g1on.patch", "Zoom G1on patch", "*.G1on", "kestrum-zoom-13" },
        { "application/x-kestrum-zoom.zoom-g1on.back-up", "Zoom G1on back-up", "*.G1on_Backup", "kestrum-zoom-14" },
    };

    for (int i = 0; i < 2; ++i)
    {
        const auto* type = package->getChildElement (i);
        EXPECT_EQ (type->getStringAttribute ("type"), expected[i].type);
        EXPECT_EQ (type->getChildByName ("comment")->getAllSubText(), expected[i].comment);
        EXPECT_EQ (type->getChildByName ("glob")->getStringAttribute ("pattern"), expected[i].glob);
        EXPECT_EQ (type->getChildByName ("icon")->getStringAttribute ("name"), expected[i].icon);
    }

    juce::StringArray lines;
    PlimFileAssociations::getDesktopFile().readLines (lines);
    EXPECT_EQ (lines[0], "[Desktop Entry]");
    // The desktop puts the path of the opened file in place of %f, which has to stay outside the
    // quotes to be seen as a field code.
    EXPECT_TRUE (lines.contains ("Exec=\"" + exe.getFullPathName() + "\" %f"));

    juce::String mimeTypes;
    for (const auto& line : lines)
        if (line.startsWith ("MimeType="))
            mimeTypes = line.fromFirstOccurrenceOf ("=", false, false);
    // A list closed by a semicolon yields an empty last token, which would spoil the count: 15
    // models with two types each make 30.
    auto listed = juce::StringArray::fromTokens (mimeTypes, ";", {});
    listed.removeEmptyStrings();
    EXPECT_EQ (listed.size(), 30);
    EXPECT_TRUE (listed.contains ("application/x-kestrum-zoom.zoom-ms-50g.patch"));
    EXPECT_TRUE (listed.contains ("application/x-kestrum-zoom.zoom-b1xfour.back-up"));

    // Registering again writes the same files.
    const auto desktopBefore = PlimFileAssociations::getDesktopFile().loadFileAsString();
    const auto packageBefore = PlimFileAssociations::getMimePackageFile ("G1on").loadFileAsString();
    // One model is passed, yet the desktop entry must come out unchanged with the types of the
    // other models still in it: a registration adds to the list and does not replace it.
    ASSERT_TRUE (PlimFileAssociations::registerModel ("Zoom G1on", "G1on", 13, exe));
    EXPECT_EQ (PlimFileAssociations::getDesktopFile().loadFileAsString(), desktopBefore);
    EXPECT_EQ (PlimFileAssociations::getMimePackageFile ("G1on").loadFileAsString(), packageBefore);
    EXPECT_EQ (allFiles (dataHome.get()).size(), 16);
}

TEST_F (FileAssociations, ExecutablePathIsQuoted)
{
    // Two layers of escaping apply. Inside the quotes a backslash goes before a quote, backtick,
    // dollar sign or backslash; then the rules for desktop entry strings double each backslash. So
    // $ becomes \\$ and a single backslash becomes four. A percent sign is doubled because it
    // would otherwise begin a field code.
    const struct
    {
        const char* path;
        const char* quoted;
    } cases[] = {
        { "/opt/kz/KestrumZoom", "\"/opt/kz/KestrumZoom\"" },
        { "/home/a b/Kestrum Zoom", "\"/home/a b/Kestrum Zoom\"" },
        { "/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\"" },
        { "/x/\"q\"", "\"/x/\\\\\"q\\\\\"\"" },
        { "/x/back\\slash", "\"/x/back\\\\\\\\slash\"" },
        { "/x/100%", "\"/x/100%%\"" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PlimFileAssociations::quoteExecArgument (c.path), c.quoted) << c.path;
}

TEST_F (FileAssociations, TypeNamesBecomeValidMimeNames)
{
    EXPECT_EQ (PlimFileAssociations::toMimeType ("Kestrum Zoom.Zoom MS-70cdr.patch"),
               "application/x-kestrum-zoom.zoom-ms-70cdr.patch");
    // Characters that do not fit a MIME name turn into hyphens one by one, without merging. The
    // three at the end are one for the closing quote and two for the accented letter, which takes
    // two bytes in UTF-8.
    EXPECT_EQ (PlimFileAssociations::toMimeType ("A/B;C=\"d\"é"), "application/x-a-b-c--d---");
}

TEST_F (FileAssociations, DataHomeFallsBackToTheHomeFolder)
{
    ::unsetenv ("XDG_DATA_HOME");
    // Without the variable the default is .local/share below HOME, here the temporary home.
    EXPECT_EQ (PlimFileAssociations::getDataHome(), home.get().getChildFile (".local/share"));
    ::setenv ("XDG_DATA_HOME", "relative/path", 1);
    // A relative path would depend on the folder the program was started from, so it counts as if
    // the variable were not set.
    EXPECT_EQ (PlimFileAssociations::getDataHome(), home.get().getChildFile (".local/share"));
}

namespace
{
/** The files one icon needs in the theme: its SVG and a PNG at every fixed size. */
juce::StringArray missingIconFiles (const juce::File& theme, const juce::String& context, const juce::String& name)
{
    juce::Array<juce::File> wanted{ theme.getChildFile ("scalable/" + context + "/" + name + ".svg") };

    // A size of 48 with the context "apps" gives 48x48/apps/kestrum-zoom.png, the layout icon
    // themes use.
    for (auto size : PlimFileIcons::pngSizes)
        wanted.add (
            theme.getChildFile (juce::String (size) + "x" + juce::String (size) + "/" + context + "/" + name + ".png"));

    // The full paths are returned, not a yes or no, so that a failed comparison with an empty list
    // prints which files are absent.
    juce::StringArray missing;

    for (const auto& file : wanted)
        if (! file.existsAsFile())
            missing.add (file.getFullPathName());

    return missing;
}
} // namespace

TEST_F (FileAssociations, EveryIconTheRegistrationNamesIsInTheIconTheme)
{
    const auto exe = dataHome.get().getChildFile ("bin/KestrumZoom");

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
        ASSERT_TRUE (PlimFileAssociations::registerModel (model->displayName, model->modelId, model->iconIndex, exe));

    // The icons are a separate step: registering a model writes their names into the package, and
    // this call draws the files behind those names.
    ASSERT_TRUE (PlimFileAssociations::writeIcons (dataHome.get()));

    const auto theme = dataHome.get().getChildFile ("icons/hicolor");
    EXPECT_EQ (PlimFileAssociations::getIconThemeFolder (dataHome.get()), theme);

    int mimeIcons = 0;

    // The icon names are taken from the packages on disk, not from the model table, so the check
    // follows the same path as a desktop looking up an icon.
    for (const auto& package :
         dataHome.get().getChildFile ("mime/packages").findChildFiles (juce::File::findFiles, false))
    {
        auto root = juce::parseXML (package);
        ASSERT_NE (root, nullptr) << package.getFullPathName();

        for (auto* type : root->getChildWithTagNameIterator ("mime-type"))
        {
            const auto* icon = type->getChildByName ("icon");
            ASSERT_NE (icon, nullptr) << package.getFullPathName();
            EXPECT_EQ (missingIconFiles (theme, "mimetypes", icon->getStringAttribute ("name")), juce::StringArray());
            ++mimeIcons;
        }
    }

    // Guards against the loops passing because they found nothing to check: 15 packages with two
    // types each.
    EXPECT_EQ (mimeIcons, 30);

    juce::StringArray lines;
    PlimFileAssociations::getDesktopFile().readLines (lines);
    EXPECT_TRUE (lines.contains ("Icon=kestrum-zoom"));
    EXPECT_EQ (missingIconFiles (theme, "apps", "kestrum-zoom"), juce::StringArray());

    // What a file manager reads: a PNG of its folder's size with the picture on it, and an SVG that parses.
    const auto png = juce::ImageFileFormat::loadFrom (theme.getChildFile ("48x48/mimetypes/kestrum-zoom-13.png"));
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getBounds(), juce::Rectangle<int> (48, 48));
    // A point near the middle has to be almost opaque, on a scale up to 255, and the corner fully
    // transparent; a blank or completely filled image fails one of the two.
    EXPECT_GT (png.getPixelAt (24, 30).getAlpha(), 200);
    EXPECT_EQ (png.getPixelAt (1, 1).getAlpha(), 0);

    auto svg = juce::parseXML (theme.getChildFile ("scalable/apps/kestrum-zoom.svg"));
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getTagName(), "svg");
    EXPECT_EQ (svg->getNumChildElements(), 2);
}

TEST_F (FileAssociations, IconsUpToDateAreLeftAloneAndMissingOnesWrittenAgain)
{
    ASSERT_TRUE (PlimFileAssociations::writeIcons (dataHome.get()));

    const auto theme = PlimFileAssociations::getIconThemeFolder (dataHome.get());
    const auto kept = theme.getChildFile ("256x256/mimetypes/kestrum-zoom-31.png");
    const auto lost = theme.getChildFile ("16x16/mimetypes/kestrum-zoom-14.png");
    // The month counts from zero in juce::Time, so this is 1 January 2020. A file written during
    // the test carries a current time and is easily told from one left alone.
    const juce::Time past (2020, 0, 1, 0, 0);
    ASSERT_TRUE (kept.setLastModificationTime (past));
    ASSERT_TRUE (lost.deleteFile());

    ASSERT_TRUE (PlimFileAssociations::writeIcons (dataHome.get()));
    EXPECT_EQ (kept.getLastModificationTime(), past);
    EXPECT_TRUE (lost.existsAsFile());

    // A stop request ends the writing between icons.
    theme.deleteRecursively();
    // The callback asks for a stop at once, so the call returns false and the deleted theme folder
    // gets no scalable MIME icons.
    EXPECT_FALSE (PlimFileAssociations::writeIcons (dataHome.get(), [] { return true; }));
    EXPECT_FALSE (theme.getChildFile ("scalable/mimetypes").exists());
}

TEST_F (FileAssociations, IconsTellPatchFromBackupAndGuitarFromBass)
{
    using Kind = PlimFileIcons::Kind;
    // The guitar patch icon is the one the four others are compared with; they are not compared
    // with one another.
    const auto patchGuitar = PlimFileIcons::render (Kind::patch, false, 64);
    const struct
    {
        Kind kind;
        bool bass;
    } others[] = { { Kind::patch, true }, { Kind::backup, false }, { Kind::backup, true }, { Kind::program, false } };

    // True at the first pixel that differs. The loops run over the size of the first image, so
    // both must be equally large, as they are here with 64 for each.
    const auto differs = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };

    for (const auto& other : others)
        EXPECT_TRUE (differs (patchGuitar, PlimFileIcons::render (other.kind, other.bass, 64)))
            << (int)other.kind << " " << other.bass;

    // The SVG carries the same shapes: three filled paths on a page, the pedal placed by a matrix.
    auto svg = juce::parseXML (PlimFileIcons::createSvg (Kind::patch, false));
    ASSERT_NE (svg, nullptr);
    ASSERT_EQ (svg->getNumChildElements(), 3);
    // The matrix scales by 0.45 and then shifts, so the point (100, 100) lands at (185.8, 199.8).
    // As the last child, this path is painted over the other two.
    EXPECT_EQ (svg->getChildElement (2)->getStringAttribute ("transform"), "matrix(0.45 0 0 0.45 140.8 154.8)");
    EXPECT_EQ (svg->getChildElement (1)->getStringAttribute ("fill"), "#e07020");
}

namespace
{
/** Keeps the desktop tools the registration starts, in place of starting them; the two database tools
    leave their database in the folder they are given, as the real ones do. */
class RecordedTools
{
public:
    // From here on a tool the registration wants to start ends up in the list as one line. The
    // runner may be called on the worker while the test reads, so both sides take the mutex.
    RecordedTools()
    {
        PlimFileAssociations::setToolRunner (
            [this] (const juce::StringArray& command, const std::function<bool()>&)
            {
                const std::lock_guard<std::mutex> l (mutex);
                commands.add (command.joinIntoString (" "));

                // The databases have to exist afterwards because a later start looks for them:
                // without these files it would run the tools again although nothing had changed.
                if (command[0] == "update-mime-database")
                    juce::File (command[1]).getChildFile ("mime.cache").replaceWithText ("cache");
                else if (command[0] == "update-desktop-database")
                    juce::File (command[1]).getChildFile ("mimeinfo.cache").replaceWithText ("cache");
            });
    }

    // The update is stopped first, since its worker may still call the runner, which uses this
    // object; after that the runner can be taken away.
    ~RecordedTools()
    {
        PlimFileAssociations::stopDatabaseUpdate();
        PlimFileAssociations::setToolRunner (nullptr);
    }

    /** The tools started since the last call, one command line each. */
    juce::String take()
    {
        // Reading and clearing happen under one lock, so a command arriving in between is not
        // lost, and each step of a test sees just its own tools.
        const std::lock_guard<std::mutex> l (mutex);
        const auto taken = commands.joinIntoString ("\n");
        commands.clear();
        return taken;
    }

private:
    std::mutex mutex;
    juce::StringArray commands;
};
} // namespace

TEST_F (FileAssociations, AStartWritesTheIconsWithoutAnIconCacheAndRefreshesOnlyWhatChanged)
{
    // Declared before the manager and so destroyed after it: the recorder is in place for the
    // manager's whole life.
    RecordedTools tools;
    PlimHrdwDeviceManager manager (std::make_shared<VirtualMidiPortSystem>());
    const auto theme = PlimFileAssociations::getIconThemeFolder (dataHome.get());
    const auto mime = dataHome.get().getChildFile ("mime");
    const juce::String iconRefresh = "xdg-icon-resource forceupdate --mode user";
    const juce::Time past (2020, 0, 1, 0, 0);

    // The first start writes everything and tells the desktop about all of it.
    manager.registerFileTypes();
    // registerFileTypes leaves the work to a worker; without the wait the files and the recorded
    // commands could be incomplete.
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    // The commands are compared as one text, so their order is checked too: MIME database, desktop
    // database, icons.
    EXPECT_EQ (tools.take(), "update-mime-database " + mime.getFullPathName() + "\nupdate-desktop-database " +
                                 dataHome.get().getChildFile ("applications").getFullPathName() + "\n" + iconRefresh);
    EXPECT_EQ (missingIconFiles (theme, "apps", "kestrum-zoom"), juce::StringArray());
    EXPECT_EQ (missingIconFiles (theme, "mimetypes", "kestrum-zoom-14"), juce::StringArray());
    EXPECT_TRUE (dataHome.get().findChildFiles (juce::File::findFiles, true, "icon-theme.cache").isEmpty());

    // Nothing changed since: no tool runs and the theme folder keeps its time.
    const auto desktopTime = PlimFileAssociations::getDesktopFile().getLastModificationTime();
    // Set back to 2020 so that any touch of the folder shows up, however soon after the first
    // start it comes.
    ASSERT_TRUE (theme.setLastModificationTime (past));
    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    EXPECT_EQ (tools.take(), "");
    EXPECT_EQ (theme.getLastModificationTime(), past);
    EXPECT_EQ (PlimFileAssociations::getDesktopFile().getLastModificationTime(), desktopTime) << "not rewritten";

    // An icon gone: it is written again, the theme folder touched and only the icon refresh runs.
    ASSERT_TRUE (theme.getChildFile ("16x16/mimetypes/kestrum-zoom-14.png").deleteFile());
    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    EXPECT_EQ (tools.take(), iconRefresh);
    // The folder's own time has to move, because desktops judge by it whether an icon theme has
    // changed.
    EXPECT_GT (theme.getLastModificationTime(), past);
    EXPECT_EQ (missingIconFiles (theme, "mimetypes", "kestrum-zoom-14"), juce::StringArray());

    // A mime database built before the packages (a refresh cut short when the program ended) is built again.
    const auto mimeCache = mime.getChildFile ("mime.cache");
    ASSERT_TRUE (mimeCache.replaceWithText ("cache"));
    // The database is there but older than the packages beside it, so its mere presence must not
    // be enough. The recorded tool then writes it anew with a current time, which leaves the next
    // step a clean start.
    ASSERT_TRUE (mimeCache.setLastModificationTime (past));
    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    EXPECT_EQ (tools.take(), "update-mime-database " + mime.getFullPathName());
    EXPECT_TRUE (dataHome.get().findChildFiles (juce::File::findFiles, true, "icon-theme.cache").isEmpty());

    // A database gone while the program's files are there (removed by hand, or never built because an
    // earlier run ended first) is built again, and only that one.
    const auto applications = dataHome.get().getChildFile ("applications");
    // Pairs each database with the one command that must bring it back; the exact comparison below
    // fails if the other tool or the icon refresh runs as well.
    const struct
    {
        juce::File database;
        juce::String tool;
    } removed[] = { { mimeCache, "update-mime-database " + mime.getFullPathName() },
                    { applications.getChildFile ("mimeinfo.cache"),
                      "update-desktop-database " + applications.getFullPathName() } };

    for (const auto& r : removed)
    {
        ASSERT_TRUE (r.database.deleteFile()) << r.database.getFullPathName();
        manager.registerFileTypes();
        ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
        EXPECT_EQ (tools.take(), r.tool);
        EXPECT_TRUE (r.database.existsAsFile());
    }

    // A last start without a change shows that the rebuilt databases are accepted and do not cause
    // a rebuild every time.
    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    EXPECT_EQ (tools.take(), "") << "every database is current again";
}

namespace
{
/** Keeps the association files written, with whether the message thread wrote them. */
class RecordedWrites
{
public:
    RecordedWrites()
    {
        // The observer runs on the thread that wrote the file, so the question about the message
        // thread must be asked here and not later in the test. The answer becomes part of the
        // recorded name.
        PlimFileAssociations::setFileWriteObserver (
            [this] (const juce::File& file)
            {
                const std::lock_guard<std::mutex> l (mutex);
                const auto onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                writes.add (file.getFileName() + (onMessageThread ? " (message thread)" : ""));
            });
    }

    ~RecordedWrites() { PlimFileAssociations::setFileWriteObserver (nullptr); }

    // Sorted, because the order of writing does not matter to the test; the expected list has to
    // be sorted the same way. Duplicates stay in, so a file written twice is noticed.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> l (mutex);
        auto taken = writes;
        writes.clear();
        taken.sort (false);
        return taken;
    }

private:
    std::mutex mutex;
    juce::StringArray writes;
};
} // namespace

TEST_F (FileAssociations, AStartWritesEachAssociationFileOnceAndNotOnTheMessageThread)
{
    // Not read in this test, but needed so that the registration does not start the desktop's real
    // tools.
    RecordedTools tools;
    RecordedWrites writes;
    PlimHrdwDeviceManager manager (std::make_shared<VirtualMidiPortSystem>());

    // Each package and the desktop entry once, by the worker: the window's start does not wait for the disk.
    juce::StringArray expected;
    // Bare file names, 15 packages and the desktop entry: a write on the message thread would
    // carry a suffix and match none of them.
    for (const auto* model : PlimModelRecord::getRegistrationOrder())
        expected.add (PlimFileAssociations::getMimePackageFile (model->modelId).getFileName());
    expected.add (PlimFileAssociations::getDesktopFile().getFileName());
    expected.sort (false);

    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    // Equal text means the same names the same number of times, so a desktop entry written once
    // per model would fail here.
    EXPECT_EQ (writes.take().joinIntoString ("\n"), expected.joinIntoString ("\n"));

    // The desktop entry written once still opens every model's two types.
    juce::StringArray lines;
    PlimFileAssociations::getDesktopFile().readLines (lines);
    juce::String listed;
    for (const auto& line : lines)
        if (line.startsWith ("MimeType="))
            listed = line;
    auto types = juce::StringArray::fromTokens (listed.fromFirstOccurrenceOf ("=", false, false), ";", {});
    types.removeEmptyStrings();
    // Writing the entry once must not cost any types: two for each registered model, patch and
    // back-up.
    EXPECT_EQ ((size_t)types.size(), 2 * PlimModelRecord::getRegistrationOrder().size());

    // A start with nothing changed writes nothing.
    manager.registerFileTypes();
    ASSERT_TRUE (PlimFileAssociations::waitForDatabaseUpdate (30000));
    // The second start has to find its files already as they should be and leave them alone, so
    // the list emptied by the previous take stays empty.
    EXPECT_EQ (writes.take().joinIntoString ("\n"), "");
}
