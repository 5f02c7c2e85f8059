/*
 * Builds one component holding the toolkit's controls in many states, then renders it under both
 * themes. The gallery's constructor sets the states and ends by setting the size, which triggers
 * the layout in resized(). The test shows it on the desktop, saves a snapshot for viewing and
 * scans a second snapshot for two flag colours. Controls and list rows take their colours from the
 * default theme, so a theme has to be in place before a gallery is built and until it is gone.
 */
#include "PeerInput.h"
#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"

#include <gtest/gtest.h>

namespace
{
/** A combo box shown as if the mouse were over it. */
struct HoveredCombo : cmn::AppComboBox
{
    // Sets the inherited flag directly, which takes a subclass but needs no mouse event.
    HoveredCombo() { hover = true; }
};

struct ListModel : juce::ListBoxModel
{
    int getNumRows() override { return names.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int w, int h, bool selected) override
    {
        auto& theme = cmn::getDefaultTheme();
        theme.drawListRowBackground (g, 0, 0, w, h, selected, false);
        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        // StringArray returns an empty string for an index out of range, so a row past the end
        // would draw no text. The text is inset by 4 pixels on both sides, hence w - 8.
        g.drawText (names[row], 4, 0, w - 8, h, juce::Justification::centredLeft);
    }
    juce::StringArray names{ "A0 Clean Sweep", "A1 Warm Crunch", "A2 Big Lead" };
};

/** Every control of the toolkit in its states, one row per kind. */
struct ControlsGallery : juce::Component
{
    // States are assigned by index, and the captions in the member arrays follow the same indices:
    // entry 3 of buttons is captioned "Disabled" and is disabled here. Reordering an array means
    // changing these lines too.
    ControlsGallery()
    {
        buttons[1].setState (juce::Button::buttonOver);
        buttons[2].setState (juce::Button::buttonDown);
        buttons[3].setEnabled (false);
        buttons[4].setToggleState (true, juce::dontSendNotification);
        for (auto& b : buttons)
            addAndMakeVisible (b);

        icons[1].setState (juce::Button::buttonOver);
        icons[2].setToggleState (true, juce::dontSendNotification);
        icons[3].setEnabled (false);
        icons[4].setFramedBackgroundStyle();
        icons[5].setFramedBackgroundStyle();
        icons[5].setToggleState (true, juce::dontSendNotification);
        for (auto& b : icons)
            addAndMakeVisible (b);
        addAndMakeVisible (menuButton);

        popups[1].setState (juce::Button::buttonOver);
        popups[2].setEnabled (false);
        popups[3].setToggleState (true, juce::dontSendNotification);
        for (auto& b : popups)
            addAndMakeVisible (b);

        switches[1].setToggleState (true, juce::dontSendNotification);
        switches[2].setEnabled (false);
        switches[3].setToggleState (true, juce::dontSendNotification);
        switches[3].setEnabled (false);
        for (auto& s : switches)
            addAndMakeVisible (s);

        group.addButton ("Patches", 1);
        group.addButton ("Effects", 2).setToggleState (true, juce::dontSendNotification);
        group.addButton ("Backup", 3);
        addAndMakeVisible (group);

        // The braced list needs a single element type, so the HoveredCombo pointer has to be cast
        // to its base to share the loop.
        for (auto* c : { static_cast<cmn::AppComboBox*> (&combos[0]), static_cast<cmn::AppComboBox*> (&combos[1]),
                         static_cast<cmn::AppComboBox*> (&combos[2]), static_cast<cmn::AppComboBox*> (&hovered) })
        {
            c->addItem ("MS-50G", 1);
            c->addItem ("G1on", 2);
            c->setTextWhenNothingSelected ("Choose a pedal");
            addAndMakeVisible (*c);
        }
        // Ids can be selected only once the loop above has added the items. combos[0] is left
        // without a selection so that it shows its "Choose a pedal" text.
        combos[1].setSelectedId (2, juce::dontSendNotification);
        combos[2].setSelectedId (1, juce::dontSendNotification);
        combos[2].setEnabled (false);
        hovered.setSelectedId (1, juce::dontSendNotification);

        labels[1].setEnabled (false);
        for (auto& l : labels)
            addAndMakeVisible (l);

        editors[0].setText ("Clean Sweep");
        editors[1].setText ("Disabled");
        editors[1].setEnabled (false);
        // The placeholder colour is computed once, from the theme active during construction; a
        // later theme change would not update it.
        editors[2].setTextToShowWhenEmpty ("Search", cmn::getDefaultTheme().textColour.withAlpha (0.5f));
        for (auto& e : editors)
            addAndMakeVisible (e);

        // The model comes first because selectRow ignores rows the list does not know of yet.
        // Three rows of 24 pixels fill the list's height of 72 exactly.
        list.setModel (&model);
        list.setRowHeight (24);
        list.selectRow (1);
        addAndMakeVisible (list);

        addAndMakeVisible (groupBox);
        // Changing the size calls resized(), which places the children; without it the gallery and
        // its snapshots would have no area.
        setSize (760, 400);
    }

    // The list keeps a plain pointer to the model, so it is detached before either member is
    // destroyed.
    ~ControlsGallery() override { list.setModel (nullptr); }

    // Positions are fixed for a 760 x 400 component. The widest rows end at x = 740: the last
    // popup button starts at 290 + 3 x 115 = 635 and is 105 wide. The loop limits repeat the
    // lengths of the member arrays, so a longer array needs a higher limit here and room in its
    // row.
    void resized() override
    {
        for (int i = 0; i < 5; ++i)
            buttons[i].setBounds (10 + i * 100, 10, 90, 28);

        for (int i = 0; i < 6; ++i)
            icons[i].setBounds (10 + i * 40, 50, 32, 32);
        menuButton.setBounds (250, 54, 24, 24);

        for (int i = 0; i < 4; ++i)
            popups[i].setBounds (290 + i * 115, 52, 105, 28);

        for (int i = 0; i < 4; ++i)
            switches[i].setBounds (10 + i * 185, 94, 175, 28);

        group.setBounds (10, 134, 300, 28);

        combos[0].setBounds (10, 174, 170, 28);
        combos[1].setBounds (190, 174, 170, 28);
        combos[2].setBounds (370, 174, 170, 28);
        hovered.setBounds (550, 174, 170, 28);

        labels[0].setBounds (320, 134, 140, 28);
        labels[1].setBounds (470, 134, 140, 28);

        for (int i = 0; i < 3; ++i)
            editors[i].setBounds (10 + i * 190, 214, 180, 28);

        list.setBounds (10, 254, 250, 72);
        groupBox.setBounds (280, 254, 300, 100);
    }

    // Fills the whole area, so the snapshots show the controls on the theme's window colour
    // instead of on transparent pixels.
    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }

    cmn::AppTextButton buttons[5]{
        { "n", "Normal" }, { "h", "Hover" }, { "d", "Down" }, { "x", "Disabled" }, { "t", "Toggled" }
    };
    cmn::SvgDrawableButton icons[6]{ { 23, 0.25f, juce::DrawableButton::ImageFitted, 1.0f },
                                     { 23, 0.25f, juce::DrawableButton::ImageFitted, 1.0f },
                                     { 23, 0.25f, juce::DrawableButton::ImageFitted, 1.0f },
                                     { 23, 0.25f, juce::DrawableButton::ImageFitted, 1.0f },
                                     { 140, 0.15f, juce::DrawableButton::ImageFitted, 0.75f },
                                     { 140, 0.15f, juce::DrawableButton::ImageFitted, 0.75f } };
    cmn::ContextMenuButton menuButton;
    cmn::PopupMenuButton popups[4]{ cmn::PopupMenuButton ("Load"), cmn::PopupMenuButton ("Hover"),
                                    cmn::PopupMenuButton ("Disabled"), cmn::PopupMenuButton ("Toggled") };
    cmn::SwitchButton switches[4]{ cmn::SwitchButton ("Off"), cmn::SwitchButton ("On"),
                                   cmn::SwitchButton ("Disabled off"), cmn::SwitchButton ("Disabled on") };
    cmn::TextButtonsGroup group;
    cmn::AppComboBox combos[3];
    HoveredCombo hovered;
    cmn::AppLabel labels[2]{ { "l", "Patch volume" }, { "d", "Disabled label" } };
    cmn::AppTextEditor editors[3];
    // Declared before the list that points to it, so it is also destroyed after the list.
    ListModel model;
    cmn::AppListBox list;
    cmn::AppGroupComp groupBox{ "g", "Backup" };
};

TEST (ControlsGallery, BothThemes)
{
    for (bool dark : { false, true })
    {
        kz::test::ScopedTheme theme (dark);
        {
            // The inner scope ends the gallery's life before the theme's, so no control is left
            // using a theme that has gone.
            ControlsGallery gallery;
            // Keyboard focus can only be taken by a component that is showing on screen, so the
            // gallery gets its own window before the first editor asks for focus.
            gallery.addToDesktop (0);
            gallery.setVisible (true);
            gallery.editors[0].grabKeyboardFocus();
            kz::test::pump (100);

            const auto name = juce::String ("controls-gallery-") + (dark ? "dark" : "standard");
            // Each theme gets its own file name, "controls-gallery-standard" or
            // "controls-gallery-dark", so the second pass does not overwrite the first. A failed
            // save ends the test at once, and the gallery's destructor then takes it off the
            // desktop.
            ASSERT_TRUE (kz::test::saveSnapshot (gallery, name).existsAsFile());

            // Nothing falls back to the colours that flag a missing theme entry.
            const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds());
            int flagged = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    // Matches only exact, opaque magenta or red, so pixels blended with a
                    // neighbouring colour at an edge are not counted. A control that drew pure red
                    // on purpose would be counted too, so nothing added to the gallery may use it.
                    flagged += (p == juce::Colour (0xFFFF00FF) || p == juce::Colour (0xFFFF0000)) ? 1 : 0;
                }
            EXPECT_EQ (flagged, 0) << name;
            gallery.removeFromDesktop();
        }
    }
}
} // namespace
