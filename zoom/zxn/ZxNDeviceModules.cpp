/*
 * Hands the check, installation and removal of effects to the device's effect factory, provided
 * that it is a ZxNEffectFactory.
 */
#include "zoom/zxn/ZxNDevice.h"

#include "zoom/zxn/ZxNEffectFactory.h"

namespace
{
ZxNEffectFactory* zxnFactoryOf (ZxNDevice& device)
{
    // Null when the factory is missing or of another type; the three methods below then return
    // false.
    return dynamic_cast<ZxNEffectFactory*> (device.getEffectFactory().get());
}
} // namespace

bool ZxNDevice::isEffectInstallable (int effectId)
{
    auto* factory = zxnFactoryOf (*this);
    return factory != nullptr && factory->isEffectInstallable (effectId);
}

bool ZxNDevice::installEffect (int effectId, IDeviceMemoryHandler* handler)
{
    auto* factory = zxnFactoryOf (*this);
    return factory != nullptr && factory->installEffect (effectId, handler);
}

bool ZxNDevice::uninstallEffect (int effectId, IDeviceMemoryHandler* handler)
{
    auto* factory = zxnFactoryOf (*this);
    return factory != nullptr && factory->uninstallEffect (effectId, handler);
}
