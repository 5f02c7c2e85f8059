/*
 * Checks the effect catalogues and identities of the classic models: which effects a firmware
 * selects, how pictures are matched and decoded, what empty patches look like and what an effect's
 * property sheet reports. Devices are built directly on a RecordingManager, with no ports or
 * pedal, and patches go into their cells as encoded bytes. Where a rule needs controlled data,
 * FixtureFactory runs the catalogue code on a small XML text. The picture archive and the block
 * maker outlive a single factory, so tests compare decode counts with a starting value and clear
 * the maker when done.
 */
#include "ClassicFixture.h"

#include "cmn/core/BinResManager.h"
#include "zoom/classic/Base1onDevice.h"
#include "zoom/classic/ZoomB1Xon.h"
#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/classic/ZoomG1Xon.h"
#include "zoom/classic/ZoomG1Xon_K.h"
#include "zoom/classic/ZoomG1on.h"
#include "zoom/classic/ZoomG1on_AK.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/classic/ZoomMs60b.h"
#include "zoom/classic/ZoomMs70cdr.h"
#include "zoom/device/PlimDescManager.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimParamInfo.h"

using namespace classic_test;

namespace
{
// Wraps a model so that its firmware version is set during construction, before a test asks for
// the effect factory, whose catalogue depends on that version.
template <typename Model> struct Identified : Model
{
    Identified (PlimDeviceManager* manager, const juce::String& firmware)
        : Model (manager, "Test")
    {
        // The base depends on the template parameter, so this-> is needed for the compiler to find
        // the inherited method.
        this->setFirmwareVersion (firmware);
    }
};

/** A factory of no model, filled from a fixture document and archive. */
struct FixtureFactory : zoom::ZoomEffectFactory
{
    FixtureFactory (PlimDevice* device, const juce::String& xml, int family, const juce::String& firmware)
        : ZoomEffectFactory (device)
    {
        // Both lists are emptied first, so that what they hold afterwards comes from the given XML
        // alone. Tests may pass a null device.
        effects.clear();
        groups.clear();
        buildCatalogue (xml, catalogueFilter (family, firmware));
    }

    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>& e) override
    {
        return makeProperties (e, { "A", "B", "C", "D" });
    }

    using ZoomEffectFactory::addPictures;
};

class EffectFactory : public ClassicTest
{
protected:
    // A fixture member, so it outlives the devices that test bodies create as locals and hand its
    // address to.
    RecordingManager manager;
};

TEST_F (EffectFactory, CataloguesOfEachModelFromTheShippedDescriptions)
{
    // The shipped catalogues hold the effects the fact tables cover: the MS family and the B1on.
    struct Case
    {
        std::shared_ptr<PlimDevice> device;
        size_t effects;
    };
    // The counts include the empty effect with id 0. A count of 1, together with the check that id
    // 0 exists, therefore means a catalogue holding nothing but the empty effect. The B1on appears
    // with two firmware versions that must give the same number.
    const Case cases[] = {
        { std::make_shared<Identified<zoom::ZoomG1on>> (&manager, "1.21"), 1 },
        { std::make_shared<Identified<zoom::ZoomG1on_AK>> (&manager, "1.21"), 1 },
        { std::make_shared<Identified<zoom::ZoomG1Xon>> (&manager, "1.21"), 1 },
        { std::make_shared<Identified<zoom::ZoomG1Xon_K>> (&manager, "1.21"), 1 },
        { std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.30"), 101 },
        { std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.21"), 101 },
        { std::make_shared<Identified<zoom::ZoomB1Xon>> (&manager, "1.30"), 1 },
        { std::make_shared<Identified<zoom::ZoomMs50g>> (&manager, "3.10"), 42 },
        { std::make_shared<Identified<zoom::ZoomMs60b>> (&manager, "2.10"), 57 },
        { std::make_shared<Identified<zoom::ZoomMs70cdr>> (&manager, "2.10"), 131 },
    };

    for (const auto& c : cases)
    {
        const auto& factory = *c.device->getEffectFactory();
        EXPECT_EQ (factory.getEffects().size(), c.effects) << c.device->getModelId();
        ASSERT_NE (factory.getEffectInfo (0), nullptr);
        for (const auto& [id, effect] : factory.getEffects())
        {
            EXPECT_EQ (effect->getDsp(), -1.0);
            // Reads as an implication: the effect with id 0 must sit in group 0, while other ids
            // pass whatever their group.
            EXPECT_TRUE (id != 0 || effect->getGroup()->id == 0);
            // Every effect but the empty one has its own picture, found by its name.
            EXPECT_EQ (factory.getEffectImage (id).getWidth(), id != 0 ? 128 : 16) << effect->getName();
            EXPECT_EQ (factory.getEffectImage (id).getHeight(), id != 0 ? 96 : 12) << effect->getName();
        }
        for (const auto& group : factory.getGroups())
            EXPECT_FALSE (group->effects.effects.empty());
        // An id outside the catalogue yields a picture of the default's size, 16 by 12, rather
        // than a null image, whose width would be 0.
        EXPECT_EQ (factory.getEffectImage (0x12345).getWidth(), 16);
        EXPECT_EQ (factory.getEffectImage (0x12345).getHeight(), 12);
    }

    // Group 3 has a slightly different name in the two catalogues, singular for the MS-60B and
    // plural for the B1on, so a mix-up between them would show here.
    auto ms = std::make_shared<Identified<zoom::ZoomMs60b>> (&manager, "2.10");
    EXPECT_EQ (ms->getEffectFactory()->getGroupName (3), "Amp simulator");
    auto b1 = std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.30");
    EXPECT_EQ (b1->getEffectFactory()->getGroupName (3), "Amp simulators");
}

TEST_F (EffectFactory, TheFirmwareChoosesBetweenTwoDescriptionsOfOneEffect)
{
    // The two acoustic entries share one id and differ in ver and in the name of their parameter,
    // so the parameter name tells which entry was taken.
    const juce::String xml = R"(<effects>
      <group id="0" name="Bypass"><effect id="0x0" name="Bypass" ver="0x1111"/></group>
      <group id="3" name="Amp simulators">
        <effect id="0x00600010" name="acoustic" ver="0x1100"><param name="Old" max="5" def="1"/></effect>
        <effect id="0x00600010" name="acoustic" ver="0x2200"><param name="New" max="5" def="1"/></effect>
      </group>
      <group id="5" name="Empty"><effect id="0x7" name="G only" ver="0x0002"/></group>
    </effects>)";

    // Gives "none" if the filter took neither entry. The text is returned by value, so it stays
    // valid after the temporary factory passed in is destroyed.
    const auto paramName = [] (const FixtureFactory& f)
    {
        const auto& e = f.getEffectInfo (0x00600010);
        return e == nullptr ? juce::String ("none") : e->getParams()[0]->getName();
    };

    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x65, "1.30")), "New");
    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x66, "1.30")), "New");
    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x65, "1.21")), "Old");
    // "1.3" must not be treated as "1.30": it selects the old entry, as 1.21 does.
    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x66, "1.3")), "Old");
    // For these two families neither entry applies, even with the firmware that selects the new
    // one for 0x65 and 0x66.
    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x63, "1.30")), "none");
    EXPECT_EQ (paramName (FixtureFactory (nullptr, xml, 0x64, "1.30")), "none");

    // The XML has three groups. With both acoustic entries filtered out group 3 is left empty, and
    // a size of 1 shows that another group went the same way.
    const FixtureFactory g1on (nullptr, xml, 0x63, "1.21");
    EXPECT_EQ (g1on.getGroups().size(), 1u) << "groups without an effect are dropped";
    // 0x42 is not among the family ids listed in ModelIdentities, and such a family gets a filter
    // with resource 0.
    EXPECT_EQ (zoom::ZoomEffectFactory::catalogueFilter (0x42, "1.30").resource, 0);
}

TEST_F (EffectFactory, PicturesByExactNameWithTheDefaultAsFallback)
{
    const juce::String xml = R"(<effects><group id="1" name="Dyn">
      <effect id="0x10" name="160 Comp" ver="0x100"/><effect id="0x20" name="Ba PEQ" ver="0x100"/>
      <effect id="0x30" name="Broken" ver="0x100"/></group></effects>)";
    // The three effects cover three outcomes: an archive entry with the exact name, one that
    // differs in case, and one whose bytes cannot be decoded as a picture.
    FixtureFactory factory (nullptr, xml, 0x65, "1.21");

    juce::Image picture (juce::Image::ARGB, 128, 96, true);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);

    // A ZIP entry's date cannot be earlier than 1980.
    const juce::Time stamp (2024, 0, 1, 0, 0);
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the streams. Passing true makes a stream copy its bytes,
    // needed because the block belongs to png. The text entry passes false, since a string literal
    // lives as long as the program, and 13 is its length.
    builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, "160 Comp.png", stamp);
    builder.addEntry (new juce::MemoryInputStream (png.getMemoryBlock(), true), 0, "ba peq.png", stamp);
    builder.addEntry (new juce::MemoryInputStream ("not a picture", 13, false), 0, "Broken.png", stamp);
    juce::MemoryOutputStream zipData;
    builder.writeToStream (zipData, nullptr);
    cmn::PictureArchive archive (zipData.getMemoryBlock());

    factory.addPictures (archive);
    // A width of 128 means the added picture was found, and 16 means the default was used. The
    // undecodable entry must also end at 16.
    EXPECT_EQ (factory.getEffectImage (0x10).getWidth(), 128);
    EXPECT_EQ (factory.getEffectImage (0x20).getWidth(), 16) << "names match exactly, case included";
    EXPECT_EQ (factory.getEffectImage (0x30).getWidth(), 16);

    // Blocks come from the editors' maker, with the effect's picture.
    EXPECT_EQ (factory.createEffectComp (factory.getEffectInfo (0x10)), nullptr);
    int seenWidth = 0;
    zoom::ZoomEffectFactory::setEffectCompMaker (
        [&] (const std::shared_ptr<PlimEffectInfo>&, const juce::Image& image)
        {
            seenWidth = image.getWidth();
            return nullptr;
        });
    // A clone is passed, so the picture has to be found without relying on the catalogue's own
    // object.
    factory.createEffectComp (factory.getEffectInfo (0x10)->clone());
    EXPECT_EQ (seenWidth, 128);
    // Had the null effect reached the maker with the 16-wide default picture, seenWidth would have
    // changed.
    factory.createEffectComp (nullptr);
    EXPECT_EQ (seenWidth, 128);
    // The maker is set through a static call and holds a reference to the local seenWidth, so
    // leaving it installed would let a later call write to a variable that no longer exists.
    zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
}

TEST_F (EffectFactory, OpeningAModelDecodesNoPictureAndOneDrawnIsDecodedOnceForEveryModel)
{
    auto& pictures = cmn::PictureArchive::ofResource (zoom::ZoomEffectFactory::picturesResource);
    // The archive is shared, so earlier tests may already have decoded pictures. The checks below
    // use the difference from this count, not its absolute value.
    const auto before = pictures.getNumDecoded();
    auto b1 = std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.30");
    auto ms = std::make_shared<Identified<zoom::ZoomMs60b>> (&manager, "2.10");
    const auto& b1on = *b1->getEffectFactory();
    const auto& ms60b = *ms->getEffectFactory();
    EXPECT_EQ (pictures.getNumDecoded(), before) << "pictures are decoded when drawn, not at every open";

    int shared = 0;
    // Looks for an effect that both models offer with a picture of its own. The last match is
    // kept, and any match would do. Asking for the width must not decode, because the first draw
    // below is expected to raise the count by exactly one.
    for (const auto& [id, effect] : b1on.getEffects())
        if (id != 0 && ms60b.getEffectInfo (id) != nullptr && b1on.getEffectImage (id).getWidth() > 16)
            shared = id;
    ASSERT_NE (shared, 0);

    // Drawing into an image forces the picture to be decoded. The returned pixel is the middle of
    // the 128 by 96 block, which lets the two models' results be compared.
    const auto draw = [] (const juce::Image& picture)
    {
        juce::Image block (juce::Image::ARGB, 128, 96, true);
        juce::Graphics (block).drawImage (picture, 0, 0, 128, 96, 0, 0, picture.getWidth(), picture.getHeight());
        return block.getPixelAt (64, 48);
    };

    const auto drawn = draw (b1on.getEffectImage (shared));
    EXPECT_EQ (pictures.getNumDecoded(), before + 1);
    EXPECT_EQ (draw (ms60b.getEffectImage (shared)), drawn);
    EXPECT_EQ (pictures.getNumDecoded(), before + 1) << "decoded once for every model that shows it";
}

TEST_F (EffectFactory, EmptyPatchesAndNoNativeFile)
{
    auto ms = std::make_shared<zoom::ZoomMs50g> (&manager, "Zoom MS-50g");
    auto& factory = *ms->getEffectFactory();
    // Pairs of family id and expected size in bytes. The factory belongs to an MS-50G, yet it has
    // to serve other families too, so the argument decides the layout and not the device.
    const std::pair<int, int> sizes[] = { { 0x58, 146 }, { 0x61, 146 }, { 0x5F, 105 }, { 0x63, 134 }, { 0x64, 134 },
                                          { 0x65, 134 }, { 0x66, 134 }, { 0x71, 134 }, { 0x73, 134 } };
    for (const auto& [id, size] : sizes)
    {
        const auto a = factory.createDefaultPresetData (id);
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a->getSize(), size);
        // Byte 3, counting from 0, carries the family id, for example 0x5F in the 105-byte patch.
        EXPECT_EQ (a->getData()[3], id);
        EXPECT_NE (a, factory.createDefaultPresetData (id)) << "each call makes a new copy";
    }
    // An id missing from the table above gives null instead of a patch of some default size.
    EXPECT_EQ (factory.createDefaultPresetData (0x6E), nullptr);
    // The ten bytes are left uninitialised, so the null result cannot depend on their content.
    EXPECT_EQ (factory.importNativePatch (juce::MemoryBlock (10)), nullptr);
}

TEST_F (EffectFactory, PropertiesListModelsFavouriteAndOneRowPerUsingCell)
{
    auto b1on = std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.30");
    auto& factory = *b1on->getEffectFactory();
    constexpr int comp = 0x006a0002;

    auto patch = kz::emulator::ClassicPatchImage::emptyPatch (0x65);
    patch.name = "Uses";
    patch.effectCount = 3;
    // Slots 0 and 2 both use the effect, but a cell counts once: cells 3 and 27 must give two
    // rows, not four.
    patch.slots[0].effectId = comp;
    patch.slots[2].effectId = comp;
    b1on->setCellData (3, rawOf (patch.encode (0x65)));
    b1on->setCellData (27, rawOf (patch.encode (0x65)));
    // Slot 2 still names the effect but now lies beyond the count of 1, and slot 0 is emptied, so
    // cell 5 must not appear among the uses.
    patch.effectCount = 1;
    patch.slots[0].effectId = 0;
    b1on->setCellData (5, rawOf (patch.encode (0x65)));

    auto properties = factory.getEffectProperties (factory.getEffectInfo (comp));
    ASSERT_NE (properties, nullptr);
    EXPECT_EQ (properties->id, comp);
    EXPECT_EQ (properties->name, "160 Comp");
    EXPECT_EQ (properties->groupName, "Dynamics / Filter");
    EXPECT_EQ (properties->availability, juce::StringArray ("B1on"));
    EXPECT_EQ (properties->favouriteText, "no");
    EXPECT_TRUE (properties->dspText.isEmpty() && properties->versionText.isEmpty() &&
                 properties->installedText.isEmpty());
    ASSERT_EQ (properties->uses.size(), 2);
    // Labels take a letter for each ten cells and a digit for the rest: 27 is two tens and 7,
    // hence C7, and 3 is A3.
    EXPECT_EQ (properties->uses[0].cellLabel, "A3");
    EXPECT_EQ (properties->uses[1].cellLabel, "C7");
    EXPECT_EQ (properties->uses[1].cellIndex, 27);
    EXPECT_EQ (properties->uses[1].patchName, "Uses");

    // The favourite text follows the rank: it was "no" before this call, and a clone taken after
    // rank 3 is set reads "yes".
    factory.getEffectInfo (comp)->setRank (3);
    EXPECT_EQ (factory.getEffectProperties (factory.getEffectInfo (comp)->clone())->favouriteText, "yes");
    EXPECT_EQ (factory.getEffectProperties (nullptr), nullptr);

    auto ms = std::make_shared<Identified<zoom::ZoomMs60b>> (&manager, "2.10");
    const auto& bypass = ms->getEffectFactory()->getEffectInfo (0);
    // The empty effect is listed for the three MS models, although only an MS-60B device exists
    // here.
    EXPECT_EQ (ms->getEffectFactory()->getEffectProperties (bypass)->availability,
               juce::StringArray ({ "MS-50G", "MS-60B", "MS-70CDR" }));
}

TEST_F (EffectFactory, PropertiesReadThePatchRecordsUnderTheDeviceLock)
{
    auto b1on = std::make_shared<Identified<zoom::ZoomB1on>> (&manager, "1.30");
    auto& factory = *b1on->getEffectFactory();
    const auto comp = factory.getEffectInfo (0x006a0002);
    ASSERT_NE (comp, nullptr);

    // A restore holds the lock while it replaces the records: the property sheet waits for it.
    std::atomic<bool> done{ false };
    std::thread reader;
    {
        const juce::ScopedLock sl (b1on->getLock());
        // A second thread is needed because a juce::CriticalSection can be entered again by the
        // thread that already holds it, so a call from this one would not wait.
        reader = std::thread (
            [&]
            {
                factory.getEffectProperties (comp);
                done.store (true);
            });
        // Gives the reader time to start and reach the lock. On a slow machine the next check
        // still passes, since a reader that has not started leaves done false too.
        juce::Thread::sleep (150);
        // EXPECT and not ASSERT: returning from the test here would destroy a joinable thread and
        // end the program.
        EXPECT_FALSE (done.load()) << "the records were read while the lock was held";
    }
    // Joined after the lock's scope has closed. Inside it, the reader would wait for the lock and
    // this thread for the reader.
    reader.join();
    EXPECT_TRUE (done.load());
}

TEST_F (EffectFactory, ModelIdentities)
{
    struct Case
    {
        std::shared_ptr<PlimDevice> device;
        // The table below fills these by position: for the G1on, 0x63, 6, 5 and 100 are family id,
        // model number, slots and cells. A field inserted here shifts the rows.
        int familyId, modelNumber, slots, cells;
        const char* modelId;
        juce::StringArray compatible;
        bool pedal, volume;
    };
    const Case cases[] = {
        { std::make_shared<zoom::ZoomG1on> (&manager, "a"),
          0x63,
          6,
          5,
          100,
          "G1on",
          { "G1Xon", "G1on-AK", "G1Xon-K", "G1on" },
          false,
          true },
        { std::make_shared<zoom::ZoomG1on_AK> (&manager, "a"),
          0x71,
          6,
          5,
          100,
          "G1on-AK",
          { "G1on-AK", "G1Xon-K", "G1on", "G1Xon" },
          false,
          true },
        { std::make_shared<zoom::ZoomG1Xon> (&manager, "a"),
          0x64,
          7,
          5,
          100,
          "G1Xon",
          { "G1on", "G1on-AK", "G1Xon-K", "G1Xon" },
          true,
          true },
        { std::make_shared<zoom::ZoomG1Xon_K> (&manager, "a"),
          0x73,
          7,
          5,
          100,
          "G1Xon-K",
          { "G1Xon-K", "G1on-AK", "G1on", "G1Xon" },
          true,
          true },
        { std::make_shared<zoom::ZoomB1on> (&manager, "a"), 0x65, 4, 5, 100, "B1on", { "B1on", "B1Xon" }, false, true },
        { std::make_shared<zoom::ZoomB1Xon> (&manager, "a"),
          0x66,
          5,
          5,
          100,
          "B1Xon",
          { "B1on", "B1Xon" },
          true,
          true },
        { std::make_shared<zoom::ZoomMs50g> (&manager, "a"), 0x58, 1, 6, 50, "Ms50g", { "Ms50g" }, false, false },
        { std::make_shared<zoom::ZoomMs60b> (&manager, "a"), 0x5F, 2, 4, 50, "Ms60b", { "Ms60b" }, false, false },
        { std::make_shared<zoom::ZoomMs70cdr> (&manager, "a"), 0x61, 3, 6, 50, "Ms70cdr", { "Ms70cdr" }, false, false },
    };
    for (const auto& c : cases)
    {
        auto& d = *c.device;
        EXPECT_EQ (d.getDeviceId(), c.familyId);
        EXPECT_EQ (d.getModelNumber(), c.modelNumber) << c.modelId;
        EXPECT_EQ (d.getModelId(), c.modelId);
        // Arrays are compared in order, so the sequence matters: the G1on lists itself last, the
        // G1on-AK lists itself first.
        EXPECT_EQ (d.getCompatibleModels(), c.compatible) << c.modelId;
        EXPECT_EQ (d.getNumEffectSlots(), c.slots) << c.modelId;
        EXPECT_EQ (d.getNumCells(), c.cells);
        EXPECT_EQ (d.hasExpressionPedal(), c.pedal) << c.modelId;
        EXPECT_EQ (d.hasPresetVolume(), c.volume);
        EXPECT_EQ (d.getVendorName(), "Zoom");
        EXPECT_EQ (d.getMaxPresetNameLength(), 10);
        EXPECT_TRUE (d.isTunerSupported());
        EXPECT_FALSE (d.isTunerOn());
    }

    const zoom::ZoomG1on g1 (&manager, "g");
    const zoom::ZoomMs50g ms (&manager, "m");
    // Each row holds a cell, its label on the G1on and its label on the MS-50G. The first counts
    // from 0 and the second from 1, so cell 49 is E9 on one and 50 on the other.
    const std::tuple<int, const char*, const char*> labels[] = {
        { 0, "A0", "01" },  { 8, "A8", "09" },  { 9, "A9", "10" },
        { 10, "B0", "11" }, { 49, "E9", "50" }, { 99, "J9", "" },
    };
    for (const auto& [cell, oneOn, msLabel] : labels)
    {
        EXPECT_EQ (g1.getCellLabel (cell), oneOn);
        // The MS-50G has 50 cells, 0 to 49, so the row for cell 99 is checked on the G1on alone.
        if (cell < 50)
        {
            EXPECT_EQ (ms.getCellLabel (cell), msLabel);
        }
    }
}

/** A description manager that keeps the built-in list it is handed. */
struct RecordingDescriptions : PlimDescManager
{
    using PlimDescManager::PlimDescManager;
    // Stores the text unparsed, which lets the test compare it directly with the built-in
    // resource.
    void importUidMap (const juce::String& text) override { imported.add (text); }
    juce::StringArray imported;
};

TEST_F (EffectFactory, BuiltInDescriptionsOfThe1onModels)
{
    // Each device is paired with the resource number its descriptions should come from, with 0 for
    // none. The AK and K variants share a number with their base model, such as 46 for the G1on
    // and the G1on-AK.
    const std::pair<std::shared_ptr<PlimDevice>, int> cases[] = {
        { std::make_shared<zoom::ZoomB1on> (&manager, "a"), 44 },
        { std::make_shared<zoom::ZoomB1Xon> (&manager, "a"), 45 },
        { std::make_shared<zoom::ZoomG1on> (&manager, "a"), 46 },
        { std::make_shared<zoom::ZoomG1on_AK> (&manager, "a"), 46 },
        { std::make_shared<zoom::ZoomG1Xon> (&manager, "a"), 47 },
        { std::make_shared<zoom::ZoomG1Xon_K> (&manager, "a"), 47 },
        { std::make_shared<zoom::ZoomMs50g> (&manager, "a"), 0 },
    };
    for (const auto& [device, resource] : cases)
    {
        auto descriptions = std::make_shared<RecordingDescriptions> (device.get());
        device->loadFactoryDescriptions (descriptions);
        // Comparing with a one-element array also checks that the list was handed over exactly
        // once.
        if (resource == 0)
            EXPECT_TRUE (descriptions->imported.isEmpty());
        else
            EXPECT_EQ (descriptions->imported, juce::StringArray (cmn::BinResManager::getString (resource)));
    }
}
} // namespace
