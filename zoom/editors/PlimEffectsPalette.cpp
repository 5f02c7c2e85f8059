/*
 * Builds draggable tiles for the effects of one category and stacks them in a viewport. The tiles
 * array owns them while the viewport's content component shows them as children, so adding and
 * removing must keep both in step. A tile is made from its own copy of the effect, so replaceTile
 * can hand one out and put a fresh one in its place. Positions and the scrolling height are set in
 * resized.
 */
#include "zoom/editors/PlimEffectsPalette.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectsHost.h"

PlimEffectsPalette::PlimEffectsPalette (std::shared_ptr<PlimEffectFactory> effectFactory, int category)
    : factory (std::move (effectFactory)),
      categoryId (category)
{
    viewport.setViewedComponent (new juce::Component(), true);
    // The tiles are dragged with the mouse and the list is scrolled with it: the keyboard has nothing to do
    // here, and a Tab stop on the viewport would show nothing.
    viewport.setWantsKeyboardFocus (false);

    if (factory != nullptr)
    {
        juce::Array<int> ids;
        factory->getSortedEffectIds (categoryId, ids);

        for (auto id : ids)
            addTile (id, -1);
    }

    addAndMakeVisible (viewport);
}

PlimEffectsPalette::~PlimEffectsPalette()
{
    // The tiles are children of the viewed component, which the viewport deletes: take them out first.
    if (auto* content = viewport.getViewedComponent())
        content->removeAllChildren();

    tiles.clear();
}

void PlimEffectsPalette::addTile (int effectId, int index)
{
    if (factory == nullptr)
        return;

    const auto& prototype = factory->getEffectInfo (effectId);
    if (prototype == nullptr)
        return;

    // The catalogue entry is shared, so the tile gets a clone; resetting or editing its parameters
    // leaves the entry alone.
    auto copy = prototype->clone();
    copy->resetParamsToDefaults();
    auto* tile = factory->createEffectComp (copy);

    if (tile == nullptr)
        return;

    // The array takes ownership here. The same index is used for the child below, and -1 appends
    // in both.
    tiles.insert (index, tile);
    viewport.getViewedComponent()->addChildComponent (tile, index);
    tile->setVisible (true);
    tile->setEditingMode (PlimEffectComp::paletteMode);
}

std::unique_ptr<PlimEffectComp> PlimEffectsPalette::replaceTile (PlimEffectComp* tile)
{
    const int index = tiles.indexOf (tile);
    if (index < 0)
        return nullptr;

    // Passing false keeps the tile alive, and the unique_ptr takes it over. It stays a child of
    // the viewed component until the caller moves or deletes it.
    tiles.removeObject (tile, false);
    std::unique_ptr<PlimEffectComp> taken (tile);
    addTile (tile->getEffectId(), index);
    resized();
    return taken;
}

void PlimEffectsPalette::resized()
{
    viewport.setBounds (1, 1, getWidth() - 2, getHeight() - 2);

    // With a viewport 300 wide and a scroll bar of 8, e is 284 and f is 227, so tiles sit at x 36.
    // Two tiles land at y 8 and 243, and the content becomes 478 high.
    const int e = viewport.getWidth() - viewport.getScrollBarThickness() - 8;
    const int f = e * 4 / 5;
    const int layout = PlimEffectComp::getBlockLayoutOf (factory.get());
    int y = 8, lastY = -1;

    for (auto* tile : tiles)
    {
        tile->setLayoutMode (layout);

        int minimum = 0, maximum = 0, size = 0;
        // A tile that reports no sizes keeps its old bounds and takes up no room in the column.
        if (! tile->getLayoutSizes (f, true, minimum, maximum, size))
            continue;

        const int x = f < e ? 8 + (e - f) / 2 : 8;
        tile->setBounds (x, y, f, f);
        lastY = y;
        y += f + 8;
    }

    if (auto* content = viewport.getViewedComponent())
        content->setSize (juce::jmax (0, e), lastY >= 0 ? lastY + f + 8 : 8);
}

void PlimEffectsPalette::paint (juce::Graphics& g)
{
    g.fillAll (cmn::getDefaultTheme().findColour (juce::ListBox::backgroundColourId, nullptr));
}

void PlimEffectsPalette::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    if (auto* host = findParentComponentOfClass<PlimEffectsHost>())
        host->collapseAutoCollapsingPanels();
}
