/*
 * Drives the forum client's sign-in and share dialogs as a user would, clicking their real buttons
 * while a fake server records what is sent. start() comes before a form is opened, and the open
 * helpers return the form, which the tests check for null before use. A refused field shows up in
 * the static last-bubble state of PlimBaseForumForm: the bubble, the editor it points at and its
 * text. Clicks and closing are handled by the message loop, so tests pump or wait before they look
 * at the result.
 */
#include "ForumFixture.h"

#include "zoom/shared/PlimStringEncryptor.h"
#include "zoom/online/PlimBaseForumForm.h"

using namespace online_test;

namespace
{
class ForumForms : public ForumFixture
{
protected:
    PlimUploadPatchForm* openShareForm()
    {
        forum->showUploadForm();
        return waitForForm<PlimUploadPatchForm>();
    }

    PlimLoginForm* openLoginForm()
    {
        forum->showLoginForm (PlimForumManager::shareCurrentPatch);
        return waitForForm<PlimLoginForm>();
    }

    /** The dialog with the bubble drawn where it shows on screen, saved as a snapshot. */
    void saveWithBubble (const juce::String& name)
    {
        // An ASSERT here returns from this helper only, so the calling test goes on after a failed
        // one.
        auto* form = forum->getOpenForm();
        ASSERT_NE (form, nullptr);
        auto* dialog = form->findParentComponentOfClass<cmn::CallOutDialog>();
        ASSERT_NE (dialog, nullptr);
        auto* bubble = PlimBaseForumForm::getLastBubble();
        ASSERT_NE (bubble, nullptr);
        // Lets pending layout and repaint messages run before the bounds are read.
        kz::test::pump (100);

        // The bubble may reach outside the dialog, so the picture covers both. With the dialog at
        // (100, 100) sized 300 x 200 and the bubble at (80, 250) sized 150 x 90, the area is (80,
        // 100) sized 320 x 240. The dialog is then drawn at (20, 0) and the bubble at (0, 150).
        const auto area = dialog->getScreenBounds().getUnion (bubble->getScreenBounds());
        juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            // The inner scope ends the Graphics object before the image is used, because drawing
            // may only be completed when the context goes away.
            juce::Graphics g (picture);
            g.drawImageAt (dialog->createComponentSnapshot (dialog->getLocalBounds()),
                           dialog->getScreenX() - area.getX(), dialog->getScreenY() - area.getY());
            // Drawn after the dialog, so that the bubble lies on top as it does on screen.
            g.drawImageAt (bubble->createComponentSnapshot (bubble->getLocalBounds()),
                           bubble->getScreenX() - area.getX(), bubble->getScreenY() - area.getY());
        }
        // saveSnapshot takes a component, so the finished picture is wrapped in one of exactly its
        // size.
        juce::ImageComponent holder;
        holder.setImage (picture);
        holder.setBounds (0, 0, picture.getWidth(), picture.getHeight());
        EXPECT_TRUE (kz::test::saveSnapshot (holder, name).existsAsFile());
    }
};

TEST_F (ForumForms, TheShareFormRefusesHintsAndEmptyFieldsWithABubble)
{
    start();
    auto* form = openShareForm();
    ASSERT_NE (form, nullptr);
    // The title editor starts out holding its hint as real text, which is why the hint has to be
    // refused as a title.
    EXPECT_EQ (form->titleEditor.getText(), PlimUploadPatchForm::getTitleHint());

    struct Case
    {
        const char* title;
        const char* comments;
        // The label expected in the bubble; the test also uses it to pick which of the two editors
        // must have been refused.
        const char* field;
    };

    // The hint phrase counts in any letter case and also in the middle of a title, and white space
    // alone counts as empty. "For the road" passes as a title although it begins like the hint, so
    // the last two cases get as far as the comments check.
    for (auto c :
         { Case{ "For example: My SuperB patch", "fine", "Share with name" },
           Case{ "  my FOR EXAMPLE: tone ", "fine", "Share with name" }, Case{ "   ", "fine", "Share with name" },
           Case{ "For the road", "PLEASE INPUT COMMENTS HERE (INSTRUMENT, PICKUPS, BRIDGE/NECK, ETC.)",
                 "Patch comments" },
           Case{ "For the road", " \n\t ", "Patch comments" } })
    {
        form->titleEditor.setText (c.title);
        form->commentsEditor.setText (c.comments);
        // triggerClick only posts a message, so the click takes effect during the pump that
        // follows.
        form->shareButton.triggerClick();
        kz::test::pump (50);

        auto* bubble = PlimBaseForumForm::getLastBubble();
        ASSERT_NE (bubble, nullptr) << c.title;
        EXPECT_TRUE (bubble->isVisible());
        const bool titleRefused = juce::String (c.field) == "Share with name";
        // A reference, not a copy, because its address is compared with the bubble's target below.
        auto& editor = titleRefused ? form->titleEditor : form->commentsEditor;
        EXPECT_TRUE (editor.getText().isEmpty()) << "the refused field is emptied: " << c.title;
        EXPECT_EQ (PlimBaseForumForm::getLastBubbleTarget(), &editor);
        EXPECT_EQ (PlimBaseForumForm::getLastBubbleText(), "The field \"" + juce::String (c.field) + "\" is required");
        // Removing the bubble here means the next case has to bring up its own.
        delete bubble;
    }

    EXPECT_TRUE (server.getActions().isEmpty()) << "nothing is sent";
    EXPECT_EQ (forum->getOpenForm(), form);
}

TEST_F (ForumForms, LongChainsAskFirstAndCancelKeepsTheFormOpen)
{
    start();
    auto* form = openShareForm();
    ASSERT_NE (form, nullptr);
    form->titleEditor.setText ("Eight in a row");
    form->commentsEditor.setText ("Long chain");
    // The chain length is set directly in the share data. Eight is the smallest count that brings
    // up the question, and the seven used below is the largest that does not.
    form->getShareData().effectCount = 8;
    form->getShareData().cellName = "LONGCHAIN";

    // Must be set before the click. The answer 0 acts as Cancel here, although Cancel is the
    // second button: the form stays open and nothing is sent.
    presenter->answer = 0;
    form->shareButton.triggerClick();
    kz::test::pump (100);
    ASSERT_EQ (presenter->shown.size(), 1u);
    EXPECT_EQ (presenter->shown[0].title, "Upload patch");
    // The question names the patch by its cellName, not by the title typed into the form.
    EXPECT_EQ (presenter->shown[0].text, "The patch \"LONGCHAIN\" contain more than 7 FX in the chain. G3n/G3Xn users "
                                         "cannot use it.\nWant to upload?");
    EXPECT_EQ (presenter->shown[0].buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (forum->getOpenForm(), form);
    EXPECT_TRUE (server.getActions().isEmpty());

    // Seven effects are shared without a question (the request fails here: nobody signed in).
    form->getShareData().effectCount = 7;
    form->shareButton.triggerClick();
    // shown keeps growing over the test, so a size of 2 means the earlier question plus one new
    // box. That box is the error, which proves no second question was asked.
    ASSERT_TRUE (kz::test::waitUntil ([this] { return presenter->shown.size() == 2; }, 10000));
    EXPECT_EQ (presenter->shown[1].title, "Error");
    EXPECT_EQ (presenter->shown[1].text, "Your sign-in has expired. Please sign in again.");
}

TEST_F (ForumForms, FocusStartsWhereTheUserHasToType)
{
    start();
    auto* form = openLoginForm();
    ASSERT_NE (form, nullptr);
    // In JUCE the lowest explicit focus order above zero gets the focus first.
    EXPECT_EQ (form->userEditor.getExplicitFocusOrder(), 1);
    EXPECT_FALSE (form->getAvatarArea().isEmpty()) << "the default picture is always shown";
    EXPECT_EQ (form->getAvatarArea().getWidth(), form->getAvatarArea().getHeight());
    closeModals();

    // The remembered user name is stored encrypted, so the test has to write it with the same key
    // the client reads it with.
    app->getProperties().setValue ("forum.token1",
                                   PlimStringEncryptor (PlimStringEncryptor::getCredentialKey()).encrypt ("ann"));
    // The client is taken off the manager's listeners before it is destroyed, so that the manager
    // is not left with a pointer to a dead object. The new client then has to take the name from
    // the stored properties.
    manager->removeListener (forum.get());
    forum.reset();
    makeForum();
    form = openLoginForm();
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->userEditor.getText(), "ann");
    EXPECT_EQ (form->passwordEditor.getExplicitFocusOrder(), 1) << "with a remembered name the password comes first";
}

TEST_F (ForumForms, EmptySignInFieldsAreNamedAndNothingIsSent)
{
    start();
    auto* form = openLoginForm();
    ASSERT_NE (form, nullptr);

    form->loginButton.triggerClick();
    kz::test::pump (50);
    EXPECT_EQ (PlimBaseForumForm::getLastBubbleTarget(), &form->userEditor);
    EXPECT_EQ (PlimBaseForumForm::getLastBubbleText(), "The field \"Username\" is required");
    // A SafePointer turns null when its component is deleted, which lets the test see the first
    // bubble disappear.
    juce::Component::SafePointer<juce::Component> firstBubble (PlimBaseForumForm::getLastBubble());
    ASSERT_NE (firstBubble, nullptr);
    // Spaces around a name do not make the field empty, so the check moves on to the password.
    form->userEditor.setText ("  someone ");
    form->loginButton.triggerClick();
    kz::test::pump (50);
    EXPECT_EQ (PlimBaseForumForm::getLastBubbleTarget(), &form->passwordEditor);
    EXPECT_EQ (PlimBaseForumForm::getLastBubbleText(), "The field \"Password\" is required");
    EXPECT_EQ (firstBubble, nullptr) << "the new bubble replaces the one still showing";
    EXPECT_EQ (form->userEditor.getText(), "  someone ") << "the editors are not changed";
    EXPECT_TRUE (server.getActions().isEmpty());

    // The bubble goes with the form it points into, not 6 s later on its own.
    juce::Component::SafePointer<juce::Component> bubble (PlimBaseForumForm::getLastBubble());
    ASSERT_NE (bubble, nullptr);
    // The form is deleted some time after the dismiss command is handled, so its end is watched
    // through a SafePointer and waited for.
    juce::Component::SafePointer<juce::Component> watched (form);
    form->findParentComponentOfClass<cmn::CallOutDialog>()->postCommandMessage (cmn::CallOutDialog::dismissCommand);
    ASSERT_TRUE (kz::test::waitUntil ([&] { return watched == nullptr; }, 3000));
    EXPECT_EQ (bubble, nullptr);
}

TEST_F (ForumForms, WithTheClientGoneTheButtonsDoNothingButTheDialogStillCloses)
{
    start();
    auto* form = openLoginForm();
    ASSERT_NE (form, nullptr);
    juce::Component::SafePointer<juce::Component> watched (form);
    auto* dialog = form->findParentComponentOfClass<cmn::CallOutDialog>();

    // Destroys the client while its form is still open; the form's buttons must cope with that.
    manager->removeListener (forum.get());
    forum.reset();

    // Both fields are filled so that the click gets past the required-field check and reaches the
    // step that needs the client.
    form->userEditor.setText ("x");
    form->passwordEditor.setText ("y");
    // Even the cancel button leaves the form standing, since closing through the buttons depends
    // on the client. The dialog's own dismiss command below does not.
    for (auto* button : { &form->loginButton, &form->cancelButton })
    {
        button->triggerClick();
        kz::test::pump (50);
        ASSERT_NE (watched, nullptr);
    }
    EXPECT_TRUE (server.getActions().isEmpty());

    dialog->postCommandMessage (cmn::CallOutDialog::dismissCommand);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return watched == nullptr; }, 3000));
}

TEST_F (ForumForms, SignInWithoutAConnectedPedalClosesTheForm)
{
    start();
    auto* form = openLoginForm();
    ASSERT_NE (form, nullptr);
    juce::Component::SafePointer<juce::Component> watched (form);
    // From here on the manager has no pedal. The sign-in is then given up before any request: the
    // form closes and the server sees nothing.
    manager->forget();
    signInThroughForm (*form);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return watched == nullptr; }, 3000));
    EXPECT_TRUE (server.getActions().isEmpty());
}

TEST_F (ForumForms, LinksOpenOnlyForumPagesThroughTheLauncher)
{
    start();
    auto* form = openLoginForm();
    ASSERT_NE (form, nullptr);
    form->registerLink->triggerClick();
    form->lostPasswordLink->triggerClick();
    kz::test::pump (50);
    // The launcher stands in for the browser and keeps the addresses in the order of the clicks.
    juce::StringArray expected;
    expected.add (server.getSiteUrl() + "/forums/register/");
    expected.add (server.getSiteUrl() + "/forums/lost-password/");
    EXPECT_EQ (launcher->opened, expected);
}

// The parameter chooses the theme: true for dark, false for standard.
class FormSnapshots : public ForumForms, public ::testing::WithParamInterface<bool>
{
};

TEST_P (FormSnapshots, SignInAndShareFormsWithARequiredFieldBubble)
{
    const bool darkTheme = GetParam();
    // The theme is set before start(), so that the components are created with it. The cast gives
    // both branches of the conditional one common pointer type.
    juce::LookAndFeel::setDefaultLookAndFeel (darkTheme ? static_cast<juce::LookAndFeel*> (&dark) : &standard);
    const juce::String suffix = darkTheme ? "dark" : "standard";
    start();

    auto* login = openLoginForm();
    ASSERT_NE (login, nullptr);
    login->loginButton.triggerClick();
    kz::test::pump (100);
    saveWithBubble ("forum_sign_in_" + suffix);

    // The form's own pixels: the background of the theme, the heading in its text colour.
    auto image = login->createComponentSnapshot (login->getLocalBounds());
    // The expected colour is read from the active theme, so one check serves both runs. Pixel (2,
    // 2) lies in the corner, clear of the form's contents.
    auto* theme = dynamic_cast<cmn::BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (theme, nullptr);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), theme->windowBackgroundColour.getARGB());
    closeModals();

    auto* share = openShareForm();
    ASSERT_NE (share, nullptr);
    // The title still holds its hint, so this click is refused on the title, which is emptied as
    // the last check shows.
    share->shareButton.triggerClick();
    kz::test::pump (100);
    saveWithBubble ("forum_share_" + suffix);
    EXPECT_TRUE (share->titleEditor.getText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Themes, FormSnapshots, ::testing::Values (false, true));
} // namespace
