/*
 * Handles the mouse for an effect block: clicks, the on/off mark, hovering, the right-click menu,
 * dragging and the small buttons. A drag runs from mouseDown, which notes the position, through
 * mouseDrag, which takes the picture and calls dragStarted, to mouseUp, which calls dragEnded and
 * stops if that deleted the block. The chain and index noted at the start decide at the end
 * whether the block is new, moved or put back. One flag shared by the overlays says that a drag is
 * underway. Button visibility is set in setHovered, paint and parentSizeChanged, so a change to
 * one concerns the others.
 */
#include "zoom/editors/PlimEffectOverlay.h"

#include "cmn/app/AppBase.h"
#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimEffectComp.h"
#include "zoom/editors/PlimEffectsChain.h"
#include "zoom/editors/PlimEffectsHost.h"
#include "zoom/editors/PlimEffectsListEditor.h"

namespace
{
constexpr int effectDragStartedCommand = 10101;
constexpr int effectDragEndedCommand = 10102;

// Posts the command instead of running it inside the mouse handler; without a ready application
// object it is dropped.
void postCommand (int commandId)
{
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        app->invokeCommandAsync (commandId);
}

/** Passes the end of a module installation on to the overlay that started it, if it still exists. The
    device keeps only a plain pointer to its handler and may report long after the palette was rebuilt,
    so it is given this long-lived forwarder instead of the overlay. Only one module operation runs at a
    time, so one forwarder serves. */
struct InstallReplyForwarder : PlimDevice::IDeviceMemoryHandler
{
    // A live overlay gets success and failure alike. Once it is gone only an error is still shown,
    // and a success passes silently.
    void memoryOperationFinished (int effectId, const juce::String& error) override
    {
        if (auto* overlay = target.getComponent())
            overlay->memoryOperationFinished (effectId, error);
        else if (error.isNotEmpty())
            if (auto* app = cmn::AppBase::getInstanceIfReady())
                app->showErrorMessage (error);
    }

    // Becomes null by itself when the overlay is deleted. The next install from a palette tile
    // overwrites it.
    juce::Component::SafePointer<PlimEffectOverlay> target;
};

InstallReplyForwarder& installForwarder()
{
    // Created on first use and kept until the program exits, so the pointer handed to the device
    // stays valid however late the reply comes.
    static InstallReplyForwarder forwarder;
    return forwarder;
}

/** True from the start of an effect drag until its end. */
bool& effectDragUnderway()
{
    // Shared by the overlays rather than kept in each, because a tile that is laid out again
    // during a drag of another block must also keep its buttons hidden.
    static bool underway = false;
    return underway;
}
} // namespace

const char* const PlimEffectOverlay::dragDescription = "_EffectItem_";

//==============================================================================
PlimEffectOverlay::SvgEffectButton::SvgEffectButton (int svgResourceId, bool dimmed)
    : juce::DrawableButton (juce::String(), juce::DrawableButton::ImageFitted)
{
    // A dimmed button steps from 0.7 over 0.85 to 1.0 as it is hovered and pressed. An undimmed
    // one uses 1.0 throughout, so only the shading in paintButton shows its state.
    const auto normal = cmn::BinResManager::getDrawable (svgResourceId, dimmed ? 0.7f : 1.0f);
    const auto over = cmn::BinResManager::getDrawable (svgResourceId, dimmed ? 0.85f : 1.0f);
    const auto down = cmn::BinResManager::getDrawable (svgResourceId, 1.0f);
    // setImages makes its own copies, so the three local drawables may go at the end of the
    // constructor.
    setImages (normal.get(), over.get(), down.get());
    setWantsKeyboardFocus (false);
}

// Paints only the shading. The icon is a child component of the DrawableButton and is drawn over
// it.
void PlimEffectOverlay::SvgEffectButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    if (down)
        g.fillAll (juce::Colours::black.withAlpha (0.25f));
    else if (over)
        g.fillAll (juce::Colours::black.withAlpha (0.1f));
}

//==============================================================================
namespace
{
const char* const removeFavouriteTip = "Remove from favorites";
const char* const markFavouriteTip = "Mark as favorite (will be moved on top of the list)";
} // namespace

PlimEffectOverlay::FavoriteEffectButton::FavoriteEffectButton()
    : juce::Button (juce::String())
{
    setTooltip (markFavouriteTip);
    setWantsKeyboardFocus (false);
}

void PlimEffectOverlay::FavoriteEffectButton::setFavourite (bool isFavourite)
{
    // parentSizeChanged calls this on each layout, so an unchanged flag must not cause another
    // repaint.
    if (isFavourite == favourite)
        return;

    favourite = isFavourite;
    setTooltip (favourite ? removeFavouriteTip : markFavouriteTip);
    repaint();
}

juce::MouseCursor PlimEffectOverlay::FavoriteEffectButton::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void PlimEffectOverlay::FavoriteEffectButton::mouseEnter (const juce::MouseEvent& e)
{
    // Moving from the overlay onto the star first sends the overlay a mouseExit, which ends the
    // hover state. This call turns it on again, since the mouse is still over the block.
    juce::Button::mouseEnter (e);
    if (auto* overlay = dynamic_cast<PlimEffectOverlay*> (getParentComponent()))
        overlay->setHovered (true);
}

void PlimEffectOverlay::FavoriteEffectButton::mouseExit (const juce::MouseEvent& e)
{
    // When the mouse goes back to the overlay itself, the overlay's own mouseEnter follows and
    // restores the hover state.
    juce::Button::mouseExit (e);
    if (auto* overlay = dynamic_cast<PlimEffectOverlay*> (getParentComponent()))
        overlay->setHovered (false);
}

// Walks clockwise from the top through ten corners, alternating a tip and a notch that lies 36
// degrees further on. With a font unit of 20 and a 24 by 24 button, the margin is 2, the centre
// (12, 12), the outer radius 10 and the inner one 4, so the first tip is at (12, 2). Both radii
// come from the width alone.
juce::Path PlimEffectOverlay::FavoriteEffectButton::getStarPath() const
{
    const int d = juce::roundToInt ((float)cmn::getDefaultTheme().fontHeightUnit * 0.1f);
    // The clamp to 0 keeps the radii from turning negative in a button smaller than its margins.
    const int w = juce::jmax (0, getWidth() - 2 * d), h = juce::jmax (0, getHeight() - 2 * d);
    const float cx = (float)d + (float)w / 2.0f, cy = (float)d + (float)h / 2.0f;
    const float outer = (float)w * 0.5f, inner = (float)w * 0.2f;
    const float step = juce::MathConstants<float>::twoPi / 5.0f;

    juce::Path star;
    for (int k = 0; k < 5; ++k)
    {
        const float a = (float)k * step;
        const float b = a + juce::MathConstants<float>::pi / 5.0f;
        const juce::Point<float> o (cx + outer * std::sin (a), cy - outer * std::cos (a));
        const juce::Point<float> i (cx + inner * std::sin (b), cy - inner * std::cos (b));

        if (k == 0)
            star.startNewSubPath (o);
        else
            star.lineTo (o);

        star.lineTo (i);
    }
    star.closeSubPath();
    return star;
}

void PlimEffectOverlay::FavoriteEffectButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const bool over = isMouseOver (false);

    if (down)
        g.fillAll (juce::Colours::black.withAlpha (0.25f));
    else if (over)
        g.fillAll (juce::Colours::black.withAlpha (0.1f));

    const auto star = getStarPath();

    // The pressed colour comes first, so the star is filled while the button is held, whether or
    // not it is a favourite.
    if (down)
    {
        g.setColour (juce::Colour (0xFFB69647));
        g.fillPath (star);
    }
    else if (favourite)
    {
        g.setColour (juce::Colour (0xFFFFD264));
        g.fillPath (star);
    }

    g.setColour (favourite ? juce::Colour (0xFFAA8C42) : cmn::getDefaultTheme().outlineColour.brighter (0.4f));
    g.strokePath (star, juce::PathStrokeType (1.0f));
}

//==============================================================================
PlimEffectOverlay::PlimEffectOverlay()
    : propertiesButton (std::make_unique<SvgEffectButton> (21, true)),
      installButton (121, false)
{
    // Keeps the overlay in front of its siblings in the block, so that it is the one to get the
    // mouse.
    setAlwaysOnTop (true);
    // The outline drawn in paint depends on the mouse position, so entering, leaving and pressing
    // must each trigger a repaint.
    setRepaintsOnMouseActivity (true);
    setWantsKeyboardFocus (false);

    propertiesButton->setTooltip ("Effect properties");
    installButton.setTooltip ("Install to the device");

    // addChildComponent leaves the buttons hidden until the layout, hover or paint code shows
    // them.
    addChildComponent (*propertiesButton);
    addChildComponent (favouriteButton);
    addChildComponent (installButton);
    propertiesButton->addListener (this);
    favouriteButton.addListener (this);
    installButton.addListener (this);
}

PlimEffectOverlay::~PlimEffectOverlay()
{
    // parentSizeChanged may already have deleted this button.
    if (propertiesButton != nullptr)
        propertiesButton->removeListener (this);
    favouriteButton.removeListener (this);
    installButton.removeListener (this);
}

PlimEffectComp* PlimEffectOverlay::getEffectComp() const
{
    // Gives null while the overlay has no parent or one of another type, so callers must test the
    // result.
    return dynamic_cast<PlimEffectComp*> (getParentComponent());
}

// Only the end of hovering is passed on to the block; its flag is set to true in mouseMove. The
// visibility given to the properties button lasts until the next paint, which decides again by
// editing mode.
void PlimEffectOverlay::setHovered (bool hovered)
{
    if (propertiesButton != nullptr)
        propertiesButton->setVisible (hovered);

    if (auto* block = getEffectComp())
    {
        if (! hovered)
            block->setHovered (false);

        block->repaint();
    }
}

void PlimEffectOverlay::showEffectProperties (PlimEffectComp* block)
{
    // A block without effect information has nothing to show, so neither the layout nor the hover
    // state is touched.
    if (block == nullptr || block->getEffectInfo() == nullptr)
        return;

    if (auto* host = block->findEditorManager())
    {
        parentSizeChanged();
        setHovered (false);
        repaint();
        host->showEffectPropertiesFor (block);
    }
}

void PlimEffectOverlay::installToDevice (PlimEffectComp* block)
{
    if (block == nullptr)
        return;

    auto* host = block->findEditorManager();
    auto* device = host != nullptr ? host->getEditedDevice() : nullptr;

    if (device == nullptr)
        return;

    // Stays null for a block outside the palette, in which case no reply comes back to this
    // overlay.
    PlimDevice::IDeviceMemoryHandler* handler = nullptr;

    if (block->getEditingMode() == PlimEffectComp::paletteMode)
    {
        // The target is set before the install begins, so that the forwarder already knows where
        // to send the reply.
        installForwarder().target = this;
        handler = &installForwarder();
    }

    device->installEffect (block->getEffectId(), handler);
}

void PlimEffectOverlay::memoryOperationFinished (int, const juce::String& error)
{
    // The effect's installed state may have changed, so the layout runs again to show or hide the
    // install button.
    parentSizeChanged();
    // Passing true counts the child buttons as well, so the block stays hovered when the mouse
    // rests on one of them.
    setHovered (isMouseOver (true));
    repaint();

    if (error.isNotEmpty())
        if (auto* app = cmn::AppBase::getInstanceIfReady())
            app->showErrorMessage (error);
}

//==============================================================================
juce::ScaledImage PlimEffectOverlay::createDragImage()
{
    auto* block = getEffectComp();
    if (block == nullptr)
        return {};

    int width = block->getWidth(), height = block->getHeight();
    // Declared outside the branch below because the reference taken from it is used until the end
    // of the method.
    std::unique_ptr<PlimEffectComp> temporary;

    // A palette tile follows the mouse at the size it will have in the chain.
    if (block->getEditingMode() == PlimEffectComp::paletteMode && block->getEffectInfo() != nullptr)
    {
        auto* host = block->findEditorManager();
        auto* chain = host != nullptr ? host->getEffectsChain() : nullptr;

        if (chain != nullptr && chain->getWidth() > 0 && chain->getHeight() > 0)
        {
            height = chain->getSlotWidth();
            width = block->getSlotWidth() * chain->getSlotHeight();
            temporary = std::make_unique<PlimEffectComp> (block->getEffectInfo());
            temporary->setEditingMode (block->getEditingMode());
            temporary->setPicture (block->getPicture());
            temporary->setLayoutMode (block->getLayoutMode());
            temporary->setVisible (true);
            temporary->setBounds (block->getX(), block->getY(), width, height);
        }
    }

    auto& rendered = temporary != nullptr ? *temporary : *block;

    if (width < 1 || height < 1)
        return {};

    // paint reads this flag and leaves the small buttons out of the picture. It must be cleared
    // again, as the rendered component may be the real block on screen.
    rendered.setDragImageFlag (true);
    // An opaque component yields a snapshot without an alpha channel, and the fading below needs
    // one. At 0.6 a solid pixel goes from alpha 255 to 153.
    auto image =
        rendered.createComponentSnapshot ({ 0, 0, width, height }, true, 1.0f).convertedToFormat (juce::Image::ARGB);
    image.multiplyAllAlphas (0.6f);
    rendered.setDragImageFlag (false);

    // Showing the drag image changed the buttons' visibility; lay them out for the block again.
    if (temporary == nullptr)
        repaint();

    return juce::ScaledImage (image);
}

void PlimEffectOverlay::dragStarted (PlimEffectComp* block)
{
    postCommand (effectDragStartedCommand);
    // From here on parentSizeChanged keeps the favourite and install buttons hidden on each
    // overlay it lays out.
    effectDragUnderway() = true;
    block->setBeingDragged (true);

    // Remembers where the block came from for dragEnded. A block that is in no chain leaves the
    // index at -1, which marks it as new there.
    if (auto* chain = block->findEffectsChain())
    {
        originChain = chain;
        originIndex = chain->getItemIndex (block);
    }

    // The drag image stands for a chain block while it moves.
    if (block->getEditingMode() == PlimEffectComp::chainMode)
        block->setVisible (false);
}

bool PlimEffectOverlay::dragEnded (PlimEffectComp* block)
{
    postCommand (effectDragEndedCommand);
    effectDragUnderway() = false;
    block->setBeingDragged (false);

    auto* chain = block->findEffectsChain();
    auto* origin = originChain.getComponent();
    // The index is tested too, because the safe pointer turns null if the original chain was
    // deleted during the drag.
    const bool cameFromChain = originChain != nullptr || originIndex >= 0;
    // The origin is copied and reset before any call into the chain, so the next drag starts clean
    // and nothing below depends on the members.
    const int formerIndex = originIndex;
    originChain = nullptr;
    originIndex = -1;

    // A block new to the chain is selected. One that came from the same chain reports a change
    // only if its place differs: picked up at 1 and dropped at 3 it notifies, put back at 1 it
    // does not. If it ended up in no chain, the original chain restores its selection from the
    // former index.
    if (block->getEditingMode() == PlimEffectComp::chainMode)
    {
        if (chain != nullptr)
        {
            if (! cameFromChain)
                chain->selectDroppedItem (block);
            else if (origin == chain && chain->getItemIndex (block) != formerIndex)
                chain->notifyChainChanged();
        }
        else if (origin != nullptr)
        {
            origin->restoreSelection (block, formerIndex);
        }
    }

    if (chain != nullptr)
    {
        // Runs even when the order is unchanged, so the block gets its proper place again after
        // the drag.
        chain->layoutItems (true);
        return true;
    }

    if (block->getEditingMode() == PlimEffectComp::chainMode)
    {
        // Dragged out of the chain: the block (and this overlay with it) is deleted.
        PlimEffectsChain::deleteStrayBlock (block);
        return false;
    }

    // A palette tile dropped outside a chain simply stays in the palette, so the overlay lives on.
    return true;
}

//==============================================================================
void PlimEffectOverlay::mouseMove (const juce::MouseEvent&)
{
    auto* block = getEffectComp();

    // The test for an already hovered block limits this to one repaint per visit instead of one
    // per mouse movement.
    if (block != nullptr && isMouseOver (true) && ! block->isHovered())
    {
        block->setHovered (true);
        block->repaint();
    }
}

void PlimEffectOverlay::mouseEnter (const juce::MouseEvent&) { setHovered (true); }

void PlimEffectOverlay::mouseExit (const juce::MouseEvent&) { setHovered (false); }

void PlimEffectOverlay::focusLost (FocusChangeType) { setHovered (false); }

void PlimEffectOverlay::switchEffect (PlimEffectComp& block)
{
    parentSizeChanged();
    repaint();

    // A block that is in no chain is only laid out and repainted.
    if (auto* chain = block.findEffectsChain())
        chain->toggleEffectOnOff (&block);
}

void PlimEffectOverlay::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    // Kept in overlay coordinates, the same ones passesDragThreshold uses to measure the distance.
    mouseDownPosition = e.getPosition();

    auto* block = getEffectComp();
    if (block == nullptr)
        return;

    // The mark area is given in the block's coordinates, hence the converted event. A press on the
    // mark returns before the block sees it; a right-button press goes on to the block and the
    // menu.
    if (block->getEditingMode() == PlimEffectComp::chainMode && ! e.mods.isRightButtonDown() &&
        block->getMarkArea().contains (e.getEventRelativeTo (block).getPosition()))
    {
        switchEffect (*block);
        return;
    }

    block->mouseDown (e.getEventRelativeTo (block));

    if (findParentComponentOfClass<PlimEffectsChain>() != nullptr && e.mods.isRightButtonDown())
    {
        juce::Component::SafePointer<PlimEffectOverlay> self (this);

        // The menu opens only after this handler has returned. Chain, block and host are looked up
        // when the message runs, since they may have changed by then.
        juce::MessageManager::callAsync (
            [self]
            {
                if (self == nullptr)
                    return;

                if (auto* chain = self->findParentComponentOfClass<PlimEffectsChain>())
                    chain->repaint();

                auto* b = self->getEffectComp();
                auto* host = b != nullptr ? b->findEditorManager() : nullptr;

                if (host != nullptr && b->getEffectInfo() != nullptr)
                    host->showEffectMenu (b->getEffectInfo());
            });
    }
}

// A palette tile must move sideways by more than a third of its width: at 90 pixels wide, 31 start
// a drag and 30 do not, and vertical movement does not count. A chain block reacts to an eighth in
// either direction, so one of 80 by 160 needs 11 pixels sideways or 21 up or down. Other modes use
// JUCE's own test.
bool PlimEffectOverlay::passesDragThreshold (const juce::MouseEvent& e, const PlimEffectComp& block) const
{
    const auto moved = e.getPosition() - mouseDownPosition;

    switch (block.getEditingMode())
    {
    case PlimEffectComp::paletteMode:
        return std::abs (moved.x) > block.getWidth() / 3;
    case PlimEffectComp::chainMode:
        return std::abs (moved.x) > block.getWidth() / 8 || std::abs (moved.y) > block.getHeight() / 8;
    default:
        return e.mouseWasDraggedSinceMouseDown();
    }
}

void PlimEffectOverlay::mouseDrag (const juce::MouseEvent& e)
{
    auto* block = getEffectComp();

    if (dragging || block == nullptr || ! passesDragThreshold (e, *block))
        return;

    // Later movements of the same gesture now return at the test above, so a drag is started once.
    dragging = true;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    // The picture must be taken before dragStarted, which hides a chain block.
    const auto image = createDragImage();
    // The block, not the overlay, is passed as the source, so that is what drop targets receive.
    // The true lets the image leave the window.
    container->startDragging (dragDescription, block, image, true, nullptr, &e.source);
    dragStarted (block);
}

void PlimEffectOverlay::mouseUp (const juce::MouseEvent& e)
{
    auto* block = getEffectComp();
    if (block == nullptr)
        return;

    if (dragging)
    {
        // Cleared before dragEnded, which may delete this overlay. When it returns false, no
        // member may be touched any more.
        dragging = false;

        if (! dragEnded (block))
            return;
    }

    block->mouseUp (e.getEventRelativeTo (block));
}

void PlimEffectOverlay::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* block = getEffectComp();

    // Only the left button counts, so a quick pair of right clicks neither switches the effect nor
    // opens its properties.
    if (block == nullptr || dragging || ! e.mods.isLeftButtonDown())
        return;

    if (block->getEditingMode() == PlimEffectComp::chainMode)
        switchEffect (*block);
    else
        showEffectProperties (block);
}

juce::MouseCursor PlimEffectOverlay::getMouseCursor()
{
    if (auto* block = getEffectComp())
        if (block->getMarkArea().contains (block->getMouseXYRelative()))
            return juce::MouseCursor::PointingHandCursor;

    return juce::MouseCursor::DraggingHandCursor;
}

//==============================================================================
void PlimEffectOverlay::paint (juce::Graphics& g)
{
    auto* block = getEffectComp();
    if (block == nullptr)
        return;

    const bool palette = block->getEditingMode() == PlimEffectComp::paletteMode;
    const bool dragImage = block->isDragImage();
    const auto& effect = block->getEffectInfo();

    // The drag image flag is set only around the snapshot, so the buttons are shown or hidden
    // here, at the moment of painting.
    if (propertiesButton != nullptr)
        propertiesButton->setVisible (palette && ! dragImage);

    installButton.setVisible (! dragImage && (effect == nullptr || ! effect->isInstalled()));

    // Outside the palette the star is left alone, as parentSizeChanged has already hidden it.
    if (palette)
        favouriteButton.setVisible (! dragImage);

    if ((isMouseOver (true) || isMouseButtonDown (true)) && block->getEditingMode() == PlimEffectComp::chainMode)
    {
        // Thins the frame on tiny blocks so that the middle stays free: a side of 5 allows 2
        // pixels, a side of 4 allows 1, and a side of 2 gives 0 and no frame.
        const int t = juce::jmin (2, (getWidth() - 1) / 2, (getHeight() - 1) / 2);
        if (t > 0)
        {
            g.setColour (cmn::getDefaultTheme().outlineColour);
            g.drawRect (getLocalBounds(), t);
        }
    }
}

// The layout depends on the block's size and state, so parentSizeChanged does it; the overlay's
// own bounds are just a result of that.
void PlimEffectOverlay::resized() {}

void PlimEffectOverlay::parentSizeChanged()
{
    auto* block = getEffectComp();
    if (block == nullptr)
        return;

    const int width = block->getWidth(), height = block->getHeight();
    setBounds (0, 0, width, height);

    // Effect id 0 loses its properties button for good, even if the block changes later. This is
    // why other methods test the pointer first.
    if (block->getEffectId() == 0 && propertiesButton != nullptr)
    {
        propertiesButton->removeListener (this);
        propertiesButton.reset();
    }

    auto& theme = cmn::getDefaultTheme();
    const auto u = (float)theme.fontHeightUnit;
    // With a font unit of 20, a block 80 high gets buttons of 26, the minimum, and one 240 high
    // gets 30. The side margin is then 8 and the top margin 9, so at 100 wide and 80 high the
    // properties button spans 66 to 92.
    const int s = juce::jmax (height / 8, juce::roundToInt (u * 1.3f));
    const int e = juce::roundToInt (u * 0.35f) + 1;
    const int t = juce::roundToInt (u * 0.4f) + 1;
    const int b = juce::jmin (width, s);

    if (propertiesButton != nullptr)
        propertiesButton->setBounds (width - e - b, t, b, s);

    const bool palette = block->getEditingMode() == PlimEffectComp::paletteMode;
    const bool noDrag = ! effectDragUnderway();

    favouriteButton.setBounds (e, t, b, s);
    favouriteButton.setVisible (palette && noDrag);
    favouriteButton.setFavourite (block->isFavourite());

    // The install button is centred on the top edge: with a side of 30 in a block 100 wide it
    // starts at 35.
    const int o = juce::jmax (juce::roundToInt (height * 0.125), juce::roundToInt (theme.baseFont.getHeight() * 1.5f));
    const int x = juce::jmin (width, (width - o) / 2);
    installButton.setBounds (x, 0, juce::jmin (width - x, o), o);
    const auto& effect = block->getEffectInfo();
    installButton.setVisible (palette && noDrag && effect != nullptr && ! effect->isInstalled());
}

void PlimEffectOverlay::buttonClicked (juce::Button* button)
{
    auto* block = getEffectComp();
    if (block == nullptr)
        return;

    if (button == propertiesButton.get())
    {
        showEffectProperties (block);
    }
    else if (button == &favouriteButton)
    {
        const auto& effect = block->getEffectInfo();
        if (effect == nullptr)
            return;

        // A rank of 0 becomes 1, and any rank from 1 up falls back to 0. Rank and id are copied
        // now, so the message needs nothing from the effect later.
        const int newRank = effect->getRank() < 1 ? 1 : 0;
        const int id = effect->getId();
        juce::Component::SafePointer<PlimEffectComp> target (block);

        // Changing the rank rebuilds the palette, this tile included: it happens after the click.
        juce::MessageManager::callAsync (
            [target, id, newRank]
            {
                if (target == nullptr)
                    return;

                if (auto* listEditor = target->findEffectsListEditor())
                    listEditor->setEffectRank (id, newRank);
            });
    }
    else if (button == &installButton)
    {
        juce::Component::SafePointer<PlimEffectOverlay> self (this);

        juce::MessageManager::callAsync (
            [self]
            {
                // The block is looked up again when the message runs; installToDevice accepts null
                // if there is none.
                if (self != nullptr)
                    self->installToDevice (self->getEffectComp());
            });
    }
}
