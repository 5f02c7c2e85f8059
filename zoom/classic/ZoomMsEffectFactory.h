#pragma once

#include "zoom/classic/ZoomEffectFactory.h"

namespace zoom
{
/** The effect factory of the MS models: the classic factory with the MS family's property sheet. */
class ZoomMsEffectFactory : public ZoomEffectFactory
{
public:
    /** Builds the catalogue of the device's model. */
    explicit ZoomMsEffectFactory (PlimDevice* device);
    ~ZoomMsEffectFactory() override;

    /** Name, group, favourite text, the MS models that have the effect ("MS-50G", "MS-60B", "MS-70CDR") and
        the cells whose patch uses it; none for an empty pointer. */
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect) override;
};
} // namespace zoom
