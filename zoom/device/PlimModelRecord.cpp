/*
 * Holds one fixed table of pedal models and answers questions from it: which row fits a device's
 * identity or model id, whether a firmware is accepted, which catalogue level it reaches and how a
 * patch cell is labelled. The position of a row is also its PlimModel value, so the table and the
 * enumeration must keep the same order. Lookups hand out pointers and references into the table
 * itself, which is built once and never changed, so callers own nothing and may keep them.
 */
#include "zoom/device/PlimModelRecord.h"

// Every row of the zxnFamilyId family lists this text first among its compatible patch files.
const char* const PlimModelRecord::zxnNativePatchExtension = "zptc";

// The whole text must equal a listed version, so "2.1" does not match "2.10". A row without
// versions accepts nothing.
bool PlimModelRecord::acceptsFirmware (const juce::String& firmware) const
{
    return firmwareVersions.contains (firmware, true);
}

// A row inserted in the middle shifts the PlimModel value of all rows after it, so the enumeration
// has to change with it.
const std::vector<PlimModelRecord>& PlimModelRecord::getAll()
{
    // Made on first use, so that no other static's construction can see it half-made.
    constexpr auto guitar = Instrument::guitar;
    // The rows are filled by position, so a field added to the record anywhere but at the end
    // shifts the meaning of the values that follow it in each row.
    constexpr auto bass = Instrument::bass;
    constexpr auto letters = CellLabels::letterAndDigit;
    constexpr auto two = CellLabels::twoDigits;
    constexpr auto three = CellLabels::threeDigits;
    // Rows with these labels hold 150 cells at 3 per bank, which makes 50 full banks.
    constexpr auto banks = CellLabels::bankAndPosition;
    // Rows sharing a catalogue each use their own four bits of it, and both levels lie inside the
    // row's mask: "Zoom B1on" has mask 0x0F00 with levels 0x0100 and 0x0200. The exceptions are
    // G1on with G1on-AK and G1Xon with G1Xon-K, which share a mask and level.
    constexpr int oneOn = 41, ms = 43, zxn = 53; // embedded effect catalogues

    // name, id, firmware, family, sub-type, model number, icon, compatible patch files, instrument,
    // cells, per bank, slots, chain, labels, model mask, generation, feature firmware,
    // catalogue, mask, level, from firmware, later level
    static const std::vector<PlimModelRecord> rows{
        { "Zoom B1on",
          "B1on",
          { "1.21", "1.30" },
          0x65,
          anySubType,
          4,
          9,
          { "B1on", "B1Xon" },
          bass,
          100,
          1,
          5,
          5,
          letters,
          0,
          0,
          {},
          oneOn,
          0x0F00,
          0x0100,
          "1.30",
          0x0200 },
        { "Zoom B1Xon",
          "B1Xon",
          { "1.21", "1.30" },
          0x66,
          anySubType,
          5,
          11,
          { "B1on", "B1Xon" },
          bass,
          100,
          1,
          5,
          5,
          letters,
          0,
          0,
          {},
          oneOn,
          0xF000,
          0x1000,
          "1.30",
          0x2000 },
        { "Zoom G1on-AK",
          "G1on-AK",
          { "1.21" },
          0x71,
          anySubType,
          6,
          -1,
          { "G1on-AK", "G1Xon-K", "G1on", "G1Xon" },
          guitar,
          100,
          1,
          5,
          5,
          letters,
          0,
          0,
          {},
          oneOn,
          0x000F,
          0x0001,
          {},
          0x0001 },
        { "Zoom G1on", "G1on", { "1.21" }, 0x63,   anySubType, 6,       13, { "G1Xon", "G1on-AK", "G1Xon-K", "G1on" },
          guitar,      100,    1,          5,      5,          letters, 0,  0,
          {},          oneOn,  0x000F,     0x0001, {},         0x0001 },
        { "Zoom G1Xon", "G1Xon", { "1.21" }, 0x64,   anySubType, 7,       15, { "G1on", "G1on-AK", "G1Xon-K", "G1Xon" },
          guitar,       100,     1,          5,      5,          letters, 0,  0,
          {},           oneOn,   0x00F0,     0x0010, {},         0x0010 },
        { "Zoom G1Xon-K",
          "G1Xon-K",
          { "1.21" },
          0x73,
          anySubType,
          7,
          -1,
          { "G1Xon-K", "G1on-AK", "G1on", "G1Xon" },
          guitar,
          100,
          1,
          5,
          5,
          letters,
          0,
          0,
          {},
          oneOn,
          0x00F0,
          0x0010,
          {},
          0x0010 },
        { "Zoom MS-50g",
          "Ms50g",
          { "3.00", "3.10" },
          0x58,
          anySubType,
          1,
          3,
          { "Ms50g" },
          guitar,
          50,
          1,
          6,
          6,
          two,
          0,
          0,
          {},
          ms,
          0x000F,
          0x0003,
          {},
          0x0003 },
        { "Zoom MS-60b",
          "Ms60b",
          { "2.00", "2.10" },
          0x5F,
          anySubType,
          2,
          5,
          { "Ms60b" },
          bass,
          50,
          1,
          6,
          6,
          two,
          0,
          0,
          {},
          ms,
          0x00F0,
          0x0020,
          {},
          0x0020 },
        { "Zoom MS-70cdr",
          "Ms70cdr",
          { "1.00", "2.00", "2.10" },
          0x61,
          anySubType,
          3,
          7,
          { "Ms70cdr" },
          guitar,
          50,
          1,
          6,
          6,
          two,
          0,
          0,
          {},
          ms,
          0x0F00,
          0x0200,
          {},
          0x0200 },
        { "Zoom B1four",
          "zb1f",
          { "1.00", "1.10", "2.00" },
          zxnFamilyId,
          14,
          16,
          29,
          { "zptc", "zb1f", "zb1xf" },
          bass,
          150,
          3,
          7,
          5,
          banks,
          64,
          2,
          "1.00",
          zxn,
          0xF000000,
          0x1000000,
          {},
          0x1000000 },
        { "Zoom B1Xfour",
          "zb1xf",
          { "1.00", "1.10", "2.00" },
          zxnFamilyId,
          15,
          15,
          31,
          { "zptc", "zb1xf", "zb1f" },
          bass,
          150,
          3,
          7,
          5,
          banks,
          128,
          2,
          "1.00",
          zxn,
          0xF0000000,
          0x10000000,
          {},
          0x10000000 },
        { "Zoom G1four",
          "zg1f",
          { "1.00", "1.10", "2.00" },
          zxnFamilyId,
          12,
          14,
          25,
          { "zptc", "zg1f", "zg1xf" },
          guitar,
          150,
          3,
          7,
          5,
          banks,
          16,
          2,
          "1.00",
          zxn,
          0xF0000,
          0x10000,
          {},
          0x10000 },
        { "Zoom G1Xfour",
          "zg1xf",
          { "1.00", "1.10", "2.00" },
          zxnFamilyId,
          13,
          13,
          27,
          { "zptc", "zg1xf", "zg1f" },
          guitar,
          150,
          3,
          7,
          5,
          banks,
          32,
          2,
          "1.00",
          zxn,
          0xF00000,
          0x100000,
          {},
          0x100000 },
        { "Zoom B3n",
          "zb3n",
          { "1.00", "2.00", "2.10", "2.20" },
          zxnFamilyId,
          4,
          8,
          23,
          { "zptc", "zb3n" },
          bass,
          150,
          3,
          7,
          7,
          three,
          8,
          1,
          "2.00",
          zxn,
          0xF000,
          0x1000,
          "2.0",
          0x2000 },
        { "Zoom G3n",
          "zg3n",
          { "1.10", "2.00", "2.10", "2.20" },
          zxnFamilyId,
          2,
          9,
          21,
          { "zptc", "zg5n", "zg3xn", "zg3n" },
          guitar,
          150,
          3,
          7,
          7,
          three,
          2,
          1,
          "2.00",
          zxn,
          0xF00,
          0x100,
          "2.0",
          0x200 },
        { "Zoom G3Xn",
          "zg3xn",
          { "1.10", "2.00", "2.10", "2.20" },
          zxnFamilyId,
          3,
          10,
          19,
          { "zptc", "zg5n", "zg3xn", "zg3n" },
          guitar,
          150,
          3,
          7,
          7,
          three,
          4,
          1,
          "2.00",
          zxn,
          0xF0,
          0x10,
          "2.0",
          0x20 },
        { "Zoom G5n",
          "zg5n",
          { "1.00", "2.00", "3.00" },
          zxnFamilyId,
          0,
          11,
          17,
          { "zptc", "zg5n", "zg3xn", "zg3n" },
          guitar,
          200,
          4,
          9,
          9,
          three,
          1,
          1,
          "3.00",
          zxn,
          0xF,
          0x2,
          "3.0",
          0x3 },
    };
    // Returned by reference, since getModel depends on the address of a row; a copied table would
    // break it.
    return rows;
}

// There is no range check: the value must belong to a row of the table.
const PlimModelRecord& PlimModelRecord::get (PlimModel model) { return getAll()[(size_t)model]; }

// The index comes from pointer distance, so this works only on a record inside the table. Called
// on a copy of a row, the result would be meaningless.
PlimModel PlimModelRecord::getModel() const { return (PlimModel)(this - getAll().data()); }

// Picks one of the row's two levels. For "Zoom B1on", "1.21" gives 0x0100 and "1.30" gives 0x0200.
// A row with an empty levelFirmware stays at catalogueLevel for every firmware.
juce::uint32 PlimModelRecord::getCatalogueLevel (const juce::String& firmware) const
{
    // Firmware texts compare character by character: "2.10" reaches "2.0", "1.90" does not.
    return levelFirmware.isNotEmpty() && firmware.compare (levelFirmware) >= 0 ? laterCatalogueLevel : catalogueLevel;
}

// Cells count from zero. perBank matters only for the bankAndPosition labels.
juce::String PlimModelRecord::formatCellLabel (int cell, int perBank) const
{
    switch (cellLabels)
    {
    case CellLabels::letterAndDigit:
        // The check keeps the letter within the alphabet: 100 cells end at "J9", and a cell
        // outside the range is shown as its plain number.
        if (! juce::isPositiveAndBelow (cell, numCells))
            return juce::String (cell);
        // Tens choose the letter and units the digit, so cell 0 is "A0" and cell 57 is "F7".
        return juce::String::charToString ((juce::juce_wchar) ('A' + cell / 10)) + juce::String (cell % 10);
    case CellLabels::twoDigits:
        if (! juce::isPositiveAndBelow (cell, numCells))
            return juce::String (cell);
        // Shown counting from one: cell 0 is "01" and cell 49, the last of 50, is "50".
        return juce::String (cell + 1).paddedLeft ('0', 2);
    case CellLabels::threeDigits:
        // Also counts from one, here without a range check: cell 0 is "001" and cell 199 is "200".
        return juce::String (cell + 1).paddedLeft ('0', 3);
    case CellLabels::bankAndPosition:
    {
        // At least 1, so that a perBank of zero cannot divide by zero.
        const auto banked = juce::jmax (1, perBank);
        // The bank counts from one but the position from zero. With 3 per bank, cell 7 is bank 3,
        // position 1, giving "31", and cell 149 gives "502".
        return juce::String (cell / banked + 1) + juce::String (cell % banked);
    }
    }

    // Reached only by a cellLabels value that none of the cases handles.
    return juce::String (cell);
}

// The first fitting row wins. A row with anySubType takes its whole family, so 0x58 finds "Zoom
// MS-50g" whatever the sub-type, while the zxnFamilyId rows need an exact one, such as 14 for
// "Zoom B1four". Null means the pedal is unknown, which checkPort reports as unsupported.
const PlimModelRecord* PlimModelRecord::findByIdentity (int familyId, int subType)
{
    for (auto& row : getAll())
        if (row.familyId == familyId && (row.subType == anySubType || row.subType == subType))
            return &row;

    return nullptr;
}

// The comparison is case-sensitive: "zg5n" finds "Zoom G5n", "ZG5N" finds nothing and returns
// null.
const PlimModelRecord* PlimModelRecord::findByModelId (const juce::String& modelId)
{
    for (auto& row : getAll())
        if (row.modelId == modelId)
            return &row;

    return nullptr;
}

// Gives 15 of the 17 rows in an order of its own, independent of the table's. G1on-AK and G1Xon-K,
// the two rows with icon -1, are left out. A model added to the table does not appear here until
// it is also named in this list.
std::vector<const PlimModelRecord*> PlimModelRecord::getRegistrationOrder()
{
    std::vector<const PlimModelRecord*> order;
    for (auto model : { PlimModel::Ms50g, PlimModel::Ms60b, PlimModel::Ms70cdr, PlimModel::B1on, PlimModel::B1Xon,
                        PlimModel::G1on, PlimModel::G1Xon, PlimModel::G5n, PlimModel::G3Xn, PlimModel::G3n,
                        PlimModel::B3n, PlimModel::G1Four, PlimModel::G1XFour, PlimModel::B1Four, PlimModel::B1XFour })
        order.push_back (&get (model));
    // The vector belongs to the caller, but its pointers refer to the table's own rows, so
    // getModel works on them.
    return order;
}
