#pragma once

#include "zoom/editors/PlimEffectComp.h"

/** The effect block of the classic families (1on and MS), made by the family's effect factory. */
class ZoomEffect : public PlimEffectComp
{
public:
    /** A block for the effect with its picture. */
    ZoomEffect (std::shared_ptr<PlimEffectInfo> effect, const juce::Image& picture);
    ~ZoomEffect() override;

    /** Makes the family's effect factory hand out blocks of this class. */
    static void installMaker();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomEffect)
};
