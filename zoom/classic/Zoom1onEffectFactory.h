#pragma once

#include "zoom/classic/ZoomEffectFactory.h"

namespace zoom
{
/** The effect factory of the 1on models: the classic factory with the 1on family's property sheet. */
class Zoom1onEffectFactory : public ZoomEffectFactory
{
public:
    /** Builds the catalogue of the device's model. */
    explicit Zoom1onEffectFactory (PlimDevice* device);
    ~Zoom1onEffectFactory() override;

    /** Name, group, favourite text, the 1on models that have the effect ("G1on", "G1Xon", "B1on", "B1Xon") and
        the cells whose patch uses it; none for an empty pointer. */
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>& effect) override;
};
} // namespace zoom
