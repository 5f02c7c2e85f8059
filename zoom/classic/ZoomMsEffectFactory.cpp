/*
 * Builds on the classic factory and supplies the three MS model names that makeProperties needs
 * for an effect's property sheet.
 */
#include "zoom/classic/ZoomMsEffectFactory.h"

namespace zoom
{
ZoomMsEffectFactory::ZoomMsEffectFactory (PlimDevice* deviceToUse)
    : ZoomEffectFactory (deviceToUse)
{
}

ZoomMsEffectFactory::~ZoomMsEffectFactory() = default;

std::shared_ptr<PlimEffectProperties>
ZoomMsEffectFactory::getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect)
{
    return makeProperties (effect, { "MS-50G", "MS-60B", "MS-70CDR" });
}
} // namespace zoom
