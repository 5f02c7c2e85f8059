/*
 * Fills a combo box with the factory's named effect groups and shows the chosen group in a
 * palette. A selection, restored or made by the user, reaches comboBoxChanged, which replaces the
 * palette, lays it out and saves the choice. A rank change is stored through the factory first and
 * then takes the same route, so the palette is rebuilt from the new ranks. Without a factory the
 * box stays empty and ranks are ignored.
 */
#include "zoom/editors/PlimEffectsListEditor.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectsPalette.h"

PlimEffectsListEditor::PlimEffectsListEditor (PlimDeviceManager* manager, PlimDevice* device)
    : PlimBaseEditor (manager, device),
      factory (device != nullptr ? device->getEffectFactory() : nullptr)
{
}

PlimEffectsListEditor::~PlimEffectsListEditor() { categoryBox.removeListener (this); }

juce::String PlimEffectsListEditor::getTitle() { return "Device effects"; }

juce::String PlimEffectsListEditor::getCategoryKey (const juce::String& modelId) { return modelId + "_cat"; }

juce::PropertiesFile* PlimEffectsListEditor::getSettings() const
{
    // The device is checked here because callers read its model id as soon as the result is not
    // null.
    auto* app = cmn::AppBase::getInstanceIfReady();
    return app != nullptr && getDevice() != nullptr ? &app->getProperties() : nullptr;
}

void PlimEffectsListEditor::createContent()
{
    juce::Array<int> ids;

    if (factory != nullptr)
    {
        factory->getGroupIds (ids);

        // Group ids double as item ids, so the selected id can go straight to the palette. Groups
        // without a name are skipped, so the box may hold fewer items than there are ids.
        for (auto id : ids)
            if (const auto& group = factory->findGroup (id); group != nullptr && group->name.isNotEmpty())
                categoryBox.addItem (group->name, id);
    }

    categoryBox.setTooltip ("Effect categories");
    addAndMakeVisible (categoryBox);
    categoryBox.addListener (this);

    int index = 0;
    if (auto* settings = getSettings())
        index = settings->getIntValue (getCategoryKey (getDevice()->getModelId()), 0);

    index = juce::jlimit (0, ids.size(), index);

    // An index past the last item selects nothing, and no palette is built until the user picks one.
    categoryBox.setSelectedId (categoryBox.getItemId (index), juce::sendNotificationAsync);
}

void PlimEffectsListEditor::updateContent() {}

void PlimEffectsListEditor::comboBoxChanged (juce::ComboBox*)
{
    if (palette != nullptr)
    {
        removeChildComponent (palette.get());
        palette.reset();
    }

    palette = std::make_shared<PlimEffectsPalette> (factory, categoryBox.getSelectedId());
    addAndMakeVisible (*palette);
    resized();

    if (auto* settings = getSettings())
    {
        // The item index is stored, not the group id, because createContent turns it back into an
        // id with getItemId.
        settings->setValue (getCategoryKey (getDevice()->getModelId()), categoryBox.getSelectedItemIndex());
        settings->saveIfNeeded();
    }
}

void PlimEffectsListEditor::setEffectRank (int effectId, int rank)
{
    if (factory == nullptr)
        return;

    const auto& effect = factory->getEffectInfo (effectId);
    if (effect == nullptr || effect->getRank() == rank)
        return;

    effect->setRank (rank);
    factory->saveRanks (effect.get());
    // The selection has not changed, so the box would send nothing and the handler is called
    // directly. It deletes the old tiles: a palette tile passed to setEffectRankOf no longer
    // exists afterwards.
    comboBoxChanged (&categoryBox);
}

void PlimEffectsListEditor::setEffectRankOf (PlimEffectComp* block, int rank)
{
    if (block != nullptr)
        setEffectRank (block->getEffectId(), rank);
}

void PlimEffectsListEditor::resized()
{
    // With u = 20 in a panel of 200 by 300, a is 6 and ch is 34: the box is 188 wide at y 6, and
    // the palette starts at y 42 with height 252.
    const auto u = (float)cmn::getDefaultTheme().fontHeightUnit;
    const int a = juce::roundToInt (u / 3.3f);
    const int iw = juce::jmax (0, getWidth() - 2 * a), ih = juce::jmax (0, getHeight() - 2 * a);
    const int ch = juce::jmin (ih, juce::roundToInt (u * 1.7f));
    categoryBox.setBounds (a, a, iw, ch);

    const int r = ih - ch, g = juce::jmin (r, 2);
    if (palette != nullptr)
        palette->setBounds (a, a + ch + g, iw, r - g);
}

void PlimEffectsListEditor::paint (juce::Graphics& g) { paintPanelBackground (g, *this, false); }
