/*
 * Renders a board of framework widgets, plus shapes the theme draws without a component, once in
 * the standard and once in the dark theme, saves a snapshot of each and counts warning-coloured
 * pixels. The test installs a theme as the default first and then builds the gallery, since
 * building, layout and painting all go through the default theme. The message loop has to run
 * before the snapshot so that the tree has rows. Counting works on exact colours, so a widget that
 * draws with a missing theme entry shows up as extra pixels rather than as a matter of taste.
 */
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/DrawUtils.h"
#include "cmn/ui/StandardLookAndFeel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** Paints what has no component of its own: tooltip, switch, level bar, spinners. */
struct Painted : juce::Component
{
    // Stacks the samples from top to bottom inside the 340 x 240 that the gallery gives this
    // component: the tooltip in the first 60, switches at 60 to 92 and 96 to 128, bars at 140 and
    // 156, spinners from 176 to 224. A taller sample must move the ones below it.
    void paint (juce::Graphics& g) override
    {
        auto& theme = cmn::getDefaultTheme();

        // A tooltip sized as the tooltip window sizes it.
        const juce::String tip ("Stores the edited patch in its memory");
        // The returned position is ignored: the tip is drawn at the origin and clipped to the
        // returned size, so a text that outgrows its computed bounds is visibly cut off in the
        // snapshot.
        const auto bounds = theme.getTooltipBounds (tip, {}, { 0, 0, 340, 60 });
        g.saveState();
        g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());
        theme.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
        g.restoreState();

        switchButton.setSize (160, 32);
        switchButton.setButtonText ("Bypass");
        for (bool on : { false, true })
        {
            // One button serves both states. It is never added as a child, so it paints nothing
            // itself and merely carries text, size and state to drawSwitch.
            switchButton.setToggleState (on, juce::dontSendNotification);
            g.saveState();
            g.setOrigin (0, on ? 96 : 60);
            theme.drawSwitch (g, switchButton, false, false, true, false);
            g.restoreState();
        }

        // Red pixels drawn by these bars enter the test's count, so changing them can change the
        // number expected there.
        theme.drawLevelBar (g, 0, 140, 200, 10, 0.6, false);
        theme.drawLevelBar (g, 0, 156, 200, 10, 1.0, true);

        cmn::DrawUtils::drawBusySpinner (g, { 0, 176, 48, 48 }, theme.windowBackgroundColour, 1800);
        theme.drawSpinningWaitAnimation (g, theme.textColour, 60, 176, 48, 48, 0);
    }

    juce::ToggleButton switchButton;
};

struct Item : juce::TreeViewItem
{
    // Children are created with a count of 0, which ends the recursion after one level. The tree
    // item takes ownership of what addSubItem receives, so the plain new is not matched by a
    // delete here. "Effects" with 3 children yields "Effects.1" to "Effects.3".
    Item (juce::String t, int children)
        : text (std::move (t))
    {
        for (int i = 0; i < children; ++i)
            addSubItem (new Item (text + "." + juce::String (i + 1), 0));
    }

    bool mightContainSubItems() override { return getNumSubItems() > 0; }
    void paintItem (juce::Graphics& g, int w, int h) override
    {
        auto& theme = cmn::getDefaultTheme();
        if (isSelected())
            theme.drawListRowBackground (g, 0, 0, w, h, false, true);
        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawText (text, 4, 0, w - 4, h, juce::Justification::centredLeft);
    }

    juce::String text;
};

struct Gallery : juce::Component
{
    Gallery()
    {
        addAndMakeVisible (ok);
        toggled.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (toggled);
        disabled.setEnabled (false);
        addAndMakeVisible (disabled);

        left.setConnectedEdges (juce::Button::ConnectedOnRight);
        middle.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        right.setConnectedEdges (juce::Button::ConnectedOnLeft);
        middle.setToggleState (true, juce::dontSendNotification);
        for (auto* b : { &left, &middle, &right })
            addAndMakeVisible (b);

        tick.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (tick);
        addAndMakeVisible (untick);

        editor.setText ("Clean Sweep");
        addAndMakeVisible (editor);
        readOnly.setText ("Read only");
        readOnly.setReadOnly (true);
        addAndMakeVisible (readOnly);
        selected.setText ("Selected text");
        // Characters 0 to 8, the end excluded, are the word "Selected", so the snapshot shows
        // highlighted and plain text side by side.
        selected.setHighlightedRegion ({ 0, 8 });
        addAndMakeVisible (selected);

        vertical.setRangeLimits (0.0, 100.0);
        // The second argument is a length, not an end: this thumb covers 20 to 50, the horizontal
        // one below 50 to 90.
        vertical.setCurrentRange (20.0, 30.0);
        addAndMakeVisible (vertical);
        horizontal.setRangeLimits (0.0, 100.0);
        horizontal.setCurrentRange (50.0, 40.0);
        addAndMakeVisible (horizontal);

        root = std::make_unique<Item> ("Effects", 3);
        tree.setRootItem (root.get());
        root->setOpen (true);
        root->getSubItem (1)->setSelected (true, true);
        tree.setRootItemVisible (true);
        addAndMakeVisible (tree);

        addAndMakeVisible (painted);

        alert.reset (cmn::getDefaultTheme().createAlertWindow ("Kestrum Zoom", "Apply the changes to patch A1?",
                                                               "Apply", "Cancel", {},
                                                               juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
        addAndMakeVisible (*alert);

        // Must stay last: setSize calls resized() at once, and that dereferences alert, which is
        // null until the lines above have run.
        setSize (760, 560);
    }

    // The tree view does not own its root item. Since root is declared after tree it is destroyed
    // first, so the tree must let go of it here or it would be left with a dangling pointer.
    ~Gallery() override { tree.setRootItem (nullptr); }

    void resized() override
    {
        ok.setBounds (10, 10, 90, 28);
        toggled.setBounds (110, 10, 90, 28);
        disabled.setBounds (210, 10, 90, 28);
        left.setBounds (10, 48, 60, 28);
        middle.setBounds (70, 48, 60, 28);
        right.setBounds (130, 48, 60, 28);
        tick.setBounds (210, 48, 140, 28);
        untick.setBounds (210, 80, 140, 28);
        editor.setBounds (10, 120, 180, 28);
        readOnly.setBounds (10, 156, 180, 28);
        selected.setBounds (10, 192, 180, 28);
        vertical.setBounds (200, 120, 17, 140);
        horizontal.setBounds (10, 236, 180, 17);
        tree.setBounds (230, 120, 160, 140);
        painted.setBounds (410, 10, 340, 240);
        alert->setBounds (10, 280, 460, 200);
    }

    void paint (juce::Graphics& g) override { g.fillAll (cmn::getDefaultTheme().windowBackgroundColour); }

    juce::TextButton ok{ "OK" }, toggled{ "On" }, disabled{ "Disabled" };
    juce::TextButton left{ "Left" }, middle{ "Mid" }, right{ "Right" };
    juce::ToggleButton tick{ "Dark theme" }, untick{ "Auto-save" };
    juce::TextEditor editor, readOnly, selected;
    juce::ScrollBar vertical{ true }, horizontal{ false };
    juce::TreeView tree;
    std::unique_ptr<Item> root;
    Painted painted;
    std::unique_ptr<juce::AlertWindow> alert;
};

TEST (ThemeGallery, BothThemes)
{
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;

    for (auto* theme : { static_cast<cmn::BaseLookAndFeel*> (&standard), static_cast<cmn::BaseLookAndFeel*> (&dark) })
    {
        // Comes before the gallery is built, because the constructor already asks the default
        // theme for the alert window.
        juce::LookAndFeel::setDefaultLookAndFeel (theme);
        {
            Gallery gallery;
            gallery.addToDesktop (0);
            gallery.setVisible (true);
            kz::test::pump (200); // the tree view lays out its rows asynchronously
            const auto name = juce::String ("theme-gallery-") + (theme->isDarkScheme() ? "dark" : "standard");
            const auto file = kz::test::saveSnapshot (gallery, name);
            ASSERT_TRUE (file.existsAsFile());

            // Nothing in the gallery falls back to the colours that flag a missing theme entry.
            const auto image = gallery.createComponentSnapshot (gallery.getLocalBounds());
            int flagged = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto p = image.getPixelAt (x, y);
                    // Only the exact opaque values count; a blend at an anti-aliased edge does
                    // not. The snapshot is taken at scale 1, so the expected 3 x 8 gives 24
                    // pixels.
                    flagged += (p == juce::Colour (0xFFFF00FF) || p == juce::Colour (0xFFFF0000)) ? 1 : 0;
                }

            // The level bar's overload mark is the only red.
            EXPECT_EQ (flagged, 3 * 8) << name;
        }
        // The gallery's block has closed by now, so no widget of it is left when the theme is
        // withdrawn.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}
} // namespace
