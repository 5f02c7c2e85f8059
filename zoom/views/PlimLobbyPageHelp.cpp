/*
 * Draws a help page whose geometry is worked out on resizing and reused when painting. The layout
 * hands out the page's height from top to bottom through one running cursor, stores rectangles for
 * the picture, title, description and notices, and places the version label and links directly.
 * Painting only reads those rectangles, so the layout has to come first; the notices' line count
 * depends on it too. The links act by themselves when clicked.
 */
#include "zoom/views/PlimLobbyPageHelp.h"

#include "cmn/app/AppBase.h"
#include "cmn/core/BinResManager.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/views/PlimHrdwPromotionPanel.h"
#include "zoom/views/PlimLobbyView.h"
#include "zoom/views/PlimTrademarkNotices.h"

#include <cmath>

namespace
{
juce::String productLinkText (int index)
{
    const auto& product = PlimHrdwPromotionPanel::getProduct (index);
    return product.name + ": " + product.description;
}

juce::String versionText()
{
    // Falls back on the version record below when no application object is ready.
    if (auto* app = cmn::AppBase::getInstanceIfReady())
        return "Version " + app->getVersionString();

    return "Version " + cmn::Version::current().getVersionText();
}

int boldTextWidth (const juce::Button& b)
{
    return (int)std::ceil (cmn::getDefaultTheme().boldFont.getStringWidthFloat (b.getButtonText()));
}

juce::Colour pageTextColour() { return cmn::getDefaultTheme().textColour; }
} // namespace

PlimLobbyPageHelp::PlimLobbyPageHelp (PlimLobbyView* lobby)
    : cmn::LobbyPageBase (helpPageId, lobby, "Help"),
      firstProductLink (productLinkText (0), juce::URL (PlimHrdwPromotionPanel::getProduct (0).address)),
      secondProductLink (productLinkText (1), juce::URL (PlimHrdwPromotionPanel::getProduct (1).address))
{
    cmn::BinResManager::getImage (picture, PlimResources::appPicture);
    versionLabel.setText (versionText(), juce::dontSendNotification);
    addAndMakeVisible (versionLabel);

    for (juce::Component* link :
         std::initializer_list<juce::Component*>{ &updatesLink, &forumLink, &feedbackLink, &quickStartLink })
        addAndMakeVisible (link);

    for (auto* link : { &firstProductLink, &secondProductLink })
    {
        link->setFont (cmn::getDefaultTheme().baseFont, false, juce::Justification::centredLeft);
        addAndMakeVisible (link);
    }
}

juce::String PlimLobbyPageHelp::getDescription()
{
    return juce::String ("Unlock the potential of your ZOOM(r) pedal with the free APP_NAME application, which allows\n"
                         "you to customize effects, save and load patches, create device backups, and much more.")
        .replace ("APP_NAME", cmn::Version::current().getProductName());
}

juce::Font PlimLobbyPageHelp::getNoticeFont()
{
    const auto& font = cmn::getDefaultTheme().baseFont;
    return font.withHeight (0.8f * font.getHeight());
}

int PlimLobbyPageHelp::getGeneralNoticeLineCount() const
{
    // Before the first layout the notice area has no width, so text of any width counts as three
    // lines. At a width of 500 the limit is 900: text 880 wide gives two lines, 950 gives three.
    const float textWidth = getNoticeFont().getStringWidthFloat (PlimTrademarkNotices::getGeneralNotice());
    return textWidth > 1.8f * (float)noticeArea.getWidth() ? 3 : 2;
}

void PlimLobbyPageHelp::resized()
{
    const auto& theme = cmn::getDefaultTheme();
    const float fontH = (float)theme.fontHeightUnit;
    const float letterW = (float)juce::jmax (1, theme.letterWidthUnit);
    const int g = juce::roundToInt (0.4f * fontH);
    const int r = juce::roundToInt (1.7f * fontH);
    // The content keeps its width of 53.3 letters, but never runs past the page's right margin:
    // on a narrow page the texts wrap or end in an ellipsis instead of being cut off.
    const int pageW = juce::jmax (getWidth() - 2 * r, 0);
    // A letter unit of 8 asks for 426 pixels; on a page 400 wide with margins of 34 the content is
    // cut to 332.
    const int c = juce::jmin (juce::roundToInt (53.3f * letterW), pageW);
    auto linkWidth = [pageW] (const juce::Button& b) { return juce::jmin (boldTextWidth (b), pageW); };

    // Each element takes what it asks for of the height that is left, top to bottom, so on a
    // short page the lowest ones shrink to nothing first.
    int y = g;
    int rest = juce::jmax (getHeight() - 2 * g, 0);
    // Moves y down and shrinks rest by the same amount, so their sum stays at the bottom margin.
    // Once nothing is left it still returns a valid top, with a height of zero. Calls that ignore
    // the result just leave a gap, and the order of calls is the order on the page.
    auto take = [&] (int wanted)
    {
        const int got = juce::jlimit (0, rest, wanted);
        const int top = y;
        y += got;
        rest -= got;
        return std::make_pair (top, got);
    };

    // The picture band: the picture, with the version at the bottom right of it and the title
    // above the version.
    const auto [bandTop, p] = take (80);
    // With 80 pixels of height, a content width of 426 and units of 20 and 8, the picture is 80
    // square, the gap 6 and the text 340 wide. The version takes the lowest 34 pixels and the
    // title gets 38, after a space of 8.
    const int pictureW = juce::jmax (0, juce::jmin (c, p));
    pictureArea = { r, bandTop, pictureW, p };
    const int gap = juce::jlimit (0, juce::jmax (0, c - pictureW), juce::roundToInt (0.8f * letterW));
    const int textX = r + pictureW + gap;
    const int textW = juce::jmax (0, c - pictureW - gap);
    const int labelH = juce::jmin (p, r);
    versionLabel.setBounds (textX, bandTop + p - labelH, textW, labelH);
    titleArea = { textX, bandTop, textW, juce::jmax (p - labelH - g, 0) };

    take (g);
    const auto [descriptionTop, descriptionH] = take (juce::roundToInt (1.5f * (float)r));
    descriptionArea = { r, descriptionTop, c, descriptionH };

    take (r);
    bool first = true;
    for (juce::Button* link :
         std::initializer_list<juce::Button*>{ &updatesLink, &forumLink, &feedbackLink, &quickStartLink })
    {
        if (! first)
            take (g);
        first = false;
        const auto [top, h] = take (juce::roundToInt (1.7f * fontH));
        link->setBounds (r, top, linkWidth (*link), h);
    }

    take (2 * g);
    const int productH = juce::roundToInt (1.25f * theme.boldFont.getHeight());
    const auto [firstTop, firstH] = take (productH);
    firstProductLink.setBounds (r, firstTop, linkWidth (firstProductLink), firstH);
    take (g);
    const auto [secondTop, secondH] = take (productH);
    secondProductLink.setBounds (r, secondTop, linkWidth (secondProductLink), secondH);

    take (g);
    // The notices get all the height that is left and the full width between the margins, not the
    // content width used above.
    noticeArea = { r, y, pageW, rest };
}

void PlimLobbyPageHelp::paint (juce::Graphics& g)
{
    cmn::LobbyPageBase::paint (g);

    const auto& theme = cmn::getDefaultTheme();
    const auto text = pageTextColour();

    // Scaled to cover the area with its proportions kept; without a valid image the area stays
    // empty.
    if (picture.isValid() && ! pictureArea.isEmpty())
        g.drawImageWithin (picture, pictureArea.getX(), pictureArea.getY(), pictureArea.getWidth(),
                           pictureArea.getHeight(),
                           juce::RectanglePlacement::xMid | juce::RectanglePlacement::yMid |
                               juce::RectanglePlacement::fillDestination);

    // The cast picks the 0 to 255 overload; a plain integer would be ambiguous with the float one.
    // 0xCC is 80 percent opaque.
    g.setColour (text.withAlpha ((juce::uint8)0xCC));

    if (titleArea.getHeight() > 0)
    {
        g.setFont (theme.boldFont.withHeight ((float)titleArea.getHeight()));
        g.drawText (cmn::Version::current().getProductName(), titleArea, juce::Justification::bottomLeft, false);
    }

    g.setFont (theme.baseFont);
    g.drawFittedText (getDescription(), descriptionArea, juce::Justification::centredLeft, 2);

    // The notices, from the bottom of their area upwards.
    auto area = noticeArea;
    const auto font = getNoticeFont();
    const int lineH = juce::roundToInt (font.getHeight());
    const int lines = getGeneralNoticeLineCount();
    auto general = PlimTrademarkNotices::getGeneralNotice();

    // The break with spaces around it is replaced first; the other way round it would leave three
    // spaces. Without its own break the text wraps freely over the three lines.
    if (lines == 3)
        general = general.replace (" \n ", " ").replace ("\n", " ");

    g.setColour (text.withAlpha ((juce::uint8)0x7F));
    g.setFont (font);
    // Each removal shrinks the area, so the next text lands above: with two lines of 16, the
    // general notice takes the lowest 32 pixels and the pedal notice the 16 above. The scale of
    // 1.0 forbids squeezing here, while 0.5 lets the pedal notice narrow to half its width to stay
    // on one line.
    g.drawFittedText (general, area.removeFromBottom (juce::jmin (area.getHeight(), lines * lineH)),
                      juce::Justification::centred, lines, 1.0f);
    g.drawFittedText (PlimTrademarkNotices::getPedalNotice(),
                      area.removeFromBottom (juce::jmin (area.getHeight(), lineH)), juce::Justification::centred, 1,
                      0.5f);
    g.setFont (theme.boldFont.withHeight (font.getHeight()));
    g.drawText (PlimTrademarkNotices::getTitle(), area.removeFromBottom (juce::jmin (area.getHeight(), lineH)),
                juce::Justification::centred, false);
}
