/*
 * Builds effect blocks for the classic families and registers a maker with their effect factory;
 * the maker returns null when it is given a null effect.
 */
#include "zoom/editors/ZoomEffect.h"

#include "zoom/classic/ZoomEffectFactory.h"

ZoomEffect::ZoomEffect (std::shared_ptr<PlimEffectInfo> effect, const juce::Image& picture)
    : PlimEffectComp (std::move (effect))
{
    setPicture (picture);
}

ZoomEffect::~ZoomEffect() = default;

void ZoomEffect::installMaker()
{
    zoom::ZoomEffectFactory::setEffectCompMaker (
        [] (const std::shared_ptr<PlimEffectInfo>& effect, const juce::Image& picture) -> PlimEffectComp*
        { return effect != nullptr ? new ZoomEffect (effect, picture) : nullptr; });
}
