/*
 * Sends keys and pointer input to themed text editors, labels, list boxes and combo boxes, then
 * reads back their state or their pixels. A ScopedTheme comes first in each test and supplies the
 * expected fonts and colours. Components are locals declared after the window that shows them, so
 * they are destroyed before it. What JUCE delivers through its message queue is read after a pump
 * or a wait. CountingModel serves both list box tests, and markedPixels measures the text a combo
 * box has drawn.
 */
#include "PeerInput.h"
#include "cmn/ui/AppControls.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::PeerInput;
using kz::test::ScopedTheme;
using kz::test::TestWindow;

//==============================================================================
TEST (AppTextEditor, PlainEditorPassesEscapeAndReturnOnALabelsEditorConsumesThem)
{
    ScopedTheme theme;
    TestWindow window (300, 100);

    struct Listener : juce::TextEditor::Listener
    {
        void textEditorReturnKeyPressed (juce::TextEditor&) override { ++returns; }
        void textEditorEscapeKeyPressed (juce::TextEditor&) override { ++escapes; }
        int returns = 0, escapes = 0;
    } listener;

    cmn::AppTextEditor plain ("name");
    plain.setBounds (10, 10, 150, 24);
    window.addAndMakeVisible (plain);
    plain.addListener (&listener);

    // Not consumed: the framework's key dispatch goes on to the parents; the listeners are told.
    EXPECT_FALSE (plain.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (plain.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // JUCE's editor tells its listeners by posted command messages, so both counts stay at 0 until
    // the message loop has run.
    kz::test::pump (20);
    EXPECT_EQ (listener.escapes, 1);
    EXPECT_EQ (listener.returns, 1);
    plain.removeListener (&listener);

    cmn::AppLabel label ("patch name", "Clean Sweep");
    label.setBounds (10, 50, 150, 24);
    label.setEditable (true);
    window.addAndMakeVisible (label);

    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<cmn::AppTextEditor*> (editor), nullptr);
    EXPECT_TRUE (editor->getWantsKeyboardFocus());

    editor->setText ("Warm Crunch");
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The label takes over the text when the editor's posted return message arrives, so the commit
    // shows after the pump.
    kz::test::pump (20);
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getText(), "Warm Crunch");

    label.showEditor();
    // Hiding the first editor deleted it, so the earlier pointer must not be used again; the new
    // editor is fetched from the label.
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    label.getCurrentTextEditor()->setText ("Discarded");
    EXPECT_TRUE (label.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    kz::test::pump (20);
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getText(), "Warm Crunch");
}

TEST (AppTextEditor, TakesTheBaseFontOrItsLabelsFontAcrossAThemeSwitch)
{
    ScopedTheme theme;
    TestWindow window (300, 100);

    cmn::AppTextEditor plain;
    window.addAndMakeVisible (plain);
    EXPECT_EQ (plain.getFont(), theme.get().baseFont);

    juce::Label label;
    const auto labelFont = theme.get().baseFont.withHeight (11.0f);
    label.setFont (labelFont);
    window.addAndMakeVisible (label);
    cmn::AppTextEditor inLabel;
    label.addAndMakeVisible (inLabel);
    inLabel.applyThemeFont();
    EXPECT_EQ (inLabel.getFont().getHeight(), 11.0f);

    theme.switchTo (true);
    EXPECT_EQ (inLabel.getFont().getHeight(), 11.0f);
    // theme.get() is read again after the switch, so the plain editor is compared with the new
    // theme's base font, while the one in the label has kept its height of 11.
    EXPECT_EQ (plain.getFont().getHeight(), theme.get().baseFont.getHeight());

    label.removeChildComponent (&inLabel);
}

//==============================================================================
TEST (AppLabel, BaseFontNoClicksAndAnEditorInTheLabelsFont)
{
    ScopedTheme theme;
    TestWindow window (300, 100);

    cmn::AppLabel label ("tempo", "120");
    EXPECT_EQ (label.getFont(), theme.get().baseFont);
    // Both start as true, so reading false proves that the label has switched clicks off for
    // itself and for its children.
    bool self = true, children = true;
    label.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    // The editor sits in the label and edits in the label's font.
    label.setFont (theme.get().baseFont.withHeight (14.0f));
    label.setBounds (10, 10, 80, 30);
    label.setEditable (true);
    window.addAndMakeVisible (label);
    label.showEditor();
    auto* editor = dynamic_cast<cmn::AppTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getFont().getHeight(), 14.0f);
    label.hideEditor (true);
}

//==============================================================================
struct CountingModel : juce::ListBoxModel
{
    int getNumRows() override { return rows; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    void selectedRowsChanged (int last) override { told.push_back (last); }

    // JUCE's ListBox starts no drag for a void description, so the answer of dragMayStart()
    // decides here whether a drag begins. Without a list no drag is permitted.
    juce::var getDragSourceDescription (const juce::SparseSet<int>&) override
    {
        return list != nullptr && list->dragMayStart() ? juce::var ("rows") : juce::var();
    }

    int rows = 3;
    std::vector<int> told;
    cmn::AppListBox* list = nullptr;
};

TEST (AppListBox, SelectSingleRowSelectsOneRowOrClearsAndAlwaysTellsTheModel)
{
    ScopedTheme theme;

    struct Case
    {
        int row;
        int selected; // -1 for none
    };
    // With three rows, 0 and 2 are valid and 3 is the first index past the end; -1, -5 and 99 must
    // clear the selection just as 3 does.
    const Case cases[] = { { 0, 0 }, { 2, 2 }, { -1, -1 }, { 3, -1 }, { 99, -1 }, { -5, -1 } };

    for (const auto& c : cases)
    {
        CountingModel model;
        cmn::AppListBox list;
        list.setModel (&model);
        list.setMultipleSelectionEnabled (true);
        list.selectRangeOfRows (0, 2, false); // an earlier selection of several rows
        // Drops what the range selection reported, so that told holds only the reports of the call
        // under test.
        model.told.clear();

        list.selectSingleRow (c.row);
        EXPECT_EQ (list.getNumSelectedRows(), c.selected < 0 ? 0 : 1) << "row " << c.row;
        EXPECT_EQ (list.getSelectedRow(), c.selected) << "row " << c.row;
        // Exactly one report per call is expected: row 2 gives { 2 }, and row 99 gives { -1 }
        // because the selection was cleared.
        EXPECT_EQ (model.told, std::vector<int> ({ c.selected })) << "row " << c.row;
        list.setModel (nullptr);
    }
}

TEST (AppListBox, TouchAndPenDragsStartOnlyWhenAllowed)
{
    ScopedTheme theme;

    // A ListBox looks among its parents for a DragAndDropContainer; without one in the window no
    // drag could start and nothing would be counted.
    struct Window : TestWindow, juce::DragAndDropContainer
    {
        Window()
            : TestWindow (200, 200)
        {
        }
        void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override { ++started; }
        int started = 0;
    } window;

    CountingModel model;
    cmn::AppListBox list;
    model.list = &list;
    list.setModel (&model);
    list.setRowHeight (20);
    list.setBounds (0, 0, 200, 200);
    window.addAndMakeVisible (list);
    list.updateContent();
    kz::test::pump (50);

    // Presses in the middle of row 0 (rows are 20 high), drags right in steps of 15 to x = 120 and
    // releases. It returns whether the container saw a drag start and resets the count, so each
    // call reports its own gesture alone.
    auto dragFrom = [&] (juce::MouseInputSource::InputSourceType type)
    {
        PeerInput input (type);
        input.press (list, { 40, 10 });
        for (int x = 45; x <= 120; x += 15)
            input.drag (list, { x, 12 });
        input.release (list, { 120, 12 });
        // The container can stay active after the release while the drag image goes away; the next
        // gesture must not begin before that.
        EXPECT_TRUE (kz::test::waitUntil ([&] { return ! window.isDragAndDropActive(); }, 2000));
        const bool started = window.started > 0;
        window.started = 0;
        return started;
    };

    EXPECT_TRUE (dragFrom (juce::MouseInputSource::InputSourceType::pen));

    list.allowTouchDrag = false;
    EXPECT_FALSE (dragFrom (juce::MouseInputSource::InputSourceType::pen));
    EXPECT_TRUE (dragFrom (juce::MouseInputSource::InputSourceType::mouse));
    list.setModel (nullptr);

    // Touch cannot be sent through a window here (the platform has no touch sources); the gate
    // treats it as it treats the pen.
    EXPECT_FALSE (list.dragMayStartFrom (juce::MouseInputSource::InputSourceType::touch));
    list.allowTouchDrag = true;
    EXPECT_TRUE (list.dragMayStartFrom (juce::MouseInputSource::InputSourceType::touch));
}

//==============================================================================
TEST (AppComboBox, HoverFlagFollowsTheMouseAndDropsWhenThePopupOpens)
{
    ScopedTheme theme;
    TestWindow window (300, 200);

    cmn::AppComboBox box;
    box.addItem ("Classic", 1);
    box.addItem ("Modern", 2);
    box.setBounds (10, 10, 150, 24);
    window.addAndMakeVisible (box);
    EXPECT_FALSE (box.isHovered());

    PeerInput mouse;
    mouse.move (box, { 20, 12 });
    EXPECT_TRUE (box.isHovered());

    // The pointer has not moved, so the popup's opening alone must clear the flag.
    box.showPopup();
    EXPECT_FALSE (box.isHovered());
    box.hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    kz::test::pump (20);

    mouse.move (window, { 250, 150 });
    EXPECT_FALSE (box.isHovered());
}

/** Pixels of the box's label area that differ from the box's body fill. */
int markedPixels (cmn::AppComboBox& box)
{
    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    // The pixel at x = 3, half way down, stands for the body fill, so text must not reach it. The
    // scan skips two rows at the top and bottom and a square at the right end: a 150 x 24 box is
    // scanned over x 3 to 125 and y 2 to 21.
    const auto body = image.getPixelAt (3, box.getHeight() / 2);
    int marked = 0;
    for (int y = 2; y < box.getHeight() - 2; ++y)
        for (int x = 3; x < box.getWidth() - box.getHeight(); ++x)
            marked += image.getPixelAt (x, y) != body ? 1 : 0;
    return marked;
}

TEST (AppComboBox, NothingSelectedTextOnlyWhenSetAndNotEditing)
{
    ScopedTheme theme;
    TestWindow window (300, 100);

    cmn::AppComboBox box;
    box.addItem ("Classic", 1);
    box.setBounds (10, 10, 150, 24);
    window.addAndMakeVisible (box);

    EXPECT_EQ (markedPixels (box), 0);

    box.setTextWhenNothingSelected ("Choose a pedal");
    EXPECT_GT (markedPixels (box), 20);

    // Half the text colour's alpha: no pixel is as dark as the full text colour.
    {
        const auto image = box.createComponentSnapshot (box.getLocalBounds());
        // Brightness is scaled to 0..255 and the darkest pixel kept. For a text brightness of 0 it
        // must stay above 20, which full-strength glyphs would miss. The check needs text that is
        // darker than the body.
        int darkest = 255;
        for (int y = 0; y < 24; ++y)
            for (int x = 3; x < 120; ++x)
                darkest = juce::jmin (darkest, (int)(image.getPixelAt (x, y).getBrightness() * 255.0f));
        EXPECT_GT (darkest, (int)(theme.get().textColour.getBrightness() * 255) + 20);
    }

    // A box lower than the font still shows it, on one line.
    box.setSize (150, 12);
    EXPECT_GT (markedPixels (box), 10);
    box.setSize (150, 24);

    // While the label is being edited the text is left to the editor.
    box.setEditableText (true);
    box.showEditor();
    kz::test::pump (10);
    const auto editing = box.createComponentSnapshot (box.getLocalBounds());
    // The prompt text is all that changes between the two snapshots, and no messages run in
    // between, so a differing pixel would come from the box drawing that text under the editor.
    box.setTextWhenNothingSelected ({});
    const auto editingWithout = box.createComponentSnapshot (box.getLocalBounds());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ (editing.getPixelAt (x, y), editingWithout.getPixelAt (x, y)) << x << "," << y;
}
} // namespace
