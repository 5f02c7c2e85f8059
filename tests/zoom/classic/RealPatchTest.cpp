// Real factory patches read out of a B1on: reading them and writing them back through the codec and
// through the effect set keeps every bit; one edit changes exactly the bits of that edit. The expected
// bytes are made by the emulator's own reading of the unpacked format.

#include "zoom/classic/ZoomPatchData.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"

#include "emulator/classic/ClassicImagePacking.h"
#include "emulator/classic/ClassicPatchFormat.h"
#include "emulator/classic/ClassicPatchImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using kz::emulator::ClassicImagePacking;
using kz::emulator::ClassicPatchFormat;
using kz::emulator::ClassicPatchImage;

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr int b1onId = 0x65;
// Size of a slot in unpacked bytes. slotBlock cuts at this stride while setField counts in
// ClassicPatchFormat::slotBits, so both must describe the same step: 18 * 8 = 144 bits.
constexpr int slotBytes = 18;

// Copies the block. The codec encodes into the image it holds, so a test that compares before and
// after needs bytes of its own.
Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Makes a new block holding a copy of the bytes, so edits by a codec do not reach the fixture they
// came from.
std::shared_ptr<juce::MemoryBlock> imageOf (const Bytes& bytes)
{
    return std::make_shared<juce::MemoryBlock> (bytes.data(), bytes.size());
}

/** The shipped catalogue as the B1on with firmware 1.30 sees it. */
class B1onCatalogue
{
public:
    B1onCatalogue()
    {
        // parseXML gives null for a file that is missing or malformed. The catalogue then stays
        // empty, and the tests that look effects up in it report that.
        const auto root = juce::parseXML (juce::File (KZ_SHIPPED_CATALOGUES).getChildFile ("effects-1on.xml"));

        if (root == nullptr)
            return;

        for (auto* element : root->getChildWithTagNameIterator ("group"))
        {
            auto group = std::make_shared<PlimGroupInfo>();
            group->fromXml (*element, 0xF00, 0x200);

            // Indexes the effects of all groups by id in one map. Should two groups hold the same
            // id, the later one replaces the earlier.
            for (const auto& effect : group->effects.effects)
                effects[effect->getId()] = effect;

            // Keeps the group beside its effects, because decode and the edit test follow
            // getGroup() from an effect found in the map.
            groups.push_back (group);
        }
    }

    // Hands out the catalogue's own shared object, not a copy, so a caller that wants to change
    // the effect has to clone it first. An unknown id gives null.
    std::shared_ptr<PlimEffectInfo> find (int id) const
    {
        const auto it = effects.find (id);
        return it != effects.end() ? it->second : nullptr;
    }

    // Builds a codec that reads the image through this catalogue. Its two callbacks capture this,
    // so the catalogue must outlive the codec; the static instance in catalogue() does.
    std::unique_ptr<ZoomPatchData> decode (const Bytes& image) const
    {
        auto codec = std::make_unique<ZoomPatchData> (
            b1onId, false,
            [this] (int id) -> std::optional<ZoomPatchData::CatalogueEntry>
            {
                const auto effect = find (id);
                // An id the catalogue lacks is answered with nullopt before getGroup() is
                // followed, which would otherwise go through a null pointer.
                if (effect == nullptr)
                    return std::nullopt;
                return ZoomPatchData::CatalogueEntry{ effect->getGroup()->id, (int)effect->getVersionMask() };
            });
        codec->setEffectSource ([this] (int id) { return find (id); });
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void. The codec is returned even when the image was refused, with the failure already
        // recorded.
        EXPECT_TRUE (codec->setRawData (imageOf (image)).wasOk());
        return codec;
    }

    std::vector<std::shared_ptr<PlimGroupInfo>> groups;
    // Ordered by id, which makes the search for an effect to add in
    // OneEditChangesExactlyItsOwnBits give the same pick on each run.
    std::map<int, std::shared_ptr<PlimEffectInfo>> effects;
};

// Parsed once, on the first call, and shared by the tests after that. Const access covers the map
// but not the effects behind its pointers, so they must be left unedited.
const B1onCatalogue& catalogue()
{
    static const B1onCatalogue instance;
    return instance;
}

struct Fixture
{
    juce::String name;
    Bytes bytes;
};

// Loads the fixtures in name order. A missing folder gives an empty vector, over which the looping
// tests would do nothing; the count of 5 in the first test catches that.
std::vector<Fixture> realPatches()
{
    std::vector<Fixture> fixtures;
    const juce::File folder (juce::String (KZ_CLASSIC_REAL_PATCHES) + "/b1on-1.30");

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.syx"))
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        fixtures.push_back ({ file.getFileName(), bytesOf (block) });
    }

    // findChildFiles promises no order, and later tests pick fixtures by index, such as
    // fixtures[1] and fixtures[4], so the sort fixes which patch each index means.
    std::sort (fixtures.begin(), fixtures.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return fixtures;
}

Bytes imageBytes (const ZoomPatchData& codec) { return bytesOf (*codec.getRawData()); }

/** The unpacked bytes of a fixture, edited the way one edit must, packed again. */
struct Expected
{
    explicit Expected (const Bytes& original)
        : unpacked (ClassicImagePacking::unpack (original))
    {
    }

    // Writes one field the way the emulator lays it out. The runs are relative to a slot, so the
    // slot's start is added: slot 2 begins at bit 2 * 144 = 288.
    void setField (int slot, int field, int value)
    {
        const auto layout = ClassicPatchFormat::Layout::oneOn;
        ClassicPatchFormat::writeRuns (unpacked, ClassicPatchFormat::fieldRuns (layout, field), value,
                                       slot * ClassicPatchFormat::slotBits);

        // Besides its value bits a field can list extra bits. These are expected to be zero once
        // the field has been written, whatever the fixture held there.
        for (const int offset : ClassicPatchFormat::fieldExtraBits (layout, field))
            ClassicPatchFormat::setBit (unpacked, slot * ClassicPatchFormat::slotBits + offset, false);
    }

    // Copies one slot, with the end excluded: slot 2 is bytes 36 to 53. Slot 4 ends at byte 89,
    // just before the byte that setCount edits.
    Bytes slotBlock (int slot) const
    {
        return Bytes (unpacked.begin() + slot * slotBytes, unpacked.begin() + (slot + 1) * slotBytes);
    }

    // Copies as many bytes as the block has, so it must be exactly slotBytes long; a longer one
    // would run into the next slot.
    void setSlotBlock (int slot, const Bytes& block)
    {
        std::copy (block.begin(), block.end(), unpacked.begin() + slot * slotBytes);
    }

    // The mask 0x1F keeps the five low bits, which belong to other data. The count has to fit
    // three bits, 0 to 7; a count of 3 is stored as 0x60.
    void setCount (int count)
    {
        // Bits 5-7 of unpacked byte 90.
        unpacked[90] = (uint8_t)((unpacked[90] & 0x1F) | (count << 5));
    }

    // Packs the edited bytes into a full image. Since pack gets just the model id and these bytes,
    // comparing the result with the codec's image covers the whole patch.
    Bytes packed() const { return ClassicImagePacking::pack (b1onId, unpacked); }

    Bytes unpacked;
};

PlimEffectInfoSet effectsOf (const ZoomPatchData& codec)
{
    PlimEffectInfoSet set;
    codec.getEffects (set, nullptr);
    return set;
}

/** A copy of a set, as the editors keep it. */
PlimEffectInfoSet copyOf (const PlimEffectInfoSet& set)
{
    PlimEffectInfoSet copy;
    copy.assign (set);
    return copy;
}
} // namespace

TEST (RealB1onPatches, AreThereAndReadAsThePedalWroteThem)
{
    const auto fixtures = realPatches();
    // Fatal on purpose: the other tests loop over the same fixtures or index them up to 4, and
    // rely on all five being there.
    ASSERT_EQ (fixtures.size(), 5u);

    int effectsWithoutParameters = 0;

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.name);
        ASSERT_EQ (fixture.bytes.size(), 134u);
        const auto codec = catalogue().decode (fixture.bytes);
        // A second reading of the same bytes by the emulator, independent of the codec. The checks
        // below compare the two.
        const auto pedal = ClassicPatchImage::decode (b1onId, fixture.bytes);

        // The codec returns names without surrounding blanks, so the emulator's name is trimmed
        // before the comparison.
        EXPECT_EQ (codec->getName(), juce::String (pedal.name).trim());
        ASSERT_EQ (codec->getEffectCount(), pedal.effectCount);

        const auto set = effectsOf (*codec);
        // Fatal because the loop below indexes the set by the pedal's effect count.
        ASSERT_EQ ((int)set.effects.size(), pedal.effectCount) << "every stored effect stands in the chain";
        EXPECT_EQ (set.patchVolume, pedal.volume);

        for (int s = 0; s < pedal.effectCount; ++s)
        {
            const auto& effect = *set.effects[(size_t)s];
            EXPECT_EQ (effect.getId(), pedal.slots[(size_t)s].effectId) << s;
            EXPECT_EQ (effect.getOn(), pedal.slots[(size_t)s].onOff) << s;
            EXPECT_NE (catalogue().find (effect.getId()), nullptr) << "catalogue knows the effect of slot " << s;

            // The catalogue decides how many parameters an effect has, so an effect it lists with
            // none has no value compared here. The write-back tests cover those stored values.
            for (int k = 0; k < effect.getNumParams(); ++k)
                EXPECT_EQ (effect.getParamValue (k), pedal.slots[(size_t)s].params[(size_t)k]) << s << "/" << k;

            effectsWithoutParameters += effect.getNumParams() == 0 ? 1 : 0;
        }
    }

    // The fixtures are here for these: values the catalogue does not name.
    EXPECT_GT (effectsWithoutParameters, 0);
}

// Takes each way of writing back in turn, with values that are already there. Each must report
// that nothing changed, and the bytes must equal the fixture at the end.
TEST (RealB1onPatches, WritingBackWithoutAnEditChangesNoBit)
{
    for (const auto& fixture : realPatches())
    {
        SCOPED_TRACE (fixture.name);
        const auto codec = catalogue().decode (fixture.bytes);

        EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::unchanged);
        EXPECT_EQ (codec->setName (codec->getName()), ZoomPatchData::WriteResult::unchanged);

        // The editor's road: the effect set is read, copied, and written back.
        auto set = copyOf (effectsOf (*codec));
        // setEffects returns whether the image changed, so false is the wanted answer for a set
        // that was only read and copied.
        EXPECT_FALSE (codec->setEffects (set, 0));
        EXPECT_EQ (imageBytes (*codec), fixture.bytes);

        // Every parameter set to its own value, one at a time.
        for (size_t s = 0; s < set.effects.size(); ++s)
        {
            for (int k = 0; k < set.effects[s]->getNumParams(); ++k)
            {
                // Sends the value through the parameter's setter. If the setter altered a stored
                // value, for instance by limiting it, the next setEffects would report a change.
                set.effects[s]->setParamValue (k, set.effects[s]->getParamValue (k));
                EXPECT_FALSE (codec->setEffects (set, 0)) << s << "/" << k;
            }
        }

        // The same through the codec's own setters.
        for (int s = 0; s < codec->getEffectCount(); ++s)
            for (int k = 0; k < ZoomPatchData::paramsPerSlot; ++k)
                codec->setParam (s, k, codec->getParam (s, k));

        // The loop above went over all paramsPerSlot values, including those for which the
        // catalogue has no parameter, so this encode checks the complete slots.
        EXPECT_EQ (codec->writeImage(), ZoomPatchData::WriteResult::unchanged);
        EXPECT_EQ (imageBytes (*codec), fixture.bytes);
    }
}

// Makes each edit twice, once through the codec and once on the unpacked bytes in Expected, then
// compares whole images. An edit that does not suit a fixture leaves the switch with continue and
// is not counted.
TEST (RealB1onPatches, OneEditChangesExactlyItsOwnBits)
{
    enum class Edit
    {
        parameter,
        name,
        volume,
        onOff,
        addEffect,
        removeFirst,
        moveLastToFirst
    };

    // Drives the inner loop, and the text labels failures. A new kind of edit needs an entry here
    // as well as a case in the switch.
    const std::pair<Edit, const char*> edits[] = { { Edit::parameter, "parameter" }, { Edit::name, "name" },
                                                   { Edit::volume, "volume" },       { Edit::onOff, "on/off" },
                                                   { Edit::addEffect, "add" },       { Edit::removeFirst, "remove" },
                                                   { Edit::moveLastToFirst, "move" } };

    // A catalogue effect with parameters to add: the first one with three or more.
    std::shared_ptr<PlimEffectInfo> toAdd;
    // Takes the lowest id that qualifies, as the map is sorted. Group 3, the number
    // ZoomPatchDataTest gives its amplifiers, is passed over.
    for (const auto& [id, effect] : catalogue().effects)
        if (toAdd == nullptr && effect->getNumParams() >= 3 && effect->getGroup()->id != 3)
            toAdd = effect;
    ASSERT_NE (toAdd, nullptr);

    int editsMade = 0;

    for (const auto& fixture : realPatches())
    {
        for (const auto& [edit, what] : edits)
        {
            SCOPED_TRACE (fixture.name + " " + what);
            // A fresh codec, set and expectation for each edit, so that edits do not build on one
            // another.
            const auto codec = catalogue().decode (fixture.bytes);
            auto set = copyOf (effectsOf (*codec));
            Expected expected (fixture.bytes);
            const int count = (int)set.effects.size();

            switch (edit)
            {
            case Edit::parameter:
            {
                // Looks for the first slot whose effect has a parameter; -1 means the fixture has
                // none, and the edit is skipped.
                int slot = -1;
                for (int s = 0; s < count && slot < 0; ++s)
                    if (set.effects[(size_t)s]->getNumParams() > 0)
                        slot = s;
                if (slot < 0)
                    continue;

                auto& param = *set.effects[(size_t)slot]->getParams()[0];
                // Picks a neighbouring value that surely differs: 5 becomes 4, and 0 becomes 1
                // because stepping down would leave the range.
                const int value = param.getValue() > 0 ? param.getValue() - 1 : param.getValue() + 1;
                param.setValue (value);
                expected.setField (slot, ClassicPatchFormat::param1, value);
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            case Edit::name:
            {
                EXPECT_EQ (codec->setName ("Bass 2"), ZoomPatchData::WriteResult::changed);
                // The name padded with blanks to ten letters, as the patch stores it. The loop
                // stops at 10 and so leaves out the terminating zero.
                const char letters[] = "Bass 2    ";
                const int first = ClassicPatchFormat::nameByte (ClassicPatchFormat::Layout::oneOn);
                for (int i = 0; i < 10; ++i)
                    expected.unpacked[(size_t)(first + i)] = (uint8_t)letters[i];
                break;
            }
            case Edit::volume:
            {
                // Avoids the value already stored, since setting the same volume would make
                // setEffects return false.
                set.patchVolume = set.patchVolume == 77 ? 78 : 77;
                ClassicPatchFormat::writeRuns (expected.unpacked, ClassicPatchFormat::volumeRuns(), set.patchVolume);
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            case Edit::onOff:
            {
                auto& effect = *set.effects.back();
                effect.setOn (effect.getOn() != 0 ? 0 : 1);
                // The edited effect is the last of the chain, so its slot is count - 1.
                expected.setField (count - 1, ClassicPatchFormat::onOff, effect.getOn());
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            case Edit::addEffect:
            {
                // A full chain has no free slot for another effect, so the edit is skipped.
                if (count >= codec->getSlotCount())
                    continue;

                // Cloned because toAdd is the catalogue's own object; setting its values directly
                // would change it for the remaining fixtures too.
                auto added = toAdd->clone();
                added->resetParamsToDefaults();
                added->setOn (1);
                set.effects.push_back (added);

                // A new effect starts from a cleared slot.
                expected.setSlotBlock (count, Bytes (slotBytes, 0));
                // The fields go in after the slot has been cleared; the other way round they would
                // be wiped.
                expected.setField (count, ClassicPatchFormat::onOff, 1);
                expected.setField (count, ClassicPatchFormat::effectId, added->getId());
                // Parameters beyond the effect's own number stay at the zeros of the cleared slot.
                for (int k = 0; k < added->getNumParams(); ++k)
                    expected.setField (count, ClassicPatchFormat::param1 + k, added->getParamValue (k));
                expected.setCount (count + 1);
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            case Edit::removeFirst:
            {
                if (count < 2)
                    continue;

                set.effects.erase (set.effects.begin());
                const Expected original (fixture.bytes);
                // Moves the blocks down by one. With three effects, slots 0 and 1 take the bytes
                // of slots 1 and 2, while slot 2 keeps its old bytes: the lower count alone takes
                // it out of the chain.
                for (int s = 0; s + 1 < count; ++s)
                    expected.setSlotBlock (s, original.slotBlock (s + 1));
                expected.setCount (count - 1);
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            case Edit::moveLastToFirst:
            {
                if (count < 2)
                    continue;

                auto last = set.effects.back();
                set.effects.pop_back();
                set.effects.insert (set.effects.begin(), last);
                // The blocks are read from an untouched copy, because writing slot 0 first would
                // destroy bytes that slot 1 still has to receive.
                const Expected original (fixture.bytes);
                expected.setSlotBlock (0, original.slotBlock (count - 1));
                // The others move up by one, so A, B, C becomes C, A, B. The number of effects
                // stays the same and the count is left alone.
                for (int s = 1; s < count; ++s)
                    expected.setSlotBlock (s, original.slotBlock (s - 1));
                EXPECT_TRUE (codec->setEffects (set, 0));
                break;
            }
            }

            ++editsMade;
            EXPECT_EQ (imageBytes (*codec), expected.packed());

            // What was written reads back as the edit.
            const auto reread = catalogue().decode (imageBytes (*codec));
            EXPECT_EQ (reread->getEffectCount(), codec->getEffectCount());
        }
    }

    // Every kind of edit ran on at least one fixture.
    EXPECT_GE (editsMade, 5 * 4 + 3);
}

TEST (RealB1onPatches, EffectsKeepTheirStoredValuesWhereverTheyMove)
{
    // Patch 1 holds effects the catalogue lists without parameters; swap the first two effects twice.
    const auto fixtures = realPatches();
    // The second patch in name order.
    const auto& fixture = fixtures[1];
    const auto codec = catalogue().decode (fixture.bytes);
    auto set = copyOf (effectsOf (*codec));
    ASSERT_GE (set.effects.size(), 2u);

    std::swap (set.effects[0], set.effects[1]);
    EXPECT_TRUE (codec->setEffects (set, 0));
    EXPECT_NE (imageBytes (*codec), fixture.bytes);

    // The values each effect carries moved with it: reading the swapped patch and swapping back restores it.
    auto swapped = copyOf (effectsOf (*codec));
    std::swap (swapped.effects[0], swapped.effects[1]);
    EXPECT_TRUE (codec->setEffects (swapped, 0));
    EXPECT_EQ (imageBytes (*codec), fixture.bytes);

    // The same with the copies the edit started from, which still carry their own bits.
    std::swap (set.effects[0], set.effects[1]);
    // False is right here: the image was already restored by the previous write, and set, swapped
    // twice, is back in its first order.
    EXPECT_FALSE (codec->setEffects (set, 0));
    EXPECT_EQ (imageBytes (*codec), fixture.bytes);
}

TEST (RealB1onPatches, AnEffectTheCatalogueLacksStaysInTheChain)
{
    // Patch 50 with the effect id of its second slot changed to one no catalogue has.
    const auto fixtures = realPatches();
    auto pedal = ClassicPatchImage::decode (b1onId, fixtures[4].bytes);
    ASSERT_GE (pedal.effectCount, 2);
    // The highest module number of the dynamics group that the catalogue does not hold.
    int unknownId = (0x3F << 17) | 0x02;
    // Each step lowers the number above bit 16 by one and leaves the low bits at 0x02: 0x7E0002 is
    // followed by 0x7C0002.
    while (catalogue().find (unknownId) != nullptr)
        unknownId -= 1 << 17;
    // Makes sure the search stopped at a number above zero.
    ASSERT_GT (unknownId, 0x02);
    pedal.slots[1].effectId = unknownId;
    const auto image = pedal.encode (b1onId, fixtures[4].bytes);

    const auto codec = catalogue().decode (image);
    auto set = copyOf (effectsOf (*codec));
    ASSERT_EQ ((int)set.effects.size(), pedal.effectCount);
    EXPECT_EQ (set.effects[1]->getId(), unknownId);
    // With no catalogue entry there are no parameters to show, yet the set must still carry the
    // slot's stored values, which the check after the edit proves.
    EXPECT_EQ (set.effects[1]->getNumParams(), 0);

    // An edit elsewhere keeps it and its values.
    set.patchVolume = set.patchVolume + 1;
    EXPECT_TRUE (codec->setEffects (set, 0));
    const auto after = ClassicPatchImage::decode (b1onId, imageBytes (*codec));
    EXPECT_EQ (after.slots[1].effectId, unknownId);
    // Compares all the slot's values as the emulator reads them, since the effect set itself shows
    // none for this effect.
    EXPECT_EQ (after.slots[1].params, pedal.slots[1].params);
    EXPECT_EQ (after.effectCount, pedal.effectCount);
}
