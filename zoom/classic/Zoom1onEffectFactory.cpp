/*
 * Passes makeProperties the four 1on model names in nibble order, so a name's position here
 * decides which mask nibble it reads.
 */
#include "zoom/classic/Zoom1onEffectFactory.h"

namespace zoom
{
Zoom1onEffectFactory::Zoom1onEffectFactory (PlimDevice* deviceToUse)
    : ZoomEffectFactory (deviceToUse)
{
}

Zoom1onEffectFactory::~Zoom1onEffectFactory() = default;

std::shared_ptr<PlimEffectProperties>
Zoom1onEffectFactory::getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect)
{
    return makeProperties (effect, { "G1on", "G1Xon", "B1on", "B1Xon" });
}
} // namespace zoom
