/*
 * Shows a component in a modal bubble that points at a target area on screen and closes on Escape,
 * on a click elsewhere, or when the main window is minimised. launchModal creates a Callback that
 * holds both content and panel and gives it to the modal manager, so ending the modal state leads
 * to both being destroyed. Placement flows from updatePosition through computePlacement to
 * setBounds, whose resized and moved callbacks rebuild the outline and drop the cached shadow.
 * Most ways of closing post a command, so the panel does not go while an event is still being
 * handled. A short guard after opening ignores attempts to dismiss it.
 */
#include "cmn/ui/CallOutDialog.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/DialogDismissButton.h"
#include "cmn/ui/HelpCalloutComp.h"
#include "cmn/ui/IDraggableComponent.h"

#include <cmath>

namespace juce
{
// The framework's own answer to "is any window of this process always on top" (its dialogs ask
// it too); it has no public declaration.
bool juce_areThereAnyAlwaysOnTopWindows();
} // namespace juce

namespace cmn
{
namespace
{
    // For this long after opening, a stray click or Escape brings the panel to the front instead
    // of closing it.
    constexpr int openingGuardMs = 500;
    constexpr int minimisedWatchMs = 200;

    /** Where the pointer is: while a click is being handled, where it was pressed; otherwise where
        the mouse is now. */
    juce::Point<int> pointerPosition()
    {
        auto& desktop = juce::Desktop::getInstance();

        if (auto* pressed = desktop.getDraggingMouseSource (0))
            return pressed->getLastMouseDownPosition().roundToInt();

        return desktop.getMousePosition();
    }

    juce::Rectangle<int> userAreaAround (juce::Point<int> point)
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (point))
            return display->userArea;

        return {};
    }
} // namespace

//==============================================================================
CallOutDialog::CallOutDialog (const juce::String& title, juce::Component& c, juce::Rectangle<int> area)
    : content (c)
{
    // This panel is not modal yet, so the current modal component is the one it opens over.
    // Raising that panel's guard keeps it from closing on input meant for this one; the destructor
    // lowers it again.
    if (auto* below = dynamic_cast<CallOutDialog*> (juce::Component::getCurrentlyModalComponent()))
    {
        callOutBelow = below;
        below->openingGuard = true;
    }

    // These amounts exceed any panel size, so dragging must keep the whole panel on screen and not
    // just a part of it.
    constrainer.setMinimumOnscreenAmounts (0x10000, 0x10000, 0x10000, 0x10000);

    setName (title);
    titleHeight = titleHeightFor (title);

    // Adding the content does not show it; launchModal does that once the panel is modal.
    addChildComponent (content);

    // The button and titleHeight must be in place before updatePosition, because setBounds calls
    // resized, which uses both.
    dismissButton = createDialogDismissButton();
    dismissButton->addListener (this);
    addAndMakeVisible (*dismissButton);

    setOpaque (false);
    setAlwaysOnTop (juce::juce_areThereAnyAlwaysOnTopWindows());

    // The display is chosen by the centre of the target, so the panel opens on the same screen as
    // the thing it points at.
    updatePosition (area, userAreaAround (area.getCentre()));

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setVisible (true);

    openingGuard = true;
    startTimer (openingGuardMs);

    // Focus is taken in a later message, and the panel may have been deleted by then, hence the
    // safe pointer.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<CallOutDialog> (this)]
        {
            if (safe != nullptr)
                safe->grabKeyboardFocus();
        });
}

CallOutDialog::~CallOutDialog()
{
    stopTimer();

    // The panel below may have gone first (all modal call-outs can be dismissed together).
    if (callOutBelow != nullptr)
        callOutBelow->openingGuard = false;

    dismissButton->removeListener (this);
    // The content belongs to the Callback and outlives the panel, so it is only detached here.
    removeChildComponent (&content);
}

void CallOutDialog::launchModal (const juce::String& title, std::unique_ptr<juce::Component> content,
                                 juce::Rectangle<int> targetArea)
{
    if (content == nullptr)
        return;

    auto* callback = new Callback (title, std::move (content), targetArea);
    // The last argument of enterModalState is false because the panel is a member of the callback;
    // the manager must not delete it separately.
    auto& dialog = callback->dialog;

    // From here the modal manager owns the callback, which owns the panel and the content.
    dialog.enterModalState (true, callback, false);
    // The content has to be visible before it can take the keyboard focus.
    dialog.content.setVisible (true);
    dialog.content.grabKeyboardFocus();
    dialog.setVisible (true);
    callback->startTimer (minimisedWatchMs);

    if (auto* peer = dialog.getPeer())
        peer->toFront (true);
}

void CallOutDialog::showHelpCallout (const juce::String& title, const juce::String& helpText, juce::Component* target)
{
    // Without a target the area stays empty, which makes computePlacement centre the panel.
    juce::Rectangle<int> area;

    if (target != nullptr)
        area = target->localAreaToGlobal (target->getLocalBounds());

    launchModal (title, std::make_unique<HelpCalloutComp> (helpText), area);
}

// Posting lets the caller finish first, so this can be called from the content's own event
// handlers.
void CallOutDialog::dismiss() { postCommandMessage (dismissCommand); }

int CallOutDialog::getBorderSize() noexcept { return juce::jmax (20, (int)arrowSize); }

// An empty title gives 0, which also shrinks the dismiss button to nothing and skips the title in
// paint. A bold font 15 high gives 18.
int CallOutDialog::titleHeightFor (const juce::String& title)
{
    if (title.isEmpty())
        return 0;

    // Halves round away from zero here.
    return (int)std::lround (getDefaultTheme().boldFont.getHeight() * 1.2f);
}

//==============================================================================
CallOutDialog::Placement CallOutDialog::computePlacement (int w, int h, juce::Rectangle<int> target,
                                                          juce::Rectangle<int> available,
                                                          juce::Rectangle<int> mainWindowArea)
{
    const int hw = w / 2, hh = h / 2;
    Placement result;

    // With no target, the panel is centred over the part of the main window on this display, or on
    // the display if they do not overlap. For an area at (100, 100) of 800 by 600, a 300 by 200
    // panel goes to (350, 300).
    if (target.getWidth() == 0 && target.getHeight() == 0)
    {
        auto area = available;
        const auto overMainWindow = available.getIntersection (mainWindowArea);

        if (overMainWindow.getWidth() > 0 && overMainWindow.getHeight() > 0)
            area = overMainWindow;

        result.topLeft = { area.getX() + area.getWidth() / 2 - hw, area.getY() + area.getHeight() / 2 - hh };
        // The arrow aims inside the body, so the bubble gets none.
        result.targetPoint = (result.topLeft + juce::Point<int> (hw, hh)).toFloat();
        return result;
    }

    // The panel's centre may slide along a side of the target by hwr or hhr, which stop two
    // borders short of the corners. With a border of 20, a 300 by 200 panel slides up to 110
    // sideways and 60 up or down. The indent lets the empty border overlap the target, so the
    // content area starts exactly arrowSize away.
    const float b = (float)getBorderSize();
    const float hwf = (float)hw, hhf = (float)hh;
    const float hwr = hwf - 2.0f * b, hhr = hhf - 2.0f * b, indent = b - arrowSize;

    const auto t = target.toFloat();
    const juce::Point<float> centre (t.getX() + t.getWidth() / 2.0f, t.getY() + t.getHeight() / 2.0f);

    struct Candidate
    {
        // The tip is where the arrow touches the target; from and to are the ends of the line on
        // which the panel's centre may lie.
        juce::Point<float> tip, from, to;
    };

    const juce::Point<float> below (centre.x, t.getBottom()), right (t.getRight(), centre.y), left (t.getX(), centre.y),
        above (centre.x, t.getY());

    const Candidate candidates[] = {
        { below, below + juce::Point<float> (-hwr, hhf - indent), below + juce::Point<float> (hwr, hhf - indent) },
        { right, right + juce::Point<float> (hwf - indent, -hhr), right + juce::Point<float> (hwf - indent, hhr) },
        { left, left + juce::Point<float> (-(hwf - indent), -hhr), left + juce::Point<float> (-(hwf - indent), hhr) },
        { above, above + juce::Point<float> (-hwr, -(hhf - indent)),
          above + juce::Point<float> (hwr, -(hhf - indent)) },
    };

    // Centres for which the whole panel fits: on a 1920 by 1080 area, a 300 by 200 panel allows x
    // from 150 to 1770 and y from 100 to 980.
    const auto centres = available.toFloat().reduced (hwf, hhf);
    float nearest = 1.0e9f;
    result.hasTarget = true;

    for (auto& c : candidates)
    {
        // Clamping the ends first keeps the panel on screen even when the ideal line lies partly
        // outside. The point nearest the target's centre then gives the straightest arrow.
        const juce::Line<float> constrained (centres.getConstrainedPoint (c.from), centres.getConstrainedPoint (c.to));
        const auto candidateCentre = constrained.findNearestPointTo (centre);
        auto distance = candidateCentre.getDistanceFrom (c.tip);

        // A side whose line misses the allowed area has no proper room, and the penalty ranks it
        // behind the sides that have.
        if (! centres.intersects (juce::Line<float> (c.from, c.to)))
            distance += 1000.0f;

        // The strict comparison lets the earlier candidate win a tie. With room all round, a 300
        // by 200 panel is 50 closer below or above than at the sides, so it goes below.
        if (distance < nearest)
        {
            nearest = distance;
            result.targetPoint = c.tip;
            result.topLeft = { (int)(candidateCentre.x - hwf), (int)(candidateCentre.y - hhf) };
        }
    }

    return result;
}

void CallOutDialog::updatePosition (juce::Rectangle<int> newTargetArea, juce::Rectangle<int> newAvailableArea)
{
    // Both areas are kept so that childBoundsChanged can place the panel again when the content
    // changes size.
    targetArea = newTargetArea;
    availableArea = newAvailableArea;

    const int b = getBorderSize();
    const int w = content.getWidth() + 2 * b;
    const int h = content.getHeight() + titleHeight + 2 * b;

    juce::Rectangle<int> mainWindowArea;

    if (auto* services = AppServices::get())
        if (auto* window = services->getMainWindow())
            mainWindowArea = window->getScreenBounds();

    const auto placement = computePlacement (w, h, targetArea, availableArea, mainWindowArea);
    // This must be set before setBounds, whose callbacks aim the arrow with it.
    targetPoint = placement.targetPoint;
    setBounds (placement.topLeft.x, placement.topLeft.y, w, h);
}

void CallOutDialog::refreshPath()
{
    repaint();
    // An empty image tells paint to render the shadow again for the new outline.
    background = {};
    outline.clear();

    const int b = getBorderSize();
    // After a drag the content is already at this position, so no change is reported and
    // updatePosition does not pull the panel back to its target.
    content.setTopLeftPosition (b, b + titleHeight);

    const auto c = content.getBounds().toFloat();
    // The bubble surrounds title and content with 4.5 to spare on each side. Content of 200 by 100
    // under an 18 high title, with a border of 20, gives a body at (15.5, 15.5) of 209 by 127. The
    // target is a screen position, so the panel's own position is subtracted.
    outline.addBubble ({ c.getX() - 4.5f, (float)b - 4.5f, juce::jmax (0.0f, c.getWidth() + 9.0f),
                         juce::jmax (0.0f, c.getHeight() + (float)titleHeight + 9.0f) },
                       getLocalBounds().toFloat(), targetPoint - getPosition().toFloat(), 9.0f, arrowSize * 0.7f);
}

//==============================================================================
void CallOutDialog::resized()
{
    const int b = getBorderSize();
    content.setTopLeftPosition (b, b + titleHeight);

    // The button is a square at the right end of the title strip: in a panel 240 wide with a
    // border of 20 and a title 18 high, it starts at x = 202. The limits keep sizes from going
    // negative in a tiny panel.
    const int c = juce::jmax (0, getWidth() - 2 * b);
    const int d = juce::jmax (0, getHeight() - 2 * b);
    dismissButton->setBounds (b + c - juce::jmin (c, titleHeight), b, juce::jmax (0, titleHeight),
                              juce::jmin (d, titleHeight));

    refreshPath();
}

void CallOutDialog::moved() { refreshPath(); }

void CallOutDialog::childBoundsChanged (juce::Component* child)
{
    // The dismiss button is also a child and is moved by resized, so its changes must not trigger
    // a new placement.
    if (child == &content)
        updatePosition (targetArea, availableArea);
}

void CallOutDialog::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();

    if (background.isNull())
    {
        background = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics shadow (background);
        juce::DropShadow (theme.shadowColour, 8, { 0, 2 }).drawForPath (shadow, outline);
    }

    if (! g.getClipBounds().isEmpty())
    {
        g.setColour (juce::Colours::black);
        g.drawImageAt (background, 0, 0);
    }

    g.setColour (theme.windowBackgroundColour);
    g.fillPath (outline);

    if (titleHeight > 0)
    {
        const int b = getBorderSize();
        auto title = juce::Rectangle<int> (b, b, juce::jmax (0, getWidth() - 2 * b), titleHeight);
        // The title stops where the button begins, so long text is shortened instead of running
        // beneath it.
        const int buttonX = dismissButton->getX();
        title.setX (juce::jmin (b, buttonX));
        title.setWidth (buttonX - title.getX());

        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawText (getName(), title, juce::Justification::centred, true);
    }

    g.setColour (theme.outlineColour);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Only the bubble counts as the panel; the transparent border and the shadow around it do not take
// the mouse.
bool CallOutDialog::hitTest (int x, int y) { return outline.contains ((float)x, (float)y, 1.0f); }

void CallOutDialog::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        dragger.startDraggingComponent (this, e);
}

void CallOutDialog::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        dragger.dragComponent (this, e, &constrainer);
}

bool CallOutDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    // Escape follows the same path as a click outside, so the opening guard applies to it too.
    inputAttemptWhenModal();
    return true;
}

void CallOutDialog::handleCommandMessage (int commandId)
{
    if (commandId == dismissCommand)
        exitModalState (0);
}

// While the panel is modal, these kinds of component still receive input, such as an alert or a
// second call-out opened from the content. Only the component itself is tested, not its parents.
bool CallOutDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    return dynamic_cast<const juce::AlertWindow*> (target) != nullptr ||
           dynamic_cast<const CallOutDialog*> (target) != nullptr ||
           dynamic_cast<const IDraggableComponent*> (target) != nullptr;
}

void CallOutDialog::inputAttemptWhenModal()
{
    if (openingGuard)
    {
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (true);
        return;
    }

    // The area is in screen coordinates, like the pointer. An empty one contains no point, so a
    // panel without a target takes the direct route below.
    if (targetArea.contains (pointerPosition()))
    {
        // Closes after the click has been handled; the modal state keeps it from the control there.
        postCommandMessage (dismissCommand);
        return;
    }

    exitModalState (0);
    // Hidden at once, because the modal manager deletes the panel only later.
    setVisible (false);
}

void CallOutDialog::timerCallback()
{
    // Runs once per opening: the guard ends and the timer stops itself.
    openingGuard = false;
    stopTimer();
}

void CallOutDialog::buttonClicked (juce::Button* button)
{
    // Posted because the panel owns this button and must outlast its click.
    if (button == dismissButton.get())
        postCommandMessage (dismissCommand);
}

//==============================================================================
CallOutDialog::Callback::Callback (const juce::String& title, std::unique_ptr<juce::Component> c,
                                   juce::Rectangle<int> targetArea)
    : content (std::move (c)),
      dialog (title, *content, targetArea)
{
}

// The panel goes first (it is declared after the content), then the content, then the timer.
CallOutDialog::Callback::~Callback() = default;

// The callback can live on briefly after the modal state ends, and it should not keep asking the
// panel to close.
void CallOutDialog::Callback::modalStateFinished (int) { stopTimer(); }

void CallOutDialog::Callback::timerCallback()
{
    // Polled every 200 ms, so the panel does not stay on screen alone after the main window is
    // minimised.
    if (auto* services = AppServices::get())
        if (services->isMainWindowMinimised())
            dialog.postCommandMessage (dismissCommand);
}
} // namespace cmn
