/*
 * Checks byte for byte how ZxNPatchData reads, edits and writes the images of real patches. Each
 * image goes two ways: Parsed reads it into a patch with a host and the model's catalogue, and
 * Pieces cuts it into entries, records and chunks, which a test changes by hand and joins again
 * into the image it expects. Because the whole image is compared, a byte changed outside the edit
 * fails the test as well. Where an expected image needs a bit field or a new record, ZxnPatchImage
 * supplies it.
 */
#include "RealPatchFixtures.h"
#include "ZxnTestSupport.h"

#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zxn_test;

namespace
{
/** A real image cut into its pieces by the test's own reading, to build the image an edit must give. */
struct Pieces
{
    Bytes original;
    std::vector<juce::uint32> entries;
    Bytes textChunks; // TXJ1 and TXE1, tags and lengths included
    std::vector<Bytes> records;
    Bytes paramsChunk;
    size_t end = 0; // end of the chunks in the original

    explicit Pieces (const Bytes& image)
        : original (image)
    {
        // Byte 12 holds the number of entries, and the entries are 4 bytes each from byte 36 on.
        // With 5 entries the first chunk starts at 36 + 20 = 56. Nothing is checked against the
        // size, so the image has to be whole.
        const auto n = (size_t)int32At (image, 12);
        for (size_t i = 0; i < n; ++i)
            entries.push_back ((juce::uint32)int32At (image, 36 + 4 * i));

        auto at = 36 + 4 * n;
        const auto textStart = at;
        // A chunk is a 4-byte tag, a 4-byte length and the payload, so 8 + length leads to the
        // next one. The two text chunks are stepped over here and kept as one block.
        at += 8 + (size_t)int32At (image, at + 4);
        at += 8 + (size_t)int32At (image, at + 4);
        textChunks.assign (image.begin() + (long)textStart, image.begin() + (long)at);

        const auto recordsLength = (size_t)int32At (image, at + 4);
        // A record is 24 bytes, and record r belongs to entry r, continuations included. An edit
        // of the pieces must therefore change both lists in the same places.
        for (size_t r = 0; r < recordsLength / 24; ++r)
            records.emplace_back (image.begin() + (long)(at + 8 + 24 * r),
                                  image.begin() + (long)(at + 8 + 24 * r + 24));

        at += 8 + recordsLength;
        // The last chunk is taken as 20 bytes, 8 of tag and length and 12 of payload, without
        // reading its length.
        paramsChunk.assign (image.begin() + (long)at, image.begin() + (long)at + 20);
        end = at + 20;
    }

    /** Where the edit-buffer payload and the patch-parameter payload start in the original. */
    size_t editBufferPayload() const { return 36 + 4 * entries.size() + textChunks.size() + 8; }
    size_t paramsPayload() const { return end - 12; }

    /** The image with these pieces: the original header, the chunks joined, and the padding the original held
        past both its own chunks and the new ones (zeros where the old chunks stood). */
    Bytes build() const
    {
        // The first 36 bytes come from original, so a change to the name has to be made there. The
        // length and the number of entries in them are put right further down.
        Bytes out (original.begin(), original.begin() + 36);
        auto put = [&out] (juce::uint32 v)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back ((juce::uint8) (v >> (8 * i)));
        };

        for (auto e : entries)
            put (e);

        out.insert (out.end(), textChunks.begin(), textChunks.end());
        out.insert (out.end(), { 'E', 'D', 'T', 'B' });
        put ((juce::uint32) (24 * records.size()));

        for (const auto& r : records)
            out.insert (out.end(), r.begin(), r.end());

        out.insert (out.end(), paramsChunk.begin(), paramsChunk.end());

        // Taken before the padding is added: the length in the header covers the header and the
        // chunks only. One entry less with its record makes it 4 + 24 = 28 smaller.
        const auto length = (juce::uint32)out.size();
        for (size_t i = 0; i < 4; ++i)
            out[4 + i] = (juce::uint8) (length >> (8 * i));
        for (size_t i = 0; i < 4; ++i)
            out[12 + i] = (juce::uint8) ((juce::uint32)entries.size() >> (8 * i));

        const auto newEnd = out.size();
        out.resize (original.size(), 0);

        // The total size stays that of the original, so the new chunks must fit in it. If the
        // chunks shrink from an end of 600 to 572, bytes 572 to 599 stay zero and copying starts
        // at 600. If they grow, copying starts at newEnd, so that old padding does not overwrite
        // the new chunks.
        for (auto i = std::max (newEnd, end); i < original.size(); ++i)
            out[i] = original[i];

        return out;
    }
};

/** The catalogue of a real patch's model, with the family's descriptions of the ids it lacks. */
std::shared_ptr<TestFactory> catalogueOf (const std::string& model)
{
    // The catalogues are static: each is made once and shared by all tests, so a test must clone
    // an effect before it changes it.
    static const auto shipped = juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-zxn.xml");
    static const auto g3n = std::make_shared<TestFactory> (shipped, 0xF00, 0x200, true);
    static const auto b1xFour = std::make_shared<TestFactory> (shipped, 0xF0000000, 0x10000000, true);
    // Only zb1xf is told apart; any other model name gets the G3n catalogue.
    return model == "zb1xf" ? b1xFour : g3n;
}

struct Parsed
{
    explicit Parsed (const RealPatch& real)
        : host (ZxnModel::byId (real.model), catalogueOf (real.model)),
          patch (&host)
    {
        // The error is kept for the test to look at, since an ASSERT cannot be used in a
        // constructor. It has to be empty before the patch is used.
        error = patch.setRawData (rawOf (real.image)).toStdString();
    }

    PlimEffectInfoSet effects() const
    {
        PlimEffectInfoSet set;
        int selected = 0;
        patch.getEffects (set, selected);
        return set;
    }

    // Has to stand before patch, which is given its address on construction.
    TestHost host;
    ZxNPatchData patch;
    std::string error;
};

/** Index of the first record of effect number index (empty units left out) of a real image. */
size_t firstRecordOf (const Pieces& pieces, int index)
{
    int effect = -1;
    for (size_t e = 0; e < pieces.entries.size(); ++e)
    {
        // Entry 0 is an empty unit and entry 1 continues the one before it. The && reaches
        // ++effect only for other ids, so just real effects are counted. With the entries
        // 0x04000050, 1, 0x02000050, effect 1 is found at entry 2.
        if (pieces.entries[e] != 0 && pieces.entries[e] != 1 && ++effect == index)
            return e;
    }
    // An index past the last effect gives the number of entries, which is no valid record, so
    // callers must name an effect the image has.
    return pieces.entries.size();
}

/** Number of entries (first and continuation) of the unit whose first entry is at e. */
size_t widthAt (const Pieces& pieces, size_t e, const PlimEffectFactory& catalogue)
{
    const auto effect = catalogue.findPatchEffect ((int)pieces.entries[e]);
    size_t width = 1;
    // An effect the catalogue does not know may take up to two entries; whether it does is left to
    // the image.
    const size_t slots = effect != nullptr ? (size_t)effect->getSlots() : 2;

    // The catalogue sets the upper limit and the image decides: a two-slot effect with no
    // continuation after its first entry counts as one wide.
    while (width < slots && e + width < pieces.entries.size() && pieces.entries[e + width] == 1)
        ++width;

    return width;
}
} // namespace

TEST (ZxNRealPatches, FixturesAreThere)
{
    // The loops in the other tests would pass without checking anything if no fixtures were found,
    // so the numbers are fixed here.
    EXPECT_EQ (realPatchesOf ("zg3n").size(), 8u);
    EXPECT_EQ (realPatchesOf ("zb1xf").size(), 5u);

    for (const auto& real : realPatches())
    {
        SCOPED_TRACE (real.label);
        EXPECT_EQ (real.image.size(), real.model == "zg3n" ? 736u : 760u);
        EXPECT_EQ (std::string (real.image.begin(), real.image.begin() + 4), "PTCF");
    }
}

TEST (ZxNRealPatches, WritingBackUnchangedGivesTheSameBytes)
{
    for (const auto& real : realPatches())
    {
        SCOPED_TRACE (real.label);
        Parsed parsed (real);
        ASSERT_EQ (parsed.error, "");
        auto& patch = parsed.patch;

        // All the steps work on the same patch one after the other, so a byte changed by one of
        // them also shows in those that follow.
        ASSERT_TRUE (patch.writeImage());
        EXPECT_EQ (imageOf (patch), real.image) << "written back unchanged";

        ASSERT_TRUE (patch.setName (patch.getName()));
        EXPECT_EQ (imageOf (patch), real.image) << "renamed to its own name";

        ASSERT_TRUE (patch.setComment (patch.getComment()));
        EXPECT_EQ (imageOf (patch), real.image) << "its own comment";

        // The editor's road: the effects as the editors get them, offered back unchanged.
        auto set = parsed.effects();
        // False means that the set offered equals what the patch holds. The image must then stay
        // as it is.
        EXPECT_FALSE (patch.setEffects (set, 0, true)) << "nothing changed";
        EXPECT_EQ (imageOf (patch), real.image);

        // Every parameter set to its own value, as the pedal's live messages set them, then a rewrite.
        for (const auto& unit : patch.getUnits())
        {
            unit->setOn (unit->getOn());
            for (int k = 0; k < unit->getNumParams(); ++k)
                unit->setParamValue (k, unit->getParamValue (k));
        }
        patch.setVolume (patch.getVolume());
        ASSERT_TRUE (patch.writeImage());
        EXPECT_EQ (imageOf (patch), real.image) << "every value set to itself";
        EXPECT_TRUE (parsed.host.warnings.isEmpty());

        // The image written is read as the same patch again.
        Parsed again (RealPatch{ real.label, real.model, imageOf (patch) });
        EXPECT_TRUE (again.patch.hasSameEffects (patch));
    }
}

TEST (ZxNRealPatches, WideEffectsReadAsOneUnitAndTheChainTakesThePedalsEntries)
{
    for (const auto& real : realPatches())
    {
        SCOPED_TRACE (real.label);
        Parsed parsed (real);
        ASSERT_EQ (parsed.error, "");
        const Pieces pieces (real.image);

        // The units take exactly the image's entries, and none is an empty unit made of a continuation.
        size_t entries = 0;
        // Stored data holds 24 bytes for each entry, so 48 bytes count as two. A unit with less
        // than a whole record still counts as one, because it takes an entry all the same.
        for (const auto& unit : parsed.patch.getUnits())
            entries += (size_t)juce::jlimit (1, 2, (int)unit->getStoredData().getSize() / 24);
        EXPECT_EQ (entries, pieces.entries.size());

        // Units and entries are walked side by side, u by one unit and e by the width of that
        // unit. If a continuation were read as a unit of its own, the ids would fall out of step
        // from there on.
        for (size_t e = 0, u = 0; e < pieces.entries.size(); ++u)
        {
            ASSERT_LT (u, parsed.patch.getUnits().size());
            const auto& unit = *parsed.patch.getUnits()[u];
            EXPECT_EQ ((juce::uint32)unit.getId(), pieces.entries[e]) << "unit " << u;
            e += widthAt (pieces, e, *catalogueOf (real.model));
        }
    }

    // Named cases: amplifiers and equalisers two slots wide.
    struct Case
    {
        const char* label;
        int effect;
        int id;
        const char* name;
    };

    // The second column is the place in the set the editors get, where a wide effect is one
    // element, and not the place among the entries.
    const Case cases[] = {
        { "g3n-2.20/patch_000.ptcf", 1, 0x04000050, "XtasyBlue" },
        { "g3n-2.20/patch_007.ptcf", 4, 0x02000050, "Gt GEQ" },
        { "g3n-2.20/patch_060.ptcf", 2, 0x060000e0, "Kick FLNG" },
        { "b1xfour-2.00/patch_00.syx", 2, 0x03800011, "Bass DRV" },
        { "b1xfour-2.00/patch_40.syx", 3, 0x04800031, "SMR400" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The two ends of the range come from separate calls, so realPatches has to return the
        // same container each time.
        const auto found = std::find_if (realPatches().begin(), realPatches().end(),
                                         [&] (const RealPatch& p) { return p.label == c.label; });
        ASSERT_NE (found, realPatches().end());
        Parsed parsed (*found);
        const auto set = parsed.effects();
        ASSERT_GT ((int)set.effects.size(), c.effect);
        const auto& wide = *set.effects[(size_t)c.effect];
        EXPECT_EQ (wide.getId(), c.id);
        EXPECT_EQ (wide.getName(), c.name);
        EXPECT_EQ (wide.getSlots(), 2);
        EXPECT_EQ (wide.getStoredData().getSize(), 48u) << "both records go with it";
    }
}

TEST (ZxNRealPatches, AnEffectTheModelsListLacksIsShownAsTheFamilyDescribesIt)
{
    const auto real = realPatchesOf ("zb1xf")[3];
    // The patch is picked by its position, so the label is checked too: a changed order of the
    // fixtures fails here and not in the values below.
    ASSERT_EQ (real.label, "b1xfour-2.00/patch_27.syx");
    Parsed parsed (real);
    ASSERT_EQ (parsed.error, "");

    const auto& catalogue = *catalogueOf ("zb1xf");
    EXPECT_EQ (catalogue.getEffectInfo (0x07000010), nullptr) << "not in the B1X Four's own catalogue";

    const auto set = parsed.effects();
    ASSERT_EQ (set.effects.size(), 5u);
    const auto& bomber = *set.effects[4];
    EXPECT_EQ (bomber.getId(), 0x07000010);
    EXPECT_EQ (bomber.getName(), "Bomber");
    ASSERT_NE (bomber.getGroup(), nullptr);
    EXPECT_EQ (bomber.getGroup()->id, 7);

    // Its parameters are read from its own record, as the pedal's reading gives them.
    kz::emulator::ZxnPatchImage image;
    ASSERT_TRUE (image.decode (real.image));
    const auto& stored = image.units[4];
    // Makes sure that unit 4 of this second decoding and effect 4 of the set are the same effect
    // before their values are compared.
    ASSERT_EQ (stored.id, 0x07000010);
    juce::StringArray names;
    for (int k = 0; k < bomber.getNumParams(); ++k)
    {
        names.add (bomber.getParams()[(size_t)k]->getName());
        EXPECT_EQ (bomber.getParamValue (k), stored.params[(size_t)k]) << k;
    }
    // The ON/OFF in this list is an ordinary parameter; the on state of the unit is compared
    // separately below.
    EXPECT_EQ (names, juce::StringArray ({ "Decay", "Tone", "Mix", "ON/OFF" }));
    EXPECT_EQ (bomber.getOn(), stored.on);
    EXPECT_EQ (bomber.getStoredData().getSize(), 24u) << "its record goes with it";
    EXPECT_EQ (set.effects[3]->getOn(), 0) << "its neighbour reads its own record";
}

TEST (ZxNRealPatches, AnEditChangesOnlyTheBytesOfThatEdit)
{
    // A case states one change twice: edit makes it on the patch or on the effect set, and
    // expected makes it by hand on the pieces of the same image. The functions made below capture
    // their arguments by value, because they run long after their makers have returned.
    struct Case
    {
        const char* label;
        const char* fixture;
        std::function<void (ZxNPatchData&, PlimEffectInfoSet&)> edit;
        std::function<Bytes (Pieces&)> expected;
    };

    // An edit through the editors' road: the effect set changed and offered back.
    auto setParam = [] (int effect, int param, int value) {
        return [=] (ZxNPatchData&, PlimEffectInfoSet& set)
        { set.effects[(size_t)effect]->setParamValue (param, value); };
    };

    auto paramBitsChanged = [] (int effect, int param, int value)
    {
        return [=] (Pieces& p)
        {
            // The change goes into the first record of the effect, also when the effect is wide.
            // The pair from paramBits tells setBits which field to write.
            auto& record = p.records[firstRecordOf (p, effect)];
            const auto bits = ZxnPatchImage::paramBits (param);
            ZxnPatchImage::setBits (record.data(), bits.first, bits.second, (juce::uint32)value);
            return p.build();
        };
    };

    auto removeEffect = [] (int effect)
    { return [=] (ZxNPatchData&, PlimEffectInfoSet& set) { set.effects.erase (set.effects.begin() + effect); }; };

    auto withoutEntries = [] (int effect, size_t width, bool fourFiller)
    {
        return [=] (Pieces& p)
        {
            // Entries and records are cut over the same range to keep them paired. A wide effect
            // is a single element of the set but two entries here, so removing it takes 2 * (4 +
            // 24) = 56 bytes off the length.
            const auto first = firstRecordOf (p, effect);
            p.entries.erase (p.entries.begin() + (long)first, p.entries.begin() + (long)(first + width));
            p.records.erase (p.records.begin() + (long)first, p.records.begin() + (long)(first + width));

            if (fourFiller)
            {
                // The Four models fill the chain up to five units with a new empty unit.
                p.entries.push_back (0);
                // An entry and a blank record add back 28 bytes, so on a Four the length is
                // unchanged after an effect of one slot is removed.
                p.records.push_back (Bytes (24, 0));
            }

            return p.build();
        };
    };

    auto swapEffects = [] (int a)
    {
        return [=] (ZxNPatchData&, PlimEffectInfoSet& set)
        { std::swap (set.effects[(size_t)a], set.effects[(size_t)a + 1]); };
    };

    auto swappedEntries = [] (int a, size_t widthA, size_t widthB)
    {
        return [=] (Pieces& p)
        {
            // The second effect is brought in front of the first, and each keeps its own order
            // inside. With widths 2 and 1 the entries A, 1, B become B, A, 1, so the continuation
            // still follows its first entry. The two effects must be neighbours with no empty unit
            // between them.
            const auto first = firstRecordOf (p, a);
            std::rotate (p.entries.begin() + (long)first, p.entries.begin() + (long)(first + widthA),
                         p.entries.begin() + (long)(first + widthA + widthB));
            std::rotate (p.records.begin() + (long)first, p.records.begin() + (long)(first + widthA),
                         p.records.begin() + (long)(first + widthA + widthB));
            return p.build();
        };
    };

    // The widths given to withoutEntries and swappedEntries are those of the effects in the named
    // fixture and must be changed along with it. The value 4095 is 2^12 - 1, the most that 12 bits
    // hold, so a write that spills over would show in the bits beside the field.
    const Case cases[] = {
        { "a parameter of a wide amplifier", "g3n-2.20/patch_000.ptcf", setParam (1, 0, 17),
          paramBitsChanged (1, 0, 17) },
        { "a 12-bit field to its top", "g3n-2.20/patch_041.ptcf", setParam (0, 1, 4095),
          paramBitsChanged (0, 1, 4095) },
        { "an equaliser band", "g3n-2.20/patch_007.ptcf", setParam (4, 2, 3), paramBitsChanged (4, 2, 3) },
        { "a parameter next to the effect the list lacks", "b1xfour-2.00/patch_27.syx", setParam (3, 0, 2),
          paramBitsChanged (3, 0, 2) },
        { "an effect switched off", "b1xfour-2.00/patch_05.syx",
          [] (ZxNPatchData&, PlimEffectInfoSet& set) { set.effects[1]->setOn (0); },
          [] (Pieces& p)
          {
              // Clears bit 0 of the first byte, the on bit, and keeps the other seven bits of that
              // byte.
              p.records[firstRecordOf (p, 1)][0] &= 0xFE;
              return p.build();
          } },
        { "the name", "g3n-2.20/patch_074.ptcf",
          [] (ZxNPatchData& patch, PlimEffectInfoSet&) { patch.setName ("Bomb"); },
          [] (Pieces& p)
          {
              // The name fills the 10 bytes from 26 to 35, right before the entries, and is padded
              // with spaces: four letters and six spaces. It goes into original because build
              // copies the header from there.
              std::memcpy (p.original.data() + 26, "Bomb      ", 10);
              return p.build();
          } },
        { "the name of a B1X Four patch", "b1xfour-2.00/patch_09.syx",
          [] (ZxNPatchData& patch, PlimEffectInfoSet&) { patch.setName ("Chorus 2"); },
          [] (Pieces& p)
          {
              std::memcpy (p.original.data() + 26, "Chorus 2  ", 10);
              return p.build();
          } },
        { "the volume", "b1xfour-2.00/patch_00.syx",
          [] (ZxNPatchData&, PlimEffectInfoSet& set) { set.patchVolume = 90; },
          [] (Pieces& p)
          {
              ZxnPatchImage::setBits (p.paramsChunk.data() + 8, 63, 7, 90);
              return p.build();
          } },
        { "the volume of a G3n patch", "g3n-2.20/patch_002.ptcf",
          [] (ZxNPatchData&, PlimEffectInfoSet& set) { set.patchVolume = 7; },
          [] (Pieces& p)
          {
              // The volume lies in the same place as in a B1X Four image; + 8 steps over the tag
              // and length of the chunk.
              ZxnPatchImage::setBits (p.paramsChunk.data() + 8, 63, 7, 7);
              return p.build();
          } },
        { "one effect removed", "g3n-2.20/patch_020.ptcf", removeEffect (0), withoutEntries (0, 1, false) },
        { "a wide effect removed", "g3n-2.20/patch_060.ptcf", removeEffect (0), withoutEntries (0, 2, false) },
        { "a wide equaliser removed", "g3n-2.20/patch_007.ptcf", removeEffect (4), withoutEntries (4, 2, false) },
        { "an effect of a Four removed", "b1xfour-2.00/patch_09.syx", removeEffect (1), withoutEntries (1, 1, true) },
        { "a parameter of an effect the model's list lacks", "b1xfour-2.00/patch_27.syx", setParam (4, 1, 9),
          paramBitsChanged (4, 1, 9) },
        { "the effect the list lacks removed", "b1xfour-2.00/patch_27.syx", removeEffect (4),
          withoutEntries (4, 1, true) },
        { "a wide effect moved later", "g3n-2.20/patch_000.ptcf", swapEffects (1), swappedEntries (1, 2, 1) },
        { "an effect moved before a wide one", "g3n-2.20/patch_060.ptcf", swapEffects (0), swappedEntries (0, 2, 1) },
        { "the effect the list lacks moved", "b1xfour-2.00/patch_27.syx", swapEffects (3), swappedEntries (3, 1, 1) },
        { "a wide amplifier moved on a Four", "b1xfour-2.00/patch_00.syx", swapEffects (1), swappedEntries (1, 1, 2) },
        { "an effect added", "g3n-2.20/patch_074.ptcf",
          [] (ZxNPatchData&, PlimEffectInfoSet& set)
          {
              // The clone is needed because the catalogue's own effect is shared with the other
              // tests. Its default values are the ones the expected record is built from below.
              auto added = catalogueOf ("zg3n")->getEffectInfo (0x01000010)->clone();
              added->resetParamsToDefaults();
              added->setOn (1);
              set.effects.push_back (added);
          },
          [] (Pieces& p)
          {
              // The emulator's own writer makes the new unit's record.
              const auto effect = catalogueOf ("zg3n")->getEffectInfo (0x01000010);
              ZxnPatchImage single;
              ZxnPatchImage::Unit u;
              u.id = 0x01000010;
              u.on = 1;
              for (int k = 0; k < effect->getNumParams(); ++k)
                  u.params[(size_t)k] = effect->getParams()[(size_t)k]->getDefaultValue();
              single.units = { u };
              // This image with a single unit is made only to cut out its one record; the rest of
              // it is thrown away.
              const Pieces written (single.encode (736));
              // The new effect goes to the end of the chain, as push_back does in the set. The
              // chunks grow by 28 bytes, so build keeps only the padding that lies behind them.
              p.entries.push_back (0x01000010);
              p.records.push_back (written.records[0]);
              return p.build();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto found = std::find_if (realPatches().begin(), realPatches().end(),
                                         [&] (const RealPatch& p) { return p.label == c.fixture; });
        ASSERT_NE (found, realPatches().end());

        Parsed parsed (*found);
        ASSERT_EQ (parsed.error, "");
        auto set = parsed.effects();
        c.edit (parsed.patch, set);

        // Cases that rename the patch leave the set as it was read, so this call brings nothing
        // new and must keep the name already written.
        parsed.patch.setEffects (set, 0, true);

        Pieces expected (found->image);
        const auto want = c.expected (expected);
        // A case that asks for a value the fixture already holds would pass without testing an
        // edit.
        EXPECT_NE (want, found->image) << "the case changes something";
        const auto got = imageOf (parsed.patch);
        EXPECT_EQ (got.size(), want.size());

        // Comparing single bytes makes a failure name the offset. Both sizes limit the loop, so
        // images of unequal length are not read past their end.
        for (size_t i = 0; i < got.size() && i < want.size(); ++i)
            EXPECT_EQ (got[i], want[i]) << "byte " << i;

        EXPECT_TRUE (parsed.host.warnings.isEmpty()) << parsed.host.warnings.joinIntoString ("; ");
    }
}

TEST (ZxNRealPatches, ARhythmKeepsTheOnBitItsRecordHolds)
{
    // The catalogue marks the rhythm always on (the editor shows no on/off switch for it), yet its record in
    // a patch carries an on bit like any unit: the codec reads and writes that bit as the bytes hold it.
    const auto& model = ZxnModel::byId ("zg3n");

    for (const auto& real : realPatchesOf ("zg3n"))
    {
        for (const int on : { 0, 1 })
        {
            SCOPED_TRACE (real.label + (on != 0 ? ", rhythm bit set" : ", rhythm bit clear"));
            ZxnPatchImage pedalSide;
            ASSERT_TRUE (pedalSide.decode (real.image));
            // Puts a rhythm with this on bit at the head of the chain. The 12 and the 70 must come
            // back as parameters 0 and 3 of effect 0.
            pedalSide.putRhythmFirst (on, 12, 70, model.effectSlots);
            const auto image = pedalSide.encode ((int)real.image.size());

            Parsed parsed (RealPatch{ real.label, real.model, image });
            ASSERT_EQ (parsed.error, "");
            auto set = parsed.effects();
            ASSERT_FALSE (set.effects.empty());
            // A reference into the set, so what is changed through it below is part of the set
            // offered next.
            const auto& rhythm = set.effects[0];
            ASSERT_EQ (rhythm->getId(), 0x1e000010);
            EXPECT_TRUE (rhythm->isAlwaysOn());
            EXPECT_EQ (rhythm->getOn(), on);
            EXPECT_EQ (rhythm->getParamValue (0), 12);
            EXPECT_EQ (rhythm->getParamValue (3), 70);

            ASSERT_TRUE (parsed.patch.writeImage());
            EXPECT_EQ (imageOf (parsed.patch), image) << "written back unchanged";
            EXPECT_FALSE (parsed.patch.setEffects (set, 0, true)) << "offered back unchanged";
            EXPECT_EQ (imageOf (parsed.patch), image);

            // A pattern chosen changes its field and nothing else, the on bit included.
            rhythm->setParamValue (0, 31);
            parsed.patch.setEffects (set, 0, true);
            // The copy collects the changes: pattern 31 is still in it when the on bit is turned,
            // so the last comparison covers both edits together.
            auto expected = pedalSide;
            expected.units[0].params[0] = 31;
            EXPECT_EQ (imageOf (parsed.patch), expected.encode ((int)real.image.size())) << "the pattern";

            // The record's on bit is the unit's, written as it is set.
            rhythm->setOn (1 - on);
            parsed.patch.setEffects (set, 0, true);
            expected.units[0].on = 1 - on;
            EXPECT_EQ (imageOf (parsed.patch), expected.encode ((int)real.image.size())) << "the on bit";
            EXPECT_TRUE (parsed.host.warnings.isEmpty()) << parsed.host.warnings.joinIntoString ("; ");
        }
    }
}
