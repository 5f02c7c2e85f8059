/*
 * Checks hyperlink buttons of two kinds: those that post an application command and those that
 * open an address. The fixture puts a button into a desktop window so that a click reaches it, and
 * the click tests then read recorder.performed for commands and launcher->opened for addresses.
 * Both are checked after a click, so a link that took the wrong route fails.
 */
#include "ViewsTestSupport.h"

#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimLinkButtons.h"

namespace
{
using editors_test::click;

class LinkButtons : public views_test::ProductApp
{
protected:
    /** Shows the button on screen, so that a mouse click reaches it. */
    void show (juce::Component& button)
    {
        host.setBounds (0, 0, 600, 100);
        host.addAndMakeVisible (button);
        host.addToDesktop (0);
        host.setVisible (true);
    }

    void TearDown() override
    {
        // The host is a fixture member and lives on after this call, so its window goes before the
        // base class tears down the application.
        host.removeFromDesktop();
        host.removeAllChildren();
        ProductApp::TearDown();
    }

    juce::Component host;
};

TEST_F (LinkButtons, TextsTargetsAndTooltips)
{
    PlimCheckForUpdatesButton updates;
    PlimShowForumButton forum;
    PlimFeedbackButton feedback;
    PlimShowQuickStartButton quickStart;

    EXPECT_EQ (updates.getButtonText(), "Check for updates");
    EXPECT_EQ (forum.getButtonText(), "Kestrum Community Forum");
    EXPECT_EQ (feedback.getButtonText(), "Send us your feedback to help make Kestrum Zoom better");
    EXPECT_EQ (quickStart.getButtonText(), "Quick Start Manual");

    // With true, toString includes the URL's parameters, so the subject appears in its escaped
    // form.
    const auto mail = feedback.getURL().toString (true);
    EXPECT_TRUE (mail.startsWith ("mailto:")) << mail;
    EXPECT_TRUE (mail.endsWith ("?subject=Kestrum%20Zoom%20feedback")) << mail;

    // The mailbox is never shown; the manual's address is.
    EXPECT_TRUE (feedback.getTooltip().isEmpty());
    EXPECT_EQ (quickStart.getTooltip(), quickStart.getURL().toString (false));
    EXPECT_TRUE (updates.getTooltip().isEmpty());

    // The look: as high as 1.7 base font heights, as wide as the text.
    const int h = juce::roundToInt (1.7f * (float)cmn::getDefaultTheme().fontHeightUnit);
    for (juce::HyperlinkButton* b : { (juce::HyperlinkButton*)&updates, (juce::HyperlinkButton*)&forum,
                                      (juce::HyperlinkButton*)&feedback, (juce::HyperlinkButton*)&quickStart })
    {
        EXPECT_EQ (b->getHeight(), h) << b->getButtonText();
        EXPECT_GE (b->getWidth(), cmn::getDefaultTheme().baseFont.getStringWidth (b->getButtonText()));
    }
}

TEST_F (LinkButtons, ACommandNotRegisteredGivesAnEmptyText)
{
    // The command is removed before the button is built, so the constructor already finds no entry
    // to take a text from.
    PlimMain::getInstance()->getCommandManager().removeCommand (CommandIDs::showCommunityForum);
    PlimShowForumButton forum;
    EXPECT_TRUE (forum.getButtonText().isEmpty());
}

TEST_F (LinkButtons, CommandLinksPostTheirCommandAndRunNothingInsideTheClick)
{
    // Factories instead of buttons: each button is created within its own pass, and std::function
    // converts the two unique_ptr types to one.
    const std::pair<std::function<std::unique_ptr<juce::Component>()>, juce::CommandID> cases[] = {
        { [] { return std::make_unique<PlimCheckForUpdatesButton>(); }, CommandIDs::checkForUpdates },
        { [] { return std::make_unique<PlimShowForumButton>(); }, CommandIDs::showCommunityForum },
    };

    for (auto& [make, command] : cases)
    {
        recorder.performed.clear();
        auto button = make();
        show (*button);
        click (*button);
        // An empty list here shows that the click itself ran nothing; the pump then delivers the
        // posted command, exactly once.
        EXPECT_TRUE (recorder.performed.isEmpty());
        kz::test::pump (50);
        EXPECT_EQ (recorder.performed, juce::Array<juce::CommandID> ({ command }));
        EXPECT_TRUE (launcher->opened.isEmpty());
        host.removeChildComponent (button.get());
    }
}

TEST_F (LinkButtons, AddressLinksOpenTheirAddressWithoutACommand)
{
    PlimShowQuickStartButton quickStart;
    PlimFeedbackButton feedback;
    show (quickStart);
    host.addAndMakeVisible (feedback);
    // Moved down so that it does not cover the first button and each click reaches its own target.
    feedback.setTopLeftPosition (0, 50);

    click (quickStart);
    click (feedback);
    kz::test::pump (50);
    EXPECT_EQ (launcher->opened,
               juce::StringArray (quickStart.getURL().toString (true), feedback.getURL().toString (true)));
    EXPECT_TRUE (recorder.performed.isEmpty());
}
} // namespace
