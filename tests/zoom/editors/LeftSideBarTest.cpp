#include "EditorsTestSupport.h"
#include "FakeAppServices.h"
#include "FakeEditorViewHost.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimLeftSideBar.h"
#include "zoom/editors/PlimPresetListEditor.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
struct LeftSideBar : ::testing::Test
{
    void SetUp() override
    {
        list->createContent();
        bar = std::make_unique<PlimLeftSideBar> (&window, list);
        bar->dock (cmn::BaseDockingPanel::leftEdge);
        auto area = window.getLocalBounds();
        bar->placeInArea (area, bar->getCurrentThickness());
        kz::test::pump (50);
    }

    StandardTheme theme;
    FakeAppServices services;
    QuietDevice device;
    FakeEditorViewHost host{ &device };
    kz::test::TestWindow window{ 1000, 600 };
    std::shared_ptr<PlimPresetListEditor> list = std::make_shared<PlimPresetListEditor> (&host, nullptr, &device);
    std::unique_ptr<PlimLeftSideBar> bar;
};
} // namespace

TEST_F (LeftSideBar, HoldsThePatchListAndAnOnlineTabThatIsAButton)
{
    EXPECT_EQ (bar->getPanelId(), "left.sidebar");
    auto& pages = bar->getPages();
    ASSERT_EQ (pages.getNumTabs(), 2);
    EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (0)->getButtonText(), "Device patches");
    EXPECT_EQ (pages.getTabContentComponent (0), list.get());
    EXPECT_EQ (pages.getTabContentComponent (1), nullptr);

    auto* online = dynamic_cast<PlimLeftSideBar::OnlinePresetsButton*> (pages.getTabbedButtonBar().getTabButton (1));
    ASSERT_NE (online, nullptr);
    EXPECT_EQ (online->getButtonText(), "Online patches");
    EXPECT_EQ (online->getTooltip(), "Online patches browser");
    EXPECT_FALSE (online->getWantsKeyboardFocus());
    EXPECT_EQ (dynamic_cast<PlimLeftSideBar::OnlinePresetsButton*> (pages.getTabbedButtonBar().getTabButton (0)),
               nullptr);

    // The bar goes with its owner, the list with the editor view that shares it.
    bar.reset();
    EXPECT_EQ (list->getParentComponent(), nullptr);
    EXPECT_EQ (list->getTitle(), "Device patches");
}

TEST_F (LeftSideBar, ClickingTheOnlineTabOpensTheBrowserAndNeverShowsAnEmptyPage)
{
    auto& pages = bar->getPages();
    ASSERT_EQ (pages.getCurrentTabIndex(), 0);
    auto* online = pages.getTabbedButtonBar().getTabButton (1);
    ASSERT_NE (online, nullptr);
    ASSERT_TRUE (online->isShowing());

    // Every state the tab passes through, as it happens: the pointer, still over the tab, may light
    // it again at the desktop's next pointer poll, so sampling now and then could miss the moment.
    struct StateWatch : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button* b) override
        {
            if (b->getState() == juce::Button::buttonNormal)
                ++normal;
        }
        int normal = 0;
    } watch;
    online->addListener (&watch);

    kz::test::PeerInput input;
    input.click (*online);
    EXPECT_TRUE (online->isOver());
    watch.normal = 0;
    // The highlight goes once the click has returned (in the program the browser then covers the view).
    EXPECT_TRUE (kz::test::waitUntil ([&] { return watch.normal > 0; }, 3000)) << "the hover highlight goes";
    online->removeListener (&watch);

    EXPECT_EQ (services.commands, juce::Array<int> (10001));
    EXPECT_EQ (pages.getCurrentTabIndex(), 0);
    EXPECT_EQ (pages.getCurrentContentComponent(), list.get());
    EXPECT_TRUE (list->isShowing());
    EXPECT_EQ (bar->getState(), cmn::BaseDockingPanel::expanded);
}

TEST_F (LeftSideBar, HasOneFixedWidthThatFitsBothCaptions)
{
    const auto& lf = cmn::getDefaultTheme();
    ASSERT_EQ (lf.fontHeightUnit, 18);
    // With an 18-pixel font the collapsed strip is 32 pixels: nine of them are 288.
    const int expected = juce::jmax (28 * lf.letterWidthUnit, 288);
    EXPECT_EQ (bar->getDefaultThickness(), expected);
    EXPECT_EQ (bar->getMinimumThickness(), expected);
    EXPECT_EQ (bar->getMaximumThickness(), expected);
    EXPECT_EQ (bar->getWidth(), expected);

    const juce::Font font = lf.baseFont;
    EXPECT_GT (expected, font.getStringWidth ("Device patches") + font.getStringWidth ("Online patches"));
}
