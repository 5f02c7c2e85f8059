// The bit-piece tables checked against the emulator's unpacked view of the patch: every value bit of every
// field of every slot must land on the unpacked bit the pedal reads, and nowhere else.

#include "zoom/classic/ZoomEmptyPatches.h"
#include "zoom/classic/ZoomPatchData.h"

#include "emulator/classic/ClassicImagePacking.h"
#include "emulator/classic/ClassicPatchFormat.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using kz::emulator::ClassicImagePacking;
using kz::emulator::ClassicPatchFormat;

namespace
{
using Bytes = std::vector<uint8_t>;

// Each call returns its own copy, so a test can overwrite the image freely. The vector is filled
// before block goes out of scope.
Bytes emptyImage (int familyId)
{
    auto block = ZoomEmptyPatches::create (familyId);
    const auto* data = static_cast<const uint8_t*> (block->getData());
    return Bytes (data, data + block->getSize());
}

// One run of the parameterised test. The name becomes the test's suffix, so it must be unique and
// hold only letters, digits and underscores.
struct LayoutCase
{
    int familyId;
    const char* name;
};

const LayoutCase layoutCases[] = { { 0x58, "Ms50g" }, { 0x5F, "Ms60b" }, { 0x64, "G1Xon" } };

// Every unpacked bit a value bit goes to, keyed by the value bit.
std::map<int, int> bitTargets (const std::vector<ClassicPatchFormat::Run>& runs, int base)
{
    std::map<int, int> targets;

    // A run carries consecutive bits: with base 100, a run of valueBit 2, bit 10 and count 3 gives
    // 2 to 110, 3 to 111 and 4 to 112. If two runs name the same value bit, the later one wins.
    for (const auto& run : runs)
        for (int i = 0; i < run.count; ++i)
            targets[run.valueBit + i] = base + run.bit + i;

    return targets;
}

// Turns the map's keys into a mask of the value bits a field can hold: keys 0, 1 and 3 give binary
// 1011, or 11. Keys must stay below 32, the width of the mask; an empty map gives 0.
int coveredBits (const std::map<int, int>& targets)
{
    unsigned mask = 0;

    for (const auto& entry : targets)
        mask |= 1u << entry.first;

    return (int)mask;
}

// Writes a value through the product's field and checks the unpacked image bit by bit.
void checkFieldWrite (ZoomPatchData& codec, const PatchBitField& field, const std::map<int, int>& targets,
                      const std::map<int, bool>& extraBits, int value, const std::string& what)
{
    auto image = emptyImage (codec.getFamilyId());
    const auto before = ClassicImagePacking::unpack (image);

    codec.writeBitField (image.data(), field, value);
    const auto after = ClassicImagePacking::unpack (image);
    ASSERT_EQ (after.size(), before.size()) << what;

    std::set<int> expected;

    for (const auto& [valueBit, unpackedBit] : targets)
    {
        EXPECT_EQ (ClassicPatchFormat::getBit (after, unpackedBit), (((unsigned)value >> valueBit) & 1) != 0)
            << what << " value bit " << valueBit << " at unpacked bit " << unpackedBit << " value " << value;
        expected.insert (unpackedBit);
    }

    for (const auto& [unpackedBit, on] : extraBits)
    {
        EXPECT_EQ (ClassicPatchFormat::getBit (after, unpackedBit), on) << what << " extra bit " << unpackedBit;
        expected.insert (unpackedBit);
    }

    for (int b = 0; b < (int)after.size() * 8; ++b)
    {
        if (expected.count (b) == 0)
        {
            ASSERT_EQ (ClassicPatchFormat::getBit (after, b), ClassicPatchFormat::getBit (before, b))
                << what << " touched unpacked bit " << b << " value " << value;
        }
    }

    // Skips the first five bytes and the last one. What lies between is SysEx data, where a byte
    // of 0x80 or more would be taken for a MIDI status byte.
    for (size_t i = 5; i + 1 < image.size(); ++i)
        ASSERT_LT (image[i], 0x80) << what << " set bit 7 of byte " << i;

    // Value bits the field has no place for are lost: -1 written to a field covering bits 0 to 4
    // reads back as 31.
    EXPECT_EQ (codec.readBitField (image.data(), field), value & coveredBits (targets)) << what;
}

// Writes a value the emulator's way and reads it back through the product's field.
void checkFieldRead (ZoomPatchData& codec, const PatchBitField& field, const std::vector<ClassicPatchFormat::Run>& runs,
                     int base, int value, const std::string& what)
{
    // Here the emulator writes and packs, and only the read goes through the codec. An error
    // shared by the codec's own write and read cancels out in checkFieldWrite's read-back, but
    // shows up here.
    auto unpacked = ClassicImagePacking::unpack (emptyImage (codec.getFamilyId()));
    ClassicPatchFormat::writeRuns (unpacked, runs, value, base);
    const auto image = ClassicImagePacking::pack (codec.getFamilyId(), unpacked);
    EXPECT_EQ (codec.readBitField (image.data(), field), value & coveredBits (bitTargets (runs, base))) << what;
}
} // namespace

class ZoomPatchLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ZoomPatchLayoutTest, EveryFieldOfEverySlotLandsOnItsUnpackedBits)
{
    const auto familyId = GetParam().familyId;
    ZoomPatchData codec (familyId, true);
    const auto& layout = codec.getLayout();
    const auto format = ClassicPatchFormat::layoutOf (familyId);
    ASSERT_EQ (layout.slotCount, ClassicPatchFormat::slotCount (format));
    ASSERT_EQ (layout.imageSize, (int)emptyImage (familyId).size());

    std::mt19937 random (1234u + (unsigned)familyId);

    for (int s = 0; s < layout.slotCount; ++s)
    {
        for (int f = 0; f < ZoomPatchLayout::numSlotFields; ++f)
        {
            const auto& field = layout.slots[(size_t)s][(size_t)f];
            const int base = s * ClassicPatchFormat::slotBits;
            const auto runs = ClassicPatchFormat::fieldRuns (format, f);
            const auto targets = bitTargets (runs, base);
            const std::string what =
                std::string (GetParam().name) + " slot " + std::to_string (s) + " field " + std::to_string (f);

            // Zero must clear the whole field, -1 must not spill into its neighbours, and the
            // third value sets just the bits the field covers. The 40 random ints added below may
            // be negative or too wide, so the field has to mask them.
            std::vector<int> values{ 0, -1, coveredBits (targets) };

            for (int trial = 0; trial < 40; ++trial)
                values.push_back ((int)random());

            for (const int value : values)
            {
                std::map<int, bool> extra;

                // Extra bits follow the value as a whole, not one of its bits, so they are kept
                // apart from targets. In the ms layout they are expected on when the int is
                // nonzero; for zero, or in another layout, off.
                for (const int offset : ClassicPatchFormat::fieldExtraBits (format, f))
                    extra[base + offset] = format == ClassicPatchFormat::Layout::ms && value != 0;

                checkFieldWrite (codec, field, targets, extra, value, what);
                checkFieldRead (codec, field, runs, base, value, what);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, ZoomPatchLayoutTest, ::testing::ValuesIn (layoutCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// Pedal fields belong to the patch and not to a slot, so their runs are used with base 0. No extra
// bits are passed: a write that changes anything outside the targets fails.
TEST (ZoomPatchLayout, PedalFieldsLandOnTheirUnpackedBits)
{
    ZoomPatchData codec (0x66, true);
    const auto& layout = codec.getLayout();

    const std::pair<const PatchBitField*, std::vector<ClassicPatchFormat::Run>> fields[] = {
        { &layout.pedalTargetField, ClassicPatchFormat::pedalTargetRuns() },
        { &layout.pedalParamField, ClassicPatchFormat::pedalParamRuns() },
        { &layout.pedalMinField, ClassicPatchFormat::pedalMinRuns() },
        { &layout.pedalMaxField, ClassicPatchFormat::pedalMaxRuns() },
    };

    std::mt19937 random (99);

    for (size_t i = 0; i < std::size (fields); ++i)
    {
        const auto targets = bitTargets (fields[i].second, 0);

        for (int trial = 0; trial < 50; ++trial)
        {
            const int value = trial == 0 ? 0 : (int)random();
            checkFieldWrite (codec, *fields[i].first, targets, {}, value, "pedal field " + std::to_string (i));
            checkFieldRead (codec, *fields[i].first, fields[i].second, 0, value, "pedal field " + std::to_string (i));
        }
    }
}

TEST (ZoomPatchLayout, MsLayoutsHaveNoPedalFieldsAndOnlyTheMs50gHasFlags)
{
    for (const int familyId : { 0x58, 0x61, 0x5F })
    {
        const auto& layout = ZoomPatchLayout::forFamily (familyId);
        EXPECT_TRUE (layout.pedalTargetField.empty() && layout.pedalParamField.empty() &&
                     layout.pedalMinField.empty() && layout.pedalMaxField.empty());

        int flags = 0;

        for (const auto& slot : layout.slots)
            for (const auto& field : slot)
                for (const auto& piece : field)
                    flags += piece.isFlag() ? 1 : 0;

        // Six matches the six slots whose parameter 8 is checked against the cabinet flag in the
        // last test of this group; 0x5F has no flag pieces.
        EXPECT_EQ (flags, familyId == 0x5F ? 0 : 6) << familyId;
    }

    // Compares addresses, not contents: families with a common layout must get the very same
    // object from forFamily.
    EXPECT_EQ (&ZoomPatchLayout::forFamily (0x58), &ZoomPatchLayout::forFamily (0x61));
    EXPECT_EQ (&ZoomPatchLayout::forFamily (0x63), &ZoomPatchLayout::forFamily (0x73));
}

TEST (ZoomPatchLayout, Ms60bTablesNeverReachBeyondItsImage)
{
    // The MS-60B keeps six table slots; slots 4 and 5 would land on and beyond its patch-level bytes.
    ZoomPatchData codec (0x5F, false);
    // Bytes 105 to 159 act as a guard. The buffer is long enough for a field that reaches too far
    // to land inside the vector, where a changed 0x55 gives it away.
    Bytes bytes (160, 0x55);

    // Walks the whole slots table rather than stopping at getSlotCount, because its last entries
    // are the ones in question.
    for (const auto& slot : codec.getLayout().slots)
        for (const auto& field : slot)
            codec.writeBitField (bytes.data(), field, -1);

    for (size_t i = 105; i < bytes.size(); ++i)
        ASSERT_EQ (bytes[i], 0x55) << i;
}

TEST (ZoomPatchLayout, MsEffectIdsWithBit5ReadBackInEverySlot)
{
    for (const int familyId : { 0x58, 0x5F })
    {
        ZoomPatchData codec (familyId, false);
        auto image = emptyImage (familyId);

        for (int s = 0; s < codec.getSlotCount(); ++s)
        {
            const auto& field = codec.getLayout().slots[(size_t)s][ZoomPatchLayout::effectIdField];
            // 0x12A is binary 1 0010 1010, so bits 1, 3, 5 and 8 are set; a field that lost bit 5
            // would read back 0x10A.
            codec.writeBitField (image.data(), field, 0x12A);
            EXPECT_EQ (codec.readBitField (image.data(), field), 0x12A) << familyId << " slot " << s;
        }
    }
}

TEST (ZoomPatchLayout, EdgeFieldsOfSlot4)
{
    ZoomPatchData ms (0x58, false);
    auto image = emptyImage (0x58);
    const auto& p9 = ms.getLayout().slots[4][ZoomPatchLayout::firstParamField + 8];

    // 4 is bit 2 alone, and 200 is bits 3, 6 and 7. Both go into the same image, so the second
    // write must also clear the bit the first one set.
    for (const int value : { 4, 200 })
    {
        ms.writeBitField (image.data(), p9, value);
        EXPECT_EQ (ms.readBitField (image.data(), p9), value);
    }
}

TEST (ZoomPatchLayout, OneOnFirstParametersClearTheirSpareBitAndParameter4LeavesIt)
{
    ZoomPatchData codec (0x63, false);
    const int spare[] = { 29, 42, 55, 68 };

    for (int s = 0; s < codec.getSlotCount(); ++s)
    {
        for (int p = 0; p < 4; ++p)
        {
            auto unpacked = ClassicImagePacking::unpack (emptyImage (0x63));
            const int bit = s * ClassicPatchFormat::slotBits + spare[p];
            ClassicPatchFormat::setBit (unpacked, bit, true);
            auto image = ClassicImagePacking::pack (0x63, unpacked);

            // 0x7FF is eleven ones, so a spare bit found at 0 is not a zero copied from those
            // value bits. Field 2 + p is parameter p + 1, and only p == 3 must leave the bit as it
            // was set above.
            codec.writeBitField (image.data(), codec.getLayout().slots[(size_t)s][(size_t)(2 + p)], 0x7FF);
            EXPECT_EQ (ClassicPatchFormat::getBit (ClassicImagePacking::unpack (image), bit), p == 3)
                << "slot " << s << " parameter " << p + 1;
        }
    }
}

TEST (ZoomPatchLayout, Ms50gParameter8SetsTheCabinetFlag)
{
    ZoomPatchData codec (0x58, false);
    const int ampBytes[] = { 23, 43, 64, 84, 105, 126 };

    for (int s = 0; s < 6; ++s)
    {
        auto image = emptyImage (0x58);
        const auto& p8 = codec.getLayout().slots[(size_t)s][ZoomPatchLayout::firstParamField + 7];
        // A nonzero value turns the flag on, here 3. The 0 written next goes into the same image,
        // so the flag has to be cleared again and not just set.
        codec.writeBitField (image.data(), p8, 3);
        EXPECT_EQ (image[(size_t)ampBytes[s]] & 0x40, 0x40) << s;
        codec.writeBitField (image.data(), p8, 0);
        EXPECT_EQ (image[(size_t)ampBytes[s]] & 0x40, 0) << s;
    }
}
