/*
 * Lets the user drag the inner edge of a docked panel and keeps the resulting thickness. A press
 * records the starting thickness, each drag step passes a new one to the panel's resizeTo(), which
 * limits and applies it, and the release stores the result. The panel calls layout() whenever it
 * is placed or resized, and loadThickness() when it docks.
 */
#include "cmn/ui/BaseDockingPanelResizabler.h"

#include "cmn/core/AppServices.h"

namespace cmn
{
namespace
{
    const char* const thicknessSuffix = ".thickness";
}

BaseDockingPanel::Resizabler::Resizabler (BaseDockingPanel& p)
    : panel (p)
{
    // The bar is a sibling of the panel and lies over its inner edge, so it has to stay in front.
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    // Dragging the edge must not take the focus out of an auto-collapsing panel.
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (isVerticalBar() ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
}

bool BaseDockingPanel::Resizabler::isVerticalBar() const noexcept
{
    return panel.edge == leftEdge || panel.edge == rightEdge;
}

void BaseDockingPanel::Resizabler::layout()
{
    const auto b = panel.getBounds();
    const int t = panel.resizerThickness;

    switch (panel.edge)
    {
    case leftEdge:
        // The panel's bounds are in the owner's coordinates, as are the bar's. A panel at x 0 and
        // 300 wide gets its 6-pixel bar at 294; a panel thinner than the bar shrinks it to fit.
        setBounds (b.getRight() - juce::jmin (t, b.getWidth()), b.getY(), juce::jmin (t, b.getWidth()), b.getHeight());
        break;
    case rightEdge:
        setBounds (b.getX(), b.getY(), juce::jmin (t, b.getWidth()), b.getHeight());
        break;
    case bottomEdge:
        setBounds (b.getX(), b.getY(), b.getWidth(), juce::jmin (t, b.getHeight()));
        break;
    default:
        setBounds (b.getX(), b.getBottom() - juce::jmin (t, b.getHeight()), b.getWidth(),
                   juce::jmin (t, b.getHeight()));
        break;
    }
}

void BaseDockingPanel::Resizabler::paint (juce::Graphics& g)
{
    getLookAndFeel().drawStretchableLayoutResizerBar (g, getWidth(), getHeight(), isVerticalBar(), isMouseOver(),
                                                      isMouseButtonDown());
}

void BaseDockingPanel::Resizabler::mouseDown (const juce::MouseEvent&)
{
    thicknessAtMouseDown = panel.thickness;
    dragged = false;
}

void BaseDockingPanel::Resizabler::mouseDrag (const juce::MouseEvent& e)
{
    // Screen positions: the edge moves with the panel while it is dragged.
    const auto moved = e.getScreenPosition() - e.getMouseDownScreenPosition();
    int delta = 0;

    switch (panel.edge)
    {
    case leftEdge:
        delta = moved.x;
        break;
    case rightEdge:
        // Moving away from the docked edge must widen the panel, so right and bottom edges flip
        // the sign: from 300, a drag 40 pixels left gives 340.
        delta = -moved.x;
        break;
    case bottomEdge:
        delta = -moved.y;
        break;
    default:
        delta = moved.y;
        break;
    }

    dragged = true;
    // Measured from the thickness at the press, not the last step, so the edge meets the pointer
    // again after overshooting a limit.
    panel.resizeTo (thicknessAtMouseDown + delta);
}

void BaseDockingPanel::Resizabler::mouseUp (const juce::MouseEvent&)
{
    // A click without a drag stores nothing, so the panel keeps following its default thickness
    // until it is really resized.
    if (dragged)
        saveThickness (panel.thickness);

    dragged = false;
}

int BaseDockingPanel::Resizabler::loadThickness() const
{
    const auto key = panel.getPanelId() + thicknessSuffix;

    if (panel.persist)
        if (auto* services = AppServices::get())
            if (auto* settings = services->getSettings(); settings != nullptr && settings->containsKey (key))
                // The settings file is the user's to edit: keep what it says within the panel's range.
                return panel.limitThickness (settings->getIntValue (key, panel.getDefaultThickness()));

    return panel.getDefaultThickness();
}

void BaseDockingPanel::Resizabler::saveThickness (int thickness)
{
    if (! panel.persist)
        return;

    if (auto* services = AppServices::get())
        if (auto* settings = services->getSettings())
            settings->setValue (panel.getPanelId() + thicknessSuffix, thickness);
}
} // namespace cmn
