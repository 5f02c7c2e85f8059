/*
 * Tests a single effect block outside any chain or palette: when its shared pictures exist, when
 * it counts as off, what it warns about and how it lays itself out. Each test makes an effect with
 * makeEffect(), wraps it in a block and reads the results after changing a mode or size. The
 * layout mode divides the block's area, while the editing mode decides whether it has an overlay
 * and a mark. Living blocks are counted across the whole process, so a block that outlives its
 * test would upset the picture test.
 */
#include "EffectBlocksSupport.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimEffectOverlay.h"

#include <gtest/gtest.h>

using namespace editors_test;

TEST (EffectBlock, SharedPicturesLiveFromTheFirstBlockToTheLast)
{
    StandardTheme t;
    ASSERT_EQ (PlimEffectComp::getNumLivingBlocks(), 0);
    EXPECT_FALSE (PlimEffectComp::areSharedImagesLoaded());

    {
        auto first = std::make_unique<PlimEffectComp> (makeEffect (0x10, "Comp"));
        EXPECT_TRUE (PlimEffectComp::areSharedImagesLoaded());
        auto second = std::make_unique<PlimEffectComp> (makeEffect (0x11, "Drive"));
        // The count falls from 2 to 1 here and reaches 0 at the closing brace, which is when the
        // pictures may go.
        first.reset();
        EXPECT_TRUE (PlimEffectComp::areSharedImagesLoaded()) << "one block still lives";
    }

    EXPECT_EQ (PlimEffectComp::getNumLivingBlocks(), 0);
    EXPECT_FALSE (PlimEffectComp::areSharedImagesLoaded());

    PlimEffectComp again (makeEffect (0x12, "Delay"));
    EXPECT_TRUE (PlimEffectComp::areSharedImagesLoaded()) << "the next block loads them again";
}

TEST (EffectBlock, OffStateFollowsTheDeviceStateTheAlwaysOnFlagAndTheOnValue)
{
    struct Case
    {
        const char* what;
        int id, on;
        bool deviceSwitched, deviceOn;
        bool off;
    };

    // Once the device has switched the effect, the device's state wins over the on value: on = 0
    // with the device on is not off, and on = 1 with the device off is. An effect with id 0 is not
    // off even though its on value is 0.
    for (const auto& c :
         { Case{ "on", 0x10, 1, false, false, false }, Case{ "off", 0x10, 0, false, false, true },
           Case{ "empty position", 0, 0, false, false, false }, Case{ "device state on", 0x10, 0, true, true, false },
           Case{ "device state off", 0x10, 1, true, false, true } })
    {
        auto effect = makeEffect (c.id, "Fx", 1, c.on);
        effect->setDeviceSwitched (c.deviceSwitched);
        effect->setDeviceOn (c.deviceOn);
        PlimEffectComp block (effect);
        EXPECT_EQ (block.isEffectOff(), c.off) << c.what;
    }

    // A block without an effect object counts as off, unlike the empty position above, which has
    // an effect with id 0.
    PlimEffectComp none (nullptr);
    EXPECT_TRUE (none.isEffectOff());
}

TEST (EffectBlock, WarningTextsOfAnEffectThatIsNotLoaded)
{
    struct Case
    {
        bool overLimit, installed;
        const char* title;
        const char* hint;
    };

    // The two conditions are independent. When both hold, the texts are joined with the limit
    // first and no separator between them.
    for (const auto& c :
         { Case{ false, true, "", "" }, Case{ true, true, "PROCESSING LIMIT!", "Change or remove the effect" },
           Case{ false, false, "EFFECT NOT LOADED!", "Change or load the effect" },
           Case{ true, false, "PROCESSING LIMIT!EFFECT NOT LOADED!",
                 "Change or remove the effectChange or load the effect" } })
    {
        auto prototype = makeEffect (0x10, "Comp");
        // The installed flag is set on the prototype and has to reach the copy through clone(),
        // while the slot flag is set on the copy itself.
        prototype->setInstalled (c.installed);
        auto copy = prototype->clone();
        copy->setSlotFlag (c.overLimit);
        PlimEffectComp block (copy);
        EXPECT_EQ (block.isEffectLoaded(), ! c.overLimit && c.installed);
        EXPECT_EQ (block.getWarningTitle(), c.title);
        EXPECT_EQ (block.getWarningHint(), c.hint);
    }
}

TEST (EffectBlock, LayoutModesPlaceThePicture)
{
    StandardTheme t;
    PlimEffectComp block (makeEffect (0x10, "Comp", 2));
    block.setSize (200, 100);

    // A margin of 8 on each side leaves 200 - 16 = 184 by 100 - 16 = 84. With the name shown, the
    // picture keeps its position and width but gives up 84 - 55 = 29 pixels of height.
    EXPECT_EQ (block.getContentArea(), juce::Rectangle<int> (8, 8, 184, 84));
    block.setLayoutMode (PlimEffectComp::pictureAndName);
    EXPECT_EQ (block.getContentArea(), juce::Rectangle<int> (8, 8, 184, 55));
    block.setLayoutMode (PlimEffectComp::nameOnly);
    EXPECT_TRUE (block.getContentArea().isEmpty());

    int minimum = 0, maximum = 0, preferred = 0;
    // The sizes come back through the last three arguments. Two slots of 60 make 120, and equal
    // minimum and maximum keep the block from stretching. With the flag set, the slot count no
    // longer matters and 60 is preferred.
    EXPECT_TRUE (block.getLayoutSizes (60, false, minimum, maximum, preferred));
    EXPECT_EQ (preferred, 120) << "two slots wide";
    EXPECT_EQ (minimum, 120);
    EXPECT_EQ (maximum, 120);
    EXPECT_TRUE (block.getLayoutSizes (60, true, minimum, maximum, preferred));
    EXPECT_EQ (preferred, 60);
}

TEST (EffectBlock, TheOverlayLivesExactlyWhileTheBlockIsInTheChainOrOnThePalette)
{
    StandardTheme t;
    PlimEffectComp block (makeEffect (0x10, "Comp"));
    block.setSize (100, 100);
    EXPECT_EQ (block.getOverlay(), nullptr);

    block.setEditingMode (PlimEffectComp::chainMode);
    // This pointer is good only until plainMode removes the overlay; after that the test asks the
    // block again instead of using it.
    auto* overlay = block.getOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), block.getLocalBounds());
    EXPECT_EQ (overlay->getTooltip(), "Comp effect");

    block.setEditingMode (PlimEffectComp::paletteMode);
    EXPECT_EQ (block.getOverlay(), overlay) << "switching between chain and palette keeps it";
    block.setSize (120, 90);
    EXPECT_EQ (overlay->getBounds(), block.getLocalBounds());

    block.setEditingMode (PlimEffectComp::plainMode);
    EXPECT_EQ (block.getOverlay(), nullptr);
}

TEST (EffectBlock, TheOnOffMarkOfAChainBlockIsWhereAClickSwitchesTheEffect)
{
    StandardTheme t;
    PlimEffectComp block (makeEffect (0x10, "Comp"));
    block.setSize (100, 100);
    block.setLayoutMode (PlimEffectComp::pictureAndName);
    block.setEditingMode (PlimEffectComp::chainMode);
    // Painting is what sets the mark area, so the snapshot is needed although its image is
    // dropped. The 16-pixel mark grows by 8 sideways and 4 up and down: 42 - 8 = 34, 59 - 4 = 55,
    // 16 + 16 = 32 and 16 + 8 = 24.
    block.createComponentSnapshot (block.getLocalBounds());

    // m = 8, s = (12 x 8 - 12) / 5 = 16; x = 8 + 84 / 2 - 8 = 42; y = 8 + 55 - 4 = 59.
    EXPECT_EQ (block.getMarkArea(), juce::Rectangle<int> (34, 55, 32, 24));

    block.setEditingMode (PlimEffectComp::paletteMode);
    block.createComponentSnapshot (block.getLocalBounds());
    EXPECT_TRUE (block.getMarkArea().isEmpty()) << "palette tiles have no mark";
}

TEST (EffectOverlay, FavouriteStarFollowsTheRankAndSwitchesItsTooltip)
{
    StandardTheme t;
    auto effect = makeEffect (0x10, "Comp");
    PlimEffectComp block (effect);
    block.setSize (100, 100);
    block.setEditingMode (PlimEffectComp::paletteMode);
    auto& star = block.getOverlay()->getFavouriteButton();
    EXPECT_FALSE (star.isFavourite());
    EXPECT_EQ (star.getTooltip(), "Mark as favorite (will be moved on top of the list)");
    EXPECT_TRUE (star.isVisible());

    // The rank is changed on the effect, and refreshOverlay() then brings the star and its tooltip
    // in line with it. A rank of 3 shows that the star does not depend on the rank being exactly
    // 1.
    effect->setRank (3);
    block.refreshOverlay();
    EXPECT_TRUE (star.isFavourite());
    EXPECT_EQ (star.getTooltip(), "Remove from favorites");

    // The star reference stays valid because going from palette to chain keeps the same overlay.
    block.setEditingMode (PlimEffectComp::chainMode);
    block.refreshOverlay();
    EXPECT_FALSE (star.isVisible()) << "chain blocks have no star";
}

TEST (EffectBlock, APaletteTileShowsADspLineOnlyForAnEffectWithAFigure)
{
    StandardTheme t;

    auto titleArea = [] (double dsp)
    {
        auto effect = makeEffect (0x10, "Comp");
        effect->setDsp (dsp);
        PlimEffectComp tile (effect);
        tile.setLayoutMode (PlimEffectComp::pictureAndName);
        tile.setEditingMode (PlimEffectComp::paletteMode);
        tile.setSize (150, 150);
        // Starts as a strip of no height at the picture's lower edge and is stretched down to 150,
        // so only the title is compared. The tile needs its size and layout mode before this, as
        // both decide where the picture ends.
        const auto area = juce::Rectangle<int> (0, tile.getContentArea().getBottom(), 150, 0).withBottom (150);
        return tile.createComponentSnapshot (area);
    };

    const auto withoutFigure = titleArea (0.0), withFigure = titleArea (12.0);
    int differing = 0;
    for (int y = 0; y < withFigure.getHeight(); ++y)
        for (int x = 0; x < withFigure.getWidth(); ++x)
            differing += withFigure.getPixelAt (x, y) != withoutFigure.getPixelAt (x, y) ? 1 : 0;

    // The figure's line and the name's other place make the two titles differ; two tiles without a
    // figure draw the same.
    EXPECT_GT (differing, 50);
    // Drawing the same tile twice must give equal pixels, otherwise the difference counted above
    // would prove nothing about the figure. ASSERT stops at the first mismatch instead of
    // reporting each pixel.
    const auto again = titleArea (0.0);
    for (int y = 0; y < again.getHeight(); ++y)
        for (int x = 0; x < again.getWidth(); ++x)
            ASSERT_EQ (again.getPixelAt (x, y), withoutFigure.getPixelAt (x, y));
}
