#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kz::test
{
/** Ids of every SVG resource: 1..39 and 99..156. */
inline std::vector<int> svgResourceIds()
{
    std::vector<int> ids;
    for (int id = 1; id <= 39; ++id)
        ids.push_back (id);
    for (int id = 99; id <= 156; ++id)
        ids.push_back (id);
    return ids;
}

/** Every shape of a drawable tree, in document order. */
inline void collectShapes (juce::Component& root, std::vector<juce::DrawableShape*>& shapes)
{
    for (auto* child : root.getChildren())
    {
        if (auto* shape = dynamic_cast<juce::DrawableShape*> (child))
            shapes.push_back (shape);

        collectShapes (*child, shapes);
    }
}

inline std::vector<juce::DrawableShape*> shapesOf (juce::Drawable& drawable)
{
    std::vector<juce::DrawableShape*> shapes;
    collectShapes (drawable, shapes);
    return shapes;
}
} // namespace kz::test
