// Which names the web engine's libraries are loaded by. This machine has the development packages as well,
// so lists without the unversioned names stand for a computer with only the runtime packages.
#include "zoom/online/PlimWebView.h"

#include <gtest/gtest.h>

TEST (WebEngineLibraries, TheRuntimeNamesAloneAreEnoughAndAreTriedFirst)
{
#if ! KZ_HAVE_WEB_ENGINE
    GTEST_SKIP() << "built without WebKitGTK";
#else
    const auto names = webEngineLibraryNames();
    ASSERT_EQ (names.size(), 2u);

    std::vector<juce::StringArray> runtimeOnly;

    for (const auto& list : names)
    {
        juce::StringArray versioned;

        for (const auto& name : list)
            if (! name.endsWith (".so"))
                versioned.add (name);

        ASSERT_FALSE (versioned.isEmpty()) << list.joinIntoString (" ");
        EXPECT_EQ (list[0], versioned[0]) << "the runtime name is tried first";
        EXPECT_TRUE (list[list.size() - 1].endsWith (".so")) << "the development name stays as the fallback";
        runtimeOnly.push_back (versioned);
    }

    EXPECT_TRUE (librariesLoad (runtimeOnly));
    EXPECT_TRUE (webEngineLibrariesLoad());
#endif
}

TEST (WebEngineLibraries, EveryLibraryNeedsOneNameThatLoads)
{
    const struct
    {
        std::vector<juce::StringArray> names;
        bool loads;
    } cases[] = {
        { { { "libkz-absent-1.so.0", "libc.so.6" } }, true },          // a later name serves
        { { { "libkz-absent-1.so.0", "libkz-absent-1.so" } }, false }, // no name loads
        { { { "libc.so.6" }, { "libkz-absent-2.so.1" } }, false },     // one library of two is missing
        { { { "libc.so.6" }, { "libkz-absent-2.so.1", "libm.so.6" } }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (librariesLoad (c.names), c.loads) << c.names.front().joinIntoString (" ");
}
