/*
 * Keeps a row of owned effect blocks packed from the left and edits it while a drag is still under
 * way. itemDragMove first takes a foreign block in through takeInBlock, then either shifts it
 * among its neighbours or, when the row is overfull, marks blocks to be replaced. itemDropped
 * deletes the marked blocks, while itemDragExit hands the dragged one to a stray slot that all
 * chains share. The cells built in resized give the slot geometry for painting, hit tests and the
 * append button, so they must be current first. The drag methods do not call notifyChainChanged;
 * restoreSelection and selectDroppedItem do.
 */
#include "zoom/editors/PlimEffectsChain.h"

#include "cmn/app/AppBase.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectOverlay.h"
#include "zoom/editors/PlimEffectsPalette.h"

namespace
{
// Queues the command instead of running it, so a button callback returns before the command acts.
// Without a ready application nothing is posted.
void postCommand (int commandId)
{
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        app->invokeCommandAsync (commandId);
}

/** A block dragged out of a chain: it belongs to no chain until it comes back or the drag ends. */
std::unique_ptr<PlimEffectComp>& strayBlock()
{
    // One static slot serves every chain, so a block dragged out of one chain can be taken in by
    // another. It holds a single block: resetting it with a new one deletes the block it held
    // before.
    static std::unique_ptr<PlimEffectComp> block;
    return block;
}

bool isSelectable (const PlimEffectComp& block)
{
    // The cast makes negative ids comparable with the unsigned constants: an id of -1 becomes
    // 0xFFFFFFFF. Blocks with one of these three ids are not given a radio group or click toggling
    // by addItemComponent.
    const auto id = (juce::uint32)block.getEffectId();
    return id != 0xFFFFFFFDu && id != 0xFFFFFFFEu && id != 0xFFFFFFFFu;
}
} // namespace

// Without a device, or with a negative chain length, the capacity is 0. The row then has no cells
// and updateAppendButton keeps the button hidden.
PlimEffectsChain::PlimEffectsChain (PlimDevice* deviceToShow)
    : device (deviceToShow),
      capacity (deviceToShow != nullptr ? juce::jmax (0, deviceToShow->getChainLength()) : 0),
      appendButton (28, 0.15f, juce::DrawableButton::ImageFitted, 0.75f)
{
    setOpaque (true);
    appendButton.setTooltip ("Append an effect");
    appendButton.setWantsKeyboardFocus (false);
    appendButton.addListener (this);
    addAndMakeVisible (appendButton);
}

// The chain stops listening before its members are destroyed, so no block or button can call back
// into a half-destroyed chain.
PlimEffectsChain::~PlimEffectsChain()
{
    appendButton.removeListener (this);
    for (auto* block : items)
        block->removeListener (this);
}

void PlimEffectsChain::setEditingActive()
{
    if (editingActive)
        return;

    // There is no way back to inactive. The flag has to be set before the layout, because
    // layoutItems derives each block's editing mode from it.
    editingActive = true;
    layoutItems (false);
}

void PlimEffectsChain::setBlockLayoutMode (int mode)
{
    if (mode == blockLayoutMode)
        return;

    blockLayoutMode = mode;
    layoutItems (false);
}

// Neither lays out the row nor tells the listeners. The block gets its place at the next
// layoutItems, so several blocks can be appended before one layout.
void PlimEffectsChain::appendItem (PlimEffectComp* block)
{
    if (block == nullptr)
        return;

    items.add (block);
    addItemComponent (block, -1);
    block->setVisible (true);
}

void PlimEffectsChain::clearItems()
{
    // The marks are raw pointers to blocks that items.clear() deletes, so they have to go first.
    // The selection is a SafePointer and empties itself.
    clearMarks();

    for (auto* block : items)
        removeItemComponent (block);

    items.clear();
    resized();
}

PlimEffectComp* PlimEffectsChain::createEffectItem (PlimEffectFactory& factory, int effectId)
{
    const auto& prototype = factory.getEffectInfo (effectId);
    // The block gets its own clone of the effect, so switching it on or off does not change the
    // catalogue entry.
    return prototype != nullptr ? factory.createEffectComp (prototype->clone()) : nullptr;
}

// An index out of range gives a null pointer, which selectItem relies on.
PlimEffectComp* PlimEffectsChain::getItem (int index) const { return items[index]; }

int PlimEffectsChain::getItemIndex (const PlimEffectComp* block) const { return items.indexOf (block); }

int PlimEffectsChain::getUsedSlots() const
{
    int used = 0;
    for (auto* block : items)
        used += block->getSlotWidth();
    return used;
}

int PlimEffectsChain::getSlotWidth() const { return cells.isEmpty() ? getDepth() : cells.getReference (0).getWidth(); }

int PlimEffectsChain::getSlotHeight() const
{
    return cells.isEmpty() ? getDepth() : cells.getReference (0).getHeight();
}

juce::Rectangle<int> PlimEffectsChain::getCell (int index) const { return cells[index]; }

int PlimEffectsChain::getSelectedIndex() const
{
    // Reads the blocks' toggle states rather than the selected pointer, so it also finds a block
    // that was toggled without notification.
    for (int i = 0; i < items.size(); ++i)
        if (items.getUnchecked (i)->getToggleState())
            return i;

    return -1;
}

void PlimEffectsChain::selectItem (int index)
{
    // The notification reaches buttonStateChanged, which records the new selection and tells the
    // listeners. The radio group switches the former block off.
    if (auto* block = items[index]; block != nullptr && ! block->getToggleState())
        block->setToggleState (true, juce::sendNotification);
}

PlimEffectComp* PlimEffectsChain::findRhythmItem() const
{
    for (auto* block : items)
        if (block->getEffectId() == PlimEffectFactory::rhythmEffectId)
            return block;

    return nullptr;
}

void PlimEffectsChain::toggleEffectOnOff (PlimEffectComp* block)
{
    if (block == nullptr || block->getEffectInfo() == nullptr)
        return;

    if (block->getEffectId() == PlimEffectFactory::rhythmEffectId && device != nullptr && device->isRhythmSupported())
    {
        // Only the popup is requested here: the effect stays as it was and the listeners hear
        // nothing.
        postCommand (showDrumsPopupCommand);
        return;
    }

    auto& effect = *block->getEffectInfo();
    effect.setOn (effect.getOn() != 0 ? 0 : 1);
    block->repaint();
    notifyChainChanged();
}

// The block must still be alive, since its toggle state tells whether the selection left with it.
// Call this after the block has left items, so that formerIndex points at its successor.
void PlimEffectsChain::restoreSelection (PlimEffectComp* block, int formerIndex)
{
    if (block != nullptr && block->getToggleState())
    {
        if (items.isEmpty())
        {
            selected = nullptr;
        }
        else
        {
            // Clamping covers a block that was last: with 3 blocks left and a former index of 3,
            // the block at index 2 is selected. As no notification is sent, buttonStateChanged
            // does not run and selected has to be set by hand.
            auto* next = items.getUnchecked (juce::jlimit (0, items.size() - 1, formerIndex));
            next->setToggleState (true, juce::dontSendNotification);
            selected = next;
        }
    }

    notifyChainChanged();
}

void PlimEffectsChain::selectDroppedItem (PlimEffectComp* block)
{
    if (block == nullptr)
        return;

    block->setToggleState (true, juce::dontSendNotification);
    selected = block;
    notifyChainChanged();
}

void PlimEffectsChain::notifyChainChanged()
{
    // Counting down and testing the index again lets a listener remove itself or others during the
    // call without a read past the end.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->effectsChainChanged();
}

void PlimEffectsChain::notifySelectedEffectChanged()
{
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->selectedEffectChanged();
}

void PlimEffectsChain::addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }

void PlimEffectsChain::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

//==============================================================================
void PlimEffectsChain::updateAppendButton()
{
    // Blocks are packed from the left, so the number of used slots is also the index of the first
    // free cell: blocks of 1 and 2 slots fill cells 0 to 2 and the button goes into cell 3.
    const int used = getUsedSlots();

    // A row whose blocks fill or overfill it (or that has no cells) has no free cell.
    if (used >= capacity || used < 0 || used >= cells.size())
    {
        appendButton.setVisible (false);
        return;
    }

    const auto cell = cells.getReference (used);
    // The button takes a third of the cell's width but not less than 1.8 font units; the bounds
    // below then cap it at the cell's own size.
    const int c = juce::jmax (juce::roundToInt (cmn::getDefaultTheme().fontHeightUnit * 1.8), cell.getWidth() / 3);
    appendButton.setBounds (juce::Rectangle<int> (juce::jmin (cell.getWidth(), c), juce::jmin (cell.getHeight(), c))
                                .withCentre (cell.getCentre()));
    appendButton.setVisible (true);
}

void PlimEffectsChain::hideAppendButton() { appendButton.setVisible (false); }

void PlimEffectsChain::addItemComponent (PlimEffectComp* block, int index)
{
    if (isSelectable (*block))
    {
        block->setClickingTogglesState (true);
        block->setRadioGroupId (radioGroupId);
    }

    addChildComponent (block, index);
    block->setVisible (true);
    // Removing the listener first keeps the registration single when a block is added again.
    block->removeListener (this);
    block->addListener (this);
}

void PlimEffectsChain::removeItemComponent (PlimEffectComp* block)
{
    block->removeListener (this);
    removeChildComponent (block);
}

//==============================================================================
juce::Rectangle<int> PlimEffectsChain::destinationOf (juce::Component* c)
{
    // While a block is sliding, its bounds are only a passing state. Decisions about the order
    // need the place it is heading for, or a move could be undone by the next mouse event.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    return animator.isAnimating (c) ? animator.getComponentDestination (c) : c->getBounds();
}

// Each block names its minimum, maximum and preferred size for the current depth, and the resizer
// shares out the width among them. Does nothing until the row has a size.
void PlimEffectsChain::layoutItems (bool animate)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const int depth = getHeight();
    juce::StretchableObjectResizer resizer;
    juce::Array<PlimEffectComp*> active;

    for (auto* block : items)
    {
        // Both modes are handed over before the block is asked for its sizes, so the answer can
        // depend on them.
        block->setEditingMode (editingActive ? PlimEffectComp::chainMode : PlimEffectComp::plainMode);
        block->setLayoutMode (blockLayoutMode);

        int minimum = 0, maximum = 0, preferred = 0;
        const bool sized = block->getLayoutSizes (depth, false, minimum, maximum, preferred);
        block->setActive (sized);

        if (! sized)
        {
            // A block that gives no sizes takes no room and becomes inactive, which also keeps
            // moveWithinCapacity from swapping with it.
            block->setVisible (false);
            continue;
        }

        resizer.addItem (preferred, minimum, maximum);
        active.add (block);
    }

    resizer.resizeToFit (getWidth());
    auto& animator = juce::Desktop::getInstance().getAnimator();
    int pos = 0;

    for (int k = 0; k < active.size(); ++k)
    {
        auto* block = active.getUnchecked (k);
        const int size = juce::roundToInt (resizer.getItemSize (k));
        // A block marked for replacement moves down by one full depth, out of the row's visible
        // area, but keeps its horizontal room until the drop or until the mark is cleared.
        const juce::Rectangle<int> bounds (pos, block->isMarkedForReplacement() ? depth : 0, size, depth);

        if (animate)
        {
            animator.animateComponent (block, bounds, 1.0f, 200, false, 3.0, 0.0);
        }
        else
        {
            // An animation still running would overwrite the new bounds. Passing false stops it
            // without a jump to its old destination.
            animator.cancelAnimation (block, false);
            block->setBounds (bounds);
        }

        pos += size;
        // Hides a block whose right edge passes the row's end, which happens when minimum sizes
        // keep the row from shrinking enough. A dragged block is hidden too, leaving a gap where
        // it would land.
        block->setVisible (pos <= getWidth() && ! block->isBeingDragged());
    }
}

// Builds the row as it would be without the dragged block, one place per block and then one per
// free slot. The result is an index into these places and can exceed the number of blocks, so it
// must be clamped before an insertion.
int PlimEffectsChain::findInsertIndex (juce::Point<int> position, const PlimEffectComp* dragged) const
{
    const int W = getSlotWidth(), H = getSlotHeight();
    const int draggedWidth = dragged != nullptr ? dragged->getSlotWidth() : 1;
    juce::Array<juce::Rectangle<int>> places;
    int x = 0;

    for (auto* block : items)
    {
        if (block == dragged)
            continue;

        const int w = W * block->getSlotWidth();
        places.add ({ x, 0, w, H });
        x += w;
    }

    for (; x < W * capacity; x += W)
        places.add ({ x, 0, W, H });

    int i = 0;
    while (i < places.size() && ! places.getReference (i).contains (position))
        ++i;

    if (i == places.size())
        return -1;

    // Step back to a place where the dragged block fits before the row's end.
    while (i >= 0 && W * capacity < W * draggedWidth + places.getReference (i).getX())
        --i;

    return i;
}

//==============================================================================
void PlimEffectsChain::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && device != nullptr && PlimBaseEditor::patchMenuHook)
        PlimBaseEditor::patchMenuHook (device->hasExpressionPedal(), device->isEditBufferOnly());
}

void PlimEffectsChain::paint (juce::Graphics& g)
{
    auto& theme = cmn::getDefaultTheme();
    g.fillAll (theme.windowBackgroundColour);
    g.setColour (theme.findColour (juce::ListBox::backgroundColourId, nullptr));

    for (const auto& cell : cells)
        g.fillRect (cell.getX() + 1, cell.getY(), juce::jmax (0, cell.getWidth() - 2), cell.getHeight());

    // A block of several slots stands on one ground: the gaps between its cells would otherwise show through
    // its transparent lower part as lines across its name.
    for (auto* block : items)
        if (block != nullptr && block->getParentComponent() == this && block->getSlotWidth() > 1)
            g.fillRect (block->getX() + 1, 0, juce::jmax (0, block->getWidth() - 2), getHeight());

    if (dropHighlight && juce::isPositiveAndBelow (highlightedSlot, cells.size()))
    {
        const auto cell = cells.getReference (highlightedSlot).toFloat();
        // The outline is at most half the cell thick, so it still fits a tiny cell.
        const auto thickness = juce::jmin (1.5f, cell.getWidth() / 2.0f, cell.getHeight() / 2.0f);
        g.setColour (juce::Colour (0xFFFF0000));
        g.drawRect (cell, thickness);
    }
}

void PlimEffectsChain::resized()
{
    cells.clearQuick();

    // A row without slots has no cells (and nothing to divide by).
    if (capacity > 0)
    {
        // Whole-pixel cells leave the remainder unused at the right: 500 pixels for 6 slots give
        // cells of 83 and 2 spare pixels.
        const int cellWidth = getWidth() / capacity;
        for (int i = 0; i < capacity; ++i)
            cells.add ({ i * cellWidth, 0, cellWidth, getHeight() });
    }

    layoutItems (false);
    updateAppendButton();
}

//==============================================================================
PlimEffectComp* PlimEffectsChain::getDraggedEffectComp (const SourceDetails& details)
{
    // The source is held weakly and may be gone; the cast then yields null, as it does for a
    // component that is no chain item.
    if (auto* item = dynamic_cast<IEffectsChainItem*> (details.sourceComponent.get()))
        return item->getEffectComponent();

    return nullptr;
}

bool PlimEffectsChain::deleteStrayBlock (PlimEffectComp* block)
{
    auto& stray = strayBlock();

    // Only the addresses are compared, so the block is not touched unless it is the stray one.
    // After a result of true the caller's pointer is dangling.
    if (block == nullptr || stray.get() != block)
        return false;

    stray.reset();
    return true;
}

bool PlimEffectsChain::isInterestedInDragSource (const SourceDetails& details)
{
    return editingActive && details.description.isString() &&
           details.description.toString() == PlimEffectOverlay::dragDescription;
}

// A null result means that nobody gave the block up, and the caller must then leave it alone.
// itemDragMove adds the returned pointer to items but registers the dragged one, so it relies on
// both being the same block.
std::unique_ptr<PlimEffectComp> PlimEffectsChain::takeInBlock (PlimEffectComp* block)
{
    if (block->getEditingMode() == PlimEffectComp::paletteMode)
    {
        if (auto* palette = block->findParentComponentOfClass<PlimEffectsPalette>())
        {
            auto tile = palette->replaceTile (block);

            if (tile != nullptr && tile->getEffectInfo() != nullptr)
                tile->getEffectInfo()->setOn (1);

            return tile;
        }
    }

    auto& stray = strayBlock();
    return stray.get() == block ? std::move (stray) : nullptr;
}

void PlimEffectsChain::clearMarks()
{
    for (auto* block : marked)
        block->setMarkedForReplacement (false);

    marked.clearQuick();
}

void PlimEffectsChain::deleteItem (PlimEffectComp* block)
{
    // Every other reference to the block is dropped before removeObject deletes it.
    if (selected == block)
        selected = nullptr;

    marked.removeAllInstancesOf (block);
    removeItemComponent (block);
    items.removeObject (block, true);
}

// Runs on each pointer move. The row is really rearranged here, not just previewed, so that the
// drop has little left to do.
void PlimEffectsChain::itemDragMove (const SourceDetails& details)
{
    auto* block = getDraggedEffectComp (details);
    if (block == nullptr)
        return;

    const int width = block->getEffectInfo() != nullptr ? block->getSlotWidth() : 1;

    // A block from outside is taken in only while the row is not already over its capacity.
    if (! items.contains (block) && getUsedSlots() <= capacity)
    {
        // A row that is exactly full still accepts the block. With a capacity of 6 and 6 slots
        // used, a 2-slot block brings the total to 8 and leads to the replacement branch below.
        if (auto owned = takeInBlock (block))
        {
            items.add (owned.release());
            addItemComponent (block, -1);
            layoutItems (true);
        }
    }

    const int total = getUsedSlots();
    int insertPosition = -1;

    if (total > capacity)
    {
        int g = findInsertIndex (details.localPosition, block);

        // Outside the places the earlier marks and highlight stay as they were.
        if (g < 0 || g >= capacity)
            return;

        // Keeps the block inside the row: with a capacity of 6 and a width of 2, a position of 5
        // becomes 4.
        if (g + width > capacity)
            g = capacity - width;

        // A block wider than the whole row fits nowhere.
        if (g < 0)
            return;

        if (g != replaceIndex)
        {
            // Marks are set anew only when the target changes, so the animation is not restarted
            // on every move. Starting at g, blocks other than the dragged one are marked until the
            // excess is covered: a total of 8 with a capacity of 6 needs one 2-slot block or two
            // 1-slot blocks.
            clearMarks();
            replaceIndex = g;
            int sum = 0;

            for (int i = g; i < items.size() && sum < total - capacity; ++i)
            {
                auto* item = items.getUnchecked (i);
                if (item == block)
                    continue;

                item->setMarkedForReplacement (true);
                marked.add (item);
                sum += item->getSlotWidth();
            }

            layoutItems (true);
        }

        insertPosition = g;
    }
    else
    {
        moveWithinCapacity (block, details.localPosition.x);
        // Gives -1 when the block was not taken in, and paint then draws no highlight.
        insertPosition = items.indexOf (block);
    }

    if (! dropHighlight)
    {
        dropHighlight = true;
        repaint();
    }

    // Turns the item index into a slot index by adding the extra slots of the blocks before it:
    // behind blocks of 2 and 1 slots, index 2 becomes slot 3.
    int slot = insertPosition;
    for (int i = 0; i < insertPosition && i < items.size(); ++i)
        slot += items.getUnchecked (i)->getSlotWidth() - 1;

    if (slot != highlightedSlot)
    {
        highlightedSlot = slot;
        repaint();
    }
}

void PlimEffectsChain::moveWithinCapacity (PlimEffectComp* block, int pointerX)
{
    // The two edges 10 pixels either side of the pointer are compared with block edges. With a
    // neighbour at 0 to 100 and the block at 100 to 200, a pointer at 90 gives 80 against 100 and
    // the block moves left; at 110 it gives 100 against 80 and stays.
    const int left = pointerX - 10, right = pointerX + 10;

    // Each pass moves the block by one place, so a fast pointer can cross several blocks in one
    // call. The limit on passes stops an endless swap.
    for (int pass = 0; pass < items.size(); ++pass)
    {
        const int current = items.indexOf (block);
        if (current < 0)
            return;

        const auto currentRect = destinationOf (block);
        int newIndex = current;

        if (current > 0)
        {
            auto* prev = items.getUnchecked (current - 1);
            if (prev->isActive() &&
                std::abs (left - destinationOf (prev).getX()) < std::abs (right - currentRect.getRight()))
                newIndex = current - 1;
        }

        int nextIndex = newIndex + 1;
        if (nextIndex == current)
            ++nextIndex;

        if (auto* next = items[nextIndex];
            next != nullptr && next->isActive() &&
            std::abs (right - destinationOf (next).getRight()) < std::abs (left - currentRect.getX()))
            newIndex = nextIndex + 1;

        if (newIndex == current)
            return;

        removeItemComponent (block);
        items.remove (current, false);
        // newIndex counts with the block still in the row. Moving right from 1 past the block at 2
        // gives 3, which becomes 2 once the block has been taken out.
        const int insertAt = juce::jlimit (0, items.size(), newIndex > current ? newIndex - 1 : newIndex);
        items.insert (insertAt, block);
        addItemComponent (block, insertAt);
        layoutItems (true);
    }
}

void PlimEffectsChain::itemDragExit (const SourceDetails& details)
{
    auto* block = getDraggedEffectComp (details);

    if (block != nullptr && block->getParentComponent() == this && items.contains (block))
    {
        removeItemComponent (block);
        items.removeObject (block, false);
        // Ownership passes from items to the stray slot, so the block survives outside the row.
        // Its toggle state is left alone, and restoreSelection tests it.
        strayBlock().reset (block);

        if (selected == block)
            selected = nullptr;

        clearMarks();
        replaceIndex = -1;
        layoutItems (true);
    }

    if (dropHighlight)
    {
        dropHighlight = false;
        repaint();
    }
}

void PlimEffectsChain::itemDropped (const SourceDetails& details)
{
    auto* block = getDraggedEffectComp (details);

    if (block != nullptr)
        block->setState (juce::Button::buttonNormal);

    if (block != nullptr && replaceIndex >= 0 && replaceIndex < capacity)
    {
        // A copy is needed because clearMarks empties the list, and it must run while the marked
        // blocks still exist.
        const auto doomed = marked;
        clearMarks();

        for (auto* item : doomed)
            if (item != block && items.contains (item))
                deleteItem (item);

        if (items.contains (block))
        {
            // The block grows into its place from the drop point.
            const auto position = details.localPosition;
            removeItemComponent (block);
            items.removeObject (block, false);
            // Computed after the deletions and the block's own removal, so an index beyond the
            // shortened row becomes an append.
            const int at = juce::jmin (replaceIndex, items.size());
            items.insert (at, block);
            addItemComponent (block, at);
            block->setBounds (position.x, position.y, 1, 1);
        }

        replaceIndex = -1;
    }

    // Runs after a plain move too, so the dropped block slides into its place.
    layoutItems (true);

    if (dropHighlight)
    {
        dropHighlight = false;
        repaint();
    }
}

void PlimEffectsChain::buttonClicked (juce::Button* button)
{
    if (button == &appendButton)
        postCommand (appendEffectCommand);
}

void PlimEffectsChain::buttonStateChanged (juce::Button* button)
{
    auto* block = dynamic_cast<PlimEffectComp*> (button);

    // Buttons also report hovering and pressing here. Only a block of this chain that is toggled
    // on and not yet selected counts, so the listeners hear of each selection once.
    if (block != nullptr && block->getToggleState() && block != selected.getComponent() && items.contains (block))
    {
        selected = block;
        notifySelectedEffectChanged();
    }
}
