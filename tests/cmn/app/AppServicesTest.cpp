/*
 * Checks what the application object and its windows do for the rest of the program: message
 * boxes, analytics, splash messages, commands, floating windows, stored window positions and
 * keyboard focus. A test builds a TestApp, calls into it and then reads back what a capturing
 * presenter, a recording destination or a small view has collected. Much of the work reaches its
 * target through the message loop, so tests pump the loop or wait on a condition before they
 * compare. The presenter, the AppLog and the default look-and-feel are shared by the whole
 * process, so the tests that set them also put them back.
 */
#include <gtest/gtest.h>

#include "TestApp.h"
#include "StubClient.h"
#include "cmn/ui/FloatingWindow.h"
#include "cmn/app/FrameWndBase.h"
#include "cmn/app/MessageBoxes.h"
#include "cmn/core/AppLog.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "cmn/ui/SplashMessageComponent.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"

#include <juce_analytics/juce_analytics.h>

namespace
{
/** Captures message boxes instead of showing them. */
struct CapturingPresenter : cmn::MessageBoxPresenter
{
    // Returns at once without answering: a question stays open until the test calls onResult on
    // the stored copy.
    void present (const cmn::MessageBoxRequest& r) override
    {
        requests.push_back (r);
        onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
    }

    std::vector<cmn::MessageBoxRequest> requests;
    // Runs parallel to requests: entry i tells whether request i was presented on the message
    // thread.
    std::vector<bool> onMessageThread;
};

// Installs a fresh capturing presenter for each test and removes it afterwards, so no box from a
// later test lands in an old recorder. The test keeps its own shared pointer, which is how it
// reads the requests.
class MessageBoxes : public ::testing::Test
{
protected:
    void SetUp() override { cmn::MessageBoxPresenter::set (presenter); }
    void TearDown() override { cmn::MessageBoxPresenter::set (nullptr); }

    TestApp app;
    std::shared_ptr<CapturingPresenter> presenter = std::make_shared<CapturingPresenter>();
};

TEST_F (MessageBoxes, WorkerThreadBoxesAppearOnTheMessageThread)
{
    // The worker is joined before the wait below, so its calls must return without a box having
    // been presented by the loop. The requests then arrive while this thread runs the message
    // loop.
    std::thread worker (
        [this]
        {
            app.showErrorMessage ("Device \"Zoom G3n\": connection lost.");
            app.showWarningMessage ("Careful");
            app.showInfoMessage ("Done");
            // An empty text must present no box, which is why four calls lead to three requests.
            app.showErrorMessage ({}); // nothing
        });
    worker.join();

    ASSERT_TRUE (kz::test::waitUntil ([&] { return presenter->requests.size() == 3; }, 2000));
    // Gives an unwanted fourth box time to arrive. Without this the size check would merely repeat
    // the condition that ended the wait.
    kz::test::pump (30);
    ASSERT_EQ (presenter->requests.size(), 3u);

    // The error box carries the warning icon, while the warning box carries the info icon. Error
    // and warning have titles of their own; an info box is titled with the application's name.
    const struct
    {
        const char* title;
        const char* text;
        juce::MessageBoxIconType icon;
    } expected[] = { { "Error", "Device \"Zoom G3n\": connection lost.", juce::MessageBoxIconType::WarningIcon },
                     { "Warning", "Careful", juce::MessageBoxIconType::InfoIcon },
                     { "Kestrum Zoom", "Done", juce::MessageBoxIconType::InfoIcon } };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (presenter->requests[i].title, expected[i].title);
        EXPECT_EQ (presenter->requests[i].text, expected[i].text);
        EXPECT_EQ (presenter->requests[i].icon, expected[i].icon);
        EXPECT_EQ (presenter->requests[i].buttons, juce::StringArray ("Ok"));
        EXPECT_TRUE (presenter->onMessageThread[i]);
    }
}

TEST_F (MessageBoxes, QuestionPassesTheAnswerToItsCallback)
{
    // Starts at a value that neither answer below uses, so a callback that never ran can't pass
    // for an answer of 0.
    int answer = -1;
    app.askQuestion ("Do you want to save changes to patch \"A0\"?",
                     juce::ModalCallbackFunction::create ([&] (int r) { answer = r; }), "Save");
    ASSERT_TRUE (kz::test::waitUntil ([&] { return presenter->requests.size() == 1; }, 2000));

    auto& q = presenter->requests[0];
    EXPECT_EQ (q.title, "Kestrum Zoom");
    EXPECT_EQ (q.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (q.buttons, juce::StringArray ("Save", "Cancel"));
    // The presenter's result must reach the callback unchanged: 0 arrives as 0 and 1 as 1.
    q.onResult (0);
    EXPECT_EQ (answer, 0);
    q.onResult (1);
    EXPECT_EQ (answer, 1);
}

/** Records the events that reach the analytics logger. */
struct RecordingDestination : juce::AnalyticsDestination
{
    void logEvent (const AnalyticsEvent& event) override { events.push_back ({ event.name, event.parameters }); }

    std::vector<std::pair<juce::String, juce::StringPairArray>> events;
};

// Runs the same calls with no AppLog, with one whose identifier is empty and with one that has an
// identifier. Boxes are logged in the last case alone, whereas an event logged directly needs just
// an existing AppLog.
TEST_F (MessageBoxes, AnalyticsRecordShownBoxesOnlyWhileAnAppLogWithAnIdentifierExists)
{
    auto* destination = new RecordingDestination();
    juce::Analytics::getInstance()->addDestination (destination); // owned by the logger
    // The first case relies on this: it creates nothing and expects an inactive log.
    ASSERT_EQ (cmn::AppLog::getInstance(), nullptr) << "the program makes none";

    const struct
    {
        const char* identifier; // null: no AppLog at all
        bool boxesLogged, directEventsLogged;
    } cases[] = { { nullptr, false, false }, { "", false, true }, { "edition-7", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier == nullptr ? "no AppLog" : c.identifier);
        // The destination and the presenter outlive a single case, so their records are emptied
        // before the counts are compared.
        destination->events.clear();
        presenter->requests.clear();

        if (c.identifier != nullptr)
            cmn::AppLog::create (c.identifier);

        // An AppLog with an empty identifier exists but doesn't count as active.
        EXPECT_EQ (cmn::AppLog::isActive(), c.boxesLogged);

        app.showErrorMessage ("Device \"Zoom G3n\": connection lost.");
        app.showWarningMessage ("Careful");
        app.showInfoMessage ("Done");
        // A question without a callback is still presented and logged, which makes it the fourth
        // box.
        app.askQuestion ("Save?", nullptr, "Save");
        app.showErrorMessage ({}); // shows nothing, so logs nothing
        ASSERT_TRUE (kz::test::waitUntil ([&] { return presenter->requests.size() == 4; }, 2000));

        juce::StringPairArray extra;
        extra.set ("page", "backup");
        // Logged after the four boxes, so that it is the last event and back() finds it below.
        cmn::AppBase::logAnalyticsEvent ("page_shown", extra);

        std::vector<std::pair<juce::String, juce::String>> expected;

        if (c.boxesLogged)
            expected = { { "app_err_msg", "Device \"Zoom G3n\": connection lost." },
                         { "app_warn_msg", "Careful" },
                         { "app_info_msg", "Done" },
                         { "app_ask_msg", "Save?" } };

        // The totals are 0 + 0 = 0 without an AppLog, 0 + 1 = 1 with an empty identifier and 4 + 1
        // = 5 with "edition-7". The assertion also guards the indexing and the back() calls that
        // follow.
        ASSERT_EQ (destination->events.size(), expected.size() + (c.directEventsLogged ? 1u : 0u));

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (destination->events[i].first, expected[i].first);
            EXPECT_EQ (destination->events[i].second.size(), 1);
            EXPECT_EQ (destination->events[i].second["text"], expected[i].second);
        }

        if (c.directEventsLogged)
        {
            EXPECT_EQ (destination->events.back().first, "page_shown");
            EXPECT_EQ (destination->events.back().second["page"], "backup");
        }

        // Deleting the AppLog must clear the instance pointer. Otherwise the next create would
        // answer the old object with the old identifier. In the first case the pointer is null and
        // the delete does nothing.
        delete cmn::AppLog::getInstance();
        EXPECT_EQ (cmn::AppLog::getInstance(), nullptr);
    }
}

TEST (AppLog, AtMostOneExistsAndASecondCreateAnswersTheFirst)
{
    auto& first = cmn::AppLog::create ("one");
    auto& second = cmn::AppLog::create ("two");
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (second.getIdentifier(), "one");
    // Both references name one object, so it is deleted once, and neither may be used afterwards.
    delete &first;
    EXPECT_FALSE (cmn::AppLog::isActive());
}

//==============================================================================
TEST (Splash, KeepsTheApplicationBusyWhileVisibleAndIsReplaced)
{
    TestApp app;
    app.setTheme (0);
    // Taken after the theme is set, as the splash heights below are measured against this theme's
    // font.
    const float base = app.getLightTheme().baseFont.getHeight();
    app.showMessageSplash ("No supported devices found!", 0, 1.5f);
    ASSERT_NE (app.getMessageSplash(), nullptr);
    // busy works as a count: one visible splash holds it at 1, and replacing that splash must
    // leave it at 1 rather than 2.
    EXPECT_EQ (app.busy, 1);
    EXPECT_EQ (app.getMessageSplash()->getText().getText(), "No supported devices found!");
    EXPECT_FLOAT_EQ (app.getMessageSplash()->getText().getAttribute (0).font.getHeight(), base * 1.5f);

    app.showMessageSplash ("Second", 0, 0.05f); // a tiny scale counts as 1
    EXPECT_EQ (app.busy, 1) << "the new splash raises, the old one lowers";
    EXPECT_FLOAT_EQ (app.getMessageSplash()->getText().getAttribute (0).font.getHeight(), base);

    // An empty text removes the splash at once and lowers the count, with no need to run the loop.
    app.showMessageSplash ({});
    EXPECT_EQ (app.getMessageSplash(), nullptr);
    EXPECT_EQ (app.busy, 0);
}

TEST (Splash, FadesOutAfterThreeSeconds)
{
    TestApp app;
    app.showMessageSplash ("Hello");
    // Brackets the fade: after 2.5 seconds the splash must still hold the application busy, and
    // within another 2.5 seconds it must have let go.
    kz::test::pump (2500);
    EXPECT_EQ (app.busy, 1);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return app.busy == 0; }, 2500));
}

//==============================================================================
using Client = StubClient;

//==============================================================================
TEST (Commands, AsyncInvocationReachesTheMainComponent)
{
    // A target that knows the single command 4242. Its null next target ends the search, so an
    // unknown ID finds nobody to perform it.
    struct Target : juce::Component, juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override { c.add (4242); }
        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& r) override
        {
            // The description is left empty on purpose for the check further down, where the
            // command's name is expected in its place.
            r.setInfo ("Answer", {}, "General", 0);
        }
        bool perform (const InvocationInfo& info) override
        {
            performed.add (info.commandID);
            return info.commandID == 4242;
        }
        juce::Array<juce::CommandID> performed;
    } target;

    TestApp app;
    app.setMainComponent (&target);
    EXPECT_FALSE (app.invokeCommand (9999, false));
    EXPECT_TRUE (app.invokeCommand (4242, false));
    // Looks at the latest entry alone, so the result doesn't depend on whether the refused 9999
    // was recorded.
    EXPECT_EQ (target.performed.getLast(), 4242);

    target.performed.clear();
    std::thread worker ([&] { app.invokeCommandAsync (4242); });
    worker.join();
    // The worker has finished, but this thread hasn't run its loop since, so the command must
    // still be waiting. Performing it on the worker would fail here.
    EXPECT_TRUE (target.performed.isEmpty());
    EXPECT_TRUE (kz::test::waitUntil ([&] { return target.performed.contains (4242); }, 2000));

    // The invocations above work without registration; the name and description lookups need it.
    // An unregistered ID such as 1 answers an empty name.
    app.getCommandManager().registerAllCommandsForTarget (&target);
    EXPECT_EQ (app.getCommandName (4242), "Answer");
    EXPECT_EQ (app.getCommandDescription (4242), "Answer");
    EXPECT_EQ (app.getCommandName (1), "");
    app.setMainComponent (nullptr);
}

//==============================================================================
TEST (FloatingWindows, NestedHideRequestsNeedAsManyShows)
{
    cmn::FloatingWindow window ("Tools", juce::Colours::grey, 0);
    window.setSize (200, 100);
    window.setVisible (true);
    EXPECT_EQ (window.getHideCount(), 0);

    {
        // The count runs 0, 1 with this hider, 2 after hideAll, 1 after showAll and 0 when the
        // scope ends. The window returns at 0 and not before, so showAll can't undo a hide that
        // someone else still holds.
        cmn::FloatingWindow::ScopedHider lobby;
        EXPECT_FALSE (window.isVisible());
        EXPECT_EQ (window.getHideCount(), 1);

        cmn::FloatingWindow::hideAll(); // the program goes to the background as well
        EXPECT_EQ (window.getHideCount(), 2);
        cmn::FloatingWindow::showAll();
        EXPECT_EQ (window.getHideCount(), 1);
        EXPECT_FALSE (window.isVisible());
    }

    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getHideCount(), 0);
}

TEST (FloatingWindows, GoingToTheBackgroundClosesCallOuts)
{
    TestApp app;
    app.setTheme (0);
    cmn::CallOutDialog::launchModal ("Rhythm", std::make_unique<juce::Component>(), {});
    // A SafePointer turns null when its component is deleted, which lets the wait below detect the
    // deletion without touching a dead object.
    juce::Component::SafePointer<cmn::CallOutDialog> callOut (
        dynamic_cast<cmn::CallOutDialog*> (juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE (callOut, nullptr);

    cmn::FloatingWindow::hideAll();
    EXPECT_TRUE (callOut->isCurrentlyModal()) << "closed asynchronously";
    EXPECT_TRUE (kz::test::waitUntil ([&] { return callOut == nullptr; }, 2000)) << "and deleted by its callback";
    // Balances the hideAll above.
    cmn::FloatingWindow::showAll();
}

//==============================================================================
struct StateCase
{
    // One stored text and the state expected from it. fullScreen and bounds are compared only
    // where valid is true.
    const char* text;
    bool valid;
    bool fullScreen;
    juce::Rectangle<int> bounds;
};

class StoredWindowState : public ::testing::TestWithParam<StateCase>
{
};

TEST_P (StoredWindowState, ParsesAndKeepsOnScreen)
{
    // One display with two areas, the first 40 pixels shorter than the second. A full-screen state
    // is expected to answer the first.
    juce::Array<cmn::FrameWndBase::DisplayArea> displays{ { { 0, 0, 1920, 1040 }, { 0, 0, 1920, 1080 } } };
    auto state = cmn::FrameWndBase::parseStoredState (GetParam().text, displays);

    // The parser has no separate error result: empty bounds mean that the text was rejected.
    EXPECT_EQ (! state.bounds.isEmpty(), GetParam().valid) << GetParam().text;

    if (GetParam().valid)
    {
        EXPECT_EQ (state.fullScreen, GetParam().fullScreen) << GetParam().text;
        EXPECT_EQ (state.bounds, GetParam().bounds) << GetParam().text;
    }
}

// The text is an optional "fs" in either case, then x, y, width and height parted by any white
// space; a wrong count or a size of zero or less is rejected. A window wholly off the display is
// moved: 5000 5000 800 600 goes to x 1920 - 800 = 1120 and y 1040 - 600 = 440. One from -3000 with
// width 2000 ends at -1000, so it is moved and cut to the area. With width 4000 it ends at 1000,
// still overlaps the display and stays as it is.
INSTANTIATE_TEST_SUITE_P (Cases, StoredWindowState,
                          ::testing::Values (StateCase{ "277 120 1366 800", true, false, { 277, 120, 1366, 800 } },
                                             StateCase{ "fs 100 100 800 600", true, true, { 0, 0, 1920, 1040 } },
                                             StateCase{ "FS 100 100 800 600", true, true, { 0, 0, 1920, 1040 } },
                                             StateCase{ "100 100 800", false, false, {} },
                                             StateCase{ "100 100 800 600 7", false, false, {} },
                                             StateCase{ "10 10 0 600", false, false, {} },
                                             StateCase{ "10 10 -5 600", false, false, {} },
                                             StateCase{ "", false, false, {} },
                                             StateCase{ "  120\t80 1366\n800 ", true, false, { 120, 80, 1366, 800 } },
                                             StateCase{ "5000 5000 800 600", true, false, { 1120, 440, 800, 600 } },
                                             StateCase{ "-3000 10 2000 3000", true, false, { 0, 0, 1920, 1040 } },
                                             StateCase{ "-3000 10 4000 3000", true, false, { -3000, 10, 4000, 3000 } }),
                          [] (const auto& info) { return kz::test::testName (info.param.text); });

TEST (FrameWindow, RestoresStoresAndLimits)
{
    kz::test::ScopedConfigHome config;
    TestApp app;
    app.initialise();
    // Smaller than the minimum size, so the frame has to enlarge what it restores.
    app.saveWindowPos ("10 10 500 300");

    auto client = std::make_shared<Client>();
    client->initialise();
    juce::String stored;
    {
        cmn::FrameWndBase frame ("Kestrum Zoom", client);
        kz::test::pump (100);
        EXPECT_GE (frame.getWidth(), 1024) << "the minimum size applies";
        EXPECT_GE (frame.getHeight(), 640);
        auto limits = app.getWindowLimits();
        ASSERT_NE (frame.getConstrainer(), nullptr);
        EXPECT_EQ (frame.getConstrainer()->getMinimumWidth(), limits.minWidth);
        EXPECT_EQ (frame.getConstrainer()->getMaximumWidth(), 10000);
    }
    // Read after the frame has been destroyed. Four tokens mean that no "fs" was stored, and the
    // third is the width, which must be the enlarged one rather than the 500 saved at the start.
    stored = app.getProperties().getValue ("wnd.pos");
    juce::StringArray tokens;
    tokens.addTokens (stored, " ", {});
    EXPECT_EQ (tokens.size(), 4) << stored;
    EXPECT_GE (tokens[2].getIntValue(), 1024) << stored;
    app.releaseResources();
}
} // namespace

TEST (LayoutUnits, TheApplicationAnswersTheUnitsOfTheCurrentDefaultLookAndFeel)
{
    TestApp app;
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel other;
    // Offsets that differ from the standard look-and-feel, so an answer left over from it can't
    // pass after the switch.
    other.fontHeightUnit = standard.fontHeightUnit + 5;
    other.letterWidthUnit = standard.letterWidthUnit + 3;

    juce::LookAndFeel::setDefaultLookAndFeel (&standard);
    EXPECT_EQ (app.getBaseFontHeight(), standard.fontHeightUnit);
    // Adding a half before rounding takes a fractional width up to the next whole pixel: 12.2
    // becomes 12.7 and then 13, where plain rounding would give 12.
    EXPECT_EQ (app.getBaseCharWidth(), juce::roundToInt (standard.baseFont.getStringWidthFloat ("W") + 0.5f));
    EXPECT_GT (app.getBaseCharWidth(), 0);

    // The units follow the look-and-feel in use.
    juce::LookAndFeel::setDefaultLookAndFeel (&other);
    EXPECT_EQ (app.getBaseFontHeight(), standard.fontHeightUnit + 5);
    EXPECT_EQ (app.getBaseCharWidth(), standard.letterWidthUnit + 3);
    // The row height scales with the font unit of the current look-and-feel: a unit of 20 would
    // give 2.6 * 20 = 52.
    EXPECT_EQ (app.getRowHeight(), juce::roundToInt (2.6 * (standard.fontHeightUnit + 5)));
    // Both look-and-feels are locals, so the default must stop pointing at them before they are
    // destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

namespace
{
/** A view with a button and a text field, which both take the keyboard focus. */
struct FocusView : cmn::ViewBase
{
    FocusView()
    {
        // A single click starts editing, a double click doesn't, and losing the focus keeps the
        // typed text.
        field.setEditable (true, false, false);
        for (auto* c : std::initializer_list<juce::Component*>{ &button, &field })
        {
            c->setWantsKeyboardFocus (true);
            addAndMakeVisible (c);
        }
    }

    void resized() override
    {
        button.setBounds (20, 20, 120, 30);
        field.setBounds (20, 70, 200, 30);
    }

    juce::TextButton button{ "Button" };
    juce::Label field{ "field", "Lead" };
};

struct FocusClient : StubClient
{
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override
    {
        view = std::make_shared<FocusView>();
        return view;
    }

    // Null until the client is asked for its welcome view; it then shares the view with the client
    // so that a test can reach its controls.
    std::shared_ptr<FocusView> view;
};
} // namespace

namespace
{
/** A view that counts its paints. */
struct CountingView : cmn::ViewBase
{
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::white);
    }

    int paints = 0;
};

struct CountingClient : StubClient
{
    std::shared_ptr<cmn::ViewBase> createWelcomeView() override
    {
        view = std::make_shared<CountingView>();
        return view;
    }

    std::shared_ptr<CountingView> view;
};
} // namespace

TEST (FrameWindow, OpensInOneNativeWindowPaintedOnce)
{
    kz::test::ScopedConfigHome config;
    TestApp app;
    app.initialise();
    auto client = std::make_shared<CountingClient>();
    client->initialise();
    // Creates the view before the frame exists, so the frame opens with its content in place.
    client->showInitialView();
    ASSERT_NE (client->view, nullptr);

    cmn::FrameWndBase frame ("Kestrum Zoom", client);
    EXPECT_TRUE (frame.isUsingNativeTitleBar());
    EXPECT_TRUE (client->view->isShowing());
    // Choosing the title bar after the window is on the desktop makes the window, and paints it, again.
    EXPECT_LE (client->view->paints, 1) << "the opening window was painted more than once";
}

TEST (FrameWindow, TheWindowGivenTheFocusHandsItBackToTheControlThatHadIt)
{
    kz::test::ScopedConfigHome config;
    TestApp app;
    app.initialise();
    auto client = std::make_shared<FocusClient>();
    client->initialise();
    client->showInitialView();
    {
        cmn::FrameWndBase frame ("Kestrum Zoom", client);
        frame.setVisible (true);
        kz::test::pump (100);
        ASSERT_NE (client->view, nullptr);
        auto& view = *client->view;
        ASSERT_TRUE (view.isShowing());

        // Puts the focus on a control and tells whether it arrived. The long limit allows for a
        // slow desktop; the wait ends as soon as the focus is there.
        const auto focusOn = [] (juce::Component& c)
        {
            c.grabKeyboardFocus();
            const bool focused = kz::test::waitUntil ([&] { return c.hasKeyboardFocus (false); }, 30000);
            kz::test::pump (20); // the desktop tells of focus changes asynchronously
            return focused;
        };
        const auto windowTakesTheFocus = [&]
        {
            // Gives the focus to the frame itself, then lets the loop run so that the frame can
            // pass it on before the test looks.
            frame.grabKeyboardFocus();
            kz::test::pump (50);
        };

        // The window itself takes the focus (its control hid, or the window was activated again).
        ASSERT_TRUE (focusOn (view.button));
        windowTakesTheFocus();
        EXPECT_TRUE (view.button.hasKeyboardFocus (false)) << "the button takes the focus back";

        // A text field whose editor went with the focus: the field takes it, without editing again.
        view.field.showEditor();
        ASSERT_NE (view.field.getCurrentTextEditor(), nullptr);
        ASSERT_TRUE (focusOn (*view.field.getCurrentTextEditor()));
        // Hiding the editor deletes it, so the component that last had the focus no longer exists
        // and the field that owned it must take its place. The false keeps the edited text.
        view.field.hideEditor (false);
        windowTakesTheFocus();
        EXPECT_TRUE (view.field.hasKeyboardFocus (false)) << "the field takes the focus back";
        EXPECT_FALSE (view.field.isBeingEdited());

        // A control that went away is not brought back.
        ASSERT_TRUE (focusOn (view.button));
        // The button still exists but is hidden, so being alive isn't enough to get the focus
        // back.
        view.button.setVisible (false);
        windowTakesTheFocus();
        EXPECT_FALSE (view.button.hasKeyboardFocus (false));
    }
    // Comes after the frame's scope has closed, so the window is gone before the application
    // releases its resources.
    app.releaseResources();
}
