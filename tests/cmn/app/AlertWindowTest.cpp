#include "cmn/app/MessageBoxes.h"
#include "TestApp.h"
#include "cmn/app/QuitSignals.h"
#include "cmn/ui/AppBaseAlertWindow.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::waitUntil;

juce::AlertWindow* visibleAlert()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->isVisible())
                return alert;

    return nullptr;
}

struct AlertFixture : ::testing::Test
{
    AlertFixture() { app.setTheme (0); }
    ~AlertFixture() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        kz::test::pump (50);
    }

    kz::test::ScopedConfigHome home;
    TestApp app;
};

TEST_F (AlertFixture, TheThemeBuildsAlertWindowsThatCountAsBusy)
{
    std::unique_ptr<juce::AlertWindow> alert (cmn::getDefaultTheme().createAlertWindow (
        "Title", "Text", "Ok", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    EXPECT_NE (dynamic_cast<cmn::AppBaseAlertWindow*> (alert.get()), nullptr);
    EXPECT_EQ (app.busy, 0);

    alert->addToDesktop (0);
    alert->setVisible (true);
    EXPECT_EQ (app.busy, 1);
    alert->setVisible (true);
    EXPECT_EQ (app.busy, 1);
    alert->setVisible (false);
    EXPECT_EQ (app.busy, 0);
    alert->setVisible (false);
    EXPECT_EQ (app.busy, 0);

    // Deleted while visible: the counter comes down all the same.
    alert->setVisible (true);
    EXPECT_EQ (app.busy, 1);
    alert.reset();
    EXPECT_EQ (app.busy, 0);
}

TEST_F (AlertFixture, MessageBoxesShownOneAfterTheOtherLeaveTheCounterAsItWas)
{
    app.busy = 3; // whatever it was before

    for (auto text : { "First", "Second" })
    {
        app.showInfoMessage (text);
        ASSERT_TRUE (waitUntil ([] { return visibleAlert() != nullptr; }));
        EXPECT_EQ (app.busy, 4) << text;

        visibleAlert()->exitModalState (0);
        ASSERT_TRUE (waitUntil ([] { return visibleAlert() == nullptr; }));
        kz::test::pump (20);
        EXPECT_EQ (app.busy, 3) << text;
    }
}

/** The messages of the alert windows on screen. */
juce::StringArray visibleMessages()
{
    juce::StringArray messages;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (alert->isVisible())
                // The box describes itself as its title, ". " and its message.
                messages.add (alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false));
    return messages;
}

TEST_F (AlertFixture, BoxesAskedForWhileOneIsUpFollowItOneAtATime)
{
    app.showErrorMessage ("One");
    app.showWarningMessage ("Two");
    app.showErrorMessage ("One"); // the same message again, while the first still waits: shown once

    for (auto text : { "One", "Two" })
    {
        ASSERT_TRUE (waitUntil ([] { return visibleAlert() != nullptr; })) << text;
        kz::test::pump (300);
        EXPECT_EQ (visibleMessages(), juce::StringArray (text)) << "only the box in front is up";
        EXPECT_EQ (app.busy, 1) << text;
        EXPECT_TRUE (visibleAlert()->isCurrentlyModal()) << "and it takes the clicks";

        visibleAlert()->exitModalState (0);
        ASSERT_TRUE (waitUntil ([text] { return ! visibleMessages().contains (text); })) << text;
    }

    kz::test::pump (300);
    EXPECT_EQ (visibleMessages(), juce::StringArray());
    EXPECT_EQ (app.busy, 0);
}

TEST_F (AlertFixture, AMessageWaitsForTheQuestionOnScreenToBeAnswered)
{
    std::unique_ptr<juce::AlertWindow> question (cmn::getDefaultTheme().createAlertWindow (
        "Question", "Save?", "Yes", "No", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    question->enterModalState (false);

    app.showErrorMessage ("The pedal did not answer");
    kz::test::pump (400);
    EXPECT_EQ (visibleMessages(), juce::StringArray ("Save?"));
    EXPECT_TRUE (question->isCurrentlyModal());

    question->exitModalState (1);
    question->setVisible (false);
    EXPECT_TRUE (waitUntil ([] { return visibleMessages() == juce::StringArray ("The pedal did not answer"); }));
}

TEST_F (AlertFixture, AMessageWaitsWhileAQuitIsUnderWayAndComesWhenTheQuitIsRefused)
{
    cmn::QuitSignals::quitStarted();
    app.showErrorMessage ("Not saved");
    kz::test::pump (400);
    EXPECT_EQ (visibleMessages(), juce::StringArray()) << "the quit would only take it down";

    cmn::QuitSignals::quitWasRefused();
    EXPECT_TRUE (waitUntil ([] { return visibleMessages() == juce::StringArray ("Not saved"); }));
}

TEST_F (AlertFixture, AnErrorBeforeQuitIsShownWhileTheQuitIsUnderWayAndWaitedFor)
{
    cmn::QuitSignals::quitStarted();
    app.showErrorMessage ("Not saved");
    kz::test::pump (200);

    // The user reads the box that is up, then closes it.
    struct Reader : juce::Timer
    {
        void timerCallback() override
        {
            if (auto* alert = visibleAlert(); alert != nullptr && alert->isCurrentlyModal())
            {
                seen = visibleMessages();
                alert->exitModalState (1);
                stopTimer();
            }
        }
        juce::StringArray seen;
    } reader;
    reader.startTimer (50);

    cmn::showErrorBeforeQuit ("The patch may still hold the changes that were discarded.");

    EXPECT_EQ (reader.seen, juce::StringArray ("The patch may still hold the changes that were discarded."))
        << "shown during the quit, ahead of the box that waits for the quit to be refused";
    EXPECT_FALSE (cmn::isAnyMessageBoxUp()) << "the program goes on only once it is closed";
    kz::test::pump (300);
    EXPECT_EQ (visibleMessages(), juce::StringArray()) << "the posted box still waits";

    cmn::QuitSignals::quitWasRefused();
    EXPECT_TRUE (waitUntil ([] { return visibleMessages() == juce::StringArray ("Not saved"); }));
}
} // namespace
