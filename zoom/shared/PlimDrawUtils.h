#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing helpers shared by the editors and popups: note symbols, fitted pictures, panel and indicator
    colours. Static only. */
class PlimDrawUtils
{
public:
    PlimDrawUtils() = delete;

    /** Fills the path with the symbol of a note value (1 whole, 2 half, 4 quarter, 8, 16, 32 or 64) in a frame
        about 10 units wide and 37 high. Quarter and shorter notes are filled with the colour; half and whole
        notes are outlined with it at the given thickness. */
    static void createNotePath (juce::DrawablePath& path, int noteDivision, juce::Colour colour, float thickness);

    /** Draws the whole image as large as fits into the area with its aspect ratio kept, centred. */
    static void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area);

    /** Draws the drawable as large as fits into the area with its aspect ratio kept, centred, at the opacity. */
    static void drawDrawableFitted (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<int> area,
                                    float opacity);

    /** 0xFF7D848C for a dark theme, else the theme's window background colour. */
    static juce::Colour getPanelColour (juce::LookAndFeel& lookAndFeel);

    /** The background of dark panels, 0xFF121519. */
    static juce::Colour getDarkPanelColour();

    /** Chooses the indicator colours: warm (the default) or cold; the application tells it the
        stored setting. Any thread. */
    static void setWarmIndicators (bool warm) noexcept;
    /** Bright and dim colours of indicators: warm (0xFFEEE8AA, 0xFFBDB76B) while the "warm.indicators.color"
        setting is on, else cool (0xFFE5F9FF, 0xFFB4CDD4). Message thread only. */
    static void getIndicatorColours (juce::Colour& bright, juce::Colour& dim);

    /** The target rectangle of a fitted drawing: the source size scaled to fit the area, centred. Empty when
        the source or the area has no size. */
    static juce::Rectangle<float> getFittedArea (float sourceWidth, float sourceHeight, juce::Rectangle<int> area);
};
