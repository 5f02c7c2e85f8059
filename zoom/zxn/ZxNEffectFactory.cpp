/*
 * Builds the effect catalogue for one pedal, describes its effects to the interface, and imports
 * or converts patches for it. Loading first turns the device into a catalogue mask, level and
 * settings, then fills the effect tables from an XML resource while a connected pedal's own effect
 * list is read in parallel, and joins the two at the end. Property lookups and patch conversion
 * depend on those tables, so they are meaningful only after loading. Patches from other models are
 * read through a device object of their own model and rebuilt for this one. The component maker is
 * shared by all factories, while the effect list belongs to one factory and has its own lock.
 */
#include "zoom/zxn/ZxNEffectFactory.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/core/PictureArchive.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimEffectProperties.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModels.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNZdl.h"

#include <algorithm>
#include <future>

// The order is fixed by the version mask: column n belongs to the four bits starting at bit 4 * n,
// so eight names cover 32 bits. Reordering or inserting a name shifts the availability shown for
// every later model.
const juce::StringArray ZxNEffectFactory::modelColumnNames{ "G5n", "G3Xn", "G3n", "B3n", "G1f", "G1Xf", "B1f", "B1Xf" };
const char* const ZxNEffectFactory::unknownStateText = "Unknown";
const char* const ZxNEffectFactory::unknownDspText = "unknown";

namespace
{
// Both ends are inclusive: device codes 12, 13, 14 and 15 take the single display slot path in
// readOwnCatalogue.
constexpr int fourModelFirstCode = 12, fourModelLastCode = 15;

juce::CriticalSection makerLock;

// Returns a reference to one static function object that every factory shares, so a caller must
// hold makerLock for as long as it uses the reference.
ZxNEffectFactory::EffectCompMaker& makerSlot()
{
    static ZxNEffectFactory::EffectCompMaker maker;
    return maker;
}

/** The registry row for the device's model: by its identity when identified, else by its class. */
const PlimModelRecord* modelRowOf (const ZxNDevice& device)
{
    if (const auto* row = PlimModelRecord::findByIdentity (PlimModelRecord::zxnFamilyId, device.getDeviceCode()))
        return row;
    return device.getModelRecord();
}

juce::String loadFailureText (const juce::String& error)
{
    return "Unable to read the effect list of the pedal (" + error +
           "). Effects cannot be installed, updated or removed until it has been read.";
}
} // namespace

//==============================================================================
ZxNEffectFactory::ZxNEffectFactory (ZxNDevice* device)
    : PlimEffectFactory (device),
      zxnDevice (device)
{
}

ZxNEffectFactory::~ZxNEffectFactory() = default;

// A model missing from the registry yields mask 0 and level 0. Mask 0 also keeps ownTableMissing
// false later, so such a device is not treated as a model without its own table.
void ZxNEffectFactory::getModelMaskAndLevel (int subType, const juce::String& firmware, juce::uint32& mask,
                                             juce::uint32& level)
{
    const auto* row = PlimModelRecord::findByIdentity (PlimModelRecord::zxnFamilyId, subType);
    mask = row != nullptr ? row->catalogueMask : 0;
    level = row != nullptr ? row->getCatalogueLevel (firmware) : 0;
}

void ZxNEffectFactory::loadEffectInfos()
{
    // A device that was never identified (one lent to a patch of another model) stands for its model with
    // the newest firmware, so that the patch keeps every effect its model may hold.
    const auto* row = modelRowOf (*zxnDevice);
    const auto code = row != nullptr ? row->subType : zxnDevice->getDeviceCode();
    auto firmware = zxnDevice->getFirmwareVersion();
    // Only an empty version is replaced; a firmware version the device reports is kept even when
    // the registry knows a newer one.
    if (firmware.isEmpty() && row != nullptr)
        firmware = row->getLatestFirmware();

    juce::uint32 mask = 0, level = 0;
    getModelMaskAndLevel (code, firmware, mask, level);

    CatalogueSettings settings;
    settings.mask = mask;
    settings.level = level;
    settings.dspCapacity = zxnDevice->getDspCapacity();
    settings.fourModel = code >= fourModelFirstCode && code <= fourModelLastCode;
    settings.rhythmOwnSwitch = zxnDevice->isRhythmSupported();

    // Reading the pedal's effect list is mostly waiting: a pause after every request and the pedal's answer.
    // The catalogue, the factory's own work, is made on another thread meanwhile; the list is taken into it
    // once both are done. Nothing the catalogue does reaches the pedal, so the pedal is sent the same.
    if (! zxnDevice->isConnected())
    {
        // Without a connection the catalogue is made on the calling thread, and neither an effect
        // list nor a load warning follows.
        readOwnCatalogue (settings);
        return;
    }

    // The settings are captured by value and were all read from the device beforehand, so the
    // worker need not query the device while the list is loading. Should load() throw, the
    // future's destructor still waits for the worker, so the captured factory pointer is not left
    // in use behind the caller's back.
    auto catalogue = std::async (std::launch::async, [this, settings] { readOwnCatalogue (settings); });
    auto list = std::make_shared<ZxNZdl> (zxnDevice);
    const auto listError = list->load();
    // Must come before the list is taken in: until the worker has finished, it is still writing
    // the effect tables. An exception thrown in the worker is rethrown here.
    catalogue.get();

    // The list is handed over even when loading failed, together with the error text, and the text
    // that comes back decides whether the user is warned.
    const auto error = takeDeviceEffectList (std::move (list), listError);
    if (error.isNotEmpty())
        if (auto* services = cmn::AppServices::get())
            services->showWarningMessage (loadFailureText (error));
}

// May run on a worker thread. The steps depend on their order: descriptions are read, the missing
// table is detected, each effect is prepared, and only then is it known whether there are DSP
// figures.
void ZxNEffectFactory::readOwnCatalogue (const CatalogueSettings& settings)
{
    const auto mask = settings.mask;
    const auto fourModel = settings.fourModel;

    if (const auto root = juce::parseXML (cmn::BinResManager::getString (PlimResources::effectsZxn)))
    {
        readCatalogue (*root, mask, settings.level);
        readFamilyDescriptions (*root);
    }

    // A model whose own selection holds nothing but the empty effect has no table of its own: it offers the
    // effects its pedal's effect list names, taken from the family's descriptions once the list is read.
    ownDigitMask = mask;
    // The effect table is keyed by id, and id 0 is the empty effect. A table that is entirely
    // empty counts as missing too, because none_of is true for an empty range.
    ownTableMissing =
        mask != 0 && std::none_of (effects.begin(), effects.end(), [] (const auto& entry) { return entry.first != 0; });

    auto& pictures = cmn::PictureArchive::ofResource (PlimResources::zipZxnEffectPictures);
    const auto capacity = settings.dspCapacity;
    const bool rhythmOwnSwitch = settings.rhythmOwnSwitch;

    // Adapts one effect in place to this device. The DSP figure is overwritten by its percentage,
    // so a second pass over the same object would scale it again.
    const auto prepare = [&] (PlimEffectInfo& effect)
    {
        if (fourModel && effect.getSlots() > 1)
            effect.setSingleDisplaySlot();

        // A description without a DSP figure gives none (-1), rather than a share of 0 that nobody measured;
        // the empty effect takes nothing.
        const auto figure = effect.getDsp();
        const bool known = figure > 0.0 || effect.getId() == 0;
        // With a capacity of 180, a figure of 45 becomes 25 percent. A figure of 0 becomes -1
        // unless the id is 0, and a capacity of 0 makes every effect -1, the empty one included.
        effect.setDsp (capacity > 0.0 && known ? figure * 100.0 / capacity : -1.0);

        // Decoded when first drawn, once per run whichever model shows it: a model has a few hundred
        // pictures, the window shows a handful at a time.
        const auto picture = pictures.getPicture (juce::String::toHexString ((juce::uint32)effect.getId()) + ".png");
        // Picture names are the id in lower-case hex without padding, so id 0x1A looks for
        // "1a.png". An effect without a picture simply gets no entry in the image table.
        if (picture.isValid())
            images[effect.getId()] = picture;

        if (rhythmOwnSwitch && effect.getId() == rhythmEffectId)
        {
            effect.setDeviceSwitched (true);
            effect.setDeviceOn (false);
        }
    };

    for (const auto& group : groups)
    {
        for (const auto& effect : group->effects.effects)
        {
            // Copies of the empty effect listed outside group 0 get only the display slot change;
            // the one in group 0 goes through the full preparation.
            if (effect->getId() == 0 && group->id != 0)
            {
                if (fourModel && effect->getSlots() > 1)
                    effect->setSingleDisplaySlot();
                continue;
            }

            prepare (*effect);
        }
    }

    for (const auto& [id, effect] : familyEffects)
        prepare (*effect);

    // Relies on the loops above having replaced unmeasured figures by -1. The empty effect is left
    // out because its share of 0 would otherwise count as a known figure.
    const auto hasFigure = [] (const auto& entry) { return entry.first != 0 && entry.second->getDsp() >= 0.0; };
    dspFiguresKnown = std::any_of (effects.begin(), effects.end(), hasFigure) ||
                      std::any_of (familyEffects.begin(), familyEffects.end(), hasFigure);
}

//==============================================================================
void ZxNEffectFactory::setEffectCompMaker (EffectCompMaker maker)
{
    const juce::ScopedLock sl (makerLock);
    makerSlot() = std::move (maker);
}

// Returns null when there is no effect or no maker has been set. The maker is copied under the
// lock and called after its release, so it stays valid if another thread replaces it meanwhile,
// and a slow maker does not block others.
PlimEffectComp* ZxNEffectFactory::createEffectComp (const std::shared_ptr<PlimEffectInfo>& effect)
{
    if (effect == nullptr)
        return nullptr;

    EffectCompMaker maker;
    {
        const juce::ScopedLock sl (makerLock);
        maker = makerSlot();
    }

    return maker ? maker (effect, getEffectImage (effect->getId())) : nullptr;
}

// The argument is ignored: the same blank patch image is produced for any value. If the image
// cannot be written, the caller gets an empty data object, not null.
std::shared_ptr<PlimRawPresetData> ZxNEffectFactory::createDefaultPresetData (int)
{
    ZxNPatchData patch (zxnDevice);
    if (! patch.writeImage())
        return std::make_shared<PlimRawPresetData>();

    return patch.getRawData()->copy();
}

bool ZxNEffectFactory::acceptsDevice (int familyId) { return familyId == ZxNDevice::zxnFamilyId; }

//==============================================================================
std::shared_ptr<PlimEffectProperties>
ZxNEffectFactory::getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect)
{
    if (effect == nullptr)
        return {};

    auto properties = std::make_shared<PlimEffectProperties>();
    properties->id = effect->getId();
    properties->name = effect->getName();
    properties->groupName = effect->getGroup() != nullptr ? effect->getGroup()->name : juce::String();
    // Rounds to two decimals before formatting: 12.3456 becomes 1234.56, then 1235, and shows as
    // "12.35%". A negative share means unknown.
    properties->dspText = effect->getDsp() < 0.0
                              ? juce::String (unknownDspText)
                              : juce::String (std::round (effect->getDsp() * 100.0) / 100.0, 2) + "%";
    properties->versionText = effect->getFileVersion();

    // The modules of effects outside the model's own table are not the program's to manage: no installed row.
    if (getEffectInfo (effect->getId()) != nullptr)
        properties->installedText = ! isModuleStateKnown()  ? juce::String (unknownStateText)
                                    : effect->isInstalled() ? juce::String ("Yes")
                                                            : juce::String ("No");

    // The rank is read from the factory's own entry because the effect passed in may be a
    // different object with the same id.
    const auto& entry = getEffectInfo (effect->getId());
    properties->favouriteText = entry != nullptr && entry->getRank() > 0 ? "yes" : "no";

    // A model without a table of its own has the effects its pedal lists.
    auto versionMask = effect->getVersionMask();
    if (ownTableMissing && getEffectInfo (effect->getId()) != nullptr)
        versionMask |= ownDigitMask;

    // Any non-zero digit marks the model as available: a mask of 0x101 has digits 0 and 2 set and
    // lists "G5n" and "G3n".
    for (int column = 0; column < modelColumnNames.size(); ++column)
        if (((versionMask >> (4 * column)) & 0xF) != 0)
            properties->availability.add (modelColumnNames[column]);

    const juce::ScopedLock sl (zxnDevice->getLock());
    for (int cell = 0; cell < zxnDevice->getNumCells(); ++cell)
    {
        const auto patch = zxnDevice->getPatchSlot (cell);
        if (patch == nullptr)
            continue;

        for (const auto& unit : patch->getUnits())
        {
            if (unit != nullptr && unit->getId() == effect->getId())
            {
                // One entry per patch is enough, so the search stops at the first match even if
                // the patch holds the effect twice.
                properties->uses.add ({ cell, zxnDevice->getCellLabel (cell), patch->getName() });
                break;
            }
        }
    }

    return properties;
}

//==============================================================================
std::shared_ptr<ZxNDevice> ZxNEffectFactory::createTempDevice (int format, juce::int64 modelMask)
{
    if (format != 1)
        return {};

    auto* manager = getDeviceManager();
    const juce::String name ("tmp_dev");

    // The mask must be exactly one of these bits; a combination such as 3 matches no case and
    // gives null.
    switch (modelMask)
    {
    case 1:
        return std::make_shared<ZoomG5n> (manager, name);
    case 2:
        return std::make_shared<ZoomG3n> (manager, name);
    case 4:
        return std::make_shared<ZoomG3Xn> (manager, name);
    case 8:
        return std::make_shared<ZoomB3n> (manager, name);
    default:
        return {};
    }
}

std::shared_ptr<PlimPresetInfo> ZxNEffectFactory::importNativePatch (const juce::MemoryBlock& fileBytes)
{
    const auto size = zxnDevice->getPatchDataSize();
    // A file may be shorter than a full patch but not longer; an empty one is refused.
    if (fileBytes.isEmpty() || fileBytes.getSize() > (size_t)size)
        return {};

    juce::MemoryBlock padded (fileBytes);
    // Fills the missing tail with zero bytes, because the raw data below is built with the full
    // patch size and would otherwise read past the end of a short file.
    padded.setSize ((size_t)size, true);

    const auto raw = std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (padded.getData()), size);
    ZxNPatchData patch (zxnDevice);
    if (patch.setRawData (raw).isNotEmpty())
        return {};

    // The model comes from the patch contents, not from the current device, so the record may name
    // another model and still need validatePreset before use here.
    const auto source = createTempDevice (patch.getFormatNumber(), patch.getModelMask());
    if (source == nullptr)
        return {};

    auto record = std::make_shared<PlimPresetInfo>();
    record->setDeviceId (ZxNDevice::zxnFamilyId);
    record->setDeviceCode (modelRowOf (*source) != nullptr ? modelRowOf (*source)->subType : source->getDeviceCode());
    record->setFirmware (source->getFirmwareVersion());
    record->setCellIndex (0);
    record->setName (patch.getName());
    record->setDescription (patch.getComment());
    record->setRawData (raw->copy());
    return record;
}

// An empty result means the record is accepted. With conversion allowed, the record itself may
// have been rewritten for this device by then, so callers should go on with the record and not
// with an earlier copy of its data.
juce::String ZxNEffectFactory::validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion)
{
    if (record == nullptr)
        return "Unable to convert the patch data";

    // A device that has no id yet, reported as 0, is checked against the family id.
    const auto ownId = zxnDevice->getDeviceId() != 0 ? zxnDevice->getDeviceId() : ZxNDevice::zxnFamilyId;
    if (record->getDeviceId() != ownId)
        return "Invalid device type: current 0x" + juce::String::toHexString (record->getDeviceId()) +
               ", expected  0x" + juce::String::toHexString (ownId);

    if (record->getDeviceCode() == zxnDevice->getDeviceCode())
        return {};

    if (allowConversion && convertPatch (record))
        return {};

    return "Unable to convert the patch data";
}

// Rebuilds the patch from its effects instead of patching bytes. The record is changed only after
// the new image has been written, so a false result leaves it as it was.
bool ZxNEffectFactory::convertPatch (std::shared_ptr<PlimPresetInfo>& record)
{
    if (record == nullptr || record->getDeviceId() != ZxNDevice::zxnFamilyId || record->getRawData() == nullptr)
        return false;

    constexpr int bassCode = 4;
    const auto ownCode = zxnDevice->getDeviceCode();
    // A device with code 4 takes no patches from other codes; the opposite direction is not
    // stopped here.
    if (ownCode == bassCode && record->getDeviceCode() != bassCode)
        return false;

    auto* manager = dynamic_cast<PlimHrdwDeviceManager*> (getDeviceManager());
    if (manager == nullptr)
        return false;

    const auto code = record->getDeviceCode();
    const juce::String sourceName = code == 2   ? "Zoom G3n"
                                    : code == 3 ? "Zoom G3Xn"
                                    : code == 0 ? "Zoom G5n"
                                                : "cvt_dev";
    const auto sourceDevice =
        std::dynamic_pointer_cast<ZxNDevice> (manager->createDevice (ZxNDevice::zxnFamilyId, code, sourceName));
    if (sourceDevice == nullptr)
        return false;

    // The bytes are interpreted through a device of the source model, and a copy is used so that
    // the record keeps its original data until the end.
    ZxNPatchData source (sourceDevice.get());
    source.setRawData (record->getRawData()->copy());

    PlimEffectInfoSet sourceSet;
    int selected = 0;
    source.getEffects (sourceSet, selected);

    PlimEffectInfoSet set;
    set.patchVolume = sourceSet.patchVolume;
    set.pedalTarget = sourceSet.pedalTarget;
    set.pedalParameter = sourceSet.pedalParameter;
    set.pedalMinimum = sourceSet.pedalMinimum;
    set.pedalMaximum = sourceSet.pedalMaximum;

    int slots = 0;
    const auto maxSlots = zxnDevice->getNumEffectSlots();
    for (const auto& effect : sourceSet.effects)
    {
        // Empty effects and those this device's catalogue does not hold are dropped without using
        // up any slots.
        if (effect == nullptr || effect->getId() == 0 || getEffectInfo (effect->getId()) == nullptr)
            continue;

        slots += effect->getSlots();
        // The first effect that does not fit ends the patch. With 7 slots and effects of 2, 2, 2,
        // 2 and 1, the sum reaches 8 at the fourth, so three are kept and the last is not tried.
        if (slots > maxSlots)
            break;

        set.effects.push_back (effect);
    }

    ZxNPatchData converted (zxnDevice);
    converted.setEffects (set, selected, false);

    // For a source device named "Zoom G3n" and the comment "Lead", this gives "('Zoom G3n' patch):
    // Lead".
    auto comment =
        juce::String ("('DEV_NAME' patch)").replace ("DEV_NAME", sourceDevice->getName()) + ": " + source.getComment();
    if (! converted.getUnits().empty())
    {
        converted.setName (source.getName());
        converted.setComment (comment);
        converted.setSelectedUnit (selected);
    }

    if (! converted.writeImage() || converted.getRawData() == nullptr)
        return false;

    // From here on nothing can refuse the conversion. The record keeps its own name and cell
    // index; identity, firmware, data and description now match this device.
    record->setDeviceId (ZxNDevice::zxnFamilyId);
    record->setDeviceCode (ownCode);
    record->setFirmware (zxnDevice->getFirmwareVersion());
    record->setRawData (converted.getRawData()->copy());
    record->setDescription (converted.getComment());
    return true;
}

//==============================================================================
std::shared_ptr<ZxNZdl> ZxNEffectFactory::getEffectList() const
{
    // The lock covers only copying the pointer; the caller's share keeps the list alive even if
    // setEffectList replaces it right afterwards.
    const juce::ScopedLock sl (effectListLock);
    return effectList;
}

void ZxNEffectFactory::setEffectList (std::shared_ptr<ZxNZdl> list)
{
    std::shared_ptr<ZxNZdl> old;
    {
        const juce::ScopedLock sl (effectListLock);
        old = std::exchange (effectList, std::move (list));
    }
    // The old list goes here, outside the lock, unless a reader still holds it.
}
