/*
 * Builds a welcome view for each test, at 1366 by 768 over a fake manager, and checks it from
 * outside through its child panels. Texts, bounds and painted pixels are read directly, while side
 * effects are read from the recorder's list of performed commands and the launcher's list of
 * opened addresses. The view is created after the base fixture is set up and destroyed before it
 * is torn down. Tests that depend on timers or posted messages pump the message loop before they
 * look at a result.
 */
#include "ViewsTestSupport.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimHrdwAppInfoPanel.h"
#include "zoom/views/PlimHrdwHowToUsePanel.h"
#include "zoom/views/PlimHrdwPromotionPanel.h"
#include "zoom/views/PlimHrdwSupportedDevicesPanel.h"
#include "zoom/views/PlimHrdwWelcomeView.h"

namespace
{
class Welcome : public views_test::ProductApp
{
protected:
    void SetUp() override
    {
        ProductApp::SetUp();
        view = std::make_unique<PlimHrdwWelcomeView> (manager.get());
        view->setSize (1366, 768);
    }

    void TearDown() override
    {
        // The view holds a raw pointer from the manager and was built on top of the base fixture,
        // so it has to go first, in reverse order of SetUp.
        view.reset();
        ProductApp::TearDown();
    }

    // Returns a count rather than a yes or no, so that a command posted twice is told apart from
    // one posted once.
    int countStartUps() const
    {
        int n = 0;
        for (auto id : recorder.performed)
            n += id == CommandIDs::initOnStartup ? 1 : 0;
        return n;
    }

    std::shared_ptr<views_test::FakeManager> manager = std::make_shared<views_test::FakeManager>();
    std::unique_ptr<PlimHrdwWelcomeView> view;
};

TEST_F (Welcome, ListsTheFifteenSupportedPedalsInOrderWithTheirFirmware)
{
    const juce::StringArray titles{
        "Zoom G1X FOUR Multi-Effects Pedal",
        "Zoom G1 FOUR Multi-Effects Pedal",
        "Zoom B1X FOUR Bass Multi-Effects Pedal",
        "Zoom B1 FOUR Bass Multi-Effects Pedal",
        "Zoom G5n Multi Effects Processor",
        "Zoom G3Xn Multi Effects Processor",
        "Zoom G3n Multi Effects Processor",
        "Zoom B3n Multi Effects Processor",
        "Zoom G1Xon Guitar Effects Pedal with Expression Pedal",
        "Zoom G1on Guitar Effects Pedal",
        "Zoom B1Xon Bass Effects Pedal with Expression Pedal",
        "Zoom B1on Bass Effects Pedal",
        "Zoom MS-50G MultiStomp Guitar Pedal",
        "Zoom MS-60B MultiStomp Bass Pedal",
        "Zoom MS-70CDR MultiStomp Chorus/Delay/Reverb Pedal",
    };

    auto& panel = *view->getDevicesPanel();
    // Stops the test here on a wrong count, because the loop below indexes the rows up to 14.
    ASSERT_EQ (panel.getNumRows(), 15);
    EXPECT_EQ (panel.getName(), "Supported devices");

    for (int i = 0; i < 15; ++i)
    {
        auto& row = *panel.getRows()[i];
        // A row's text is two lines, title then firmware. Without a newline the first part would
        // be the whole text and the second part empty, so the firmware check would fail.
        EXPECT_EQ (row.text.upToFirstOccurrenceOf ("\n", false, false), titles[i]);
        EXPECT_TRUE (row.text.fromFirstOccurrenceOf ("\n", false, false).startsWith ("Firmware, ver.: ")) << i;
        EXPECT_TRUE (row.picture.isValid()) << i;
        EXPECT_TRUE (row.productPage.toString (false).isNotEmpty()) << i;
    }

    // The registry's versions, oldest first.
    EXPECT_EQ (panel.getRows()[6]->text, "Zoom G3n Multi Effects Processor\nFirmware, ver.: 1.10, 2.00, 2.10, 2.20");
}

TEST_F (Welcome, ChoosingAPedalOpensItsPageOnceAndAgainOnlyAfterAnotherChoice)
{
    auto& panel = *view->getDevicesPanel();
    auto& list = panel.getListBox();

    list.selectRow (6);
    // Nothing is pumped between the selection and this check, so the page has to be opened
    // synchronously from within selectRow.
    ASSERT_EQ (launcher->opened.size(), 1);
    EXPECT_EQ (launcher->opened[0], panel.getRows()[6]->productPage.toString (true));

    // The list box reports a selection only when it changes, so reselecting row 6 must leave the
    // count at 1.
    list.selectRow (6);
    EXPECT_EQ (launcher->opened.size(), 1) << "the same row again opens nothing";

    list.selectRow (12);
    EXPECT_EQ (launcher->opened.size(), 2);
    EXPECT_EQ (panel.getMouseCursorForRow (0), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (Welcome, StripsTakeWhatIsLeftTopDownAndNeverANegativeHeight)
{
    const int info = juce::roundToInt (16.0f * cmn::getDefaultTheme().baseFont.getHeightInPoints());
    // With the info strip taller than the promotion strip's 96, swapping the two heights would
    // show up in the bounds.
    ASSERT_GT (info, 96);

    const int row = PlimMain::getInstance()->getRowHeight();

    // The heights shrink so that the strips run out from the bottom of the priority order. At row
    // + info + 40 the promotion gets 40 of its 96 and the columns 0; at row + info / 2 the info
    // strip itself is cut; at row / 2 only part of the toolbar is left.
    for (const int height : { 768, row + info + 96 + 50, row + info + 40, row + info, row + info / 2, row, row / 2, 0 })
    {
        // An odd width shows where the spare pixel goes: the left column gets 500 and the right
        // one 501.
        view->setSize (1001, height);
        const int toolbarH = juce::jmin (height, row);
        const int infoH = juce::jmin (height - toolbarH, info);
        // Each strip takes the smaller of its wish and what remains, so the remainder cannot drop
        // below zero. The promotion is served before the columns although it sits beneath them.
        const int promoH = juce::jmin (height - toolbarH - infoH, 96);
        const int columnsH = height - toolbarH - infoH - promoH;
        const int columnsY = toolbarH + infoH;

        EXPECT_EQ (view->getToolbar().getBounds(), juce::Rectangle<int> (0, 0, 1001, toolbarH)) << height;
        EXPECT_EQ (view->getInfoPanel()->getBounds(), juce::Rectangle<int> (0, toolbarH, 1001, infoH)) << height;
        EXPECT_EQ (view->getPromotionPanel()->getBounds(), juce::Rectangle<int> (0, height - promoH, 1001, promoH))
            << height;
        EXPECT_EQ (view->getHowToPanel()->getBounds(), juce::Rectangle<int> (0, columnsY, 500, columnsH)) << height;
        EXPECT_EQ (view->getDevicesPanel()->getBounds(), juce::Rectangle<int> (500, columnsY, 501, columnsH)) << height;

        // The panels' own children follow, also at no height at all.
        for (auto* child : view->getHowToPanel()->getChildren())
            EXPECT_GE (child->getHeight(), 0);
        EXPECT_GE (view->getDevicesPanel()->getListBox().getHeight(), 0);
        view->createComponentSnapshot (view->getLocalBounds().withHeight (juce::jmax (1, height)));
    }
}

TEST_F (Welcome, PostsTheStartUpCommandOnceWhenFirstOnScreen)
{
    // Long enough for a start-up post that ignores visibility to show itself.
    kz::test::pump (700);
    EXPECT_EQ (countStartUps(), 0) << "not on screen yet";

    view->addToDesktop (0);
    view->setVisible (true);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return countStartUps() > 0; }, 3000));
    // Keeps the loop running after the first post, so that a repeating one would be counted.
    kz::test::pump (1200);
    EXPECT_EQ (countStartUps(), 1);

    // A welcome view brought back later runs it again, once.
    PlimHrdwWelcomeView another (manager.get());
    // The first view is still on screen, so a total of 2 shows that the once-only rule is kept per
    // view and that the old view stays quiet.
    another.setSize (800, 600);
    another.addToDesktop (0);
    another.setVisible (true);
    ASSERT_TRUE (kz::test::waitUntil ([this] { return countStartUps() > 1; }, 3000));
    kz::test::pump (1200);
    EXPECT_EQ (countStartUps(), 2);
}

TEST_F (Welcome, HowToHasSixStepsWithOurStepsForConnecting)
{
    const auto steps = PlimHrdwHowToUsePanel::getStepTexts();
    ASSERT_EQ (steps.size(), 6);
    EXPECT_EQ (steps[1], "Use a USB cable to connect the supported Zoom pedal ( see list on right ) to your computer.");
    EXPECT_FALSE (steps.joinIntoString (" ").containsIgnoreCase ("driver installation"));
    EXPECT_TRUE (steps[2].startsWith ("No driver is needed"));
    EXPECT_EQ (steps[5], "Ready to go!");

    // The steps scroll: the content is as high as its layout and as wide as the viewport's free width.
    auto& panel = *view->getHowToPanel();
    EXPECT_EQ (panel.getName(), "How to start using");
    auto& viewport = panel.getViewport();
    // The scroll bar's width is left out of the content, so the bar does not cover the steps.
    EXPECT_EQ (panel.getContent().getWidth(), viewport.getWidth() - viewport.getScrollBarThickness());
    EXPECT_GT (panel.getContent().getHeight(), viewport.getHeight());

    // A narrower column wraps into more lines (both wide enough for the pictures at full size).
    juce::Image scratch (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (scratch);
    // Only the returned heights are compared, so the tiny scratch image does not matter.
    EXPECT_GT (panel.layoutSteps (g, 380), panel.layoutSteps (g, 2000));
}

TEST_F (Welcome, InfoPanelPlacesTheUpdateLinkUnderTheTitle)
{
    auto& panel = *view->getInfoPanel();
    auto& link = panel.getUpdatesButton();
    EXPECT_EQ (link.getButtonText(), "Check for updates");
    EXPECT_EQ (PlimHrdwAppInfoPanel::getVersionLine(), "Version: " + PlimMain::getInstance()->getVersionString());

    // Bounds are read after a paint, so a position set while painting counts too.
    panel.createComponentSnapshot (panel.getLocalBounds());
    const auto b = link.getBounds();
    EXPECT_NEAR (b.getCentreX(), panel.getWidth() / 2, 1);
    EXPECT_GT (b.getY(), panel.getHeight() / 3);
    EXPECT_LT (b.getBottom(), panel.getHeight());

    link.triggerClick();
    // triggerClick posts its click as a message, so the command arrives only once the loop runs.
    kz::test::pump (50);
    EXPECT_TRUE (recorder.performed.contains (CommandIDs::checkForUpdates));
}

TEST_F (Welcome, SnapshotsInBothThemes)
{
    cmn::StandardLookAndFeel light;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* theme : { (cmn::BaseLookAndFeel*)&light, (cmn::BaseLookAndFeel*)&dark })
    {
        editors_test::DefaultTheme asDefault (*theme);
        view->sendLookAndFeelChange();
        view->setSize (1366, 768);
        // The size is the same as in SetUp, so setSize alone triggers no layout. The explicit call
        // lays the strips out again, as their heights depend on the theme's font.
        view->resized();
        const juce::String suffix (theme->isDarkScheme() ? "dark" : "light");
        kz::test::saveSnapshot (*view, "welcome-view-" + suffix);
        // The steps are taller than their viewport, so the picture of the whole view cuts them
        // off.
        kz::test::saveSnapshot (view->getHowToPanel()->getContent(), "welcome-steps-" + suffix);

        // No area is left unpainted or drawn in the lookup's warning colours.
        const auto image = view->createComponentSnapshot (view->getLocalBounds());
        // Sampling each seventh pixel keeps the scan short and still hits any patch of at least 7
        // by 7 pixels.
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
            {
                const auto p = image.getPixelAt (x, y);
                ASSERT_FALSE (p == juce::Colours::magenta || p == juce::Colours::red) << x << "," << y;
            }
    }
}
} // namespace
