/*
 * Supplies a background, theme colours and a title row, spaced by a margin derived from the
 * theme's font. The panel is declared opaque, so paint has to cover its whole area, and an
 * override calls it before drawing on top. paintTitleRow and getAreaBelowTitle each compute the
 * inset inner area for themselves, so their insets must change together.
 */
#include "zoom/views/PlimHrdwWelcomePanelBase.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/editors/PlimBaseEditor.h"

PlimHrdwWelcomePanelBase::PlimHrdwWelcomePanelBase() { setOpaque (true); }

void PlimHrdwWelcomePanelBase::paint (juce::Graphics& g) { PlimBaseEditor::paintPanelBackground (g, *this, false); }

int PlimHrdwWelcomePanelBase::getMargin()
{
    // A font height unit of 16 gives 16 / 3.3 = 4.85, so 5.
    return juce::roundToInt ((float)cmn::getDefaultTheme().fontHeightUnit / 3.3f);
}

juce::Colour PlimHrdwWelcomePanelBase::colour (int colourId) const
{
    return cmn::getDefaultTheme().findColour (colourId, this);
}

juce::Colour PlimHrdwWelcomePanelBase::windowColour() const
{
    return colour (juce::ResizableWindow::backgroundColourId);
}

juce::Colour PlimHrdwWelcomePanelBase::textColour() const { return colour (juce::AlertWindow::textColourId); }

juce::Colour PlimHrdwWelcomePanelBase::outlineColour() const { return colour (juce::AlertWindow::outlineColourId); }

juce::Colour PlimHrdwWelcomePanelBase::highlightColour() const { return colour (juce::TextEditor::highlightColourId); }

float PlimHrdwWelcomePanelBase::getTitleHeight() { return cmn::getDefaultTheme().boldFont.getHeight() * 1.25f; }

void PlimHrdwWelcomePanelBase::paintTitleRow (juce::Graphics& g, const juce::String& text, int xOffset) const
{
    const int m = getMargin();
    // Leaves 2m free on each side: with m = 5, a panel 400 wide and xOffset 1, the row starts at
    // 11 and ends at 390.
    const int width = juce::jmax (getWidth() - xOffset - 4 * m, 0);
    const int height = juce::jmax (getHeight() - 4 * m, 0);
    const int t = juce::jmin (height, juce::roundToInt (getTitleHeight()));

    juce::Rectangle<int> row (2 * m + xOffset, 2 * m, width, t);
    row.removeFromLeft (juce::jmin (row.getWidth(), m));

    // A null result is not remembered as a failure: the next paint asks again.
    if (titleIcon == nullptr)
        titleIcon = cmn::BinResManager::getDrawable (PlimResources::pictureProduct, 1.0f);

    const auto iconArea = row.removeFromLeft (juce::jmin (row.getWidth(), t));

    if (titleIcon != nullptr && ! iconArea.isEmpty())
        titleIcon->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 0.75f);

    row.removeFromLeft (juce::jmin (row.getWidth(), 2 * t / 3));
    g.setColour (textColour().withAlpha ((juce::uint8)0xD9));
    g.setFont (cmn::getDefaultTheme().baseFont.withHeight (getTitleHeight()));
    g.drawText (text + ":", row, juce::Justification::centredLeft, false);
}

juce::Rectangle<int> PlimHrdwWelcomePanelBase::getAreaBelowTitle() const
{
    const int m = getMargin();
    const int width = juce::jmax (getWidth() - 4 * m, 0);
    int rest = juce::jmax (getHeight() - 4 * m, 0);
    int top = 2 * m;

    // Each take is limited to what is left, so a low panel ends with a height of 0, not a negative
    // one. With m = 5, a title of 20 and a panel 300 high, rest starts at 280; the takes 5, 20 and
    // 5 give top = 40 and rest = 250.
    for (const int take : { m, juce::roundToInt (getTitleHeight()), m })
    {
        const int taken = juce::jmin (rest, take);
        top += taken;
        rest -= taken;
    }

    return { 2 * m, top, width, rest };
}
