/*
 * Measures, draws and hit-tests a single tab and turns its clicks into calls on the bar. The
 * geometry starts from getActiveArea, which getExtraAndTextAreas divides between the text and an
 * optional extra component for both layout and painting. The bar asks getBestTabLength for a
 * length and then sets the bounds; a change in the extra component's size travels back to the bar
 * for a new layout. Orientation and index are read from the bar through a plain reference, so a
 * tab must not be used after its bar is gone.
 */
#include "cmn/ui/TabbedPagesButton.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/TabbedPagesBar.h"

#include <cmath>

namespace cmn
{
TabbedPagesButton::TabbedPagesButton (const juce::String& name, TabbedPagesBar& bar)
    : juce::Button (name),
      owner (bar)
{
    setWantsKeyboardFocus (false);
}

TabbedPagesButton::~TabbedPagesButton() = default;

// The bar sets this state on its tabs and reports the selection itself, so the change must not be
// announced as a click.
void TabbedPagesButton::setSelected (bool selected) { setToggleState (selected, juce::dontSendNotification); }

int TabbedPagesButton::getIndex() const { return owner.indexOfTabButton (this); }

// The margin is removed from every side except the one facing the pages, so the tab touches them.
// With a margin of 2 and tabs along the top, a 100 by 30 button has an active area of 96 by 28 at
// (2, 2).
juce::Rectangle<int> TabbedPagesButton::getActiveArea() const
{
    auto r = getLocalBounds();
    const int s = getLookAndFeel().getTabButtonSpaceAroundImage();
    const int o = owner.getOrientation();

    if (o != TabbedPagesBar::tabsAtLeft)
        r.removeFromRight (s);
    if (o != TabbedPagesBar::tabsAtRight)
        r.removeFromLeft (s);
    if (o != TabbedPagesBar::tabsAtBottom)
        r.removeFromTop (s);
    if (o != TabbedPagesBar::tabsAtTop)
        r.removeFromBottom (s);

    return r;
}

void TabbedPagesButton::getExtraAndTextAreas (juce::Rectangle<int>& extra, juce::Rectangle<int>& text) const
{
    text = getActiveArea();
    extra = {};
    const bool vertical = owner.isVertical();
    const int depth = vertical ? text.getWidth() : text.getHeight();
    const int overlap = getLookAndFeel().getTabButtonOverlap (depth);

    if (overlap > 0)
    {
        // Both ends along the row are kept clear of the neighbouring tabs. The limit of half the
        // size stops the area from turning negative on a very short tab.
        if (vertical)
            text = text.reduced (0, juce::jmin (overlap, text.getHeight() / 2));
        else
            text = text.reduced (juce::jmin (overlap, text.getWidth() / 2), 0);
    }

    if (extraComponent == nullptr)
        return;

    const int o = owner.getOrientation();
    const bool after = extraPlacement == afterText;

    if (vertical)
    {
        // The component's present size is its wanted size, cut to the room there is.
        const int h = juce::jmin (extraComponent->getHeight(), text.getHeight());
        // Text read bottom to top (tabs at the left) ends at the top.
        const bool atTop = (o == TabbedPagesBar::tabsAtLeft) == after;
        extra = atTop ? text.removeFromTop (h) : text.removeFromBottom (h);
        extra = extra.withSizeKeepingCentre (juce::jmin (extraComponent->getWidth(), text.getWidth()), h);
    }
    else
    {
        // A 20 by 16 component after the text in a 76 by 28 area takes the right 20 pixels,
        // centred in height, and leaves 56 for the text.
        const int w = juce::jmin (extraComponent->getWidth(), text.getWidth());
        extra = after ? text.removeFromRight (w) : text.removeFromLeft (w);
        extra = extra.withSizeKeepingCentre (w, juce::jmin (extraComponent->getHeight(), text.getHeight()));
    }
}

juce::Rectangle<int> TabbedPagesButton::getTextArea() const
{
    juce::Rectangle<int> extra, text;
    getExtraAndTextAreas (extra, text);
    return text;
}

int TabbedPagesButton::getBestTabLength (int depth)
{
    // Rounding up keeps a fraction of a pixel from being lost from the text's width.
    const int w = (int)std::ceil (getDefaultTheme().baseFont.getStringWidthFloat (getButtonText().trim()));
    const int e = getExtraTextSpace (depth);
    int length = (w + 2 * e) * 3 / 2;

    if (extraComponent != nullptr)
        length += owner.isVertical() ? extraComponent->getHeight() : extraComponent->getWidth();

    // The limits depend on the depth, so short names stay clickable and long ones do not fill the
    // row. At depth 30, a text of 50 with an extra space of 5 gives 60 * 3 / 2 = 90, within 60 to
    // 240; a text of 10 gives 30 and is raised to 60.
    return juce::jlimit (2 * depth, 8 * depth, length);
}

// The path is a trapezium in coordinates relative to the active area, not the button. Its wide
// side faces the pages and reaches 4 pixels beyond the area there; the opposite side is shorter by
// g at each end.
void TabbedPagesButton::createTabShape (juce::Path& p)
{
    const auto area = getActiveArea();
    const auto w = (float)area.getWidth();
    const auto h = (float)area.getHeight();
    const auto g = (float)getExtraTextSpace (owner.isVertical() ? area.getWidth() : area.getHeight());

    p.clear();

    switch (owner.getOrientation())
    {
    case TabbedPagesBar::tabsAtBottom:
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (g, h);
        p.lineTo (w - g, h);
        p.lineTo (w, 0.0f);
        p.lineTo (w + 4.0f, -4.0f);
        p.lineTo (-4.0f, -4.0f);
        break;

    case TabbedPagesBar::tabsAtLeft:
        p.startNewSubPath (w, 0.0f);
        p.lineTo (0.0f, g);
        p.lineTo (0.0f, h - g);
        p.lineTo (w, h);
        p.lineTo (w + 4.0f, h + 4.0f);
        p.lineTo (w + 4.0f, -4.0f);
        break;

    case TabbedPagesBar::tabsAtRight:
        p.startNewSubPath (0.0f, 0.0f);
        p.lineTo (w, g);
        p.lineTo (w, h - g);
        p.lineTo (0.0f, h);
        p.lineTo (-4.0f, h + 4.0f);
        p.lineTo (-4.0f, -4.0f);
        break;

    default:
        p.startNewSubPath (0.0f, h);
        p.lineTo (g, 0.0f);
        p.lineTo (w - g, 0.0f);
        p.lineTo (w, h);
        p.lineTo (w + 4.0f, h + 4.0f);
        p.lineTo (-4.0f, h + 4.0f);
        break;
    }

    p.closeSubPath();
}

bool TabbedPagesButton::hitTest (int x, int y)
{
    const auto area = getActiveArea();

    if (owner.isVertical())
    {
        // The middle of the tab counts over the full depth, margin included, which avoids building
        // a path. With an active area from x = 2 to 98 and overlapPixels of 5, this accepts x from
        // 7 to 92; the ends are left to the sloping shape below.
        if (x >= 0 && x < getWidth() && y >= area.getY() + overlapPixels && y < area.getBottom() - overlapPixels)
            return true;
    }
    else if (y >= 0 && y < getHeight() && x >= area.getX() + overlapPixels && x < area.getRight() - overlapPixels)
    {
        return true;
    }

    juce::Path p;
    createTabShape (p);
    // The shape starts at the active area's corner, so the point is moved into the same
    // coordinates.
    return p.contains ((float)(x - area.getX()), (float)(y - area.getY()));
}

void TabbedPagesButton::setExtraComponent (juce::Component* component, ExtraComponentPlacement placement)
{
    // The tab takes ownership of the component, and passing null removes the one it had.
    extraComponent.reset (component);
    extraPlacement = placement;

    if (component != nullptr)
        addAndMakeVisible (component);

    resized();
}

void TabbedPagesButton::resized()
{
    if (extraComponent == nullptr)
        return;

    juce::Rectangle<int> extra, text;
    getExtraAndTextAreas (extra, text);

    // An empty rectangle would overwrite the component's size, which later layouts read as its
    // wanted size.
    if (! extra.isEmpty())
        extraComponent->setBounds (extra);
}

void TabbedPagesButton::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == extraComponent.get())
    {
        // The tab's best length includes this component, so the whole row is laid out again. The
        // direct resized call covers the case where the tab's own bounds stay the same. Placing
        // the component can lead back here, but setBounds reports nothing once the bounds no
        // longer change.
        owner.resized();
        resized();
    }
}

void TabbedPagesButton::clicked (const juce::ModifierKeys& mods)
{
    // This is tested first so that a right click neither selects the tab nor requests a collapse.
    if (mods.isPopupMenu())
    {
        owner.tabClicked (getIndex(), getButtonText());
        return;
    }

    if (getIndex() == owner.getCurrentTabIndex())
        owner.collapseRequestedByUser();
    else
        owner.setCurrentTabIndex (getIndex(), true);
}

void TabbedPagesButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    auto& theme = getDefaultTheme();
    auto area = getActiveArea();

    if (isFrontTab())
    {
        g.setColour (theme.windowBackgroundColour);
    }
    else
    {
        auto fill = theme.panelColour;
        if (isMouseOver)
            fill = theme.highlightColour;
        // Tested after the hover state, so a pressed tab shows the pressed colour although the
        // mouse is also over it.
        if (isMouseDown)
            fill = theme.selectedColour;
        g.setColour (fill);
    }

    g.fillRect (area);

    if (isFrontTab())
    {
        g.setColour (theme.outlineColour);

        // The first tab has no left line. Each line is cut from the area, so the accent strip fits
        // between them: for an area of 96 by 28 at (2, 2) on a later tab, the lines are at x = 2
        // and x = 97 and the strip starts at (3, 3), 94 wide.
        if (getIndex() != 0)
            g.fillRect (area.removeFromLeft (1));

        g.fillRect (area.removeFromRight (1));
        g.setColour (theme.accentColour);
        g.fillRect (area.getX(), area.getY() + 1, area.getWidth(), juce::jmin (area.getHeight(), 3));
    }

    drawTabText (g, getTextArea().toFloat(), isMouseOver, isMouseDown);
}

void TabbedPagesButton::drawTabText (juce::Graphics& g, const juce::Rectangle<float>& area, bool isMouseOver,
                                     bool isMouseDown)
{
    auto& theme = getDefaultTheme();
    const int o = owner.getOrientation();
    const bool vertical = owner.isVertical();
    const float length = vertical ? area.getHeight() : area.getWidth();
    const float depth = vertical ? area.getWidth() : area.getHeight();

    auto font = theme.baseFont;
    if (hasKeyboardFocus (false))
        font.setUnderline (true);

    // The text is laid out in a horizontal box at the origin and then moved into place. At the
    // left it is turned to read upwards from the bottom left corner, at the right to read
    // downwards from the top right corner.
    juce::AffineTransform t;

    if (o == TabbedPagesBar::tabsAtLeft)
        t = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                .translated (area.getX(), area.getBottom());
    else if (o == TabbedPagesBar::tabsAtRight)
        t = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi)
                .translated (area.getRight(), area.getY());
    else
        t = juce::AffineTransform::translation (area.getX(), area.getY());

    float factor = 0.5f;
    if (isEnabled())
        factor = (isFrontTab() || isMouseOver || isMouseDown) ? 1.0f : 0.6f;

    const auto colour = theme.textColour;
    // The factor scales the theme colour's own alpha, so a translucent colour stays so. An opaque
    // one drops to 153 on an idle tab.
    const auto alpha = (juce::uint8)juce::jmin (255, juce::roundToInt (colour.getAlpha() * factor));

    // The transform, font and colour set below are undone when this goes out of scope.
    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (t);
    g.setFont (font);
    g.setColour (colour.withAlpha (alpha));

    const int d = juce::roundToInt (depth);
    // One line of text is allowed for every 12 pixels of depth, and at least one: a depth of 28
    // allows two.
    g.drawFittedText (getButtonText().trim(), 0, 0, juce::roundToInt (length), d, juce::Justification::centred,
                      juce::jmax (1, d / 12));
}
} // namespace cmn
