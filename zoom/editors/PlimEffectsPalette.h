#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimEffectComp;
class PlimEffectFactory;

/** One category of the device's effects as a column of effect tiles in a scrolling view, in favourite
    order. The user drags tiles onto the effects chain; a tile taken over by the chain is replaced by a
    new tile of the same effect. */
class PlimEffectsPalette : public juce::Component, public juce::DragAndDropContainer
{
public:
    /** A palette of the category's effects, in the factory's sorted order. */
    PlimEffectsPalette (std::shared_ptr<PlimEffectFactory> factory, int categoryId);
    ~PlimEffectsPalette() override;

    /** Adds a tile for a copy of the catalogue effect (parameters at their defaults) at the index (-1
        appends); nothing for an unknown effect or when the factory makes no block. */
    void addTile (int effectId, int index);
    /** Takes the tile out of the palette without deleting it (the caller gets it) and puts a new tile of
        the same effect in its place; none when the tile is not on the palette. */
    std::unique_ptr<PlimEffectComp> replaceTile (PlimEffectComp* tile);

    int getCategoryId() const noexcept { return categoryId; }
    int getNumTiles() const noexcept { return tiles.size(); }
    PlimEffectComp* getTile (int index) const { return tiles[index]; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override;

private:
    std::shared_ptr<PlimEffectFactory> factory;
    int categoryId;
    juce::Viewport viewport;
    juce::OwnedArray<PlimEffectComp> tiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectsPalette)
};
