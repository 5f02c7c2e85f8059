/*
 * Paints popup menus and the menu bar, and reports the sizes that they are laid out with. Colours
 * are read from menuColours and fonts from baseFont and boldFont at each call; only the tick
 * outline is kept between calls. Measuring and painting are separate calls that have to agree.
 * Popup items are measured and painted from getPopupMenuFont() with the same 1.3 ratio of row
 * height to font height, and menu bar items take getMenuBarFont() on both sides.
 */
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

namespace cmn
{
using namespace colours;

juce::Path BaseLookAndFeel::getMenuTickShape()
{
    // Built on the first call and shared from then on; callers get a copy. Its units are
    // arbitrary, about 7.3 wide by 10 high, so a caller has to scale it to its own area.
    static const juce::Path tick = []
    {
        juce::Path p;
        p.startNewSubPath (6.33815f, 4.64740f);
        p.lineTo (7.74855f, 3.94220f);
        p.lineTo (9.71965f, 7.88439f);
        p.lineTo (8.30925f, 7.88439f);
        p.lineTo (12.25145f, 0.0f);
        p.lineTo (13.66185f, 0.70520f);
        p.lineTo (9.01445f, 10.0f);
        p.closeSubPath();
        p.setUsingNonZeroWinding (true);
        return p;
    }();

    return tick;
}

void BaseLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (menuColours.menuBackgroundColour);
    g.setColour (menuColours.menuOutlineColour);
    g.drawRect (0, 0, width, height, 1);
}

void BaseLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        // A row 10 high gives t = 4, so a 1-pixel line is drawn at y + 4. It is inset by 5 at each
        // end, and rows narrower than 11 get zero width instead of a negative one.
        const int t = juce::jmin (h, h / 2 - 1);
        const int lineHeight = h - t < 1 ? h - t : 1;
        g.setColour (alphaTimes (menuColours.menuSeparatorColour, 0.5f));
        g.fillRect (x + 5, y + t, w < 11 ? 0 : w - 10, juce::jmax (0, lineHeight));
        return;
    }

    auto r = area.reduced (1);
    auto colour = textColourToUse != nullptr ? *textColourToUse : menuColours.menuTextColour;

    if (isHighlighted)
    {
        g.setColour (menuColours.menuHighlightColour);
        g.fillRect (r);
        colour = menuColours.menuHighlightedTextColour;
    }

    // This colour stays set for the tick, the submenu arrow, the text and the shortcut. setOpacity
    // has to follow it, because setting a colour again would bring back full strength.
    g.setColour (colour);

    if (! isActive)
        g.setOpacity (0.3f);

    // Caps the font at the row height divided by 1.3, so a row 26 high allows at most 20. It is
    // the reverse of the rule in getIdealPopupMenuItemSize; change both together.
    auto font = getPopupMenuFont();
    if (font.getHeight() > (float)h / 1.3f)
        font.setHeight ((float)h / 1.3f);

    // The column is cut off even with no icon or tick, which keeps the texts of all rows aligned.
    // A row 22 high leaves r 20 high and so a column 25 wide, or 19 by 14 after the 3-pixel
    // margin. An icon takes precedence over a tick.
    auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4));
    const auto iconSquare = iconArea.reduced (3);

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconSquare.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tickArea = iconSquare.toFloat().reduced (0.0f, (float)iconSquare.getHeight() / 8.0f);
        const auto tick = getMenuTickShape();
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the uncapped menu font: an ascent of 10 gives a = 6, a triangle
        // 6 high and 3.6 wide. Its strip leaves r before the text is laid out, so the text can't
        // run under it.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto strip = r.removeFromRight ((int)a);
        const float sx = (float)strip.getX();
        const float cy = (float)(r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (sx, cy - a / 2.0f, sx, cy + a / 2.0f, sx + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.setFont (font);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    // The shortcut shares r with the item text, one aligned left and the other right, at 80% of
    // the font height already capped for this row.
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.8f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void BaseLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    g.setFont (boldFont);
    g.setColour (menuColours.menuHeaderTextColour);
    // Starts 12 pixels in and gives up 16 in width, which leaves 4 free on the right.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16, area.getHeight(),
                      juce::Justification::centred, 1);
}

juce::Font BaseLookAndFeel::getPopupMenuFont() { return baseFont; }

void BaseLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = menuColours.menuBackgroundColour;
    const float w = (float)width, h = (float)height;

    // The strip is solid from its outer edge to the middle and then fades out towards the menu
    // items: at the bottom for the up arrow, at the top for the down arrow. The fill stays 1 pixel
    // inside so that it doesn't cover the menu outline.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f, background.withAlpha (0.0f), 0.0f,
                                             isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    // y1 is the base of the triangle and y2 its tip. With h = 20 the up arrow has its base at 12
    // and its tip at 6; the down arrow swaps them.
    const float y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const float y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);

    juce::Path p;
    p.addTriangle (w / 2.0f - 0.3f * h, y1, w / 2.0f + 0.3f * h, y1, w / 2.0f, y2);
    g.setColour (menuColours.menuTextColour.withAlpha ((juce::uint8)0x7F));
    g.fillPath (p);
}

void BaseLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                 int& idealWidth, int& idealHeight)
{
    // A standard height of zero or less means that none is set, here and below. Separators then
    // get a height of 10, otherwise half the standard height.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    if (standardMenuItemHeight > 0 && font.getHeight() > (float)standardMenuItemHeight / 1.3f)
        font.setHeight ((float)standardMenuItemHeight / 1.3f);

    // The height comes first because the width adds it twice, as room for the icon column and the
    // submenu arrow. A font 20 high with no standard height gives 26, and a text 100 wide then
    // asks for 152.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = (int)std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

int BaseLookAndFeel::getMenuWindowFlags() { return juce::ComponentPeer::windowHasDropShadow; }

void BaseLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&)
{
    g.setColour (menuColours.menuBackgroundColour);
    g.fillRect (0, 0, width, height);
    g.setColour (menuColours.menuOutlineColour);
    g.drawRect (0, 0, width, height, 1);
}

// A font 15 high gives a bar 20 high.
int BaseLookAndFeel::getDefaultMenuBarHeight() { return juce::roundToInt (4.0f / 3.0f * baseFont.getHeight()); }

int BaseLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText)
{
    const auto font = getMenuBarFont (menuBar, itemIndex, itemText);
    // The bar height is added as padding. drawMenuBarItem centres the text, so half of it falls on
    // each side.
    return (int)std::ceil (font.getStringWidthFloat (itemText)) + menuBar.getHeight();
}

juce::Font BaseLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&) { return baseFont; }

void BaseLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                       const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen, bool,
                                       juce::MenuBarComponent& menuBar)
{
    juce::Colour colour;

    // Tested first, so a disabled bar shows no highlight even under the mouse or with a menu open.
    if (! menuBar.isEnabled())
    {
        colour = alphaTimes (menuColours.menuTextColour, 0.5f);
    }
    else if (isMenuOpen || isMouseOverItem)
    {
        g.setColour (menuColours.menuHighlightColour);
        g.fillRect (0, 0, width, height);
        colour = menuColours.menuHighlightedTextColour;
    }
    else
    {
        colour = menuColours.menuTextColour;
    }

    g.setColour (colour);
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

juce::Component* BaseLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return options.getParentComponent();
}
} // namespace cmn
