/*
 * Moves a panel between a place inside its parent and one just outside the left or right edge.
 * getTargetBounds works out both places, showOrHide slides between them, and a resize of the
 * parent puts the bar on the one that matches the shown flag. A mouse listener on the parent feeds
 * pushDrag and pushEnd, which shift the bar and then settle it through showOrHide.
 */
#include "cmn/ui/SideBarComp.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    constexpr int slideMs = 250;
    constexpr int closeButtonWidth = 30;
    constexpr int backgroundColourId = 0x100F001;
    constexpr int shadowColourId = 0x100F003;

    juce::Path crossShape()
    {
        juce::Path p;
        p.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, 0.15f);
        p.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, 0.15f);
        return p;
    }
} // namespace

SideBarComp::SideBarComp (const juce::String& title, bool onLeftEdge, int width, int shadow, int titleRowHeight)
    : closeButton ("Close", juce::Colours::transparentBlack, juce::Colours::transparentBlack,
                   juce::Colours::transparentBlack),
      onLeft (onLeftEdge),
      barWidth (width),
      shadowWidth (shadow),
      titleHeight (titleRowHeight)
{
    auto& theme = getDefaultTheme();
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (theme.boldFont);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    closeButton.setShape (crossShape(), false, true, false);
    closeButton.setOutline (theme.textColour, 0.0f);
    closeButton.setColours (theme.textColour.withAlpha (0.7f), theme.textColour, theme.accentColour);
    closeButton.onClick = [this] { showOrHide (false); };
    addAndMakeVisible (closeButton);
}

SideBarComp::~SideBarComp()
{
    // Takes both listeners off the parent, which may outlive the bar and would keep calling them.
    watchParent (nullptr);
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

void SideBarComp::setContent (juce::Component* c, bool owned)
{
    // The old content leaves the bar before the reset below, which deletes it if the bar owned it.
    if (content != nullptr)
        removeChildComponent (content);

    ownedContent.reset (owned ? c : nullptr);
    content = c;

    if (content != nullptr)
        addAndMakeVisible (content);

    resized();
}

void SideBarComp::setHeader (juce::Component* h, bool owned)
{
    if (header != nullptr)
        removeChildComponent (header);

    ownedHeader.reset (owned ? h : nullptr);
    header = h;

    if (header != nullptr)
        addAndMakeVisible (header);

    resized();
}

// With a parent 800 wide and a bar of 300, a left bar sits at x 0 when shown and -300 when hidden,
// a right bar at 500 and 800. A narrower parent shrinks the bar to its own width; without a parent
// the bar stays where it is.
juce::Rectangle<int> SideBarComp::getTargetBounds (bool forShown) const
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return getBounds();

    const int pw = parent->getWidth(), ph = parent->getHeight();
    const int w = juce::jmin (pw, barWidth);

    if (onLeft)
        return { forShown ? 0 : -w, 0, w, ph };

    return { forShown ? pw - w : pw, 0, w, ph };
}

void SideBarComp::showOrHide (bool show)
{
    shown = show;
    const auto target = getTargetBounds (show);

    if (show)
        shownBounds = target;

    auto& animator = juce::Desktop::getInstance().getAnimator();

    // On screen a snapshot of the bar slides, fast at first and slowing to a stop; the callback
    // below runs as the slide starts.
    if (isShowing())
        animator.animateComponent (this, target, 1.0f, slideMs, true, 1.0, 0.0);
    else
        setBounds (target);

    if (onShownStateChanged)
        onShownStateChanged (show);
}

void SideBarComp::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    if (&c == watchedParent.getComponent() && wasResized)
        setBounds (getTargetBounds (shown));
}

void SideBarComp::watchParent (juce::Component* parent)
{
    if (auto* old = watchedParent.getComponent())
    {
        old->removeComponentListener (this);
        old->removeMouseListener (&pushWatcher);
    }

    watchedParent = parent;

    if (parent != nullptr)
    {
        parent->addComponentListener (this);
        // The true also brings in events from the parent's nested children, where a drag may
        // begin.
        parent->addMouseListener (&pushWatcher, true);
    }
}

void SideBarComp::parentHierarchyChanged()
{
    // Also called when a component further up changes parent; the listeners can then stay as they
    // are.
    if (getParentComponent() != watchedParent.getComponent())
        watchParent (getParentComponent());
}

void SideBarComp::pushDrag (const juce::MouseEvent& e)
{
    auto* parent = watchedParent.getComponent();

    if (parent == nullptr || ! shown)
        return;

    const auto pos = e.getEventRelativeTo (parent).getPosition();
    const auto start = e.getEventRelativeTo (parent).getMouseDownPosition();

    if (! dragging)
    {
        // A push begins once a drag that started outside the bar has reached it; one from inside
        // never pushes.
        if (getBounds().contains (start) || ! getBounds().contains (pos))
            return;

        dragging = true;
        dragStartBounds = getBounds();
        pushed = 0;
    }

    // The inner edge follows the mouse toward the bar's own edge, never inward of where it stood.
    auto b = dragStartBounds;

    // Measured from the bounds at the start of the push, so repeated drag events do not add up. A
    // left bar 300 wide at x 0 with the mouse at 220 gives 300 - 220 = 80 and moves to x -80.
    if (onLeft)
        pushed = juce::jlimit (0, b.getWidth(), b.getRight() - pos.x);
    else
        pushed = juce::jlimit (0, b.getWidth(), pos.x - b.getX());

    setBounds (b.translated (onLeft ? -pushed : pushed, 0));
}

void SideBarComp::pushEnd (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    // A bar 300 wide slides back open after a push of 149 pixels and closes after one of 150.
    const bool keep = pushed < dragStartBounds.getWidth() / 2;
    pushed = 0;
    showOrHide (keep);
}

void SideBarComp::moved()
{
    if (onMoved)
        onMoved();
}

void SideBarComp::resized()
{
    // The shadow strip is part of the bar's width, so the title, header and content get that much
    // less.
    auto area = getLocalBounds();
    const auto shadowStrip = onLeft ? area.removeFromRight (shadowWidth) : area.removeFromLeft (shadowWidth);
    juce::ignoreUnused (shadowStrip);

    auto title = area.removeFromTop (titleHeight);
    closeButton.setBounds (onLeft ? title.removeFromLeft (closeButtonWidth) : title.removeFromRight (closeButtonWidth));
    titleLabel.setBounds (title);

    if (header != nullptr)
        header->setBounds (area.removeFromTop (header->getHeight()));

    if (content != nullptr)
        content->setBounds (area);
}

void SideBarComp::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    const auto background = theme.findColour (backgroundColourId, this);
    const auto shadowBase = theme.findColour (shadowColourId, this);

    auto area = getLocalBounds();
    const auto strip = onLeft ? area.removeFromRight (shadowWidth) : area.removeFromLeft (shadowWidth);

    // Darkest next to the bar, fading to nothing away from it.
    const float barSideX = onLeft ? (float)strip.getX() : (float)strip.getRight();
    const float farX = onLeft ? (float)strip.getRight() : (float)strip.getX();
    g.setGradientFill (juce::ColourGradient (shadowBase.withAlpha (0.7f), barSideX, 0.0f, shadowBase.withAlpha (0.0f),
                                             farX, 0.0f, false));
    g.fillRect (strip);

    g.setColour (background);
    g.fillRect (area);
}
} // namespace cmn
