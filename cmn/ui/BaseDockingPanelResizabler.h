#pragma once

#include "cmn/ui/BaseDockingPanel.h"

namespace cmn
{
/** The drag edge of a resizable docking panel: a strip of the panel's resizer thickness laid on
    its inner edge, a child of the panel's owner kept above its siblings, with a resize cursor.
    Dragging it gives the panel a new thickness within the panel's limits; when the drag ends the
    thickness is stored under the panel id + ".thickness", where the panel finds it the next time
    it docks. The look-and-feel draws it as a stretchable-layout resizer bar. Message thread only. */
class BaseDockingPanel::Resizabler : public juce::Component
{
public:
    /** Made by the panel when it docks resizable, after it knows its edge. */
    explicit Resizabler (BaseDockingPanel& panel);

    /** Lays the edge on the panel's inner edge, in the owner's coordinates. */
    void layout();

    /** True for the edge of a panel at the left or right: a vertical bar dragged sideways. */
    bool isVerticalBar() const noexcept;

    /** The thickness stored by an earlier drag, limited to the panel's range; the panel's default
        thickness when none is stored or the panel does not persist its settings. */
    int loadThickness() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void saveThickness (int thickness);

    BaseDockingPanel& panel;
    int thicknessAtMouseDown = 0;
    bool dragged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Resizabler)
};
} // namespace cmn
