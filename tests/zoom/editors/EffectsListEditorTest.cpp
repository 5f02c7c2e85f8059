/*
 * Runs the device effects list and its palette against an emulated pedal, checking which category
 * opens, where the tiles sit and what a rank change does. The fixture builds the pedal, openList
 * puts a list editor into the test window, and the tests read the palette back through that
 * editor. The remembered category travels through the application's settings, so a value has to be
 * stored before the list is opened.
 */
#include "EffectBlocksSupport.h"
#include "EmulatedPedals.h"
#include "cmn/ui/PeerInput.h"
#include "support/TestSupport.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/PlimEffectsListEditor.h"
#include "zoom/editors/PlimEffectsPalette.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
// Tests hold the lists they open as local variables, so a list is destroyed before TearDown resets
// the pedal whose manager and device it was given as raw pointers.
class EffectsList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZxNEffect::installMaker();
        ZoomEffect::installMaker();
        pedal = EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);
        pedal->factory()->getGroupIds (categories);
        // The cases below index the categories up to 2. A failed ASSERT here makes GoogleTest skip
        // the test body, while TearDown still runs.
        ASSERT_GE (categories.size(), 3);
    }

    // The makers are set through static calls and would outlive the test, so both are cleared,
    // once the pedal has gone.
    void TearDown() override
    {
        pedal.reset();
        ZxNEffectFactory::setEffectCompMaker (nullptr);
        zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
    }

    /** A list editor in a window, its content made and its first palette built. */
    std::unique_ptr<PlimEffectsListEditor> openList()
    {
        auto list = std::make_unique<PlimEffectsListEditor> (pedal->manager.get(), pedal->device.get());
        list->setBounds (0, 0, 260, 600);
        window.addAndMakeVisible (*list);
        list->createContent();
        // Lets the message loop run, since callers look at the palette as soon as they have the
        // list.
        kz::test::pump (50);
        return list;
    }

    juce::PropertiesFile& settings() { return app.getProperties(); }

    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;
    kz::test::ScopedTheme theme;
    kz::test::TestWindow window{ 300, 640 };
    std::unique_ptr<EmulatedPedal> pedal;
    juce::Array<int> categories;
};
} // namespace

TEST_F (EffectsList, TheRememberedCategoryIsSelectedAndAChoiceIsWrittenBack)
{
    EXPECT_EQ (PlimEffectsListEditor::getCategoryKey (pedal->device->getModelId()), "zg3n_cat");

    // The setting holds an index into the category box, not a group id. A negative index is raised
    // to 0, whereas one past the end, such as 9999, selects nothing.
    struct Case
    {
        int stored;
        int selectedIndex; // -1: nothing
    };

    for (const auto& c : { Case{ 2, 2 }, Case{ -5, 0 }, Case{ 0, 0 }, Case{ 9999, -1 } })
    {
        settings().setValue ("zg3n_cat", c.stored);
        auto list = openList();
        EXPECT_EQ (list->getCategoryBox().getSelectedItemIndex(), c.selectedIndex) << c.stored;

        if (c.selectedIndex < 0)
        {
            EXPECT_EQ (list->getPalette(), nullptr) << "no palette until the user picks a category";
            continue;
        }

        ASSERT_NE (list->getPalette(), nullptr);
        EXPECT_EQ (list->getPalette()->getCategoryId(), categories[c.selectedIndex]);
        EXPECT_EQ (list->getTitle(), "Device effects");
        EXPECT_EQ (list->getCategoryBox().getTooltip(), "Effect categories");
    }

    // The loop left 9999 in the settings, so this list opens without a palette and the choice has
    // to create it. The synchronous notification makes the result readable without pumping.
    auto list = openList();
    list->getCategoryBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (settings().getIntValue ("zg3n_cat", -1), 1);
    EXPECT_EQ (list->getPalette()->getCategoryId(), categories[1]);
}

TEST_F (EffectsList, PaletteTilesAreSquaresInOneCentredColumn)
{
    PlimEffectsPalette palette (pedal->factory(), categories[0]);
    ASSERT_GE (palette.getNumTiles(), 3);
    // A fixed thickness keeps the sums below independent of the theme.
    palette.getViewport().setScrollBarThickness (10);
    palette.setSize (200, 400);

    // Viewport 198 wide, e = 198 - 10 - 8 = 180, tiles f = 144 at x = 8 + 18.
    EXPECT_EQ (palette.getViewport().getBounds(), juce::Rectangle<int> (1, 1, 198, 398));
    const int ys[] = { 8, 160, 312 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (palette.getTile (i)->getBounds(), juce::Rectangle<int> (26, ys[i], 144, 144)) << i;

    const int n = palette.getNumTiles();
    // Tiles repeat every 144 + 8 = 152 pixels after a first gap of 8. Three tiles would give 8 + 3
    // * 152 = 464, which leaves 8 below the last one's bottom edge at 312 + 144 = 456.
    EXPECT_EQ (palette.getViewport().getViewedComponent()->getHeight(), 8 + n * 152);

    for (int i = 0; i < n; ++i)
    {
        auto* tile = palette.getTile (i);
        EXPECT_EQ (tile->getEditingMode(), PlimEffectComp::paletteMode);
        EXPECT_EQ (tile->getLayoutMode(), PlimEffectComp::pictureAndName);
        EXPECT_NE (tile->getOverlay(), nullptr);
    }
}

TEST_F (EffectsList, RanksAreClampedAndAnUnchangedRankNeitherSavesNorRebuilds)
{
    auto list = openList();
    auto factory = pedal->factory();
    juce::Array<int> ids;
    factory->getSortedEffectIds (list->getPalette()->getCategoryId(), ids);
    // The last effect in sorted order has the furthest to move when its rank rises.
    const int id = ids.getLast();
    const auto file = factory->getRanksFile();
    // Starting without the file lets its mere existence tell whether a rank was saved.
    file.deleteFile();

    // Watched through a safe pointer: a rebuilt palette may be allocated where the old one was.
    juce::Component::SafePointer<PlimEffectsPalette> before (list->getPalette());
    list->setEffectRank (id, 0);
    EXPECT_EQ (list->getPalette(), before.getComponent());
    EXPECT_FALSE (file.existsAsFile()) << "the same rank saves nothing";

    // The rank 12 is stored as 9, and the sort order and the new palette's tiles must both follow
    // it.
    list->setEffectRank (id, 12);
    EXPECT_EQ (factory->getRank (id), 9);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (before.getComponent(), nullptr) << "rebuilt";
    juce::Array<int> after;
    factory->getSortedEffectIds (list->getPalette()->getCategoryId(), after);
    EXPECT_LT (after.indexOf (id), 2) << "the highest rank comes first (after the rhythm, if any)";
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ (list->getPalette()->getTile (i)->getEffectId(), after[i]);

    // No expectation follows: these calls pass by returning, one for an id that no effect has and
    // one for no effect at all.
    list->setEffectRank (0x7FFFFFF0, 1); // not in the catalogue
    list->setEffectRankOf (nullptr, 1);
}
