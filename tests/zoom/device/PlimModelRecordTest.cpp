/*
 * Checks the fixed table behind PlimModelRecord against a second copy written out here. One test
 * compares the rows field by field and in order; the others go through the lookups by identity and
 * model id, the firmware check and the registration order. The lookups hand out references or
 * pointers to the table's own rows, so several checks compare addresses rather than contents. A
 * change to the table has to be made here as well.
 */
#include "zoom/device/PlimModelRecord.h"

#include <gtest/gtest.h>

namespace
{
struct Row
{
    PlimModel model;
    const char* displayName;
    const char* modelId;
    int familyId;
    // -1 marks a family that one model has to itself, where the sub type plays no part in the
    // lookup.
    int subType;
    const char* firmware;
    int modelNumber;
    int iconIndex;
};

// The order counts, because row i here is compared with element i of getAll(). The eight rows of
// family 0x6E differ in sub type, which is what tells them apart.
const Row expectedRows[] = {
    { PlimModel::B1on, "Zoom B1on", "B1on", 0x65, -1, "1.21,1.30", 4, 9 },
    { PlimModel::B1Xon, "Zoom B1Xon", "B1Xon", 0x66, -1, "1.21,1.30", 5, 11 },
    { PlimModel::G1onAK, "Zoom G1on-AK", "G1on-AK", 0x71, -1, "1.21", 6, -1 },
    { PlimModel::G1on, "Zoom G1on", "G1on", 0x63, -1, "1.21", 6, 13 },
    { PlimModel::G1Xon, "Zoom G1Xon", "G1Xon", 0x64, -1, "1.21", 7, 15 },
    { PlimModel::G1XonK, "Zoom G1Xon-K", "G1Xon-K", 0x73, -1, "1.21", 7, -1 },
    { PlimModel::Ms50g, "Zoom MS-50g", "Ms50g", 0x58, -1, "3.00,3.10", 1, 3 },
    { PlimModel::Ms60b, "Zoom MS-60b", "Ms60b", 0x5F, -1, "2.00,2.10", 2, 5 },
    { PlimModel::Ms70cdr, "Zoom MS-70cdr", "Ms70cdr", 0x61, -1, "1.00,2.00,2.10", 3, 7 },
    { PlimModel::B1Four, "Zoom B1four", "zb1f", 0x6E, 14, "1.00,1.10,2.00", 16, 29 },
    { PlimModel::B1XFour, "Zoom B1Xfour", "zb1xf", 0x6E, 15, "1.00,1.10,2.00", 15, 31 },
    { PlimModel::G1Four, "Zoom G1four", "zg1f", 0x6E, 12, "1.00,1.10,2.00", 14, 25 },
    { PlimModel::G1XFour, "Zoom G1Xfour", "zg1xf", 0x6E, 13, "1.00,1.10,2.00", 13, 27 },
    { PlimModel::B3n, "Zoom B3n", "zb3n", 0x6E, 4, "1.00,2.00,2.10,2.20", 8, 23 },
    { PlimModel::G3n, "Zoom G3n", "zg3n", 0x6E, 2, "1.10,2.00,2.10,2.20", 9, 21 },
    { PlimModel::G3Xn, "Zoom G3Xn", "zg3xn", 0x6E, 3, "1.10,2.00,2.10,2.20", 10, 19 },
    { PlimModel::G5n, "Zoom G5n", "zg5n", 0x6E, 0, "1.00,2.00,3.00", 11, 17 },
};
} // namespace

TEST (PlimModelRecord, EveryRowMatchesTheTableInOrder)
{
    const auto& all = PlimModelRecord::getAll();
    ASSERT_EQ (all.size(), std::size (expectedRows));

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& expected = expectedRows[i];
        const auto& row = PlimModelRecord::get (expected.model);
        SCOPED_TRACE (expected.modelId);
        EXPECT_EQ (&row, &all[i]);
        EXPECT_EQ (row.displayName, expected.displayName);
        EXPECT_EQ (row.modelId, expected.modelId);
        EXPECT_EQ (row.familyId, expected.familyId);
        EXPECT_EQ (row.subType, expected.subType);
        EXPECT_EQ (row.firmwareVersions.joinIntoString (","), expected.firmware);
        EXPECT_EQ (row.modelNumber, expected.modelNumber);
        EXPECT_EQ (row.iconIndex, expected.iconIndex);
    }
}

TEST (PlimModelRecord, IdentityFindsTheRowByFamilyAndForZxnBySubType)
{
    for (auto& expected : expectedRows)
    {
        // 77 is no row's sub type, so a lookup that compared it for the classic rows would find
        // nothing.
        const auto subType = expected.subType < 0 ? 77 : expected.subType; // classic rows ignore it
        const auto* row = PlimModelRecord::findByIdentity (expected.familyId, subType);
        ASSERT_NE (row, nullptr) << expected.modelId;
        EXPECT_EQ (row->modelId, expected.modelId);
    }

    // Family 0x6E is known, but no row lists sub types 5 or 1. Sub type 0 does exist, for G5n, yet
    // it does not match under another family.
    EXPECT_EQ (PlimModelRecord::findByIdentity (0x6E, 5), nullptr);
    EXPECT_EQ (PlimModelRecord::findByIdentity (0x6E, 1), nullptr);
    EXPECT_EQ (PlimModelRecord::findByIdentity (0x42, 0), nullptr);
    EXPECT_EQ (PlimModelRecord::findByIdentity (0, 0), nullptr);
}

TEST (PlimModelRecord, FirmwareChecksAcceptListedVersionsInAnyCaseAndRefuseOthers)
{
    struct Case
    {
        PlimModel model;
        const char* firmware;
        bool accepted;
    };
    // Versions are compared as whole texts against the model's own list: 2.20 is accepted for G3n
    // but not for G5n, and 2.2 is not taken for 2.20.
    const Case cases[] = {
        { PlimModel::G3n, "2.20", true },     { PlimModel::G5n, "2.20", false }, { PlimModel::B1on, "1.30", true },
        { PlimModel::G1on, "1.30", false },   { PlimModel::B1on, "1.21", true }, { PlimModel::B1on, "1.22", false },
        { PlimModel::Ms70cdr, "1.00", true }, { PlimModel::G3n, "", false },     { PlimModel::G3n, "2.2", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (PlimModelRecord::get (c.model).acceptsFirmware (c.firmware), c.accepted)
            << PlimModelRecord::get (c.model).modelId << " " << c.firmware;

    juce::StringArray list ("1.0a");
    // No version in the table has a letter, so ignoring case needs a record made by hand. The
    // values are given by position and must follow the field order of PlimModelRecord.
    const PlimModelRecord lettered{ "Test", "t", list, 1, -1, 0, -1, {}, {}, 0, 0, 0, 0, {}, 0, 0, {}, 0, 0, 0, {}, 0 };
    EXPECT_TRUE (lettered.acceptsFirmware ("1.0A"));
    EXPECT_TRUE (lettered.acceptsFirmware ("1.0a"));
    EXPECT_FALSE (lettered.acceptsFirmware ("1.0b"));
}

TEST (PlimModelRecord, MismatchNamesTheLastListedVersion)
{
    EXPECT_EQ (PlimModelRecord::get (PlimModel::G5n).getLatestFirmware(), "3.00");
    EXPECT_EQ (PlimModelRecord::get (PlimModel::B1on).getLatestFirmware(), "1.30");
    EXPECT_EQ (PlimModelRecord::get (PlimModel::Ms70cdr).getLatestFirmware(), "2.10");
}

TEST (PlimModelRecord, TheTwoSiblingModelsShareModelNumbersAndRegisterNoFileTypes)
{
    EXPECT_EQ (PlimModelRecord::get (PlimModel::G1onAK).modelNumber,
               PlimModelRecord::get (PlimModel::G1on).modelNumber);
    EXPECT_EQ (PlimModelRecord::get (PlimModel::G1XonK).modelNumber,
               PlimModelRecord::get (PlimModel::G1Xon).modelNumber);

    juce::StringArray registered;
    juce::Array<int> icons;
    // Registration has its own order and covers 15 of the 17 rows, leaving out G1onAK and G1XonK,
    // whose icon index is -1.
    for (auto* row : PlimModelRecord::getRegistrationOrder())
    {
        registered.add (row->modelId);
        icons.add (row->iconIndex);
    }
    EXPECT_EQ (registered.joinIntoString (","),
               "Ms50g,Ms60b,Ms70cdr,B1on,B1Xon,G1on,G1Xon,zg5n,zg3xn,zg3n,zb3n,zg1f,zg1xf,zb1f,zb1xf");
    // The icons run 3, 5, 7 and so on in that order: position 0 is Ms50g with 3, position 14 is
    // zb1xf with 3 + 28 = 31.
    for (int i = 0; i < icons.size(); ++i)
        EXPECT_EQ (icons[i], 3 + 2 * i);
}

TEST (PlimModelRecord, ModelIdLookupIsExactAndTheZxnExtensionIsZptc)
{
    EXPECT_EQ (PlimModelRecord::findByModelId ("zg3xn"), &PlimModelRecord::get (PlimModel::G3Xn));
    // Unlike the firmware check, this lookup respects case.
    EXPECT_EQ (PlimModelRecord::findByModelId ("ZG3XN"), nullptr);
    EXPECT_EQ (juce::String (PlimModelRecord::zxnNativePatchExtension), "zptc");
}
