#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The typeface name and pixel height of the system's user-interface font, from which the look-and-feel takes
    its base font. */
void getSystemUIFont (juce::String& faceName, int& height);

namespace cmn
{
/** The choice behind getSystemUIFont: the height is the magnitude of the system menu font's height, at least
    12; the face is "Segoe UI" when installed, else "Tahoma" when installed, else the system face, else
    "MS Sans Serif". */
void chooseSystemUIFont (const juce::String& systemFace, int systemHeight, const juce::StringArray& installedFaces,
                         juce::String& faceName, int& height);

/** The factor times the letter-width unit of the default look-and-feel, rounded to the nearest integer. */
int widthUnits (float factor);
} // namespace cmn
