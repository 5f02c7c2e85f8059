/*
 * Tests the effects chain as a component of its own: how it places blocks and the append button,
 * where a dragged block may go, and how selection and switching behave. ChainSetup supplies a fake
 * device of a chosen capacity, a chain filled with blocks and a listener that counts
 * notifications. The drag tests call the chain's drop-target methods directly, without a mouse.
 * Cells are 100 pixels wide here, while the chain is 80 high, and the expected positions follow
 * from these two numbers.
 */
#include "EffectBlocksSupport.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimEffectOverlay.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A chain of a given capacity, 100 pixels per slot, holding blocks of the given widths. */
struct ChainSetup
{
    // Fills the chain before the listener is added, so that the counters start at 0 and not with
    // the notifications of the setup. Ids run from 0x101 and names from "Fx1". The chain takes
    // over the blocks it is given.
    ChainSetup (int capacity, std::initializer_list<int> widths, bool editing = true)
        : device (capacity),
          chain (&device)
    {
        int id = 0x100;
        for (auto w : widths)
        {
            ++id;
            chain.appendItem (new PlimEffectComp (makeEffect (id, "Fx" + juce::String (id - 0x100), w)));
        }

        if (editing)
            chain.setEditingActive();

        // A capacity of 0 still gets a width of 100, so the chain has an area to paint and to be
        // hit in.
        chain.setSize (100 * juce::jmax (1, capacity), 80);
        chain.addListener (&counter);
    }

    juce::DragAndDropTarget::SourceDetails dragOf (PlimEffectComp* block, juce::Point<int> at,
                                                   const juce::String& description = "_EffectItem_")
    {
        return { description, block, at };
    }

    StandardTheme theme;
    ChainDevice device;
    PlimEffectsChain chain;
    ChainCounter counter;
};
} // namespace

TEST (EffectsChain, AppendButtonSitsInTheFirstFreeCellOrHidesWhenTheRowIsFull)
{
    struct Case
    {
        int capacity;
        std::initializer_list<int> widths;
        int cell; // -1: hidden
    };

    // Widths 1, 2 and 1 use four slots, so cell 4 is the first free one. Widths 2, 2 and 1 fill
    // all five, and three times 2 asks for six, more than there are; both hide the button, as does
    // a capacity of 0.
    for (const auto& c : { Case{ 5, { 1, 2, 1 }, 4 }, Case{ 5, { 2, 2, 1 }, -1 }, Case{ 5, {}, 0 },
                           Case{ 5, { 2, 2, 2 }, -1 }, Case{ 0, {}, -1 }, Case{ 0, { 1 }, -1 } })
    {
        ChainSetup s (c.capacity, c.widths);
        auto& button = s.chain.getAppendButton();
        EXPECT_EQ (button.isVisible(), c.cell >= 0) << c.capacity << " " << c.widths.size();

        if (c.cell >= 0)
        {
            EXPECT_EQ (button.getBounds().getCentre(), s.chain.getCell (c.cell).getCentre());
            EXPECT_LE (button.getWidth(), 100);
        }
    }
}

TEST (EffectsChain, ARowWithoutSlotsOrWithTooWideBlocksNeitherDividesByZeroNorIndexesOutside)
{
    ChainSetup empty (0, { 1, 2 });
    // With no slots to divide the width by, the slot width falls back to the depth.
    EXPECT_EQ (empty.chain.getSlotWidth(), empty.chain.getDepth());
    EXPECT_EQ (empty.chain.findInsertIndex ({ 10, 10 }, nullptr), -1);
    // The picture itself is not checked; painting a row without slots just has to get through.
    empty.chain.createComponentSnapshot (empty.chain.getLocalBounds());

    // Blocks wider than the row: a move over it changes nothing and marks nothing.
    ChainSetup narrow (1, { 2 });
    auto* wide = narrow.chain.getItem (0);
    narrow.chain.itemDragMove (narrow.dragOf (wide, { 50, 40 }));
    EXPECT_EQ (narrow.chain.getReplaceIndex(), -1);
    EXPECT_EQ (narrow.chain.getNumItems(), 1);
}

TEST (EffectsChain, InsertIndexStepsBackUntilTheBlockFits)
{
    ChainSetup s (5, { 1, 1, 1 });
    auto wide = std::make_unique<PlimEffectComp> (makeEffect (0x200, "Wide", 2));

    struct Case
    {
        int x, index;
    };
    // The block needs two of the five slots. At x = 350 it takes slots 3 and 4; at 450 it would
    // need slots 4 and 5, so the index steps back to 3. At 550 the point is past the row's 500
    // pixels, which gives -1.
    for (const auto& c : { Case{ 50, 0 }, Case{ 250, 2 }, Case{ 350, 3 }, Case{ 450, 3 }, Case{ 550, -1 } })
        EXPECT_EQ (s.chain.findInsertIndex ({ c.x, 40 }, wide.get()), c.index) << c.x;
}

TEST (EffectsChain, OnlyTheExactDescriptionIsAcceptedAndOnlyWhileEditing)
{
    ChainSetup s (5, { 1 });
    auto* block = s.chain.getItem (0);
    EXPECT_TRUE (s.chain.isInterestedInDragSource (s.dragOf (block, {})));
    EXPECT_FALSE (s.chain.isInterestedInDragSource (s.dragOf (block, {}, "_effectitem_")));
    EXPECT_FALSE (s.chain.isInterestedInDragSource (s.dragOf (block, {}, "_EFFECTITEM_")));
    EXPECT_FALSE (s.chain.isInterestedInDragSource (s.dragOf (block, {}, "")));

    ChainSetup idle (5, { 1 }, false);
    EXPECT_FALSE (idle.chain.isInterestedInDragSource (idle.dragOf (idle.chain.getItem (0), {})));
    EXPECT_EQ (idle.chain.getItem (0)->getOverlay(), nullptr) << "no overlay while editing is off";
    EXPECT_NE (s.chain.getItem (0)->getOverlay(), nullptr);
}

TEST (EffectsChain, BlocksArePlacedSideBySideInSlotUnits)
{
    ChainSetup s (5, { 1, 2, 1 });
    // A block is 80 pixels wide for each slot, the height of the chain and not the 100 of a cell,
    // so the blocks stand closer together than the cells behind them.
    EXPECT_EQ (s.chain.getItem (0)->getBounds(), juce::Rectangle<int> (0, 0, 80, 80));
    EXPECT_EQ (s.chain.getItem (1)->getBounds(), juce::Rectangle<int> (80, 0, 160, 80));
    EXPECT_EQ (s.chain.getItem (2)->getBounds(), juce::Rectangle<int> (240, 0, 80, 80));
    EXPECT_EQ (s.chain.getUsedSlots(), 4);
}

TEST (EffectsChain, AWideBlockStandsOnOneGroundWithoutTheGapsBetweenItsCells)
{
    ChainSetup s (5, { 1, 2, 1 });
    ASSERT_EQ (s.chain.getItem (1)->getX(), 80);
    ASSERT_EQ (s.chain.getItem (1)->getRight(), 240);
    const auto image = s.chain.createComponentSnapshot (s.chain.getLocalBounds());
    auto& theme = cmn::getDefaultTheme();
    const auto ground = theme.findColour (juce::ListBox::backgroundColourId, nullptr);
    // If both colours were equal, the pixel checks below could not tell a gap from the ground.
    ASSERT_NE (ground, theme.windowBackgroundColour);

    // The gaps at the cell edges 100 and 200 lie under the two-slot block, low in its name row where the block
    // itself paints nothing; the gap at 400 lies between two empty cells.
    for (int x : { 99, 100, 199, 200 })
        EXPECT_EQ (image.getPixelAt (x, 78), ground) << x;
    EXPECT_EQ (image.getPixelAt (400, 78), theme.windowBackgroundColour);
}

TEST (EffectsChain, SelectingSwitchingAndRestoringTheSelection)
{
    ChainSetup s (5, { 1, 1, 1 });
    s.chain.selectItem (1);
    EXPECT_EQ (s.chain.getSelectedIndex(), 1);
    EXPECT_EQ (s.chain.getSelectedBlock(), s.chain.getItem (1));
    EXPECT_EQ (s.counter.selections, 1);

    s.chain.selectItem (2);
    EXPECT_FALSE (s.chain.getItem (1)->getToggleState()) << "one radio group";
    EXPECT_EQ (s.counter.selections, 2);

    // Switching an effect flips its on value and tells the listeners once.
    auto* first = s.chain.getItem (0);
    s.chain.toggleEffectOnOff (first);
    EXPECT_EQ (first->getEffectInfo()->getOn(), 0);
    EXPECT_EQ (s.counter.changed, 1);
    EXPECT_EQ (s.chain.getSelectedIndex(), 2) << "switching does not select";

    s.chain.clearItems();
    EXPECT_EQ (s.chain.getNumItems(), 0);
    EXPECT_EQ (s.chain.getSelectedBlock(), nullptr) << "the selected block died with the others";
}

TEST (EffectsChain, TheRhythmOnAPedalThatPlaysItOpensItsPopupInsteadOfSwitching)
{
    CommandRecordingApplication app;
    ChainSetup s (5, {});
    s.device.rhythm = true;
    // The last argument is the on value, so the rhythm starts switched off.
    auto rhythm = makeEffect (0x1E000010, "Rhythm", 1, 0);
    s.chain.appendItem (new PlimEffectComp (rhythm));
    EXPECT_EQ (s.chain.findRhythmItem(), s.chain.getItem (0));

    s.chain.toggleEffectOnOff (s.chain.getItem (0));
    // The command arrives through the message queue, so it has to be let through before it is
    // read.
    kz::test::pump (20);
    EXPECT_EQ (app.takeCommands(), juce::Array<int> ({ PlimEffectsChain::showDrumsPopupCommand }));
    EXPECT_EQ (rhythm->getOn(), 0);
    EXPECT_EQ (s.counter.changed, 0);

    // Same block and same id: the device alone decides between popup and switching.
    s.device.rhythm = false;
    s.chain.toggleEffectOnOff (s.chain.getItem (0));
    EXPECT_EQ (rhythm->getOn(), 1);
    EXPECT_EQ (s.counter.changed, 1);
}

TEST (EffectsChain, ReservedIdsAreNotSelectable)
{
    ChainSetup s (5, {});
    s.chain.appendItem (new PlimEffectComp (makeEffect ((int)0xFFFFFFFEu, "Reserved")));
    s.chain.appendItem (new PlimEffectComp (makeEffect (0x10, "Comp")));
    // Radio group 0 means no group, so a click on this block cannot take the selection from
    // another.
    EXPECT_EQ (s.chain.getItem (0)->getRadioGroupId(), 0);
    EXPECT_FALSE (s.chain.getItem (0)->getClickingTogglesState());
    EXPECT_EQ (s.chain.getItem (1)->getRadioGroupId(), PlimEffectsChain::radioGroupId);
}

TEST (EffectsChain, ABlockDraggedOutLeavesTheRowAndTheSelectionMovesToItsIndex)
{
    struct Case
    {
        int selected, leaving, expected;
    };

    // Three blocks become two. In the first case index 2 no longer exists, so the selection goes
    // to the last block, 1. In the second and third the block that moved up into the free index is
    // selected. In the last an unselected block leaves and the selection stays at 0.
    for (const auto& c : { Case{ 2, 2, 1 }, Case{ 0, 0, 0 }, Case{ 1, 1, 1 }, Case{ 0, 2, 0 } })
    {
        ChainSetup s (5, { 1, 1, 1 });
        s.chain.selectItem (c.selected);
        auto* leaving = s.chain.getItem (c.leaving);

        // Leaving the row takes the block out of it; it waits for the end of the drag, owned apart.
        s.chain.itemDragExit (s.dragOf (leaving, { -10, -10 }));
        EXPECT_EQ (s.chain.getNumItems(), 2);
        EXPECT_EQ (leaving->getParentComponent(), nullptr);
        // Cleared so that the next check counts what restoreSelection reports, and not the exit
        // before it.
        s.counter.changed = 0;

        s.chain.restoreSelection (leaving, c.leaving);
        EXPECT_EQ (s.counter.changed, 1);
        EXPECT_EQ (s.chain.getSelectedIndex(), c.expected) << c.selected << " " << c.leaving;
        EXPECT_EQ (s.chain.getSelectedBlock(), s.chain.getItem (c.expected));
        // The first call deletes the block. The second passes a pointer that is no longer valid,
        // so it has to be answered without looking into the object.
        EXPECT_TRUE (PlimEffectsChain::deleteStrayBlock (leaving));
        EXPECT_FALSE (PlimEffectsChain::deleteStrayBlock (leaving)) << "deleted once only";
    }
}
