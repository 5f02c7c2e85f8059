/*
 * Checks how a factory selects, finds, sorts and ranks effects, and how it offers them in menus.
 * Each test builds its factory from the XML fixture, or from a description made in code, and then
 * queries it by effect or group id. Ranks live in memory and, while an application exists, also in
 * an XML file under a temporary configuration home. Tests that use that file therefore start the
 * application first, and a second factory sees the saved ranks only after loadRanks.
 */
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "support/TestSupport.h"
#include "support/TestApplication.h"

using namespace catalogue_test;

namespace
{
class EffectFactory : public ::testing::Test
{
protected:
    // Ends the application after the test's own factories are gone but while the configuration
    // home still exists.
    void TearDown() override { application.reset(); }

    void startApplication()
    {
        application = std::make_unique<kz::test::TestApplication>();
        application->initialise();
    }

    // The parsed description is held in the fixture, and a second call replaces it. The defaults
    // describe one model of the fixture; passing 0xF0 and 0x10 selects another one from the same
    // XML.
    std::unique_ptr<TestFactory> makeFactory (juce::uint32 mask = 0xF00, juce::uint32 maximum = 0x100)
    {
        root = parseFixture();
        return std::make_unique<TestFactory> (&device, *root, mask, maximum);
    }

    juce::File ranksFile() const
    {
        return config.get().getChildFile ("Kestrum Zoom").getChildFile (device.getName() + ".rank");
    }

    // Starts from an empty array because getSortedEffectIds appends to what it is given.
    static juce::Array<int> sorted (const PlimEffectFactory& factory, int groupId)
    {
        juce::Array<int> ids;
        factory.getSortedEffectIds (groupId, ids);
        return ids;
    }

    kz::test::ScopedConfigHome config;
    std::unique_ptr<kz::test::TestApplication> application;
    TestDevice device;
    std::unique_ptr<juce::XmlElement> root;
};

// Marks a ticked item with a trailing asterisk, so "Gate*" means Gate is ticked. The iterator
// stays on the menu's own level; submenu entries have to be read through the item's subMenu.
juce::StringArray itemTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text + (it.getItem().isTicked ? "*" : ""));

    return texts;
}
} // namespace

TEST_F (EffectFactory, CatalogueKeepsGroupsWithEffectsAndMapsIds)
{
    auto factory = makeFactory();

    juce::Array<int> groupIds;
    factory->getGroupIds (groupIds);
    EXPECT_EQ (groupIds, juce::Array<int> ({ 1, 2, 3, 9 })) << "group 0 is left out, group 5 kept nothing";
    // Five groups are stored although four ids are listed: group 0 is kept for the empty effect
    // but not reported, while group 5 is not stored at all.
    EXPECT_EQ (factory->getGroups().size(), 5u);

    EXPECT_EQ (factory->getEffectInfo (0)->getName(), "Bypass") << "the empty effect comes from group 0 only";
    EXPECT_EQ (factory->getEffectInfo (0x33)->getName(), "Secret") << "hidden effects can be found";
    EXPECT_EQ (factory->getEffectInfo (0x1d), nullptr);
    EXPECT_EQ (factory->getGroupName (2), "Drive");
    EXPECT_EQ (factory->getGroupName (5), "");
    EXPECT_EQ (factory->findGroup (7), nullptr);
    EXPECT_EQ (factory->createEffectCompForId (0x777), nullptr);

    const auto& image = factory->getEffectImage (0x1a);
    EXPECT_EQ (image.getWidth(), 16);
    EXPECT_EQ (image.getHeight(), 12);
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
}

TEST_F (EffectFactory, FavouriteOrderPutsRhythmFirstThenRankThenName)
{
    auto factory = makeFactory();
    factory->getEffectInfo (0x92)->setRank (2); // Beta

    // The 7 already in the array must survive in front, which shows that the method appends. The
    // rhythm effect comes first despite its rank of 0, then Beta with rank 2. Zeta precedes alpha
    // because upper case letters compare lower than lower case ones.
    juce::Array<int> ids{ 7 };
    factory->getSortedEffectIds (9, ids);
    EXPECT_EQ (ids, juce::Array<int> ({ 7, 0x1e000010, 0x92, 0x90, 0x91 })) << "Rhythm, Beta, Zeta, alpha; appended";

    // A higher rank sorts earlier, so 9 passes Beta's 2, yet the rhythm effect keeps the first
    // place.
    factory->getEffectInfo (0x91)->setRank (9);
    EXPECT_EQ (sorted (*factory, 9), juce::Array<int> ({ 0x1e000010, 0x91, 0x92, 0x90 }));

    EXPECT_TRUE (sorted (*factory, 2).isEmpty()) << "the group holds only a hidden effect";
    EXPECT_TRUE (sorted (*factory, 42).isEmpty());

    auto modelB = makeFactory (0xF0, 0x10);
    EXPECT_EQ (sorted (*modelB, 2), juce::Array<int> ({ 0x31, 0x30, 0x32 })) << "Fuzz B, Old Drive, Tube A";
}

TEST_F (EffectFactory, EqualSortKeysKeepCatalogueOrder)
{
    // Enough effects with one name and rank that an unstable sort would reorder them.
    juce::XmlElement description ("effects");
    auto* group = description.createNewChildElement ("group");
    group->setAttribute ("id", 4);
    group->setAttribute ("name", "Twins");

    juce::Array<int> expected;

    for (int i = 0; i < 64; ++i)
    {
        // 37 and 64 share no factor, so the 64 ids are distinct but not ascending: i = 0, 1, 2, 3
        // gives 0x100, 0x125, 0x10a, 0x12f. A sort that fell back on the id would therefore fail.
        const int id = 0x100 + ((i * 37) % 64);
        auto* effect = group->createNewChildElement ("effect");
        effect->setAttribute ("id", juce::String::toHexString (id));
        effect->setAttribute ("name", i % 2 == 0 ? "Twin" : "Twin B");
        effect->setAttribute ("ver", "1");
        if (i % 2 == 0)
            expected.add (id);
    }

    // The "Twin B" effects, made for odd i, follow all the "Twin" effects because their name sorts
    // later; within each name the order of creation has to remain.
    for (int i = 1; i < 64; i += 2)
        expected.add (0x100 + ((i * 37) % 64));

    TestFactory factory (&device, description, 0xF, 0x1);
    EXPECT_EQ (sorted (factory, 4), expected);
}

TEST_F (EffectFactory, EffectMenuListsInstalledEffectsByGroup)
{
    auto factory = makeFactory();
    factory->getEffectInfo (0x40)->setInstalled (false);
    factory->getEffectInfo (0x41)->setInstalled (false);
    factory->getEffectInfo (0x42)->setInstalled (false);

    // The id passed in is the current effect. Its tick appears on the effect and also on the
    // group's entry that leads to it.
    auto menu = factory->buildEffectMenu (0x1b);
    EXPECT_EQ (itemTexts (menu), juce::StringArray ({ "Dynamics*", "Favourites" }))
        << "no Drive submenu (only a hidden effect) and no Delay submenu (nothing installed)";

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (itemTexts (*it.getItem().subMenu), juce::StringArray ({ "Comp", "Gate*", "Limiter", "Nine Digits" }))
        << "the effect with id 0 in a non-zero group is not offered";

    // No effect has the id -1, so the same entries appear without a tick.
    EXPECT_EQ (itemTexts (factory->buildEffectMenu (-1)), juce::StringArray ({ "Dynamics", "Favourites" }));

    // Starts as true so that the false expected for group 9 proves the method writes the flag in
    // both directions.
    bool contains = true;
    auto favourites = factory->buildGroupMenu (9, 0x1b, &contains);
    EXPECT_FALSE (contains);
    EXPECT_EQ (itemTexts (favourites), juce::StringArray ({ "Rhythm", "Beta", "Zeta", "alpha" }));
    factory->buildGroupMenu (1, 0x1b, &contains);
    EXPECT_TRUE (contains);
}

TEST_F (EffectFactory, SetRankClampsAndRewritesTheFile)
{
    startApplication();
    auto factory = makeFactory();
    EXPECT_EQ (factory->getRanksFile(), ranksFile());

    // setRank reports whether the rank changed. 12 is above the range and is stored as 9, which is
    // also the value written to the file.
    EXPECT_TRUE (factory->setRank (0x1a, 12));
    EXPECT_EQ (factory->getRank (0x1a), 9);
    ASSERT_TRUE (ranksFile().existsAsFile());

    auto xml = juce::parseXML (ranksFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("known_values"));
    // A single entry is expected because effects with rank 0 are not written.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("uid"), "0x0000001a");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "9");

    // The same rank again changes nothing and writes nothing.
    ranksFile().deleteFile();
    EXPECT_FALSE (factory->setRank (0x1a, 9));
    EXPECT_FALSE (ranksFile().exists());
    // An unknown id is refused and reads back as rank 0.
    EXPECT_FALSE (factory->setRank (0x777, 3));
    EXPECT_EQ (factory->getRank (0x777), 0);
}

TEST_F (EffectFactory, RanksRoundTripThroughTheFile)
{
    startApplication();
    {
        // The inner scope destroys this factory before the reload, so the ranks seen later can
        // only come from the file.
        auto factory = makeFactory();
        factory->setRank (0x92, 2);
        factory->setRank (0x33, 5);
        factory->setRank (0x1a, 7);
        // Going back to 0 removes the entry that the line before had saved.
        factory->setRank (0x1a, 0);
        factory->setRank (0x1e000010, 1);
    }

    auto xml = juce::parseXML (ranksFile());
    ASSERT_NE (xml, nullptr);
    juce::StringArray uids;
    for (auto* entry : xml->getChildWithTagNameIterator ("rank"))
        uids.add (entry->getStringAttribute ("uid") + "=" + entry->getStringAttribute ("value"));
    EXPECT_EQ (uids, juce::StringArray ({ "0x00000033=5", "0x00000092=2", "0x1e000010=1" }))
        << "ascending ids, rank 0 left out";

    auto reloaded = makeFactory();
    reloaded->loadRanks();
    EXPECT_EQ (reloaded->getRank (0x92), 2);
    EXPECT_EQ (reloaded->getRank (0x33), 5);
    EXPECT_EQ (reloaded->getRank (0x1a), 0);
    EXPECT_EQ (reloaded->getRank (0x1e000010), 1);
}

TEST_F (EffectFactory, LoadRanksReadsEntriesAndIgnoresForeignFiles)
{
    startApplication();
    // The texts are written directly here and not through setRank, so the folder has to be there
    // first.
    ranksFile().getParentDirectory().createDirectory();

    struct Case
    {
        const char* label;
        const char* text;
        // The numbers in the names are decimal: 26 is 0x1a and 27 is 0x1b.
        int effect0Rank, effect26Rank, effect27Rank;
    };

    // In the first case 15 is clamped to 9. Effect 0x1b first gets 3 from a uid without prefix,
    // then -2 from the later entry, which is clamped to 0.
    const Case cases[] = {
        { "clamped, unknown id dropped, later entry wins, no uid means effect 0",
          "<known_values><rank uid=\"0x0000001a\" value=\"15\"/><rank uid=\"0x999\" value=\"4\"/>"
          "<rank uid=\"1b\" value=\"3\"/><rank uid=\"0x1b\" value=\"-2\"/><rank value=\"6\"/></known_values>",
          6, 9, 0 },
        { "foreign root", "<ranks><rank uid=\"0x1a\" value=\"5\"/></ranks>", 0, 0, 0 },
        { "not XML", "rank 0x1a = 5", 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ASSERT_TRUE (ranksFile().replaceWithText (c.text));
        // A new factory for each case keeps the ranks of the previous one from hiding a failed
        // load.
        auto factory = makeFactory();
        factory->loadRanks();
        EXPECT_EQ (factory->getRank (0), c.effect0Rank);
        EXPECT_EQ (factory->getRank (0x1a), c.effect26Rank);
        EXPECT_EQ (factory->getRank (0x1b), c.effect27Rank);
    }

    ranksFile().deleteFile();
    auto factory = makeFactory();
    factory->loadRanks();
    EXPECT_EQ (factory->getRank (0x1a), 0);
}

TEST_F (EffectFactory, WithoutApplicationThereIsNoRanksFile)
{
    auto factory = makeFactory();
    EXPECT_EQ (factory->getRanksFile(), juce::File());
    // The change still counts as made even though there is nowhere to write it.
    EXPECT_TRUE (factory->setRank (0x1a, 3));
    EXPECT_EQ (factory->getRank (0x1a), 3) << "the rank stays in memory";
}
