#include "ZxnModuleFixture.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNPatchData.h"

#include <set>

using namespace zxn_device_test;
using kz::emulator::ZxnPatchImage;
using kz::emulator::ZxnPatchMemory;

namespace
{
constexpr int bomberId = 0x07000010, noiseGateId = 0x01000070, chorusId = 0x06000020, compId = 0x01000010;

std::shared_ptr<PlimRawPresetData> rawOf (const std::vector<juce::uint8>& bytes)
{
    return std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size());
}

std::vector<juce::uint8> imageOf (const ZxNPatchData& patch)
{
    const auto& raw = patch.getRawData();
    return raw != nullptr ? std::vector<juce::uint8> (raw->getData(), raw->getData() + raw->getSize())
                          : std::vector<juce::uint8>();
}

juce::StringArray paramNames (const PlimEffectInfo& effect)
{
    juce::StringArray names;
    for (const auto& p : effect.getParams())
        names.add (p->getName());
    return names;
}

/** True when some group of the catalogue (the palette and the effect menu) lists the id. */
bool offered (const PlimEffectFactory& factory, int id)
{
    for (const auto& group : factory.getGroups())
        for (const auto& effect : group->effects.effects)
            if (effect->getId() == id)
                return true;
    return false;
}

class ZxnFamilyEffects : public ZxnModuleFixture
{
protected:
    /** The patch's effects as the editors get them. */
    static PlimEffectInfoSet effectsOf (const ZxNPatchData& patch)
    {
        PlimEffectInfoSet set;
        int selected = 0;
        patch.getEffects (set, selected);
        return set;
    }

    /** Sets one parameter of one effect through the editors' road and checks that the image changed exactly as
        the emulator's own writer changes that one field of the original. */
    void expectOnlyTheFieldChanges (ZxNPatchData& patch, const std::vector<juce::uint8>& original, size_t effect,
                                    size_t unitIndex, int param)
    {
        auto set = effectsOf (patch);
        ASSERT_LT (effect, set.effects.size());
        const auto& edited = set.effects[effect];
        const auto value = edited->getParamValue (param) == 0 ? 1 : edited->getParamValue (param) - 1;
        edited->setParamValue (param, value);
        ASSERT_TRUE (patch.setEffects (set, 0, true));

        ZxnPatchImage expected;
        ASSERT_TRUE (expected.decode (original));
        ASSERT_LT (unitIndex, expected.units.size());
        ASSERT_EQ (expected.units[unitIndex].id, edited->getId());
        expected.units[unitIndex].params[(size_t)param] = value;
        EXPECT_EQ (imageOf (patch), expected.encode ((int)original.size()));

        EXPECT_EQ (effectsOf (patch).effects[effect]->getParamValue (param), value);
    }
};
} // namespace

TEST_F (ZxnFamilyEffects, ARealB1XFourPatchShowsBomberWithItsParametersAndAnEditChangesOnlyItsField)
{
    connectWithInfo ("zb1xf");
    ASSERT_NE (factory(), nullptr);

    const auto real = ZxnPatchMemory::realPatches (ZxnModel::byId ("zb1xf"))[3];
    ASSERT_EQ (real.label, "b1xfour-2.00/patch_27.syx");
    ZxNPatchData patch (device.get());
    ASSERT_EQ (patch.setRawData (rawOf (real.image)), "");

    const auto set = effectsOf (patch);
    ASSERT_EQ (set.effects.size(), 5u);
    const auto bomber = set.effects[4];
    EXPECT_EQ (bomber->getId(), bomberId);
    EXPECT_EQ (bomber->getName(), "Bomber");
    EXPECT_EQ (paramNames (*bomber), juce::StringArray ({ "Decay", "Tone", "Mix", "ON/OFF" }));
    ASSERT_NE (bomber->getGroup(), nullptr);
    EXPECT_EQ (bomber->getGroup()->name, "Sfx");

    // The B1X Four's palette keeps to its own list; the program does not manage the module of an effect its
    // list lacks.
    EXPECT_EQ (factory()->getEffectInfo (bomberId), nullptr);
    EXPECT_FALSE (offered (*factory(), bomberId));
    EXPECT_FALSE (factory()->isEffectInstallable (bomberId));
    const auto props = factory()->getEffectProperties (bomber);
    EXPECT_EQ (props->name, "Bomber");
    EXPECT_EQ (props->groupName, "Sfx");
    EXPECT_TRUE (props->installedText.isEmpty());
    EXPECT_FALSE (props->availability.contains ("B1Xf"));
    EXPECT_TRUE (props->availability.contains ("G3n"));

    // Unchanged, the patch comes back byte for byte; an edit of Bomber's Tone changes that field only.
    ASSERT_TRUE (patch.writeImage());
    EXPECT_EQ (imageOf (patch), real.image);
    expectOnlyTheFieldChanges (patch, real.image, 4, 4, 1);
}

TEST_F (ZxnFamilyEffects, AG1XFourPatchHoldingG1FourEffectsShowsThemAndEditsOnlyTheirFields)
{
    connectWithInfo ("zg1xf");
    ASSERT_NE (factory(), nullptr);

    // A patch of our own, written by the emulator's writer: two G1 Four effects the G1X Four's list lacks
    // around one of its own, and an id no table holds.
    constexpr int nobodysId = 0x0a000050;
    auto image = ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg1xf"));
    image.units.clear();
    auto unit = [] (int id, std::vector<int> values)
    {
        ZxnPatchImage::Unit u;
        u.id = id;
        u.on = 1;
        for (size_t k = 0; k < values.size(); ++k)
            u.params[k] = values[k];
        return u;
    };
    image.units = { unit (noiseGateId, { 1, 90, 40, 12 }), unit (compId, { 5, 1, 6, 80 }),
                    unit (chorusId, { 55, 20, 6, 70 }), unit (nobodysId, { 7, 8 }), unit (0, {}) };
    const auto bytes = image.encode (736);

    ZxNPatchData patch (device.get());
    ASSERT_EQ (patch.setRawData (rawOf (bytes)), "");
    const auto set = effectsOf (patch);
    ASSERT_EQ (set.effects.size(), 4u);

    EXPECT_EQ (set.effects[0]->getName(), "NoiseGate");
    EXPECT_EQ (paramNames (*set.effects[0]), juce::StringArray ({ "DETCT", "Depth", "THRSH", "Decay" }));
    EXPECT_EQ (set.effects[0]->getParamValue (2), 40);
    EXPECT_EQ (set.effects[1]->getName(), "Comp");
    EXPECT_EQ (set.effects[2]->getName(), "Chorus");
    EXPECT_EQ (paramNames (*set.effects[2]), juce::StringArray ({ "Depth", "Rate", "Tone", "Mix" }));
    EXPECT_EQ (set.effects[2]->getParamValue (3), 70);

    // Unknown ids stay unknown.
    EXPECT_EQ (set.effects[3]->getName(), "0x0a000050");
    EXPECT_EQ (set.effects[3]->getNumParams(), 0);

    for (const int id : { noiseGateId, chorusId })
    {
        EXPECT_EQ (factory()->getEffectInfo (id), nullptr) << id;
        EXPECT_FALSE (offered (*factory(), id)) << id;
    }
    EXPECT_TRUE (offered (*factory(), compId));
    EXPECT_FALSE (factory()->getEffectProperties (set.effects[2])->availability.contains ("G1Xf"));

    expectOnlyTheFieldChanges (patch, bytes, 2, 2, 1);
    expectOnlyTheFieldChanges (patch, imageOf (patch), 0, 0, 3);
}

TEST_F (ZxnFamilyEffects, AB1FourOffersTheEffectsItsPedalListsDescribedFromTheOtherTables)
{
    connectWithInfo ("zb1f");

    // One effect off the pedal's list before the catalogue is read: it is not offered, but a patch holding it
    // still shows it by its name.
    std::set<int> listed;
    for (const auto& category : pedalList())
        for (const auto& entry : category.entries)
            listed.insert (entry.effectId);
    ASSERT_GT (listed.size(), 50u);
    const int dropped = *std::next (listed.begin(), 5);
    removeFromPedal (dropped);
    listed.erase (dropped);

    ASSERT_NE (factory(), nullptr);
    EXPECT_TRUE (factory()->isModuleStateKnown());

    std::set<int> offeredIds;
    for (const auto& [id, effect] : factory()->getEffects())
        if (id != 0)
            offeredIds.insert (id);
    EXPECT_EQ (offeredIds, listed);

    for (const auto id : listed)
    {
        const auto& effect = factory()->getEffectInfo (id);
        ASSERT_NE (effect, nullptr);
        EXPECT_FALSE (effect->getName().startsWith ("0x")) << id;
        EXPECT_TRUE (offered (*factory(), id)) << effect->getName();
        ASSERT_NE (effect->getGroup(), nullptr);
        EXPECT_EQ (factory()->getGroupName (effect->getGroup()->id), effect->getGroup()->name);
    }

    // An amplifier of the bass tables, two slots wide, drawn one position wide as on every Four model.
    const auto& amp = factory()->getEffectInfo (0x04800031);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (amp->getName(), "SMR400");
    EXPECT_EQ (amp->getSlots(), 2);
    EXPECT_EQ (amp->getDisplaySlots(), 1);
    EXPECT_TRUE (factory()->getEffectProperties (amp)->availability.contains ("B1f")) << "its pedal lists it";

    EXPECT_EQ (programDisagreements(), "");
    EXPECT_TRUE (factory()->getNewEffects().empty());
    EXPECT_TRUE (factory()->isEffectInstallable (amp->getId()));

    EXPECT_EQ (factory()->getEffectInfo (dropped), nullptr);
    EXPECT_NE (factory()->findPatchEffect (dropped), nullptr);

    juce::Array<int> groupIds;
    factory()->getGroupIds (groupIds);
    EXPECT_GE (groupIds.size(), 5);
}

TEST_F (ZxnFamilyEffects, ZxnEffectsWithoutDspFiguresGiveNoFigureAnywhere)
{
    makePedal ("zg3n");
    ASSERT_TRUE (openAndLoad());
    ASSERT_NE (factory(), nullptr);

    EXPECT_FALSE (factory()->hasDspFigures());
    for (const auto& [id, effect] : factory()->getEffects())
    {
        if (id == 0)
            continue;
        EXPECT_LT (effect->getDsp(), 0.0) << effect->getName();
        EXPECT_EQ (factory()->getEffectProperties (effect)->dspText, "unknown") << effect->getName();
    }

    // Neither a patch with effects nor an empty one (cell 7 holds the real empty patch) has a known load.
    for (int cell = 0; cell < 10; ++cell)
        EXPECT_LT (device->getPresetDspLoad (cell), 0.0) << cell;
}
