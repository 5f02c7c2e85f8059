/*
 * Builds a classic model's effect catalogue once, at construction, and then uses it to check,
 * convert and describe patches. The family id and firmware text of the device choose the filter;
 * the catalogue is read next, and pictures come last because they are matched by effect name.
 * validatePreset is the gate for an incoming patch: size, framing, family, trial decoding and
 * version are tested in that order, and convertPatch is called in between when the family differs.
 * Patch records made here look effects up through a plain pointer to the factory, so they must not
 * outlive it.
 */
#include "zoom/classic/ZoomEffectFactory.h"

#include "cmn/core/BinResManager.h"
#include "zoom/classic/BaseZoomDevice.h"
#include "zoom/classic/ZoomB1Xon.h"
#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomEmptyPatches.h"
#include "zoom/classic/ZoomG1Xon.h"
#include "zoom/classic/ZoomG1on.h"
#include "zoom/classic/ZoomPatchData.h"
#include "zoom/classic/ZoomPatchLayout.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"

namespace zoom
{
namespace
{
    constexpr int g1onId = 0x63, g1xonId = 0x64, b1onId = 0x65, b1xonId = 0x66, g1onAkId = 0x71, g1xonKId = 0x73;

    juce::CriticalSection makerLock;
    // The function-local static is constructed on first use. Callers hold makerLock while they
    // read or replace it.
    ZoomEffectFactory::EffectCompMaker& makerSlot()
    {
        static ZoomEffectFactory::EffectCompMaker maker;
        return maker;
    }

    std::shared_ptr<juce::MemoryBlock> toBlock (const PlimRawPresetData& data)
    {
        return std::make_shared<juce::MemoryBlock> (data.getData(), (size_t)data.getSize());
    }

    /** A patch record of the family whose catalogue look-ups go to the factory (which outlives it). */
    std::shared_ptr<ZoomPatchData> makeRecord (int familyId, bool hasPedal, const PlimEffectFactory& catalogue)
    {
        // The lambdas capture a plain pointer, which does not keep the factory alive.
        const auto* factory = &catalogue;
        auto record = std::make_shared<ZoomPatchData> (
            familyId, hasPedal,
            [factory] (int id) -> std::optional<ZoomPatchData::CatalogueEntry>
            {
                const auto& effect = factory->getEffectInfo (id);
                // An id outside the filtered catalogue gives no entry, while an effect without a
                // group is still reported, with group 0.
                if (effect == nullptr)
                    return std::nullopt;

                return ZoomPatchData::CatalogueEntry{ effect->getGroup() != nullptr ? effect->getGroup()->id : 0,
                                                      (int)effect->getVersionMask() };
            });
        record->setEffectSource ([factory] (int id) { return factory->getEffectInfo (id); });
        return record;
    }

    // Slots from index 6 on are carried over by convertPatch with their parameters at 0 and,
    // unless always on or id 0, switched off.
    constexpr int maxSourceSlots = 6;
} // namespace

const char* const ZoomEffectFactory::unknownSizeText = "Invalid patch data: unknown data size";
const char* const ZoomEffectFactory::malformedPatchText = "Invalid patch data: malformed patch message";

ZoomEffectFactory::ZoomEffectFactory (PlimDevice* deviceToUse)
    : PlimEffectFactory (deviceToUse)
{
    const auto filter = catalogueFilter (familyId(), firmware());

    // Resource 0 is what catalogueFilter returns for an unregistered family id, so the catalogue
    // and the pictures stay unloaded.
    if (filter.resource == 0)
        return;

    buildCatalogue (cmn::BinResManager::getString (filter.resource), filter);

    // Has to follow buildCatalogue, because addPictures walks the effects that it entered.
    addPictures (cmn::PictureArchive::ofResource (picturesResource));
}

ZoomEffectFactory::~ZoomEffectFactory() = default;

int ZoomEffectFactory::familyId() const { return device != nullptr ? device->getDeviceId() : 0; }

juce::String ZoomEffectFactory::firmware() const
{
    return device != nullptr ? device->getFirmwareVersion() : juce::String();
}

ZoomEffectFactory::ModelFilter ZoomEffectFactory::catalogueFilter (int familyId, const juce::String& firmware)
{
    const auto* row = PlimModelRecord::findByIdentity (familyId, PlimModelRecord::anySubType);

    if (row == nullptr)
        return {};

    // The level depends on the firmware text, so the same model can get a different catalogue
    // under another firmware.
    return { row->catalogueResource, row->catalogueMask, row->getCatalogueLevel (firmware) };
}

void ZoomEffectFactory::buildCatalogue (const juce::String& descriptionText, const ModelFilter& filter)
{
    const auto root = juce::parseXML (descriptionText);

    // Text that is not well-formed XML adds no effects and raises no error.
    if (root == nullptr)
        return;

    readCatalogue (*root, filter.mask, filter.maximum);

    // The classic pedals have no DSP budget: no effect shows a DSP figure.
    for (auto& entry : effects)
        entry.second->setDsp (-1.0);
}

void ZoomEffectFactory::addPictures (cmn::PictureArchive& archive)
{
    // Decoded when first drawn, once per run whichever model shows it: a catalogue has a hundred pictures or
    // more, the window shows a handful at a time.
    for (const auto& [id, effect] : effects)
    {
        const auto picture = archive.getPicture (effect->getName() + ".png");

        // An effect without a matching picture gets no entry in images but stays in the catalogue.
        if (picture.isValid())
            images[id] = picture;
    }
}

//==============================================================================
void ZoomEffectFactory::setEffectCompMaker (EffectCompMaker maker)
{
    const juce::ScopedLock sl (makerLock);
    makerSlot() = std::move (maker);
}

PlimEffectComp* ZoomEffectFactory::createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect)
{
    if (effect == nullptr)
        return nullptr;

    // The maker is copied under the lock and called after its release, so building a block does
    // not hold up another thread that installs a maker or creates a block.
    EffectCompMaker maker;
    {
        const juce::ScopedLock sl (makerLock);
        maker = makerSlot();
    }

    // An empty std::function means that no maker has been installed yet; calling it would throw,
    // hence the test.
    return maker ? maker (effect, getEffectImage (effect->getId())) : nullptr;
}

std::shared_ptr<PlimRawPresetData> ZoomEffectFactory::createDefaultPresetData (int family)
{
    const auto empty = ZoomEmptyPatches::create (family);

    if (empty == nullptr)
        return nullptr;

    return std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (empty->getData()),
                                                (int)empty->getSize());
}

std::shared_ptr<PlimPresetInfo> ZoomEffectFactory::importNativePatch (const juce::MemoryBlock&) { return nullptr; }

void ZoomEffectFactory::saveRanks (PlimEffectInfo* changed)
{
    // Devices from createTempDevice are marked temporary and stop here. A device that is not a
    // BaseZoomDevice fails the cast and takes the base class path.
    if (auto* classic = dynamic_cast<BaseZoomDevice*> (device); classic != nullptr && classic->isTemporary())
        return;

    PlimEffectFactory::saveRanks (changed);
}

std::shared_ptr<PlimEffectProperties> ZoomEffectFactory::makeProperties (const std::shared_ptr<PlimEffectInfo>& effect,
                                                                         const juce::StringArray& modelNames) const
{
    if (effect == nullptr)
        return nullptr;

    auto properties = std::make_shared<PlimEffectProperties>();
    properties->id = effect->getId();
    properties->name = effect->getName();
    properties->groupName = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();

    // The rank is read from this factory's catalogue entry and not from the pointer passed in,
    // which may be a clone.
    const auto& entry = getEffectInfo (effect->getId());
    properties->favouriteText = entry != nullptr && entry->getRank() > 0 ? "yes" : "no";

    // Each name tests four bits of the mask, lowest first. With a mask of 0x0101 nibbles 0 and 2
    // are set, so the first and third names are listed.
    for (int nibble = 0; nibble < modelNames.size(); ++nibble)
        if (((effect->getVersionMask() >> (4 * nibble)) & 0xF) != 0)
            properties->availability.add (modelNames[nibble]);

    // A restore replaces the patch records on its worker: read them under the device lock.
    if (auto* classic = dynamic_cast<BaseZoomDevice*> (device))
    {
        const juce::ScopedLock sl (classic->getLock());

        for (int cell = 0; cell < classic->getNumCells(); ++cell)
        {
            const auto record = classic->getPatchSlot (cell);

            if (record == nullptr)
                continue;

            for (int slot = 0; slot < record->getEffectCount(); ++slot)
            {
                if (record->getEffectId (slot) == effect->getId())
                {
                    properties->uses.add ({ cell, classic->getCellLabel (cell), record->getName() });
                    // Stopping at the first match gives a cell one row even when its patch holds
                    // the effect several times.
                    break;
                }
            }
        }
    }

    return properties;
}

//==============================================================================
bool ZoomEffectFactory::canConvert (int from, int to)
{
    const auto isConvertible = [] (int id) { return ZoomPatchLayout::is1onFamily (id); };
    // Equal ids are refused because there is nothing to convert; acceptsDevice therefore tests its
    // own family id separately.
    return from != to && isConvertible (from) && isConvertible (to);
}

juce::String ZoomEffectFactory::sourceModelName (int family)
{
    switch (family)
    {
    case g1onId:
        return "Zoom G1on";
    case g1xonId:
        return "Zoom G1Xon";
    case b1onId:
        return "Zoom B1on";
    case b1xonId:
        return "Zoom B1Xon";
    case g1onAkId:
        return "Zoom G1on-AK";
    case g1xonKId:
        return "Zoom G1Xon-K";
    default:
        return {};
    }
}

bool ZoomEffectFactory::acceptsDevice (int family) { return family == familyId() || canConvert (family, familyId()); }

// Ids 0x71 and 0x73 reuse the G1on and G1Xon classes, so their devices take the family id of those
// classes and differ only in the display name passed in.
std::shared_ptr<BaseZoomDevice> ZoomEffectFactory::createTempDevice (int family)
{
    if (! canConvert (family, familyId()))
        return nullptr;

    auto* manager = getDeviceManager();
    const auto name = sourceModelName (family);
    std::shared_ptr<BaseZoomDevice> made;

    switch (family)
    {
    case g1onId:
    case g1onAkId:
        made = std::make_shared<ZoomG1on> (manager, name);
        break;
    case g1xonId:
    case g1xonKId:
        made = std::make_shared<ZoomG1Xon> (manager, name);
        break;
    case b1onId:
        made = std::make_shared<ZoomB1on> (manager, name);
        break;
    case b1xonId:
        made = std::make_shared<ZoomB1Xon> (manager, name);
        break;
    default:
        return nullptr;
    }

    // Marked before anyone else gets the pointer, so saveRanks can recognise the device from the
    // start.
    made->markTemporary();
    return made;
}

void ZoomEffectFactory::parseVersion (const juce::String& text, int& major, int& minor)
{
    // Both results are cleared first, so the early return leaves 0 and 0. For example "1.21" gives
    // 1 and 21, "1.2b" gives 1 and 2, and "2" gives 0 and 0.
    major = minor = 0;
    const auto parts = juce::StringArray::fromTokens (text, ".", "");

    if (parts.size() < 2)
        return;

    const auto leadingNumber = [] (const juce::String& part)
    { return part.initialSectionContainingOnly ("0123456789").getIntValue(); };

    major = leadingNumber (parts[0]);
    minor = leadingNumber (parts[1]);
}

// Decodes the patch with a temporary device of the source model, rebuilds its chain from this
// model's catalogue on top of an empty patch, and checks the resulting image. The record is
// written only after the last test that can fail.
bool ZoomEffectFactory::convertPatch (const std::shared_ptr<PlimPresetInfo>& record)
{
    auto* self = dynamic_cast<BaseZoomDevice*> (device);

    if (record == nullptr || self == nullptr || record->getRawData() == nullptr)
        return false;

    const auto temp = createTempDevice (record->getDeviceId());

    if (temp == nullptr || firmware() == temp->getFirmwareVersion())
        return false;

    // The source record comes from the temporary device and the destination from this one, so each
    // image is read and written by its own model's rules.
    auto source = temp->makePatchData();
    auto destination = makeRecord (familyId(), self->hasExpressionPedal(), *this);

    // The destination starts from this model's own empty patch, so that every byte, the family id in
    // byte 3 included, is this model's whatever the chain turns out to be.
    const auto empty = createDefaultPresetData (familyId());

    // The null test comes first because the last operand dereferences empty. A failure to read
    // either image abandons the conversion.
    if (empty == nullptr || source->setRawData (toBlock (*record->getRawData())).failed() ||
        destination->setRawData (toBlock (*empty)).failed())
        return false;

    destination->setName (source->getName());

    // The set is filled from the source and then emptied of effects, because the loop refills it
    // with effects from this model's catalogue.
    PlimEffectInfoSet chain;
    source->getEffects (chain, nullptr);
    chain.clearEffects();

    const auto slots = source->getChain();

    for (size_t s = 0; s < slots.size(); ++s)
    {
        const auto& prototype = getEffectInfo (slots[s].effectId);

        // An effect that this model lacks is dropped and the later ones move up: A, X, B without X
        // becomes A, B.
        if (prototype == nullptr)
            continue;

        // Catalogue entries are shared, so the on state and the parameters are set on a clone.
        auto effect = prototype->clone();
        const bool inSource = (int)s < maxSourceSlots;

        // Always-on effects and id 0 keep the on state of the prototype.
        if (! effect->isAlwaysOn() && effect->getId() != 0)
            effect->setOn (inSource ? slots[s].onOff : 0);

        // Every parameter is set, so no prototype value is left over: those beyond paramsPerSlot,
        // or in a slot beyond the limit, become 0.
        for (int k = 0; k < effect->getNumParams(); ++k)
            effect->setParamValue (k, inSource && k < ZoomPatchData::paramsPerSlot ? slots[s].params[(size_t)k] : 0);

        chain.effects.push_back (std::move (effect));
    }

    destination->setEffects (chain, 0);

    // Judged by the result: a patch that came out equal to the empty one apart from its name is still a
    // good conversion.
    const auto converted = destination->getRawData();

    // validatePreset does not repeat checkFraming after a conversion, so the new image and its
    // family byte are verified here.
    if (converted == nullptr || destination->checkImage (*converted).failed() ||
        static_cast<const juce::uint8*> (converted->getData())[3] != (juce::uint8)familyId())
        return false;

    record->setDeviceId (familyId());
    // Carrying this device's own firmware text lets the converted record pass the version
    // comparison in validatePreset.
    record->setFirmware (firmware());
    record->setRawData (std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (converted->getData()),
                                                             (int)converted->getSize()));
    // The replacement runs on the prefix alone, before the old description is appended, so the
    // user's text is left as it was.
    record->setDescription (juce::String ("(Converted from 'DEV_NAME' patch)").replace ("DEV_NAME", temp->getName()) +
                            " " + record->getDescription());
    return true;
}

// Needs a record with raw data, which validatePreset makes sure of before the call.
juce::String ZoomEffectFactory::checkFraming (const PlimPresetInfo& record) const
{
    const auto& raw = record.getRawData();
    const auto* bytes = raw->getData();
    const auto size = raw->getSize();

    // The size test must come first, since it protects the indexed reads. Six bytes are the five
    // header bytes plus the closing 0xF7.
    if (size < 6 || bytes[0] != 0xF0 || bytes[1] != 0x52 || bytes[2] != 0x00 ||
        bytes[3] != (juce::uint8)record.getDeviceId() || bytes[4] != 0x28 || bytes[size - 1] != 0xF7)
        return malformedPatchText;

    // Between the SysEx start and end bytes MIDI allows only 7-bit data. In a 134-byte patch this
    // covers indices 1 to 132.
    for (int i = 1; i < size - 1; ++i)
        if (bytes[i] >= 0x80)
            return malformedPatchText;

    return {};
}

juce::String ZoomEffectFactory::validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion)
{
    if (record == nullptr)
        return unknownSizeText;

    // The size is measured against the record's own family, not the device's, so a patch of
    // another model can get as far as conversion. Family 0x5F needs 105 bytes, for example, and
    // 0x63 needs 134.
    const auto empty = createDefaultPresetData (record->getDeviceId());
    const auto& raw = record->getRawData();

    if (empty == nullptr || raw == nullptr || raw->getSize() != empty->getSize())
        return unknownSizeText;

    // Every byte reaches the pedal as it is: the frame, the family byte and each data byte are checked
    // before anything else is read from it.
    if (auto framing = checkFraming (*record); framing.isNotEmpty())
        return framing;

    if (record->getDeviceId() != familyId())
    {
        // On success the record now holds this family's id, firmware and bytes, and the remaining
        // checks run on those.
        if (! (allowConversion && convertPatch (record)))
            return "Invalid device type: current 0x" + juce::String::toHexString (familyId()) + ", expected  0x" +
                   juce::String::toHexString (record->getDeviceId());
    }

    auto* self = dynamic_cast<BaseZoomDevice*> (device);
    auto patch = makeRecord (familyId(), self != nullptr && self->hasExpressionPedal(), *this);

    // The raw data is fetched again because a conversion replaces it. The decoded patch is then
    // discarded; only whether it could be read matters.
    if (patch->setRawData (toBlock (*record->getRawData())).failed())
        return malformedPatchText;

    int deviceMajor, deviceMinor, patchMajor, patchMinor;
    parseVersion (firmware(), deviceMajor, deviceMinor);
    parseVersion (record->getFirmware(), patchMajor, patchMinor);

    // The parts are compared as numbers, so minor 10 is newer than minor 2. On a device with 1.21,
    // a patch with 1.10 passes, while 1.30 and 2.0 are refused here and 0.9 by the next test.
    if (patchMajor > deviceMajor || (patchMajor == deviceMajor && patchMinor > deviceMinor))
        return "Invalid patch data: unsupported version = " + record->getFirmware();

    if (patchMajor < deviceMajor)
        return "Invalid patch data: incompatible version number  = " + record->getFirmware() + " in patch file";

    // An effect the catalogue does not describe is no reason to refuse a sound patch: the pedal knows its own
    // effects, and its bytes are kept whole as when the patch is read from the pedal.
    return {};
}
} // namespace zoom
