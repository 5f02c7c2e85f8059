#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PlimEffectComp;
class PlimEffectFactory;
class PlimEffectInfo;
class PlimEffectOverlay;
class PlimEffectsChain;
class PlimEffectsHost;
class PlimEffectsListEditor;

/** What a dragged component offers the effects chain: the effect block it carries. */
class IEffectsChainItem
{
public:
    virtual ~IEffectsChainItem() = default;
    /** The block that carries this interface. */
    virtual PlimEffectComp* getEffectComponent() = 0;
};

/** One effect block: a tile showing an effect's picture, name, on/off mark and warnings.

    The same class serves the effects chain (editing mode 1), the palette (editing mode 2) and plain
    display (editing mode 0). In modes 1 and 2 the block carries a PlimEffectOverlay that takes every
    mouse gesture and starts drags. In the chain the block is a toggle button of the chain's radio
    group; its toggle state means "selected".

    The on/off mark pictures and the warning picture are shared by all living blocks: loaded with the
    first one and released with the last. */
class PlimEffectComp : public juce::Button, public IEffectsChainItem
{
public:
    /** Editing modes. */
    enum EditingMode
    {
        plainMode = 0,
        chainMode = 1,
        paletteMode = 2
    };

    /** Layout modes. */
    enum LayoutMode
    {
        pictureOnly = 0,
        pictureAndName = 1,
        nameOnly = 2
    };

    /** A block for the effect (a chain copy), without a button name, its tooltip the description. */
    explicit PlimEffectComp (std::shared_ptr<PlimEffectInfo> effect);
    ~PlimEffectComp() override;

    /** Switches between plain, chain and palette; the overlay lives exactly while the mode is not 0. */
    void setEditingMode (int mode);
    int getEditingMode() const noexcept { return editingMode; }

    /** Picture only, picture with the name below, or name only. */
    virtual void setLayoutMode (int mode);
    int getLayoutMode() const noexcept { return layoutMode; }

    /** The block's size for a chain depth: depth when vertical, else depth x the effect's width in slots,
        given as minimum, maximum and preferred size. Always true. */
    virtual bool getLayoutSizes (int depth, bool vertical, int& minimum, int& maximum, int& preferred);

    /** The margin around the picture: 8 % of the height. */
    int getContentMargin() const;
    /** False while the effect is over the processing limit, else whether its module is on the pedal. */
    bool isEffectLoaded() const;
    /** Whether the block shows its effect as switched off. */
    bool isEffectOff() const;
    /** The effect's width in slots (1 without an effect). */
    int getSlotWidth() const;

    const std::shared_ptr<PlimEffectInfo>& getEffectInfo() const noexcept { return effect; }
    /** Takes another record of the same effect (a reload that keeps the component). */
    void setEffectInfo (std::shared_ptr<PlimEffectInfo> newEffect);
    /** The effect id; 0 without an effect. */
    int getEffectId() const;
    /** True when the effect's favourite rank is above 0. */
    bool isFavourite() const;

    void setPicture (const juce::Image& image);
    const juce::Image& getPicture() const noexcept { return picture; }

    /** The editor view among the parents, if any. */
    PlimEffectsHost* findEditorManager() const;
    /** The direct parent when it is an effects chain. */
    PlimEffectsChain* findEffectsChain() const;
    /** The effects list editor among the parents, if any. */
    PlimEffectsListEditor* findEffectsListEditor() const;

    /** Lays the overlay out again, sets its hover state from the mouse and repaints it. */
    void refreshOverlay();
    PlimEffectOverlay* getOverlay() const noexcept { return overlay.get(); }

    /** Marks the block as rendered for a drag image. */
    void setDragImageFlag (bool isDragImage) noexcept { dragImage = isDragImage; }
    bool isDragImage() const noexcept { return dragImage; }
    void setBeingDragged (bool dragged) noexcept { beingDragged = dragged; }
    bool isBeingDragged() const noexcept { return beingDragged; }
    void setMarkedForReplacement (bool marked) noexcept { markedForReplacement = marked; }
    bool isMarkedForReplacement() const noexcept { return markedForReplacement; }
    void setHovered (bool isHovered) noexcept { hovered = isHovered; }
    bool isHovered() const noexcept { return hovered; }
    void setActive (bool isActive) noexcept { active = isActive; }
    bool isActive() const noexcept { return active; }
    void setPaintsBackground (bool paints) noexcept { paintsBackground = paints; }

    /** Where the picture goes, computed by resized. */
    juce::Rectangle<int> getContentArea() const noexcept { return contentArea; }
    /** The clickable area of the on/off mark, computed while painting. */
    juce::Rectangle<int> getMarkArea() const noexcept { return markArea; }

    /** The title and hint shown on a chain block whose effect is not loaded; empty when it is loaded. */
    juce::String getWarningTitle() const;
    juce::String getWarningHint() const;

    /** The layout mode the chain and the palette give the blocks of a factory's effects: picture with
        the name below, for every family. */
    static int getBlockLayoutOf (const PlimEffectFactory* factory) noexcept;

    /** The number of living blocks (the shared pictures live while it is above 0). */
    static int getNumLivingBlocks() noexcept;
    /** True while the shared mark pictures are loaded. */
    static bool areSharedImagesLoaded() noexcept;

    PlimEffectComp* getEffectComponent() override { return this; }

    // The overlay passes the mouse gestures it does not handle itself on to the block.
    using juce::Button::mouseDown;
    using juce::Button::mouseUp;

    void resized() override;
    void paintButton (juce::Graphics& g, bool over, bool down) override;

protected:
    virtual void paintBackground (juce::Graphics& g, int width, int height, bool over, bool down);
    virtual void paintContent (juce::Graphics& g, int width, int height, bool over, bool down);
    virtual void paintTitle (juce::Graphics& g, int x, int y, int width, int height, const juce::String& name);
    virtual void paintStatus (juce::Graphics& g, int width, int height, bool over, bool down);
    /** Told the new content area after each layout; nothing here. */
    virtual void contentAreaChanged (juce::Rectangle<int> area);

private:
    bool inChainLook() const noexcept { return editingMode == chainMode || dragImage; }
    bool isLit() const;
    bool isEnabledWithParents() const;

    std::shared_ptr<PlimEffectInfo> effect;
    int editingMode = plainMode;
    int layoutMode = pictureOnly;
    std::unique_ptr<PlimEffectOverlay> overlay;
    bool hovered = false;
    bool dragImage = false;
    bool active = true;
    bool beingDragged = false;
    bool paintsBackground = true;
    bool markedForReplacement = false;
    juce::Rectangle<int> contentArea;
    juce::Rectangle<int> markArea;
    juce::Image picture;
    juce::Drawable* warningDrawable = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectComp)
};
