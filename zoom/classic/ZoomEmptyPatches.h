#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The built-in empty patch of every 1on and MS model: a complete patch image named "Empty" with one bypass
    effect. It is the starting image of new, cleared and converted patches and the size reference for imported
    ones. The images are constant; callers always get their own copy.
*/
class ZoomEmptyPatches
{
public:
    /** A new copy of the empty patch whose byte 3 equals the family id, or null for an id that is not one of the
        nine classic models. Each call makes a new object that the caller may change. */
    static std::shared_ptr<juce::MemoryBlock> create (int familyId);
};
