#include "support/TestSupport.h"

#include "zoom/device/PlimFileAssociations.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimModelRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class FileAssociations : public ::testing::Test
{
protected:
    kz::test::TempFolder dataHome, home;
    kz::test::ScopedEnvironment dataEnv{ "XDG_DATA_HOME", dataHome.get() };
    kz::test::ScopedEnvironment homeEnv{ "HOME", home.get() };

    juce::Array<juce::File> allFiles (const juce::File& root) const
    {
        return root.findChildFiles (juce::File::findFiles, true, "*");
    }
};
} // namespace

TEST_F (FileAssociations, EveryModelIsRegisteredUnderTheDataHomeOnly)
{
    const auto exe = dataHome.get().getChildFile ("my apps/Kestrum Zoom");

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
        ASSERT_TRUE (PlimFileAssociations::registerModel (model->displayName, model->modelId, model->iconIndex, exe));

    EXPECT_TRUE (allFiles (home.get()).isEmpty());
    EXPECT_EQ (allFiles (dataHome.get()).size(), 16); // fifteen packages and the desktop entry

    auto package = juce::parseXML (PlimFileAssociations::getMimePackageFile ("G1on"));
    ASSERT_NE (package, nullptr);
    EXPECT_EQ (package->getTagName(), "mime-info");
    EXPECT_EQ (package->getStringAttribute ("xmlns"), "http://www.freedesktop.org/standards/shared-mime-info");
    ASSERT_EQ (package->getNumChildElements(), 2);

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
    EXPECT_TRUE (lines.contains ("Exec=\"" + exe.getFullPathName() + "\" %f"));

    juce::String mimeTypes;
    for (const auto& line : lines)
        if (line.startsWith ("MimeType="))
            mimeTypes = line.fromFirstOccurrenceOf ("=", false, false);
    auto listed = juce::StringArray::fromTokens (mimeTypes, ";", {});
    listed.removeEmptyStrings();
    EXPECT_EQ (listed.size(), 30);
    EXPECT_TRUE (listed.contains ("application/x-kestrum-zoom.zoom-ms-50g.patch"));
    EXPECT_TRUE (listed.contains ("application/x-kestrum-zoom.zoom-b1xfour.back-up"));

    // Registering again writes the same files.
    const auto desktopBefore = PlimFileAssociations::getDesktopFile().loadFileAsString();
    const auto packageBefore = PlimFileAssociations::getMimePackageFile ("G1on").loadFileAsString();
    ASSERT_TRUE (PlimFileAssociations::registerModel ("Zoom G1on", "G1on", 13, exe));
    EXPECT_EQ (PlimFileAssociations::getDesktopFile().loadFileAsString(), desktopBefore);
    EXPECT_EQ (PlimFileAssociations::getMimePackageFile ("G1on").loadFileAsString(), packageBefore);
    EXPECT_EQ (allFiles (dataHome.get()).size(), 16);
}

TEST_F (FileAssociations, ExecutablePathIsQuoted)
{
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
    EXPECT_EQ (PlimFileAssociations::toMimeType ("A/B;C=\"d\"é"), "application/x-a-b-c--d---");
}

TEST_F (FileAssociations, DataHomeFallsBackToTheHomeFolder)
{
    ::unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (PlimFileAssociations::getDataHome(), home.get().getChildFile (".local/share"));
    ::setenv ("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ (PlimFileAssociations::getDataHome(), home.get().getChildFile (".local/share"));
}
