#pragma once

#include "cmn/ui/IDraggableComponent.h"
#include "zoom/device/PlimDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PlimEffectComp;
class PlimEffectsChain;

/** The transparent child covering an effect block in the chain or on the palette. It takes every
    mouse gesture over the block: passes clicks on to it, switches a chain effect from its on/off mark,
    opens the effect menu on a right click, starts and ends drag-and-drop of the block, and holds the
    block's small buttons (properties, favourite star, install to the device).

    Actions that may destroy the overlay or its block (favourite, install, the context menu) run from
    posted messages that do nothing once their target is gone. */
class PlimEffectOverlay : public juce::Component,
                          public juce::SettableTooltipClient,
                          public juce::Button::Listener,
                          public PlimDevice::IDeviceMemoryHandler,
                          public cmn::IDraggableComponent
{
public:
    /** The description every drag of an effect block carries. */
    static const char* const dragDescription;

    /** An icon button of an embedded SVG picture that shades itself under the mouse. */
    class SvgEffectButton : public juce::DrawableButton
    {
    public:
        SvgEffectButton (int svgResourceId, bool dimmed);
        void paintButton (juce::Graphics& g, bool over, bool down) override;
    };

    /** The favourite star of a palette tile. */
    class FavoriteEffectButton : public juce::Button
    {
    public:
        FavoriteEffectButton();

        /** Sets the flag; a change switches the tooltip and repaints. */
        void setFavourite (bool isFavourite);
        bool isFavourite() const noexcept { return favourite; }

        juce::MouseCursor getMouseCursor() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paintButton (juce::Graphics& g, bool over, bool down) override;

        /** The star's outline for the button's size. */
        juce::Path getStarPath() const;

    private:
        bool favourite = false;
    };

    PlimEffectOverlay();
    ~PlimEffectOverlay() override;

    /** The block under the overlay, or none. */
    PlimEffectComp* getEffectComp() const;

    /** Shows or hides the properties button and repaints the whole block. */
    void setHovered (bool hovered);
    /** Opens the block's property sheet through the editor view. */
    void showEffectProperties (PlimEffectComp* block);
    /** Starts loading the block's effect module into the pedal of the editor view. */
    void installToDevice (PlimEffectComp* block);
    void memoryOperationFinished (int effectId, const juce::String& error) override;

    /** The picture that follows the mouse while the block is dragged. */
    juce::ScaledImage createDragImage();
    /** Called once the drag of the block has started. */
    void dragStarted (PlimEffectComp* block);
    /** Called when the drag of the block has ended; false when the block was deleted (dragged out of
        the chain), in which case this overlay is gone too. */
    bool dragEnded (PlimEffectComp* block);

    bool isDragging() const noexcept { return dragging; }

    SvgEffectButton* getPropertiesButton() const noexcept { return propertiesButton.get(); }
    FavoriteEffectButton& getFavouriteButton() noexcept { return favouriteButton; }
    SvgEffectButton& getInstallButton() noexcept { return installButton; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button*) override;

private:
    bool passesDragThreshold (const juce::MouseEvent& e, const PlimEffectComp& block) const;
    void switchEffect (PlimEffectComp& block);

    bool dragging = false;
    juce::Point<int> mouseDownPosition;
    juce::Component::SafePointer<PlimEffectsChain> originChain;
    int originIndex = -1;
    std::unique_ptr<SvgEffectButton> propertiesButton;
    FavoriteEffectButton favouriteButton;
    SvgEffectButton installButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimEffectOverlay)
};
