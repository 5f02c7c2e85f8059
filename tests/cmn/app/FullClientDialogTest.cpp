/*
 * Exercises a modal dialog that covers its whole owner, with content centred on a dimmed
 * background. The fixture provides an owner window of fixed size and opens dialogs either through
 * launchModal or with options of its own, then checks layout, dragging, dismissal, dimming and the
 * routing of modal events. Closing is asynchronous throughout: a dismissal is only posted, so
 * tests pump messages and watch a safe pointer turn null. The later tests go through the
 * application object, with a call-out nested in the dialog and with snapshots in both themes.
 */
#include "StubClient.h"
#include "cmn/app/FrameWndBase.h"
#include "TestApp.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "cmn/ui/FullClientDialog.h"
#include "cmn/ui/IDraggableComponent.h"
#include "support/TestSupport.h"
#include "../ui/PointerInput.h"

#include <gtest/gtest.h>

namespace
{
using cmn::FullClientDialog;
using kz::test::PointerInput;
using kz::test::waitUntil;

// The dialog lays out around the size its content already has, so the size must be set before the
// content is handed over.
std::unique_ptr<juce::Component> contentOfSize (int w, int h)
{
    auto c = std::make_unique<juce::Component>();
    c->setSize (w, h);
    return c;
}

/** The window a dialog covers: opaque, in a known colour. */
struct Owner : juce::Component
{
    Owner()
    {
        setOpaque (true);
        setBounds (100, 100, 800, 600);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
};

// Members are built in this order and destroyed in reverse: the configuration folder is in place
// before the application starts, and the owner window goes before the application does.
struct FullClientDialogs : ::testing::Test
{
    FullClientDialogs() { app.setTheme (0); }

    ~FullClientDialogs() override
    {
        // Dialogs left open by a test, or by an assertion that returned early, are ended here. A
        // component stops counting as modal as soon as its state is ended, so the loop reaches the
        // next one down and finishes.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        // Ending the modal state only schedules the clean-up. It has to run now, while the owner
        // is still alive, because the members are destroyed right after this body.
        kz::test::pump (50);
    }

    /** Opens a dialog whose options the test chooses, as launchModal opens one. */
    FullClientDialog& open (FullClientDialog::Options options, int w = 300, int h = 200)
    {
        // Once the modal state is entered, JUCE owns the callback and deletes it after the dialog
        // closes. The last argument of enterModalState is false, so JUCE does not delete the
        // dialog by itself. The returned reference is valid only until the closing has been
        // processed; a test that waits for that needs a SafePointer.
        auto* callback = new FullClientDialog::Callback (owner, "Key", contentOfSize (w, h), options);
        auto& dialog = callback->getDialog();
        dialog.enterModalState (true, callback, false);
        return dialog;
    }

    kz::test::ScopedConfigHome home;
    TestApp app;
    Owner owner;
};

//==============================================================================
TEST_F (FullClientDialogs, ANullContentShowsNothing)
{
    const int children = owner.getNumChildComponents();
    EXPECT_EQ (FullClientDialog::launchModal (owner, "Nothing", nullptr, 0.25f), nullptr);
    EXPECT_EQ (owner.getNumChildComponents(), children);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (FullClientDialogs, CoversItsOwnerWithTheContentCentredUnderATitleRow)
{
    // The second pass has an empty title and must give exactly the same layout.
    for (auto title : { juce::String ("Change key"), juce::String() })
    {
        auto dialog = FullClientDialog::launchModal (owner, title, contentOfSize (300, 200), 0.25f);
        ASSERT_NE (dialog, nullptr);
        // The title row is 1.4 times the height of the theme's bold font, rounded. Deriving it
        // here keeps the expected rectangles right whichever font the machine supplies.
        const int t = juce::roundToInt (cmn::getDefaultTheme().boldFont.getHeight() * 1.4f);

        EXPECT_EQ (dialog->getParentComponent(), &owner);
        EXPECT_EQ (dialog->getBounds(), owner.getLocalBounds());
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_EQ (dialog->getTitleHeight(), t) << "a title row even without a title";
        // Centred in 800 x 600: x = (800 - 300) / 2 = 250 and y = (600 - 200) / 2 = 200. The title
        // row does not shift the content; it is added above it.
        EXPECT_EQ (dialog->getContent().getBounds(), juce::Rectangle<int> (250, 200, 300, 200));
        // The frame is the content plus its title row with a margin of 20 on each side: the width
        // is 300 + 40 and the height 200 + t + 40. The dismiss button is a square of side t at the
        // right end of the title row, ending at x = 550 like the content.
        EXPECT_EQ (dialog->getFrameArea(), juce::Rectangle<int> (230, 200 - t - 20, 340, 200 + t + 40));
        EXPECT_EQ (dialog->getDismissButton().getBounds(), juce::Rectangle<int> (550 - t, 200 - t, t, t));
        EXPECT_TRUE (dialog->getDismissButton().isVisible());

        dialog->dismiss();
        ASSERT_TRUE (waitUntil ([&] { return dialog == nullptr; }, 2000)) << "the safe pointer follows the dialog";
        EXPECT_EQ (owner.getNumChildComponents(), 0);
    }
}

TEST_F (FullClientDialogs, AContentLargerThanTheOwnerSitsAtTwentyTwenty)
{
    auto dialog = FullClientDialog::launchModal (owner, "Large", contentOfSize (1000, 900), 0.25f);
    ASSERT_NE (dialog, nullptr);
    // Plain centring would give x = (800 - 1000) / 2 = -100 and y = (600 - 900) / 2 = -150. Both
    // are raised to 20, so the title row and the dismiss button's row stay as near to view as
    // possible and the overflow goes to the right and bottom.
    EXPECT_EQ (dialog->getContent().getBounds(), juce::Rectangle<int> (20, 20, 1000, 900));
}

TEST_F (FullClientDialogs, DraggingStopsAtTwentyTwentyAndAResizeCentresAgain)
{
    auto dialog = FullClientDialog::launchModal (owner, "Drag me", contentOfSize (300, 200), 0.25f);
    ASSERT_NE (dialog, nullptr);
    // The shadow is rendered during painting, so a snapshot is taken to force a paint before the
    // cached image is read.
    dialog->createComponentSnapshot (dialog->getLocalBounds());
    const auto shadow = dialog->getCachedShadow();
    ASSERT_TRUE (shadow.isValid());

    // By the title row, which lies inside the frame.
    const auto grip = owner.getScreenPosition() + juce::Point<int> (300, 200 - dialog->getTitleHeight() / 2);
    // The content follows the pointer by the same distance: 250 - 40 = 210 and 200 + 30 = 230.
    PointerInput::drag (owner, grip, grip + juce::Point<int> (-40, 30));
    EXPECT_EQ (dialog->getContent().getPosition(), juce::Point<int> (210, 230));
    kz::test::pump (30);
    dialog->createComponentSnapshot (dialog->getLocalBounds());
    // Comparing two juce::Image objects tells whether they share the same pixel data, not whether
    // they look alike. Rendering an identical shadow again would fail here.
    EXPECT_EQ (dialog->getCachedShadow(), shadow) << "a move keeps the rendered shadow";

    // The title row has moved with the content, so the second grip is worked out from the new
    // position (210, 230). The drag goes far past the corner and must stop at the limit.
    const auto again = owner.getScreenPosition() + juce::Point<int> (260, 230 - dialog->getTitleHeight() / 2);
    PointerInput::drag (owner, again, again + juce::Point<int> (-2000, -2000));
    EXPECT_EQ (dialog->getContent().getPosition(), juce::Point<int> (20, 20));

    // A layout without a size change leaves the dragged content; a new size centres it.
    dialog->setBounds (owner.getLocalBounds());
    // JUCE does not call resized when the bounds stay the same, so it is called directly to run a
    // layout at an unchanged size.
    dialog->resized();
    EXPECT_EQ (dialog->getContent().getPosition(), juce::Point<int> (20, 20));
    dialog->setBounds (0, 0, 700, 500);
    // Centred in the new size: (700 - 300) / 2 = 200 and (500 - 200) / 2 = 150. The dragged
    // position is dropped.
    EXPECT_EQ (dialog->getContent().getPosition(), juce::Point<int> (200, 150));
}

TEST_F (FullClientDialogs, ATapOnTheDimmedAreaOrEscapeClosesIt)
{
    for (bool byEscape : { false, true })
    {
        auto dialog = FullClientDialog::launchModal (owner, "Close me", contentOfSize (300, 200), 0.25f);
        ASSERT_NE (dialog, nullptr);

        if (byEscape)
            EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            PointerInput::click (owner, owner.getScreenPosition() + juce::Point<int> (30, 30));

        // The dialog must survive the event that closes it, since that event is still being
        // handled inside the dialog. It goes only when the posted message is processed.
        EXPECT_TRUE (dialog->isCurrentlyModal()) << "posted, closes after the event";
        EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr; }, 2000)) << byEscape;
    }
}

TEST_F (FullClientDialogs, WithoutTheDismissButtonOnlyTheDismissCommandClosesIt)
{
    juce::Component::SafePointer<FullClientDialog> dialog (&open ({ 0.25f, false, true }));
    EXPECT_FALSE (dialog->getDismissButton().isVisible());

    // Escape is still reported as handled although it closes nothing, so the key does not travel
    // on to other components.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    PointerInput::click (owner, owner.getScreenPosition() + juce::Point<int> (30, 30));
    // JUCE calls this when the user clicks outside a modal component. Calling it directly covers
    // that path as well as the real click above.
    dialog->inputAttemptWhenModal();
    kz::test::pump (100);
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    dialog->postCommandMessage (FullClientDialog::dismissCommand);
    EXPECT_TRUE (waitUntil ([&] { return dialog == nullptr; }, 2000));
}

TEST_F (FullClientDialogs, DimsTheOwnerByAQuarterOnlyWhenAsked)
{
    // Any amount above zero gives the same shade in these cases: 1.0 dims no more than 0.25 does.
    // Only 0.0 leaves the owner white.
    for (float dim : { 0.25f, 1.0f, 0.0f })
    {
        auto& dialog = open ({ dim, true, true });
        kz::test::pump (30);
        // The snapshot is taken of the owner, so it holds the dialog painted over the white
        // background. The pixel at (5, 5) lies well outside the panel, which is centred and 340
        // wide.
        const auto image = owner.createComponentSnapshot (owner.getLocalBounds());
        const auto pixel = image.getPixelAt (5, 5);

        if (dim > 0.0f)
            EXPECT_EQ (pixel, juce::Colours::white.overlaidWith (
                                  juce::Colour ((juce::uint8)128, (juce::uint8)128, (juce::uint8)128, (juce::uint8)63)))
                << dim;
        else
            EXPECT_EQ (pixel, juce::Colours::white);

        // The panel in the middle is in the window colour.
        EXPECT_EQ (image.getPixelAt (400, 300), cmn::getDefaultTheme().windowBackgroundColour) << dim;

        dialog.exitModalState (0);
        kz::test::pump (30);
    }
}

TEST_F (FullClientDialogs, ModalEventsReachTheFrameWindowOnlyWhenItClosesFromOutside)
{
    using Client = StubClient;

    app.initialise();
    auto client = std::make_shared<Client>();
    client->initialise();
    cmn::FrameWndBase frame ("Kestrum Zoom", client);

    struct Dragged : juce::Component, cmn::IDraggableComponent
    {
    } dragged;
    juce::AlertWindow alert ("Error", "Text", juce::MessageBoxIconType::WarningIcon);
    juce::Component plain;

    // The local variable hides the fixture's method of the same name, even inside its own
    // initialiser, so the call needs "this->".
    auto& open = this->open ({ 0.25f, true, true });
    auto& closed = this->open ({ 0.25f, false, true });

    EXPECT_TRUE (open.canModalEventBeSentToComponent (&frame));
    EXPECT_FALSE (closed.canModalEventBeSentToComponent (&frame));
    EXPECT_FALSE (open.canModalEventBeSentToComponent (client.get())) << "the frame itself, not what it holds";

    // These rules do not depend on the dismiss option: alert windows and components that implement
    // IDraggableComponent get their events from both dialogs, and an ordinary component gets them
    // from neither.
    for (auto* dialog : { &open, &closed })
    {
        EXPECT_TRUE (dialog->canModalEventBeSentToComponent (&alert));
        EXPECT_TRUE (dialog->canModalEventBeSentToComponent (&dragged));
        EXPECT_FALSE (dialog->canModalEventBeSentToComponent (&plain));
    }

    // The dialog opened last is on top, so it is ended first. Pumping then lets both be deleted
    // before the application releases its resources.
    closed.exitModalState (0);
    open.exitModalState (0);
    kz::test::pump (30);
    app.releaseResources();
}

//==============================================================================
// The application's own dialog: over the main client, with a call-out inside that closes alone.
TEST (Dialogs, CallOutInsideAFullClientDialogClosesAlone)
{
    using Client = StubClient;

    TestApp app;
    app.setTheme (0);
    EXPECT_FALSE (app.showFullClientDialog ("No client", std::make_unique<juce::Component>()));

    auto client = std::make_unique<Client>();
    client->initialise();
    client->setSize (900, 700);
    EXPECT_FALSE (app.showFullClientDialog ("No content", nullptr));

    auto owned = contentOfSize (300, 200);
    // Ownership moves into the dialog below. The plain pointer is kept because
    // dismissEnclosingDialog finds the dialog to close from a component inside it.
    auto* content = owned.get();
    ASSERT_TRUE (app.showFullClientDialog ("Share patch", std::move (owned)));
    juce::Component::SafePointer<FullClientDialog> full (app.getFullClientDialog());
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->getBounds(), client->getLocalBounds());
    EXPECT_EQ (full->getOptions().dimAmount, 0.25f);

    // The client's layout keeps the dialog over its whole area.
    client->setSize (1000, 800);
    EXPECT_EQ (full->getBounds(), client->getLocalBounds());

    auto control = std::make_unique<juce::Component>();
    auto* inner = control.get();
    cmn::CallOutDialog::launchModal ("Tuner", std::move (control), {});
    // launchModal is not asked for the call-out here; it is found by walking up from the control,
    // which must already be a child of it when the call returns.
    juce::Component::SafePointer<cmn::CallOutDialog> callOut (inner->findParentComponentOfClass<cmn::CallOutDialog>());
    ASSERT_NE (callOut, nullptr);

    // The call-out deletes itself with its content once dismissed: it is reached only through the
    // safe pointer from here on.
    cmn::dismissEnclosingDialog (inner, 0);
    ASSERT_TRUE (waitUntil ([&] { return callOut == nullptr; }, 2000));
    EXPECT_NE (full, nullptr) << "only the call-out closed";
    EXPECT_EQ (app.getFullClientDialog(), full.getComponent());

    // The same call from the outer content now closes the full dialog, and the application's own
    // pointer to it must become null as well.
    cmn::dismissEnclosingDialog (content, 0);
    EXPECT_TRUE (waitUntil ([&] { return full == nullptr; }, 2000));
    EXPECT_EQ (app.getFullClientDialog(), nullptr);
}

//==============================================================================
/** A key-change window's content: a few lines of text. */
struct KeyEntry : juce::Component
{
    KeyEntry() { setSize (400, 110); }

    void paint (juce::Graphics& g) override
    {
        auto& theme = cmn::getDefaultTheme();
        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawFittedText ("Press the key combination for \"Apply changes\".\nEscape keeps the current key.",
                          getLocalBounds().reduced (8), juce::Justification::centred, 3);
    }
};

class FullClientSnapshot : public ::testing::TestWithParam<int>
{
};

TEST_P (FullClientSnapshot, OverTheMainWindow)
{
    // The smallest client that can show a window: it has no lobby or editor view, only a welcome
    // view with painted text, so the snapshot has something behind the dimming.
    struct Client : cmn::ClientWndBase
    {
        juce::String getLatestVersionUrl() override { return {}; }
        std::shared_ptr<cmn::LobbyViewBase> createLobbyView() override { return nullptr; }
        std::shared_ptr<cmn::ViewBase> createWelcomeView() override
        {
            struct Welcome : cmn::ViewBase
            {
                void paint (juce::Graphics& g) override
                {
                    auto& theme = cmn::getDefaultTheme();
                    g.fillAll (theme.editorBackgroundColour);
                    g.setColour (theme.textColour);
                    g.setFont (theme.headingFont);
                    g.drawText ("Connect a pedal to start", getLocalBounds().removeFromTop (80),
                                juce::Justification::centred);
                }
            };
            return std::make_shared<Welcome>();
        }
        std::shared_ptr<cmn::EditorViewBase> createEditorView (const std::shared_ptr<cmn::DocBase>&) override
        {
            return nullptr;
        }
        void documentActivated (const std::shared_ptr<cmn::DocBase>&) override {}
        void viewActivated (const std::shared_ptr<cmn::ViewBase>&) override {}
    };

    kz::test::ScopedConfigHome home;
    TestApp app;
    app.initialise();
    app.setTheme (GetParam());

    auto client = std::make_shared<Client>();
    // The inner block destroys the frame window before the application's resources are released.
    client->initialise();
    {
        cmn::FrameWndBase frame ("Kestrum Zoom", client);
        frame.setVisible (true);
        client->showInitialView();
        kz::test::pump (100);

        ASSERT_TRUE (app.showFullClientDialog ("Change key", std::make_unique<KeyEntry>()));
        kz::test::pump (100);
        kz::test::saveSnapshot (frame, GetParam() == 0 ? "full-client-dialog-light" : "full-client-dialog-dark");

        // The dialog lies over the client inside the frame, so it is closed and its deletion
        // pumped through before the frame goes away.
        app.getFullClientDialog()->exitModalState (0);
        kz::test::pump (50);
    }
    app.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (FullClientDialog, FullClientSnapshot, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
