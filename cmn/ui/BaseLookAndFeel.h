#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The program's look-and-feel: a palette of named theme colours and the base font that sets
    the layout units. The light and dark themes derive from it and fill the palette. */
class BaseLookAndFeel : public juce::LookAndFeel_V2
{
public:
    struct Palette
    {
        juce::Colour text, accent, windowBackground, panel, dialogBackground, splashText, outline, selection;
    };

    explicit BaseLookAndFeel (const Palette& palette);

    /** Copies the palette into the framework's colour ids used by the standard widgets. */
    void applyColourScheme();

    virtual bool isDarkScheme() const = 0;

    const Palette& getPalette() const noexcept { return palette; }
    juce::Colour getTextColour() const noexcept { return palette.text; }
    juce::Colour getAccentColour() const noexcept { return palette.accent; }
    juce::Colour getWindowBackgroundColour() const noexcept { return palette.windowBackground; }
    juce::Colour getPanelColour() const noexcept { return palette.panel; }
    juce::Colour getDialogBackgroundColour() const noexcept { return palette.dialogBackground; }

    /** Height of the base font in pixels. */
    int getBaseFontHeight() const noexcept { return baseFontHeight; }
    juce::Font getBaseFont() const { return juce::Font ((float)baseFontHeight); }
    /** Width of "W" in the base font, in pixels. */
    int getBaseCharWidth() const { return getBaseFont().getStringWidth ("W"); }

private:
    Palette palette;
    int baseFontHeight = 15;
};
} // namespace cmn
