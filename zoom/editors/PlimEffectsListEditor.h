#pragma once

#include "cmn/ui/AppControls.h"
#include "zoom/editors/PlimBaseEditor.h"

#include <memory>

class PlimEffectComp;
class PlimEffectFactory;
class PlimEffectsPalette;

/** The "Device effects" panel: a category box above the palette of the chosen category. It remembers
    the chosen category per model in the setting "<model id>_cat" and keeps the favourite ranks: a
    changed rank is saved by the effect factory and the palette is rebuilt in the new order. */
class PlimEffectsListEditor : public PlimBaseEditor, public juce::ComboBox::Listener
{
public:
    PlimEffectsListEditor (PlimDeviceManager* manager, PlimDevice* device);
    ~PlimEffectsListEditor() override;

    juce::String getTitle() override;
    /** Fills the category box and selects the remembered category asynchronously, which builds the
        palette. */
    void createContent() override;
    void updateContent() override;

    /** Sets the effect's favourite rank (clamped to 0..9), saves the ranks and rebuilds the palette;
        nothing for an unknown effect or an unchanged rank. */
    void setEffectRank (int effectId, int rank);
    /** setEffectRank for the block's effect; nothing without a block. */
    void setEffectRankOf (PlimEffectComp* block, int rank);

    /** The settings key of the remembered category for a model. */
    static juce::String getCategoryKey (const juce::String& modelId);

    cmn::AppComboBox& getCategoryBox() noexcept { return categoryBox; }
    PlimEffectsPalette* getPalette() const noexcept { return palette.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    juce::PropertiesFile* getSettings() const;

    std::shared_ptr<PlimEffectFactory> factory;
    cmn::AppComboBox categoryBox;
    std::shared_ptr<PlimEffectsPalette> palette;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectsListEditor)
};
