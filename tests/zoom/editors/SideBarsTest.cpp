/*
 * Docks the two side bars of the effects editor in a test window and checks their geometry, their
 * pages, who owns the content, how the focus moves and which state is remembered. Each bar has a
 * fixture that holds a private configuration, an application object, a theme and a window. Docking
 * hands the bar the window's area, which comes back reduced to what is left for the rest of the
 * view. Much of the behaviour arrives through the message loop, so the tests pump it or wait for a
 * condition before they check.
 */
#include "EffectBlocksSupport.h"
#include "EmulatedPedals.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/editors/PlimBottomSideBar.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"
#include "zoom/editors/PlimRightSideBar.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A component that takes the keyboard focus and paints nothing. */
struct FocusableContent : juce::Component
{
    FocusableContent() { setWantsKeyboardFocus (true); }
};

bool isKhaki (juce::Colour c) { return c == juce::Colour (PlimBottomSideBar::emptyColour); }

// The bar is declared after the window it is docked in, so it is destroyed first. The settings go
// to a configuration home of the fixture's own, which is set up before the application object that
// reads them.
struct BottomSideBar : ::testing::Test
{
    void SetUp() override
    {
        bar = std::make_unique<PlimBottomSideBar> (&window);
        bar->dock (cmn::BaseDockingPanel::bottomEdge);
        place();
        kz::test::pump (30);
    }

    void place()
    {
        // placeInArea cuts the bar's share off the rectangle passed in, so a local copy is used
        // and what remains is kept. At 600 high with a bar of 270, rest is 330 high.
        auto area = window.getLocalBounds();
        bar->placeInArea (area, bar->getCurrentThickness());
        rest = area;
    }

    // A key that was never written reads as -99.
    int setting (const juce::String& key) { return app.getProperties().getIntValue (key, -99); }

    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;
    kz::test::ScopedTheme theme;
    kz::test::TestWindow window{ 900, 600 };
    std::unique_ptr<PlimBottomSideBar> bar;
    juce::Rectangle<int> rest;
};
} // namespace

TEST_F (BottomSideBar, OneParametersPageOfFifteenFontHeightsAlongTheBottom)
{
    EXPECT_EQ (bar->getPanelId(), "bottom.sidebar");
    // The expected 270 is 15 font heights of 18. A theme with another unit would make the fixed
    // numbers below meaningless, so the test stops here in that case.
    ASSERT_EQ (cmn::getDefaultTheme().fontHeightUnit, 18);
    // Default, minimum and maximum are equal, which leaves the bar no range to be resized in.
    for (const int t : { bar->getDefaultThickness(), bar->getMinimumThickness(), bar->getMaximumThickness() })
        EXPECT_EQ (t, 270);

    auto& pages = bar->getPages();
    ASSERT_EQ (pages.getNumTabs(), 1);
    EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (0)->getButtonText(), "Parameters");
    auto* holder = bar->getContentHolder();
    ASSERT_NE (holder, nullptr);
    EXPECT_EQ (pages.getCurrentContentComponent(), holder);
    EXPECT_TRUE (holder->isOpaque());
    EXPECT_TRUE (holder->getWantsKeyboardFocus());

    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 330, 900, 270));
    EXPECT_EQ (rest, juce::Rectangle<int> (0, 0, 900, 330));

    // An auto-collapsing bar lies over the content and keeps only its collapsed strip.
    bar->setAutoCollapse (true);
    // The mode changes how much area the bar claims, so it has to be placed again: its own bounds
    // stay the same, but rest grows.
    place();
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 330, 900, 270));
    EXPECT_EQ (rest.getHeight(), 600 - cmn::BaseDockingPanel::getCollapsedThickness());

    // The tab renames as the effects editor shows another effect.
    bar->setFirstTabName ("Delay parameters");
    EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (0)->getButtonText(), "Delay parameters");
}

TEST_F (BottomSideBar, AnEmptyPageIsKhakiAndContentFillsItWithoutBeingOwned)
{
    auto* holder = bar->getContentHolder();
    ASSERT_NE (holder, nullptr);
    ASSERT_GT (holder->getWidth(), 100);
    // The snapshot paints the holder without the rest of the window, and its middle pixel stands
    // for the page's background.
    auto image = holder->createComponentSnapshot (holder->getLocalBounds());
    EXPECT_TRUE (isKhaki (image.getPixelAt (holder->getWidth() / 2, holder->getHeight() / 2)));

    // These live on the stack, so a bar that deleted its content would destroy them twice.
    FocusableContent first, second;
    bar->setContent (&first);
    EXPECT_EQ (first.getParentComponent(), holder);
    EXPECT_TRUE (first.isVisible());
    EXPECT_EQ (first.getBounds(), holder->getLocalBounds());
    image = holder->createComponentSnapshot (holder->getLocalBounds());
    EXPECT_FALSE (isKhaki (image.getPixelAt (holder->getWidth() / 2, holder->getHeight() / 2)))
        << "with content the holder paints nothing";

    // The holder is resized directly, without the bar, to show that the content follows the
    // holder's own size.
    holder->setSize (300, 120);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 300, 120));

    // Replacing takes the first out and leaves it alive; none only empties the page.
    bar->setContent (&second);
    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (second.getParentComponent(), holder);
    EXPECT_EQ (holder->getContent(), &second);
    bar->setContent (nullptr);
    EXPECT_EQ (second.getParentComponent(), nullptr);
    EXPECT_EQ (holder->getContent(), nullptr);

    // The bar deletes its holder, never the content it showed.
    juce::Component::SafePointer<juce::Component> safeHolder (holder);
    bar->setContent (&first);
    bar.reset();
    EXPECT_EQ (safeHolder.getComponent(), nullptr);
    EXPECT_EQ (first.getParentComponent(), nullptr);
}

TEST_F (BottomSideBar, TheHolderHandsTheFocusToVisibleContentAndTheBarCollapsesWhenTheFocusLeaves)
{
    FocusableContent content;
    bar->setContent (&content);
    auto* holder = bar->getContentHolder();
    // The focus is asked for on the holder, not on the content, and is expected to be passed on.
    // This may need the message loop, hence the wait of up to a second.
    holder->grabKeyboardFocus();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return content.hasKeyboardFocus (false); }, 1000))
        << "the content takes the focus the holder got";

    content.setVisible (false);
    holder->grabKeyboardFocus();
    EXPECT_TRUE (holder->hasKeyboardFocus (false)) << "hidden content is not given the focus";
    content.setVisible (true);

    // Auto-collapse: the bar stays open while the focus is inside, and folds once it left.
    bar->setAutoCollapse (true);
    content.grabKeyboardFocus();
    // Time for a mistaken collapse to show itself; checking at once would pass even if the bar
    // folded a moment later.
    kz::test::pump (400);
    EXPECT_EQ (bar->getState(), cmn::BaseDockingPanel::expanded);

    FocusableContent outside;
    // This one is a child of the window and not of the bar, so giving it the focus takes the focus
    // out of the bar.
    window.addAndMakeVisible (outside);
    outside.setBounds (10, 10, 50, 50);
    outside.grabKeyboardFocus();
    // Both conditions are needed: the state may already read collapsed while the height is still
    // moving, and the height is compared next.
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return bar->getState() == cmn::BaseDockingPanel::collapsed && ! bar->isAnimating(); }, 2000));
    EXPECT_EQ (bar->getHeight(), cmn::BaseDockingPanel::getCollapsedThickness());
    // The bar shrinks towards the window's bottom edge, so its bottom stays at 600.
    EXPECT_EQ (bar->getBottom(), 600);
    kz::test::pump (50);
    EXPECT_EQ (setting ("bottom.sidebar.state"), cmn::BaseDockingPanel::collapsed);
    // The content dies at the end of this body while the bar lives on in the fixture, so it is
    // taken out first.
    bar->setContent (nullptr);
}

//==============================================================================
namespace
{
// Docking is left to the tests instead of SetUp, because one of them docks twice to see what a
// second bar takes over from the first.
struct RightSideBar : ::testing::Test
{
    void SetUp() override
    {
        ZxNEffect::installMaker();
        pedal = EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);
    }

    // The bar was given plain pointers to the pedal's manager and device, so it goes before the
    // pedal. The effect component maker is global to the factory and is cleared last, so that it
    // does not leak into other tests.
    void TearDown() override
    {
        bar.reset();
        pedal.reset();
        ZxNEffectFactory::setEffectCompMaker (nullptr);
    }

    void dock()
    {
        bar = std::make_unique<PlimRightSideBar> (&window, pedal->manager.get(), pedal->device.get());
        bar->dock (cmn::BaseDockingPanel::rightEdge);
        auto area = window.getLocalBounds();
        bar->placeInArea (area, bar->getCurrentThickness());
        rest = area;
    }

    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;
    kz::test::ScopedTheme theme;
    kz::test::TestWindow window{ 1000, 640 };
    std::unique_ptr<EmulatedPedal> pedal;
    std::unique_ptr<PlimRightSideBar> bar;
    juce::Rectangle<int> rest;
};
} // namespace

TEST_F (RightSideBar, HoldsTheDeviceEffectsPageAtSixteenLetterWidthsOnTheRight)
{
    dock();
    EXPECT_EQ (bar->getPanelId(), "right.sidebar");
    // The thickness follows the theme's letter width, so the expected value is computed and
    // rounded here instead of being a fixed number.
    const int t = juce::roundToInt (cmn::getDefaultTheme().letterWidthUnit * 16.0);
    ASSERT_GT (t, 100);
    for (const int v : { bar->getDefaultThickness(), bar->getMinimumThickness(), bar->getMaximumThickness() })
        EXPECT_EQ (v, t);
    EXPECT_EQ (bar->getState(), cmn::BaseDockingPanel::expanded) << "expanded by default";
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (1000 - t, 0, t, 640));
    EXPECT_EQ (rest, juce::Rectangle<int> (0, 0, 1000 - t, 640));

    auto& pages = bar->getPages();
    ASSERT_EQ (pages.getNumTabs(), 1);
    EXPECT_EQ (pages.getTabbedButtonBar().getTabButton (0)->getButtonText(), "Device effects");
    // This shared pointer keeps the page alive, which allows it to be examined after the bar is
    // gone.
    auto list = bar->getListEditor();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (pages.getCurrentContentComponent(), list.get());
    EXPECT_GT (list->getCategoryBox().getNumItems(), 2) << "the list editor's content was made with the pages";

    // The first palette comes from the category box's posted change.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return list->getPalette() != nullptr; }, 2000));
    EXPECT_GT (list->getPalette()->getNumTiles(), 0);
    EXPECT_TRUE (list->getPalette()->isShowing());
    EXPECT_LE (list->getRight(), t) << "the page fits the panel";

    // The page is not the panel's to delete.
    bar.reset();
    EXPECT_EQ (list->getParentComponent(), nullptr);
    EXPECT_EQ (list->getTitle(), "Device effects");
}

TEST_F (RightSideBar, RanksGoThroughTheListEditorAndTheStateIsRemembered)
{
    dock();
    auto list = bar->getListEditor();
    ASSERT_TRUE (kz::test::waitUntil ([&] { return list->getPalette() != nullptr; }, 2000));
    auto* palette = list->getPalette();
    // Setting a rank rebuilds the palette and deletes this one. The safe pointer can report that,
    // while the plain pointer must not be used after the call.
    juce::Component::SafePointer<PlimEffectsPalette> oldPalette (palette);
    ASSERT_GT (palette->getNumTiles(), 1);
    // The last tile is picked so that a favourite has to move visibly; with rank 0 it starts as an
    // ordinary effect.
    const int last = palette->getTile (palette->getNumTiles() - 1)->getEffectId();
    ASSERT_EQ (pedal->factory()->getRank (last), 0);

    bar->setEffectRank (last, 1);
    EXPECT_EQ (pedal->factory()->getRank (last), 1);
    ASSERT_NE (list->getPalette(), nullptr);
    EXPECT_EQ (oldPalette.getComponent(), nullptr) << "the palette was rebuilt";
    // Stays -1 if the effect is missing from the new palette, which the first check below catches.
    int index = -1;
    for (int i = 0; i < list->getPalette()->getNumTiles(); ++i)
        if (list->getPalette()->getTile (i)->getEffectId() == last)
            index = i;
    EXPECT_GE (index, 0);
    EXPECT_LT (index, 2) << "a favourite comes first (after the rhythm, if any)";
    bar->setEffectRank (0x7FFFFFF0, 1); // not in the catalogue: nothing

    // Collapsed, the bar keeps its state for the next editor view of the pedal.
    bar->setState (cmn::BaseDockingPanel::collapsed, false, true);
    kz::test::pump (30);
    EXPECT_EQ (app.getProperties().getIntValue ("right.sidebar.state"), cmn::BaseDockingPanel::collapsed);
    // The old bar must go before docking again: dock() alone would construct the new bar while the
    // old one still existed.
    bar.reset();
    dock();
    EXPECT_EQ (bar->getState(), cmn::BaseDockingPanel::collapsed);
    EXPECT_EQ (bar->getWidth(), cmn::BaseDockingPanel::getCollapsedThickness());
}
