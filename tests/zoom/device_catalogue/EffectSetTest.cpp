/*
 * Checks that a set of effects with its patch volume and pedal numbers is copied, compared and
 * cleared as a whole. Each test takes sets built from clones of catalogue effects, so changing one
 * set touches neither another set nor the factory.
 */
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"

using namespace catalogue_test;

namespace
{
class EffectSet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = parseFixture();
        factory = std::make_unique<TestFactory> (&device, *root, 0xF00, 0x100);
    }

    // The id has to exist for the fixture's model, since the lookup result is used without a
    // check. Resetting the parameters gives every copy the same starting values.
    std::shared_ptr<PlimEffectInfo> copyOf (int id)
    {
        auto copy = factory->getEffectInfo (id)->clone();
        copy->resetParamsToDefaults();
        return copy;
    }

    // The five numbers all differ, so a field that was skipped or mixed up with another one shows
    // in a comparison.
    PlimEffectInfoSet makeSet()
    {
        PlimEffectInfoSet set;
        set.effects = { copyOf (0x1a), copyOf (0x40) };
        set.patchVolume = 100;
        set.pedalTarget = 3;
        set.pedalParameter = 2;
        set.pedalMinimum = 1;
        set.pedalMaximum = 9;
        return set;
    }

    // Declared before the factory, which holds a pointer to it, and so destroyed after it.
    TestDevice device;
    std::unique_ptr<juce::XmlElement> root;
    std::unique_ptr<TestFactory> factory;
};
} // namespace

TEST_F (EffectSet, AssignMakesADeepCopy)
{
    auto source = makeSet();
    PlimEffectInfoSet copy;
    // The target already holds an effect; the size of 2 expected below shows that assign replaces
    // and does not append.
    copy.effects = { copyOf (0x1b) };
    copy.assign (source);

    ASSERT_EQ (copy.effects.size(), 2u);
    EXPECT_TRUE (copy.equals (source));
    EXPECT_EQ (copy.pedalMaximum, 9);
    EXPECT_NE (copy.effects[0], source.effects[0]);
    EXPECT_NE (copy.effects[0]->getParams()[0], source.effects[0]->getParams()[0]);

    // Writing to the copy must leave the source at its default of 6, which would fail if the two
    // shared parameters.
    copy.effects[0]->setParamValue (0, 1);
    EXPECT_EQ (source.effects[0]->getParamValue (0), 6);
    EXPECT_FALSE (copy.equals (source));
}

TEST_F (EffectSet, EqualityComparesNumbersAndEffectsButNotNames)
{
    auto a = makeSet();
    auto b = makeSet();
    b.effects[1]->setName ("Other name");
    b.effects[1]->setDescription ("Other text");
    EXPECT_TRUE (a.equals (b));

    struct Change
    {
        const char* label;
        std::function<void (PlimEffectInfoSet&)> apply;
    };

    const Change changes[] = {
        { "volume", [] (auto& s) { s.patchVolume = 99; } },
        { "pedal target", [] (auto& s) { s.pedalTarget = 4; } },
        { "pedal parameter", [] (auto& s) { s.pedalParameter = 3; } },
        { "pedal minimum", [] (auto& s) { s.pedalMinimum = 0; } },
        { "pedal maximum", [] (auto& s) { s.pedalMaximum = 8; } },
        { "one effect less", [] (auto& s) { s.effects.pop_back(); } },
        { "order", [] (auto& s) { std::swap (s.effects[0], s.effects[1]); } },
        { "on state", [] (auto& s) { s.effects[0]->setOn (1); } },
    };

    for (const auto& change : changes)
    {
        // Each change starts from a new set, so exactly one difference is tested at a time.
        auto changed = makeSet();
        change.apply (changed);
        EXPECT_FALSE (a.equals (changed)) << change.label;
    }

    PlimEffectInfoSet emptyA, emptyB;
    EXPECT_TRUE (emptyA.equals (emptyB));
    // Without effects the numbers alone still decide equality.
    emptyB.patchVolume = 1;
    EXPECT_FALSE (emptyA.equals (emptyB));
}

TEST_F (EffectSet, SlotsClearAndClearEffects)
{
    auto set = makeSet();
    EXPECT_EQ (set.getTotalSlots(), 3) << "a two-slot effect and a one-slot effect";

    // clearEffects leaves the numbers alone, whereas clear below returns everything to the state
    // of a new set.
    set.clearEffects();
    EXPECT_TRUE (set.effects.empty());
    EXPECT_EQ (set.patchVolume, 100);

    set = makeSet();
    set.clear();
    EXPECT_TRUE (set.effects.empty());
    EXPECT_TRUE (set.equals (PlimEffectInfoSet()));
}
