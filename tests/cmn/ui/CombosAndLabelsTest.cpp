/*
 * Checks how the theme lays out and draws combo boxes and labels, and how an owner-draw combo
 * hands the painting of its items to a subclass. Each test creates a ScopedTheme before any
 * control, so the theme outlives the controls that use it. Geometry and fonts are read back as
 * numbers, while painting is checked by rendering to an image and sampling pixels. SwatchCombo
 * links both ways of checking: its drawItem records the arguments of a call and also paints them
 * as a colour. Tests clear that record just before the paint they want to examine.
 */
#include "Canvas.h"
#include "PeerInput.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/OwnerDrawComboBox.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::Canvas;
using kz::test::ScopedTheme;

/** Fills the item area with a colour that encodes the call: red = item id x 40, green 255 when
    highlighted, blue 255 when ticked. */
struct SwatchCombo : cmn::OwnerDrawComboBox
{
    // The red channel is cast to 8 bits, so ids stay distinct only up to 6 (240); id 7 would give
    // 280 and wrap to 24. The ids used here go up to 4.
    void drawItem (juce::Graphics& g, int itemId, juce::Rectangle<int> area, bool highlighted, bool enabled,
                   bool ticked) override
    {
        calls.push_back ({ itemId, area, highlighted, enabled, ticked });
        g.setColour (juce::Colour ((juce::uint8) (itemId * 40), (juce::uint8) (highlighted ? 255 : 0),
                                   (juce::uint8) (ticked ? 255 : 0)));
        g.fillRect (area);
    }

    struct Call
    {
        int id;
        juce::Rectangle<int> area;
        bool highlighted, enabled, ticked;
    };
    std::vector<Call> calls;
};

// The expected label starts at (1, 1), is 2 pixels lower than the box and leaves a strip on the
// right that grows with the height: its width is 103 - h for these 100-pixel boxes, so h = 24
// gives 79. The font heights fit 0.85 x h capped at 18: 20 gives 17, while 22 would give 18.7 and
// is capped.
TEST (ComboBoxes, GeometryAndFonts)
{
    ScopedTheme theme;
    auto& lf = theme.get();

    struct Case
    {
        int w, h;
        juce::Rectangle<int> labelBounds;
        float fontHeight;
    };
    const Case cases[] = {
        { 100, 24, { 1, 1, 79, 22 }, 18.0f },
        { 100, 22, { 1, 1, 81, 20 }, 18.0f },
        { 100, 20, { 1, 1, 83, 18 }, 17.0f },
    };

    for (const auto& c : cases)
    {
        cmn::AppComboBox box;
        box.setSize (c.w, c.h);
        cmn::AppLabel label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.labelBounds) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontHeight) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), c.fontHeight);
    }
}

TEST (ComboBoxes, TextBoxIsAPlainLabelOrAComboLabelThatDrawsTheSelectedItem)
{
    ScopedTheme theme;

    cmn::AppComboBox plainBox;
    // The caller owns the label returned here, hence the unique_ptr; the box is only an argument
    // and does not adopt it.
    std::unique_ptr<juce::Label> plain (theme.get().createComboBoxTextBox (plainBox));
    EXPECT_NE (dynamic_cast<cmn::AppLabel*> (plain.get()), nullptr);
    EXPECT_EQ (dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (plain.get()), nullptr);

    SwatchCombo box;
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setSize (120, 24);

    // The text box is the combo's first child, so index 0 reaches the label the theme made for
    // this box. The cast fails if a plain label was made instead.
    auto* label = dynamic_cast<cmn::OwnerDrawComboBox::ComboLabel*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->owner, &box);

    // Earlier calls are dropped so that the count below belongs to this one snapshot, which paints
    // synchronously.
    box.calls.clear();
    const auto image = label->createComponentSnapshot (label->getLocalBounds());
    ASSERT_EQ (box.calls.size(), 1u);
    EXPECT_EQ (box.calls[0].id, 2);
    EXPECT_EQ (box.calls[0].area, label->getLocalBounds());
    EXPECT_FALSE (box.calls[0].highlighted);
    // Item 2 is the selected one, yet the closed box draws it unticked, as the tick belongs to the
    // popup list. That gives red 2 x 40 = 80 with green and blue 0 in the pixel check.
    EXPECT_FALSE (box.calls[0].ticked);
    EXPECT_TRUE (box.calls[0].enabled);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour ((juce::uint8)80, 0, 0));
}

TEST (OwnerDrawComboBox, PopupItemsAreDrawnByTheBoxAndAnEmptyBoxShowsOneDisabledItem)
{
    ScopedTheme theme;

    SwatchCombo empty;
    empty.setTextWhenNoChoicesAvailable ("(no pedals)");
    auto menu = empty.buildPopupMenu();
    ASSERT_EQ (menu.getNumItems(), 1);
    juce::PopupMenu::MenuItemIterator it (menu);
    // The iterator starts before the first item, so next() has to succeed before getItem() may be
    // used.
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 1);
    EXPECT_EQ (it.getItem().text, "(no pedals)");
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_EQ (it.getItem().customComponent, nullptr);

    SwatchCombo box;
    box.setSize (140, 26);
    box.addSectionHeading ("Pedals");
    box.addItem ("MS-50G", 3);
    box.addSeparator();
    box.addItem ("G1on", 4);
    box.setItemEnabled (4, false);
    box.setSelectedId (3, juce::dontSendNotification);

    // Replaces the menu that the iterator above walks, so that iterator must not be used from here
    // on.
    menu = box.buildPopupMenu();
    std::vector<juce::String> kinds;
    // Reduces each entry to a short string, so one comparison covers order, kind, tick and
    // enablement together. Headings and separators are sorted out first because only real items
    // are expected to carry a ComboMenuItem.
    for (juce::PopupMenu::MenuItemIterator i (menu); i.next();)
    {
        const auto& item = i.getItem();
        if (item.isSectionHeader)
            kinds.push_back ("header " + item.text);
        else if (item.isSeparator)
            kinds.push_back ("separator");
        else
        {
            auto* custom = dynamic_cast<cmn::OwnerDrawComboBox::ComboMenuItem*> (item.customComponent.get());
            ASSERT_NE (custom, nullptr);
            EXPECT_EQ (custom->itemId, item.itemID);
            EXPECT_EQ (item.isEnabled, custom->itemEnabled);
            int w = 0, h = 0;
            custom->getIdealSize (w, h);
            EXPECT_EQ (w, 140);
            EXPECT_EQ (h, 26);
            kinds.push_back (juce::String (item.itemID) + (custom->ticked ? " ticked" : "") +
                             (custom->itemEnabled ? "" : " disabled"));
        }
    }
    EXPECT_EQ (kinds, (std::vector<juce::String>{ "header Pedals", "3 ticked", "separator", "4 disabled" }));
}

TEST (OwnerDrawComboBox, ShowsItsPopupAndForgetsTheHover)
{
    ScopedTheme theme;
    kz::test::TestWindow window (300, 200);
    SwatchCombo box;
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.setBounds (10, 10, 140, 24);
    window.addAndMakeVisible (box);

    kz::test::PeerInput mouse;
    mouse.move (box, { 20, 12 });
    EXPECT_TRUE (box.isHovered());

    // Opening the popup must clear the hover state by itself: no mouse move away from the box is
    // sent between the two checks.
    box.showPopup();
    EXPECT_FALSE (box.isHovered());
    juce::PopupMenu::dismissAllActiveMenus();
    kz::test::pump (20);

    // Each popup item is as large as the box and painted by the box, ticked for the selection.
    box.setSelectedId (2, juce::dontSendNotification);
    auto menu = box.buildPopupMenu();
    // The box is visible in a window and may have drawn its own label by now, which would add to
    // the two calls expected from the items.
    box.calls.clear();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto* item = it.getItem().customComponent.get();
        ASSERT_NE (item, nullptr);
        int w = 0, h = 0;
        item->getIdealSize (w, h);
        // No menu window lays these items out, so each must be given its ideal size by hand; at
        // zero size the snapshot would have nothing to paint.
        item->setSize (w, h);
        item->createComponentSnapshot (item->getLocalBounds());
    }
    ASSERT_EQ (box.calls.size(), 2u);
    EXPECT_EQ (box.calls[0].id, 1);
    EXPECT_FALSE (box.calls[0].ticked);
    EXPECT_EQ (box.calls[1].id, 2);
    EXPECT_TRUE (box.calls[1].ticked);
    // The area is in the item's own coordinates, so it starts at (0, 0) although the box sits at
    // (10, 10) in the window.
    EXPECT_EQ (box.calls[1].area, juce::Rectangle<int> (0, 0, 140, 24));
    EXPECT_FALSE (box.calls[1].highlighted);
}

//==============================================================================
TEST (Labels, FontHeightFollowsTheLabelHeight)
{
    ScopedTheme theme;

    struct Case
    {
        int height;
        float fontHeight;
    };
    // The heights fall on both sides of the cap: 20 x 0.85 = 17 and 10 x 0.85 = 8.5 scale with the
    // label, while 30 x 0.85 = 25.5 is held at 18.
    for (const auto& c : { Case{ 20, 17.0f }, Case{ 30, 18.0f }, Case{ 10, 8.5f } })
    {
        cmn::AppLabel label ("l", "Volume");
        label.setSize (100, c.height);
        EXPECT_FLOAT_EQ (theme.get().getLabelFont (label).getHeight(), c.fontHeight) << c.height;
        // The fitted height is only an answer from the theme; asking for it must leave the font
        // stored in the label alone.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 18.0f) << "the label's own font changed";
    }
}

TEST (Labels, TextOnlyHalfAlphaWhenDisabledOutlineWhileEditingOwnColoursIgnored)
{
    ScopedTheme theme;
    auto& lf = theme.get();
    kz::test::TestWindow window (200, 60);

    cmn::AppLabel label ("l", "HHHH");
    label.setBounds (0, 0, 100, 30);
    // Hot pink is set so that a theme that honoured the label's own background or outline would
    // leave visible pixels where the backdrop is expected.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::hotpink);
    label.setColour (juce::Label::outlineColourId, juce::Colours::hotpink);
    window.addAndMakeVisible (label);

    // Calls drawLabel directly rather than taking a snapshot of the label, so child components
    // such as the open editor are not in the picture. Each call starts from a fresh backdrop.
    auto draw = [&]
    {
        Canvas c (100, 30);
        juce::Graphics g (c.image);
        lf.drawLabel (g, label);
        return c;
    };

    auto enabled = draw();
    EXPECT_FALSE (enabled.painted (1, 1)) << "no background";
    EXPECT_FALSE (enabled.painted (0, 15)) << "no outline";
    // The least green pixel: the text colour where the text covers a pixel fully, halfway to
    // the backdrop's green at half alpha.
    const auto inkOf = [] (const Canvas& c)
    {
        // The backdrop has green 255, so 255 as a result means that no text was drawn. A text
        // green of 40, for example, would give about 40 when enabled and (40 + 255) / 2 = 147 at
        // half alpha.
        int leastGreen = 255;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 100; ++x)
                leastGreen = juce::jmin (leastGreen, (int)c.at (x, y).getGreen());
        return leastGreen;
    };
    EXPECT_LE (inkOf (enabled), lf.textColour.getGreen() + 2);

    label.setEnabled (false);
    auto disabled = draw();
    EXPECT_NEAR (inkOf (disabled), (lf.textColour.getGreen() + 255) / 2, 3);
    label.setEnabled (true);

    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    auto editing = draw();
    EXPECT_EQ (editing.at (0, 15), lf.outlineColour);
    EXPECT_FALSE (editing.painted (50, 15)) << "the editor draws the text";

    // Disabled while the editor is still open: the outline needs both editing and an enabled
    // label.
    label.setEnabled (false);
    auto editingDisabled = draw();
    EXPECT_FALSE (editingDisabled.painted (0, 15));
    // Passing true discards the editor's contents, so the label keeps its text for the checks that
    // follow.
    label.hideEditor (true);
    label.setEnabled (true);

    // A text colour set fully transparent (an alert's screen-reader copy of its message) hides the text.
    label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    auto hidden = draw();
    EXPECT_EQ (inkOf (hidden), 255) << "a hidden label drew its text";
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    EXPECT_LE (inkOf (draw()), lf.textColour.getGreen() + 2) << "other own colours are still ignored";
}
} // namespace
