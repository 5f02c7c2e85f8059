#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A combo box drawn by the theme, highlighted while the mouse is over it (but not while its
    popup is open), with its nothing-selected text drawn at half the text colour's alpha. */
class AppComboBox : public juce::ComboBox, private juce::Timer
{
public:
    AppComboBox();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void showPopup() override;
    /** Return, Space and Alt+Down open the list, Up and Down step the choice. */
    bool keyPressed (const juce::KeyPress&) override;

    /** True while the mouse is over the box. */
    bool isHovered() const noexcept { return hover; }

protected:
    /** The text box the look-and-feel made for this box. */
    juce::Label* findTextLabel() const;

    bool hover = false;

private:
    /** Watches the open list: once it has ended with the keyboard focus nowhere (its window had it), the box
        that opened it takes the focus back, so that the keyboard goes on working. */
    void timerCallback() override;
    bool hadFocusWhenOpened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppComboBox)
};

/** A group box whose frame and caption the theme draws; clicks pass through it to its children. */
class AppGroupComp : public juce::GroupComponent
{
public:
    AppGroupComp (const juce::String& componentName, const juce::String& groupText);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGroupComp)
};

/** A label in the theme's base font that takes no mouse clicks, edited with an AppTextEditor.

    An editable label keeps the keyboard focus when Return or Escape ends its edit, so that Tab and the
    window's shortcuts go on from it, and shows the focus frame while it holds the focus unedited. */
class AppLabel : public juce::Label
{
public:
    AppLabel (const juce::String& componentName = {}, const juce::String& text = {});

    void paintOverChildren (juce::Graphics&) override;

protected:
    /** An AppTextEditor in the label's font that ends the edit on Escape and Return and keeps
        those keys from travelling further. */
    juce::TextEditor* createEditorComponent() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

private:
    /** Runs the framework's end of an edit; when the editor held the focus and nothing took it
        meanwhile, the label takes it back (the editor goes with the edit, and the focus with it). */
    template <typename EndEdit> void endEditKeepingFocus (EndEdit&& endEdit);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLabel)
};

/** A list box that repaints on focus changes and can refuse drags started by touch or pen.

    The framework starts a row drag from inside the list without a hook of ours, after asking the
    model for the drag description; models of an AppListBox therefore ask dragMayStart() there
    and return no description when it answers false. */
class AppListBox : public juce::ListBox
{
public:
    AppListBox();
    ~AppListBox() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** Starts a drag of the rows unless the event comes from touch or pen while touch dragging
        is not allowed. */
    void startDragAndDrop (const juce::MouseEvent&, const juce::SparseSet<int>& rowsToDrag,
                           const juce::var& dragDescription, bool allowDraggingToOtherWindows);

    /** Whether a drag from the press now under way may start: false while the press on the list
        came from touch or pen and allowTouchDrag is false. */
    bool dragMayStart() const;

    /** Whether a drag from this kind of input source may start. */
    bool dragMayStartFrom (juce::MouseInputSource::InputSourceType) const;

    /** Makes the row the only selected one and tells the model; a row outside the list clears
        the selection (the model is told -1). Does not scroll. */
    void selectSingleRow (int row);

    /** Drags started by touch or pen are allowed. */
    bool allowTouchDrag = true;

private:
    struct PressWatcher : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override { lastPress = e.source.getType(); }
        juce::MouseInputSource::InputSourceType lastPress = juce::MouseInputSource::InputSourceType::mouse;
    };

    PressWatcher pressWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppListBox)
};

/** A text button drawn by the theme. */
class AppTextButton : public juce::TextButton
{
public:
    AppTextButton (const juce::String& componentName, const juce::String& buttonText);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextButton)
};

/** A text editor in the theme's font (its label's font inside a label) that lets Escape and
    Return travel on to its parents after telling its listeners. */
class AppTextEditor : public juce::TextEditor
{
public:
    AppTextEditor (const juce::String& componentName = {}, juce::juce_wchar passwordCharacter = 0);

    /** Applies the theme's base font, or the font of the label the editor sits in, to all text. */
    void applyThemeFont();

    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextEditor)
};
} // namespace cmn
