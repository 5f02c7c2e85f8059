#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kz::test
{
/** The first descendant of the kind, depth first, if any. */
template <typename Kind> Kind* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Kind*> (child))
            return found;

        if (auto* inner = findChild<Kind> (*child))
            return inner;
    }

    return nullptr;
}
} // namespace kz::test
