/*
 * Copies, compares and empties an effect chain together with its five patch numbers. Copying
 * clones effect by effect into an emptied set, while comparison walks both chains by index. Null
 * chain entries are tolerated.
 */
#include "zoom/device/PlimEffectInfoSet.h"

#include "zoom/device/PlimEffectInfo.h"

PlimEffectInfoSet::PlimEffectInfoSet() = default;

PlimEffectInfoSet::~PlimEffectInfoSet() = default;

void PlimEffectInfoSet::assign (const PlimEffectInfoSet& other)
{
    // Without this check, clear() would empty the source before it is copied.
    if (&other == this)
        return;

    clear();

    // Null entries are dropped, so the copy can be shorter than other.
    for (const auto& effect : other.effects)
        if (effect != nullptr)
            effects.push_back (effect->clone());

    patchVolume = other.patchVolume;
    pedalTarget = other.pedalTarget;
    pedalParameter = other.pedalParameter;
    pedalMinimum = other.pedalMinimum;
    pedalMaximum = other.pedalMaximum;
}

bool PlimEffectInfoSet::equals (const PlimEffectInfoSet& other) const
{
    // Equal sizes are settled here, so the loop below can index both chains.
    if (patchVolume != other.patchVolume || pedalTarget != other.pedalTarget ||
        pedalParameter != other.pedalParameter || pedalMinimum != other.pedalMinimum ||
        pedalMaximum != other.pedalMaximum || effects.size() != other.effects.size())
        return false;

    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (effects[i] == nullptr || other.effects[i] == nullptr)
        {
            // At least one is null here, so they match only if both are.
            if (effects[i] != other.effects[i])
                return false;
        }
        else if (! effects[i]->equals (other.effects[i]))
        {
            return false;
        }
    }

    return true;
}

void PlimEffectInfoSet::clear()
{
    effects.clear();
    patchVolume = pedalTarget = pedalParameter = pedalMinimum = pedalMaximum = 0;
}

void PlimEffectInfoSet::clearEffects() { effects.clear(); }

int PlimEffectInfoSet::getTotalSlots() const
{
    int total = 0;

    for (const auto& effect : effects)
        if (effect != nullptr)
            total += effect->getSlots();

    return total;
}
