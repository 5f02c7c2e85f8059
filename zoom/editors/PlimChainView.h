#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PlimDevice;
class PlimEffectInfo;

/** What the patch effects editor needs of the effects chain it shows: blocks that each hold an effect
    record, a selected block, and notifications when the user changes the chain or the selection. The
    effects chain of the editors implements it; makeChain builds the one in use. */
class PlimChainView : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The user changed the chain (moved, added, removed or switched an effect). */
        virtual void effectsChainChanged() = 0;
        /** The selected block changed (also when selectItem selected another block). */
        virtual void selectedEffectChanged() = 0;
    };

    ~PlimChainView() override = default;

    /** The number of blocks. */
    virtual int getNumItems() const = 0;
    /** The effect of a block; none outside the blocks. */
    virtual std::shared_ptr<PlimEffectInfo> getItemEffect (int index) const = 0;
    /** Gives a block another effect record; the block keeps its component. */
    virtual void setItemEffect (int index, std::shared_ptr<PlimEffectInfo> effect) = 0;
    /** The component of a block; none outside the blocks. */
    virtual juce::Component* getItemComponent (int index) const = 0;
    /** Appends a block for an effect. */
    virtual void addItem (std::shared_ptr<PlimEffectInfo> effect) = 0;
    /** Removes every block and forgets the selection, telling nobody. */
    virtual void clearItems() = 0;
    /** The selected block; -1 for none. */
    virtual int getSelectedIndex() const = 0;
    /** Selects a block (an index past the last selects nothing) and tells the listeners when it changed. */
    virtual void selectItem (int index) = 0;
    /** The number of chain positions. */
    virtual int getCapacity() const = 0;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Makes the chain for a device; the editors' effects chain installs itself here, and until then a
        plain chain of named blocks is made. */
    static std::function<std::unique_ptr<PlimChainView> (PlimDevice*)> makeChain;
    /** The chain makeChain makes, or the plain one. */
    static std::unique_ptr<PlimChainView> create (PlimDevice* device);

protected:
    juce::ListenerList<Listener> listeners;
};
