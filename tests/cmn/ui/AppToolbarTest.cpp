/*
 * Lays out toolbars of fixed-size boxes at chosen sizes and checks where the items land, which are
 * hidden and what is painted. A new size, an added item or a changed hidden state makes the bar
 * lay itself out: spacers give way first, then the tail of the row is hidden and the overflow
 * button shown. MissingItemsComponent borrows that tail while it exists and hands it back when
 * destroyed, unless the bar has gone first. The bar owns its items, so the tests keep plain
 * pointers. The expected pixels rest on a bar thickness of 32.
 */
#include "Canvas.h"
#include "PeerInput.h"
#include "cmn/ui/AppToolbar.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using cmn::AppToolbar;
using kz::test::ScopedTheme;

/** A fixed-size item that counts its look-and-feel changes. */
struct Box : juce::Component
{
    Box (int w, int h) { setSize (w, h); }
    void lookAndFeelChanged() override { ++themeChanges; }
    int themeChanges = 0;
};

/** A toolbar that counts its layouts. */
struct CountingToolbar : AppToolbar
{
    // The base class does its layout in resized(), so counting the calls counts the layouts; the
    // call must be passed on or no item would be placed.
    void resized() override
    {
        ++layouts;
        AppToolbar::resized();
    }
    int layouts = 0;
};

struct Toolbars : ::testing::Test
{
    ScopedTheme theme;

    /** Five 40-pixel buttons around a stretchable spacer (minimum 10) and a half-thickness space:
        a b | stretch | c | flex | d e */
    struct Row
    {
        AppToolbar bar;
        Box *a, *b, *c, *d, *e;
        AppToolbar::Spacer *stretch, *flex;

        Row()
        {
            a = add (40);
            b = add (40);
            stretch = bar.addSpacer (10);
            c = add (40);
            flex = bar.addFlexibleSpace();
            d = add (40);
            e = add (40);
        }

        Box* add (int w) { return static_cast<Box*> (bar.addItem (new Box (w, 20))); }
    };
};

TEST_F (Toolbars, StartsAsASquareOfTheBarThickness)
{
    // The pixel values in these tests depend on this unit, so a theme of another size stops the
    // test here.
    ASSERT_EQ (theme.get().fontHeightUnit, 18);
    AppToolbar bar;
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 0, 32, 32));
    EXPECT_TRUE (bar.isOpaque());
    EXPECT_FALSE (bar.getOverflowButton().isVisible());
    EXPECT_EQ (bar.getOverflowButton().getTooltip(), "More...");

    // Rounding first would give 32 x 2 = 64, whereas 63.2 rounds to 63.
    AppToolbar twice (2.0f);
    EXPECT_EQ (twice.getWidth(), 63) << "the scale applies before the final rounding: 31.6 x 2";
}

TEST_F (Toolbars, NullComponentsAreRefused)
{
    AppToolbar bar;
    EXPECT_EQ (bar.addComponent (nullptr, 50, "tip"), nullptr);
    EXPECT_EQ (bar.addItem (nullptr, "tip"), nullptr);
    EXPECT_EQ (bar.getNumItems(), 0);
    bar.setItemHidden (nullptr, true); // ignored
}

TEST_F (Toolbars, BuildersSizeTheirItems)
{
    AppToolbar bar;
    bar.setSize (600, 32);

    auto* combo = new juce::ComboBox();
    EXPECT_EQ (bar.addComponent (combo, 120, "Device"), combo);
    EXPECT_EQ (combo->getWidth(), 120);
    EXPECT_EQ (combo->getHeight(), 31) << "1.7 x 18 = 30.6";
    EXPECT_EQ (combo->getTooltip(), "Device");
    EXPECT_FALSE (combo->getWantsKeyboardFocus());

    auto* text = bar.addTextButton ("Store the patch", "Store");
    // The text width is rounded up before it is multiplied by 1.5, so the order matters: 30.2
    // becomes 31 and then 46.5, not 45.3.
    const auto textWidth = std::ceil (theme.get().baseFont.getStringWidthFloat ("Store"));
    EXPECT_EQ (text->getWidth(), juce::roundToInt (1.5 * textWidth));
    EXPECT_EQ (text->getTooltip(), "Store the patch");

    auto* icon = bar.addIconButton ("Open", 31, 0.2f);
    EXPECT_EQ (icon->getWidth(), 31);
    EXPECT_EQ (icon->getHeight(), 31);

    auto* blank = bar.addInactiveIcon();
    EXPECT_FALSE (blank->isEnabled());
    EXPECT_TRUE (blank->getTooltip().isEmpty());
    EXPECT_EQ (bar.getNumItems(), 4);
}

TEST_F (Toolbars, AStretchableSpacerPushesTheSecondGroupToTheFarEndAndShrinksFirst)
{
    Row row;

    // Roomy: 5 x 40 + 16 (half thickness) = 216 fixed, the spacer takes the rest.
    row.bar.setSize (500, 32);
    EXPECT_EQ (row.e->getRight(), 500);
    EXPECT_EQ (row.d->getX(), 420);
    EXPECT_EQ (row.flex->getWidth(), 16);
    EXPECT_EQ (row.stretch->getWidth(), 500 - 216);
    EXPECT_EQ (row.c->getX(), 80 + 284);
    EXPECT_FALSE (row.bar.getOverflowButton().isVisible());

    // Tighter: the stretchable spacer gives up its room first, down to its minimum of 10.
    row.bar.setSize (226, 32);
    // 216 + 10 = 226 is the narrowest bar at which the half-thickness space keeps its 16 pixels.
    EXPECT_EQ (row.stretch->getWidth(), 10);
    EXPECT_EQ (row.flex->getWidth(), 16);
    EXPECT_EQ (row.e->getRight(), 226);

    // Then the half-thickness space shrinks, down to 4 pixels, before anything overflows.
    row.bar.setSize (220, 32);
    EXPECT_EQ (row.stretch->getWidth(), 10);
    // 220 less 200 for the buttons and 10 for the stretchable spacer leaves 10. Below a length of
    // 214 this space would need less than its 4 pixels, and overflow starts.
    EXPECT_EQ (row.flex->getWidth(), 10);
    EXPECT_EQ (row.e->getRight(), 220);
    EXPECT_FALSE (row.bar.getOverflowButton().isVisible());

    // Items are centred across the strip.
    EXPECT_EQ (row.a->getY(), 6);
    // A spacer spans the full thickness, where a 20-high box gets (32 - 20) / 2 = 6 pixels above
    // it.
    EXPECT_EQ (row.stretch->getHeight(), 32);
}

TEST_F (Toolbars, OverflowHidesAnItemAndEveryLaterOneAndReservesTheButton)
{
    Row row;
    row.bar.setSize (180, 32); // needs 5 x 40 + 10 + 4 = 214

    auto& more = row.bar.getOverflowButton();
    ASSERT_TRUE (more.isVisible());
    // 0.7 x 32 = 22.4: a 22-pixel square centred 4 pixels from the end.
    EXPECT_EQ (more.getBounds(), juce::Rectangle<int> (180 - 11 - 4 - 11, 5, 22, 22));

    // Usable length 154 - 4 = 150: a, b, the spacer (10) and c fit (130); the flexible space
    // would end at 134, d at 174.
    EXPECT_TRUE (row.a->isVisible());
    EXPECT_TRUE (row.c->isVisible());
    EXPECT_TRUE (row.flex->isVisible());
    EXPECT_FALSE (row.d->isVisible());
    EXPECT_FALSE (row.e->isVisible());

    // A later item that would fit by itself stays hidden once one before it did not fit.
    Row narrow;
    // Changed before the bar is resized, so that the layout sees the new width. The button and its
    // gaps take 26 + 4 of the 120 pixels; a, b and the 10-pixel spacer fill the remaining 90, and
    // c would end at 130.
    narrow.e->setSize (1, 20);
    narrow.bar.setSize (120, 32);
    EXPECT_FALSE (narrow.c->isVisible());
    EXPECT_FALSE (narrow.d->isVisible());
    EXPECT_FALSE (narrow.e->isVisible());
}

TEST_F (Toolbars, HiddenItemsLeaveTheLayoutAndComeBackInPlace)
{
    CountingToolbar bar;
    bar.setSize (300, 32);
    auto* a = bar.addItem (new Box (40, 20));
    auto* b = bar.addItem (new Box (50, 20));
    auto* c = bar.addItem (new Box (60, 20));

    bar.setItemHidden (b, true);
    EXPECT_TRUE (bar.isItemHidden (b));
    EXPECT_FALSE (b->isVisible());
    EXPECT_EQ (c->getX(), 40);

    const int layouts = bar.layouts;
    bar.setItemHidden (b, true);
    bar.setItemHidden (a, false);
    EXPECT_EQ (bar.layouts, layouts) << "no change, no layout";

    bar.setItemHidden (b, false);
    EXPECT_EQ (bar.layouts, layouts + 1);
    EXPECT_TRUE (b->isVisible());
    EXPECT_EQ (b->getX(), 40);
    EXPECT_EQ (c->getX(), 90);

    // A spacer only switches its separator bar, without a layout.
    auto* spacer = bar.addFlexibleSpace();
    // Taken after addFlexibleSpace(), so that a layout caused by adding the spacer is not counted.
    const int before = bar.layouts;
    bar.setItemHidden (spacer, false);
    // For a spacer, not hidden means that the separator is drawn; isItemHidden() goes on answering
    // false for it.
    EXPECT_TRUE (spacer->drawBar);
    bar.setItemHidden (spacer, true);
    EXPECT_FALSE (spacer->drawBar);
    EXPECT_EQ (bar.layouts, before);
    EXPECT_FALSE (bar.isItemHidden (spacer));
}

TEST_F (Toolbars, ASpacerWithABarKeepsItsFullSize)
{
    AppToolbar bar;
    auto* bared = bar.addFlexibleSpace();
    // drawBar is a plain field and starts no layout, so it is set before setSize(), whose layout
    // has to respect it.
    bared->drawBar = true;
    auto* plain = bar.addFlexibleSpace();
    bar.addItem (new Box (40, 20));
    bar.setSize (50, 32); // 16 + 16 + 40 = 72 wanted

    EXPECT_EQ (bared->getWidth(), 16);
    // The spacer without a bar drops to its floor of 4, yet 16 + 4 + 40 = 60 still exceeds 50;
    // even then the barred one gives up nothing.
    EXPECT_EQ (plain->getWidth(), 4);
}

TEST_F (Toolbars, EdgeCasesOfTheLayout)
{
    AppToolbar bar;
    auto* tall = bar.addItem (new Box (40, 50));
    // The bar would place its first item at x = 0, so this position tells an untouched item from
    // one laid out again.
    tall->setBounds (7, 9, 40, 50);

    bar.setSize (0, 32);
    EXPECT_EQ (tall->getBounds(), juce::Rectangle<int> (7, 9, 40, 50)) << "a toolbar without room touches nothing";

    bar.setSize (200, 32);
    // Centring would give (32 - 50) / 2 = -9; the position is held at 0 and the item hangs out
    // below instead.
    EXPECT_EQ (tall->getBounds(), juce::Rectangle<int> (0, 0, 40, 50)) << "never above the top";

    // An item of no width takes no part.
    auto* empty = bar.addItem (new Box (0, 20));
    EXPECT_FALSE (empty->isVisible());

    // A vertical toolbar stacks items and centres them across.
    AppToolbar column;
    // Set before setSize() so that the layout already runs downwards. The spacer then gets 200 -
    // 30 - 40 = 130 pixels of height.
    column.vertical = true;
    column.setSize (32, 200);
    auto* first = column.addItem (new Box (20, 30));
    auto* spacer = column.addSpacer (5);
    auto* last = column.addItem (new Box (20, 40));
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (6, 0, 20, 30));
    EXPECT_EQ (spacer->getBounds(), juce::Rectangle<int> (0, 30, 32, 130));
    EXPECT_EQ (last->getBounds(), juce::Rectangle<int> (6, 160, 20, 40));

    column.setSize (32, 60);
    auto& more = column.getOverflowButton();
    ASSERT_TRUE (more.isVisible());
    EXPECT_EQ (more.getBounds(), juce::Rectangle<int> (5, 60 - 11 - 4 - 11, 22, 22));
    EXPECT_FALSE (last->isVisible());
}

TEST_F (Toolbars, ThePopupTakesExactlyTheOverflowedItemsAndGivesThemBack)
{
    Row row;
    auto* hidden = row.add (40);
    row.bar.setItemHidden (hidden, true);
    row.bar.setSize (180, 32);
    ASSERT_FALSE (row.d->isVisible());

    {
        // Construction moves the overflowed items into the popup. Leaving this scope destroys it
        // and moves them back, so the checks after the block see the bar's own layout again.
        AppToolbar::MissingItemsComponent popup (row.bar, 32);
        ASSERT_EQ (popup.getNumChildComponents(), 2) << "not the spacers, not the item hidden by the owner";
        EXPECT_EQ (popup.getChildComponent (0), row.d);
        EXPECT_EQ (popup.getChildComponent (1), row.e);
        EXPECT_TRUE (row.d->isVisible());
        // A margin of 8 surrounds a row of 32: y is 8 + (32 - 20) / 2 = 14, the popup's width 8 +
        // 40 + 40 + 8 = 96 and its height 8 + 32 + 8 = 48.
        EXPECT_EQ (row.d->getBounds(), juce::Rectangle<int> (8, 14, 40, 20));
        EXPECT_EQ (row.e->getBounds(), juce::Rectangle<int> (48, 14, 40, 20));
        EXPECT_EQ (popup.getBounds().getWidth(), 96);
        EXPECT_EQ (popup.getBounds().getHeight(), 48);

        int w = 0, h = 0;
        popup.getIdealSize (w, h);
        EXPECT_EQ (w, 96);
        EXPECT_EQ (h, 48);

        // A theme switch reaches the borrowed items too.
        const int changes = row.d->themeChanges;
        row.bar.lookAndFeelChanged();
        EXPECT_GT (row.d->themeChanges, changes);
    }

    EXPECT_EQ (row.d->getParentComponent(), &row.bar);
    EXPECT_EQ (row.e->getParentComponent(), &row.bar);
    EXPECT_FALSE (row.d->isVisible()) << "the layout hides again what does not fit";
    EXPECT_FALSE (row.e->isVisible());

    // With room the items come back into the row.
    row.bar.setSize (400, 32);
    EXPECT_TRUE (row.e->isVisible());
    EXPECT_EQ (row.e->getRight(), 400);
}

TEST_F (Toolbars, WideItemsInThePopupTakeARowEach)
{
    AppToolbar bar;
    bar.setSize (60, 32); // room for the first item only
    bar.addItem (new Box (30, 20));
    auto* wide = bar.addItem (new Box (450, 20));
    auto* small = bar.addItem (new Box (30, 20));
    auto* wider = bar.addItem (new Box (420, 20));

    AppToolbar::MissingItemsComponent popup (bar, 32);
    ASSERT_EQ (popup.getNumChildComponents(), 3);
    EXPECT_EQ (wide->getPosition(), juce::Point<int> (8, 14)) << "a row never breaks at its start";
    // Tops step by the row height of 32: 14, 46, 78. Neither 450 + 30 nor 30 + 420 shares a row,
    // so the three items make three rows.
    EXPECT_EQ (small->getPosition(), juce::Point<int> (8, 46));
    EXPECT_EQ (wider->getPosition(), juce::Point<int> (8, 78));
    EXPECT_EQ (popup.getWidth(), 8 + 450 + 8);
    EXPECT_EQ (popup.getHeight(), 72 + 32 + 8);
}

TEST_F (Toolbars, TheOverflowButtonOpensThePopupAndClosingItReturnsTheItems)
{
    kz::test::TestWindow window (400, 100);
    Row row;
    window.addAndMakeVisible (row.bar);
    row.bar.setSize (180, 32);
    ASSERT_TRUE (row.bar.getOverflowButton().isVisible());

    row.bar.getOverflowButton().triggerClick();
    // triggerClick() is delivered through the message loop, so the popup does not exist yet when
    // it returns.
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return dynamic_cast<AppToolbar::MissingItemsComponent*> (row.d->getParentComponent()) != nullptr; }));
    EXPECT_TRUE (row.d->isShowing());
    EXPECT_EQ (row.e->getParentComponent(), row.d->getParentComponent());
    EXPECT_EQ (row.c->getParentComponent(), &row.bar);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissing finishes on the message loop too; the items are back once the popup's component
    // has been destroyed.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return row.d->getParentComponent() == &row.bar; }));
    EXPECT_EQ (row.e->getParentComponent(), &row.bar);
    EXPECT_FALSE (row.d->isVisible());
}

TEST_F (Toolbars, DeletingTheToolbarWhileItsPopupIsOpenDeletesTheItems)
{
    auto bar = std::make_unique<AppToolbar>();
    bar->setSize (60, 32);
    bar->addItem (new Box (30, 20));
    // A SafePointer becomes null when its component is deleted, which shows below that the bar
    // deletes even an item that sits in the popup.
    juce::Component::SafePointer<juce::Component> late (bar->addItem (new Box (40, 20)));

    auto popup = std::make_unique<AppToolbar::MissingItemsComponent> (*bar, 32);
    ASSERT_EQ (popup->getNumChildComponents(), 1);
    // The bar goes first here, the reverse of the usual order, so the popup must not reach for it
    // afterwards. A deleted component leaves its parent by itself, which empties the popup.
    bar.reset();
    EXPECT_EQ (late, nullptr);
    EXPECT_EQ (popup->getNumChildComponents(), 0);
    popup.reset(); // nothing to hand back
}

TEST_F (Toolbars, PaintsItsPanelBordersAndSeparators)
{
    AppToolbar bar;
    bar.border = juce::BorderSize<int> (0, 2, 1, 0); // left 2, bottom 1
    auto* separator = bar.addFlexibleSpace();
    separator->drawBar = true;
    bar.setSize (100, 32);

    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    const auto& lf = theme.get();
    EXPECT_EQ (image.getPixelAt (0, 10), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (1, 10), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (50, 31), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (50, 10), lf.panelColour);
    EXPECT_EQ (image.getPixelAt (99, 10), lf.panelColour) << "no right border";

    // The separator: the middle fifth of a 16-pixel spacer, from 10 to 90 per cent of the height.
    EXPECT_EQ (image.getPixelAt (7, 16), lf.outlineColour);
    EXPECT_EQ (image.getPixelAt (4, 16), lf.panelColour);
    EXPECT_EQ (image.getPixelAt (7, 1), lf.panelColour);
}
} // namespace
