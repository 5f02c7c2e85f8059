/*
 * Checks how ZxNPatchData parses and writes PTCF patch images by comparing its bytes with those of
 * the emulator's ZxnPatchImage encoder, so that a mistake shared by the product's reader and
 * writer still shows. Images go in through setRawData and chains of effects through setEffects.
 * After parsing, writeImage has to run before a comparison says anything about the writer, whereas
 * setEffects, setName and setComment write the image themselves. A TestHost supplies the model and
 * collects the warnings, and has to live as long as the patches made on it.
 */
#include "ZxnTestSupport.h"

#include "emulator/zxn/ZxnPatchMemory.h"

#include "zoom/zxn/ZxNUtils.h"

#include <gtest/gtest.h>

using namespace zxn_test;

namespace
{
/** Where the chunks of a written image start. */
struct Layout
{
    // These are offsets of the chunk tags from the start of the image. In a chunk the length
    // follows at +4 and the payload at +8; end is the first byte after the last chunk, where the
    // padding begins.
    size_t textJ, textE, editBuffer, params, end;
};

// Walks from chunk to chunk by the stored lengths, so it is meant for well-formed images. The
// header takes 36 bytes plus 4 for each entry. An empty patch with one entry gives textJ 40, textE
// 48, editBuffer 56, params 88 and end 108; with five entries the end is 220.
Layout layoutOf (const Bytes& image)
{
    Layout l{};
    l.textJ = 36 + 4 * (size_t)int32At (image, 12);
    l.textE = l.textJ + 8 + (size_t)int32At (image, l.textJ + 4);
    l.editBuffer = l.textE + 8 + (size_t)int32At (image, l.textE + 4);
    l.params = l.editBuffer + 8 + (size_t)int32At (image, l.editBuffer + 4);
    l.end = l.params + 20;
    return l;
}

// Stores the low byte first. The cast to unsigned comes before the shift so that negative numbers
// keep their bit pattern: -1 becomes four bytes of 0xFF, which the malformed images rely on.
void putInt32 (Bytes& bytes, size_t at, int value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = (juce::uint8) ((juce::uint32)value >> (8 * i));
}

// Takes an image through a fresh patch and returns what that patch writes. The parse result goes
// to error if the caller wants it, where an empty string means success; the function itself does
// not stop at a failed parse.
Bytes reparsedAndWritten (const ZxnModel& model, const Bytes& image, juce::String* error = nullptr)
{
    TestHost host (model);
    ZxNPatchData patch (&host);
    const auto result = patch.setRawData (rawOf (image));

    if (error != nullptr)
        *error = result;

    patch.writeImage();
    return imageOf (patch);
}
} // namespace

TEST (ZxNPatchData, EmptyPatchOfEveryModelMatchesTheEmulatorAndSurvivesParseAndWrite)
{
    struct Case
    {
        const char* model;
        int entries;
        int chunks;
        juce::uint8 fixed9, fixed10;
    };

    const Case cases[] = {
        { "zg5n", 1, 108, 0x84, 0x0C }, { "zg3n", 1, 108, 0x84, 0x0C }, { "zg3xn", 1, 108, 0x84, 0x0C },
        { "zb3n", 1, 108, 0x84, 0x0C }, { "zg1f", 5, 220, 0, 0 },       { "zg1xf", 5, 220, 0, 0 },
        { "zb1f", 5, 220, 0, 0 },       { "zb1xf", 5, 220, 0, 0 },
    };

    // The two chunk sizes follow from the entries: each one costs 4 bytes in the header and a
    // 24-byte record, so five entries need 4 * 28 = 112 bytes more than one, and 108 + 112 = 220.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        const auto& model = ZxnModel::byId (c.model);
        TestHost host (model);
        ZxNPatchData patch (&host);

        EXPECT_EQ (patch.getRawData(), nullptr) << "no image before the first write";
        ASSERT_TRUE (patch.writeImage());
        const auto image = imageOf (patch);

        ASSERT_EQ ((int)image.size(), model.patchDataSize);
        EXPECT_EQ (image, ZxnPatchImage::emptyPatch (model).encode (model.patchDataSize));
        // The count at offset 4 covers the chunks alone. The rest of the image, up to the model's
        // patch size, is padding and has to be zero.
        EXPECT_EQ (int32At (image, 4), c.chunks);
        EXPECT_EQ (int32At (image, 8), model.formatNumber);
        EXPECT_EQ (int32At (image, 12), c.entries);
        EXPECT_EQ (std::string (image.begin() + 26, image.begin() + 36), "Empty     ");

        const auto l = layoutOf (image);
        EXPECT_EQ (l.textJ, (size_t)(36 + 4 * c.entries));
        EXPECT_EQ (int32At (image, l.editBuffer + 4), 24 * c.entries);
        EXPECT_EQ ((int)l.end, c.chunks);
        EXPECT_EQ (image[l.params + 8 + 8], 50) << "volume 100";
        EXPECT_EQ (image[l.params + 8 + 9], c.fixed9);
        EXPECT_EQ (image[l.params + 8 + 10], c.fixed10);
        EXPECT_TRUE (std::all_of (image.begin() + c.chunks, image.end(), [] (auto b) { return b == 0; }));

        EXPECT_EQ (reparsedAndWritten (model, image), image);

        PlimEffectInfoSet set;
        int selected = -1;
        patch.getEffects (set, selected);
        ASSERT_EQ (set.effects.size(), 1u) << "the Four models' fillers are left out";
        EXPECT_EQ (set.effects[0]->getId(), 0);
        EXPECT_EQ (selected, 0);
        EXPECT_EQ (set.patchVolume, 100);
    }
}

TEST (ZxNPatchData, EditedPatchesAgreeWithTheEmulatorsWriterBothWays)
{
    struct Case
    {
        const char* label;
        const char* model;
        std::vector<ZxnPatchImage::Unit> units;
        const char* name;
        const char* comment;
        int volume;
    };

    // Gives the fields different values, so that two swapped fields cannot go unnoticed: 4095 down
    // to 4091 for the first five, 205 to 215 for the next eleven and 63 for the last.
    std::vector<int> bigValues;
    for (int k = 0; k < 17; ++k)
        bigValues.push_back (k < 5 ? 4095 - k : k == 16 ? 63 : 200 + k);

    const Case cases[] = {
        { "one effect", "zg3n", { unit (compId, 1, 1, { 7, 1, 3, 99 }) }, "Lead", "", 90 },
        { "wide unit and rhythm",
          "zg3n",
          { unit (wideId, 2, 1, { 3999, 77, 50 }), unit (compId, 1, 0, { 1, 0, 2, 3 }), unit (rhythmId, 1, 1) },
          "Practice",
          "Hi",
          127 },
        { "seventeen fields",
          "zg5n",
          { unit (bigId, 1, 1, bigValues), unit (looperStereoId, 1, 1) },
          "All17",
          "Every field used",
          0 },
        { "four model",
          "zb1xf",
          { unit (compId, 1, 1, { 10, 1, 10, 100 }), unit (wideId, 2, 0, { 1, 2, 3 }), unit (0, 1, 0), unit (0, 1, 0),
            unit (0, 1, 0) },
          "Bass 1",
          "a longer comment of some words",
          64 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto& model = ZxnModel::byId (c.model);

        // The emulator's image.
        auto expected = ZxnPatchImage::emptyPatch (model);
        expected.units = c.units;
        expected.name = c.name;
        expected.comment = c.comment;
        expected.volume = c.volume;

        // The positions count slots from 1, not units. In the second case the rhythm is the third
        // unit, but the wide unit before it takes two slots, so its position is 2 + 1 + 1 = 4.
        for (size_t i = 0; i < c.units.size(); ++i)
        {
            if (ZxNUtils::isRhythmEffect (c.units[i].id))
                expected.rhythmPosition = expected.slotPosition (i);
            if (ZxNUtils::isLooperEffect (c.units[i].id))
                expected.looperPosition = expected.slotPosition (i);
        }

        const auto emulatorImage = expected.encode (model.patchDataSize);

        // The same patch edited through the product.
        TestHost host (model);
        ZxNPatchData patch (&host);
        std::vector<std::shared_ptr<PlimEffectInfo>> effects;

        for (const auto& u : c.units)
        {
            // Empty units are not offered to the product. It has to add the fillers of the Four
            // models by itself, or its image would not match the emulator's five units.
            if (u.id == 0)
                continue;

            auto e = effect (u.id, u.on);
            // A record has fields for 17 parameters. Those beyond get 5 here, a value that the
            // written image cannot carry; the comparison of chains at the end of the loop depends
            // on this.
            for (int k = 0; k < e->getNumParams(); ++k)
                e->setParamValue (k, k < 17 ? u.params[(size_t)k] : 5);
            effects.push_back (e);
        }

        // The three edits each write the image, and each has to report success. The comparison
        // with the emulator follows after the last one, because the name and the comment are part
        // of the same bytes.
        ASSERT_TRUE (patch.setEffects (setOf (effects, c.volume), 0, true));
        ASSERT_TRUE (patch.setName (c.name));
        ASSERT_TRUE (patch.setComment (c.comment));
        EXPECT_TRUE (host.warnings.isEmpty()) << host.warnings.joinIntoString ("|");
        EXPECT_EQ (imageOf (patch), emulatorImage);

        // The emulator reads the product's image; the product reads the emulator's and writes it back.
        ZxnPatchImage readBack;
        ASSERT_TRUE (readBack.decode (imageOf (patch)));
        EXPECT_EQ (readBack.name, c.name);
        EXPECT_EQ (readBack.volume, c.volume);

        juce::String error;
        EXPECT_EQ (reparsedAndWritten (model, emulatorImage, &error), emulatorImage);
        EXPECT_EQ (error, "");

        // Equal bytes would not show a field that is read wrongly and written back the same way,
        // so the parsed values are compared one by one with what went into the case.
        ZxNPatchData parsed (&host);
        ASSERT_EQ (parsed.setRawData (rawOf (emulatorImage)), "");
        EXPECT_EQ (parsed.getName(), c.name);
        EXPECT_EQ (parsed.getComment(), c.comment);
        EXPECT_EQ (parsed.getVolume(), c.volume);
        EXPECT_EQ (parsed.getRhythmPosition(), expected.rhythmPosition);
        EXPECT_EQ (parsed.getLooperPosition(), expected.looperPosition);
        ASSERT_EQ (parsed.getUnits().size(), c.units.size());

        for (size_t i = 0; i < c.units.size(); ++i)
        {
            const auto& u = *parsed.getUnits()[i];
            EXPECT_EQ (u.getId(), c.units[i].id) << i;
            EXPECT_EQ (u.getOn(), c.units[i].on) << i;
            for (int k = 0; k < juce::jmin (17, u.getNumParams()); ++k)
                EXPECT_EQ (u.getParamValue (k), c.units[i].params[(size_t)k]) << i << ":" << k;
        }

        // A parameter beyond the 17th has no field: it does not travel, so only such a chain differs.
        const auto usesBig = std::any_of (c.units.begin(), c.units.end(), [] (const auto& u) { return u.id == bigId; });
        EXPECT_EQ (parsed.hasSameEffects (patch), ! usesBig);
    }
}

TEST (ZxNPatchData, FactoryPatchesOfTheShippedCatalogueSurviveParseAndWrite)
{
    const auto shipped = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml");
    ASSERT_TRUE (shipped.existsAsFile());

    for (const auto& [id, mask, level] : { std::tuple<const char*, juce::uint32, juce::uint32>{ "zg3n", 0xF00, 0x200 },
                                           { "zb1xf", 0xF0000000, 0x10000000 } })
    {
        SCOPED_TRACE (id);
        const auto& model = ZxnModel::byId (id);
        kz::emulator::ZxnPatchMemory memory (model, shipped);
        ASSERT_GT (memory.getEffects().size(), 20u);

        TestHost host (model, std::make_shared<TestFactory> (shipped, mask, level));
        // Units of unknown effects survive parse and write as well, so equal bytes do not prove
        // that the catalogue was used. Counting units that have a group and are not empty makes
        // sure that real effects were looked up.
        int knownUnits = 0;

        for (const auto& image : memory.factoryImages (30))
        {
            ZxNPatchData patch (&host);
            ASSERT_EQ (patch.setRawData (rawOf (image)), "");
            ASSERT_TRUE (patch.writeImage());
            EXPECT_EQ (imageOf (patch), image);

            for (const auto& u : patch.getUnits())
                knownUnits += u->getGroup() != nullptr && u->getId() != 0 ? 1 : 0;
        }

        EXPECT_GT (knownUnits, 30) << "the factory patches use the catalogue's effects";
    }
}

TEST (ZxNPatchData, HeaderEntriesDecideTheChain)
{
    struct Case
    {
        const char* label;
        std::vector<int> entries;
        std::vector<int> unitIds;
    };

    // The meaning of an entry of 1 depends on the one before it. After the wide unit it is that
    // unit's second slot and adds no unit, so three entries give two units; after a single-slot
    // unit it stands for a unit of its own with id 0.
    const Case cases[] = {
        { "wide unit, continuation, then an effect", { wideId, 1, compId }, { wideId, compId } },
        { "a 1 after a single-slot unit is an empty unit", { compId, 1 }, { compId, 0 } },
        { "rhythm and looper", { rhythmId, looperMonoId }, { rhythmId, looperMonoId } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        // Built from raw entries: each entry of 1 gets a continuation record.
        ZxnPatchImage image = ZxnPatchImage::emptyPatch (g3n());
        // Each unit is given one slot, even the wide one, so that the encoder writes exactly one
        // header entry and one record for each id in the case. The loop below then shapes the
        // records that belong to an entry of 1.
        image.units.clear();
        for (auto id : c.entries)
            image.units.push_back (unit (id, 1, 1));
        auto bytes = image.encode (736);

        // An entry of 1 that continues a unit has a continuation record: 0x03 and zeros.
        const auto l = layoutOf (bytes);
        for (size_t e = 1; e < c.entries.size(); ++e)
        {
            if (c.entries[e] != 1)
                continue;

            // Records are 24 bytes each and start after the chunk's 8-byte head. With three
            // entries and empty texts the edit buffer starts at 64, so record 1 is at 64 + 8 + 24
            // = 96.
            auto* record = bytes.data() + l.editBuffer + 8 + 24 * e;
            std::fill (record, record + 24, 0);
            record[0] = c.entries[e - 1] == wideId ? 0x03 : 0x00;
        }

        TestHost host (g3n());
        ZxNPatchData patch (&host);
        ASSERT_EQ (patch.setRawData (rawOf (bytes)), "");
        std::vector<int> ids;
        for (const auto& u : patch.getUnits())
            ids.push_back (u->getId());
        EXPECT_EQ (ids, c.unitIds);
        // The expected load is summed over units, not header entries, so the wide effect counts
        // once although it fills two slots.
        EXPECT_DOUBLE_EQ (patch.getDspLoad(),
                          [&]
                          {
                              double sum = 0;
                              for (auto id : c.unitIds)
                                  sum += fixtureFactory()->getEffectInfo (id)->getDsp();
                              return sum;
                          }());
    }
}

TEST (ZxNPatchData, TheDspLoadIsKnownOnlyWhileEveryEffectHasAFigure)
{
    constexpr int unknownId = 0x0A000050;
    auto image = ZxnPatchImage::emptyPatch (g3n());
    image.units = { unit (compId, 1, 1), unit (unknownId, 1, 1), unit (wideId, 2, 1) };

    // A negative load stands for unknown. One effect without a figure is enough for that, whatever
    // the others need, and taking it out of the chain brings the sum back.
    TestHost host (g3n());
    ZxNPatchData patch (&host);
    ASSERT_EQ (patch.setRawData (rawOf (image.encode (736))), "");
    EXPECT_LT (patch.getDspLoad(), 0.0) << "nothing is known of the unknown effect's need";

    PlimEffectInfoSet set;
    int selected = 0;
    patch.getEffects (set, selected);
    set.effects.erase (set.effects.begin() + 1);
    ASSERT_TRUE (patch.setEffects (set, 0, true));
    // With the unknown effect removed, what remains are the figures of the compressor-sized single
    // unit and the wide one, which add up to 32.
    EXPECT_DOUBLE_EQ (patch.getDspLoad(), 32.0);

    // An effect whose description gives no figure (-1) makes the load unknown again, and does not lower it.
    auto noFigure = effect (bigId);
    noFigure->setDsp (-1.0);
    set.effects.push_back (noFigure);
    ASSERT_TRUE (patch.setEffects (set, 0, true));
    EXPECT_LT (patch.getDspLoad(), 0.0);

    // The limit still holds for the figures there are: two halves reach 100 with the other between them.
    patch.setEffects (setOf ({ effect (halfId), noFigure, effect (halfId) }, image.volume), 0, true);
    EXPECT_EQ (patch.getUnits().size(), 3u) << "the chain stays";
    EXPECT_EQ (host.warnings, juce::StringArray ({ "Unable to add 'Half' because the DSP load limit was exceeded." }));
}

TEST (ZxNPatchData, UnknownEffectsKeepTheirRecordsAndTheirNeighboursReadTheirOwn)
{
    constexpr int unknownId = 0x0A000050;

    struct Case
    {
        const char* label;
        int unknownWidth;
    };

    // The width of an unknown effect cannot come from the catalogue. Both widths are tried because
    // a wrong one would shift the next unit onto a record that is not its own.
    for (const auto& c : { Case{ "single-slot unknown effect", 1 }, Case{ "two-slot unknown effect", 2 } })
    {
        SCOPED_TRACE (c.label);
        auto image = ZxnPatchImage::emptyPatch (g3n());
        image.units = { unit (compId, 1, 1, { 9, 1, 8, 77 }),
                        unit (unknownId, c.unknownWidth, 1, { 11, 22, 33, 44, 55, 66 }),
                        unit (wideId, 2, 0, { 1234, 56, 78 }) };
        image.name = "Keep";
        image.comment = "unknown inside";
        // Bit 0 belongs to the first unit and bit 2 to the third. The bits count units, not slots:
        // with the two-slot unknown effect the wide unit starts in slot 4, and its flag is still
        // bit 2.
        image.unitFlags = 0b101;
        const auto bytes = image.encode (736);

        TestHost host (g3n());
        ZxNPatchData patch (&host);
        ASSERT_EQ (patch.setRawData (rawOf (bytes)), "");
        ASSERT_EQ (patch.getUnits().size(), 3u);
        EXPECT_EQ (patch.getUnits()[1]->getId(), unknownId);

        // The unit after the unknown one reads its own record.
        const auto& wide = *patch.getUnits()[2];
        EXPECT_EQ (wide.getId(), wideId);
        EXPECT_EQ (wide.getOn(), 0);
        EXPECT_EQ (wide.getParamValue (0), 1234);
        EXPECT_EQ (wide.getParamValue (1), 56);
        EXPECT_EQ (wide.getParamValue (2), 78);
        EXPECT_TRUE (patch.getUnits()[0]->getSlotFlag());
        EXPECT_FALSE (patch.getUnits()[1]->getSlotFlag());
        EXPECT_TRUE (patch.getUnits()[2]->getSlotFlag());

        // Writing it back changes nothing, and an edit of the name changes the name only.
        ASSERT_TRUE (patch.writeImage());
        EXPECT_EQ (imageOf (patch), bytes);

        ASSERT_TRUE (patch.setName ("Renamed"));
        // The expected image keeps the unit flags at 0b101, since a new name leaves the chain
        // alone. Changing the chain further down clears them.
        auto renamed = image;
        renamed.name = "Renamed";
        EXPECT_EQ (imageOf (patch), renamed.encode (736));

        // Removing another effect in the editor keeps the unknown one with its records.
        PlimEffectInfoSet set;
        int selected = 0;
        patch.getEffects (set, selected);
        ASSERT_EQ (set.effects.size(), 3u);
        set.effects.erase (set.effects.begin());
        ASSERT_TRUE (patch.setEffects (set, 0, true));

        auto shorter = renamed;
        shorter.units.erase (shorter.units.begin());
        // A chain set through setEffects is written with its unit flags at 0, even for the units
        // that were there before.
        shorter.unitFlags = 0;
        ZxnPatchImage written;
        ASSERT_TRUE (written.decode (imageOf (patch)));
        EXPECT_EQ (imageOf (patch), shorter.encode (736));
    }
}

TEST (ZxNPatchData, MalformedImagesAreRefused)
{
    const auto good = ZxnPatchImage::emptyPatch (g3n()).encode (736);
    const auto l = layoutOf (good);

    struct Case
    {
        const char* label;
        std::function<Bytes()> make;
        const char* error;
    };

    // Each case changes its own copy of the good image, so the changes cannot add up and each
    // refusal has one cause.
    auto with = [&] (std::function<void (Bytes&)> change)
    {
        return [=]
        {
            auto b = good;
            change (b);
            return b;
        };
    };

    auto setInt = [] (Bytes& b, size_t at, int v) { putInt32 (b, at, v); };

    // The changed numbers are chosen against an image of 736 bytes: 1000 entries would need 4000
    // bytes of header, and a text of 5000 bytes would run past the end. The negative values have
    // to be caught as well, before they are used as sizes or offsets.
    const Case cases[] = {
        { "not PTCF", with ([] (Bytes& b) { b[0] = 'X'; }), "Invalid patch data" },
        { "shorter than the header", [&] { return Bytes (good.begin(), good.begin() + 30); }, "Invalid patch data" },
        { "negative entry count", with ([&] (Bytes& b) { setInt (b, 12, -1); }), "Invalid patch data" },
        { "more entries than bytes", with ([&] (Bytes& b) { setInt (b, 12, 1000); }),
          "Invalid patch data: bad used unit num" },
        { "TXE1 tag missing", with ([&] (Bytes& b) { b[l.textE] = 'X'; }), "Invalid patch data" },
        { "TXJ1 length beyond the end", with ([&] (Bytes& b) { setInt (b, l.textJ + 4, 5000); }),
          "Invalid patch data" },
        { "negative chunk length", with ([&] (Bytes& b) { setInt (b, l.textE + 4, -8); }), "Invalid patch data" },
        { "edit buffer shorter than the units",
          with (
              [&] (Bytes& b)
              {
                  // Takes out the single 24-byte record and sets the length to 0 to match. The
                  // chunks still follow each other correctly, so the only thing wrong is that the
                  // header names a unit without a record.
                  b.erase (b.begin() + (long)l.editBuffer + 8, b.begin() + (long)l.editBuffer + 32);
                  setInt (b, l.editBuffer + 4, 0);
              }),
          "Invalid patch data" },
        { "PPRM cut short", [&] { return Bytes (good.begin(), good.begin() + (long)l.params + 12); },
          "Invalid patch data" },
        { "PPRM tag missing", with ([&] (Bytes& b) { b[l.params + 3] = 'X'; }), "Invalid patch data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TestHost host (g3n());
        ZxNPatchData patch (&host);
        EXPECT_EQ (patch.setRawData (rawOf (c.make())), c.error);
    }

    // A short image still replaces the header fields it could read.
    auto shortImage = ZxnPatchImage::emptyPatch (g3n());
    shortImage.name = "Shorty";
    auto bytes = shortImage.encode (0);
    // 200 entries would take 800 bytes and the image is cut to 100, so parsing stops at the entry
    // list. The name at offset 26 lies before that and has already been taken over, which means
    // that a refused image can still change the patch.
    putInt32 (bytes, 12, 200);
    bytes.resize (100);
    TestHost host (g3n());
    ZxNPatchData patch (&host);
    EXPECT_EQ (patch.setRawData (rawOf (bytes)), "Invalid patch data: bad used unit num");
    EXPECT_EQ (patch.getName(), "Shorty");
    EXPECT_EQ (patch.getUnits().size(), 1u) << "the units stay";

    ZxNPatchData empty (&host);
    EXPECT_EQ (empty.setRawData (std::make_shared<PlimRawPresetData>()), "Invalid MIDI data");
    EXPECT_EQ (empty.reparse(), "Invalid MIDI data");
}

// A set of effects is taken as a whole or not at all: one effect that breaks a rule leaves the old
// chain in place, including the effects that would have fitted. Turning the check off silences the
// warning for a second rhythm but does not let it in.
TEST (ZxNPatchData, AddEffectRules)
{
    struct Case
    {
        const char* label;
        const char* model;
        std::vector<int> offered;
        bool check;
        std::vector<int> chainAfter;
        juce::StringArray warnings;
        int rhythmPosition, looperPosition;
    };

    const std::vector<int> before{ compId };
    // The DSP limit is exclusive, so 99.99 fits and 100.0 does not. Slots are counted by width:
    // three wide units and a rhythm make 3 * 2 + 1 = 7 and fit the zg3n, four wide units make 8
    // and do not. The zg5n takes 4 * 2 + 1 = 9. Two empty effects shrink to one.
    const Case cases[] = {
        { "two rhythms",
          "zg3n",
          { rhythmId, compId, rhythmId },
          true,
          before,
          { "Only one instance of 'Rhythm' is allowed." },
          0,
          0 },
        { "two rhythms unchecked", "zg3n", { rhythmId, compId, rhythmId }, false, before, {}, 0, 0 },
        { "two loopers",
          "zg3n",
          { looperMonoId, looperStereoId },
          true,
          before,
          { "Only one instance of 'Looper' is allowed." },
          0,
          0 },
        { "DSP sum 99.99", "zg3n", { heavyId, halfId }, true, { heavyId, halfId }, {}, 0, 0 },
        { "DSP sum 100.0",
          "zg3n",
          { halfId, halfId },
          true,
          before,
          { "Unable to add 'Half' because the DSP load limit was exceeded." },
          0,
          0 },
        { "seven slots fit",
          "zg3n",
          { wideId, wideId, wideId, rhythmId },
          true,
          { wideId, wideId, wideId, rhythmId },
          {},
          7,
          0 },
        { "eight slots do not",
          "zg3n",
          { wideId, wideId, wideId, wideId },
          true,
          before,
          { "Unable to add 'Wide' because the pedal has no free effect slot." },
          0,
          0 },
        { "rhythm in the ninth slot",
          "zg5n",
          { wideId, wideId, wideId, wideId, rhythmId },
          true,
          { wideId, wideId, wideId, wideId, rhythmId },
          {},
          9,
          0 },
        { "only empty effects", "zg3n", { 0, 0 }, true, { 0 }, {}, 0, 0 },
        { "looper after a wide unit", "zg3n", { wideId, looperStereoId }, true, { wideId, looperStereoId }, {}, 0, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto& model = ZxnModel::byId (c.model);
        TestHost host (model);
        ZxNPatchData patch (&host);
        ASSERT_TRUE (patch.setEffects (setOf ({ effect (compId) }, 100), 0, true));

        std::vector<std::shared_ptr<PlimEffectInfo>> offered;
        // The empty effect is cloned from the catalogue, so the patch does not receive the shared
        // entry itself.
        for (auto id : c.offered)
            offered.push_back (id == 0 ? fixtureFactory()->getEffectInfo (0)->clone() : effect (id));

        // The call returns true even for a refused chain, because the volume goes from 100 to 77
        // and the image is written for that.
        EXPECT_TRUE (patch.setEffects (setOf (offered, 77), 0, c.check));
        EXPECT_EQ (host.warnings, c.warnings);
        EXPECT_EQ (patch.getVolume(), 77) << "the volume is taken even from a refused set";

        std::vector<int> chain;
        for (const auto& u : patch.getUnits())
            chain.push_back (u->getId());
        EXPECT_EQ (chain, c.chainAfter);
        EXPECT_EQ (patch.getRhythmPosition(), c.rhythmPosition);
        EXPECT_EQ (patch.getLooperPosition(), c.looperPosition);

        // The image holds what the fields say.
        ZxNPatchData reread (&host);
        ASSERT_EQ (reread.setRawData (rawOf (imageOf (patch))), "");
        EXPECT_EQ (reread.getVolume(), 77);
        EXPECT_EQ (reread.getRhythmPosition(), c.rhythmPosition);
        EXPECT_EQ (reread.getUnits().size(), c.chainAfter.size());
    }
}

TEST (ZxNPatchData, UnchangedChainOnlyMovesTheSelection)
{
    TestHost host (g3n());
    ZxNPatchData patch (&host);
    ASSERT_TRUE (patch.setEffects (setOf ({ effect (compId, 1, { 1, 0, 2, 3 }), effect (wideId) }, 90), 0, true));
    const auto image = imageOf (patch);

    // Returns false because neither the chain nor the volume differs, so there is nothing to
    // write. The selection still moves from 0 to 1, and since the image stays equal, it is not
    // part of the stored patch.
    EXPECT_FALSE (patch.setEffects (setOf ({ effect (compId, 1, { 1, 0, 2, 3 }), effect (wideId) }, 90), 1, true));
    EXPECT_EQ (patch.getSelectedUnit(), 1);
    EXPECT_EQ (imageOf (patch), image);

    EXPECT_FALSE (patch.setEffects (setOf ({ effect (compId, 1, { 1, 0, 2, 3 }), effect (wideId) }, 90), 7, true));
    EXPECT_EQ (patch.getSelectedUnit(), 1) << "limited to the last unit";

    // One step of volume, and after it one step of a single parameter, is enough to count as a
    // change and to be written.
    EXPECT_TRUE (patch.setEffects (setOf ({ effect (compId, 1, { 1, 0, 2, 3 }), effect (wideId) }, 91), 0, true));
    EXPECT_NE (imageOf (patch), image);

    EXPECT_TRUE (patch.setEffects (setOf ({ effect (compId, 1, { 1, 0, 2, 4 }), effect (wideId) }, 91), 0, true));
    EXPECT_EQ (patch.getUnits()[0]->getParamValue (3), 4);
}

TEST (ZxNPatchData, FillersOfTheFourModelsAreCopies)
{
    TestHost host (ZxnModel::byId ("zg1f"));
    ZxNPatchData patch (&host);
    ASSERT_TRUE (patch.writeImage());
    ASSERT_EQ (patch.getUnits().size(), 5u);

    const auto& catalogueEmpty = fixtureFactory()->getEffectInfo (0);

    for (const auto& u : patch.getUnits())
    {
        // The comparison is between pointers: a filler that shared the catalogue's object would
        // pass its on state to the catalogue and from there to other patches.
        EXPECT_NE (u, catalogueEmpty);
        u->setOn (1); // a live change of a filler
    }

    EXPECT_EQ (catalogueEmpty->getOn(), 0) << "the catalogue is untouched";
}

TEST (ZxNPatchData, NamesAndComments)
{
    TestHost host (g3n());

    struct NameCase
    {
        juce::String offered;
        juce::String stored;
        std::string field;
    };

    // The name is trimmed and loses its non-ASCII characters, but keeps its length; only the field
    // in the image is cut to 10 bytes or filled up with blanks. A name with nothing left is still
    // accepted and gives ten blanks.
    const NameCase names[] = {
        { "  Clean  ", "Clean", "Clean     " },
        { "TwelveChars!", "TwelveChars!", "TwelveChar" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 Cr\xc3\xa8me"), "Caf Crme", "Caf Crme  " },
        { juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), "", "          " },
    };

    for (const auto& c : names)
    {
        SCOPED_TRACE (c.offered);
        ZxNPatchData patch (&host);
        ASSERT_TRUE (patch.setName (c.offered));
        EXPECT_EQ (patch.getName(), c.stored);
        const auto image = imageOf (patch);
        EXPECT_EQ (std::string (image.begin() + 26, image.begin() + 36), c.field);
    }

    // A name set directly (as the pedal reports it) is never cut inside a character.
    ZxNPatchData direct (&host);
    // The nine letters take 9 bytes and the last character 2, so a cut at 10 bytes would keep half
    // of it. It is dropped whole and a blank fills the field. Unlike setName, setNameField needs a
    // separate writeImage.
    direct.setNameField (juce::String::fromUTF8 ("abcdefghi\xc3\xa9"));
    ASSERT_TRUE (direct.writeImage());
    const auto directImage = imageOf (direct);
    EXPECT_EQ (std::string (directImage.begin() + 26, directImage.begin() + 36), "abcdefghi ");

    struct CommentCase
    {
        juce::String comment;
        int chunkLength;
    };

    // The length is the 8-byte chunk head plus the text with its zero byte, rounded up to a
    // multiple of 4. "Hi!" needs 3 + 1 = 4 and gives 12, "Hiya" needs 5, takes 8 and gives 16. An
    // empty comment has no payload, not even the zero byte.
    for (const auto& c :
         { CommentCase{ "", 8 }, CommentCase{ "Hi", 12 }, CommentCase{ "Hi!", 12 }, CommentCase{ "Hiya", 16 } })
    {
        ZxNPatchData patch (&host);
        ASSERT_TRUE (patch.setComment (c.comment));
        const auto image = imageOf (patch);
        const auto l = layoutOf (image);
        EXPECT_EQ ((int)(l.editBuffer - l.textE), c.chunkLength) << c.comment;
        EXPECT_EQ (std::string (image.begin() + (long)l.textE, image.begin() + (long)l.textE + 4), "TXE1");
    }

    // A comment that would make the image larger than the pedal's patch is refused.
    ZxNPatchData patch (&host);
    ASSERT_TRUE (patch.setComment ("short"));
    const auto before = imageOf (patch);

    // 700 characters and the zero byte round up to 704, and 108 + 704 = 812 is more than 736. A
    // refused comment leaves both the field and the image as they were, and the reason is found in
    // getWriteError.
    EXPECT_FALSE (patch.setComment (juce::String::repeatedString ("x", 700)));
    EXPECT_EQ (patch.getComment(), "short");
    EXPECT_EQ (imageOf (patch), before);
    EXPECT_TRUE (patch.getWriteError().isNotEmpty());

    // The longest comment that fits is taken: 108 bytes of chunks with an empty comment.
    const auto longest = 736 - 108 - 1 - 3; // the text, its zero byte, a payload that is a multiple of 4
    // 624 characters and the zero byte are 625, rounded up to 628, and 108 + 628 fills the 736
    // bytes exactly. Four more characters would need 740.
    EXPECT_TRUE (patch.setComment (juce::String::repeatedString ("y", longest)));
    EXPECT_EQ (int32At (imageOf (patch), 4), 736);
    EXPECT_FALSE (patch.setComment (juce::String::repeatedString ("y", longest + 4)));

    // A chain change that no longer fits beside a long comment keeps the old chain.
    EXPECT_FALSE (patch.setEffects (setOf ({ effect (compId), effect (wideId) }, 100), 0, true));
    EXPECT_EQ (patch.getUnits().size(), 1u);
    // The host is shared by the whole test, so a count of one also shows that the refused comments
    // raised no warning.
    EXPECT_EQ (host.warnings.size(), 1);
}

TEST (ZxNPatchData, PatchParametersAsRead)
{
    auto image = ZxnPatchImage::emptyPatch (g3n());
    image.units = { unit (compId, 1, 1), unit (looperMonoId, 1, 1) };
    auto bytes = image.encode (736);
    const auto l = layoutOf (bytes);

    // Two bits in the looper field read as no looper.
    bytes[l.params + 8 + 5] |= 0xA0;
    TestHost host (g3n());
    host.rhythmOn = true;
    ZxNPatchData patch (&host);
    ASSERT_EQ (patch.setRawData (rawOf (bytes)), "");
    // The position comes from the stored field and is not worked out from the chain, which does
    // have a looper in its second slot.
    EXPECT_EQ (patch.getLooperPosition(), 0);

    // The rhythm unit carries the device's rhythm state.
    auto withRhythm = ZxnPatchImage::emptyPatch (g3n());
    // The on state in the record is not what isDeviceOn reports here; that comes from
    // host.rhythmOn, set before the image is parsed.
    withRhythm.units = { unit (rhythmId, 1, 1) };
    withRhythm.rhythmPosition = 1;
    ASSERT_EQ (patch.setRawData (rawOf (withRhythm.encode (736))), "");
    EXPECT_TRUE (patch.getUnits()[0]->isDeviceOn());
    EXPECT_EQ (patch.getRhythmPosition(), 1);

    // The same raw data again is not parsed again.
    patch.setSelectedUnit (5);
    EXPECT_EQ (patch.getSelectedUnit(), 0);
    EXPECT_EQ (patch.setRawData (patch.getRawData()), "");
}
