/*
 * Gives text links a common font and size and sends their clicks down one of two paths. The base
 * click opens the button's own address, be it a web page or a mail message. The update and forum
 * buttons have an empty address, override the click and post an application command, whose name is
 * also their caption.
 */
#include "zoom/views/PlimLinkButtons.h"

#include "cmn/core/DesktopLauncher.h"
#include "cmn/core/Version.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimCommandPosting.h"

// The maker's addresses are build options; the defaults are placeholders.
#ifndef KZ_FEEDBACK_MAILBOX
#define KZ_FEEDBACK_MAILBOX "feedback@kestrum.example"
#endif
#ifndef KZ_QUICK_START_URL
#define KZ_QUICK_START_URL "https://kestrum.example/kestrum-zoom/quick-start"
#endif

namespace
{
juce::String productName() { return cmn::Version::current().getProductName(); }
} // namespace

PlimLinkButton::PlimLinkButton (const juce::String& text, const juce::URL& address)
    : juce::HyperlinkButton (text, address)
{
    applyLook();
}

void PlimLinkButton::applyLook()
{
    auto& theme = cmn::getDefaultTheme();
    setFont (theme.baseFont, false, juce::Justification::bottomLeft);
    // The height is set first because fitting the width keeps the current height: a font unit of
    // 20 gives 34 pixels.
    setSize (juce::jmax (1, getWidth()), juce::roundToInt (1.7f * (float)theme.fontHeightUnit));
    changeWidthToFitText();
}

void PlimLinkButton::clicked()
{
    // True keeps the query parameters, without which the feedback mail would lose its subject.
    const auto address = getURL().toString (true);

    if (address.isNotEmpty())
        cmn::DesktopLauncher::get().openAddress (address);
}

//==============================================================================
PlimCheckForUpdatesButton::PlimCheckForUpdatesButton()
    : PlimLinkButton (PlimCommandPosting::getCommandName (CommandIDs::checkForUpdates), {})
{
    setTooltip ({});
    applyLook();
}

void PlimCheckForUpdatesButton::clicked() { PlimCommandPosting::post (CommandIDs::checkForUpdates); }

PlimShowForumButton::PlimShowForumButton()
    : PlimLinkButton (PlimCommandPosting::getCommandName (CommandIDs::showCommunityForum), {})
{
    setTooltip ({});
    applyLook();
}

void PlimShowForumButton::clicked() { PlimCommandPosting::post (CommandIDs::showCommunityForum); }

PlimFeedbackButton::PlimFeedbackButton()
    : PlimLinkButton ("Send us your feedback to help make " + productName() + " better",
                      juce::URL ("mailto:" KZ_FEEDBACK_MAILBOX).withParameter ("subject", productName() + " feedback"))
{
    // The base class made the address the tooltip; clearing it keeps the mailbox out of sight.
    setTooltip ({});
}

PlimShowQuickStartButton::PlimShowQuickStartButton()
    : PlimLinkButton ("Quick Start Manual", juce::URL (KZ_QUICK_START_URL))
{
}
