#include "zoom/zxn/ZxNEffectFactory.h"

#include "cmn/app/BinResManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/app/PlimResources.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNZdl.h"

ZxNEffectFactory::ZxNEffectFactory (ZxNDevice* device)
    : PlimEffectFactory (device),
      zxnDevice (device)
{
}

void ZxNEffectFactory::getModelMaskAndLevel (int subType, const juce::String& firmware, juce::uint32& mask,
                                             juce::uint32& level)
{
    const auto* row = PlimModelRecord::findByIdentity (PlimModelRecord::zxnFamilyId, subType);
    mask = row != nullptr ? row->catalogueMask : 0;
    level = row != nullptr ? row->getCatalogueLevel (firmware) : 0;
}

void ZxNEffectFactory::loadEffectInfos()
{
    juce::uint32 mask = 0, level = 0;
    getModelMaskAndLevel (zxnDevice->getDeviceCode(), zxnDevice->getFirmwareVersion(), mask, level);

    if (const auto root = juce::parseXML (cmn::BinResManager::getString (PlimResources::effectsZxn)))
        readCatalogue (*root, mask, level);
}

PlimEffectComp* ZxNEffectFactory::createEffectComp (const std::shared_ptr<PlimEffectInfo>&) { return nullptr; }

std::shared_ptr<PlimRawPresetData> ZxNEffectFactory::createDefaultPresetData (int)
{
    ZxNPatchData patch (zxnDevice);
    if (! patch.writeImage())
        return std::make_shared<PlimRawPresetData>();

    return patch.getRawData()->copy();
}

bool ZxNEffectFactory::acceptsDevice (int familyId) { return familyId == ZxNDevice::zxnFamilyId; }

std::shared_ptr<PlimEffectProperties> ZxNEffectFactory::getEffectProperties (const std::shared_ptr<PlimEffectInfo>&)
{
    return {};
}

std::shared_ptr<PlimPresetInfo> ZxNEffectFactory::importNativePatch (const juce::MemoryBlock&) { return {}; }

juce::String ZxNEffectFactory::validatePreset (std::shared_ptr<PlimPresetInfo>&, bool) { return {}; }

std::shared_ptr<ZxNZdl> ZxNEffectFactory::getEffectList() const
{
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
