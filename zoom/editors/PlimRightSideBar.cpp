/*
 * Docks the effects list editor as a single page in a panel of fixed width. The editor exists from
 * construction on, but its content is built only in createPages; rank changes are passed straight
 * to it.
 */
#include "zoom/editors/PlimRightSideBar.h"

#include "zoom/device/PlimDevice.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimEffectsListEditor.h"

// The parent is dereferenced at once and must not be null; a null device just leaves the effect
// factory empty.
PlimRightSideBar::PlimRightSideBar (juce::Component* parent, PlimDeviceManager* manager, PlimDevice* d)
    : cmn::BaseDockingPanel (*parent),
      deviceManager (manager),
      device (d),
      effectFactory (d != nullptr ? d->getEffectFactory() : nullptr),
      listEditor (std::make_shared<PlimEffectsListEditor> (manager, d))
{
}

PlimRightSideBar::~PlimRightSideBar() = default;

void PlimRightSideBar::createPages()
{
    listEditor->createContent();
    addPage (listEditor->getTitle(), listEditor.get(), false);
}

juce::String PlimRightSideBar::getPanelId() const { return "right.sidebar"; }

// A letter width of 8 gives 128. Default, minimum and maximum all return this value, which is what
// keeps the width fixed.
int PlimRightSideBar::computeThickness() { return juce::roundToInt ((double)PlimLayout::letterWidth() * 16.0); }

int PlimRightSideBar::getDefaultThickness() const { return computeThickness(); }

int PlimRightSideBar::getMinimumThickness() const { return computeThickness(); }

int PlimRightSideBar::getMaximumThickness() const { return computeThickness(); }

void PlimRightSideBar::setEffectRank (int effectId, int rank) { listEditor->setEffectRank (effectId, rank); }
