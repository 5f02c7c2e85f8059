/*
 * Fits JUCE's stock controls to the program's theme and settles how hover, keyboard focus and
 * drags behave in them. The combo box draws itself from a hover flag kept by its mouse handlers
 * and showPopup(), and a timer started on opening wins back the focus. The label and the text
 * editor work as a pair: the label creates the editor and regains the focus when Return or Escape
 * ends the edit, while the editor looks to a parent label for its font. The list box records the
 * input source of a press, which decides whether a row drag may start.
 */
#include "cmn/ui/AppControls.h"

#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/LookAndFeelColours.h"

namespace cmn
{
//==============================================================================
AppComboBox::AppComboBox() = default;

void AppComboBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);
    hover = true;
    repaint();
}

void AppComboBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);
    hover = false;
    repaint();
}

void AppComboBox::showPopup()
{
    hover = false;
    repaint();
    // Read before the list opens, because its window can take the focus; true also counts a
    // focused child such as the text box.
    hadFocusWhenOpened = hasKeyboardFocus (true);
    juce::ComboBox::showPopup();

    if (hadFocusWhenOpened)
        startTimer (50);
}

// Polls every 50 ms while the list is up, then stops until the next showPopup(). The focus is
// taken only when no component holds it, so a control the user moved to meanwhile keeps it.
void AppComboBox::timerCallback()
{
    if (isPopupActive())
        return;

    stopTimer();

    if (isShowing() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        grabKeyboardFocus();
}

bool AppComboBox::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();
    // Space counts only without modifiers and Down only with Alt and without Command, so a plain
    // Down falls through to the framework and steps the choice.
    const bool opens = (code == juce::KeyPress::spaceKey && ! mods.isAnyModifierKeyDown()) ||
                       (code == juce::KeyPress::downKey && mods.isAltDown() && ! mods.isCommandDown());

    // The framework opens the list on Return; the other keys that open a list on the desktop do the same.
    if (opens)
        return juce::ComboBox::keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    return juce::ComboBox::keyPressed (key);
}

juce::Label* AppComboBox::findTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// Replaces the framework's painting altogether, so the nothing-selected text has to be drawn here
// too. The arrow zone is what the text box leaves free: in a box 120 wide with a label ending at
// 96 it starts at 96 and is 24 wide; without a label it has no width.
void AppComboBox::paint (juce::Graphics& g)
{
    auto* label = findTextLabel();
    const int arrowX = label != nullptr ? label->getRight() : getWidth();

    // The framework keeps its own pressed flag private; it is set by a press of the main button.
    const bool down = isEnabled() && isMouseButtonDown() && ! juce::ModifierKeys::currentModifiers.isPopupMenu();

    getDefaultTheme().drawComboBoxBody (g, getWidth(), getHeight(), down, hover, arrowX, 0, getWidth() - arrowX,
                                        getHeight(), *this);

    const auto nothingText = getTextWhenNothingSelected();

    if (label == nullptr || nothingText.isEmpty() || label->getText().isNotEmpty() || label->isBeingEdited())
        return;

    const auto font = label->getFont();
    g.setColour (colours::alphaTimes (getLookAndFeel().findColour (juce::ComboBox::textColourId), 0.5f));
    g.setFont (font);

    const auto area = label->getBounds().reduced (2, 1);
    // Whole lines that fit, at least one: a label 40 high with a font 16 high gives 2.
    const int lines = juce::jmax (1, (int)((float)label->getHeight() / font.getHeight()));
    g.drawFittedText (nothingText, area, label->getJustificationType(), lines, 0.0f);
}

//==============================================================================
AppGroupComp::AppGroupComp (const juce::String& componentName, const juce::String& groupText)
    : juce::GroupComponent (componentName, groupText)
{
    setTextLabelPosition (juce::Justification::left);
    setInterceptsMouseClicks (false, true);
}

//==============================================================================
AppLabel::AppLabel (const juce::String& componentName, const juce::String& text)
    : juce::Label (componentName, text)
{
    setFont (getDefaultTheme().baseFont);
    setInterceptsMouseClicks (false, false);
}

void AppLabel::paintOverChildren (juce::Graphics& g)
{
    if (hasKeyboardFocus (false) && ! isBeingEdited())
        getDefaultTheme().drawKeyboardFocusFrame (g, getLocalBounds());
}

void AppLabel::focusGained (FocusChangeType cause)
{
    juce::Label::focusGained (cause);
    repaint();
}

void AppLabel::focusLost (FocusChangeType cause)
{
    juce::Label::focusLost (cause);
    repaint();
}

template <typename EndEdit> void AppLabel::endEditKeepingFocus (EndEdit&& endEdit)
{
    // The focus must be looked up before endEdit() runs, since the editor is deleted there.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool editorHadFocus = focused != nullptr && isParentOf (focused);
    // Ending an edit calls out to listeners, which may delete the label; the null check below has
    // to come first, before any member is touched.
    const juce::Component::SafePointer<AppLabel> self (this);

    endEdit();

    if (self == nullptr || ! editorHadFocus || ! isShowing())
        return;

    // With the editor gone the focus is nowhere, or on the window itself, whose keys reach none of its
    // controls; a component that took the focus on purpose keeps it.
    auto* now = juce::Component::getCurrentlyFocusedComponent();
    if (now == nullptr || now == getTopLevelComponent())
        grabKeyboardFocus();
}

void AppLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    endEditKeepingFocus ([&] { juce::Label::textEditorReturnKeyPressed (editor); });
}

void AppLabel::textEditorEscapeKeyPressed (juce::TextEditor& editor)
{
    endEditKeepingFocus ([&] { juce::Label::textEditorEscapeKeyPressed (editor); });
}

juce::TextEditor* AppLabel::createEditorComponent()
{
    // Whatever holds the focus is told it lost it before the editor takes it.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        juce::Component::unfocusAllComponents();

    auto* editor = new AppTextEditor (getName());
    editor->setWantsKeyboardFocus (true);
    editor->setEscapeAndReturnKeysConsumed (true);
    // The editor has no parent yet, so its constructor could not find this label and used the
    // theme's base font; the label's own font is set here.
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    return editor;
}

//==============================================================================
AppListBox::AppListBox()
    : juce::ListBox ({}, nullptr)
{
    setOpaque (true);
    // Listening to nested children as well lets the watcher hear presses that land on row
    // components.
    addMouseListener (&pressWatcher, true);
}

// The watcher is a member and dies before the base component, which must not keep a pointer to it.
AppListBox::~AppListBox() { removeMouseListener (&pressWatcher); }

void AppListBox::focusGained (FocusChangeType) { repaint(); }

void AppListBox::focusLost (FocusChangeType) { repaint(); }

bool AppListBox::dragMayStartFrom (juce::MouseInputSource::InputSourceType type) const
{
    return allowTouchDrag || type == juce::MouseInputSource::InputSourceType::mouse;
}

bool AppListBox::dragMayStart() const { return dragMayStartFrom (pressWatcher.lastPress); }

void AppListBox::startDragAndDrop (const juce::MouseEvent& e, const juce::SparseSet<int>& rowsToDrag,
                                   const juce::var& dragDescription, bool allowDraggingToOtherWindows)
{
    if (dragMayStartFrom (e.source.getType()))
        juce::ListBox::startDragAndDrop (e, rowsToDrag, dragDescription, allowDraggingToOtherWindows);
}

void AppListBox::selectSingleRow (int row)
{
    juce::SparseSet<int> rows;
    auto* model = getModel();

    // Row 3 of 10 gives the range 3 to 4, end excluded; row 10 or -1 leaves the set empty. Without
    // a model only the lower bound is checked.
    if (row >= 0 && (model == nullptr || row < model->getNumRows()))
        rows.addRange ({ row, row + 1 });

    // The framework drops rows beyond the end, re-derives the last selected row and tells the
    // model with that row (-1 for none).
    setSelectedRows (rows, juce::sendNotification);
}

//==============================================================================
AppTextButton::AppTextButton (const juce::String& componentName, const juce::String& buttonText)
    : juce::TextButton (componentName)
{
    setButtonText (buttonText);
}

//==============================================================================
AppTextEditor::AppTextEditor (const juce::String& componentName, juce::juce_wchar passwordCharacter)
    : juce::TextEditor (componentName, passwordCharacter)
{
    applyThemeFont();
    setEscapeAndReturnKeysConsumed (false);
}

// setFont() covers only text entered from now on; applyFontToAllText() restyles what is already
// there.
void AppTextEditor::applyThemeFont()
{
    auto font = getDefaultTheme().baseFont;

    if (auto* label = dynamic_cast<juce::Label*> (getParentComponent()))
        font = label->getFont();

    setFont (font);
    applyFontToAllText (font);
    repaint();
}

void AppTextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    applyThemeFont();
}
} // namespace cmn
