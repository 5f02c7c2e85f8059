/*
 * Draws a strip split into two halves, each with a logo column on the left and, beside it, a
 * product name above a link. The names and logos are painted, while the links are child components
 * placed in resized. Both methods start from getHalf and take off the same logo column, so a
 * change to one calculation needs the same change in the other.
 */
#include "zoom/views/PlimHrdwPromotionPanel.h"

#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"

// The maker's product pages are a build option; the default is a placeholder.
#ifndef KZ_MAKER_SITE_URL
#define KZ_MAKER_SITE_URL "https://kestrum.example"
#endif

const PlimHrdwPromotionPanel::Product& PlimHrdwPromotionPanel::getProduct (int index)
{
    // The addresses are built by joining adjacent string literals, so an overriding
    // KZ_MAKER_SITE_URL must be a quoted literal, without a slash at its end.
    static const Product products[] = {
        { "Kestrum Looper", "Record, layer and slow down your riffs while you practise",
          KZ_MAKER_SITE_URL "/kestrum-looper" },
        { "Kestrum Tone Diary", "Keep notes, set lists and the sounds of every song you play",
          KZ_MAKER_SITE_URL "/kestrum-tone-diary" },
    };

    // Clamped, so index 5 answers the second product; the reference outlives the call because the
    // table is static.
    return products[juce::jlimit (0, 1, index)];
}

PlimHrdwPromotionPanel::PlimHrdwPromotionPanel()
    : firstLink (getProduct (0).description, juce::URL (getProduct (0).address)),
      secondLink (getProduct (1).description, juce::URL (getProduct (1).address))
{
    cmn::BinResManager::getImage (firstLogo, PlimResources::promotionLogo1);
    cmn::BinResManager::getImage (secondLogo, PlimResources::promotionLogo2);

    for (auto* link : { &firstLink, &secondLink })
    {
        link->setFont (cmn::getDefaultTheme().baseFont, false, juce::Justification::centredLeft);
        addAndMakeVisible (link);
    }
}

juce::Rectangle<int> PlimHrdwPromotionPanel::getHalf (int index) const
{
    const int w = getWidth(), h = getHeight();
    const int x = index == 0 ? 0 : w / 2;
    // The right half takes the odd pixel: a width of 601 gives 300 and 301.
    const int width = index == 0 ? w / 2 : w - w / 2;
    return { x, h / 6, width, juce::jmax (0, h - 2 * (h / 6)) };
}

void PlimHrdwPromotionPanel::resized()
{
    const int h = getHeight();
    const int logoColumn = h + 2 * (h / 6);

    for (int i = 0; i < 2; ++i)
    {
        auto band = getHalf (i);
        band.removeFromLeft (juce::jmin (band.getWidth(), logoColumn));
        // The link gets the lower half of the band, and paint puts the name in the upper. At h =
        // 96 the band runs from 16 to 80, so the name covers 16 to 48 and the link 48 to 80.
        getLink (i).setBounds (band.withTrimmedTop (band.getHeight() / 2));
    }
}

void PlimHrdwPromotionPanel::paint (juce::Graphics& g)
{
    PlimHrdwWelcomePanelBase::paint (g);

    const int w = getWidth(), h = getHeight();
    const int inset = h / 6;
    const int logoColumn = h + 2 * inset;

    g.setColour (outlineColour());
    g.fillRect (0, 0, w, 1);
    g.fillRect (w / 2, 8, 1, juce::jmax (0, h - 16));

    const juce::Image* logos[] = { &firstLogo, &secondLogo };

    for (int i = 0; i < 2; ++i)
    {
        auto band = getHalf (i);
        // This also shrinks band to the text column, which nameArea below relies on. At h = 96 the
        // logo column is 128 wide, leaving 96 between the insets.
        const auto logoArea = band.removeFromLeft (juce::jmin (band.getWidth(), logoColumn));

        if (logos[i]->isValid())
            g.drawImageWithin (*logos[i], logoArea.getX() + inset, logoArea.getY(),
                               juce::jmax (0, logoArea.getWidth() - 2 * inset), logoArea.getHeight(),
                               juce::RectanglePlacement::centred);

        const auto nameArea = band.withHeight (band.getHeight() / 2);
        g.setColour (textColour().withAlpha ((juce::uint8)0xBF));
        g.setFont (cmn::getDefaultTheme().boldFont.withHeight (0.85f * (float)nameArea.getHeight()));
        g.drawText (getProduct (i).name, nameArea, juce::Justification::bottomLeft, true);
    }
}
