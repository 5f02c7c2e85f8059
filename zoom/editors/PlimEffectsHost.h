#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimDevice;
class PlimEffectComp;
class PlimEffectInfo;
class PlimEffectsChain;

/** What the editor view offers the effect blocks, the chain and the palette it holds. Blocks find it
    among their parents; without one (a block shown on its own) the actions that need it do nothing. */
class PlimEffectsHost
{
public:
    virtual ~PlimEffectsHost() = default;

    /** The device whose patch is edited; may be none. */
    virtual PlimDevice* getEditedDevice() = 0;
    /** The chain of the effects editor; none when there is no effects editor. */
    virtual PlimEffectsChain* getEffectsChain() = 0;
    /** Opens the property sheet of the block's effect next to the block. */
    virtual void showEffectPropertiesFor (PlimEffectComp* block) = 0;
    /** Opens the context menu of a chain effect. */
    virtual void showEffectMenu (std::shared_ptr<PlimEffectInfo> effect) = 0;
    /** Collapses the side panels that collapse by themselves, so that the chain is free for a drop. */
    virtual void collapseAutoCollapsingPanels() = 0;
};
