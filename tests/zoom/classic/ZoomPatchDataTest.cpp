// The classic patch codec: decoding and encoding whole patches, compared with the emulator's own packing.

#include "zoom/classic/ZoomEmptyPatches.h"
#include "zoom/classic/ZoomPatchData.h"

#include "emulator/classic/ClassicImagePacking.h"
#include "emulator/classic/ClassicPatchFormat.h"
#include "emulator/classic/ClassicPatchImage.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using kz::emulator::ClassicImagePacking;
using kz::emulator::ClassicPatchFormat;
using kz::emulator::ClassicPatchImage;

namespace
{
using Bytes = std::vector<uint8_t>;
using Image = std::shared_ptr<juce::MemoryBlock>;

const int allFamilies[] = { 0x58, 0x5F, 0x61, 0x63, 0x64, 0x65, 0x66, 0x71, 0x73 };

// Passed to the codec's constructor by decoded, and also decides for which models the random test
// compares the pedal fields.
bool hasPedal (int familyId) { return familyId == 0x64 || familyId == 0x66 || familyId == 0x73; }

Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Each call makes a new block. That matters because setRawData does not decode when it is given
// the object it already holds.
Image imageOf (const Bytes& bytes) { return std::make_shared<juce::MemoryBlock> (bytes.data(), bytes.size()); }

// A catalogue of a few effects: 0x100 an amplifier on every MS model, 0x200 an amplifier the MS-50G lacks,
// 0x300 a pedal effect; anything else is unknown.
ZoomPatchData::EffectLookup testCatalogue()
{
    return [] (int id) -> std::optional<ZoomPatchData::CatalogueEntry>
    {
        // The two numbers of an entry correspond to the group id and version mask that the real
        // catalogue supplies. Group 3 marks the amplifiers, and the lower mask of 0x200 is what
        // keeps it off the MS-50G.
        static const std::map<int, ZoomPatchData::CatalogueEntry> entries{
            { 0, { 0, 0xFFFF } }, { 0x100, { 3, 0x0FFF } }, { 0x200, { 3, 0x0FF0 } }, { 0x300, { 1, 0xFFFF } }
        };

        if (const auto it = entries.find (id); it != entries.end())
            return it->second;

        return std::nullopt;
    };
}

// Starts from the model's empty patch when no image is given. A given image is shared with the
// codec and not copied, so edits show up in the caller's block. Unlike the catalogue of real
// effects, no effect source is set.
std::unique_ptr<ZoomPatchData> decoded (int familyId, Image image = nullptr)
{
    auto codec = std::make_unique<ZoomPatchData> (familyId, hasPedal (familyId), testCatalogue());
    EXPECT_TRUE (codec->setRawData (image != nullptr ? image : ZoomEmptyPatches::create (familyId)).wasOk());
    return codec;
}

// Reads the ten letters straight from the image at the layout's positions, so padding that getName
// trims away stays visible.
Bytes nameBytes (const ZoomPatchData& codec)
{
    const auto bytes = bytesOf (*codec.getRawData());
    Bytes name;

    for (const int position : codec.getLayout().namePositions)
        name.push_back (bytes[(size_t)position]);

    return name;
}

// Positions count bytes of the packed image, not of the unpacked one, and bit 0 is the lowest.
int bitOf (const juce::MemoryBlock& block, int position, int bit)
{
    return (static_cast<const uint8_t*> (block.getData())[position] >> bit) & 1;
}

// Field widths as the pedal stores them, to compare values after the covered bits are kept.
int fieldMask (int familyId, int field)
{
    unsigned mask = 0;

    // Collects the value bits that the field's runs cover: a run of 2 starting at value bit 3 adds
    // 0x18. Callers pass 1 for the effect id and 2 + p for parameter p.
    for (const auto& run : ClassicPatchFormat::fieldRuns (ClassicPatchFormat::layoutOf (familyId), field))
        for (int i = 0; i < run.count; ++i)
            mask |= 1u << (run.valueBit + i);

    return (int)mask;
}
} // namespace

TEST (ZoomEmptyPatches, AnswerOnlyTheNineModelsWithFreshCopies)
{
    // Two ids outside the nine models get null instead of an empty patch.
    EXPECT_EQ (ZoomEmptyPatches::create (0x59), nullptr);
    EXPECT_EQ (ZoomEmptyPatches::create (0x6E), nullptr);

    const auto ms70 = ZoomEmptyPatches::create (0x61);
    ASSERT_NE (ms70, nullptr);
    EXPECT_EQ (ms70->getSize(), 146u);
    // Byte 3 of the image carries the model id.
    EXPECT_EQ ((*ms70)[3], (char)0x61);

    const auto a = ZoomEmptyPatches::create (0x63);
    const auto b = ZoomEmptyPatches::create (0x63);
    // Different objects are not enough, so one copy is changed below and the other, as well as a
    // newly created one, must still hold 0x64, the volume of 100.
    ASSERT_NE (a, b);
    (*a)[110] = 0x11;
    EXPECT_EQ ((uint8_t)(*b)[110], 0x64);
    EXPECT_EQ ((uint8_t)(*ZoomEmptyPatches::create (0x63))[110], 0x64);
}

TEST (ZoomEmptyPatches, MatchThePedalsOwnEmptyPatch)
{
    // The emulator builds the same empty patch from its own view of the format.
    for (const int familyId : allFamilies)
        EXPECT_EQ (bytesOf (*ZoomEmptyPatches::create (familyId)),
                   ClassicPatchImage::emptyPatch (familyId).encode (familyId))
            << std::hex << familyId;
}

TEST (ZoomPatchData, EmptyPatchesDecodeToEmptyAndEncodeWithoutChange)
{
    struct Expected
    {
        int familyId, volume, pedalTarget, pedalMax;
    };

    // The MS models expect zero for all of these values. 0x66 is the one model here whose empty
    // patch has a pedal target and a maximum set.
    const Expected cases[] = { { 0x58, 0, 0, 0 },    { 0x5F, 0, 0, 0 },   { 0x61, 0, 0, 0 },
                               { 0x63, 100, 0, 0 },  { 0x64, 100, 0, 0 }, { 0x65, 50, 0, 0 },
                               { 0x66, 50, 8, 100 }, { 0x71, 100, 0, 0 }, { 0x73, 100, 0, 0 } };

    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.familyId);
        auto codec = decoded (expected.familyId);
        // A copy taken before writeImage, which encodes into the same block.
        const auto before = bytesOf (*codec->getRawData());

        EXPECT_EQ (codec->getName(), "Empty");
        EXPECT_EQ (codec->getEffectCount(), 1);
        EXPECT_EQ (codec->getSelectedEffect(), 0);
        EXPECT_EQ (codec->getEffectId (0), 0);

        // On the 1on models bit 5 of the mark byte is the effect count's bit 0; they have no slot 5.
        for (int s = 0; s < ZoomPatchData::maxSlots; ++s)
            EXPECT_FALSE (codec->isOverLimit (s)) << s;

        const auto values = codec->getPatchValues();
        EXPECT_EQ (values.volume, expected.volume);
        EXPECT_EQ (values.pedalTarget, expected.pedalTarget);
        EXPECT_EQ (values.pedalParam, 0);
        EXPECT_EQ (values.pedalMin, 0);
        EXPECT_EQ (values.pedalMax, expected.pedalMax);

        // Encoding a patch that was just decoded must give the same bytes, also for the empty
        // patches.
        EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::unchanged);
        EXPECT_EQ (bytesOf (*codec->getRawData()), before);
    }
}

TEST (ZoomPatchData, RandomChainsMatchTheEmulatorsReadingBothWays)
{
    // A fixed seed makes the chains the same on each run, so a failure can be repeated: nine
    // models with 30 chains each.
    std::mt19937 random (7);

    for (const int familyId : allFamilies)
    {
        SCOPED_TRACE (familyId);

        for (int trial = 0; trial < 30; ++trial)
        {
            auto codec = decoded (familyId);
            const int slots = codec->getSlotCount();
            // Between one effect and a full chain; the empty chain has its own test.
            std::vector<ZoomPatchData::Slot> chain ((size_t)(1 + (int)(random() % (unsigned)slots)));

            for (auto& slot : chain)
            {
                slot.onOff = (int)(random() & 1);
                // Clearing these two bits rules out 0x100, 0x200 and 0x300. The id can still be
                // wider than its field, which is why the comparison below masks it.
                slot.effectId = (int)random() & ~0x300; // no amplifier rule: compare the fields alone
                // Values up to 4999 are too large for the narrower fields, so cutting to the field
                // width is tested along with the placement.
                for (auto& p : slot.params)
                    p = (int)(random() % 5000);
            }

            // These stay within their fields, 7 bits for the volume, 4 for target and parameter
            // and 8 for the limits, and can be compared below without a mask.
            const ZoomPatchData::PatchValues values{ (int)(random() % 128), (int)(random() % 16), (int)(random() % 16),
                                                     (int)(random() % 256), (int)(random() % 256) };
            const int selected = (int)(random() % chain.size());
            ASSERT_NE (codec->setChain (chain, values, selected), ZoomPatchData::WriteResult::failed);

            // Product → emulator.
            const auto image = bytesOf (*codec->getRawData());
            const auto pedal = ClassicPatchImage::decode (familyId, image);
            EXPECT_EQ (pedal.effectCount, (int)chain.size());

            // Just the MS models store the selected effect in the image; the 1on models keep it in
            // the codec.
            if (codec->isMsFamily())
            {
                EXPECT_EQ (pedal.selected, selected);
            }

            for (size_t s = 0; s < chain.size(); ++s)
            {
                EXPECT_EQ (pedal.slots[s].onOff, chain[s].onOff);
                // The codec is expected to store the bits that fit and drop the rest, so the mask
                // is applied to the value that went in.
                EXPECT_EQ (pedal.slots[s].effectId, chain[s].effectId & fieldMask (familyId, 1));

                for (int p = 0; p < 9; ++p)
                    EXPECT_EQ (pedal.slots[s].params[(size_t)p],
                               chain[s].params[(size_t)p] & fieldMask (familyId, 2 + p));
            }

            if (codec->is1onFamily())
            {
                EXPECT_EQ (pedal.volume, values.volume);

                // Models without a pedal do not encode these values, so there is nothing to
                // compare.
                if (hasPedal (familyId))
                {
                    EXPECT_EQ (pedal.pedalTarget, values.pedalTarget);
                    EXPECT_EQ (pedal.pedalParam, values.pedalParam);
                    EXPECT_EQ (pedal.pedalMin, values.pedalMin);
                    EXPECT_EQ (pedal.pedalMax, values.pedalMax);
                }
            }

            // Emulator → product: the emulator changes the patch on its side and the codec reads it.
            auto changed = pedal;
            changed.name = "Tone" + std::to_string (trial);
            // Five bits, because on the 1on models bit 5 of the mark byte belongs to the effect
            // count. The check below masks with 0x1F for the same reason.
            changed.marks = (int)(random() & 0x1F);
            // Kept to 0 to 255 so that it comes back whole and needs no mask.
            changed.slots[0].params[3] = (int)(random() % 256);
            // The changed patch is a new block, so the codec decodes it in full.
            auto reread = decoded (familyId, imageOf (changed.encode (familyId, image)));
            EXPECT_EQ (reread->getName(), juce::String (changed.name));
            EXPECT_EQ (reread->getLimitMarks() & 0x1F, changed.marks);
            EXPECT_EQ (reread->getParam (0, 3), changed.slots[0].params[3]);
            EXPECT_EQ (reread->getChain().size(), chain.size());
        }
    }
}

TEST (ZoomPatchData, NamesAreTenBlankPaddedLetters)
{
    auto codec = decoded (0x58);
    EXPECT_EQ (codec->setName ("Lead"), ZoomPatchData::WriteResult::changed);
    EXPECT_EQ (nameBytes (*codec), (Bytes{ 'L', 'e', 'a', 'd', ' ', ' ', ' ', ' ', ' ', ' ' }));
    // Decodes the image again, so the name checked next comes from the stored bytes and not from
    // the one setName was given.
    EXPECT_TRUE (codec->parseImage().wasOk());
    EXPECT_EQ (codec->getName(), "Lead");

    // Twelve letters keep ten, and the held name shows what the pedal has.
    codec->setName ("ABCDEFGHIJKL");
    EXPECT_EQ (codec->getName(), "ABCDEFGHIJ");

    // An accented letter takes one blank per byte of its UTF-8 form.
    codec->setName (juce::String::fromUTF8 ("Caf\xc3\xa9 X"));
    // The two bytes of the accented letter give two blanks, the space before X gives the third,
    // and three more fill up the ten letters.
    EXPECT_EQ (nameBytes (*codec), (Bytes{ 'C', 'a', 'f', ' ', ' ', ' ', 'X', ' ', ' ', ' ' }));
    EXPECT_EQ (codec->getName(), "Caf   X");

    // Leading blanks are trimmed and zero bytes skipped when reading.
    auto image = bytesOf (*codec->getRawData());
    const auto& positions = codec->getLayout().namePositions;
    const char raw[] = { ' ', ' ', 'B', 0, 'a', 's', 's', ' ', 0, ' ' };

    for (size_t i = 0; i < positions.size(); ++i)
        image[(size_t)positions[i]] = (uint8_t)raw[i];

    // The stored letters give "  Bass" with blanks after it once the zeros are dropped, and
    // trimming both ends leaves "Bass".
    auto reread = decoded (0x58, imageOf (image));
    EXPECT_EQ (reread->getName(), "Bass");
}

TEST (ZoomPatchData, SettingTheHeldNameWritesNothing)
{
    auto codec = decoded (0x63);
    const auto before = bytesOf (*codec->getRawData());
    (*codec->getRawData())[40] = 0x11; // a change the codec would undo if it encoded

    EXPECT_EQ (codec->setName ("Empty"), ZoomPatchData::WriteResult::unchanged);
    // The byte changed by hand is still there, which shows that setting the same name did not
    // encode.
    EXPECT_EQ ((*codec->getRawData())[40], 0x11);
    (*codec->getRawData())[40] = (char)before[40];
}

TEST (ZoomPatchData, EffectCountAndSelectionPerFamily)
{
    // MS-50G: selection counted from slot 5 over three bits.
    auto ms = decoded (0x58);
    std::vector<ZoomPatchData::Slot> six (6);
    ms->setChain (six, {}, 0);
    // A reference stays good over the following setChain calls because the codec encodes into this
    // same block.
    const auto& msImage = *ms->getRawData();
    // Slot 0 is stored as 5 - 0 = 5, binary 101, with its three bits in three different bytes.
    EXPECT_EQ (bitOf (msImage, 129, 6), 1);
    EXPECT_EQ (bitOf (msImage, 125, 3), 0);
    EXPECT_EQ (bitOf (msImage, 130, 0), 1);
    // The effect count sits in bits 2 to 4 of the byte whose bit 0 belongs to the selection, so
    // writing one must leave the other alone.
    EXPECT_EQ ((msImage[130] >> 2) & 7, 6);

    ms->setChain (six, {}, 5);
    // Slot 5 is stored as 5 - 5 = 0, so the three bits are clear.
    EXPECT_EQ (bitOf (msImage, 129, 6) + bitOf (msImage, 125, 3) + bitOf (msImage, 130, 0), 0);
    ms->parseImage();
    EXPECT_EQ (ms->getSelectedEffect(), 5);

    // An empty chain is one bypass effect, selected.
    ms->setChain ({}, {}, 3);
    ms->parseImage();
    EXPECT_EQ (ms->getEffectCount(), 1);
    // Selection 3 was asked for, but with a single effect in the chain it falls back to slot 0.
    EXPECT_EQ (ms->getSelectedEffect(), 0);
    EXPECT_EQ (ms->isEffectOn (0), 1);
    EXPECT_EQ (ms->getEffectId (0), 0);

    // MS-60B: two bits, counted from slot 3; a chain longer than four slots is cut.
    auto ms60 = decoded (0x5F);
    ms60->setChain (std::vector<ZoomPatchData::Slot> (6), {}, 2);
    ms60->parseImage();
    EXPECT_EQ (ms60->getEffectCount(), 4);
    EXPECT_EQ (ms60->getSelectedEffect(), 2);
    // Slot 2 is stored as 3 - 2 = 1, so this bit is set and the other one is clear.
    EXPECT_EQ (bitOf (*ms60->getRawData(), 88, 6), 1);
    EXPECT_EQ (bitOf (*ms60->getRawData(), 85, 4), 0);

    // 1on: count bits 0-1 in byte 108, bit 2 in byte 101; the selection lives only in the codec.
    auto g1 = decoded (0x63);
    g1->setChain (std::vector<ZoomPatchData::Slot> (5), {}, 4);
    const auto& g1Image = *g1->getRawData();
    // Five is binary 101: the two low bits hold 1 and the third bit, in the other byte, holds 1.
    EXPECT_EQ ((g1Image[108] >> 5) & 3, 1);
    EXPECT_EQ (g1Image[101] & 1, 1);
    EXPECT_EQ (g1->getSelectedEffect(), 4);

    auto three = ClassicPatchImage::decode (0x63, bytesOf (g1Image));
    three.effectCount = 3;
    // A new image with three effects replaces one with five. The held selection of 4 would lie
    // beyond the chain and moves to the last effect, slot 2.
    g1->setRawData (imageOf (three.encode (0x63)));
    EXPECT_EQ (g1->getEffectCount(), 3);
    EXPECT_EQ (g1->getSelectedEffect(), 2);
}

TEST (ZoomPatchData, StoredCountsBeyondTheSlotsAreClamped)
{
    struct Case
    {
        int familyId, slots;
    };

    for (const auto& c : { Case{ 0x58, 6 }, Case{ 0x5F, 4 }, Case{ 0x64, 5 } })
    {
        SCOPED_TRACE (c.familyId);
        auto patch = ClassicPatchImage::emptyPatch (c.familyId);
        // Seven is the largest count three bits can hold and is more than any of these models has
        // slots.
        patch.effectCount = 7;
        patch.selected = -2; // stored as 5 − (−2) = 7 on the MS-50G, 3 − (−2) → 1 on the MS-60B
        auto codec = decoded (c.familyId, imageOf (patch.encode (c.familyId)));

        EXPECT_EQ (codec->getEffectCount(), c.slots);
        EXPECT_EQ ((int)codec->getChain().size(), c.slots);
        // A stored 7 on the MS-50G reads as 5 - 7 = -2, before the first slot. The test asks for a
        // valid index and does not fix which one.
        EXPECT_GE (codec->getSelectedEffect(), 0);
        EXPECT_LT (codec->getSelectedEffect(), c.slots);

        // Accessors beyond the pedal's slots read 0 and ignore writes.
        codec->setEffectId (c.slots, 0x55);
        codec->setParam (0, 9, 7);
        codec->setParam (-1, 0, 7);
        EXPECT_EQ (codec->getEffectId (c.slots), 0);
        // Slot 6 is out of range for all three models, as the largest of them has six slots.
        EXPECT_EQ (codec->isEffectOn (6), 0);
        EXPECT_EQ (codec->getParam (0, 9), 0);
        EXPECT_EQ (codec->getParam (-1, 0), 0);
    }
}

TEST (ZoomPatchData, ZeroStoredCountDecodesEmptyAndEncodesOne)
{
    auto patch = ClassicPatchImage::emptyPatch (0x58);
    patch.effectCount = 0;
    auto codec = decoded (0x58, imageOf (patch.encode (0x58)));
    // Decoding reports the zero as it is stored; the minimum of one effect is applied when
    // writing.
    EXPECT_EQ (codec->getEffectCount(), 0);
    EXPECT_TRUE (codec->getChain().empty());

    // The write is a change even without an edit, because the stored count goes from 0 to 1.
    EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::changed);
    EXPECT_EQ (ClassicPatchImage::decode (0x58, bytesOf (*codec->getRawData())).effectCount, 1);
}

TEST (ZoomPatchData, AmplifierBytes)
{
    struct Case
    {
        int familyId, effectId, p8, slot, position, mask, expected;
    };

    // Each row gives a model, an effect, its parameter 8 and slot, then the byte of the packed
    // image to look at. Mask 0x7F compares the whole seven-bit byte, while 0x20 and 0x08 pick the
    // single bit of a G1 slot.
    const Case cases[] = {
        // MS-60B amplifier not on the MS-50G: the cabinet value picks 0x50 or 0x51.
        { 0x5F, 0x200, 32, 0, 23, 0x7F, 0x50 },
        { 0x5F, 0x200, 40, 1, 43, 0x7F, 0x51 },
        { 0x5F, 0x200, 0, 2, 64, 0x7F, 0x00 },
        { 0x5F, 0x200, -3, 3, 84, 0x7F, 0x51 },
        { 0x61, 0x200, 192, 5, 126, 0x7F, 0x50 },
        // An amplifier the MS-50G also has: 0x40 for any cabinet.
        { 0x58, 0x100, 5, 4, 105, 0x7F, 0x40 },
        { 0x58, 0x100, 0, 4, 105, 0x7F, 0x00 },
        // A non-amplifier keeps only the parameter 8 flag.
        { 0x58, 0x300, 5, 0, 23, 0x7F, 0x40 },
        // G1: one header bit per slot.
        { 0x63, 0x100, 1, 0, 21, 0x20, 0x20 },
        { 0x64, 0x100, 9, 4, 101, 0x08, 0x08 },
        { 0x64, 0x100, 0, 4, 101, 0x08, 0x00 },
        // B1 models have no amplifier rule.
        { 0x65, 0x100, 9, 4, 101, 0x08, 0x00 },
        // An id missing from the catalogue gets no rule.
        { 0x63, 0x123, 9, 0, 21, 0x20, 0x00 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::hex << c.familyId << " effect " << c.effectId << std::dec << " p8 "
                                         << c.p8 << " slot " << c.slot);
        auto codec = decoded (c.familyId);
        // Just long enough for the tested slot to be the last one; the slots before it keep their
        // defaults.
        std::vector<ZoomPatchData::Slot> chain ((size_t)c.slot + 1);
        chain[(size_t)c.slot].effectId = c.effectId;
        chain[(size_t)c.slot].params[7] = c.p8;
        // The next parameter gets a known value so that the check after parseImage shows whether
        // the amplifier bits have overwritten it.
        chain[(size_t)c.slot].params[8] = 3;
        codec->setChain (chain, {}, 0);

        const auto image = bytesOf (*codec->getRawData());
        EXPECT_EQ (image[(size_t)c.position] & c.mask, c.expected);

        codec->parseImage();
        EXPECT_EQ (codec->getParam (c.slot, 8), 3);
        // The id must survive as well, since the amplifier rule writes into the image next to the
        // ordinary fields.
        EXPECT_EQ (codec->getEffectId (c.slot), c.effectId);
    }
}

TEST (ZoomPatchData, OutOfRangeValuesKeepTheirCoveredBits)
{
    auto codec = decoded (0x58);
    ZoomPatchData::Slot slot;
    slot.params[4] = 300; // an 8-bit field
    slot.params[0] = -1;  // 12 bits
    codec->setChain ({ slot }, {}, 0);
    // Decoding again shows what was stored, not what was passed in.
    codec->parseImage();
    // 300 is 256 + 44, and eight bits keep the 44. In the same way, -1 has all bits set and twelve
    // of them give 0xFFF.
    EXPECT_EQ (codec->getParam (0, 4), 44);
    EXPECT_EQ (codec->getParam (0, 0), 0xFFF);
}

TEST (ZoomPatchData, VolumeStaysASevenBitByte)
{
    auto codec = decoded (0x63);
    codec->setChain ({ ZoomPatchData::Slot{} }, { 200 }, 0);
    const auto image = bytesOf (*codec->getRawData());
    EXPECT_EQ (image[110], 200 & 0x7F);
    // The codec's held value is cut as well, so 200 reads back as 72 even without decoding again.
    EXPECT_EQ (codec->getPatchValues().volume, 200 & 0x7F);

    // Bytes between the first and the last must stay below 0x80, as MIDI system exclusive data
    // requires; the two at the ends are the start and end marks and are left out.
    for (size_t i = 1; i + 1 < image.size(); ++i)
        ASSERT_LT (image[i], 0x80) << i;
}

TEST (ZoomPatchData, BitsNoFieldCoversKeepThePedalsValues)
{
    // The pedal may keep settings in bytes the codec does not interpret; an edit must not reset them.
    auto ms = ClassicPatchImage::emptyPatch (0x58);
    auto unpacked = ClassicImagePacking::unpack (ms.encode (0x58));
    unpacked[110] = 0x1F;                                      // byte 131 of the image
    ClassicPatchFormat::setBit (unpacked, 144 * 2 + 15, true); // an unused bit of slot 2
    const auto image = ClassicImagePacking::pack (0x58, unpacked);

    auto codec = decoded (0x58, imageOf (image));
    // Decoding and encoding with these odd bits set must count as no change.
    EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::unchanged);

    // A real change, so that the codec has to write the image; an unchanged encode would prove
    // little about the bits outside its fields.
    codec->setName ("Clean");
    auto after = ClassicImagePacking::unpack (bytesOf (*codec->getRawData()));
    EXPECT_EQ (after[110], 0x1F);
    EXPECT_TRUE (ClassicPatchFormat::getBit (after, 144 * 2 + 15));

    // The B1on has no pedal fields to encode, so its pedal bytes stay as they were.
    auto b1 = ClassicPatchImage::emptyPatch (0x65);
    b1.pedalTarget = 3;
    b1.pedalMax = 77;
    auto b1Codec = decoded (0x65, imageOf (b1.encode (0x65)));
    // The volume of 60 is meant to arrive, while the four 9s are pedal values that the B1on does
    // not encode.
    b1Codec->setChain ({ ZoomPatchData::Slot{} }, { 60, 9, 9, 9, 9 }, 0);
    const auto reread = ClassicPatchImage::decode (0x65, bytesOf (*b1Codec->getRawData()));
    EXPECT_EQ (reread.pedalTarget, 3);
    EXPECT_EQ (reread.pedalMax, 77);
    EXPECT_EQ (reread.volume, 60);
}

TEST (ZoomPatchData, ChangedEncodeClearsTheLimitMarks)
{
    auto patch = ClassicPatchImage::emptyPatch (0x58);
    // 0x05 sets bits 0 and 2, which mark slots 0 and 2.
    patch.marks = 0x05;
    auto codec = decoded (0x58, imageOf (patch.encode (0x58)));
    EXPECT_EQ (codec->getLimitMarks(), 0x05);
    EXPECT_TRUE (codec->isOverLimit (2));

    // An encode that changes nothing must leave the marks in place; a change such as the new name
    // below clears them all.
    EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::unchanged);
    EXPECT_EQ (codec->getLimitMarks(), 0x05);

    EXPECT_EQ (codec->setName ("Other"), ZoomPatchData::WriteResult::changed);
    EXPECT_EQ (codec->getLimitMarks(), 0);
}

TEST (ZoomPatchData, EncodesInPlaceIntoTheSharedImage)
{
    auto image = ZoomEmptyPatches::create (0x64);
    auto codec = decoded (0x64, image);
    const auto* before = image->getData();

    codec->setName ("Shared");
    // Both the shared object and its storage must stay the same, so other holders of the image see
    // the edit without being told.
    EXPECT_EQ (codec->getRawData(), image);
    EXPECT_EQ (image->getData(), before);
    EXPECT_EQ (ClassicPatchImage::decode (0x64, bytesOf (*image)).name, "Shared");

    // Handing the same object again does not decode; parseImage does.
    (*image)[110] = 0x10;
    // The result is ok, but the codec still holds the old volume of 100. Code that changes the
    // block directly has to call parseImage afterwards.
    EXPECT_TRUE (codec->setRawData (image).wasOk());
    EXPECT_EQ (codec->getPatchValues().volume, 100);
    EXPECT_TRUE (codec->parseImage().wasOk());
    EXPECT_EQ (codec->getPatchValues().volume, 0x10);
}

TEST (ZoomPatchData, WrongImagesAreRefusedAndEditsNeverFailSilently)
{
    ZoomPatchData fresh (0x58, false);
    // With no image set there is nothing to encode into, so each edit reports failure, and the
    // name that was refused is not kept either.
    EXPECT_EQ (fresh.writeImage(), ZoomPatchData::WriteResult::failed);
    EXPECT_EQ (fresh.setChain ({}, {}, 0), ZoomPatchData::WriteResult::failed);
    EXPECT_EQ (fresh.setName ("Lead"), ZoomPatchData::WriteResult::failed);
    EXPECT_EQ (fresh.getName(), "");
    EXPECT_TRUE (fresh.parseImage().failed());

    struct Bad
    {
        const char* what;
        Bytes bytes;
    };

    // Start for three of the four bad images; each of them differs from a valid image in one
    // respect, so a refusal points to one rule.
    auto good = bytesOf (*ZoomEmptyPatches::create (0x58));
    auto noEnd = good;
    noEnd.back() = 0x00;
    auto highByte = good;
    highByte[40] = 0x85;
    const Bad bad[] = { { "short", Bytes (good.begin(), good.end() - 1) },
                        { "MS-60B size", bytesOf (*ZoomEmptyPatches::create (0x5F)) },
                        { "no F7", noEnd },
                        { "byte above 0x7F", highByte } };

    auto codec = decoded (0x58);
    // Keeps the codec's own block, to show below that a refused image does not replace it.
    const auto held = codec->getRawData();
    // The bad images come from empty patches, so a name other than "Empty" would be lost visibly
    // if one of them were decoded in part.
    codec->setName ("Kept");

    for (const auto& b : bad)
    {
        const auto result = codec->setRawData (imageOf (b.bytes));
        EXPECT_TRUE (result.failed()) << b.what;
        EXPECT_FALSE (result.getErrorMessage().isEmpty()) << b.what;
        EXPECT_EQ (codec->getRawData(), held) << b.what;
        EXPECT_EQ (codec->getName(), "Kept") << b.what;
    }

    // Null is refused like the other bad images, and the codec goes on holding its block, which
    // the next step relies on.
    EXPECT_TRUE (codec->setRawData (nullptr).failed());

    // The held object resized behind the codec's back: the edit reports failure and leaves the name.
    held->setSize (100);
    EXPECT_EQ (codec->setName ("Gone"), ZoomPatchData::WriteResult::failed);
    EXPECT_EQ (codec->getName(), "Kept");
    // The size is checked again when decoding, so a block that was valid when it was handed over
    // can still be refused.
    EXPECT_TRUE (codec->parseImage().failed());
}
