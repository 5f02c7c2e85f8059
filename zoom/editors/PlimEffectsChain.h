#pragma once

#include "cmn/ui/AppButtons.h"
#include "zoom/editors/PlimEffectComp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimDevice;
class PlimEffectComp;
class PlimEffectFactory;

/** The effects of the current patch as a row of effect blocks in a fixed number of slot cells (an
    effect may take more than one slot). Every change of the row is animated. While editing is active
    the user reorders blocks by dragging them, drops effects from the palette onto the row (replacing
    blocks when the patch is full), removes a block by dragging it out, selects a block, switches an
    effect on or off and appends an effect through the button in the first free cell.

    Only drags described as dragDescription (exactly) whose source is an effect block are accepted.

    The chain owns its blocks. A block dragged out of the chain belongs to the chain's stray-block slot
    until the drag ends (then it is deleted) or it comes back in. */
class PlimEffectsChain : public juce::Component,
                         public juce::DragAndDropContainer,
                         public juce::DragAndDropTarget,
                         public juce::Button::Listener
{
public:
    /** Told of changes of the row; called from the last registered listener to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** An effect was switched, a block moved, dropped in or removed, or the selection was reset. */
        virtual void effectsChainChanged() {}
        /** Another block became the selected one. */
        virtual void selectedEffectChanged() {}
    };

    /** The radio group of the chain's blocks. */
    static constexpr int radioGroupId = 402852;
    /** The application commands the chain posts. */
    static constexpr int appendEffectCommand = 10023;
    static constexpr int showDrumsPopupCommand = 10044;

    /** A row with the device's chain length as capacity; editing is off until setEditingActive. */
    explicit PlimEffectsChain (PlimDevice* device);
    ~PlimEffectsChain() override;

    /** Switches editing on (once): blocks get their overlays and drops are accepted. */
    void setEditingActive();
    bool isEditingActive() const noexcept { return editingActive; }
    /** The layout mode handed to every block. */
    void setBlockLayoutMode (int mode);
    int getBlockLayoutMode() const noexcept { return blockLayoutMode; }

    /** Takes the block (owned) and adds it at the end. */
    void appendItem (PlimEffectComp* block);
    /** Deletes every block. */
    void clearItems();
    /** A new block for a copy of the catalogue effect; none for an unknown id. The caller owns it. */
    static PlimEffectComp* createEffectItem (PlimEffectFactory& factory, int effectId);

    PlimEffectComp* getItem (int index) const;
    int getItemIndex (const PlimEffectComp* block) const;
    int getNumItems() const noexcept { return items.size(); }
    /** The sum of the blocks' widths in slots. */
    int getUsedSlots() const;
    int getCapacity() const noexcept { return capacity; }
    int getLength() const { return getWidth(); }
    int getDepth() const { return getHeight(); }
    /** The first cell's width and height, or the depth when there are no cells. */
    int getSlotWidth() const;
    int getSlotHeight() const;
    juce::Rectangle<int> getCell (int index) const;

    /** The index of the first toggled-on block, else -1. */
    int getSelectedIndex() const;
    /** The selected block; none after it was deleted. */
    PlimEffectComp* getSelectedBlock() const noexcept { return selected.getComponent(); }
    /** Toggles the block at the index on, with notification. */
    void selectItem (int index);
    /** The first block of the rhythm effect, or none. */
    PlimEffectComp* findRhythmItem() const;
    /** Switches the block's effect on or off; the rhythm on a pedal that plays it opens its popup instead. */
    void toggleEffectOnOff (PlimEffectComp* block);
    /** After a block left the chain: when it was selected, selects the block now at its former index. */
    void restoreSelection (PlimEffectComp* block, int formerIndex);
    /** Selects a block just dropped in and tells the listeners the row changed. */
    void selectDroppedItem (PlimEffectComp* block);
    void notifyChainChanged();
    void notifySelectedEffectChanged();

    /** Shows the append button in the first free cell, or hides it when the row is full. */
    void updateAppendButton();
    void hideAppendButton();
    cmn::SvgDrawableButton& getAppendButton() noexcept { return appendButton; }

    /** Adds the block as a visible child at the index (-1: on top) and listens to it. */
    void addItemComponent (PlimEffectComp* block, int index);
    void removeItemComponent (PlimEffectComp* block);

    /** Lays the blocks out from the left, 200 ms animated when asked. */
    void layoutItems (bool animate);
    /** The insertion index for a dragged block at a position, -1 when none. */
    int findInsertIndex (juce::Point<int> position, const PlimEffectComp* dragged) const;

    /** The position a dropped effect will replace blocks at; -1 when none. */
    int getReplaceIndex() const noexcept { return replaceIndex; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    int getHighlightedSlot() const noexcept { return highlightedSlot; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The effect block a drag carries, or none for any other source. */
    static PlimEffectComp* getDraggedEffectComp (const SourceDetails& details);
    /** Deletes the block when it is the one that left a chain during the drag now ending; false
        when it was not. */
    static bool deleteStrayBlock (PlimEffectComp* block);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    /** Takes ownership of a block that is not among the items: from the palette or the stray slot. */
    std::unique_ptr<PlimEffectComp> takeInBlock (PlimEffectComp* block);
    void clearMarks();
    void deleteItem (PlimEffectComp* block);
    void moveWithinCapacity (PlimEffectComp* block, int pointerX);
    static juce::Rectangle<int> destinationOf (juce::Component* c);

    PlimDevice* device;
    bool editingActive = false;
    bool dropHighlight = false;
    int highlightedSlot = -1;
    int blockLayoutMode = 0;
    juce::OwnedArray<PlimEffectComp> items;
    juce::Component::SafePointer<PlimEffectComp> selected;
    int capacity = 0;
    juce::Array<juce::Rectangle<int>> cells;
    int replaceIndex = -1;
    juce::Array<PlimEffectComp*> marked;
    cmn::SvgDrawableButton appendButton;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectsChain)
};
