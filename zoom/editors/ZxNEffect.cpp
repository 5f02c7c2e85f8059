/*
 * Builds effect blocks for the ZxN family and registers a maker with its effect factory; the maker
 * returns null when it is given a null effect.
 */
#include "zoom/editors/ZxNEffect.h"

#include "zoom/zxn/ZxNEffectFactory.h"

ZxNEffect::ZxNEffect (std::shared_ptr<PlimEffectInfo> effect, const juce::Image& picture)
    : PlimEffectComp (std::move (effect))
{
    setPicture (picture);
}

ZxNEffect::~ZxNEffect() = default;

void ZxNEffect::installMaker()
{
    ZxNEffectFactory::setEffectCompMaker (
        [] (const std::shared_ptr<PlimEffectInfo>& effect, const juce::Image& picture) -> PlimEffectComp*
        { return effect != nullptr ? new ZxNEffect (effect, picture) : nullptr; });
}
