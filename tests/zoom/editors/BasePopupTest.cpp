/*
 * Checks how a popup closes whatever window hosts it: a modal dialog, a call-out nested in a
 * dialog, or nothing at all. A closing key or a close request only posts the work, so the tests
 * pump messages before they look at the window's modal state. Between posting and pumping they may
 * delete the popup or its device, which the popup has to survive.
 */
#include "EditorsTestSupport.h"
#include "cmn/ui/CallOutDialog.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimBasePopup.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A popup that can be given closing keys and asked to close itself. */
struct TestPopup : PlimBasePopup
{
    explicit TestPopup (PlimDevice* d)
        : PlimBasePopup (d)
    {
        setSize (80, 40);
    }
    void addClosingKey (const juce::KeyPress& key) { closingKeys.add (key); }
    void close() { closePopupAsync(); }
    bool hasDevice() const { return device != nullptr; }
};

/** A modal dialog window holding a component. */
struct Dialog : juce::DialogWindow
{
    Dialog()
        : juce::DialogWindow ("Dialog", juce::Colours::grey, false, false)
    {
        setSize (300, 200);
        setVisible (true);
        // The callback captures the shared result and not the dialog, so it can still write if it
        // runs after the dialog is gone. The dialog is not deleted on dismissal, which lets the
        // tests keep it on the stack.
        enterModalState (false, juce::ModalCallbackFunction::create ([r = result] (int value) { *r = value; }));
    }
    // It starts at -1 so that a reported 0 can be told from a dialog that has not ended.
    std::shared_ptr<int> result = std::make_shared<int> (-1);
    ~Dialog() override
    {
        // A test may end with the dialog still open, so the modal state is left here.
        if (isCurrentlyModal (false))
            exitModalState (1);
    }
};
} // namespace

TEST (PlimBasePopup, KeysPassOnUnlessTheyAreClosingKeys)
{
    StandardTheme theme;
    QuietDevice device;
    Dialog dialog;
    auto* popup = new TestPopup (&device);
    dialog.setContentOwned (popup, false);

    // With no closing keys set, even Escape is passed on and closes nothing.
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));
    kz::test::pump (30);
    EXPECT_TRUE (dialog.isCurrentlyModal (false));

    popup->addClosingKey (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.isCurrentlyModal (false)); // closing is always posted
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! dialog.isCurrentlyModal (false); }, 1000));
    kz::test::pump (20);
    EXPECT_EQ (*dialog.result, 0) << "a closed popup's dialog returns 0";
}

TEST (PlimBasePopup, CloseRequestForAPopupAlreadyGoneDoesNothing)
{
    StandardTheme theme;
    Dialog dialog;
    auto popup = std::make_unique<TestPopup> (nullptr);
    dialog.setContentNonOwned (popup.get(), false);
    // The order matters: the close is posted first, then the popup is detached and deleted, and
    // only the pump lets the request run. It must then find no popup and leave the dialog open.
    popup->close();
    dialog.clearContentComponent();
    popup.reset();
    kz::test::pump (50);
    EXPECT_TRUE (dialog.isCurrentlyModal (false));
}

TEST (PlimBasePopup, PopupInACallOutInsideADialogClosesOnlyTheCallOut)
{
    StandardTheme theme;
    Dialog dialog;
    auto owned = std::make_unique<TestPopup> (nullptr);
    auto* popup = owned.get();
    auto callOut = std::make_unique<cmn::CallOutDialog> ("Tuner", *owned, juce::Rectangle<int>());
    callOut->setBounds (10, 10, 150, 100);
    dialog.setContentNonOwned (callOut.get(), false);
    callOut->enterModalState (false);
    ASSERT_TRUE (callOut->isCurrentlyModal (false));

    // The popup sits inside two modal windows, and only the nearer one may end.
    PlimBasePopup::dismissEnclosingWindow (popup);
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! callOut->isCurrentlyModal (false); }, 1000));
    EXPECT_TRUE (dialog.isCurrentlyModal (false));
    // The dialog does not own the call-out, which is destroyed before it, so the content is
    // detached first.
    dialog.clearContentComponent();
}

TEST (PlimBasePopup, DismissingAComponentWithNoHostingWindowDoesNothing)
{
    StandardTheme theme;
    juce::Component parent;
    TestPopup popup (nullptr);
    parent.addAndMakeVisible (popup);
    PlimBasePopup::dismissEnclosingWindow (&popup);
    PlimBasePopup::dismissEnclosingWindow (nullptr);
    kz::test::pump (20);
    EXPECT_TRUE (popup.isVisible());
}

TEST (PlimBasePopup, PopupOfAClosedDevicePaintsAndClosesWithoutTheDevice)
{
    StandardTheme theme;
    auto device = std::make_unique<QuietDevice>();
    Dialog dialog;
    auto* popup = new TestPopup (device.get());
    dialog.setContentOwned (popup, false);
    EXPECT_TRUE (popup->hasDevice());
    device.reset();
    // The popup's device pointer turns null by itself when the device is deleted.
    EXPECT_FALSE (popup->hasDevice());

    const auto image = popup->createComponentSnapshot (popup->getLocalBounds());
    // The popup is 80 by 40, so this is its centre, which is painted with no device to ask.
    EXPECT_EQ (image.getPixelAt (40, 20), theme.theme.windowBackgroundColour);

    popup->close();
    EXPECT_TRUE (kz::test::waitUntil ([&] { return ! dialog.isCurrentlyModal (false); }, 1000));
}
