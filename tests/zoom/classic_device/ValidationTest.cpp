/*
 * Checks which patch records the effect factories of the classic Zoom devices accept, refuse or
 * convert. A validation test gives a device a firmware text, wraps patch bytes in a record and
 * passes it to validatePreset; an empty result means accepted, other text is the reason for
 * refusal. Conversion between 1on models rewrites the record in place, so the tests look at the
 * record as well as at the text. The last tests cover temporary devices and the parsing of version
 * texts.
 */
#include "ClassicFixture.h"

#include "zoom/classic/Zoom1onEffectFactory.h"
#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/classic/ZoomEmptyPatches.h"
#include "zoom/classic/ZoomG1Xon.h"
#include "zoom/classic/ZoomG1on.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/device/PlimDescManager.h"
#include "zoom/device/PlimPresetInfo.h"

#include <set>

using namespace classic_test;

namespace
{
/** A model whose firmware text the test sets, as an identified pedal would have it. */
template <typename Model> struct Identified : Model
{
    Identified (PlimDeviceManager* manager, const juce::String& name, const juce::String& firmware)
        : Model (manager, name)
    {
        // The base class depends on the template parameter, so without this-> the compiler would
        // not look for setFirmwareVersion in it.
        this->setFirmwareVersion (firmware);
    }
};

zoom::ZoomEffectFactory& factoryOf (PlimDevice& device)
{
    // A cast to a reference throws std::bad_cast if the device has another kind of factory, so the
    // test fails here instead of going on with a null pointer.
    return dynamic_cast<zoom::ZoomEffectFactory&> (*device.getEffectFactory());
}

/** A patch of the family made by the emulator's own packing. */
Bytes patchOf (int familyId, const juce::String& name, std::vector<int> effectIds = {})
{
    auto patch = kz::emulator::ClassicPatchImage::emptyPatch (familyId);
    patch.name = name.toStdString();
    if (! effectIds.empty())
    {
        // The ids fill the slots from 0 upwards and set the count, so { 0x006a0002, 0 } gives two
        // effects, the second being Bypass. The list must not be longer than the slots of a patch.
        patch.effectCount = (int)effectIds.size();
        for (size_t s = 0; s < effectIds.size(); ++s)
            patch.slots[s].effectId = effectIds[s];
    }
    return patch.encode (familyId);
}

// The family id and the bytes are set independently, so a test can pair a record with bytes that
// do not fit it. The cell index 4 and the description are there to be found again after a
// conversion.
std::shared_ptr<PlimPresetInfo> recordOf (int familyId, const Bytes& bytes, const juce::String& firmware = "1.21",
                                          const juce::String& description = "warm")
{
    auto record = std::make_shared<PlimPresetInfo>();
    record->setDeviceId (familyId);
    record->setFirmware (firmware);
    record->setName ("n");
    record->setDescription (description);
    record->setCellIndex (4);
    record->setRawData (rawOf (bytes));
    return record;
}

class Validation : public ClassicTest
{
protected:
    RecordingManager manager;
};

TEST_F (Validation, ErrorTexts)
{
    auto ms50g = std::make_shared<Identified<zoom::ZoomMs50g>> (&manager, "Zoom MS-50g", "3.10");
    auto g1xon = std::make_shared<Identified<zoom::ZoomG1Xon>> (&manager, "Zoom G1Xon", "1.21");

    auto withByte = [] (Bytes b, size_t at, juce::uint8 value)
    {
        b[at] = value;
        return b;
    };
    const auto ms = patchOf (0x58, "Lead");
    const auto g1 = patchOf (0x64, "Lead");
    constexpr int b1onComp = 0x006a0002; // a B1on effect the G1Xon catalogue does not have

    struct Case
    {
        std::shared_ptr<PlimDevice> device;
        std::shared_ptr<PlimPresetInfo> record;
        juce::String expected;
    };
    // Some cases break two rules and so fix the order of the checks. The 0x6E record is of another
    // family but expects the size text, so size comes before family. The malformed cases keep the
    // default firmware 1.21, too old for a 3.10 device, so the message check comes before the
    // version check. For versions, a lower major is incompatible; a higher major, or a higher
    // minor within the same major, is unsupported; a lower minor passes, as 1.10 does on 1.21.
    const Case cases[] = {
        { ms50g, recordOf (0x6E, Bytes (146, 0x10)), "Invalid patch data: unknown data size" },
        { ms50g, recordOf (0x58, Bytes (ms.begin(), ms.end() - 1)), "Invalid patch data: unknown data size" },
        { ms50g, recordOf (0x61, patchOf (0x61, "x"), "3.10"), "Invalid device type: current 0x58, expected  0x61" },
        { ms50g, recordOf (0x5F, patchOf (0x5F, "x"), "3.10"), "Invalid device type: current 0x58, expected  0x5f" },
        { ms50g, recordOf (0x58, ms, "3.10"), "" },
        { ms50g, recordOf (0x58, ms, "3.20"), "Invalid patch data: unsupported version = 3.20" },
        { ms50g, recordOf (0x58, ms, "4.00"), "Invalid patch data: unsupported version = 4.00" },
        { ms50g, recordOf (0x58, ms, "2.90"), "Invalid patch data: incompatible version number  = 2.90 in patch file" },
        { g1xon, recordOf (0x64, g1, "1.30"), "Invalid patch data: unsupported version = 1.30" },
        { g1xon, recordOf (0x64, g1, "1.10"), "" },
        { g1xon, recordOf (0x64, g1, "0.90"), "Invalid patch data: incompatible version number  = 0.90 in patch file" },
        // An effect the catalogue lacks is kept, not refused (see ImportKeepsEffectsTheCatalogueLacks).
        { g1xon, recordOf (0x64, patchOf (0x64, "x", { b1onComp })), "" },
        // The framing, the family byte and every data byte are checked before the bytes can reach the pedal.
        { ms50g, recordOf (0x58, withByte (ms, 60, 0x80)), "Invalid patch data: malformed patch message" },
        { ms50g, recordOf (0x58, withByte (ms, 145, 0x00)), "Invalid patch data: malformed patch message" },
        { ms50g, recordOf (0x58, withByte (ms, 0, 0x90)), "Invalid patch data: malformed patch message" },
        { ms50g, recordOf (0x58, withByte (ms, 3, 0x61)), "Invalid patch data: malformed patch message" },
        { ms50g, recordOf (0x58, withByte (ms, 4, 0x08)), "Invalid patch data: malformed patch message" },
    };

    for (const auto& c : cases)
    {
        auto record = c.record;
        EXPECT_EQ (factoryOf (*c.device).validatePreset (record, true), c.expected)
            << c.device->getName() << " " << record->getFirmware();
    }
}

/** A B1on whose catalogue lacks some effects, as a catalogue of an older program or of another firmware may. */
struct B1onMissingEffects : Identified<zoom::ZoomB1on>
{
    struct Factory : zoom::Zoom1onEffectFactory
    {
        Factory (PlimDevice* d, const std::set<int>& removed)
            : Zoom1onEffectFactory (d)
        {
            for (auto id : removed)
                effects.erase (id);
        }
    };

    B1onMissingEffects (PlimDeviceManager* manager, std::set<int> removedIds)
        : Identified (manager, "Zoom B1on", "1.30"),
          removed (std::move (removedIds))
    {
    }

    // Must not be needed before construction is complete: a virtual call from a base constructor
    // would not reach this override, and removed is set only after the base class. The test checks
    // with getEffectInfo that the reduced catalogue is in use.
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override
    {
        return std::make_shared<Factory> (this, removed);
    }

    std::set<int> removed;
};

TEST_F (Validation, ImportKeepsEffectsTheCatalogueLacks)
{
    // Real B1on patches, each offered to a B1on whose catalogue lacks every effect of the patch but Bypass.
    const juce::File folder (juce::String (KZ_CLASSIC_REAL_PATCHES) + "/b1on-1.30");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.syx");
    // An empty or missing folder would otherwise let the loop below pass without testing anything.
    ASSERT_GE (files.size(), 3);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block));
        const auto bytes = bytesOf (block);

        const auto onPedal = decodeOnPedalSide (0x65, bytes);
        // A set, as one effect may sit in several slots. Id 0 is Bypass, which stays in the
        // catalogue.
        std::set<int> used;
        for (int s = 0; s < onPedal.effectCount; ++s)
            if (onPedal.slots[(size_t)s].effectId != 0)
                used.insert (onPedal.slots[(size_t)s].effectId);
        // A patch of Bypass alone would remove nothing and so prove nothing.
        ASSERT_FALSE (used.empty());

        auto b1on = std::make_shared<B1onMissingEffects> (&manager, used);
        for (auto id : used)
            ASSERT_EQ (b1on->getEffectFactory()->getEffectInfo (id), nullptr);

        auto record = recordOf (0x65, bytes, "1.30");
        EXPECT_EQ (factoryOf (*b1on).validatePreset (record, false), "");
        EXPECT_EQ (bytesOf (record->getRawData()), bytes) << "the record is not touched";

        // Written into a cell, the patch keeps every byte of the effects the program does not know.
        b1on->setCellData (7, record->getRawData());
        {
            // held refers to a slot inside the device, so it is read only while the lock is taken.
            const juce::ScopedLock sl (b1on->getLock());
            const auto& held = b1on->getPatchSlot (7);
            ASSERT_NE (held, nullptr);
            EXPECT_EQ (bytesOf (*held->getRawData()), bytes);
        }
        EXPECT_EQ (b1on->getPresetName (7).toStdString(), onPedal.name);

        // The other checks stay: a newer firmware or a spoiled byte is still refused.
        auto newer = recordOf (0x65, bytes, "1.40");
        EXPECT_EQ (factoryOf (*b1on).validatePreset (newer, false), "Invalid patch data: unsupported version = 1.40");
        auto spoiled = bytes;
        // 0x80 has its top bit set, which no data byte of a SysEx message may have; the highest is
        // 0x7F.
        spoiled[40] = 0x80;
        auto broken = recordOf (0x65, spoiled, "1.30");
        EXPECT_EQ (factoryOf (*b1on).validatePreset (broken, false), "Invalid patch data: malformed patch message");
    }

    // A G1on patch image: the G1on's shipped catalogue holds no effect but Bypass.
    auto g1on = std::make_shared<Identified<zoom::ZoomG1on>> (&manager, "Zoom G1on", "1.21");
    const auto g1 = patchOf (0x63, "Stack", { 0x006a0002, 0x00400010, 0 });
    ASSERT_EQ (g1on->getEffectFactory()->getEffectInfo (0x006a0002), nullptr);
    auto record = recordOf (0x63, g1);
    EXPECT_EQ (factoryOf (*g1on).validatePreset (record, false), "");
    EXPECT_EQ (bytesOf (record->getRawData()), g1);
}

TEST_F (Validation, AG1onPatchIsConvertedForAG1Xon)
{
    auto g1xon = std::make_shared<Identified<zoom::ZoomG1Xon>> (&manager, "Zoom G1Xon", "1.21");
    auto& factory = factoryOf (*g1xon);
    const auto source = patchOf (0x63, "Crunch", { 0x006a0002, 0 });

    // With false the foreign family is refused and the record keeps its id. The conversion below
    // gets a record of its own, so neither call sees the other's changes.
    auto refused = recordOf (0x63, source);
    EXPECT_EQ (factory.validatePreset (refused, false), "Invalid device type: current 0x64, expected  0x63");
    EXPECT_EQ (refused->getDeviceId(), 0x63);

    auto record = recordOf (0x63, source, "1.21", "warm");
    EXPECT_EQ (factory.validatePreset (record, true), "");
    EXPECT_EQ (record->getDeviceId(), 0x64);
    EXPECT_EQ (record->getFirmware(), "1.21");
    EXPECT_EQ (record->getDescription(), "(Converted from 'Zoom G1on' patch) warm");
    EXPECT_EQ (record->getCellIndex(), 4);

    const auto converted = decodeOnPedalSide (0x64, bytesOf (record->getRawData()));
    EXPECT_EQ (bytesOf (record->getRawData())[3], 0x64);
    EXPECT_EQ (converted.name, "Crunch");
    // Two effects went in. The G1Xon has no 0x006a0002, so that slot is dropped, the count falls
    // from 2 to 1 and the Bypass from slot 1 is now in slot 0.
    EXPECT_EQ (converted.effectCount, 1) << "the effect the G1Xon lacks is gone";
    EXPECT_EQ (converted.slots[0].effectId, 0);
}

TEST_F (Validation, ConversionNamesTheSourceModelAndJudgesByItsResult)
{
    auto g1on = std::make_shared<Identified<zoom::ZoomG1on>> (&manager, "Zoom G1on", "1.21");

    // A G1on-AK device reports the id 0x63 itself, the same as this G1on, yet a record marked 0x71
    // still goes through conversion and gets the note.
    auto fromAk = recordOf (0x71, patchOf (0x71, "Empty"), "1.21", "");
    EXPECT_EQ (factoryOf (*g1on).validatePreset (fromAk, true), "");
    EXPECT_TRUE (fromAk->getDescription().startsWith ("(Converted from 'Zoom G1on-AK' patch) "));

    // An empty patch of another 1on model under a new name is a good patch too.
    auto renamedEmpty = recordOf (0x64, patchOf (0x64, "Clean"));
    EXPECT_EQ (factoryOf (*g1on).validatePreset (renamedEmpty, true), "");
    EXPECT_EQ (renamedEmpty->getDeviceId(), 0x63);
    EXPECT_EQ (decodeOnPedalSide (0x63, bytesOf (renamedEmpty->getRawData())).name, "Clean");

    // Without a firmware text on the device nothing is converted.
    auto unidentified = std::make_shared<zoom::ZoomG1on> (&manager, "Zoom G1on");
    auto record = recordOf (0x64, patchOf (0x64, "Clean"));
    // Calling convertPatch directly shows that the conversion step itself declines; the record
    // must then be left as it was, still 0x64.
    EXPECT_FALSE (factoryOf (*unidentified).convertPatch (record));
    EXPECT_EQ (record->getDeviceId(), 0x64);
}

TEST_F (Validation, TemporaryDevicesOnReaderThreadsLeaveNoFiles)
{
    auto g1xon = std::make_shared<Identified<zoom::ZoomG1Xon>> (&manager, "Zoom G1Xon", "1.21");
    auto& factory = factoryOf (*g1xon);

    juce::String result;
    std::thread reader (
        [&]
        {
            auto record = recordOf (0x65, patchOf (0x65, "Bass"));
            result = factory.validatePreset (record, true);
            auto temp = factory.createTempDevice (0x65);
            temp->getEffectFactory()->setRank (0, 5);
            // The finding travels back in result: this text makes the check after the join fail,
            // so the assertions stay on the test thread.
            if (temp->getDescManager() != nullptr)
                result = "made a description manager";
        });
    reader.join();
    // Pumping gives work left for the message thread time to run, so that a file written late
    // would be found too.
    kz::test::pump (20);

    EXPECT_EQ (result, "");
    juce::Array<juce::File> files;
    configHome.get().findChildFiles (files, juce::File::findFiles, true);
    EXPECT_TRUE (files.isEmpty()) << files[0].getFullPathName();
}

TEST_F (Validation, TemporaryDevicesOnlyBetweenTwo1onModels)
{
    auto g1on = std::make_shared<Identified<zoom::ZoomG1on>> (&manager, "Zoom G1on", "1.21");
    auto ms50g = std::make_shared<Identified<zoom::ZoomMs50g>> (&manager, "Zoom MS-50g", "3.10");
    auto& f1 = factoryOf (*g1on);
    auto& fm = factoryOf (*ms50g);

    const std::pair<int, const char*> made[] = { { 0x64, "Zoom G1Xon" },
                                                 { 0x65, "Zoom B1on" },
                                                 { 0x66, "Zoom B1Xon" },
                                                 { 0x71, "Zoom G1on-AK" },
                                                 { 0x73, "Zoom G1Xon-K" } };
    for (const auto& [id, name] : made)
    {
        const auto temp = f1.createTempDevice (id);
        ASSERT_NE (temp, nullptr) << id;
        EXPECT_EQ (temp->getName(), name);
        EXPECT_TRUE (temp->isTemporary());
        EXPECT_TRUE (f1.acceptsDevice (id));
    }
    // The G1on-AK and G1Xon-K devices report the ids of the G1on and G1Xon, so the id asked for
    // and the id of the device made can differ.
    EXPECT_EQ (f1.createTempDevice (0x71)->getDeviceId(), 0x63);
    EXPECT_EQ (f1.createTempDevice (0x73)->getDeviceId(), 0x64);

    // No temporary device is made for the G1on's own id 0x63 or for the other families listed.
    // Null alone does not mean that a patch is refused: acceptsDevice is still true for 0x63,
    // which needs no conversion.
    for (int id : { 0x63, 0x58, 0x5F, 0x61, 0x6E })
        EXPECT_EQ (f1.createTempDevice (id), nullptr) << id;
    EXPECT_TRUE (f1.acceptsDevice (0x63));
    EXPECT_FALSE (f1.acceptsDevice (0x58));

    for (int id : { 0x63, 0x5F, 0x61 })
    {
        EXPECT_EQ (fm.createTempDevice (id), nullptr);
        EXPECT_FALSE (fm.acceptsDevice (id));
    }
    EXPECT_TRUE (fm.acceptsDevice (0x58));
}

TEST (ClassicVersions, ParseVersion)
{
    // The major number is read from the digits at the start, the minor from those after the first
    // dot, and a part that does not start with a digit counts as 0. So "2.x1.5" gives 2 and 0,
    // "10.05b" gives 10 and 5, and "130", having no dot, gives 0 and 0.
    const std::tuple<const char*, int, int> cases[] = {
        { "1.21", 1, 21 },  { "3.10", 3, 10 }, { "130", 0, 0 },     { "", 0, 0 },
        { "2.x1.5", 2, 0 }, { "v1.2", 0, 2 },  { "10.05b", 10, 5 },
    };
    for (const auto& [text, major, minor] : cases)
    {
        // Starting from -1 shows that parseVersion writes both numbers even for unreadable text; a
        // start of 0 would hide it.
        int a = -1, b = -1;
        zoom::ZoomEffectFactory::parseVersion (text, a, b);
        EXPECT_EQ (a, major) << text;
        EXPECT_EQ (b, minor) << text;
    }
}
} // namespace
