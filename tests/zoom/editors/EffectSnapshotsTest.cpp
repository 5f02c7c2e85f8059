/*
 * Renders effect chains, palettes and single blocks in the standard and the dark theme, saves the
 * pictures, and checks some of their pixels and sizes. Each scene is built on an emulated pedal,
 * filled or scrolled to a category, given time to lay itself out, and then drawn. The makers that
 * let the factories create effect components are shared static state: they are installed before
 * any pedal is made and cleared at the end of each test.
 */
#include "cmn/ui/Canvas.h"
#include "EffectsScene.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/editors/ZoomEffect.h"
#include "zoom/editors/ZxNEffect.h"
#include "zoom/classic/ZoomEffectFactory.h"
#include "zoom/zxn/ZxNEffectFactory.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
using kz::test::countMagenta;
} // namespace

TEST (EffectSnapshots, ChainPaletteDragAndOverLimitBlockInBothThemes)
{
    ZxNEffect::installMaker();
    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;

    for (const bool dark : { false, true })
    {
        kz::test::ScopedTheme theme (dark);
        const juce::String suffix = dark ? "dark" : "standard";
        auto pedal = EmulatedPedal::g3n();
        ASSERT_NE (pedal, nullptr);

        {
            // A G3n chain of five effects, the second selected and the fourth off, beside one category's palette.
            EffectsScene scene (*pedal);
            const auto ones = effectsOfWidth (*pedal->factory(), 1, 5);
            ASSERT_EQ (ones.size(), 5);
            scene.fill (ones);
            for (int i = 0; i < 5; ++i)
                scene.chainComp.getItem (i)->getEffectInfo()->setOn (i == 3 ? 0 : 1);
            scene.chainComp.selectItem (1);
            scene.showCategoryOf (ones[0]);
            kz::test::pump (300);

            const auto chainImage = kz::test::saveSnapshot (scene.chainComp, "effects-chain-" + suffix);
            EXPECT_TRUE (chainImage.existsAsFile());
            EXPECT_TRUE (kz::test::saveSnapshot (scene.list, "effects-palette-" + suffix).existsAsFile());
            EXPECT_EQ (countMagenta (scene.createComponentSnapshot (scene.getLocalBounds())), 0) << suffix;

            // The selected block is tinted with the accent colour, the others are not.
            const auto image = scene.chainComp.createComponentSnapshot (scene.chainComp.getLocalBounds());
            // Samples two pixels in from the block's top left corner. Blocks 1 and 2 are both
            // switched on, so the selection is what sets them apart.
            const auto selectedCorner = image.getPixelAt (scene.chainComp.getItem (1)->getX() + 2, 2);
            const auto plainCorner = image.getPixelAt (scene.chainComp.getItem (2)->getX() + 2, 2);
            EXPECT_NE (selectedCorner, plainCorner);
        }

        {
            // A two-slot effect dragged over a full chain: the blocks it would replace slide out below.
            EffectsScene scene (*pedal);
            const int capacity = scene.chainComp.getCapacity();
            // One-slot effects, as many as the chain has slots, leave no free cell, so the dragged
            // effect can only replace others.
            const auto ones = effectsOfWidth (*pedal->factory(), 1, capacity);
            const auto twos = effectsOfWidth (*pedal->factory(), 2, 1);
            ASSERT_EQ (twos.size(), 1);
            scene.fill (ones);
            scene.showCategoryOf (twos[0]);
            auto* tile = scene.tileOf (twos[0]);
            ASSERT_NE (tile, nullptr);
            const auto over = scene.centreOf (scene.chainComp) + scene.cellOffset (2);
            // The drag is left open here, so that the replace index and the picture show it in
            // progress; the release follows below.
            scene.drag (scene.centreOf (*tile), over, false);
            scene.finishLayout();
            // The pointer was moved to the offset of cell 2, which becomes the first cell to be
            // replaced.
            EXPECT_EQ (scene.chainComp.getReplaceIndex(), 2);
            EXPECT_TRUE (kz::test::saveSnapshot (scene, "effects-chain-drag-" + suffix).existsAsFile());
            scene.release ({ over.x, 600 });
            kz::test::pump (300);
        }

        {
            // A block over the processing limit whose module is also missing shows both warnings.
            auto effect = pedal->factory()->getEffects().rbegin()->second->clone();
            effect->setSlotFlag (true);
            PlimEffectComp block (effect);
            block.setLayoutMode (PlimEffectComp::pictureAndName);
            block.setEditingMode (PlimEffectComp::chainMode);
            block.setSize (120, 120);
            EXPECT_EQ (block.getWarningTitle(), "PROCESSING LIMIT!");
            EXPECT_EQ (block.getWarningHint(), "Change or remove the effect");
            // 120 pixels of block and a margin of 10 on either side make 140.
            kz::test::TestWindow window (140, 140);
            window.addAndMakeVisible (block);
            block.setTopLeftPosition (10, 10);
            kz::test::pump (50);
            EXPECT_TRUE (kz::test::saveSnapshot (block, "effect-over-limit-" + suffix).existsAsFile());

            // The warning title is drawn in red under the picture.
            const auto image = block.createComponentSnapshot (block.getLocalBounds());
            int red = 0;
            // Looks just below the picture, so red in the artwork does not count. Pure red (255,
            // 0, 0) passes the test for a pixel, while a pale edge such as (255, 128, 128) does
            // not; more than 20 hits are needed, so a few stray pixels are not enough.
            for (int y = block.getContentArea().getBottom(); y < block.getHeight(); ++y)
                for (int x = 0; x < block.getWidth(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    red += (p.getRed() > 200 && p.getGreen() < 80 && p.getBlue() < 80) ? 1 : 0;
                }
            EXPECT_GT (red, 20) << suffix;
        }
    }

    ZxNEffectFactory::setEffectCompMaker (nullptr);
}

TEST (EffectSnapshots, EveryCategoryOfEachFamilysPaletteShowsItsPicturesInBothThemes)
{
    ZxNEffect::installMaker();
    ZoomEffect::installMaker();
    kz::test::ScopedConfigHome configHome;
    CommandRecordingApplication app;

    for (const bool dark : { false, true })
    {
        kz::test::ScopedTheme theme (dark);

        for (const juce::String family : { "zxn", "classic" })
        {
            SCOPED_TRACE (family + (dark ? " dark" : " standard"));
            auto pedal = family == "zxn" ? EmulatedPedal::g3n() : EmulatedPedal::ms50g();
            ASSERT_NE (pedal, nullptr);
            EffectsScene scene (*pedal);

            // Every category's palette side by side in one picture.
            std::vector<juce::Image> pages;
            for (const auto& group : pedal->factory()->getGroups())
            {
                // A combo box uses id 0 for "nothing selected", so this group could not be chosen
                // in the box.
                if (group->id == 0)
                    continue;
                // The synchronous notification runs the box's listeners before the call returns;
                // the pump then leaves time for the layout.
                scene.list.getCategoryBox().setSelectedId (group->id, juce::sendNotificationSync);
                kz::test::pump (50);
                auto* palette = scene.list.getPalette();
                ASSERT_NE (palette, nullptr);

                for (int i = 0; i < palette->getNumTiles(); ++i)
                {
                    const auto& effect = palette->getTile (i)->getEffectInfo();
                    ASSERT_NE (effect, nullptr);
                    const auto& picture = palette->getTile (i)->getPicture();
                    EXPECT_EQ (picture.getHeight(), 96) << effect->getName();
                    // 128 pixels for each slot, so a two-slot effect has a picture 256 wide and
                    // still 96 high.
                    EXPECT_EQ (picture.getWidth(), 128 * effect->getSlots()) << effect->getName();
                }
                pages.push_back (scene.list.createComponentSnapshot (scene.list.getLocalBounds()));
            }

            ASSERT_FALSE (pages.empty());
            // The first page sets the size of all cells: page i is drawn at i times its width. The
            // image starts out cleared, so nothing undefined shows through.
            juce::Image sheet (juce::Image::ARGB, pages[0].getWidth() * (int)pages.size(), pages[0].getHeight(), true);
            {
                // The inner scope destroys the Graphics before the sheet is saved, so that all
                // drawing has reached the image.
                juce::Graphics g (sheet);
                for (size_t i = 0; i < pages.size(); ++i)
                    g.drawImageAt (pages[i], (int)i * pages[0].getWidth(), 0);
            }
            EXPECT_TRUE (kz::test::saveSnapshot (sheet, "effects-palettes-" + family + (dark ? "-dark" : "-standard"))
                             .existsAsFile());
        }
    }

    ZxNEffectFactory::setEffectCompMaker (nullptr);
    zoom::ZoomEffectFactory::setEffectCompMaker (nullptr);
}
