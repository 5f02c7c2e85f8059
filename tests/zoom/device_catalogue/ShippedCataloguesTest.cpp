/*
 * Checks the catalogues delivered with the program against the rules the code depends on and
 * against tables of known effects. Some tests read the XML directly and so see every entry; others
 * build a factory with a model's mask and level and see only that model's selection. Tests that
 * need the tables skip when these are absent, while the rest run regardless. The last test ties
 * the files to the copies embedded in the program.
 */
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "zoom/device/PlimXmlValues.h"

#include <map>
#include <set>

using namespace catalogue_test;

namespace
{
// The mask picks the model's hexadecimal digit out of an effect's version number, and the level is
// the highest value of that digit the model accepts. Two rows with one mask, such as G3n 1.x and
// G3n, are the same model at different levels.
struct Model
{
    const char* name;
    const char* file;
    juce::uint32 mask;
    juce::uint32 level;
    bool covered; // false: the fact tables hold no catalogue for the model, only the empty effect is offered
};

// Every model each catalogue serves, at each of its levels.
const Model models[] = {
    { "G5n", "effects-zxn.xml", 0xF, 0x2, true },
    { "G5n 3.00", "effects-zxn.xml", 0xF, 0x3, true },
    { "G3Xn", "effects-zxn.xml", 0xF0, 0x20, true },
    { "G3n 1.x", "effects-zxn.xml", 0xF00, 0x100, true },
    { "G3n", "effects-zxn.xml", 0xF00, 0x200, true },
    { "B3n", "effects-zxn.xml", 0xF000, 0x2000, true },
    { "G1 Four", "effects-zxn.xml", 0xF0000, 0x10000, true },
    { "G1X Four", "effects-zxn.xml", 0xF00000, 0x100000, true },
    { "B1 Four", "effects-zxn.xml", 0xF000000, 0x1000000, false },
    { "B1X Four", "effects-zxn.xml", 0xF0000000, 0x10000000, true },
    { "MS-50G", "effects-ms.xml", 0xF, 0x3, true },
    { "MS-60B", "effects-ms.xml", 0xF0, 0x20, true },
    { "MS-70CDR", "effects-ms.xml", 0xF00, 0x200, true },
    { "G1on", "effects-1on.xml", 0xF, 0x1, false },
    { "G1Xon", "effects-1on.xml", 0xF0, 0x10, false },
    { "B1on", "effects-1on.xml", 0xF00, 0x100, true },
    { "B1on 1.30", "effects-1on.xml", 0xF00, 0x200, true },
    { "B1Xon", "effects-1on.xml", 0xF000, 0x2000, false },
};

// Gives null when the file is missing or is not valid XML, so callers assert on the result before
// using it.
std::unique_ptr<juce::XmlElement> shipped (const char* file)
{
    return juce::parseXML (juce::File (KZ_SHIPPED_CATALOGUES).getChildFile (file));
}

/** The parameters of a fact-table row: count of "name:0-max(default)" entries. */
int countParams (const juce::String& text)
{
    // Entries are separated by semicolons, so "A:0-9(1);B:0-5(0)" counts as 2.
    return text.isEmpty() ? 0 : juce::StringArray::fromTokens (text, ";", {}).size();
}
} // namespace

TEST (ShippedCatalogues, EveryModelGetsAConsistentSelection)
{
    TestDevice device;

    for (const auto& model : models)
    {
        SCOPED_TRACE (model.name);
        auto root = shipped (model.file);
        ASSERT_NE (root, nullptr);

        // Within a group, the effects a model may use carry distinct ids: the catalogue does not lean on
        // replacement by level to hide a second description.
        for (auto* group : root->getChildWithTagNameIterator ("group"))
        {
            // Begins empty for each group; ids shared between groups are caught further down by
            // comparing counts.
            std::set<juce::uint32> ids;

            for (auto* effect : group->getChildWithTagNameIterator ("effect"))
            {
                // With mask 0xF00 a version of 0x200 gives level 0x200, which the G3n accepts at
                // 0x200 but not at 0x100. A version of 0x00F gives 0, meaning the effect is not
                // meant for this model.
                const auto level = model.mask & PlimXmlValues::getHex (*effect, "ver");

                if (level != 0 && level <= model.level)
                {
                    EXPECT_TRUE (ids.insert (PlimXmlValues::getHex (*effect, "id")).second)
                        << effect->getStringAttribute ("name");
                }
            }
        }

        TestFactory factory (&device, *root, model.mask, model.level);
        ASSERT_NE (factory.getEffectInfo (0), nullptr) << "every model has the empty effect";

        // Adds up the effects group by group. The factory's own collection is keyed by id, so an
        // id used in two groups would count twice here but once there.
        size_t selected = 0;
        for (const auto& group : factory.getGroups())
            selected += group->effects.effects.size();

        EXPECT_EQ (selected, factory.getEffects().size()) << "no id is used twice across groups";

        if (model.covered)
        {
            EXPECT_GT (selected, 15u);
        }
        else
        {
            // The single effect left is the empty one, already found above.
            EXPECT_EQ (selected, 1u);
        }

        // The upper limit depends on the family: 16 parameters for the zxn catalogue and 9 for the
        // other two.
        const int maxParams = juce::String (model.file) == "effects-zxn.xml" ? 16 : 9;

        for (const auto& [id, effect] : factory.getEffects())
        {
            EXPECT_TRUE (effect->getName().isNotEmpty()) << id;
            EXPECT_LE (effect->getNumParams(), maxParams) << effect->getName();

            for (const auto& param : effect->getParams())
            {
                EXPECT_GE (param->getMaxValue(), 0) << effect->getName();
                EXPECT_GE (param->getDefaultValue(), 0) << effect->getName() << " " << param->getName();
                EXPECT_LE (param->getDefaultValue(), param->getMaxValue())
                    << effect->getName() << " " << param->getName();
                EXPECT_TRUE (param->getType() >= 1 && param->getType() <= 4) << effect->getName();

                // Types 2 and 3 name each of their values. Values start at 0, so a maximum of 3
                // needs 4 names.
                if (param->getType() == 2 || param->getType() == 3)
                {
                    EXPECT_EQ (param->getEnumValues().size(), param->getMaxValue() + 1) << effect->getName();
                }
            }
        }
    }
}

// Reads the XML directly, so groups are compared before a model's selection could drop any. Each
// is joined as id and name, and the comparison also covers their order in the file.
TEST (ShippedCatalogues, GroupsAreTheFamiliesGroups)
{
    const std::pair<const char*, juce::StringArray> expected[] = {
        { "effects-zxn.xml",
          { "0 Bypass", "1 Dynamics", "2 Filter", "3 Overdrive / Distortion", "4 Amp simulator", "5 Cabinet",
            "6 Modulation", "7 Sfx", "8 Delay", "9 Reverb", "11 Pedal", "20 Rhythm and Looper" } },
        { "effects-ms.xml",
          { "0 Bypass", "1 Dynamics / Filter", "2 Overdrive / Distortion", "3 Amp simulator", "4 Modulation / Sfx",
            "7 Delay / Reverb", "9 Pedal" } },
        { "effects-1on.xml",
          { "0 Bypass", "1 Dynamics / Filter", "2 Overdrive / Distortion", "3 Amp simulators", "4 Modulation / Sfx",
            "7 Delay / Reverb", "9 Pedal" } },
    };

    for (const auto& [file, groups] : expected)
    {
        auto root = shipped (file);
        ASSERT_NE (root, nullptr) << file;
        juce::StringArray found;
        for (auto* group : root->getChildWithTagNameIterator ("group"))
            found.add (group->getStringAttribute ("id") + " " + group->getStringAttribute ("name"));
        EXPECT_EQ (found, groups) << file;
    }
}

// An id with a bit outside the mask could not be stored in a patch and read back unchanged. For
// effects-ms.xml the mask covers bits 1 to 5, 8 to 10, 17 to 22 and 30; effects-1on.xml adds bits
// 6 and 28. An id of 0x41 would fail in the first because of bits 0 and 6.
TEST (ShippedCatalogues, ClassicIdsFitThePatchSlot)
{
    // The bits a patch slot holds for an effect id.
    const std::pair<const char*, juce::uint32> families[] = {
        { "effects-ms.xml", 0x4000073Eu | (0x3Fu << 17) },
        { "effects-1on.xml", 0x5000077Eu | (0x3Fu << 17) },
    };

    for (const auto& [file, bits] : families)
    {
        auto root = shipped (file);
        ASSERT_NE (root, nullptr);
        for (auto* group : root->getChildWithTagNameIterator ("group"))
            for (auto* effect : group->getChildWithTagNameIterator ("effect"))
                EXPECT_EQ (PlimXmlValues::getHex (*effect, "id") & ~bits, 0u)
                    << file << " " << effect->getStringAttribute ("name");
    }
}

TEST (ShippedCatalogues, ZxnSelectionsHoldTheirFactTablesWithTheirWidths)
{
    const juce::File data (KZ_CATALOGUE_DATA);

    if (! data.getChildFile ("zxn-slots.tsv").existsAsFile())
        GTEST_SKIP() << "the effect fact tables are not beside the repository";

    // Every module wider than one slot, by id.
    std::map<int, int> widths;
    {
        juce::StringArray lines;
        data.getChildFile ("zxn-slots.tsv").readLines (lines);

        for (const auto& line : lines)
        {
            const auto columns = juce::StringArray::fromTokens (line, "\t", {});
            // Comment lines and rows with fewer than three columns are passed over; the first
            // column is the id in hexadecimal and the third the width in slots.
            if (! line.startsWith ("#") && columns.size() >= 3)
                widths[(int)PlimXmlValues::parseHex (columns[0])] = columns[2].getIntValue();
        }
    }
    // Guards against a table that was read badly: with few widths known, wide modules would be
    // expected to take one slot.
    ASSERT_GT (widths.size(), 80u);

    struct Case
    {
        const char* model;
        const char* table;
        juce::uint32 mask, level;
        // The exact number of effect rows in the table, so that lost or added rows are noticed
        // even when the remaining ones agree.
        int rows;
    };

    // The G3n table serves the G3Xn and G5n too.
    const Case cases[] = {
        { "G3n", "zxn-g3n.tsv", 0xF00, 0x200, 163 },
        { "G3Xn", "zxn-g3n.tsv", 0xF0, 0x20, 163 },
        { "G5n", "zxn-g3n.tsv", 0xF, 0x3, 163 },
        { "B3n", "zxn-b3n.tsv", 0xF000, 0x2000, 104 },
        { "G1 Four", "zxn-g1four.tsv", 0xF0000, 0x10000, 131 },
        { "G1X Four", "zxn-g1xfour.tsv", 0xF00000, 0x100000, 86 },
        { "B1X Four", "zxn-b1xfour.tsv", 0xF0000000, 0x10000000, 96 },
    };

    // One parsed description serves all cases; each model differs only in the mask and level given
    // to its factory.
    auto root = shipped ("effects-zxn.xml");
    ASSERT_NE (root, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        TestDevice device;
        TestFactory factory (&device, *root, c.mask, c.level);

        juce::StringArray lines;
        data.getChildFile (c.table).readLines (lines);
        std::set<int> ids;
        int rows = 0, wide = 0;

        for (const auto& line : lines)
        {
            if (line.startsWith ("#") || line.startsWith ("model\t") || line.trim().isEmpty())
                continue;

            // Column 2 holds the name, column 3 the id in hexadecimal and column 5 the parameters.
            const auto columns = juce::StringArray::fromTokens (line, "\t", {});
            const auto id = (int)PlimXmlValues::parseHex (columns[3]);
            const auto& effect = factory.getEffectInfo (id);
            ++rows;
            ids.insert (id);

            // Has to stop the test here, because the checks below use the effect.
            ASSERT_NE (effect, nullptr) << columns[2];
            EXPECT_EQ (effect->getName(), columns[2]);

            const auto found = widths.find (id);
            // The width table lists only the wider modules, so an id it does not hold means one
            // slot.
            const auto width = found != widths.end() ? found->second : 1;
            EXPECT_EQ (effect->getSlots(), width) << columns[2];
            wide += width > 1 ? 1 : 0;

            // The skip comes after the name and width checks, so the rhythm and the loopers are
            // still compared on those and only their parameter count is left out.
            if (id == PlimEffectFactory::rhythmEffectId || (id >= 0x1f000010 && id <= 0x1f000040))
                continue; // the table's rhythm and looper parameters carry no meaning

            EXPECT_EQ (effect->getNumParams(), countParams (columns[5])) << columns[2];
        }

        EXPECT_EQ (rows, c.rows);
        EXPECT_GT (wide, 10) << "amplifiers and equalisers are two slots wide";
        // Each id of the table was found in the factory above, so equal sizes mean that both hold
        // exactly the same ids.
        EXPECT_EQ (factory.getEffects().size(), ids.size()) << "nothing beyond the model's own table";
    }
}

TEST (ShippedCatalogues, AZxnIdMeansOneEffectOnEveryModel)
{
    // A patch of one model may hold an id that only another model's table describes; the program then shows
    // that description, which is sound only while every table that holds an id agrees on it.
    auto root = shipped ("effects-zxn.xml");
    ASSERT_NE (root, nullptr);
    std::map<juce::uint32, juce::String> described;
    // Goes through the whole file without a mask, so an id described once for each of two models
    // fails even if no single model would see both.
    for (auto* group : root->getChildWithTagNameIterator ("group"))
        for (auto* effect : group->getChildWithTagNameIterator ("effect"))
            EXPECT_TRUE (
                described.emplace (PlimXmlValues::getHex (*effect, "id"), effect->getStringAttribute ("name")).second)
                << "described twice: " << effect->getStringAttribute ("name");

    const juce::File data (KZ_CATALOGUE_DATA);
    // The skip comes only now, so the check for double descriptions above runs even without the
    // tables.
    if (! data.getChildFile ("zxn-g3n.tsv").existsAsFile())
        GTEST_SKIP() << "the effect fact tables are not beside the repository";

    // id -> name and parameters as the first table holding it gives them
    std::map<int, std::pair<juce::String, juce::String>> first;
    int shared = 0;
    for (const auto* table : { "zxn-g3n.tsv", "zxn-b3n.tsv", "zxn-g1four.tsv", "zxn-g1xfour.tsv", "zxn-b1xfour.tsv" })
    {
        juce::StringArray lines;
        data.getChildFile (table).readLines (lines);
        for (const auto& line : lines)
        {
            if (line.startsWith ("#") || line.startsWith ("model\t") || line.trim().isEmpty())
                continue;

            const auto columns = juce::StringArray::fromTokens (line, "\t", {});
            const auto id = (int)PlimXmlValues::parseHex (columns[3]);
            const std::pair<juce::String, juce::String> facts{ columns[2], columns[5] };
            // emplace leaves an existing entry as it was and returns it. A later table is thus
            // always compared with the first one that held the id, in the order of the list above.
            const auto [held, added] = first.emplace (id, facts);
            if (! added)
            {
                ++shared;
                EXPECT_EQ (held->second, facts) << table << " " << columns[2];
            }
            // An id the catalogue lacks gets an empty name from operator[], and the comparison
            // with the table's name then reports it.
            EXPECT_EQ (described[(juce::uint32)id], columns[2]) << table;
        }
    }
    // Without this lower bound the agreement could hold merely because hardly any ids were
    // compared.
    EXPECT_GT (shared, 150) << "the tables share most of their effects";
}

TEST (ShippedCatalogues, G3nSelectionHoldsTheRhythmAndLoopers)
{
    TestDevice device;
    auto root = shipped ("effects-zxn.xml");
    ASSERT_NE (root, nullptr);
    TestFactory factory (&device, *root, 0xF00, 0x200);

    // The ids the program relies on.
    ASSERT_NE (factory.findGroup (20), nullptr);
    const auto& rhythm = factory.getEffectInfo (PlimEffectFactory::rhythmEffectId);
    ASSERT_NE (rhythm, nullptr);
    EXPECT_EQ (rhythm->getGroup()->id, 20);
    // An assertion and not an expectation, since parameters 0 and 3 are accessed next.
    ASSERT_EQ (rhythm->getNumParams(), 4);
    EXPECT_EQ (rhythm->getParams()[0]->getName(), "Pattern");
    EXPECT_EQ (rhythm->getParams()[3]->getName(), "Volume");
    EXPECT_TRUE (rhythm->isAlwaysOn()) << "the rhythm is started by the pedal's rhythm function, not a switch";
    EXPECT_FALSE (rhythm->hasOnOffSwitch());

    // The loopers share the rhythm's group but, unlike it, are not always on.
    for (const int looper : { 0x1f000010, 0x1f000020, 0x1f000030, 0x1f000040 })
    {
        ASSERT_NE (factory.getEffectInfo (looper), nullptr) << looper;
        EXPECT_EQ (factory.getEffectInfo (looper)->getGroup()->id, 20);
        EXPECT_FALSE (factory.getEffectInfo (looper)->isAlwaysOn()) << looper;
    }

    EXPECT_EQ (factory.getEffectInfo (0)->getGroup()->id, 0);
}

// Collects the ids as written in the XML across all models of a file. Only effects-zxn.xml may
// yield one, the rhythm's 0x1e000010; the other two catalogues must yield none.
TEST (ShippedCatalogues, OnlyTheRhythmIsAlwaysOn)
{
    // Every other effect keeps the on/off switch its patches carry.
    for (const auto* file : { "effects-zxn.xml", "effects-ms.xml", "effects-1on.xml" })
    {
        auto root = shipped (file);
        ASSERT_NE (root, nullptr) << file;
        juce::StringArray alwaysOn;
        for (auto* group : root->getChildWithTagNameIterator ("group"))
            for (auto* effect : group->getChildWithTagNameIterator ("effect"))
                if (PlimXmlValues::getBool (*effect, "always_on", false))
                    alwaysOn.add (effect->getStringAttribute ("id"));
        EXPECT_EQ (alwaysOn.joinIntoString (", ").toStdString(),
                   std::string (file) == "effects-zxn.xml" ? "0x1e000010" : "")
            << file;
    }
}

#include "cmn/core/BinResManager.h"

namespace
{
// The numbers are the resource ids under which the program embeds each catalogue. The entire text
// is compared, so a swapped id fails, and so does a catalogue edited without its embedded copy
// being renewed.
TEST (ShippedCatalogues, EmbeddedResourcesAreTheCatalogueFiles)
{
    const struct
    {
        int id;
        const char* file;
    } wiring[] = { { 41, "effects-1on.xml" }, { 43, "effects-ms.xml" }, { 53, "effects-zxn.xml" } };

    for (auto& w : wiring)
    {
        auto file = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile (w.file);
        EXPECT_EQ (cmn::BinResManager::getString (w.id), file.loadFileAsString()) << w.id;
    }
}
} // namespace
