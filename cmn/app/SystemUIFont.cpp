#include "cmn/app/SystemUIFont.h"

#include "cmn/ui/BaseLookAndFeel.h"

#include <cstdlib>

void getSystemUIFont (juce::String& faceName, int& height)
{
    // The desktop offers no menu-font metric here: the face is the one the default sans-serif name resolves to,
    // and the height falls back to the minimum.
    juce::String systemFace;
    juce::Font sans (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);

    if (auto typeface = sans.getTypefacePtr())
        systemFace = typeface->getName();

    cmn::chooseSystemUIFont (systemFace, 0, juce::Font::findAllTypefaceNames(), faceName, height);
}

namespace cmn
{
void chooseSystemUIFont (const juce::String& systemFace, int systemHeight, const juce::StringArray& installedFaces,
                         juce::String& faceName, int& height)
{
    height = juce::jmax (12, std::abs (systemHeight));

    if (installedFaces.contains ("Segoe UI"))
        faceName = "Segoe UI";
    else if (installedFaces.contains ("Tahoma"))
        faceName = "Tahoma";
    else
        faceName = systemFace.isNotEmpty() ? systemFace : juce::String ("MS Sans Serif");
}

int widthUnits (float factor) { return juce::roundToInt (factor * (float)getDefaultTheme().letterWidthUnit); }
} // namespace cmn
