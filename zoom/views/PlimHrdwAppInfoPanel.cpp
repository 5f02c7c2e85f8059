/*
 * Paints the strip in layers: the base panel, the banner, a veil, a bottom line, and then texts
 * cut one after another from the foot of a single shrinking rectangle. Each cut is limited to the
 * height left, so in a low panel the title is the first to go. Painting also sets the bounds of
 * the link button, because its place depends on the texts below it.
 */
#include "zoom/views/PlimHrdwAppInfoPanel.h"
#include "zoom/views/PlimTrademarkNotices.h"

#include "cmn/app/AppBase.h"
#include "cmn/core/BinResManager.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"

#include <cmath>

PlimHrdwAppInfoPanel::PlimHrdwAppInfoPanel()
{
    cmn::BinResManager::getImage (picture, PlimResources::appPicture);
    cmn::BinResManager::getImage (banner, PlimResources::appBanner);
    addAndMakeVisible (updatesButton);
}

juce::String PlimHrdwAppInfoPanel::getVersionLine()
{
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        return "Version: " + app->getVersionString();

    return "Version: " + cmn::Version::current().getVersionText();
}

void PlimHrdwAppInfoPanel::paint (juce::Graphics& g)
{
    PlimHrdwWelcomePanelBase::paint (g);

    auto& theme = cmn::getDefaultTheme();
    const int w = getWidth(), h = getHeight();
    const int m = getMargin();
    const auto text = textColour();

    if (banner.isValid())
        g.drawImageWithin (banner, 0, 0, w, h,
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop |
                               juce::RectanglePlacement::fillDestination);

    // 0xBF is 191 of 255, so the veil covers about three quarters and lets a quarter of the banner
    // show through.
    g.setColour (windowColour().withAlpha ((juce::uint8)0xBF));
    g.fillRect (0, 0, w, h);

    if (h > 0)
    {
        g.setColour (outlineColour());
        g.fillRect (0, h - 1, w, 1);
    }

    // One row is left out for the bottom line, then up to 8 pixels more: h = 200 and m = 10 give
    // ch = 179, then 171. The limits keep both sizes from going negative in a tiny panel.
    const int cw = juce::jmax (w - 2 * m, 0);
    int ch = juce::jmax (h - 1 - 2 * m, 0);
    ch -= juce::jmin (ch, 8);
    juce::Rectangle<int> area (m, m, cw, ch);

    // From the bottom up: the notices, the link, the version; the title takes what is left.
    const float s = 0.8f * theme.baseFont.getHeight();
    // A base font 15 high gives s = 12, so the general notice gets 24 pixels for its two lines and
    // the others 12 each.
    const int u = juce::roundToInt (s);
    g.setColour (text.withAlpha ((juce::uint8)0x7F));
    g.setFont (theme.baseFont.withHeight (s));
    g.drawFittedText (PlimTrademarkNotices::getGeneralNotice(),
                      area.removeFromBottom (juce::jmin (area.getHeight(), 2 * u)), juce::Justification::centred, 2,
                      1.0f);
    g.drawText (PlimTrademarkNotices::getPedalNotice(), area.removeFromBottom (juce::jmin (area.getHeight(), u)),
                juce::Justification::centred, false);
    g.setFont (theme.boldFont.withHeight (s));
    g.drawText (PlimTrademarkNotices::getTitle(), area.removeFromBottom (juce::jmin (area.getHeight(), u)),
                juce::Justification::centred, false);
    area.removeFromBottom (juce::jmin (area.getHeight(), 16));

    const int bw = updatesButton.getWidth(), bh = updatesButton.getHeight();

    // A hidden link takes no band, so the version line moves down into its place.
    if (updatesButton.isVisible())
    {
        const auto band = area.removeFromBottom (juce::jmin (area.getHeight(), bh));
        updatesButton.setBounds (m + (cw - bw) / 2, band.getBottom() - bh, bw, bh);
    }

    area.removeFromBottom (juce::jmin (area.getHeight(), 8));
    g.setColour (text.withAlpha ((juce::uint8)0xD9));
    g.setFont (theme.baseFont);
    g.drawText (getVersionLine(), area.removeFromBottom (juce::jmin (area.getHeight(), bh)),
                juce::Justification::centred, false);

    // The title: the picture and the product name, centred together over the content.
    const int v = area.getHeight() / 8;
    // With 80 pixels left, v is 10: 20 go from the top and 10 from the bottom, and t = 50 becomes
    // the title's font height.
    area.removeFromTop (juce::jmin (area.getHeight(), 2 * v));
    area.removeFromBottom (juce::jmin (area.getHeight(), v));
    const int t = area.getHeight();

    if (t <= 0)
        return;

    const auto titleFont = theme.boldFont.withHeight ((float)t);
    const auto name = cmn::Version::current().getProductName();
    const int pw = (int)std::ceil (titleFont.getStringWidthFloat (name));
    // With cw = 600, pw = 300, v = 10 and t = 50, sx is 150, gap is 10 and the picture 50 wide; it
    // ends 10 before m + sx and the name starts 10 after. A name wider than cw makes sx negative,
    // gap then equals sx, a becomes 0 and the picture is left out.
    const int sx = juce::jmin (cw, (cw - pw) / 2);
    const int gap = juce::jmin (sx, v);
    const int a = juce::jmax (0, juce::jmin (sx - gap, t));

    if (picture.isValid() && a > 0)
        g.drawImageWithin (picture, m + sx - gap - a, area.getY(), a, t, juce::RectanglePlacement::centred);

    const int nameX = m + sx + juce::jmin (cw - sx, v);
    g.setFont (titleFont);
    g.drawText (name, nameX, area.getY(), juce::jmax (0, m + cw - nameX), t, juce::Justification::topLeft, false);
}
