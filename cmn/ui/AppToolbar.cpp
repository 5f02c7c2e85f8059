/*
 * Lays out owned components along a strip and moves those that do not fit into a popup. Adding an
 * item or resizing the strip leads to layoutItems(), which asks getItemSize() for each item's
 * limits, lets JUCE's StretchableObjectResizer share out the length, then places the items and
 * hides those beyond the usable part. A click on the overflow button builds a
 * MissingItemsComponent, which makes the overflowed items its own children and hands them back in
 * its destructor. The toolbar owns the items throughout; only their parent changes. A separate
 * list marks owner-hidden items, since overflowed ones are invisible too.
 */
#include "cmn/ui/AppToolbar.h"

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/BarThickness.h"
#include "cmn/ui/BaseDockingPanel.h"
#include "cmn/ui/BaseLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
    /** The height of text buttons and other components added with a width only. */
    int getItemHeight() { return juce::roundToInt (1.7 * getDefaultTheme().fontHeightUnit); }

    /** Spacers first, then the fixed spacers by size, the other items last. */
    int getResizeOrder (juce::Component* item)
    {
        if (auto* spacer = dynamic_cast<AppToolbar::Spacer*> (item))
        {
            if (spacer->fixedSize <= 0.0f)
                return 0;

            // The resizer changes low numbers first, so stretchable spacers absorb what their
            // limits allow before a fixed one gives way; a fixed size of 0.5 gives 1, and 1.5
            // gives 2.
            return spacer->fixedSize <= 1.0f ? 1 : 2;
        }

        return 3;
    }
} // namespace

//==============================================================================
AppToolbar::Spacer::Spacer (float fixed, int minimum)
    : fixedSize (fixed),
      minimumSize (minimum)
{
    setInterceptsMouseClicks (false, false);
}

void AppToolbar::Spacer::paint (juce::Graphics& g)
{
    if (! drawBar)
        return;

    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour (getDefaultTheme().outlineColour);

    if (vertical)
        g.fillRect (0.1f * w, 0.4f * h, 0.8f * w, 0.2f * h);
    else
        g.fillRect (0.4f * w, 0.1f * h, 0.2f * w, 0.8f * h);
}

//==============================================================================
AppToolbar::MissingItemsComponent::MissingItemsComponent (AppToolbar& toolbar, int height)
    : juce::PopupMenu::CustomComponent (true),
      owner (&toolbar),
      rowHeight (height)
{
    // Walks backwards while inserting at the front, so the children and oldIndexes both end up in
    // item order: with items 3 and 4 overflowed, 4 goes in first and the indexes read 3, 4.
    for (int i = toolbar.items.size(); --i >= 0;)
    {
        auto* item = toolbar.items.getUnchecked (i);

        if (dynamic_cast<Spacer*> (item) != nullptr || item->isVisible() || toolbar.isItemHidden (item))
            continue;

        oldIndexes.insert (0, i);
        item->setVisible (true);
        addAndMakeVisible (item, 0);
    }

    layout (400);
}

AppToolbar::MissingItemsComponent::~MissingItemsComponent()
{
    // A toolbar deleted while the popup was open has deleted its items, which left this
    // component as they went.
    if (owner == nullptr)
        return;

    // Giving a child to the toolbar removes it from here, so --i keeps the loop on index 0 until
    // none is left. Rising item order puts each one back at its old depth: with 0 to 2 still in
    // the toolbar, 3 goes to place 3 and then 4 to place 4.
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = getChildComponent (i);
        child->setVisible (false);
        const int zOrder = i < oldIndexes.size() ? oldIndexes.removeAndReturn (i) : 0;
        owner->addChildComponent (child, zOrder);
        --i;
    }

    // The returned items are invisible and still have popup coordinates; the layout places them
    // again.
    owner->resized();
}

// With rows 30 high, a preferred width of 400 and three items 150 wide, the third would run from
// 308 to 458, so it wraps to x 8, y 38, and the size becomes 316 by 76. The x > 8 test keeps an
// item too wide for a row from leaving an empty row before it.
void AppToolbar::MissingItemsComponent::layout (int preferredWidth)
{
    int x = 8, y = 8, right = 0;

    for (auto* child : getChildren())
    {
        int preferred = 0, minimum = 0, maximum = 0;

        // Popup rows run left to right, hence false even for a vertical toolbar.
        if (owner == nullptr || ! owner->getItemSize (child, rowHeight, false, preferred, minimum, maximum))
            continue;

        if (x + preferred > preferredWidth && x > 8)
        {
            x = 8;
            y += rowHeight;
        }

        const int h = child->getHeight();
        child->setBounds (x, y + std::max (0, juce::roundToInt ((rowHeight - h) * 0.5)), preferred, h);
        x += preferred;
        right = std::max (right, x);
    }

    setSize (right + 8, y + rowHeight + 8);
}

void AppToolbar::MissingItemsComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = getWidth();
    idealHeight = getHeight();
}

//==============================================================================
AppToolbar::AppToolbar (float scale)
{
    overflowButton.reset (getLookAndFeel().createTabBarExtrasButton());
    addChildComponent (*overflowButton);
    // Keeps the button above items added later, so the items' child positions match their indexes,
    // which the popup's destructor relies on.
    overflowButton->setAlwaysOnTop (true);
    overflowButton->addListener (this);
    overflowButton->setTooltip ("More...");

    setOpaque (true);

    const int t = getBarThickness (scale);
    // Setting the bounds runs resized() and through it layoutItems(), which uses the overflow
    // button, so the button has to exist by now.
    setBounds (0, 0, t, t);
}

AppToolbar::~AppToolbar()
{
    items.clear();
    hiddenItems.clear();
    overflowButton.reset();
}

//==============================================================================
juce::Component* AppToolbar::addItem (juce::Component* component, const juce::String& tooltip)
{
    if (component == nullptr)
        return nullptr;

    if (tooltip.isNotEmpty())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (component))
            client->setTooltip (tooltip);

    component->setWantsKeyboardFocus (false);
    items.add (component);
    component->setVisible (true);
    addAndMakeVisible (component);
    resized();
    return component;
}

juce::Component* AppToolbar::addComponent (juce::Component* component, int width, const juce::String& tooltip)
{
    if (component == nullptr)
        return nullptr;

    // The size comes first: addItem() lays out at once, and in a horizontal strip an item of width
    // 0 would be left out.
    component->setBounds (0, 0, width, getItemHeight());
    return addItem (component, tooltip);
}

juce::TextButton* AppToolbar::addTextButton (const juce::String& tooltip, const juce::String& text)
{
    auto* button = new juce::TextButton (text);
    const auto textWidth = std::ceil (getDefaultTheme().baseFont.getStringWidthFloat (text));
    button->setSize (juce::roundToInt (1.5 * textWidth), getItemHeight());
    addItem (button, tooltip);
    return button;
}

juce::Button* AppToolbar::addIconButton (const juce::String& tooltip, int svgResourceId, float marginRatio)
{
    auto* button = new SvgDrawableButton (svgResourceId, marginRatio, juce::DrawableButton::ImageFitted, 0.9f);
    // The side is fixed from the thickness at this moment and layouts keep it, so the strip's
    // direction and size need to be set before icons are added.
    const int side = getThickness() - 1;
    button->setSize (side, side);
    addItem (button, tooltip);
    return button;
}

juce::Button* AppToolbar::addInactiveIcon()
{
    auto* button = addIconButton ({}, 9, 0.15f);
    button->setEnabled (false);
    return button;
}

AppToolbar::Spacer* AppToolbar::addSpacer (int size)
{
    auto* spacer = new Spacer (0.0f, size);
    addItem (spacer);
    return spacer;
}

AppToolbar::Spacer* AppToolbar::addFlexibleSpace()
{
    auto* spacer = new Spacer (0.5f, 4);
    addItem (spacer);
    return spacer;
}

//==============================================================================
bool AppToolbar::isItemHidden (juce::Component* component) const
{
    return std::binary_search (hiddenItems.begin(), hiddenItems.end(), component);
}

void AppToolbar::setItemHidden (juce::Component* component, bool hidden)
{
    if (component == nullptr)
        return;

    if (auto* spacer = dynamic_cast<Spacer*> (component))
    {
        spacer->drawBar = ! hidden;
        spacer->repaint();
        return;
    }

    // The lower bound serves as both lookup result and insertion point, which keeps the vector
    // sorted as the binary search in isItemHidden() requires. Hiding an item twice changes
    // nothing.
    const auto place = std::lower_bound (hiddenItems.begin(), hiddenItems.end(), component);
    const bool present = place != hiddenItems.end() && *place == component;

    if (hidden)
    {
        if (present)
            return;

        hiddenItems.insert (place, component);
        resized();
        return;
    }

    // A drawable button may have changed its enablement while hidden: show the matching image.
    if (auto* drawable = dynamic_cast<juce::DrawableButton*> (component))
        drawable->enablementChanged();

    if (present)
    {
        hiddenItems.erase (place);
        resized();
    }
}

//==============================================================================
bool AppToolbar::getItemSize (juce::Component* item, int thickness, bool isVertical, int& preferred, int& minimum,
                              int& maximum) const
{
    if (auto* spacer = dynamic_cast<Spacer*> (item))
    {
        if (spacer->fixedSize <= 0.0f)
        {
            preferred = 2 * thickness;
            minimum = spacer->minimumSize;
            maximum = 32768;
            return true;
        }

        // With a thickness of 30, a 0.5 spacer with minimum 4 prefers 15, may shrink to 4 and
        // cannot grow past 15; with its bar on it is fixed at 15. Without a bar, a minimum of 0
        // drops it from the layout.
        const int s = juce::roundToInt (thickness * spacer->fixedSize);

        if (spacer->drawBar)
        {
            preferred = minimum = maximum = s;
            return s > 0;
        }

        minimum = std::min (s, spacer->minimumSize);
        preferred = minimum == 0 ? 0 : s;
        maximum = s;
        return minimum > 0;
    }

    if (isItemHidden (item))
        return false;

    // All three limits are the item's present size, so the resizer cannot alter it and repeated
    // layouts do not drift. An item with no extent is skipped.
    preferred = minimum = maximum = isVertical ? item->getHeight() : item->getWidth();
    return preferred > 0;
}

// At thickness 30 and length 100, a 60 wide item, a 0.5 spacer with minimum 4 and a 50 wide item
// prefer 125 in all; the spacer shrinks to 4, but 114 still exceeds 100. The overflow button is 21
// wide with its left edge at 76, so 72 is usable: the first item ends at 60 and the spacer at 64,
// both shown, while the last would end at 114 and is hidden.
void AppToolbar::layoutItems()
{
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const int thickness = getThickness();
    const int length = getLength();

    juce::StretchableObjectResizer resizer;
    juce::Array<juce::Component*> laidOut;

    for (auto* item : items)
    {
        if (auto* spacer = dynamic_cast<Spacer*> (item))
            spacer->vertical = vertical;

        int preferred = 0, minimum = 0, maximum = 0;

        if (getItemSize (item, thickness, vertical, preferred, minimum, maximum))
        {
            item->setVisible (true);
            resizer.addItem (preferred, minimum, maximum, getResizeOrder (item));
            laidOut.add (item);
        }
        else
        {
            item->setVisible (false);
        }
    }

    resizer.resizeToFit (length);

    int total = 0;

    for (int i = 0; i < resizer.getNumItems(); ++i)
        total += (int)resizer.getItemSize (i);

    // Items squeezed by a side panel that is still opening or closing only look as if they
    // overflow; the next layout after the animation decides.
    bool overflowing = total > length;

    if (auto* panel = findParentComponentOfClass<BaseDockingPanel>())
        if (panel->isAnimating())
            overflowing = false;

    const int b = juce::roundToInt (0.7 * thickness);
    overflowButton->setSize (b, b);
    overflowButton->setVisible (overflowing);
    overflowButton->setEnabled (true);

    if (vertical)
        overflowButton->setCentrePosition (getWidth() / 2, getHeight() - b / 2 - 4);
    else
        overflowButton->setCentrePosition (getWidth() - b / 2 - 4, getHeight() / 2);

    const int usable = overflowing ? (vertical ? overflowButton->getY() : overflowButton->getX()) - 4 : length;
    auto& animator = juce::Desktop::getInstance().getAnimator();
    int p = 0;

    for (int i = 0; i < laidOut.size(); ++i)
    {
        auto* item = laidOut.getUnchecked (i);
        const int size = (int)resizer.getItemSize (i);
        const bool isSpacer = dynamic_cast<Spacer*> (item) != nullptr;

        // A running animation would overwrite the bounds set below; false stops it without first
        // jumping the item to its target.
        animator.cancelAnimation (item, false);

        if (vertical)
        {
            if (isSpacer)
                item->setBounds (0, p, getWidth(), size);
            else
            {
                const int w = item->getWidth();
                item->setBounds (std::max (0, juce::roundToInt ((getWidth() - w) * 0.5)), p, w, size);
            }
        }
        else
        {
            if (isSpacer)
                item->setBounds (p, 0, size, getHeight());
            else
            {
                const int e = item->getHeight();
                item->setBounds (p, std::max (0, juce::roundToInt ((getHeight() - e) * 0.5)), size, e);
            }
        }

        p += size;
        item->setVisible (p <= usable);
    }
}

//==============================================================================
void AppToolbar::lookAndFeelChanged()
{
    // Items borrowed by an open overflow popup are not children of the toolbar: tell each one.
    for (auto* item : items)
        item->lookAndFeelChanged();
}

void AppToolbar::paint (juce::Graphics& g)
{
    if (! isOpaque())
        return;

    auto& theme = getDefaultTheme();
    theme.fillPanelBackground (g, getLocalBounds(), vertical, shaded, colourIndex);
    g.setColour (theme.outlineColour);
    theme.drawBorderLines (g, getWidth(), getHeight(), border);
}

void AppToolbar::resized() { layoutItems(); }

void AppToolbar::buttonClicked (juce::Button* button)
{
    if (button != overflowButton.get())
        return;

    juce::PopupMenu menu;
    // Building the content already takes the items out of the toolbar. No callback is passed,
    // since their return hangs on the content's destruction.
    menu.addCustomItem (1, std::make_unique<MissingItemsComponent> (*this, getThickness()));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (overflowButton.get()));
}
} // namespace cmn
