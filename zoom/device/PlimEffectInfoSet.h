#pragma once

#include <memory>
#include <vector>

class PlimEffectInfo;

/** The editable content of one patch: the chain of effects, first position first, each a copy of a
    catalogue effect with its on state and parameter values, plus five patch-level numbers. A catalogue
    group keeps its effects in a set too, with the five numbers at 0. Devices, codecs and editors read
    and write the fields directly. */
class PlimEffectInfoSet
{
public:
    /** An empty set with the five numbers at 0. */
    PlimEffectInfoSet();
    /** Releases the effects. */
    virtual ~PlimEffectInfoSet();

    /** Empties this set, then appends a copy of every effect of other and copies its five numbers; the
        result shares no effect or parameter record with other. */
    void assign (const PlimEffectInfoSet& other);
    /** True when the five numbers are equal and the effects are equal position by position (same id,
        on state, parameter types and values). */
    bool equals (const PlimEffectInfoSet& other) const;
    /** Empties the chain and sets the five numbers to 0. */
    void clear();
    /** Empties the chain only. */
    void clearEffects();
    /** The sum of the effects' slots (the chain positions they take). */
    int getTotalSlots() const;

    /** The chain, first position first. */
    std::vector<std::shared_ptr<PlimEffectInfo>> effects;
    /** The patch volume. */
    int patchVolume = 0;
    /** What the expression pedal controls: 0 nothing, 1 automatic, 2 input volume, 8 output volume,
        3 + k the effect at chain position k. */
    int pedalTarget = 0;
    /** With a chain effect as target: 2 + j for its parameter j. */
    int pedalParameter = 0;
    /** The parameter value with the pedal up. */
    int pedalMinimum = 0;
    /** The parameter value with the pedal down. */
    int pedalMaximum = 0;
};
