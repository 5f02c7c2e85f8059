/*
 * Shows content as a panel inside a dialog that covers its whole owner, so a click beside the
 * panel still reaches the dialog. The content's bounds lead the layout: when it is moved, dragged
 * or resized, childBoundsChanged clamps it and recomputes the button, frame and outline that paint
 * uses. The dismiss button, Escape and clicks beside the panel close it through a posted
 * dismissCommand, the last two only where closing from outside is allowed. launchModal wraps the
 * dialog in a Callback that owns it.
 */
#include "cmn/ui/FullClientDialog.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DialogDismissButton.h"
#include "cmn/ui/IDraggableComponent.h"

namespace cmn
{
namespace
{
    constexpr int edge = 20; // the panel's margin, and the least distance of the content from the top-left
} // namespace

FullClientDialog::FullClientDialog (juce::Component& owner, const juce::String& title,
                                    std::unique_ptr<juce::Component> c, Options o)
    : content (std::move (c)),
      options (o)
{
    jassert (content != nullptr);

    setName (title);
    setOpaque (false);
    // Must be set before setBounds below, because resized lays out the button, frame and outline
    // from it. A bold font 20 pixels high gives a title row of 28.
    titleHeight = juce::roundToInt (getDefaultTheme().boldFont.getHeight() * 1.4f);
    owner.addChildComponent (this);

    // Amounts larger than any panel mean that no part of the content may leave the dialog while it
    // is dragged.
    constrainer.setMinimumOnscreenAmounts (0x10000, 0x10000, 0x10000, 0x10000);

    dismissButton = createDialogDismissButton();
    dismissButton->addListener (this);
    addChildComponent (*dismissButton);
    dismissButton->setVisible (options.showDismissButton);

    addAndMakeVisible (*content);

    // Sizing to the owner centres the content and keeps it at least 20 pixels from the top-left.
    setBounds (owner.getLocalBounds());

    setAlwaysOnTop (true);
    setVisible (true);
    content->grabKeyboardFocus();
}

FullClientDialog::~FullClientDialog()
{
    // Both the dialog and its children are detached before anything is deleted, so no parent is
    // left with a pointer to a dead component.
    setVisible (false);

    if (auto* owner = getParentComponent())
        owner->removeChildComponent (this);

    dismissButton->removeListener (this);
    removeChildComponent (dismissButton.get());
    removeChildComponent (content.get());
    dismissButton.reset();
    content.reset();
}

juce::Component::SafePointer<FullClientDialog> FullClientDialog::launchModal (juce::Component& owner,
                                                                              const juce::String& title,
                                                                              std::unique_ptr<juce::Component> content,
                                                                              float dimAmount)
{
    if (content == nullptr)
        return {};

    // Released to the modal manager by enterModalState below. The dialog is a member of the
    // callback, so the last argument there is false: the manager must not delete the dialog
    // separately.
    auto* callback = new Callback (owner, title, std::move (content), Options{ dimAmount, true, true });
    auto& dialog = callback->getDialog();
    // Becomes null once the dialog is deleted, so the caller can keep it and test it later.
    juce::Component::SafePointer<FullClientDialog> result (&dialog);

    dialog.content->setVisible (true);
    dialog.setVisible (true);
    dialog.content->grabKeyboardFocus();
    dialog.setBounds (0, 0, owner.getWidth(), owner.getHeight());

    // From here the modal manager owns the callback, and with it the dialog.
    dialog.enterModalState (true, callback, false);
    return result;
}

void FullClientDialog::dismiss() { postCommandMessage (dismissCommand); }

//==============================================================================
juce::Rectangle<int> FullClientDialog::getFrameArea()
{
    // Content of 300 x 200 at (100, 100) with a title row of 28 gives a frame of 340 x 268 at (80,
    // 52).
    const auto c = content->getBounds();
    const juce::Rectangle<int> area (c.getX() - edge, c.getY() - titleHeight - edge, c.getWidth() + 2 * edge,
                                     c.getHeight() + titleHeight + 2 * edge);

    // The cached shadow depends only on the frame's size, so a drag reuses it and a resize makes
    // paint render it again.
    if (area.getWidth() != frameArea.getWidth() || area.getHeight() != frameArea.getHeight())
        shadow = {};

    frameArea = area;
    return area;
}

void FullClientDialog::updateFrame()
{
    const auto c = content->getBounds();
    const int w = juce::jmax (0, c.getWidth());
    const int h = juce::jmax (0, c.getHeight() + titleHeight);
    // A square as high as the title row, at its right end: in the example above, 28 x 28 at (372,
    // 72). If the content is narrower than that, the button starts at the content's left edge.
    dismissButton->setBounds (c.getX() + w - juce::jmin (w, titleHeight), c.getY() - titleHeight,
                              juce::jmax (0, titleHeight), juce::jmin (h, titleHeight));
    getFrameArea();
}

void FullClientDialog::refreshPath()
{
    // repaint only marks the area, so the new outline is in place before paint runs.
    repaint();

    const auto c = content->getBounds().toFloat();
    const auto t = (float)titleHeight;
    outline.clear();
    outline.addRoundedRectangle (c.getX() - 4.5f, c.getY() - t - 4.5f, juce::jmax (0.0f, c.getWidth() + 9.0f),
                                 juce::jmax (0.0f, c.getHeight() + t + 9.0f), 9.0f);
}

void FullClientDialog::keepContentInside()
{
    // Only the left and top are clamped. Content 1000 wide in an 800 wide owner would be centred
    // at -100 and is moved to 20, running off the right.
    content->setTopLeftPosition (juce::jmax (edge, content->getX()), juce::jmax (edge, content->getY()));
}

void FullClientDialog::resized()
{
    // A changed size centres the content again and so discards any dragged position; a call with
    // the same size leaves it where it is.
    if (getLocalBounds() != lastBounds)
    {
        lastBounds = getLocalBounds();
        content->centreWithSize (content->getWidth(), content->getHeight());
        keepContentInside();
    }

    updateFrame();
    refreshPath();
}

void FullClientDialog::childBoundsChanged (juce::Component* child)
{
    // updateFrame moves the dismiss button, which also reports here and must not start another
    // layout.
    if (child != content.get())
        return;

    // A correction made here calls this method once more from inside; that inner call finds the
    // position valid and moves nothing, so the recursion ends.
    keepContentInside();
    updateFrame();
    refreshPath();
}

//==============================================================================
void FullClientDialog::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();

    if (options.dimAmount > 0.0f)
        g.fillAll (juce::Colour ((juce::uint8)128, (juce::uint8)128, (juce::uint8)128, (juce::uint8)63));

    const auto frame = getFrameArea();

    if (shadow.isNull())
    {
        shadow =
            juce::Image (juce::Image::ARGB, juce::jmax (1, frame.getWidth()), juce::jmax (1, frame.getHeight()), true);
        juce::Graphics sg (shadow);
        juce::Path body;
        // The 10 pixel inset leaves room for the blur radius of 10 inside the image.
        body.addRoundedRectangle (10.0f, 10.0f, (float)frame.getWidth() - 20.0f, (float)frame.getHeight() - 20.0f,
                                  12.0f);
        juce::DropShadow (theme.shadowColour, 10, { 0, 2 }).drawForPath (sg, body);
    }

    if (! g.getClipBounds().isEmpty())
    {
        // Images are drawn with the opacity of the current colour, so an opaque one is set first.
        g.setColour (juce::Colours::black);
        g.drawImageAt (shadow, frame.getX(), frame.getY());
    }

    g.setColour (theme.windowBackgroundColour);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        const auto c = content->getBounds();
        juce::Rectangle<int> title (c.getX(), c.getY() - titleHeight, juce::jmax (0, c.getWidth()), titleHeight);
        const int buttonX = dismissButton->getX();
        title.setX (juce::jmin (c.getX(), buttonX));
        // The text stops where the button begins, even when the button is hidden, because
        // updateFrame places it either way.
        title.setWidth (buttonX - title.getX());

        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawText (getName(), title, juce::Justification::centred, true);
    }

    g.setColour (theme.outlineColour);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
void FullClientDialog::mouseDown (const juce::MouseEvent& e)
{
    if (getFrameArea().contains (e.getPosition()))
    {
        // The content is dragged, not the dialog, which goes on covering the owner; the panel
        // follows through childBoundsChanged.
        dragger.startDraggingComponent (content.get(), e);
        dragging = true;
        return;
    }

    // A click on the dimmed area around the panel.
    inputAttemptWhenModal();
}

void FullClientDialog::mouseDrag (const juce::MouseEvent& e)
{
    // Only a press that began on the frame moves the panel.
    if (dragging)
        dragger.dragComponent (content.get(), e, &constrainer);
}

void FullClientDialog::mouseUp (const juce::MouseEvent&) { dragging = false; }

void FullClientDialog::mouseExit (const juce::MouseEvent&) { dragging = false; }

bool FullClientDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed even when the dialog stays open; other keys are passed on.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    inputAttemptWhenModal();
    return true;
}

void FullClientDialog::handleCommandMessage (int commandId)
{
    if (commandId != dismissCommand)
        return;

    // The modal manager finishes asynchronously, so the dialog still exists on the next line,
    // which hides it at once.
    exitModalState (0);
    setVisible (false);
}

bool FullClientDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (closesFromOutside() && AppServices::get() != nullptr && AppServices::get()->isMainFrameWindow (target))
        return true;

    // These tests look at the target itself, not at its parents, and a null target fails all
    // three.
    return dynamic_cast<const juce::AlertWindow*> (target) != nullptr ||
           dynamic_cast<const CallOutDialog*> (target) != nullptr ||
           dynamic_cast<const IDraggableComponent*> (target) != nullptr;
}

void FullClientDialog::inputAttemptWhenModal()
{
    // Posting lets the current mouse or key handler return before the dialog starts to close.
    if (closesFromOutside())
        postCommandMessage (dismissCommand);
    else
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
}

void FullClientDialog::buttonClicked (juce::Button* button)
{
    if (button == dismissButton.get())
        postCommandMessage (dismissCommand);
}

//==============================================================================
FullClientDialog::Callback::Callback (juce::Component& owner, const juce::String& title,
                                      std::unique_ptr<juce::Component> content, Options options)
    : dialog (owner, title, std::move (content), options)
{
}

// The search starts at the component's parent, so a dialog passed in does not match itself. The
// order of the classes decides, not the distance: a surrounding DialogWindow wins over a nearer
// call-out. Only the DialogWindow receives the result, and without an enclosing dialog nothing
// happens.
void dismissEnclosingDialog (juce::Component* component, int result)
{
    if (component == nullptr)
        return;

    if (auto* dialogWindow = component->findParentComponentOfClass<juce::DialogWindow>())
    {
        dialogWindow->exitModalState (result);
        return;
    }

    if (auto* callOut = component->findParentComponentOfClass<CallOutDialog>())
    {
        callOut->postCommandMessage (CallOutDialog::dismissCommand);
        return;
    }

    if (auto* fullClient = component->findParentComponentOfClass<FullClientDialog>())
        fullClient->postCommandMessage (FullClientDialog::dismissCommand);
}
} // namespace cmn
