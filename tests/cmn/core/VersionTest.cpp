/*
 * Checks how version text is split into major, minor and build numbers, and which fixed names and
 * text current() reports. The parameterised test runs once for each row of the table at its end.
 */
#include <gtest/gtest.h>

#include "cmn/core/Version.h"
#include "support/TestSupport.h"

namespace
{
struct VersionCase
{
    const char* text;
    int major, minor, build;
};

class VersionParsing : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P (VersionParsing, ParsesNumbers)
{
    const auto& c = GetParam();
    cmn::Version v (c.text);
    EXPECT_EQ (v.getMajor(), c.major) << c.text;
    EXPECT_EQ (v.getMinor(), c.minor) << c.text;
    EXPECT_EQ (v.getBuild(), c.build) << c.text;
    // The text is kept as given, even where parts of it were not numbers.
    EXPECT_EQ (v.getVersionText(), juce::String (c.text));
}

// Dots and commas both separate. An empty part is skipped (1..2 gives 1, 2, 0), a missing one
// counts as 0, and a fourth is ignored.
INSTANTIATE_TEST_SUITE_P (
    Cases, VersionParsing,
    ::testing::Values (VersionCase{ "4.3.1", 4, 3, 1 }, VersionCase{ "7,2", 7, 2, 0 }, VersionCase{ "1..2", 1, 2, 0 },
                       VersionCase{ "", 0, 0, 0 }, VersionCase{ " 5 . 1\t. 2 . 9", 5, 1, 2 },
                       VersionCase{ "2.3b.4", 2, 3, 4 }, VersionCase{ "x.y", 0, 0, 0 },
                       VersionCase{ "-1.+2.3", -1, 2, 3 }, VersionCase{ "1,2.3", 1, 2, 3 }),
    [] (const auto& info)
    { return kz::test::testName (juce::String (info.param.text).replace (".", " dot ").replace (",", " comma ")); });

TEST (Version, FixedNamesAndNoSuffixWithoutApplicationObject)
{
    auto v = cmn::Version::current();
    EXPECT_EQ (v.getProductName(), "Kestrum Zoom");
    EXPECT_EQ (v.getApplicationName(), "Kestrum Zoom");
    EXPECT_EQ (v.getCompanyName(), "Kestrum");
    EXPECT_EQ (v.getVersionText(), "4.3.1");
    EXPECT_TRUE (v.getEditionSuffix().isEmpty());
}
} // namespace
