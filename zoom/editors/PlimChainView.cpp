/*
 * Provides a plain effects chain of clickable named blocks, and the factory that decides whether
 * it or an installed chain is used. The chain owns its blocks and keeps the selection as an index
 * into them. Each block holds an effect record and a reference back to the chain, from which it
 * works out when painting whether it is the selected one. A click goes through selectItem, which
 * repaints and then tells the listeners.
 */
#include "zoom/editors/PlimChainView.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfo.h"

namespace
{
/** A chain of named blocks, one position wide each, selected by a click. */
class PlainChain : public PlimChainView
{
public:
    // At least one position is kept, because resized divides by the capacity.
    explicit PlainChain (int positions)
        : capacity (juce::jmax (1, positions))
    {
    }

    int getNumItems() const override { return blocks.size(); }

    std::shared_ptr<PlimEffectInfo> getItemEffect (int index) const override
    {
        // OwnedArray's index operator gives null outside its range, so a bad index ends here as no
        // effect.
        auto* block = blocks[index];
        return block != nullptr ? block->effect : nullptr;
    }

    void setItemEffect (int index, std::shared_ptr<PlimEffectInfo> effect) override
    {
        if (auto* block = blocks[index])
        {
            block->effect = std::move (effect);
            block->repaint();
        }
    }

    juce::Component* getItemComponent (int index) const override { return blocks[index]; }

    void addItem (std::shared_ptr<PlimEffectInfo> effect) override
    {
        auto* block = blocks.add (new Block (*this, std::move (effect)));
        addAndMakeVisible (block);
        // Adding a child does not lay the chain out, so the new block would keep empty bounds
        // without this call.
        resized();
    }

    void clearItems() override
    {
        blocks.clear();
        selected = -1;
    }

    int getSelectedIndex() const override { return selected; }

    void selectItem (int index) override
    {
        // A negative index, or one past the last block, becomes -1 and clears the selection.
        const auto newIndex = juce::isPositiveAndBelow (index, blocks.size()) ? index : -1;
        if (newIndex == selected)
            return;

        // Stored before the listeners are called, so that they read the new index from
        // getSelectedIndex.
        selected = newIndex;
        repaint();
        for (auto* b : blocks)
            b->repaint();
        listeners.call ([] (Listener& l) { l.selectedEffectChanged(); });
    }

    int getCapacity() const override { return capacity; }

    void resized() override
    {
        // The width is shared by capacity, not by block count: 503 pixels over 5 positions give
        // 100 each and leave 3 unused at the right. Blocks beyond the capacity fall outside the
        // right edge.
        const int w = getWidth() / capacity;
        for (int i = 0; i < blocks.size(); ++i)
            blocks[i]->setBounds (i * w, 0, w, getHeight());
    }

private:
    struct Block : juce::Component
    {
        Block (PlainChain& c, std::shared_ptr<PlimEffectInfo> e)
            : chain (c),
              effect (std::move (e))
        {
        }

        void paint (juce::Graphics& g) override
        {
            auto& theme = cmn::getDefaultTheme();
            const auto area = getLocalBounds().toFloat().reduced (3.0f);
            const bool isSelected = chain.blocks.indexOf (this) == chain.selected;
            const bool empty = effect == nullptr || effect->isEmpty();
            const bool on = ! empty && (effect->isAlwaysOn() || effect->getOn() != 0);

            g.setColour (empty ? theme.windowBackgroundColour : theme.panelColour);
            g.fillRoundedRectangle (area, 6.0f);
            g.setColour (isSelected ? theme.accentColour : theme.outlineColour);
            g.drawRoundedRectangle (area, 6.0f, isSelected ? 2.5f : 1.0f);

            // An empty position shows only its frame, which can still carry the selection colour.
            if (empty)
                return;

            g.setColour (theme.textColour.withAlpha (on ? 1.0f : 0.45f));
            g.setFont (theme.baseFont);
            g.drawFittedText (effect->getName(), area.reduced (4.0f).toNearestInt(), juce::Justification::centred, 3,
                              0.7f);
            g.setColour (on ? juce::Colour (0xFFE53935) : theme.outlineColour);
            g.fillEllipse (area.getCentreX() - 4.0f, area.getY() + 6.0f, 8.0f, 8.0f);
        }

        void mouseDown (const juce::MouseEvent& e) override
        {
            // A press with the right button leaves the selection alone.
            if (! e.mods.isRightButtonDown())
                chain.selectItem (chain.blocks.indexOf (this));
        }

        PlainChain& chain;
        std::shared_ptr<PlimEffectInfo> effect;
    };

    // The array order is the chain order; a block's index is its position.
    juce::OwnedArray<Block> blocks;
    int selected = -1;
    int capacity;
};
} // namespace

std::function<std::unique_ptr<PlimChainView> (PlimDevice*)> PlimChainView::makeChain;

std::unique_ptr<PlimChainView> PlimChainView::create (PlimDevice* device)
{
    // An unset maker, or one that returns null, leads to the plain chain, so create does not
    // return null. Without a device that chain has 5 positions.
    if (makeChain)
        if (auto chain = makeChain (device))
            return chain;

    return std::make_unique<PlainChain> (device != nullptr ? device->getChainLength() : 5);
}
