/*
 * Gives the editors their shared measures, panel look, change tracking and right-click handling.
 * PlimLayout derives margin and row height from the default theme's font unit at each call, and
 * the panel painting takes its corner size from the same margin. Edits go through notifyChanged or
 * setChanged, which both write one flag and tell listeners through the change broadcaster. Title
 * and content methods are empty defaults for derived editors.
 */
#include "zoom/editors/PlimBaseEditor.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"

#include <cmath>

namespace PlimLayout
{
int rnd (float x)
{
    // nearbyint uses the current rounding mode, which is round-to-nearest-even.
    return (int)std::nearbyint (x);
}

int fontHeight() { return cmn::getDefaultTheme().fontHeightUnit; }

int letterWidth() { return cmn::getDefaultTheme().letterWidthUnit; }

// For a font height of 16, 16 / 3.3 is about 4.85, so the margin is 5.
int marginFor (int h) { return rnd ((float)h / 3.3f); }

int rowHeight() { return rnd (1.7f * (float)fontHeight()); }
} // namespace PlimLayout

std::function<void (bool, bool)> PlimBaseEditor::patchMenuHook;

PlimBaseEditor::PlimBaseEditor (PlimDeviceManager* manager, PlimDevice* d)
    : deviceManager (manager),
      device (d)
{
    setOpaque (true);
}

PlimBaseEditor::~PlimBaseEditor() = default;

void PlimBaseEditor::mouseDown (const juce::MouseEvent& e)
{
    // The hook is static, so one installed function serves every editor; an editor without a
    // device never calls it.
    if (! e.mods.isRightButtonDown() || device == nullptr || ! patchMenuHook)
        return;

    patchMenuHook (device->hasExpressionPedal(), device->isEditBufferOnly());
}

void PlimBaseEditor::paint (juce::Graphics& g) { paintPanelBackground (g, *this, true); }

juce::String PlimBaseEditor::getTitle() { return {}; }

void PlimBaseEditor::createContent() {}

void PlimBaseEditor::updateContent() {}

void PlimBaseEditor::notifyChanged()
{
    // Set before the message goes out, so a listener already finds isChanged() true. Unlike
    // setChanged, repeated calls each send again.
    changed = true;

    if (! notificationsSuppressed)
        sendChangeMessage();
}

void PlimBaseEditor::setChanged (bool c)
{
    // Only a transition gets past this: false to true sends a message, true to false is stored
    // silently.
    if (c == changed)
        return;

    changed = c;

    if (changed)
        sendChangeMessage();
}

int PlimBaseEditor::getPanelMargin() { return PlimLayout::marginFor (PlimLayout::fontHeight()); }

void PlimBaseEditor::paintPanelBackground (juce::Graphics& g, juce::Component& c, bool outline)
{
    paintPanelArea (g, c.getLocalBounds(), outline);
}

void PlimBaseEditor::paintPanelArea (juce::Graphics& g, juce::Rectangle<int> r, bool outline)
{
    g.setColour (cmn::getDefaultTheme().windowBackgroundColour);
    g.fillRect (r);

    if (outline)
        paintPanelOutline (g, r);
}

juce::Rectangle<int> PlimBaseEditor::getOutlineRect (juce::Rectangle<int> r)
{
    // An area of 100 x 50 at 0, 0 gives 94 x 44 at 3, 3; areas under 6 pixels end at size 0
    // instead of a negative one.
    return { r.getX() + 3, r.getY() + 3, juce::jmax (0, r.getWidth() - 6), juce::jmax (0, r.getHeight() - 6) };
}

void PlimBaseEditor::paintPanelOutline (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (cmn::getDefaultTheme().outlineColour);
    g.drawRoundedRectangle (getOutlineRect (r).toFloat(), 2.0f * (float)getPanelMargin(), 1.0f);
}
