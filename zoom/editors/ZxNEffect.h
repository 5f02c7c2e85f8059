#pragma once

#include "zoom/editors/PlimEffectComp.h"

/** The effect block of the ZxN family, made by the family's effect factory. */
class ZxNEffect : public PlimEffectComp
{
public:
    /** A block for the effect with its picture. */
    ZxNEffect (std::shared_ptr<PlimEffectInfo> effect, const juce::Image& picture);
    ~ZxNEffect() override;

    /** Makes the family's effect factory hand out blocks of this class. */
    static void installMaker();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNEffect)
};
