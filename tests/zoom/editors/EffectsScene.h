#pragma once

#include "EffectBlocksSupport.h"
#include "EmulatedPedals.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/shared/PlimHashUtils.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/PlimEffectOverlay.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"

namespace editors_test
{
/** The editor view's effect panels around an emulated pedal: the chain on the left, the effects list
    with its palette on the right, in a window of their own. */
class EffectsScene : public HostWindow
{
public:
    explicit EffectsScene (EmulatedPedal& p)
        : HostWindow (1200, 720, p.device.get()),
          pedal (p),
          chainComp (p.device.get()),
          list (p.manager.get(), p.device.get())
    {
        chain = &chainComp;
        chainComp.setBlockLayoutMode (PlimEffectComp::getBlockLayoutOf (p.factory().get()));
        chainComp.setEditingActive();
        chainComp.addListener (&counter);
        addAndMakeVisible (chainComp);
        chainComp.setBounds (20, 20, 110 * chainComp.getCapacity(), 110);

        list.createContent();
        addAndMakeVisible (list);
        list.setBounds (getWidth() - 300, 160, 280, 540);
        kz::test::waitUntil ([this] { return list.getPalette() != nullptr; }, 2000);
    }

    ~EffectsScene() override { chainComp.removeListener (&counter); }

    /** Fills the chain with blocks of the effect ids. */
    void fill (const juce::Array<int>& ids)
    {
        for (auto id : ids)
            chainComp.appendItem (PlimEffectsChain::createEffectItem (*pedal.factory(), id));
        chainComp.resized();
    }

    /** Shows the palette of the category that holds the effect. */
    void showCategoryOf (int effectId)
    {
        const auto* group = pedal.factory()->getEffectInfo (effectId)->getGroup();
        list.getCategoryBox().setSelectedId (group->id, juce::sendNotificationSync);
        kz::test::pump (20);
    }

    PlimEffectComp* tileOf (int effectId) const
    {
        auto* palette = list.getPalette();
        for (int i = 0; palette != nullptr && i < palette->getNumTiles(); ++i)
            if (auto* tile = palette->getTile (i); tile->getEffectId() == effectId)
            {
                // Scrolled into view, so that the mouse can reach it.
                palette->getViewport().setViewPosition (0, juce::jmax (0, tile->getY() - 8));
                return tile;
            }
        return nullptr;
    }

    juce::Point<int> centreOf (juce::Component& c) { return getLocalPoint (&c, c.getLocalBounds().getCentre()); }
    juce::Point<int> cellOffset (int cell)
    {
        const auto c = chainComp.getCell (cell);
        return c.getCentre() - chainComp.getLocalBounds().getCentre();
    }

    /** Presses at from, drags there in steps and, when asked, releases. */
    void drag (juce::Point<int> from, juce::Point<int> to, bool releaseAtEnd = true, int steps = 10)
    {
        press (from);
        for (int i = 1; i <= steps; ++i)
            dragTo (from + (to - from) * i / steps);
        if (releaseAtEnd)
            release (to);
    }

    // Mouse input through the window's peer. The real pointer moves along with the events, and the
    // windowing system's own events for those moves would end a held drag: tests do not pump the
    // message loop while the button is held (finishLayout stands in for the animations).
    void press (juce::Point<int> at) { input.press (*this, at); }
    void dragTo (juce::Point<int> at) { input.drag (*this, at); }
    void release (juce::Point<int> at) { input.release (*this, at); }
    void click (juce::Point<int> at) { input.click (*this, at); }

    /** Moves every animated block to where it is going. */
    static void finishLayout() { juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true); }

    EmulatedPedal& pedal;
    PlimEffectsChain chainComp;
    PlimEffectsListEditor list;
    ChainCounter counter;
    kz::test::PeerInput input;
};

/** Effect ids of the catalogue that a palette shows, of the given width in slots. */
inline juce::Array<int> effectsOfWidth (PlimEffectFactory& factory, int slots, int count)
{
    juce::Array<int> out;
    for (const auto& [id, effect] : factory.getEffects())
        if (id != 0 && effect->isVisible() && effect->getSlots() == slots && effect->getGroup() != nullptr &&
            effect->getGroup()->id != 0 && id != PlimEffectFactory::rhythmEffectId && out.size() < count)
            out.add (id);
    return out;
}

} // namespace editors_test
