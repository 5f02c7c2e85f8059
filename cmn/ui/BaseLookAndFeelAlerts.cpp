/*
 * Draws JUCE alert windows and file chooser content in the theme's colours and supplies the alert
 * fonts, flags and button height. For an alert, drawAlertBox paints the background, asks
 * getAlertIconSquare where the icon goes, cuts a glyph out of the icon shape, then shifts the
 * ready-made text layout to the right of it and frames the window. The file browser row is painted
 * in layers too: highlight, icon, then text. Nothing here keeps state between calls; colours come
 * from findColour and fonts mostly from baseFont.
 */
#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
//==============================================================================
juce::Rectangle<int> BaseLookAndFeel::getAlertIconSquare (int windowHeight, bool compact, int textAreaHeight)
{
    // The base size s follows the window height but stops at 130, so tall windows do not get ever
    // larger icons.
    int s = juce::jmin (windowHeight + 20, 130);

    // With extra components or many buttons the window height says little about the message, so
    // the text height caps the size as well.
    if (compact)
        s = juce::jmin (s, textAreaHeight + 50);

    // The icon takes about half of s. For a window 200 high that is not compact, s is 130, side is
    // 130 - 2 * 32 = 66, x is -13 + 32 - 8 = 11 and y is 19. The lower limit of 0 only matters
    // when s is negative.
    const int side = juce::jmax (s - 2 * (s / 4), 0);
    return { -(s / 10) + s / 4 - s / 16, -(s / 10) + s / 4, side, side };
}

// The order of painting matters: the background wipes the window first, and the outline goes last
// so that neither icon nor text covers it.
void BaseLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                    juce::TextLayout& textLayout)
{
    g.fillAll (findColour (juce::AlertWindow::backgroundColourId, &alert));

    const auto type = alert.getAlertType();
    int iconSpace = 0;

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // Either condition means that more than the message takes up height, so the icon is sized
        // by the text too.
        const bool compact = alert.containsAnyExtraComponents() || alert.getNumButtons() > 2;
        const auto square = getAlertIconSquare (alert.getHeight(), compact, textArea.getHeight());
        const auto q = square.toFloat();
        const int side = square.getWidth();

        juce::Path icon;
        juce::Colour colour;
        juce::String glyph;
        float glyphOffset = 0.0f;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (q.getCentreX(), q.getY(), q.getRight(), q.getBottom(), q.getX(), q.getBottom());
            // Rounding has to happen before the glyph joins the path, or the glyph's own corners
            // would be rounded as well.
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0xFFEF5B56);
            glyph = "!";
            // A triangle is narrow at the top, so the mark is moved down into its wider part: 8
            // pixels for a side of 66.
            glyphOffset = (float)(side / 8);
        }
        else
        {
            // Each remaining type gets a disc; whatever is not InfoIcon is shown as a question.
            icon.addEllipse (q);
            const bool info = type == juce::MessageBoxIconType::InfoIcon;
            colour = juce::Colour (info ? 0xFF0F79FC : 0xFFFFD264);
            glyph = info ? "i" : "?";
        }

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (
            juce::Font (juce::Font::getDefaultSansSerifFontName(), 0.9f * q.getHeight(), juce::Font::bold), glyph,
            q.getX(), q.getY() + glyphOffset, q.getWidth(), q.getHeight(), juce::Justification::centred, 1);
        // This appends the glyph outlines to the shape already in icon. With the even-odd rule set
        // below, the overlap becomes a hole that shows the background.
        glyphs.createPath (icon);

        // The glyph is cut out of the shape.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);

        // At the largest s of 130 the icon ends at x = 11 + 66 = 77, so 80 keeps the text area
        // clear of it.
        iconSpace = 80;
    }

    g.setColour (findColour (juce::AlertWindow::textColourId, &alert));
    // The layout was wrapped by the caller; trimming the area moves the lines but does not wrap
    // them again.
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpace).toFloat());

    g.setColour (findColour (juce::AlertWindow::outlineColourId, &alert));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight(), 1);
}

int BaseLookAndFeel::getAlertBoxWindowFlags() { return juce::ComponentPeer::windowHasDropShadow; }

int BaseLookAndFeel::getAlertWindowButtonHeight() { return juce::roundToInt (1.8f * (float)fontHeightUnit); }

juce::Font BaseLookAndFeel::getAlertWindowTitleFont()
{
    auto font = getAlertWindowMessageFont();
    // Derived from the message font, so a change there carries over to the title at 15 percent
    // larger.
    return font.withHeight (font.getHeight() * 1.15f);
}

juce::Font BaseLookAndFeel::getAlertWindowMessageFont() { return baseFont; }

juce::Font BaseLookAndFeel::getAlertWindowFont() { return baseFont; }

//==============================================================================
juce::AttributedString BaseLookAndFeel::createFileChooserHeaderText (const juce::String& title,
                                                                     const juce::String& instructions)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);

    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId, nullptr);
    text.append (title + "\n\n", juce::Font (juce::Font::getDefaultSansSerifFontName(), 17.0f, juce::Font::bold),
                 colour);
    text.append (instructions, juce::Font (14.0f), colour);
    return text;
}

void BaseLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                          const juce::String& filename, juce::Image* icon,
                                          const juce::String& fileSizeDescription,
                                          const juce::String& fileTimeDescription, bool isDirectory,
                                          bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    // The list interface is not itself a component, so the cast can give null, and findColour is
    // then asked without a component.
    const auto* listComponent = dynamic_cast<const juce::Component*> (&list);

    if (isItemSelected)
    {
        g.setColour (findColour (juce::DirectoryContentsDisplayComponent::highlightColourId, listComponent));
        g.fillRect (0, 0, width, height);
    }

    constexpr int textX = 32;
    const juce::Rectangle<float> iconArea (2.0f, 2.0f, (float)textX - 4.0f, (float)height - 4.0f);
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    if (icon != nullptr && icon->isValid())
    {
        // Image drawing uses the current opacity, which the highlight colour set above could have
        // lowered.
        g.setOpacity (1.0f);
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4, placement, false);
    }
    else if (auto* picture = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
    {
        picture->drawWithin (g, iconArea, placement, 1.0f);
    }

    g.setColour (findColour (juce::DirectoryContentsDisplayComponent::textColourId, listComponent));
    g.setFont ((float)height * 0.7f);

    // Size and date need room, so narrow rows and directories show the name alone. At width 500
    // the name spans 32 to 350, the size 350 to 392 and the date 400 to 492.
    if (width > 450 && ! isDirectory)
    {
        const int sizeX = juce::roundToInt ((float)width * 0.7f);
        const int dateX = juce::roundToInt ((float)width * 0.8f);

        g.drawFittedText (filename, textX, 0, sizeX - textX, height, juce::Justification::centredLeft, 1);

        g.setFont ((float)height * 0.5f);
        g.setColour (juce::Colour (0xFF555555));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight,
                          1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight,
                          1);
        return;
    }

    g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1);
}
} // namespace cmn
