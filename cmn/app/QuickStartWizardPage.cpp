/*
 * Draws a help page: a picture fitted to the page, with a word-wrapped hint over its top.
 * textHeight, fixed from the theme at construction, drives the text: a third of it is both the
 * font height and the height of a line. resized() works out textArea, and paint() breaks the hint
 * to that width and fills the area line by line.
 */
#include "cmn/app/QuickStartWizardPage.h"

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
    const BaseLookAndFeel* defaultTheme()
    {
        return dynamic_cast<const BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    int themeFontHeight()
    {
        auto* theme = defaultTheme();
        return theme != nullptr ? theme->fontHeightUnit : 15;
    }

    juce::Font themeFont (float height)
    {
        auto* theme = defaultTheme();
        return (theme != nullptr ? theme->baseFont : juce::Font()).withHeight (height);
    }
} // namespace

QuickStartWizardPage::QuickStartWizardPage()
    : textHeight (juce::roundToInt (3.0 * themeFontHeight()))
{
    setOpaque (true);
}

QuickStartWizardPage::~QuickStartWizardPage()
{
    picture = {};
    text.clear();
}

juce::Font QuickStartWizardPage::getTextFont() const { return themeFont ((float)(textHeight / 3)); }

juce::Colour QuickStartWizardPage::getTextColour() const
{
    auto* theme = defaultTheme();
    const auto accent = theme != nullptr ? theme->accentColour : juce::Colour (0xFF0078D7);
    // Scales each channel to five eighths and drops the fraction: the fallback accent (0, 120,
    // 215) gives (0, 75, 134).
    const auto darker = [] (juce::uint8 c) { return (juce::uint8) (c * 0.625); };
    return juce::Colour (darker (accent.getRed()), darker (accent.getGreen()), darker (accent.getBlue()),
                         accent.getAlpha());
}

juce::StringArray QuickStartWizardPage::breakIntoLines (int width) const
{
    const auto font = getTextFont();
    // Rounded up, so a text even a fraction of a pixel wider than the limit counts as too wide.
    const auto measure = [&font] (const juce::String& s) { return (int)std::ceil (font.getStringWidthFloat (s)); };

    juce::StringArray words;
    words.addTokens (text, " ", {});
    // Runs of spaces leave empty tokens; without them an empty or blank hint gives no lines at
    // all.
    words.removeEmptyStrings();

    juce::StringArray lines;
    juce::String line;

    for (auto& word : words)
    {
        // A word too wide for an empty line still goes on a line of its own.
        if (line.isNotEmpty() && measure (line + word) > width)
        {
            lines.add (line.trimEnd());
            line.clear();
        }

        // The trailing space separates the next word and is counted when that word is measured; it
        // is trimmed once the line is complete.
        line << word << " ";
    }

    if (line.isNotEmpty())
        lines.add (line.trimEnd());

    return lines;
}

void QuickStartWizardPage::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    if (picture.isValid())
    {
        // Keeps the picture's proportions and also enlarges: 200 x 100 on a 400 x 400 page becomes
        // 400 x 200, starting at y = 100.
        const auto target = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                .appliedTo (picture.getBounds().toDouble(), getLocalBounds().toDouble());
        const juce::Rectangle<int> placed (juce::roundToInt (target.getX()), juce::roundToInt (target.getY()),
                                           juce::roundToInt (target.getWidth()), juce::roundToInt (target.getHeight()));
        g.drawImage (picture, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(), 0, 0,
                     picture.getWidth(), picture.getHeight());
    }

    g.setFont (getTextFont());
    g.setColour (getTextColour());

    auto remaining = textArea;
    const int slot = textHeight / 3;

    for (auto& line : breakIntoLines (textArea.getWidth()))
    {
        // Takes slots off the top until none is left: a height of 45 holds three lines of 15, and
        // a fourth gets an empty area and ends the loop. On a short page the last slot may be
        // lower than the others.
        auto area = remaining.removeFromTop (juce::jmin (remaining.getHeight(), slot));

        if (area.isEmpty())
            break;

        g.drawText (line, area, juce::Justification::centred, false);
    }
}

void QuickStartWizardPage::resized()
{
    const int m = juce::roundToInt (0.6 * themeFontHeight());
    // The clamps keep the area from going negative on a page smaller than its margins.
    textArea = { m, m, juce::jmax (getWidth() - 2 * m, 0),
                 juce::jmin (juce::jmax (getHeight() - 2 * m, 0), textHeight) };
}
} // namespace cmn
