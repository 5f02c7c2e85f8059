/*
 * Checks the alert boxes a theme makes: the result a key gives, the size of buttons and icon
 * square, what drawAlertBox paints, and the reuse of the file pictures. The tests run twice, with
 * theme 0 (light) and theme 1 (dark), which the fixture sets in its constructor before a test asks
 * for the theme. Key tests run an alert modally and wait for its callback, drawing tests paint
 * straight into an image and probe its pixels, and the last test saves a snapshot of each kind of
 * box.
 */
#include "Canvas.h"
#include "ToolkitServices.h"
#include "cmn/ui/AppBaseAlertWindow.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
using kz::test::waitUntil;

using kz::test::near;

// Picks the text buttons out of the alert's children, in child order, so the first button added
// comes first. The alert still owns them: the pointers are good only while it lives.
juce::Array<juce::TextButton*> buttonsOf (juce::AlertWindow& alert)
{
    juce::Array<juce::TextButton*> buttons;

    for (auto* child : alert.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b);

    return buttons;
}

struct AlertBoxes : ::testing::TestWithParam<int>
{
    AlertBoxes() { app.setTheme (GetParam()); }

    ~AlertBoxes() override
    {
        // A test that stops half way can leave an alert modal, which would take the input of the
        // next test. Dismissing one makes the next one current, so the loop ends when none is
        // left.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        // Runs the callbacks and deletions the dismissals posted while app and home still exist;
        // members are destroyed only after this body.
        kz::test::pump (50);
    }

    cmn::BaseLookAndFeel& theme() { return cmn::getDefaultTheme(); }

    /** Shows an alert of the theme modally and answers the result a key press gives it. */
    int resultOfKey (const juce::StringArray& buttons, const juce::KeyPress& key)
    {
        // With fewer than three captions the missing ones are empty strings, which is what a
        // StringArray answers for an index past its end. The count says how many are real.
        auto* alert = theme().createAlertWindow ("Kestrum Zoom", "Store the patch?", buttons[0], buttons[1], buttons[2],
                                                 juce::MessageBoxIconType::QuestionIcon, buttons.size(), nullptr);
        // No button answers -1 (the cases expect 0, 1 or 2), so it marks a callback that has not
        // run yet.
        int result = -1;
        // The last argument has the alert deleted once it is dismissed. That is why no unique_ptr
        // holds it here, and why it must not be touched after the wait.
        alert->enterModalState (true, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }), true);
        // Called through Component, where keyPressed is public. The key goes straight to the
        // alert, so keyboard focus plays no part; the callback follows from the message loop,
        // hence the wait.
        static_cast<juce::Component*> (alert)->keyPressed (key);
        waitUntil ([&] { return result != -1; }, 2000);
        return result;
    }

    // Declared before app, so it is in place when the services are constructed and is still there
    // when they are destroyed.
    kz::test::ScopedConfigHome home;
    ToolkitServices app;
};

TEST_P (AlertBoxes, OneButtonAnswersZeroToEscapeAndReturn)
{
    EXPECT_EQ (resultOfKey ({ "Ok" }, juce::KeyPress (juce::KeyPress::escapeKey)), 0);
    EXPECT_EQ (resultOfKey ({ "Ok" }, juce::KeyPress (juce::KeyPress::returnKey)), 0);
}

TEST_P (AlertBoxes, ButtonsAnswerByReturnEscapeAndTheirFirstLetters)
{
    // The last button answers 0 and those before it count from 1: Apply 1, Discard 2, Cancel 0.
    // Return stands for the first button and Escape for the last.
    const struct
    {
        juce::StringArray buttons;
        juce::KeyPress key;
        int result;
    } cases[] = {
        { { "Save", "Cancel" }, juce::KeyPress (juce::KeyPress::returnKey), 1 },
        { { "Save", "Cancel" }, juce::KeyPress (juce::KeyPress::escapeKey), 0 },
        { { "Save", "Cancel" }, juce::KeyPress ('s'), 1 },
        { { "Save", "Cancel" }, juce::KeyPress ('c'), 0 },
        { { "OK", "Ok" }, juce::KeyPress (juce::KeyPress::returnKey), 1 },
        { { "OK", "Ok" }, juce::KeyPress (juce::KeyPress::escapeKey), 0 },
        { { "Apply", "Discard", "Cancel" }, juce::KeyPress ('a'), 1 },
        { { "Apply", "Discard", "Cancel" }, juce::KeyPress ('d'), 2 },
        { { "Apply", "Discard", "Cancel" }, juce::KeyPress (juce::KeyPress::escapeKey), 0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (resultOfKey (c.buttons, c.key), c.result)
            << c.buttons.joinIntoString ("/") << " " << c.key.getTextDescription();
}

TEST_P (AlertBoxes, OfTwoButtonsWithOneInitialOnlyTheFirstGetsTheLetter)
{
    // Never made modal, so nothing else deletes this alert and the test owns it.
    std::unique_ptr<juce::AlertWindow> alert (
        theme().createAlertWindow ("Title", "Text", "OK", "Ok", {}, juce::MessageBoxIconType::NoIcon, 2, nullptr));
    const auto buttons = buttonsOf (*alert);
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_TRUE (buttons[0]->isRegisteredForShortcut (juce::KeyPress ('o')));
    // The second button gives up the shared letter but keeps Escape, so a key still reaches it.
    EXPECT_FALSE (buttons[1]->isRegisteredForShortcut (juce::KeyPress ('o')));
    EXPECT_TRUE (buttons[1]->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)));

    // A count of 4 adds no button at all, although three captions are given.
    std::unique_ptr<juce::AlertWindow> none (
        theme().createAlertWindow ("Title", "Text", "A", "B", "C", juce::MessageBoxIconType::NoIcon, 4, nullptr));
    EXPECT_EQ (none->getNumButtons(), 0);
}

TEST_P (AlertBoxes, ButtonsAreTheirTextPlusTheirHeightWideAndThirtyTwoHigh)
{
    // A font height unit of 18 gives 32.4, rounded to 32.
    EXPECT_EQ (theme().getAlertWindowButtonHeight(), juce::roundToInt (1.8f * (float)theme().fontHeightUnit));
    EXPECT_EQ (theme().getAlertWindowButtonHeight(), 32);
    EXPECT_EQ (theme().getAlertBoxWindowFlags(), juce::ComponentPeer::windowHasDropShadow);
    EXPECT_EQ (theme().getAlertWindowMessageFont(), theme().baseFont);
    EXPECT_FLOAT_EQ (theme().getAlertWindowTitleFont().getHeight(), theme().baseFont.getHeight() * 1.15f);
    EXPECT_FALSE (theme().getAlertWindowTitleFont().isBold());

    std::unique_ptr<juce::AlertWindow> alert (theme().createAlertWindow ("Title", "Text", "Save", "Cancel", {},
                                                                         juce::MessageBoxIconType::NoIcon, 2, nullptr));
    alert->setVisible (true); // lays the buttons out
    alert->setVisible (false);

    for (auto* b : buttonsOf (*alert))
    {
        EXPECT_EQ (b->getHeight(), 32) << b->getButtonText();
        // The 32 is the button height again: a caption 40 pixels wide makes a button of 72.
        EXPECT_EQ (b->getWidth(), theme().baseFont.getStringWidth (b->getButtonText()) + 32) << b->getButtonText();
    }
}

TEST_P (AlertBoxes, TheIconSquareFollowsTheWindowHeight)
{
    EXPECT_EQ (cmn::BaseLookAndFeel::getAlertIconSquare (300, false, 40), juce::Rectangle<int> (11, 19, 66, 66));
    EXPECT_EQ (cmn::BaseLookAndFeel::getAlertIconSquare (60, false, 40), juce::Rectangle<int> (7, 12, 40, 40));
    // With more than two buttons the text's height limits it.
    EXPECT_EQ (cmn::BaseLookAndFeel::getAlertIconSquare (300, true, 30), juce::Rectangle<int> (7, 12, 40, 40));
}

/** Draws an alert box 400 x 300 with its text area from x = 20, below the icon. */
Canvas drawBox (cmn::BaseLookAndFeel& theme, juce::MessageBoxIconType icon)
{
    // Needs no window on the desktop: only its size, title and icon type matter here, as
    // drawAlertBox is called directly.
    juce::AlertWindow alert ("Title", "Text", icon);
    alert.setSize (400, 300);
    juce::AttributedString text;
    text.append ("Device \"Zoom G3n\": connection lost.", theme.baseFont, theme.textColour);
    juce::TextLayout layout;
    // Wrapped at 360, the width of the text area passed to drawAlertBox.
    layout.createLayout (text, 360.0f);

    Canvas c (400, 300);
    juce::Graphics g (c.image);
    theme.drawAlertBox (g, alert, { 20, 120, 360, 100 }, layout);
    return c;
}

TEST_P (AlertBoxes, IconsAreDrawnInTheirSquareAndPushTheTextRight)
{
    // Square (11, 19, 66, 66) for a 300 pixel high window.
    const auto warning = drawBox (theme(), juce::MessageBoxIconType::WarningIcon);
    // The square spans x 11 to 77 and y 19 to 85, so its middle column is 11 + 33 = 44. The apex
    // is probed 3 pixels below the top, the base 3 above the bottom; (14, 22) is inside the square
    // but outside the triangle.
    EXPECT_TRUE (near (warning.at (44, 22), juce::Colour (0xFFEF5B56))) << "the triangle's apex";
    EXPECT_TRUE (near (warning.at (16, 82), juce::Colour (0xFFEF5B56))) << "near its base";
    EXPECT_TRUE (near (warning.at (14, 22), theme().windowBackgroundColour)) << "beside the apex";

    const auto info = drawBox (theme(), juce::MessageBoxIconType::InfoIcon);
    // Half way down the square (19 + 33 = 52) and 9 pixels in from its left side, clear of the
    // glyph in the middle.
    EXPECT_TRUE (near (info.at (20, 52), juce::Colour (0xFF0F79FC)));
    const auto question = drawBox (theme(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_TRUE (near (question.at (20, 52), juce::Colour (0xFFFFD264)));

    // The glyph is cut out: the middle of the "i" shows the background.
    int cut = 0;
    for (int y = 30; y < 80; ++y)
        cut += near (info.at (44, y), theme().windowBackgroundColour, 10) ? 1 : 0;
    EXPECT_GT (cut, 10);

    // Text from x = 20 without an icon, from x = 100 with one.
    auto leftmostText = [&] (const Canvas& c)
    {
        // The rows are those of the text area, below the icon's end at 85, so only text can count.
        // Column 0 is passed over because the frame is drawn there.
        for (int x = 0; x < 400; ++x)
            for (int y = 120; y < 220; ++y)
                if (! near (c.at (x, y), theme().windowBackgroundColour, 40) && x > 0)
                    return x;
        return -1;
    };
    const auto plain = drawBox (theme(), juce::MessageBoxIconType::NoIcon);
    EXPECT_LT (leftmostText (plain), 30);
    EXPECT_GE (leftmostText (warning), 100);

    EXPECT_TRUE (near (plain.at (0, 150), theme().outlineColour)) << "a 1-pixel frame";
    EXPECT_TRUE (near (plain.at (399, 150), theme().outlineColour));
}

TEST_P (AlertBoxes, TheFolderPictureIsMadeOnce)
{
    // Equal pointers mean the same object came back and not a second picture that looks alike.
    auto* folder = theme().getDefaultFolderImage();
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (theme().getDefaultFolderImage(), folder);
    EXPECT_EQ (theme().getDefaultDocumentFileImage(), theme().getDefaultDocumentFileImage());
    EXPECT_NE (theme().getDefaultDocumentFileImage(), folder);
}

//==============================================================================
TEST_P (AlertBoxes, SnapshotOfEachIcon)
{
    const struct
    {
        juce::MessageBoxIconType icon;
        const char* name;
        const char* title;
        const char* text;
    } kinds[] = {
        { juce::MessageBoxIconType::NoIcon, "none", "Kestrum Zoom", "The backup has been written." },
        { juce::MessageBoxIconType::QuestionIcon, "question", "Kestrum Zoom",
          "Do you want to save changes to patch \"A0\"?" },
        { juce::MessageBoxIconType::WarningIcon, "warning", "Error", "Device \"Zoom G3n\": connection lost." },
        { juce::MessageBoxIconType::InfoIcon, "info", "Warning", "The pedal's memory is almost full." },
        // A long error: a move cut by a pedal that stopped answering.
        { juce::MessageBoxIconType::WarningIcon, "warning-long", "Error",
          "Device response timeout\n\nThe pedal stopped answering in the middle of the move: patch \"Crunch Lead "
          "Dly\" (B12) may be missing from the pedal now." },
        // An edit given up that a G3n would not let go of: the player is told what leaving the patch then does.
        { juce::MessageBoxIconType::WarningIcon, "warning-keep-changes", "Error",
          "Unable to load a Patch Data to the device memory\n\nThe pedal still plays the changes to patch \"012\". "
          "If it keeps them when it leaves the patch, the stored patch is written back." },
    };

    for (auto& kind : kinds)
    {
        // A question gets two buttons, the other kinds a single Ok.
        const bool question = kind.icon == juce::MessageBoxIconType::QuestionIcon;
        std::unique_ptr<juce::AlertWindow> alert (
            theme().createAlertWindow (kind.title, kind.text, question ? "Save" : "Ok", question ? "Cancel" : "", {},
                                       kind.icon, question ? 2 : 1, nullptr));
        alert->addToDesktop (theme().getAlertBoxWindowFlags());
        alert->setVisible (true);
        kz::test::pump (30);

        // The theme is part of the name, as in alert-warning-long-dark, so the second run does not
        // overwrite the files of the first.
        const auto file = kz::test::saveSnapshot (*alert, juce::String ("alert-") + kind.name +
                                                              (GetParam() == 0 ? "-light" : "-dark"));
        EXPECT_TRUE (file.existsAsFile());
        alert->setVisible (false);
    }
}

INSTANTIATE_TEST_SUITE_P (BothThemes, AlertBoxes, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? "light" : "dark"; });
} // namespace
