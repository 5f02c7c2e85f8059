/*
 * Supplies what tests need to run the product's patch class without a device: a factory that reads
 * a catalogue from a file, a host that answers the patch's questions from an emulator model, and
 * converters between byte vectors, raw patch data, effects and emulator units. The same effect can
 * be built for both sides, with effect for the product and unit for the emulator, so that their
 * images can be compared. One fixture catalogue is shared, and effect copies from it before
 * setting values.
 */
#pragma once

#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNPatchData.h"

#include "emulator/zxn/ZxnModel.h"
#include "emulator/zxn/ZxnPatchImage.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace zxn_test
{
using Bytes = std::vector<juce::uint8>;
using kz::emulator::ZxnModel;
using kz::emulator::ZxnPatchImage;

constexpr int compId = 0x01000010;
constexpr int bigId = 0x02000010;
constexpr int heavyId = 0x03000010;
constexpr int halfId = 0x03000020;
constexpr int wideId = 0x08000010;
constexpr int rhythmId = 0x1e000010;
constexpr int looperMonoId = 0x1f000010;
constexpr int looperStereoId = 0x1f000020;

/** A catalogue read from a description file with a model's mask and level; with family, also the
    descriptions other models give the ids the model lacks, as the program reads them. */
class TestFactory : public PlimEffectFactory
{
public:
    TestFactory (const juce::File& file, juce::uint32 mask, juce::uint32 maximum, bool family = false)
        : PlimEffectFactory (nullptr)
    {
        // A file that is missing or not valid XML leaves the catalogue empty without an error. The
        // family descriptions are read second, as they fill in ids that the model's own catalogue
        // lacks.
        if (auto root = juce::parseXML (file))
        {
            readCatalogue (*root, mask, maximum);
            if (family)
                readFamilyDescriptions (*root);
        }
    }

    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>&) override { return nullptr; }
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int) override { return {}; }
    bool acceptsDevice (int) override { return true; }
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>&) override
    {
        return {};
    }
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock&) override { return {}; }
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>&, bool) override { return {}; }
};

// Built on the first call and then shared by the whole test program, so a change to one of its
// effects would reach later tests.
inline std::shared_ptr<TestFactory> fixtureFactory()
{
    static auto factory =
        std::make_shared<TestFactory> (juce::File (KZ_ZXN_FIXTURES).getChildFile ("catalogue.xml"), 0xF, 0xF);
    return factory;
}

/** A ZxN model as the patch sees it, with its warnings collected. */
class TestHost : public ZxNPatchHost
{
public:
    explicit TestHost (const ZxnModel& modelToUse, std::shared_ptr<PlimEffectFactory> catalogue = fixtureFactory())
        : model (modelToUse),
          factory (std::move (catalogue))
    {
    }

    // The raw pointer stays valid as long as the host lives, since the host shares ownership of
    // the factory.
    PlimEffectFactory* getPatchEffectFactory() override { return factory.get(); }
    juce::int64 getModelMask() const override { return model.modelMask; }
    int getPatchGeneration() const override { return model.formatNumber; }
    int getPatchDataSize() const override { return model.patchDataSize; }
    int getNumEffectSlots() const override { return model.effectSlots; }
    bool isRhythmOn() const override { return rhythmOn; }
    juce::String getPresetNameCharacters() const override
    {
        return "0123456789!#$%&'()+,-.:=@[]^_~{} ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    }
    void showPatchWarning (const juce::String& text) override { warnings.add (text); }

    ZxnModel model;
    std::shared_ptr<PlimEffectFactory> factory;
    bool rhythmOn = false;
    juce::StringArray warnings;
};

// Returns a copy of the patch's bytes, or an empty vector when it has no raw data.
inline Bytes imageOf (const ZxNPatchData& patch)
{
    const auto& raw = patch.getRawData();
    return raw != nullptr ? Bytes (raw->getData(), raw->getData() + raw->getSize()) : Bytes();
}

inline std::shared_ptr<PlimRawPresetData> rawOf (const Bytes& bytes)
{
    return std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size());
}

// Four bytes must exist from at onwards; they are read lowest first, so 10 00 00 01 gives
// 0x01000010, compId.
inline int int32At (const Bytes& bytes, size_t at) { return (int)juce::ByteOrder::littleEndianInt (bytes.data() + at); }

/** A copy of a catalogue effect of the fixture. */
inline std::shared_ptr<PlimEffectInfo> effect (int id, int on = 1, std::vector<int> values = {})
{
    // The id must be in the fixture catalogue, as the result is dereferenced at once. Parameters
    // beyond the given values keep what the clone has.
    auto copy = fixtureFactory()->getEffectInfo (id)->clone();
    copy->setOn (on);

    for (size_t k = 0; k < values.size(); ++k)
        copy->setParamValue ((int)k, values[k]);

    return copy;
}

inline PlimEffectInfoSet setOf (std::vector<std::shared_ptr<PlimEffectInfo>> effects, int volume)
{
    PlimEffectInfoSet set;
    set.effects = std::move (effects);
    set.patchVolume = volume;
    return set;
}

/** The emulator's unit for a fixture effect. */
inline ZxnPatchImage::Unit unit (int id, int width, int on, std::vector<int> values = {})
{
    ZxnPatchImage::Unit u;
    u.id = id;
    u.width = width;
    u.on = on;

    // Values beyond the unit's parameters are dropped, and parameters without a value keep the
    // unit's defaults.
    for (size_t k = 0; k < values.size() && k < u.params.size(); ++k)
        u.params[k] = values[k];

    return u;
}

inline const ZxnModel& g3n() { return ZxnModel::byId ("zg3n"); }
} // namespace zxn_test
