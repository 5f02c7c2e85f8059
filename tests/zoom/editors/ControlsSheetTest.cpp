/*
 * Lays out the parameter controls in their various states on one panel, draws it in both themes
 * and checks chosen pixels, texts and knob frames. The sheet builds its controls in a fixed order
 * and the checks pick them by index, so the order of building is part of the test. The panel goes
 * on the desktop because the open list's menu has to appear as a window that can be found and
 * saved. Further tests draw single switches into images and compare pixels.
 */
#include "EditorsTestSupport.h"
#include "support/TestSupport.h"
#include "zoom/editors/PlimBaseEditor.h"
#include "zoom/editors/PlimParamNumControl.h"
#include "zoom/editors/PlimParamSwitchControls.h"
#include "zoom/editors/PlimTempoSliderLabel.h"

#include <gtest/gtest.h>

using namespace editors_test;

namespace
{
/** A knob whose value box draws tempo notes, as the numeric editor makes it for tempo parameters. */
struct TempoKnob : PlimParamNumControl
{
    // The number of codes goes into the first tempo value, so the label's note codes line up with
    // the top of the range that ends at 2019.
    juce::Label* createValueLabel() override
    {
        const auto codes = PlimTempoSliderLabel::getCodesForTempoKind (2);
        return new PlimTempoSliderLabel (PlimTempoSliderLabel::getFirstTempoValue (2019, 1.0, 1.0, codes.size()),
                                         codes);
    }
};

// Gives a knob its style, value box, range and value, in that order: the range goes in before the
// value so that the value meets the range it belongs to. No notification is sent, as nothing
// listens.
void setUpKnob (PlimParamNumControl& knob, double minimum, double maximum, double step, double value)
{
    knob.setSliderStyle (7);
    knob.setTextBoxStyle (2, false, PlimLayout::rnd ((float)PlimLayout::letterWidth() * 3.33f),
                          PlimLayout::rnd ((float)PlimLayout::fontHeight() * 1.7f));
    knob.setRange (minimum, maximum, step);
    knob.setValue (value, PlimParamNumControl::noNotification);
}

/** Every control of the parameter panels in its states, on an editor panel. */
struct Sheet : PlimBaseEditor
{
    Sheet()
        : PlimBaseEditor (nullptr, nullptr)
    {
        const double values[] = { 0, 50, 100 };

        // Knobs 0 to 2 get the flat look and 3 to 5 the strip look, each at the start, middle and
        // end of the range.
        for (int look = 0; look < 2; ++look)
            for (int i = 0; i < 3; ++i)
            {
                auto* k = knobs.add (new PlimParamNumControl());
                k->flatLook = look == 0;
                setUpKnob (*k, 0, 100, 1, values[i]);
                addAndMakeVisible (k);
            }

        // Knob 6 holds 0 and has to show "1", the lowest value counted from one.
        auto* oneBased = knobs.add (new PlimParamNumControl());
        oneBased->oneBasedDisplay = true;
        setUpKnob (*oneBased, 0, 15, 1, 0);
        addAndMakeVisible (oneBased);

        auto* fine = knobs.add (new PlimParamNumControl());
        setUpKnob (*fine, 0, 10, 0.5, 2.5);
        addAndMakeVisible (fine);

        // Minimum and maximum are equal here, so the value has no span to be a fraction of, and
        // the knob must still draw.
        auto* empty = knobs.add (new PlimParamNumControl());
        setUpKnob (*empty, 0, 0, 1, 0);
        addAndMakeVisible (empty);

        auto* disabled = knobs.add (new PlimParamNumControl());
        disabled->flatLook = true;
        setUpKnob (*disabled, 0, 100, 1, 30);
        disabled->setEnabled (false);
        addAndMakeVisible (disabled);

        // Knobs 10 to 15. The test reads the note name from knob 11, which is the one set to 2011.
        for (int v : { 2010, 2011, 2013, 2016, 2019, 2020 })
        {
            auto* t = knobs.add (new TempoKnob());
            // The call has to come from here: while the base class is being constructed, a virtual
            // call does not reach TempoKnob's createValueLabel.
            t->setSliderStyle (7); // recreates the value box with the tempo label
            setUpKnob (*t, 0, 2020, 1, v);
            addAndMakeVisible (t);
        }

        // Eight switches, with the on state changing fastest, then the kind, then the look.
        for (int flat = 0; flat < 2; ++flat)
            for (int offOn = 0; offOn < 2; ++offOn)
                for (int on = 0; on < 2; ++on)
                {
                    auto* s = switches.add (new PlimParamBoolControl());
                    s->flatLook = flat == 1;
                    s->offOn = offOn == 1;
                    s->setToggleState (on == 1, juce::dontSendNotification);
                    addAndMakeVisible (s);
                }

        for (int look = 0; look < 2; ++look)
            for (int on = 0; on < 2; ++on)
            {
                auto* b = buttons.add (new PlimOnOffButton());
                b->switchLook = look == 1;
                b->setToggleState (on == 1, juce::dontSendNotification);
                addAndMakeVisible (b);
            }

        // Ids start at 1, so the id 2 selected next is "Stereo".
        list.addItemList ({ "Mono", "Stereo", "Ping Pong", "Tape" }, 1);
        list.setSelectedId (2, juce::dontSendNotification);
        addAndMakeVisible (list);

        // The size comes last because it triggers resized(), which places the controls that exist
        // by then.
        setSize (780, 440);
    }

    void resized() override
    {
        const int row = PlimLayout::rowHeight();
        const int knobW = 140, knobH = 2 * row;
        // Clear of the panel outline (inset 3, corner 2 x margin), so the top row does not touch it.
        const int m = 3 + 2 * PlimBaseEditor::getPanelMargin() + 6;

        // Five knobs to a row: knob 11 lands in column 11 % 5 = 1 of row 11 / 5 = 2, counted from
        // 0.
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (m + (i % 5) * (knobW + 8), m + (i / 5) * (knobH + 6), knobW, knobH);

        // Sixteen knobs fill four rows, the last with a single knob, so the switches start below
        // the fourth. A twenty-first knob would overlap them.
        const int y = m + 4 * (knobH + 6);

        for (int i = 0; i < switches.size(); ++i)
            switches[i]->setBounds (m + i * 90, y, 80, row);

        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (m + i * 70, y + row + 10, 60, row);

        // Starts past the four buttons, which are 70 apart, with a gap of 20.
        list.setBounds (m + 4 * 70 + 20, y + row + 10, 160, row);
    }

    // The arrays own the controls. The checks use indices in the order of adding, so a new knob
    // belongs at the end.
    juce::OwnedArray<PlimParamNumControl> knobs;
    juce::OwnedArray<PlimParamBoolControl> switches;
    juce::OwnedArray<PlimOnOffButton> buttons;
    PlimParamEnumControl list;
};

// Counts the pixels of opaque pure magenta or pure red. The sheet is expected to have none in
// either theme, so a single one fails the test.
int countFlagged (const juce::Image& image)
{
    int flagged = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            flagged += (p == juce::Colour (0xFFFF00FF) || p == juce::Colour (0xFFFF0000)) ? 1 : 0;
        }
    return flagged;
}
} // namespace

TEST (ControlsSheet, BothThemes)
{
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* theme : { static_cast<cmn::BaseLookAndFeel*> (&standard), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        DefaultTheme asDefault (*theme);
        const juce::String suffix = theme->isDarkScheme() ? "dark" : "standard";
        Sheet sheet;
        sheet.addToDesktop (0);
        sheet.setVisible (true);
        kz::test::pump (100);

        ASSERT_TRUE (kz::test::saveSnapshot (sheet, "controls-sheet-" + suffix).existsAsFile());
        EXPECT_EQ (countFlagged (sheet.createComponentSnapshot (sheet.getLocalBounds())), 0) << suffix;

        // The strip knobs show frames 0, 63 and 126; the tempo labels name their notes.
        EXPECT_EQ (sheet.knobs[3]->getStripFrame(), 0);
        // The strip's last frame is 126, so the value 50 of 100 gives 126 * 50 / 100 = 63.
        EXPECT_EQ (sheet.knobs[4]->getStripFrame(), 63);
        EXPECT_EQ (sheet.knobs[5]->getStripFrame(), 126);
        EXPECT_EQ (sheet.knobs[6]->getValueLabel()->getText(), "1");
        auto* tempo = dynamic_cast<PlimTempoSliderLabel*> (sheet.knobs[11]->getValueLabel());
        // A plain label here would mean that the knob had kept the value box made without its
        // override.
        ASSERT_NE (tempo, nullptr);
        EXPECT_EQ (tempo->getTempoText(), "ThirtySecond");

        // The list open: its menu is a window of its own, saved as soon as it shows (a menu of a
        // process without the keyboard focus may close by itself soon after).
        sheet.list.showPopup();
        juce::File menuFile;
        juce::Image menuImage;
        kz::test::waitUntil (
            [&]
            {
                for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                    // The menu's own window ("menu"), not the windows of its drop shadow.
                    if (auto* c = juce::Desktop::getInstance().getComponent (i);
                        c != &sheet && c->isShowing() && c->getName() == "menu")
                    {
                        // The picture is taken inside the wait itself, in the same turn that finds
                        // the menu, since the menu may be gone by the next one.
                        menuFile = kz::test::saveSnapshot (*c, "controls-list-open-" + suffix);
                        menuImage = c->createComponentSnapshot (c->getLocalBounds());
                    }
                return menuFile.existsAsFile();
            },
            2000);
        ASSERT_TRUE (menuFile.existsAsFile());

        // The background is the theme's menu colour, plain: no stripes down the first item's right end.
        const int x = menuImage.getWidth() - 4;
        // The list has four items, so the top fifth of the menu stays within the first of them;
        // the first two pixels are left out for the edge.
        for (int y = 2; y < menuImage.getHeight() / 5; ++y)
            ASSERT_EQ (menuImage.getPixelAt (x, y), theme->menuColours.menuBackgroundColour) << suffix << " y " << y;
        // The menu is closed before the sheet goes out of scope, and the pump lets it vanish
        // before the next theme's search for a window named "menu".
        sheet.list.hidePopup();
        juce::PopupMenu::dismissAllActiveMenus();
        kz::test::pump (50);
    }
}

TEST (ParamBoolControl, FlatLooksOfBothKinds)
{
    StandardTheme t;
    auto& theme = t.theme;

    struct Case
    {
        bool offOn, on;
        // An off/on switch is lit only when on. The other kind is lit in both states, so its
        // position alone tells them apart.
        bool lit;
    };

    for (const auto& c : { Case{ true, true, true }, Case{ true, false, false }, Case{ false, true, true },
                           Case{ false, false, true } })
    {
        PlimParamBoolControl s;
        s.flatLook = true;
        s.offOn = c.offOn;
        s.setToggleState (c.on, juce::dontSendNotification);
        s.setSize (60, 30);
        const auto image = s.createComponentSnapshot (s.getLocalBounds());
        // The track just inside its far end from the thumb: accent when lit, window background when not.
        const int x = c.on ? 20 : 40;
        const auto p = image.getPixelAt (x, 15);
        if (c.lit)
            EXPECT_GT (p.getBlue(), p.getRed() + 60) << c.offOn << c.on;
        else
            EXPECT_EQ (p, theme.windowBackgroundColour) << c.offOn << c.on;
    }

    // A switch no wider than high draws nothing.
    PlimParamBoolControl square;
    square.flatLook = true;
    square.setSize (30, 30);
    square.setOpaque (false);
    // The image starts fully transparent, so any drawing at all would leave a pixel with some
    // alpha.
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    {
        // The inner block ends the drawing context before the pixels are read, so whatever it drew
        // is in the image by then.
        juce::Graphics g (image);
        square.paintEntireComponent (g, false);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST (ParamBoolControl, BitmapLookShowsTheUpperHalfWhenOn)
{
    StandardTheme t;
    PlimParamBoolControl s;
    s.setSize (97, 25); // half the picture's frame size
    s.setToggleState (true, juce::dontSendNotification);
    const auto on = s.createComponentSnapshot (s.getLocalBounds());
    s.setToggleState (false, juce::dontSendNotification);
    const auto off = s.createComponentSnapshot (s.getLocalBounds());
    // Only the toggle state changes between the two pictures, so the differing pixels come from
    // it. More than 100 of the 97 * 25 = 2425 must differ, which a few stray edge pixels could not
    // reach.
    int differing = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 97; ++x)
            differing += on.getPixelAt (x, y) != off.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 100);
}
