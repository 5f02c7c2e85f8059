/*
 * Plays drags, clicks and star presses through a scene with a chain, an effects list and an
 * emulated pedal, then checks the chain, the palette and the stored ranks. A typical test fills
 * the chain, brings a palette tile into view, clears the counters and moves the pointer. Hovering
 * only marks blocks for replacement; the release makes the change final. Much of the work is
 * posted or timed, so the message loop has to run before results are read. Pointers to tiles and
 * blocks need care, because a drop or a palette rebuild can delete them.
 */
#include "EffectsScene.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/shared/PlimHashUtils.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/PlimEffectOverlay.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
class EffectDrag : public ::testing::Test
{
protected:
    // The makers are static settings of the factories, so each test installs them and TearDown()
    // takes them away again.
    void SetUp() override
    {
        ZxNEffect::installMaker();
        ZoomEffect::installMaker();
    }

    void TearDown() override
    {
        // Work that is still posted runs here, while the makers and the application object exist.
        kz::test::pump (300);
        ZxNEffectFactory::setEffectCompMaker (nullptr);
        zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
    }

    // Built first and destroyed last, so the application and the theme live entirely within it.
    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;
    kz::test::ScopedTheme theme;
};

/** The rank the factory's ranks file holds for an effect; 0 when it holds none. */
int storedRank (PlimEffectFactory& factory, int id)
{
    const auto xml = juce::parseXML (factory.getRanksFile());
    // A file that is missing or cannot be parsed gives the same 0 as an effect without an entry.
    if (xml == nullptr)
        return 0;
    // Ids are compared as text, so the id must go through the same 64-bit hexadecimal formatting
    // as the file's entries.
    for (auto* entry : xml->getChildIterator())
        if (entry->getStringAttribute ("uid") == PlimHashUtils::toHexString ((juce::int64)id))
            return entry->getIntAttribute ("value");
    return 0;
}

// One parameter of the pedal tests. It holds a function rather than a pedal, so the pedal is made
// inside the running test, after SetUp(), and not when the tests are registered.
struct PedalKind
{
    const char* name;
    std::unique_ptr<EmulatedPedal> (*make)();
};

class EffectDragOnPedals : public EffectDrag, public ::testing::WithParamInterface<PedalKind>
{
};
} // namespace

TEST_P (EffectDragOnPedals, APaletteEffectDroppedWhereThereIsRoomIsInsertedUnderThePointerAndSelected)
{
    auto pedal = GetParam().make();
    ASSERT_NE (pedal, nullptr);
    // Two effects fill the chain and the third is the one dragged, so the test stops here if the
    // pedal offers fewer.
    const auto ones = effectsOfWidth (*pedal->factory(), 1, 3);
    ASSERT_EQ (ones.size(), 3);

    EffectsScene scene (*pedal);
    scene.fill ({ ones[0], ones[1] });
    scene.chainComp.selectItem (0);
    // The palette has to show the effect's category before tileOf() can find its tile.
    scene.showCategoryOf (ones[2]);
    auto* tile = scene.tileOf (ones[2]);
    ASSERT_NE (tile, nullptr);
    const int tiles = scene.list.getPalette()->getNumTiles();
    // Filling the chain and selecting may already have been counted, so both records are emptied
    // to leave only what the drag causes.
    scene.counter.changed = 0;
    app.takeCommands();

    // Aims 30 pixels to the left of the point for cell 1. The tile goes in at index 1 and the
    // block that was there moves on to index 2.
    scene.drag (scene.centreOf (*tile),
                scene.centreOf (scene.chainComp) + scene.cellOffset (1) - juce::Point<int> (30, 0));
    kz::test::pump (300);

    ASSERT_EQ (scene.chainComp.getNumItems(), 3);
    auto* dropped = scene.chainComp.getItem (1);
    EXPECT_EQ (dropped, tile) << "the tile itself moved into the chain";
    EXPECT_EQ (dropped->getEffectId(), ones[2]);
    EXPECT_EQ (dropped->getEditingMode(), PlimEffectComp::chainMode);
    EXPECT_EQ (dropped->getEffectInfo()->getOn(), 1);
    EXPECT_TRUE (dropped->isVisible());
    EXPECT_EQ (scene.chainComp.getSelectedIndex(), 1);
    EXPECT_EQ (scene.chainComp.getSelectedBlock(), dropped);
    EXPECT_EQ (scene.counter.changed, 1);
    EXPECT_EQ (scene.list.getPalette()->getNumTiles(), tiles) << "the palette got a new tile in its place";
    EXPECT_NE (scene.tileOf (ones[2]), nullptr);
    EXPECT_FALSE (scene.chainComp.isDropHighlighted());

    // takeCommands() also empties the list, so the result is kept for both checks. Order and
    // further commands are not tested.
    const auto commands = app.takeCommands();
    EXPECT_TRUE (commands.contains (10101));
    EXPECT_TRUE (commands.contains (10102));
    EXPECT_EQ (scene.collapses, 1) << "starting a palette drag frees the chain";
}

TEST_P (EffectDragOnPedals, AChainBlockDraggedOutIsRemovedAndTheBlockAtItsIndexSelected)
{
    auto pedal = GetParam().make();
    ASSERT_NE (pedal, nullptr);
    const auto ones = effectsOfWidth (*pedal->factory(), 1, 3);
    EffectsScene scene (*pedal);
    scene.fill (ones);
    scene.chainComp.selectItem (1);
    scene.counter.changed = 0;
    // The count includes the palette's tiles, so only the difference of one after the drop has a
    // meaning.
    const int living = PlimEffectComp::getNumLivingBlocks();
    // The drop deletes this block, so the pointer must not be used once the drag is over.
    auto* leaving = scene.chainComp.getItem (1);

    // Keeps the x position and moves only down, to a point outside the chain.
    scene.drag (scene.centreOf (*leaving), { scene.centreOf (*leaving).x, 400 });
    kz::test::pump (300);

    ASSERT_EQ (scene.chainComp.getNumItems(), 2);
    EXPECT_EQ (scene.chainComp.getItem (0)->getEffectId(), ones[0]);
    EXPECT_EQ (scene.chainComp.getItem (1)->getEffectId(), ones[2]);
    // The index stays 1 but now names another block: the third effect has moved up from index 2.
    EXPECT_EQ (scene.chainComp.getSelectedIndex(), 1);
    EXPECT_EQ (scene.chainComp.getSelectedBlock(), scene.chainComp.getItem (1));
    EXPECT_EQ (scene.counter.changed, 1);
    EXPECT_EQ (PlimEffectComp::getNumLivingBlocks(), living - 1) << "the block left the chain and was deleted";
    EXPECT_FALSE (scene.chainComp.isDropHighlighted());
}

// The last argument turns the pedal's name into the end of the test's name, so names must be
// unique and hold only characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P (Pedals, EffectDragOnPedals,
                          ::testing::Values (PedalKind{ "G3n", &EmulatedPedal::g3n },
                                             PedalKind{ "MS50G", &EmulatedPedal::ms50g }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EffectDrag, ATwoSlotEffectOverAFullChainMarksTheBlocksItWouldReplaceAndReplacesThemOnDrop)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    EffectsScene scene (*pedal);
    // The capacity comes from the chain rather than a fixed number. At least 3 cells are needed,
    // so that cells 1 and 2 can be replaced while the block in cell 0 stays.
    const int capacity = scene.chainComp.getCapacity();
    ASSERT_GE (capacity, 3);
    const auto ones = effectsOfWidth (*pedal->factory(), 1, capacity);
    const auto twos = effectsOfWidth (*pedal->factory(), 2, 1);
    ASSERT_EQ (ones.size(), capacity);
    ASSERT_EQ (twos.size(), 1);

    scene.fill (ones);
    scene.chainComp.selectItem (2); // among the blocks the drop replaces
    scene.showCategoryOf (twos[0]);
    auto* tile = scene.tileOf (twos[0]);
    ASSERT_NE (tile, nullptr);
    scene.counter.changed = 0;

    // Hover over cell 1: the blocks in cells 1 and 2 are marked and slide out below the row.
    const auto over = scene.centreOf (scene.chainComp) + scene.cellOffset (1);
    // The last argument keeps the button down, so the hover state can be examined before release()
    // drops the tile.
    scene.drag (scene.centreOf (*tile), over, false);
    // Brings the sliding blocks to their final places; without it the positions below could be
    // read halfway.
    scene.finishLayout();

    EXPECT_EQ (scene.chainComp.getReplaceIndex(), 1);
    EXPECT_TRUE (scene.chainComp.isDropHighlighted());
    for (int i = 0; i < capacity; ++i)
    {
        auto* item = scene.chainComp.getItem (i);
        // While hovering, the tile can be an item of the chain itself and shift the indices of the
        // others. It is skipped, and the rest are recognised by effect id instead of position.
        if (item == tile)
            continue;
        const bool expected = item->getEffectId() == ones[1] || item->getEffectId() == ones[2];
        EXPECT_EQ (item->isMarkedForReplacement(), expected) << i;
        // A marked block lies directly below the row, at a y equal to the chain's height; the
        // others stay at 0.
        EXPECT_EQ (item->getY(), expected ? scene.chainComp.getHeight() : 0) << i;
    }

    scene.release (over);
    kz::test::pump (300);

    // Two blocks leave and one arrives: capacity - 2 + 1 blocks. The slots still add up to the
    // full capacity, because the new block takes two.
    ASSERT_EQ (scene.chainComp.getNumItems(), capacity - 1);
    EXPECT_EQ (scene.chainComp.getItem (1), tile);
    EXPECT_EQ (scene.chainComp.getUsedSlots(), capacity);
    EXPECT_EQ (scene.chainComp.getSelectedBlock(), tile) << "the dropped block replaces the deleted selection";
    EXPECT_EQ (scene.chainComp.getSelectedIndex(), 1);
    EXPECT_EQ (scene.counter.changed, 1);
    for (int i = 0; i < scene.chainComp.getNumItems(); ++i)
        EXPECT_FALSE (scene.chainComp.getItem (i)->isMarkedForReplacement());
}

TEST_F (EffectDrag, LeavingTheChainBringsTheMarkedBlocksBack)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    EffectsScene scene (*pedal);
    const int capacity = scene.chainComp.getCapacity();
    // One more than fits: the first ones fill the row and the last is dragged over it.
    const auto ones = effectsOfWidth (*pedal->factory(), 1, capacity + 1);
    ASSERT_EQ (ones.size(), capacity + 1);
    scene.fill (juce::Array<int> (ones.begin(), capacity));
    scene.showCategoryOf (ones[capacity]);
    auto* tile = scene.tileOf (ones[capacity]);
    ASSERT_NE (tile, nullptr);
    scene.counter.changed = 0;

    // Over the last cell of a full row, then away below the row, then released there.
    const auto last = scene.centreOf (scene.chainComp) + scene.cellOffset (capacity - 1);
    scene.drag (scene.centreOf (*tile), last, false);
    scene.finishLayout();
    EXPECT_EQ (scene.chainComp.getReplaceIndex(), capacity - 1);
    EXPECT_TRUE (scene.chainComp.getItem (capacity - 1)->isMarkedForReplacement());

    // The button is still down, so this tests leaving the chain and not a drop. The tile is no
    // longer counted as an item, and a replace index of -1 means that nothing would be replaced.
    scene.dragTo ({ last.x, 500 });
    scene.finishLayout();
    EXPECT_EQ (scene.chainComp.getNumItems(), capacity);
    EXPECT_EQ (scene.chainComp.getReplaceIndex(), -1);
    for (int i = 0; i < capacity; ++i)
    {
        EXPECT_FALSE (scene.chainComp.getItem (i)->isMarkedForReplacement());
        EXPECT_EQ (scene.chainComp.getItem (i)->getY(), 0) << "back in the row";
    }

    scene.release ({ last.x, 500 });
    kz::test::pump (250);
    EXPECT_EQ (scene.chainComp.getNumItems(), capacity);
    // Hovering and leaving must not count as a change, although blocks were marked and moved on
    // the way.
    EXPECT_EQ (scene.counter.changed, 0);
}

TEST_F (EffectDrag, DragsStartOnlyPastTheirThresholds)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    EffectsScene scene (*pedal);
    const auto ones = effectsOfWidth (*pedal->factory(), 1, 2);
    scene.fill (ones);
    // Gives each cell a width of 100 pixels, so the block's width is known when the threshold is
    // tested.
    scene.chainComp.setSize (100 * scene.chainComp.getCapacity(), 100);
    scene.showCategoryOf (ones[0]);
    app.takeCommands();

    // A palette tile dragged straight down never starts a drag.
    auto* tile = scene.tileOf (ones[0]);
    ASSERT_NE (tile, nullptr);
    const auto start = scene.centreOf (*tile);
    scene.drag (start, start + juce::Point<int> (0, 10), false, 5);
    EXPECT_FALSE (tile->getOverlay()->isDragging());
    scene.release (start + juce::Point<int> (0, 10));
    kz::test::pump (50);
    EXPECT_TRUE (app.takeCommands().isEmpty());

    // A chain block 100 pixels wide: 12 pixels across is not enough, 13 is.
    auto* block = scene.chainComp.getItem (0);
    ASSERT_EQ (block->getWidth(), 100);
    const auto from = scene.centreOf (*block);
    // Uses press() and dragTo() so that one press can be checked on both sides of the threshold.
    // The second move adds only 1 pixel to the first, so the distance must be measured from the
    // press and not from the previous position.
    scene.press (from);
    scene.dragTo (from + juce::Point<int> (12, 0));
    EXPECT_FALSE (block->getOverlay()->isDragging());
    scene.dragTo (from + juce::Point<int> (13, 0));
    EXPECT_TRUE (block->getOverlay()->isDragging());
    EXPECT_FALSE (block->isVisible()) << "the drag image stands for it";
    // Released over its own chain, the block returns to the row: it is shown again and both blocks
    // remain.
    scene.release (from + juce::Point<int> (13, 0));
    kz::test::pump (300);
    EXPECT_TRUE (block->isVisible());
    EXPECT_EQ (scene.chainComp.getNumItems(), 2);
}

TEST_F (EffectDrag, ClicksOnTheMarkSwitchAndRightClicksOpenTheEffectMenu)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    EffectsScene scene (*pedal);
    const auto ones = effectsOfWidth (*pedal->factory(), 1, 2);
    scene.fill (ones);
    // Selects the other block, so a click on the first block's mark that also selected it would
    // show up as index 0.
    scene.chainComp.selectItem (1);
    kz::test::pump (50);
    scene.createComponentSnapshot (scene.getLocalBounds()); // lays the marks out
    scene.counter.changed = 0;

    auto* block = scene.chainComp.getItem (0);
    const auto wasOn = block->getEffectInfo()->getOn();
    // The mark area is in the block's coordinates, while click() takes a point of the scene.
    const auto mark = scene.getLocalPoint (block, block->getMarkArea().getCentre());
    scene.click (mark);
    kz::test::pump (50);
    EXPECT_NE (block->getEffectInfo()->getOn(), wasOn);
    EXPECT_EQ (scene.counter.changed, 1);
    EXPECT_EQ (scene.chainComp.getSelectedIndex(), 1) << "the mark does not select";

    // Right click: the effect menu of the block's effect, from a posted call.
    auto* overlay = block->getOverlay();
    overlay->mouseDown (
        mouseAt (*overlay, { 20.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier, { 20.0f, 20.0f }));
    // Nothing is shown until the loop runs, because the menu request is only posted by the click.
    EXPECT_TRUE (scene.menusShown.empty());
    kz::test::pump (50);
    ASSERT_EQ (scene.menusShown.size(), 1u);
    EXPECT_EQ (scene.menusShown[0], block->getEffectInfo());
}

TEST_F (EffectDrag, TheFavouriteStarRebuildsThePaletteWithTheTileAmongTheFirst)
{
    auto pedal = EmulatedPedal::g3n();
    ASSERT_NE (pedal, nullptr);
    EffectsScene scene (*pedal);
    auto factory = pedal->factory();

    // The second tile of a category with several effects (the first may be a favourite already).
    int group = 0;
    for (const auto& g : factory->getGroups())
    {
        juce::Array<int> ids;
        factory->getSortedEffectIds (g->id, ids);
        // Group 0 is passed over, which lets the value 0 stand for "no group found" in the
        // assertion after the loop.
        if (g->id != 0 && ids.size() >= 4)
        {
            group = g->id;
            break;
        }
    }
    ASSERT_NE (group, 0);
    // The synchronous notification makes the list show the new category before getPalette() is
    // read in the next statement.
    scene.list.getCategoryBox().setSelectedId (group, juce::sendNotificationSync);
    // Watched through a safe pointer: a rebuilt palette may be allocated where the old one was.
    juce::Component::SafePointer<PlimEffectsPalette> palette (scene.list.getPalette());
    auto* tile = palette->getTile (1);
    const int id = tile->getEffectId();
    ASSERT_EQ (factory->getRank (id), 0);

    auto& star = tile->getOverlay()->getFavouriteButton();
    ASSERT_TRUE (star.isShowing());
    // The star's click as its button reports it (the pointer is shared with other tests' windows).
    tile->getOverlay()->buttonClicked (&star);
    // The star belongs to a tile of this palette, so rebuilding at once would delete the button
    // during its own click.
    EXPECT_NE (palette.getComponent(), nullptr) << "the rebuild waits until the click has returned";
    kz::test::pump (100);

    EXPECT_EQ (factory->getRank (id), 1);
    EXPECT_EQ (palette.getComponent(), nullptr) << "the old palette and its tiles are gone";
    juce::Component::SafePointer<PlimEffectsPalette> rebuilt (scene.list.getPalette());
    ASSERT_NE (rebuilt.getComponent(), nullptr);
    juce::Array<int> expected;
    factory->getSortedEffectIds (group, expected);
    EXPECT_EQ (rebuilt->getTile (0)->getEffectId(), expected[0]);
    // The position may be 0 or 1, since another favourite can already hold the first place.
    EXPECT_LT (expected.indexOf (id), 2) << "a favourite comes among the first of its category";
    EXPECT_EQ (storedRank (*factory, id), 1) << "the ranks file was rewritten";

    // Unmarking: a rank above 0 goes to 0 and the tile returns among the effects of rank 0.
    factory->getEffectInfo (id)->setRank (3);
    // The effect's rank is already 3 at this point, so setting 3 again is no change and the
    // palette survives.
    scene.list.setEffectRank (id, 3); // unchanged: nothing rebuilt
    EXPECT_NE (rebuilt.getComponent(), nullptr);
    // The rank was set directly on the effect, so the tiles have to read it again before the star
    // is clicked.
    for (int i = 0; i < rebuilt->getNumTiles(); ++i)
        rebuilt->getTile (i)->refreshOverlay();
    // The tile is looked up anew because the one used earlier went away with the old palette.
    PlimEffectComp* favourite = nullptr;
    for (int i = 0; i < rebuilt->getNumTiles(); ++i)
        if (rebuilt->getTile (i)->getEffectId() == id)
            favourite = rebuilt->getTile (i);
    ASSERT_NE (favourite, nullptr);
    // One click takes the rank from 3 straight to 0, not down to 2.
    favourite->getOverlay()->buttonClicked (&favourite->getOverlay()->getFavouriteButton());
    kz::test::pump (100);
    EXPECT_EQ (factory->getRank (id), 0);
    EXPECT_EQ (storedRank (*factory, id), 0) << "only ranks above 0 are written";
    juce::Array<int> after;
    factory->getSortedEffectIds (group, after);
    // Tiles stand in the order of the factory's sorted ids, so the id's index in that list is also
    // the index of its tile.
    EXPECT_EQ (scene.list.getPalette()->getTile (after.indexOf (id))->getEffectId(), id);
}
