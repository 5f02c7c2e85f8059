#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"

#include <map>

using namespace catalogue_test;

namespace
{
/** The effect id an MS patch slot holds, read from the slot's first four unpacked bytes as a pedal
    wrote them: bits 1-6 are id bits 17-22, bit 7 id bit 30, bits 8-10 id bits 8-10, bit 21 id bit 5 and
    bits 24-28 id bits 0-4. */
juce::uint32 slotIdOf (const juce::StringArray& bytes)
{
    juce::uint32 unpacked = 0;
    for (int i = 0; i < 4; ++i)
        unpacked |= (juce::uint32)bytes[i].getHexValue32() << (8 * i);

    const auto bits = [unpacked] (int first, int count) { return (unpacked >> first) & ((1u << count) - 1); };
    return bits (1, 6) << 17 | bits (7, 1) << 30 | bits (8, 3) << 8 | bits (21, 1) << 5 | bits (24, 5);
}
} // namespace

TEST (ShippedCatalogues, Ms70cdrHoldsEveryModuleOfItsFirmware)
{
    const auto table = juce::File (KZ_CATALOGUE_DATA).getChildFile ("ms70cdr.tsv");

    if (! table.existsAsFile())
        GTEST_SKIP() << "the effect fact tables are not beside the repository";

    auto root = juce::parseXML (juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-ms.xml"));
    ASSERT_NE (root, nullptr);
    TestDevice device;
    TestFactory factory (&device, *root, 0xF00, 0x200);

    std::map<juce::String, std::shared_ptr<PlimEffectInfo>> byName;
    for (const auto& [id, effect] : factory.getEffects())
        byName[effect->getName()] = effect;

    juce::StringArray lines;
    table.readLines (lines);
    int rows = 0, idsChecked = 0;

    for (const auto& line : lines)
    {
        if (line.startsWith ("#") || line.startsWith ("json_file\t") || line.trim().isEmpty())
            continue;

        const auto columns = juce::StringArray::fromTokens (line, "\t", {});
        const auto& name = columns[1];
        ++rows;

        const auto found = byName.find (name);
        ASSERT_NE (found, byName.end()) << name;
        const auto& effect = *found->second;

        const auto params = columns[7];
        EXPECT_EQ (effect.getNumParams(), params.isEmpty() ? 0 : juce::StringArray::fromTokens (params, ";", {}).size())
            << name;

        // Where the pedal's own patch bytes of the module are known, the catalogue id is what they hold.
        if (columns[9] == "match")
        {
            EXPECT_EQ ((juce::uint32)effect.getId(), slotIdOf (juce::StringArray::fromTokens (columns[8], " ", {})))
                << name;
            ++idsChecked;
        }
    }

    EXPECT_EQ (rows, 128);
    EXPECT_GT (idsChecked, 50);
    EXPECT_EQ (factory.getEffects().size(), 131u);
}
