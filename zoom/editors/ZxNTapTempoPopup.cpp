/*
 * Lays out a centred tap button below the inherited tempo control and reports its closing on
 * destruction.
 */
#include "zoom/editors/ZxNTapTempoPopup.h"

#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamEditorBase.h"

ZxNTapTempoPopup::ZxNTapTempoPopup (PlimDevice* d)
    : ZxnTempoPopupBase (d)
{
    setSize (400, 240);
}

ZxNTapTempoPopup::~ZxNTapTempoPopup() { reportClosing(); }

void ZxNTapTempoPopup::paint (juce::Graphics& g) { PlimBasePopup::paint (g); }

void ZxNTapTempoPopup::resized()
{
    const int margin = 8;
    // At 400 by 240 with a font height of 10, the button is 108 by 18 at (146, 198) and the tempo
    // control is 166 high.
    const int h = PlimLayout::rnd (1.8f * (float)PlimLayout::fontHeight());
    const int buttonWidth = 6 * h;
    const int buttonY = getHeight() - 24 - h;
    tapButton.setBounds ((getWidth() - buttonWidth) / 2, buttonY, buttonWidth, h);

    if (auto* tempoControl = getTempoControl())
        tempoControl->setBounds (margin, margin, juce::jmax (0, getWidth() - 2 * margin),
                                 juce::jmax (0, buttonY - 24 - margin));
}
