/*
 * Checks that alert windows raise and lower the application's busy counter, that message boxes
 * come up one at a time, and how they behave around a quit. The tests ask for boxes through the
 * application object, let the message loop run, and find what is on screen by walking the JUCE
 * desktop. They play the user by ending a box's modal state. The quit state is set through static
 * calls, and each test that starts a quit ends by refusing it.
 */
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
    // Walks from the end of the desktop list, where JUCE keeps the frontmost window, so with
    // several alerts up the one in front is found.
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
        // Ending a modal state takes the box off the modal stack at once, so the loop moves on to
        // the next one. Callbacks arrive later through the message loop, hence the pump while app
        // still exists.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        kz::test::pump (50);
    }

    // Declared before app, so it is set up first and torn down last.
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
    // Showing a visible window again, or hiding a hidden one, must not count: the counter follows
    // changes of visibility, not calls.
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
    // A start other than 0 tells adding and subtracting one (3, 4, 3) from setting the counter to
    // 1 and back to 0.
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
    // A box named "Question" described as "Question. Save?" gives "Save?". A description of
    // another form gives an empty string, so the box still shows up in the list.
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
        // Leaves time for a second box to come up wrongly beside the first.
        kz::test::pump (300);
        EXPECT_EQ (visibleMessages(), juce::StringArray (text)) << "only the box in front is up";
        EXPECT_EQ (app.busy, 1) << text;
        EXPECT_TRUE (visibleAlert()->isCurrentlyModal()) << "and it takes the clicks";

        visibleAlert()->exitModalState (0);
        // Waits for this text to go rather than for an empty screen, since the next box may
        // already be up.
        ASSERT_TRUE (waitUntil ([text] { return ! visibleMessages().contains (text); })) << text;
    }

    // A repeated "One" that had been queued after all would come up here, after "Two".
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
    // Ending the modal state does not hide a JUCE component, and the test owns this window, so it
    // hides it itself; otherwise "Save?" would stay in the list.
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

// Sets the two ways of reporting side by side: the posted "Not saved" is held back until the quit
// is refused, while showErrorBeforeQuit shows its box at once and returns only when it is closed.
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
            // A box that is visible but not yet modal is left for the next tick, as exitModalState
            // acts only on a modal component.
            if (auto* alert = visibleAlert(); alert != nullptr && alert->isCurrentlyModal())
            {
                seen = visibleMessages();
                alert->exitModalState (1);
                stopTimer();
            }
        }
        juce::StringArray seen;
    } reader;
    // Must run before the call below, which blocks until the box is closed; the timer fires from
    // inside that wait.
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

namespace
{
/** A box already up as the error before a quit comes: one the presenter shows, or a question of its own. */
struct BoxUpCase
{
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    bool throughThePresenter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BoxUpCase; without it a failure prints raw bytes.
void PrintTo (const BoxUpCase& c, std::ostream* os) { *os << c.name; }

class ErrorBeforeQuitBehindABox : public AlertFixture, public ::testing::WithParamInterface<BoxUpCase>
{
};

// With a question of its own up, closing it leaves no box up for a moment before the presenter looks again: the quit
// must not take that gap for the end of the error box it has not shown yet.
TEST_P (ErrorBeforeQuitBehindABox, IsReadBeforeTheQuitGoesOn)
{
    // Stays null when the presenter shows the first box. Declared before the reader, which keeps a
    // plain pointer to it.
    std::unique_ptr<juce::AlertWindow> question;
    if (GetParam().throughThePresenter)
    {
        app.showErrorMessage ("Earlier");
        ASSERT_TRUE (waitUntil ([] { return visibleMessages() == juce::StringArray ("Earlier"); }));
    }
    else
    {
        question.reset (cmn::getDefaultTheme().createAlertWindow (
            "Question", "Save?", "Yes", "No", {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        question->enterModalState (false);
    }
    cmn::QuitSignals::quitStarted();

    // The user closes the box that is up, then reads and closes what comes after it.
    struct Reader : juce::Timer
    {
        void timerCallback() override
        {
            auto* alert = visibleAlert();
            if (alert == nullptr || ! alert->isCurrentlyModal())
                return;
            const auto text = visibleMessages();
            seen.addArray (text);
            // Only the test's own question needs hiding by hand; left visible, it could be found
            // again at the next tick.
            if (question != nullptr && alert == question)
                question->setVisible (false);
            alert->exitModalState (1);
        }
        juce::AlertWindow* question = nullptr;
        juce::StringArray seen;
    } reader;
    reader.question = question.get();
    reader.startTimer (150);

    cmn::showErrorBeforeQuit ("The patch may still hold the changes that were discarded.");
    // Copied as soon as the call returns, so a box read later cannot count as read before the quit
    // went on.
    const auto seenBeforeReturn = reader.seen;
    reader.stopTimer();

    // Looks for the error among the texts read, because the box already up, "Earlier" or "Save?",
    // is read too.
    EXPECT_TRUE (seenBeforeReturn.contains ("The patch may still hold the changes that were discarded."))
        << "read: " << seenBeforeReturn.joinIntoString (" | ");
    cmn::QuitSignals::quitWasRefused();
}

INSTANTIATE_TEST_SUITE_P (AlertFixture, ErrorBeforeQuitBehindABox,
                          ::testing::Values (BoxUpCase{ "PresentersBox", true }, BoxUpCase{ "OwnQuestion", false }),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
