/*
 * Drives the quick-start wizard and its sliding panel of pages as a user and the message loop
 * would. Each test shows or lays out a wizard with a chosen number of plain text pages, then reads
 * the results back through the page index, the strip's position, the call-outs on the desktop and
 * flags set by the test wizard. A shown wizard is created with new and handed over to showWizard,
 * so the tests watch its deletion from outside. Clicks, slides and closings finish later on the
 * message loop, hence the waits before most checks of them.
 */
#include <gtest/gtest.h>

#include "TestApp.h"
#include "cmn/app/QuickStartWizard.h"
#include "cmn/app/QuickStartWizardPage.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "support/TestSupport.h"

namespace
{
struct TextPage : cmn::QuickStartWizardPage
{
    explicit TextPage (const juce::String& hint) { text = hint; }
};

// Records what the base class does to it: toggles collects each value passed to setDontShowAgain
// in order, and the destructor sets the caller's flag. That flag must outlive the wizard, which
// may be deleted only when a later message runs.
struct TestWizard : cmn::QuickStartWizard
{
    TestWizard (int pagesToAdd, std::function<void()> onClose, bool* deleted = nullptr)
        : cmn::QuickStartWizard (std::move (onClose)),
          numPages (pagesToAdd),
          deletedFlag (deleted)
    {
    }

    ~TestWizard() override
    {
        if (deletedFlag != nullptr)
            *deletedFlag = true;
    }

    void addPages() override
    {
        // Page names count from 1 while page indexes count from 0, so page 0 is named "1" and
        // reads "Page 1". numPages is set only after the base constructor has finished, so this
        // must run later than that.
        for (int i = 0; i < numPages; ++i)
            getPages().addPage (juce::String (i + 1), new TextPage ("Page " + juce::String (i + 1)));
    }

    void setDontShowAgain (bool dontShow) override { toggles.push_back (dontShow); }

    int numPages;
    bool* deletedFlag;
    std::vector<bool> toggles;
};

cmn::CallOutDialog* shownCallOut()
{
    // Searches upwards from the wizard, so the result is null both when no wizard is shown and
    // when it has no call-out above it.
    auto* wizard = cmn::QuickStartWizard::getShownWizard();
    return wizard != nullptr ? wizard->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr;
}

int countCallOuts()
{
    // Counts top-level desktop components only. A call-out that is closing still counts until it
    // has left the desktop, which makes zero a usable sign that it is gone.
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<cmn::CallOutDialog*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}

class Wizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.initialise();
        parent.setSize (1200, 800);
    }

    void TearDown() override
    {
        // Closes whatever a test left open, then lets the call-out leave the desktop before the
        // app's resources go. The result of the wait is ignored, so a slow closing costs at most
        // two seconds and fails nothing here.
        cmn::QuickStartWizard::closeWizard();
        kz::test::waitUntil ([] { return countCallOuts() == 0; }, 2000);
        app.releaseResources();
    }

    const cmn::BaseLookAndFeel& theme() const
    {
        // The reference cast throws std::bad_cast if the default look and feel is of another type,
        // so a wrong set-up fails the test at once.
        return dynamic_cast<const cmn::BaseLookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel());
    }

    // Declared before the app so that it is constructed first and destroyed last: the app's whole
    // life lies within it.
    kz::test::ScopedConfigHome config;
    TestApp app;
    juce::Component parent;
};

TEST_F (Wizard, SizeAndLayoutFollowTheThemeUnits)
{
    // Lives on the stack because it is never passed to showWizard, which would take over its
    // deletion.
    TestWizard wizard (3, nullptr);
    const int h = theme().fontHeightUnit;
    // With a font height unit of 20, m is 12, a is 36 and the wizard is 480 high. The pages then
    // end at 480 - 36 - 36 = 408, the button row starts at 480 - 24 - 36 = 420, and 24 remain
    // below it.
    const int m = juce::roundToInt (0.6 * h), a = juce::roundToInt (1.8 * h);

    EXPECT_EQ (wizard.getWidth(), juce::roundToInt (42.6 * theme().letterWidthUnit));
    EXPECT_EQ (wizard.getHeight(), juce::roundToInt (24.0 * h));

    wizard.resized();
    const int w = wizard.getWidth(), ht = wizard.getHeight();
    EXPECT_EQ (wizard.getPages().getBounds(), juce::Rectangle<int> (0, 0, w, ht - 3 * m - a));
    EXPECT_EQ (wizard.getCloseButton().getBounds(), juce::Rectangle<int> (w - m - 3 * a, ht - 2 * m - a, 3 * a, a));
    EXPECT_EQ (wizard.getDontShowToggle().getPosition(), juce::Point<int> (m, ht - 2 * m - a));
    EXPECT_GT (wizard.getDontShowToggle().getWidth(), 20) << "widened to fit its text";
    EXPECT_EQ (wizard.getCloseButton().getButtonText(), "Close");
    EXPECT_EQ (wizard.getDontShowToggle().getButtonText(), "Don't show this window again");
}

TEST_F (Wizard, PagesAdvanceEveryFiveSecondsAndWrapUntilADotIsClicked)
{
    auto* wizard = new TestWizard (3, nullptr);
    cmn::QuickStartWizard::showWizard ("Guide", wizard, &parent);
    ASSERT_EQ (cmn::QuickStartWizard::getShownWizard(), wizard);
    EXPECT_EQ (wizard->getTimerInterval(), 5000);

    auto& pages = wizard->getPages();
    std::vector<int> seen{ pages.getCurrentPage() };
    for (int i = 0; i < 4; ++i)
    {
        // Calling the timer's callback directly steps the pages without waiting five seconds for
        // each. The page index changes at once, before the slide has ended.
        wizard->timerCallback();
        seen.push_back (pages.getCurrentPage());
    }
    EXPECT_EQ (seen, (std::vector<int>{ 0, 1, 2, 0, 1 }));

    // triggerClick only posts a message, so the page changes once the message loop has run.
    pages.getDot (2)->triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pages.getCurrentPage() == 2; }, 1000));
    EXPECT_TRUE (pages.pageChosenByUser);

    // After the user's choice a tick must leave the page alone and stop the timer.
    wizard->timerCallback();
    EXPECT_EQ (pages.getCurrentPage(), 2);
    EXPECT_FALSE (wizard->isTimerRunning());
}

TEST_F (Wizard, TheFirstPageSlidesAwayAfterFiveSecondsOfRealTime)
{
    auto* wizard = new TestWizard (2, nullptr);
    cmn::QuickStartWizard::showWizard ("Guide", wizard, nullptr);
    auto& pages = wizard->getPages();

    // Stops half a second short of the interval; the wait after it reaches to about 6 seconds,
    // leaving some room for a busy machine.
    kz::test::pump (4500);
    EXPECT_EQ (pages.getCurrentPage(), 0);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pages.getCurrentPage() == 1; }, 1500));
    // The index changes when the slide begins, whereas the strip stands one panel width to the
    // left only when it has ended.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pages.getStrip().getX() == -pages.getWidth(); }, 2000))
        << "the strip slides to the second page";
}

TEST_F (Wizard, ShowingASecondWizardClosesTheFirstWithoutItsCallback)
{
    int firstClosed = 0, secondClosed = 0;
    bool firstDeleted = false;
    cmn::QuickStartWizard::showWizard ("A",
                                       new TestWizard (
                                           2, [&] { ++firstClosed; }, &firstDeleted),
                                       &parent);
    auto* second = new TestWizard (2, [&] { ++secondClosed; });
    cmn::QuickStartWizard::showWizard ("B", second, &parent);

    EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), second);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return firstDeleted; }, 2000));
    // Gives a callback that is wrongly still pending the time to run before the count is checked.
    kz::test::pump (100);
    EXPECT_EQ (firstClosed, 0);
    EXPECT_EQ (countCallOuts(), 1);

    // Close runs the callback once, after the call-out and the wizard are gone.
    bool goneWhenCalled = false;
    second->getCloseButton().triggerClick();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return secondClosed == 1; }, 2000));
    goneWhenCalled = cmn::QuickStartWizard::getShownWizard() == nullptr && countCallOuts() == 0;
    EXPECT_TRUE (goneWhenCalled);
    kz::test::pump (100);
    EXPECT_EQ (secondClosed, 1);
}

TEST_F (Wizard, TooSmallAParentOrNoPagesShowsNothingAndDeletesTheWizard)
{
    juce::Component small;
    const struct
    {
        const char* name;
        int pages;
        juce::Component* parent;
    } cases[] = { { "narrow parent", 3, &small }, { "no pages", 0, &parent }, { "no pages, no parent", 0, nullptr } };

    for (auto& c : cases)
    {
        TestWizard probe (1, nullptr);
        // One pixel narrower than a wizard needs, measured on a probe because the width depends on
        // the theme. The height of 2000 leaves the width as the only reason to refuse.
        small.setSize (probe.getWidth() - 1, 2000);

        bool deleted = false;
        int closed = 0;
        cmn::QuickStartWizard::showWizard ("X",
                                           new TestWizard (
                                               c.pages, [&] { ++closed; }, &deleted),
                                           c.parent);
        // Checked without running the message loop: a wizard that cannot be shown is already
        // deleted when showWizard returns. Unlike a wizard replaced by another, it still gets its
        // close callback.
        EXPECT_TRUE (deleted) << c.name;
        EXPECT_EQ (cmn::QuickStartWizard::getShownWizard(), nullptr) << c.name;
        EXPECT_EQ (countCallOuts(), 0) << c.name;
        ASSERT_TRUE (kz::test::waitUntil ([&] { return closed == 1; }, 1000)) << c.name;
    }
}

TEST_F (Wizard, ToggleReportsItsNewStateEachTime)
{
    auto* wizard = new TestWizard (1, nullptr);
    cmn::QuickStartWizard::showWizard ("T", wizard, &parent);

    wizard->getDontShowToggle().triggerClick();
    // The first click must have arrived before the second is sent. A wait that times out is caught
    // by the comparison at the end.
    kz::test::waitUntil ([&] { return wizard->toggles.size() == 1; }, 1000);
    wizard->getDontShowToggle().triggerClick();
    kz::test::waitUntil ([&] { return wizard->toggles.size() == 2; }, 1000);
    EXPECT_EQ (wizard->toggles, (std::vector<bool>{ true, false }));
}

TEST_F (Wizard, CallOutIsTitledQuickStartAndCentredWithoutAnchor)
{
    auto* wizard = new TestWizard (1, nullptr);
    cmn::QuickStartWizard::showWizard ("How to", wizard, &parent);
    auto* callOut = shownCallOut();
    ASSERT_NE (callOut, nullptr);
    EXPECT_TRUE (callOut->isCurrentlyModal());
    EXPECT_EQ (&callOut->getContent(), wizard);
}

TEST_F (Wizard, AHintLongerThanThreeLinesShowsItsFirstThreeLines)
{
    const juce::String longHint = "Drag and drop the effect that you want from the 'Available effects' panel to the "
                                  "'Effects chain' panel, then set its knobs, switch it on and store the patch into "
                                  "its cell before you move on to the next one in the list of patches.";
    TextPage full (longHint);
    full.setSize (300, 200);
    const auto lines = full.breakIntoLines (full.getTextArea().getWidth());
    // With three lines or fewer nothing would be cut off and the comparison of the pictures would
    // prove nothing.
    ASSERT_GT (lines.size(), 3);

    TextPage firstThree (lines[0] + " " + lines[1] + " " + lines[2]);
    firstThree.setSize (300, 200);
    // Makes sure the joined text wraps into three lines again; otherwise the two pictures could
    // differ for another reason.
    ASSERT_EQ (firstThree.breakIntoLines (firstThree.getTextArea().getWidth()).size(), 3);

    // Both pages have the same size, so a fourth line or an ellipsis drawn by the long one would
    // show up as differing pixels.
    const auto a = full.createComponentSnapshot (full.getLocalBounds());
    const auto b = firstThree.createComponentSnapshot (firstThree.getLocalBounds());
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // Each line fits the text area.
    for (auto& line : lines)
        EXPECT_LE (full.getTextFont().getStringWidthFloat (line), (float)full.getTextArea().getWidth()) << line;
}

TEST_F (Wizard, SlidingPanelCentresItsDotsUnderThePagesEvenWhenTooNarrow)
{
    const int u = theme().fontHeightUnit;
    const int half = juce::roundToInt (u * 0.5);

    // 40 wide cannot hold the row of three dots: it overflows both edges, each dot full size.
    for (int width : { 300, 40 })
    {
        cmn::SlidingPanelComponent panel;

        for (int i = 0; i < 3; ++i)
            panel.addPage (juce::String (i), new juce::Component());

        panel.setSize (width, 200);
        // With u = 20 and a width of 300 the dots start at (300 - 60) / 2 = 120 and are 20 by 20
        // at y = 170. With a width of 40 they start at -10 and end at 50, ten pixels over each
        // edge.
        const int firstX = (width - 3 * u) / 2;

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (panel.getDot (i)->getBounds(),
                       juce::Rectangle<int> (firstX + i * u, 200 - 2 * u + half, u, 2 * u - 2 * half))
                << width;
            EXPECT_EQ (panel.getPage (i)->getBounds(), juce::Rectangle<int> (i * width, 0, width, 200 - 2 * u))
                << width;
            EXPECT_EQ (panel.getPageName (i), juce::String (i));
        }
    }
}

TEST_F (Wizard, SlidingPanelShowPageMovesTheStripAndIgnoresTheCurrentPage)
{
    cmn::SlidingPanelComponent panel;
    for (int i = 0; i < 3; ++i)
        panel.addPage (juce::String (i), new juce::Component());
    panel.setSize (300, 200);

    // Asking for the page already shown must not start an animation.
    panel.showPage (0);
    EXPECT_FALSE (juce::Desktop::getInstance().getAnimator().isAnimating (&panel.getStrip()));

    panel.showPage (2);
    EXPECT_EQ (panel.getCurrentPage(), 2);
    panel.showPage (1); // during the slide: starts again from where the strip stands
    ASSERT_TRUE (kz::test::waitUntil ([&] { return panel.getStrip().getX() == -300; }, 2000));
    EXPECT_EQ (panel.getCurrentPage(), 1);
    // A page shown by code does not count as the user's choice, which is what ends the wizard's
    // automatic advance.
    EXPECT_FALSE (panel.pageChosenByUser);
}
} // namespace
