/*
 * Reads groups from the fixture catalogue and checks what PlimGroupInfo, PlimEffectInfo and
 * PlimParamInfo make of it. readGroup() builds one group for a given model mask and level,
 * findEffect() picks an effect from it by name, and the tests then look at the chosen effects,
 * their parsed attributes and parameter values, and the relation between a catalogue effect and
 * its copies. Effects point back to their group, so a test keeps the group alive for as long as it
 * uses them.
 */
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "zoom/device/PlimXmlValues.h"

using namespace catalogue_test;

namespace
{
/** One model's view of the fixture catalogue. */
struct Selection
{
    const char* label;
    // Selects the hexadecimal digit that belongs to the model: 0xF00 covers the third digit from
    // the right of an effect's version mask, 0xF the last one.
    juce::uint32 mask;
    // The highest level the model accepts, placed in the same digit: 0x200 means level 2 under the
    // mask 0xF00.
    juce::uint32 maximum;
    int groupId;
    juce::StringArray expectedNames;
};

// Builds a new group on each call, so what one test changes in its effects does not reach another.
// An unknown id gives null; a known id gives a group even when the mask leaves no effect in it.
std::shared_ptr<PlimGroupInfo> readGroup (int groupId, juce::uint32 mask, juce::uint32 maximum)
{
    auto root = parseFixture();

    for (auto* element : root->getChildWithTagNameIterator ("group"))
    {
        if (element->getIntAttribute ("id") != groupId)
            continue;

        auto group = std::make_shared<PlimGroupInfo>();
        group->fromXml (*element, mask, maximum);
        return group;
    }

    return {};
}

// Returns the first effect of that name. The reference points into the group's own list, or to a
// static null pointer when there is no match, so a found one must not be used after the group is
// gone.
const std::shared_ptr<PlimEffectInfo>& findEffect (const PlimGroupInfo& group, const juce::String& name)
{
    static const std::shared_ptr<PlimEffectInfo> none;

    for (const auto& effect : group.effects.effects)
        if (effect->getName() == name)
            return effect;

    return none;
}
} // namespace

TEST (CatalogueSelection, ModelMaskAndLevelChooseTheEffects)
{
    // Nine Digits, for example, keeps the version mask 0x111. The mask 0xF00 leaves 0x100 of it,
    // which is neither 0 nor above 0x100, so level 1 includes it; a digit of 2 would leave 0x200
    // and need level 2.
    const Selection cases[] = {
        // A digit above the model's level or 0 drops the effect; a nine-digit mask keeps its low 32 bits.
        { "model C, level 1", 0xF00, 0x100, 1, { "Comp", "Gate", "Limiter", "Placeholder", "Nine Digits" } },
        { "model C, level 2",
          0xF00,
          0x200,
          1,
          { "Comp", "Gate", "Limiter", "Expander", "Placeholder", "Nine Digits" } },
        // Same id, levels 1 then 2: the second replaces the first in its place; 2 then 1 and 1 then 1 keep the first.
        { "model B, level 1", 0xF0, 0x10, 2, { "Old Drive", "Fuzz B", "Tube A", "Secret" } },
        { "model B, level 2", 0xF0, 0x20, 2, { "New Drive", "Fuzz A", "Tube A", "Secret" } },
        { "model A", 0xF, 0x1, 2, { "Tube A", "Secret" } },
        { "model A, nothing of group 5", 0xF, 0x1, 5, {} },
        { "no model", 0, 0, 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto group = readGroup (c.groupId, c.mask, c.maximum);
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (namesOf (*group), c.expectedNames);
        EXPECT_EQ (group->effects.patchVolume, 0);
    }
}

TEST (CatalogueSelection, GroupIdNameAndHexIds)
{
    auto group = readGroup (1, 0xF00, 0x200);
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->id, 1);
    EXPECT_EQ (group->name, "Dynamics");

    // "0x1A", "1b", "0x001c": every hexadecimal digit counts, other characters are skipped.
    EXPECT_EQ (findEffect (*group, "Comp")->getId(), 26);
    EXPECT_EQ (findEffect (*group, "Gate")->getId(), 27);
    EXPECT_EQ (findEffect (*group, "Limiter")->getId(), 28);
    EXPECT_EQ (findEffect (*group, "Nine Digits")->getVersionMask(), 0x00000111u);

    // Each digit shifts the earlier ones up by four bits, and what passes 32 bits is lost, so
    // 0x1234567890 ends as 0x34567890. The x is skipped like other non-digits and the 0 before it
    // adds nothing; a text without digits gives 0.
    const std::pair<const char*, juce::uint32> hexTexts[] = {
        { "0x1A", 26 }, { "1a", 26 }, { "0x001a", 26 }, { "0x00100002", 0x00100002 },
        { "0x1", 1 },   { "zz", 0 },  { "", 0 },        { "0x1234567890", 0x34567890 },
    };

    for (const auto& [text, value] : hexTexts)
        EXPECT_EQ (PlimXmlValues::parseHex (text), value) << text;
}

TEST (CatalogueRecords, EffectAttributesAndParameterRules)
{
    auto group = readGroup (1, 0xF00, 0x100);
    const auto& comp = findEffect (*group, "Comp");
    ASSERT_NE (comp, nullptr);

    EXPECT_EQ (comp->getGroup(), group.get());
    EXPECT_EQ (comp->getDsp(), 5.5);
    EXPECT_EQ (comp->getDescription(), "Squeezes");
    EXPECT_EQ (comp->getFileVersion(), "1.20");
    EXPECT_EQ (comp->getFileName(), "COMP.ZD2");
    EXPECT_EQ (comp->getFlags(), 3u);
    EXPECT_TRUE (comp->isVisible());
    EXPECT_TRUE (comp->hasOnOffSwitch());
    ASSERT_EQ (comp->getNumParams(), 6);

    const auto& params = comp->getParams();
    for (const auto& param : params)
        EXPECT_EQ (param->getOwner(), comp.get());

    EXPECT_EQ (params[0]->getType(), 1);
    EXPECT_EQ (params[0]->getMaxValue(), 10);
    EXPECT_EQ (params[0]->getDefaultValue(), 6);
    EXPECT_EQ (params[0]->getPedalAssignable(), 1);
    EXPECT_EQ (params[0]->getDescription(), "How hard");
    EXPECT_EQ (params[0]->getValue(), 0) << "the value is never read from the catalogue";

    EXPECT_EQ (params[1]->getType(), 2);
    EXPECT_EQ (params[1]->getEnumValues(), juce::Array<int> ({ 0, 1 }));
    EXPECT_EQ (params[1]->getEnumTexts(), juce::StringArray ({ "Slow", "Fast" }));

    EXPECT_EQ (params[2]->getType(), 3);
    EXPECT_TRUE (params[2]->isOffOn());

    // The last "list" wins; blanks around it and every inner space are removed.
    EXPECT_EQ (params[3]->getType(), 4);
    EXPECT_EQ (params[3]->getListText(), "OFF,0");

    EXPECT_TRUE (params[4]->isInvisible());

    // A bare parameter read from a document holds 0 for default and max; one made in code holds -1.
    EXPECT_EQ (params[5]->getDefaultValue(), 0);
    EXPECT_EQ (params[5]->getMaxValue(), 0);
    EXPECT_EQ (params[5]->getStep(), 1.0);
    PlimParamInfo unread (nullptr);
    EXPECT_EQ (unread.getDefaultValue(), -1);
    EXPECT_EQ (unread.getMaxValue(), -1);

    // Reading the catalogue leaves the values at 0; this call copies the defaults into them, so
    // parameter 0 goes from 0 to 6.
    comp->resetParamsToDefaults();
    EXPECT_EQ (comp->getParamValue (0), 6);
    EXPECT_EQ (comp->getParamValue (3), 2);
    // Six parameters make 0 to 5 the valid range. Outside it a read gives 0 and a write is
    // ignored, and the last check makes sure that neither write landed on parameter 0.
    EXPECT_EQ (comp->getParamValue (-1), 0);
    EXPECT_EQ (comp->getParamValue (6), 0);
    comp->setParamValue (6, 9);
    comp->setParamValue (-1, 9);
    EXPECT_EQ (comp->getParamValue (0), 6);
}

TEST (CatalogueRecords, StepsOffsetsTempoAndSlots)
{
    auto group = readGroup (3, 0xF, 0x1);
    const auto& delay = findEffect (*group, "Delay");
    ASSERT_NE (delay, nullptr);
    ASSERT_EQ (delay->getNumParams(), 6);
    const auto& params = delay->getParams();

    EXPECT_EQ (params[0]->getTempo(), 8);
    EXPECT_EQ (params[0]->getDisplayOffset(), 1.0);
    EXPECT_EQ (params[1]->getTempo(), 20);
    // 0.25 is 2.5 tenths and goes to the even 2, whereas 0.35 and 0.15 at the end of this test,
    // 3.5 and 1.5 tenths, go up to 4 and 2.
    EXPECT_DOUBLE_EQ (params[2]->getStep(), 0.2) << "0.25 rounds half to even";
    EXPECT_DOUBLE_EQ (params[3]->getStep(), 0.1);
    EXPECT_TRUE (params[4]->isNoZero());
    EXPECT_EQ (params[5]->getDisplayOffset(), -10.0);
    EXPECT_TRUE (params[5]->isBlackBack());
    EXPECT_EQ (params[5]->getPd(), 4);
    EXPECT_EQ (params[5]->getLabel(), "dB");

    EXPECT_EQ (delay->getSlots(), 2);
    EXPECT_EQ (delay->getPset(), 2);

    const auto& huge = findEffect (*group, "Huge");
    EXPECT_EQ (huge->getSlots(), 3) << "stored as read";
    EXPECT_EQ (huge->clone()->getSlots(), 2) << "copies clamp";
    EXPECT_EQ (huge->getPset(), 1) << "pset 0 reads as 1";
    EXPECT_EQ (huge->getDisplaySlots(), 3);
    huge->setSingleDisplaySlot();
    EXPECT_EQ (huge->getDisplaySlots(), 1);
    EXPECT_EQ (huge->getSlots(), 3);

    const auto& tuner = findEffect (*group, "Tuner Out");
    EXPECT_TRUE (tuner->isAlwaysOn());
    EXPECT_FALSE (tuner->isNotAlwaysOn());
    EXPECT_FALSE (tuner->hasOnOffSwitch());

    EXPECT_DOUBLE_EQ (PlimParamInfo::roundStep (0.35), 0.4);
    EXPECT_DOUBLE_EQ (PlimParamInfo::roundStep (0.15), 0.2);
}

TEST (CatalogueRecords, CopiesShareInstalledFlagsAndAreVisible)
{
    auto group = readGroup (2, 0xF00, 0x100);
    const auto& secret = findEffect (*group, "Secret");
    ASSERT_NE (secret, nullptr);
    EXPECT_FALSE (secret->isVisible());

    // 12 is cut to 9 when it is set, so the copies made below take over 9.
    secret->setRank (12);
    EXPECT_EQ (secret->getRank(), 9);
    secret->setOn (1);

    auto copy = secret->clone();
    auto copyOfCopy = copy->clone();
    EXPECT_TRUE (copy->isVisible());
    EXPECT_EQ (copy->getPrototype(), secret.get());
    EXPECT_EQ (copyOfCopy->getPrototype(), secret.get()) << "every copy points at the catalogue effect";
    EXPECT_EQ (copy->getRank(), 9);
    EXPECT_EQ (copy->getOn(), 1);
    EXPECT_EQ (copy->getGroup(), group.get());

    // The installed and update flags are kept once for the effect and its copies: setting one
    // through either copy shows in all three objects. The on state is separate per copy, which the
    // equality test below relies on.
    copyOfCopy->setInstalled (false);
    copy->setUpdatePending (true);
    EXPECT_FALSE (secret->isInstalled());
    EXPECT_FALSE (copy->isInstalled());
    EXPECT_TRUE (secret->isUpdatePending());
    EXPECT_TRUE (copyOfCopy->isUpdatePending());

    auto comps = readGroup (1, 0xF00, 0x100);
    const auto& comp = findEffect (*comps, "Comp");
    auto compCopy = comp->clone();
    ASSERT_EQ (compCopy->getNumParams(), comp->getNumParams());
    EXPECT_EQ (compCopy->getParams()[3]->getListText(), "OFF,0");
    EXPECT_EQ (compCopy->getParams()[0]->getOwner(), compCopy.get());
    // The copy has new parameter objects, so changing a value in it leaves the original as it was.
    EXPECT_NE (compCopy->getParams()[0], comp->getParams()[0]);
}

TEST (CatalogueRecords, EqualityLooksAtIdOnStateTypesAndValues)
{
    auto group = readGroup (1, 0xF00, 0x100);
    const auto& comp = findEffect (*group, "Comp");
    auto a = comp->clone();
    auto b = comp->clone();
    b->setName ("Renamed");
    b->setDescription ("Other");
    b->setRank (5);
    EXPECT_TRUE (a->equals (b));

    b->setParamValue (2, 1);
    EXPECT_FALSE (a->equals (b));
    // Back to the starting value, so that the next inequality can come only from the on state.
    b->setParamValue (2, 0);
    b->setOn (1);
    EXPECT_FALSE (a->equals (b));
    EXPECT_FALSE (a->equals (nullptr));
    EXPECT_FALSE (a->equals (findEffect (*group, "Gate")->clone()));
}

TEST (CatalogueRecords, EditorSeamGivesNothingUntilEditorsExist)
{
    auto group = readGroup (1, 0xF00, 0x100);
    const auto& comp = findEffect (*group, "Comp");
    // No editor is made and the value text is empty, even for a parameter whose range was read
    // from the catalogue.
    EXPECT_EQ (comp->getParams()[0]->createEditor(), nullptr);
    EXPECT_EQ (comp->getParams()[0]->getValueText(), "");
}
