/*
 * Pins down the values two themes give out: fonts and units, palette entries, and the colour
 * answered for a framework colour id. Palette entries are plain members of the theme; findColour
 * with two arguments maps an id to one of them, or to a fixed colour, and takes the asking
 * component into account for background ids. The framework's own findColour with one argument
 * reads a separate table, which the last test holds against the two-argument lookup. Magenta and
 * red are deliberate answers that stand for ids without a palette colour, so the tests expect them
 * exactly.
 */
#include "cmn/ui/DarkGrayLookAndFeel.h"
#include "cmn/ui/StandardLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace
{
using Colour = juce::Colour;

// Alpha 0 with white colour channels. The comparison covers all four channels, so this is not
// equal to a default Colour(), which is 0x00000000, although both are invisible when drawn.
const Colour transparentWhite (0x00FFFFFFu);
const Colour magenta (0xFFFF00FFu);
const Colour red (0xFFFF0000u);

// Builds both themes side by side, so that a test sees at once when a value set for one of them
// leaks into the other.
struct Themes
{
    cmn::StandardLookAndFeel standard;
    cmn::DarkGrayLookAndFeel dark;
};

/** A component whose opacity the test chooses. */
struct Asker : juce::Component
{
    explicit Asker (bool opaque) { setOpaque (opaque); }
};

// All sizes are tied to the base font of height 18, so changing that height means working out the
// expected numbers in this test again. Heights are compared as exact floats, which works because
// the expected ones are whole numbers.
TEST (BaseLookAndFeel, UnitsAndFontsComeFromTheBaseFont)
{
    cmn::StandardLookAndFeel theme;

    EXPECT_EQ (theme.baseFont.getHeight(), 18.0f);
    // 18 + 0.5 rounds to the even 18.
    EXPECT_EQ (theme.fontHeightUnit, 18);
    // The face differs between systems: the unit is computed, never assumed.
    EXPECT_EQ (theme.letterWidthUnit, juce::roundToInt (theme.baseFont.getStringWidthFloat ("W") + 0.5f));
    // Guards against a font that measures as nothing: the comparison above would hold for a width
    // of 0 too, as 0.5 rounds to the even 0 on both sides.
    EXPECT_GT (theme.letterWidthUnit, 0);

    EXPECT_EQ (theme.smallFont.getHeight(), 13.0f);
    EXPECT_EQ (theme.largeFont.getHeight(), 29.0f);
    // 22.5 rounds away from zero.
    EXPECT_EQ (theme.headingFont.getHeight(), 23.0f);
    EXPECT_EQ (theme.boldHeadingFont.getHeight(), 23.0f);
    EXPECT_TRUE (theme.boldHeadingFont.isBold());
    EXPECT_FALSE (theme.headingFont.isBold());

    EXPECT_TRUE (theme.boldFont.isBold());
    EXPECT_EQ (theme.boldFont.getHeight(), 18.0f);
    EXPECT_TRUE (theme.underlinedFont.isUnderlined());
    EXPECT_FALSE (theme.baseFont.isUnderlined());
    // Font equality covers typeface, height and style together, so this one line checks more than
    // the name comparisons below.
    EXPECT_EQ (theme.plainFont, theme.baseFont);

    for (auto* font : { &theme.boldFont, &theme.smallFont, &theme.largeFont, &theme.headingFont })
        EXPECT_EQ (font->getTypefaceName(), theme.baseFont.getTypefaceName());

    // The expected face is worked out on the machine that runs the test. Where the font is not
    // installed, the theme must have fallen back to the framework's default sans-serif name, so
    // the test does not depend on the system's fonts.
    const bool haveSegoe = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
    EXPECT_EQ (theme.baseFont.getTypefaceName(),
               haveSegoe ? juce::String ("Segoe UI") : juce::Font::getDefaultSansSerifFontName());
}

// Compares the literal colours of both themes with what the themes hold. The actual colours are
// read while the table is being built, so a row is a finished pair of expectations and the loop
// below only compares. Passing a null component to the lookup leaves out the background rule, so
// the background rows give the palette entry.
TEST (BaseLookAndFeel, PaletteOfBothThemes)
{
    Themes t;
    auto& s = t.standard;
    auto& d = t.dark;

    struct Row
    {
        const char* name;
        Colour standard, dark;
        Colour actualStandard, actualDark;
    };

    // Entries the lookup answers by id are checked through the lookup; the others as members.
    const Row rows[] = {
        { "highlightedText", Colour (0xFFFCFCFC), Colour (0xFFFCFCFC),
          s.findColour (juce::TextEditor::highlightedTextColourId, nullptr),
          d.findColour (juce::TextEditor::highlightedTextColourId, nullptr) },
        { "accent", Colour (0xFF0078D7), Colour (0xFF0078D7),
          s.findColour (juce::HyperlinkButton::textColourId, nullptr),
          d.findColour (juce::HyperlinkButton::textColourId, nullptr) },
        { "text", Colour (0xFF202020), Colour (0xFFD2D5D9), s.findColour (juce::ListBox::textColourId, nullptr),
          d.findColour (juce::ListBox::textColourId, nullptr) },
        { "outline", Colour (0xFFC2C2C2), Colour (0xFF484848), s.findColour (juce::ListBox::outlineColourId, nullptr),
          d.findColour (juce::ListBox::outlineColourId, nullptr) },
        { "editorBackground", Colour (0xFFFFFFFF), Colour (0xFF181818),
          s.findColour (juce::TextEditor::backgroundColourId, nullptr),
          d.findColour (juce::TextEditor::backgroundColourId, nullptr) },
        { "panel", Colour (0xFFE6E6E6), Colour (0xFF202020),
          s.findColour (juce::TooltipWindow::backgroundColourId, nullptr),
          d.findColour (juce::TooltipWindow::backgroundColourId, nullptr) },
        { "windowBackground", Colour (0xFFF2F2F2), Colour (0xFF171717),
          s.findColour (juce::ResizableWindow::backgroundColourId, nullptr),
          d.findColour (juce::ResizableWindow::backgroundColourId, nullptr) },
        { "progress", Colour (0xFF06B025), Colour (0xFF06B025), s.progressColour, d.progressColour },
        { "shadow", Colour (0x7F000000), Colour (0xFF000000), s.shadowColour, d.shadowColour },
        { "face", Colour (0xFFFAFAFA), Colour (0xFF2E2E31), s.findColour (juce::ListBox::backgroundColourId, nullptr),
          d.findColour (juce::ListBox::backgroundColourId, nullptr) },
        { "border", Colour (0xFFABABAB), Colour (0xFFBEBEBE), s.borderColour, d.borderColour },
        { "highlight", Colour (0xFFD7E2F3), Colour (0xFF464646),
          s.findColour (juce::TreeView::selectedItemBackgroundColourId, nullptr),
          d.findColour (juce::TreeView::selectedItemBackgroundColourId, nullptr) },
        { "selected", Colour (0xFFAABFDF), Colour (0xFF606060), s.selectedColour, d.selectedColour },
    };

    for (auto& row : rows)
    {
        // Adds the entry's name to a failure message; without it a mismatch in the loop would show
        // two colours and no hint of the row.
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.actualStandard, row.standard);
        EXPECT_EQ (row.actualDark, row.dark);
    }

    EXPECT_EQ (s.shadeFactor, 0.4f);
    EXPECT_EQ (d.shadeFactor, 0.4f);
}

TEST (BaseLookAndFeel, SchemeQueries)
{
    Themes t;
    EXPECT_FALSE (t.standard.isDarkScheme());
    EXPECT_TRUE (t.dark.isDarkScheme());
    EXPECT_FALSE (t.standard.getDarkFlag());
    EXPECT_TRUE (t.dark.getDarkFlag());
    // The shading query is false for the dark theme as well, so it must not be derived from the
    // dark flag.
    EXPECT_FALSE (t.standard.useDarkPanelShading());
    EXPECT_FALSE (t.dark.useDarkPanelShading());
    EXPECT_TRUE (t.standard.getTickShape (10.0f).isEmpty());
    EXPECT_TRUE (t.dark.getCrossShape (10.0f).isEmpty());
}

// The menu colours are a copy and not a view of the palette: they are filled by
// applyColourScheme(), so code that reads them before that call gets transparent black.
TEST (BaseLookAndFeel, MenuColoursAreCopiedOnceTheSchemeIsApplied)
{
    Themes t;

    for (auto* theme :
         { static_cast<cmn::BaseLookAndFeel*> (&t.standard), static_cast<cmn::BaseLookAndFeel*> (&t.dark) })
    {
        // Checked before the call below, or the test could not tell copying in applyColourScheme()
        // from copying in the constructor.
        EXPECT_EQ (theme->menuColours.menuBackgroundColour, Colour());
        EXPECT_EQ (theme->menuColours.menuHeaderTextColour, Colour());

        theme->applyColourScheme();
        const auto& m = theme->menuColours;
        EXPECT_EQ (m.menuBackgroundColour, theme->windowBackgroundColour);
        EXPECT_EQ (m.menuHighlightColour, theme->highlightColour);
        EXPECT_EQ (m.menuOutlineColour, theme->outlineColour);
        // Seven menu colours are fed by four palette entries: separators share the outline colour,
        // and plain, highlighted and header text share the text colour. A highlighted item
        // therefore stands out by its background alone.
        EXPECT_EQ (m.menuSeparatorColour, theme->outlineColour);
        EXPECT_EQ (m.menuTextColour, theme->textColour);
        EXPECT_EQ (m.menuHighlightedTextColour, theme->textColour);
        EXPECT_EQ (m.menuHeaderTextColour, theme->textColour);
    }
}

//==============================================================================
// The background rule over all 23 background ids in both themes: a component that is not opaque
// asks for a background and gets transparent white; no component or an opaque one gets the entry.
TEST (ColourLookup, BackgroundIdsAreTransparentForComponentsThatAreNotOpaque)
{
    Themes t;
    Asker opaque (true), seeThrough (false);

    // A pointer to a member names the palette entry without a theme, so one row serves both
    // themes; the loop applies it to the theme at hand. With an entry present, fixed is not read.
    struct Row
    {
        int id;
        Colour cmn::BaseLookAndFeel::*entry; // null: a fixed answer
        Colour fixed;
    };

    using B = cmn::BaseLookAndFeel;
    // Three kinds of answer occur here: a palette entry, transparent white for widgets that let
    // their parent show through, and magenta for two ids without a palette colour. All of them are
    // the answers for no component or an opaque one.
    const Row rows[] = {
        { juce::TextEditor::backgroundColourId, &B::editorBackgroundColour, {} },
        { juce::CodeEditorComponent::backgroundColourId, &B::editorBackgroundColour, {} },
        { juce::TooltipWindow::backgroundColourId, &B::panelColour, {} },
        { juce::TabbedComponent::backgroundColourId, &B::panelColour, {} },
        { juce::AlertWindow::backgroundColourId, &B::windowBackgroundColour, {} },
        { juce::ResizableWindow::backgroundColourId, &B::windowBackgroundColour, {} },
        { juce::ListBox::backgroundColourId, &B::faceColour, {} },
        { juce::TreeView::backgroundColourId, nullptr, transparentWhite },
        { juce::Label::backgroundColourId, nullptr, transparentWhite },
        { juce::ScrollBar::backgroundColourId, nullptr, transparentWhite },
        { juce::PopupMenu::backgroundColourId, &B::windowBackgroundColour, {} },
        { juce::BubbleComponent::backgroundColourId, &B::windowBackgroundColour, {} },
        { juce::ComboBox::backgroundColourId, &B::faceColour, {} },
        { juce::Slider::backgroundColourId, nullptr, transparentWhite },
        { juce::ProgressBar::backgroundColourId, &B::editorBackgroundColour, {} },
        { juce::Toolbar::backgroundColourId, &B::panelColour, {} },
        { juce::DrawableButton::backgroundColourId, nullptr, transparentWhite },
        { juce::FileSearchPathListComponent::backgroundColourId, &B::faceColour, {} },
        { juce::ColourSelector::backgroundColourId, nullptr, magenta },
        { juce::PropertyComponent::backgroundColourId, &B::editorBackgroundColour, {} },
        { juce::KeyMappingEditorComponent::backgroundColourId, nullptr, magenta },
        { juce::TextPropertyComponent::backgroundColourId, &B::editorBackgroundColour, {} },
        { juce::BooleanPropertyComponent::backgroundColourId, &B::editorBackgroundColour, {} },
    };

    // An id added to or dropped from the table has to be matched by the number here, by the one in
    // the test's heading and by the count below.
    ASSERT_EQ (std::size (rows), 23u);
    int backgroundIds = 0;

    for (auto id : cmn::BaseLookAndFeel::getKnownColourIds())
        backgroundIds += cmn::BaseLookAndFeel::isBackgroundColourId (id) ? 1 : 0;

    // Counts on the theme's side what the table counts on the test's side. A new background id in
    // the known list makes this 24, so it cannot go in without someone adding a row for it.
    EXPECT_EQ (backgroundIds, 23);

    for (auto* theme : { static_cast<B*> (&t.standard), static_cast<B*> (&t.dark) })
    {
        for (auto& row : rows)
        {
            SCOPED_TRACE (juce::String::toHexString (row.id) + (theme->isDarkScheme() ? " dark" : " standard"));
            // Resolves the row against the current theme. For the list box background that is
            // 0xFFFAFAFA in the standard theme and 0xFF2E2E31 in the dark one.
            const auto expected = row.entry != nullptr ? theme->*(row.entry) : row.fixed;

            EXPECT_TRUE (cmn::BaseLookAndFeel::isBackgroundColourId (row.id));
            EXPECT_EQ (theme->findColour (row.id, nullptr), expected);
            EXPECT_EQ (theme->findColour (row.id, &opaque), expected);
            // The rule comes before the row's own answer: even the two magenta ids turn
            // transparent white here. For a list box in the standard theme the opaque component
            // gets 0xFFFAFAFA and this one 0x00FFFFFF.
            EXPECT_EQ (theme->findColour (row.id, &seeThrough), transparentWhite);
        }
    }
}

// Ids outside the background rule answer the same with or without a component.
TEST (ColourLookup, OtherIdsIgnoreTheAskingComponent)
{
    Themes t;
    Asker opaque (true), seeThrough (false);
    using B = cmn::BaseLookAndFeel;

    struct Row
    {
        int id;
        Colour B::*entry;
        Colour fixed;
    };

    // The table goes from palette colours through magenta to red. Magenta means that the theme
    // knows the id but has no colour for it; red means that the id is unknown, as with the made-up
    // 0x1234567. An id that gets a palette colour has to move out of the magenta rows.
    const Row rows[] = {
        { juce::TextEditor::textColourId, &B::textColour, {} },
        { juce::TextEditor::highlightColourId, &B::accentColour, {} },
        { juce::TextEditor::outlineColourId, &B::outlineColour, {} },
        { juce::CaretComponent::caretColourId, &B::textColour, {} },
        { juce::TreeView::linesColourId, &B::outlineColour, {} },
        { juce::TreeView::oddItemsColourId, nullptr, transparentWhite },
        { juce::TreeView::evenItemsColourId, nullptr, transparentWhite },
        { juce::DrawableButton::textColourOnId, &B::accentColour, {} },
        { juce::DrawableButton::textColourId, &B::textColour, {} },
        { juce::AlertWindow::textColourId, &B::textColour, {} },
        { juce::AlertWindow::outlineColourId, &B::outlineColour, {} },
        { juce::TooltipWindow::textColourId, &B::textColour, {} },
        { juce::TooltipWindow::outlineColourId, &B::outlineColour, {} },
        { juce::TabbedButtonBar::frontOutlineColourId, &B::outlineColour, {} },
        { juce::CodeEditorComponent::lineNumberBackgroundId, &B::editorBackgroundColour, {} },
        { juce::FileChooserDialogBox::titleTextColourId, &B::textColour, {} },
        // Ids that real drawing reaches answer palette colours.
        { juce::ComboBox::textColourId, &B::textColour, {} },
        { juce::ComboBox::outlineColourId, &B::borderColour, {} },
        { juce::ComboBox::focusedOutlineColourId, &B::accentColour, {} },
        { juce::Label::textColourId, &B::textColour, {} },
        { juce::Label::outlineColourId, nullptr, transparentWhite },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, &B::selectedColour, {} },
        { juce::DirectoryContentsDisplayComponent::textColourId, &B::textColour, {} },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, &B::textColour, {} },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, &B::editorBackgroundColour, {} },
        { juce::FileBrowserComponent::filenameBoxTextColourId, &B::textColour, {} },
        { juce::PopupMenu::textColourId, &B::textColour, {} },
        { juce::PopupMenu::highlightedBackgroundColourId, &B::highlightColour, {} },
        { juce::Slider::thumbColourId, &B::accentColour, {} },
        { juce::ProgressBar::foregroundColourId, &B::progressColour, {} },
        { juce::KeyMappingEditorComponent::textColourId, &B::textColour, {} },
        { juce::GroupComponent::textColourId, &B::textColour, {} },
        { juce::TabbedButtonBar::frontTextColourId, &B::textColour, {} },
        { juce::SidePanel::backgroundColour, &B::panelColour, {} },
        { juce::SidePanel::shadowBaseColour, &B::shadowColour, {} },
        { juce::LassoComponent<int>::lassoOutlineColourId, &B::accentColour, {} },
        // Ids nothing in the program draws with stay magenta.
        { juce::TextButton::buttonColourId, nullptr, magenta },
        { juce::TextButton::textColourOnId, nullptr, magenta },
        { juce::ToggleButton::tickColourId, nullptr, magenta },
        { juce::ScrollBar::thumbColourId, nullptr, magenta },
        { juce::TextEditor::shadowColourId, nullptr, magenta },
        { juce::DocumentWindow::textColourId, nullptr, magenta },
        { 0x1005000, nullptr, magenta }, // MIDI keyboard notes
        // Ids the theme does not know are red.
        { juce::ScrollBar::trackColourId, nullptr, red },
        { juce::Label::backgroundWhenEditingColourId, nullptr, red },
        { 0x1234567, nullptr, red },
    };

    for (auto* theme : { static_cast<B*> (&t.standard), static_cast<B*> (&t.dark) })
    {
        for (auto& row : rows)
        {
            SCOPED_TRACE (juce::String::toHexString (row.id) + (theme->isDarkScheme() ? " dark" : " standard"));
            const auto expected = row.entry != nullptr ? theme->*(row.entry) : row.fixed;

            // Several of these ids have "background" in their names, such as
            // SidePanel::backgroundColour, lineNumberBackgroundId and
            // highlightedBackgroundColourId. They must still be outside the rule, or a component
            // that is not opaque would lose the colour.
            EXPECT_FALSE (cmn::BaseLookAndFeel::isBackgroundColourId (row.id));
            EXPECT_EQ (theme->findColour (row.id, nullptr), expected);
            EXPECT_EQ (theme->findColour (row.id, &opaque), expected);
            EXPECT_EQ (theme->findColour (row.id, &seeThrough), expected);
        }

        // Stands apart from the table because the answer is neither an entry nor a fixed colour
        // but is derived from one: alpha 255 x 0.2 = 51, so the accent 0xFF0078D7 becomes
        // 0x330078D7 and what lies under the lasso stays visible.
        EXPECT_EQ (theme->findColour (juce::LassoComponent<int>::lassoFillColourId, nullptr),
                   theme->accentColour.withMultipliedAlpha (0.2f));
    }
}

// The framework's own Component::findColour prefers a colour set on the component. The theme's
// two-argument lookup does the opposite and uses the component for its opacity alone, so setColour
// cannot restyle what the theme draws through this lookup.
TEST (ColourLookup, AColourSetOnTheComponentChangesNothing)
{
    cmn::StandardLookAndFeel theme;
    juce::TextEditor editor;
    // With an editor that is not opaque the background rule would answer transparent white, and
    // the check could not show that the palette entry wins over hot pink.
    editor.setOpaque (true);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::hotpink);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::hotpink);

    EXPECT_EQ (theme.findColour (juce::TextEditor::backgroundColourId, &editor), theme.editorBackgroundColour);
    EXPECT_EQ (theme.findColour (juce::TextEditor::textColourId, &editor), theme.textColour);
}

// The two-argument lookup keeps no copy of the palette, so assigning a member is enough to change
// its next answer.
TEST (ColourLookup, ThePaletteIsReadAtTheMomentOfTheCall)
{
    cmn::StandardLookAndFeel theme;
    theme.textColour = juce::Colours::orange;
    EXPECT_EQ (theme.findColour (juce::ListBox::textColourId, nullptr), juce::Colours::orange);
}

// The framework's own widgets read the framework's table: it holds the lookup's answers.
TEST (ColourLookup, TheFrameworkTableGivesTheSameAnswers)
{
    Themes t;

    for (auto* theme :
         { static_cast<cmn::BaseLookAndFeel*> (&t.standard), static_cast<cmn::BaseLookAndFeel*> (&t.dark) })
    {
        for (auto id : cmn::BaseLookAndFeel::getKnownColourIds())
        {
            SCOPED_TRACE (juce::String::toHexString (id));

            // The two-argument lookup answers magenta for this id, as the table in the test above
            // has it. Copying that into the framework's table would give title bars magenta text,
            // hence the one exception.
            if (id == juce::DocumentWindow::textColourId)
            {
                // Left unset, so that a title bar's text contrasts with the bar.
                EXPECT_FALSE (theme->isColourSpecified (id));
                continue;
            }

            // Asserted first because the framework's lookup falls back to a default colour for an
            // id that was never set, and the comparison below would then report a wrong colour
            // instead of a missing one.
            ASSERT_TRUE (theme->isColourSpecified (id));
            // The table has no component to ask about, so for background ids it must hold what the
            // lookup answers for null. The opacity rule does not reach widgets that read the table
            // directly.
            EXPECT_EQ (theme->findColour (id), theme->findColour (id, nullptr));
        }

        // A framework list box and file list draw in the theme, not in magenta.
        juce::ListBox list;
        // Set on the list box directly, so this part does not depend on the global default theme.
        // No colour is set on the list box, so its findColour goes on to the theme's table.
        list.setLookAndFeel (theme);
        EXPECT_EQ (list.findColour (juce::ListBox::backgroundColourId), theme->faceColour);
        EXPECT_EQ (list.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId), theme->selectedColour);
        EXPECT_EQ (list.findColour (juce::PopupMenu::backgroundColourId), theme->windowBackgroundColour);
        list.setLookAndFeel (nullptr);
    }
}
} // namespace
