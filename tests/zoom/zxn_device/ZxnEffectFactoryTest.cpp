/*
 * Connects the fixture's device to an emulated pedal and compares what the effect factory reports
 * with what that pedal holds. The catalogue and module tests change the emulated list or file
 * store first and then let the factory read it, either through the first factory() call or through
 * loadDeviceEffectList(), since flags on the effects change only at such a read. The patch tests
 * take another road: an image from the emulator's writer becomes a preset record or a plain file,
 * which validatePreset or importNativePatch then accepts, converts or refuses. Conversion also
 * needs a manager that can make models, so those tests build their own device.
 */
#include "ZxnModuleFixture.h"

#include "cmn/core/PictureArchive.h"
#include "zoom/shared/PlimResources.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNPatchData.h"

using namespace zxn_device_test;

namespace
{
// Compares ids and not pointers, so the answer does not depend on which instance the list holds.
// An empty list gives false.
bool listed (const std::vector<std::shared_ptr<PlimEffectInfo>>& list, int id)
{
    return std::any_of (list.begin(), list.end(), [id] (const auto& e) { return e->getId() == id; });
}

// The parameter is the model id string passed to connectWithInfo, so each test body runs once for
// each model named in the instantiation.
class ZxnFactoryList : public ZxnModuleFixture, public ::testing::WithParamInterface<std::string>
{
};

TEST_P (ZxnFactoryList, MarksInstalledMissingAndNewerModulesAsThePedalHoldsThem)
{
    connectWithInfo (GetParam());
    ASSERT_NE (factory(), nullptr);
    EXPECT_TRUE (factory()->isModuleStateKnown());
    EXPECT_TRUE (shownTexts().isEmpty());

    // Every module effect of the emulator's list is installed and current.
    EXPECT_TRUE (factory()->getNewEffects().empty());
    EXPECT_EQ (programDisagreements(), "");

    // Effects with a file version in the catalogue serve the outdated case, those without one the
    // missing and not installed cases. The split keeps the three edits below on three different
    // effects.
    std::vector<std::shared_ptr<PlimEffectInfo>> modulesOnList, versioned;
    for (const auto& [id, effect] : factory()->getEffects())
        if (pedalEntry (id) && factory()->isEffectInstallable (id))
            (effect->getFileVersion().isNotEmpty() ? versioned : modulesOnList).push_back (effect);

    // Every model has module effects, the B1 Four those its pedal lists.
    ASSERT_GE (modulesOnList.size(), 2u);

    // These are the factory's own objects, not copies. The checks after the reload read their
    // flags through the same pointers, so they depend on loadDeviceEffectList() updating the
    // effects in place.
    const auto missing = modulesOnList[0];
    const auto notInstalled = modulesOnList[1];
    // No entry at all and an entry with installed at 0 are different states: the first makes the
    // effect new and pending, the second leaves it neither.
    removeFromPedal (missing->getId());
    editPedalEntry (notInstalled->getId(), [] (auto& e) { e.installed = 0; });
    std::shared_ptr<PlimEffectInfo> older;
    if (! versioned.empty())
    {
        older = versioned[0];
        editPedalEntry (older->getId(),
                        [] (auto& e)
                        {
                            // This has to compare as lower than the catalogue's version for the
                            // effect to count as outdated.
                            e.version = "0.90";
                            // Chosen above the limit on purpose: 12 must come out as rank 9.
                            e.favourite = 12;
                        });
    }

    // The edits so far touched only the emulated pedal. Until this reload the effects still carry
    // the flags of the first read.
    ASSERT_EQ (factory()->loadDeviceEffectList(), "");

    EXPECT_FALSE (missing->isInstalled());
    EXPECT_TRUE (missing->isUpdatePending());
    EXPECT_TRUE (listed (factory()->getNewEffects(), missing->getId()));

    EXPECT_FALSE (notInstalled->isInstalled());
    EXPECT_FALSE (notInstalled->isUpdatePending()) << "listed but not installed is not new";
    EXPECT_FALSE (listed (factory()->getNewEffects(), notInstalled->getId()));

    // A catalogue without file versions leaves nothing to compare, so on such a model the list of
    // updates has to stay empty.
    if (older != nullptr)
    {
        EXPECT_TRUE (older->isInstalled());
        EXPECT_TRUE (older->isUpdatePending());
        EXPECT_TRUE (listed (factory()->getUpdatedEffects(), older->getId()));
        EXPECT_EQ (older->getRank(), 9) << "the favourite byte gives the rank, at most 9";
    }
    else
    {
        EXPECT_TRUE (factory()->getUpdatedEffects().empty());
    }

    // The empty effect, the rhythm and the loopers need no module: always installed, never offered.
    for (int id : { 0, 0x1e000010, 0x1f000010 })
        if (const auto& effect = factory()->getEffectInfo (id))
        {
            // An id that the model's catalogue lacks is skipped by the condition above, so the
            // loop asks nothing of models without a rhythm or looper.
            EXPECT_TRUE (effect->isInstalled());
            EXPECT_FALSE (factory()->isEffectInstallable (id));
        }
}

TEST_P (ZxnFactoryList, EveryCatalogueEffectHasItsOwnPictureTwiceAsWideWhenItTakesTwoSlots)
{
    connectWithInfo (GetParam());
    ASSERT_NE (factory(), nullptr);
    // (The B1 Four's catalogue holds the empty effect only.)
    for (const auto& [id, effect] : factory()->getEffects())
    {
        // The empty effect is not held to the picture size.
        if (id == 0)
            continue;
        const auto& picture = factory()->getEffectImage (id);
        EXPECT_EQ (picture.getHeight(), 96) << effect->getName();
        // One slot gives a picture of 128 by 96, two slots one of 256 by 96.
        EXPECT_EQ (picture.getWidth(), 128 * effect->getSlots()) << effect->getName();
    }
}

INSTANTIATE_TEST_SUITE_P (EveryModel, ZxnFactoryList,
                          ::testing::Values ("zg5n", "zg3n", "zg3xn", "zb3n", "zg1f", "zg1xf", "zb1f", "zb1xf"));

class ZxnFactory : public ZxnModuleFixture
{
};

// The function under test is static and takes all it needs as arguments, so this test uses no
// fixture and no pedal.
TEST (ZxnModelSelection, MaskAndLevelFollowSubTypeAndFirmwareText)
{
    struct Case
    {
        int code;
        const char* firmware;
        // The mask marks the four bits that belong to one model, and the level puts a number into
        // those same bits. Code 2 with firmware 2.10 has mask 0xF00 and level 0x200: major version
        // 2, shifted by 8. The fields do not follow the order of the codes, as code 3 sits below
        // code 2. Code 12 stays at level 1 in its field even with firmware 9.99.
        juce::uint32 mask, level;
    };
    for (const auto& c : std::initializer_list<Case>{ { 0, "2.10", 0xF, 0x2 },
                                                      { 0, "3.00", 0xF, 0x3 },
                                                      { 2, "1.90", 0xF00, 0x100 },
                                                      { 2, "2.10", 0xF00, 0x200 },
                                                      { 3, "2.00", 0xF0, 0x20 },
                                                      { 4, "1.00", 0xF000, 0x1000 },
                                                      { 12, "9.99", 0xF0000, 0x10000 },
                                                      { 13, "1.00", 0xF00000, 0x100000 },
                                                      { 14, "1.00", 0xF000000, 0x1000000 },
                                                      { 15, "1.00", 0xF0000000, 0x10000000 },
                                                      { 7, "1.00", 0, 0 } })
    {
        // Both start at 1 so that the last case proves something: for code 7 the function has to
        // write zeros, not just leave its outputs alone.
        juce::uint32 mask = 1, level = 1;
        ZxNEffectFactory::getModelMaskAndLevel (c.code, c.firmware, mask, level);
        EXPECT_EQ (mask, c.mask) << c.code << " " << c.firmware;
        EXPECT_EQ (level, c.level) << c.code << " " << c.firmware;
    }
}

TEST_F (ZxnFactory, AnUnreadableListIsReportedAndLeavesTheModuleStateUnknown)
{
    connectWithInfo();
    // The fault must be in place before the first factory() call, because that call reads the
    // pedal's list. It is cleared straight afterwards so that the later reload can succeed.
    files().setOperationStatus (0x22, -3);
    ASSERT_NE (factory(), nullptr);
    files().setOperationStatus (0x22, 0);

    const auto texts = shownTexts();
    ASSERT_EQ (texts.size(), 1);
    EXPECT_TRUE (texts[0].startsWith ("Unable to read the effect list of the pedal (Unable to read ZDL)")) << texts[0];

    EXPECT_FALSE (factory()->isModuleStateKnown());
    EXPECT_TRUE (factory()->getNewEffects().empty());
    EXPECT_TRUE (factory()->getUpdatedEffects().empty());
    for (const auto& [id, effect] : factory()->getEffects())
        EXPECT_FALSE (effect->isUpdatePending());

    // Falls back to the last catalogue entry when moduleEffects() gives none, so the checks below
    // have an effect to work on either way.
    const auto effect = moduleEffects().empty() ? factory()->getEffects().rbegin()->second : moduleEffects()[0];
    // The text tells a list that could not be read from one that says no. After the reload the
    // same effect shows "Yes".
    EXPECT_EQ (factory()->getEffectProperties (effect)->installedText, "Unknown");
    EXPECT_FALSE (factory()->isEffectInstallable (effect->getId()));
    EXPECT_FALSE (factory()->installEffect (effect->getId(), nullptr));
    EXPECT_FALSE (factory()->uninstallEffect (effect->getId(), nullptr));
    // No result is checked for this call, so the runner's empty record is the evidence that it
    // started nothing.
    factory()->loadEffectsToDeviceMemory ({ effect }, nullptr);
    EXPECT_TRUE (runner->runs.empty()) << "no module work while the list is unknown";

    // Read at last: the state is known and the work allowed.
    ASSERT_EQ (factory()->loadDeviceEffectList(), "");
    EXPECT_TRUE (factory()->isModuleStateKnown());
    EXPECT_EQ (factory()->getEffectProperties (effect)->installedText, "Yes");
}

TEST_F (ZxnFactory, PropertySheetTexts)
{
    connectWithInfo ("zg3n");
    // A clone, so that overwriting the DSP figure below leaves the factory's own catalogue entry
    // alone.
    const auto effect = factory()->getEffects().rbegin()->second->clone();

    struct Case
    {
        double dsp;
        const char* text;
    };
    // Two decimals are kept even after rounding up, so 5.999 becomes 6.00. Zero is a real figure,
    // while a negative value means that none is known.
    for (const auto& c : std::initializer_list<Case>{
             { 5.412, "5.41%" }, { 0.05, "0.05%" }, { 5.999, "6.00%" }, { 0.0, "0.00%" }, { -1.0, "unknown" } })
    {
        effect->setDsp (c.dsp);
        EXPECT_EQ (factory()->getEffectProperties (effect)->dspText, c.text);
    }

    const auto props = factory()->getEffectProperties (effect);
    EXPECT_EQ (props->name, effect->getName());
    EXPECT_EQ (props->versionText, effect->getFileVersion());

    // The version mask holds one field of four bits for each column, and any bit set in it means
    // the model has the effect. Column 2 reads bits 8 to 11, the 0xF00 that the mask test expects
    // for code 2. Names are added in column order because the comparison of the arrays depends on
    // order.
    juce::StringArray expected;
    for (int column = 0; column < 8; ++column)
        if (((effect->getVersionMask() >> (4 * column)) & 0xF) != 0)
            expected.add (ZxNEffectFactory::modelColumnNames[column]);
    EXPECT_EQ (props->availability, expected);
    EXPECT_TRUE (props->availability.contains ("G3n"));

    EXPECT_EQ (factory()->getEffectProperties (nullptr), nullptr);
    // The order is part of the contract: a name's index times 4 is the shift into the version
    // mask, so moving a name would label another model's bits with it.
    EXPECT_EQ (juce::StringArray ({ "G5n", "G3Xn", "G3n", "B3n", "G1f", "G1Xf", "B1f", "B1Xf" }),
               ZxNEffectFactory::modelColumnNames);
}

TEST_F (ZxnFactory, CatalogueFiguresOfTheModel)
{
    connectWithInfo ("zg1f");
    // Keeps the test from passing on a catalogue without a wide effect, where the checks inside
    // the loop would never run.
    bool sawWide = false;
    for (const auto& [id, effect] : factory()->getEffects())
    {
        if (effect->getSlots() > 1)
        {
            sawWide = true;
            EXPECT_EQ (effect->getDisplaySlots(), 1) << "wide effects take one position on the Four models";
            EXPECT_EQ (effect->getSlots(), 2);
        }
    }
    EXPECT_TRUE (sawWide);

    // The rhythm has its own switch on the pedal once the firmware offers it.
    if (const auto& rhythm = factory()->getEffectInfo (0x1e000010))
    {
        EXPECT_EQ (rhythm->isDeviceSwitched(), device->isRhythmSupported());
    }
}

TEST_F (ZxnFactory, ValidationTexts)
{
    connectWithInfo ("zg3xn");

    // This record has no raw data either, yet the expected text is about the device id, so that
    // check has to come before the data is looked at.
    auto foreign = std::make_shared<PlimPresetInfo>();
    foreign->setDeviceId (0x58);
    EXPECT_EQ (factory()->validatePreset (foreign, true), "Invalid device type: current 0x58, expected  0x6e");

    auto own = std::make_shared<PlimPresetInfo>();
    own->setDeviceId (0x6E);
    // With the code of the connected device no conversion is needed, and the record passes
    // although conversion is not allowed.
    own->setDeviceCode (device->getDeviceCode());
    own->setRawData (factory()->createDefaultPresetData (0x6E));
    EXPECT_EQ (factory()->validatePreset (own, false), "");

    auto other = std::make_shared<PlimPresetInfo>();
    other->setDeviceId (0x6E);
    // Same device id but another model's code. A conversion that is not allowed and one that fails
    // give the same text, so callers cannot tell them apart by it.
    other->setDeviceCode (2);
    other->setRawData (factory()->createDefaultPresetData (0x6E));
    EXPECT_EQ (factory()->validatePreset (other, false), "Unable to convert the patch data");
    // The fixture's manager makes no devices: conversion cannot find its source model.
    EXPECT_EQ (factory()->validatePreset (other, true), "Unable to convert the patch data");
}

/** A device opened through a manager that makes the ZxN model classes, as the program's does. */
class ZxnConversion : public ZxnModuleFixture
{
protected:
    // Sets up the pedal, then the manager with its model factory, then the device. Conversion asks
    // the manager for the patch's source model; without the model factory it fails as in
    // ValidationTexts.
    void connectThroughModelFactory (const std::string& modelId)
    {
        const auto& model = ZxnModel::byId (modelId);
        pedal = kz::emulator::makeZxnPedal (*ports, model, shippedCatalogue(), clock, &protocol);
        hardware = std::make_shared<PlimHrdwDeviceManager> (ports);
        hardware->setModelFactory (
            [] (PlimHrdwDeviceManager& m, int, int subType, const juce::String& name)
            { return std::static_pointer_cast<PlimDevice> (createZxNModel (&m, subType, name)); });
        device = createZxNModel (hardware.get(), model.subType, "Test Pedal");
        // Ports and clock are handed over before open(), so the session uses the emulated ports
        // and the fixture's clock from its first message. The device information is asked for once
        // the session is open.
        device->setPortSystem (ports);
        device->setClock (clock);
        ASSERT_EQ (device->open (outputIndex(), inputIndex(), true), "");
        ASSERT_EQ (device->queryDeviceInfo(), "");
    }

    /** A patch image of a model, named, with a comment and the effects. */
    std::shared_ptr<PlimPresetInfo> patchOf (int code, const std::string& modelId, std::vector<int> ids)
    {
        auto image = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId (modelId));
        image.name = "Lead";
        image.comment = "bright";
        // With no ids the units of the empty patch stay as they are; otherwise the given ones
        // replace them all.
        if (! ids.empty())
        {
            image.units.clear();
            for (auto id : ids)
            {
                kz::emulator::ZxnPatchImage::Unit unit;
                unit.id = id;
                unit.on = 1;
                image.units.push_back (unit);
            }
        }
        // Encoded to the size of the source model, which need not be that of the connected one.
        const auto bytes = image.encode (ZxnModel::byId (modelId).patchDataSize);

        auto record = std::make_shared<PlimPresetInfo>();
        record->setDeviceId (0x6E);
        // The device id is the same for these models, so this code alone names the source. The
        // caller has to keep it in step with modelId, such as 2 with "zg3n" and 4 with "zb3n".
        record->setDeviceCode (code);
        record->setName ("Lead");
        record->setRawData (std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size()));
        return record;
    }

    // The device is given a bare pointer to this manager, so the member keeps it alive while a
    // test body runs.
    std::shared_ptr<PlimHrdwDeviceManager> hardware;
};

TEST_F (ZxnConversion, AG3nPatchBecomesAG3XnPatchNamingItsSource)
{
    connectThroughModelFactory ("zg3xn");
    const auto commonId = 0x01000010; // Comp: on both models
    auto record = patchOf (2, "zg3n", { commonId });

    EXPECT_EQ (factory()->validatePreset (record, false), "Unable to convert the patch data");
    // The same record is validated again below, so a refusal that altered it would spoil the
    // second call.
    EXPECT_EQ (record->getDeviceCode(), 2) << "refused without conversion: unchanged";

    ASSERT_EQ (factory()->validatePreset (record, true), "");
    EXPECT_EQ (record->getDeviceCode(), 3);
    // The source model goes in front of the comment stored in the image, here "bright".
    EXPECT_EQ (record->getDescription(), "('Zoom G3n' patch): bright");

    // Decodes the converted bytes with the connected device's own patch class, which shows that
    // the data was rewritten and not just the record's fields.
    ZxNPatchData converted (device.get());
    ASSERT_EQ (converted.setRawData (record->getRawData()), "");
    EXPECT_EQ (converted.getName(), "Lead");
    ASSERT_FALSE (converted.getUnits().empty());
    EXPECT_EQ (converted.getUnits()[0]->getId(), commonId);
}

TEST_F (ZxnConversion, TheBassModelTakesOnlyItsOwnPatches)
{
    connectThroughModelFactory ("zb3n");
    auto guitar = patchOf (2, "zg3n", {});
    // Conversion is allowed and the manager can make models, so the refusal is due to the pair of
    // models.
    EXPECT_EQ (factory()->validatePreset (guitar, true), "Unable to convert the patch data");
    EXPECT_EQ (guitar->getDeviceCode(), 2);
}

TEST_F (ZxnConversion, ABassPatchOnAGuitarModelNamesItsSourceAsTheConverter)
{
    connectThroughModelFactory ("zg3n");
    // The reverse of the bass test above: code 4 is accepted on a code 2 device, while code 2 is
    // refused on the bass model.
    auto bass = patchOf (4, "zb3n", {});
    ASSERT_EQ (factory()->validatePreset (bass, true), "");
    EXPECT_EQ (bass->getDeviceCode(), 2);
    EXPECT_TRUE (bass->getDescription().startsWith ("('cvt_dev' patch): ")) << bass->getDescription();
}

TEST_F (ZxnFactory, NativePatchFiles)
{
    connectWithInfo ("zg3n");
    const auto size = device->getPatchDataSize();

    auto image = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
    image.name = "Native";
    auto bytes = image.encode (size);
    // The file holds the image without its padding.
    while (! bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    // Makes sure that padding was really cut off. Otherwise the size check below would pass
    // without the import adding anything.
    ASSERT_LT ((int)bytes.size(), size);

    const auto record = factory()->importNativePatch (juce::MemoryBlock (bytes.data(), bytes.size()));
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getName(), "Native");
    EXPECT_EQ (record->getDeviceId(), 0x6E);
    EXPECT_EQ (record->getDeviceCode(), 2);
    EXPECT_EQ (record->getRawData()->getSize(), size) << "padded to the patch data size";

    // One byte over the limit is refused, whereas a shorter file is filled up.
    juce::MemoryBlock tooLong ((size_t)size + 1, true);
    EXPECT_EQ (factory()->importNativePatch (tooLong), nullptr);

    // Encoded to the connected model's size, so the length gives no hint and the content has to
    // tell the models apart.
    auto four = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg1f")).encode (size);
    EXPECT_EQ (factory()->importNativePatch (juce::MemoryBlock (four.data(), four.size())), nullptr)
        << "a file of a Four model";

    juce::MemoryBlock garbage (200, true);
    EXPECT_EQ (factory()->importNativePatch (garbage), nullptr);
}

TEST_F (ZxnFactory, EffectBlocksComeFromTheInstalledMaker)
{
    connectWithInfo();
    const auto effect = factory()->getEffects().rbegin()->second;
    EXPECT_EQ (factory()->createEffectComp (effect), nullptr) << "no maker installed";

    std::shared_ptr<PlimEffectInfo> seen;
    // The maker is static and so shared by every factory. This one holds a reference to a local
    // variable, which is why it has to be removed before the test ends.
    ZxNEffectFactory::setEffectCompMaker (
        [&seen] (const std::shared_ptr<PlimEffectInfo>& e, const juce::Image&)
        {
            seen = e;
            return nullptr;
        });
    factory()->createEffectComp (effect);
    ZxNEffectFactory::setEffectCompMaker (nullptr);
    EXPECT_EQ (seen, effect);
}

TEST_F (ZxnFactory, BuildsItsCatalogueWithoutDecodingPicturesAndDecodesEachOnceWhenFirstDrawn)
{
    // The count belongs to the shared archive and may already be above zero from earlier use, so
    // the test compares it with its value at the start.
    auto& pictures = cmn::PictureArchive::ofResource (PlimResources::zipZxnEffectPictures);
    const auto before = pictures.getNumDecoded();

    connectWithInfo();
    ASSERT_NE (factory(), nullptr);
    ASSERT_GT (factory()->getEffects().size(), 100u);
    EXPECT_EQ (pictures.getNumDecoded(), before) << "building the catalogue decodes no picture";

    // Another model's catalogue, showing many of the same effects.
    const auto other = factory()->createTempDevice (1, 4);
    ASSERT_NE (other, nullptr);
    const auto otherFactory = other->getEffectFactory();
    ASSERT_NE (otherFactory, nullptr);
    EXPECT_EQ (pictures.getNumDecoded(), before);

    // Ends as the last id that both catalogues hold. Zero stands for none found, which is one
    // reason to leave the empty effect out.
    int shared = 0;
    for (const auto& [id, effect] : factory()->getEffects())
        if (id != 0 && otherFactory->getEffectInfo (id) != nullptr)
            shared = id;
    ASSERT_NE (shared, 0);

    // Paints the whole picture, scaled, into a scratch image, because decoding is due when pixels
    // are needed and not when an image is merely handed out.
    const auto draw = [] (const juce::Image& picture)
    {
        juce::Image block (juce::Image::ARGB, 100, 80, true);
        juce::Graphics (block).drawImage (picture, 0, 0, 100, 80, 0, 0, picture.getWidth(), picture.getHeight());
    };

    draw (factory()->getEffectImage (shared));
    EXPECT_EQ (pictures.getNumDecoded(), before + 1) << "drawn for the first time";
    draw (factory()->getEffectImage (shared));
    draw (otherFactory->getEffectImage (shared));
    EXPECT_EQ (pictures.getNumDecoded(), before + 1) << "decoded once for every model that shows it";
    // Equal pixel data pointers mean that both factories share one decoded picture, not two that
    // look alike.
    EXPECT_EQ (otherFactory->getEffectImage (shared).getPixelData(), factory()->getEffectImage (shared).getPixelData());
}
} // namespace
