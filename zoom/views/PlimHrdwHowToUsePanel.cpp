/*
 * Lays out six numbered steps, each a wrapped text with an optional picture, in one routine that
 * serves both measuring and drawing. On a resize the viewport is placed first, then the steps run
 * against a scratch image just to learn their height, which becomes the height of the scrolled
 * content. When the content paints, the same routine runs again at the width set there, so the
 * line breaks and the height agree.
 */
#include "zoom/views/PlimHrdwHowToUsePanel.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"

#include <cmath>

namespace
{
/** A column that hands out height from the top: each take is limited to what is left. */
struct Cursor
{
    int x, y, width, remaining;

    // Negative requests count as 0, so y never moves back. With 30 left, take (50) moves y by 30
    // and answers 30.
    int take (int n)
    {
        const int taken = juce::jmin (remaining, juce::jmax (n, 0));
        y += taken;
        remaining -= taken;
        return taken;
    }
};

int ceilWidth (const juce::Font& font, const juce::String& text)
{
    return (int)std::ceil (font.getStringWidthFloat (text));
}
} // namespace

PlimHrdwHowToUsePanel::PlimHrdwHowToUsePanel()
{
    setName ("How to start using");

    const int ids[] = { PlimResources::howToStep1, PlimResources::howToStep2, PlimResources::howToStep3,
                        PlimResources::howToStep4, PlimResources::howToStep5, PlimResources::howToStep6 };

    // Picture i belongs to text i of getStepTexts, so both lists must keep the same order and
    // length.
    for (int i = 0; i < 6; ++i)
        cmn::BinResManager::getImage (pictures[i], ids[i]);

    viewport.setScrollBarsShown (true, false);
    // The false leaves ownership here: content is a member, which the viewport must not delete.
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
}

// The content is declared after the viewport and so is destroyed before it; it is detached here
// while both still exist.
PlimHrdwHowToUsePanel::~PlimHrdwHowToUsePanel() { viewport.setViewedComponent (nullptr, false); }

juce::StringArray PlimHrdwHowToUsePanel::getStepTexts()
{
    // Steps 3 and 4 are what a USB pedal needs on this system: nothing to install.
    return {
        "Power on your Zoom pedal and check the firmware version on the boot screen (see a sample for Zoom MS-50G "
        "below ).",
        juce::String ("Use a _123_ to connect the supported Zoom pedal ( see list on right ) to your _456_.")
            .replace ("_123_", "USB cable")
            .replace ("_456_", "computer"),
        "No driver is needed on this computer: the pedal connected by USB works as it is.",
        "Switch the pedal on and wait a moment until it appears in the device picker at the top of the window.",
        "The editor for the connected device will appear.",
        "Ready to go!",
    };
}

void PlimHrdwHowToUsePanel::paint (juce::Graphics& g)
{
    PlimHrdwWelcomePanelBase::paint (g);
    paintTitleRow (g, getName(), 0);
}

void PlimHrdwHowToUsePanel::resized()
{
    viewport.setBounds (getAreaBelowTitle());

    // The scroll bar's width is left out even when no bar shows, so the wrap width doesn't depend
    // on the height that is still to be computed.
    const int width = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    juce::Image scratch (juce::Image::ARGB, 10, 10, true);
    juce::Graphics measure (scratch);
    content.setSize (width, layoutSteps (measure, width));
}

int PlimHrdwHowToUsePanel::layoutSteps (juce::Graphics& g, int width) const
{
    auto& theme = cmn::getDefaultTheme();
    const int m = getMargin();
    const auto& base = theme.baseFont;
    const auto& bold = theme.boldFont;
    const int numW = ceilWidth (bold, "WW");
    const int lineH = juce::roundToInt (juce::jmax (base.getHeight(), bold.getHeight()));
    const int textW = width - m - numW;
    const int textX = juce::jmin (width, numW);
    const auto texts = getStepTexts();

    // The start value limits all steps together: past 20000 pixels further takes answer 0 and the
    // height stops growing.
    Cursor c{ 0, 0, width, 20000 };
    g.setColour (textColour().withAlpha ((juce::uint8)0xCC));

    auto drawLine = [&] (const juce::String& line)
    {
        const int top = c.y;
        const int height = c.take (lineH);
        g.setFont (base);
        g.drawText (line, c.x + textX, top, width - textX, height, juce::Justification::topLeft, false);
    };

    for (int k = 0; k < 6; ++k)
    {
        c.take (m);

        g.setFont (bold);
        // Drawn without taking height, so the number shares its top with the first text line.
        g.drawText (juce::String (k + 1) + ".", c.x, c.y, numW, juce::roundToInt (bold.getHeight()),
                    juce::Justification::topLeft, false);

        // Word by word; a word wider than the text column starts a line of its own and overflows.
        juce::String line;

        for (auto& word : juce::StringArray::fromTokens (texts[k], " ", {}))
        {
            if (word.isEmpty())
                continue;

            if (ceilWidth (base, line + word + " ") > textW)
            {
                drawLine (line);
                line = word + " ";
            }
            else
            {
                line += word + " ";
            }
        }

        // The loop draws a line just when the next word overflows it, so the last one is still
        // pending here.
        drawLine (line);
        c.take (m);

        if (const auto& picture = pictures[k]; picture.isValid())
        {
            c.take (m);
            // At most 120 high and never enlarged; if that is too wide for the text column, the
            // width decides. A 400 x 200 picture becomes 240 x 120, and with a text column of 180
            // it becomes 180 x 90.
            float ph = (float)juce::jmin (picture.getHeight(), 120);
            float pw = ph * (float)picture.getWidth() / (float)picture.getHeight();

            if (pw > (float)textW)
            {
                pw = (float)juce::jmax (textW, 0);
                ph = pw * (float)picture.getHeight() / (float)picture.getWidth();
            }

            g.drawImage (picture,
                         juce::Rectangle<float> ((float)c.x + ((float)(width - numW) - pw) / 2.0f, (float)c.y, pw, ph),
                         juce::RectanglePlacement::stretchToFit);
            c.take (juce::roundToInt (ph));
            c.take (2 * m);
        }

        c.take (m);
    }

    return c.y;
}

PlimHrdwHowToUsePanel::Content::Content (const PlimHrdwHowToUsePanel& owner)
    : panel (owner)
{
}

void PlimHrdwHowToUsePanel::Content::paint (juce::Graphics& g) { panel.layoutSteps (g, getWidth()); }
