#include "cmn/app/MessageBoxes.h"
#include "TestApp.h"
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

TEST_F (AlertFixture, TwoBoxesAtOnceCountTwice)
{
    app.showErrorMessage ("One");
    app.showWarningMessage ("Two");
    ASSERT_TRUE (waitUntil ([this] { return app.busy == 2; }));

    while (auto* alert = visibleAlert())
    {
        alert->exitModalState (0);
        kz::test::pump (20);
    }

    EXPECT_TRUE (waitUntil ([this] { return app.busy == 0; }));
}
} // namespace
