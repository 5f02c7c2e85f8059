#include "zoom/zxn/ZxNEffectFactory.h"

#include "cmn/app/BinResManager.h"
#include "zoom/app/PlimResources.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNPatchData.h"

ZxNEffectFactory::ZxNEffectFactory (ZxNDevice* device)
    : PlimEffectFactory (device),
      zxnDevice (device)
{
}

void ZxNEffectFactory::getModelMaskAndLevel (int subType, const juce::String& firmware, juce::uint32& mask,
                                             juce::uint32& level)
{
    // Firmware texts compare character by character: "2.10" reaches "2.0", "1.90" does not.
    const auto reaches = [&firmware] (const char* text) { return firmware.compare (text) >= 0; };

    switch (subType)
    {
    case 0:
        mask = 0xF;
        level = reaches ("3.0") ? 0x3 : 0x2;
        break;
    case 2:
        mask = 0xF00;
        level = reaches ("2.0") ? 0x200 : 0x100;
        break;
    case 3:
        mask = 0xF0;
        level = reaches ("2.0") ? 0x20 : 0x10;
        break;
    case 4:
        mask = 0xF000;
        level = reaches ("2.0") ? 0x2000 : 0x1000;
        break;
    case 12:
        mask = 0xF0000;
        level = 0x10000;
        break;
    case 13:
        mask = 0xF00000;
        level = 0x100000;
        break;
    case 14:
        mask = 0xF000000;
        level = 0x1000000;
        break;
    case 15:
        mask = 0xF0000000;
        level = 0x10000000;
        break;
    default:
        mask = 0;
        level = 0;
        break;
    }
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
