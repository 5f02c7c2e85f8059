#pragma once

#include "zoom/online/PlimForumManager.h"

#include <juce_gui_extra/juce_gui_extra.h>

/** Base of the forum's sign-in and share forms, shown in a modal call-out that owns them. A form
    holds only a weak link to the forum client, so every handler first checks that the client still
    exists; it closes its enclosing window and names a required field in a bubble. */
class PlimBaseForumForm : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    explicit PlimBaseForumForm (PlimForumManager* manager);
    ~PlimBaseForumForm() override;

    /** Builds the controls and sizes the form; an error text means the form is not shown. */
    virtual juce::String createForm() = 0;
    /** Ends the enclosing dialog window's modal state with the result, else dismisses the
        enclosing call-out (posted; the result is not passed on). */
    virtual void closeForm (int result);

    void paint (juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked (juce::Button*) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}

    /** Focuses the editor and shows "The field "<label without colons>" is required" at it. */
    void showFieldRequired (const juce::String& labelText, juce::Component& editor);
    /** A bubble with the text in the warning colour pointing at the target; it goes after 6000 ms
        or at the next click. */
    void showBubbleMessage (const juce::String& text, juce::Component& target);

    /** The bubble shown last (while it is on screen), its text and what it points at. */
    static juce::BubbleMessageComponent* getLastBubble();
    static juce::String getLastBubbleText();
    static juce::Component* getLastBubbleTarget();

    PlimForumManager* getManager() const { return manager.get(); }

    /** Layout units from the default look-and-feel: base font height and width of "W". */
    static int getFontHeightUnit();
    static int getLetterWidthUnit();
    static juce::Font getBaseFont();

protected:
    /** The measures the forms are laid out on, for a form of the given width whose field labels are
        labelLetters letter widths wide: row height r, margin m, the column (x0, cw) under the heading area,
        the labels' and fields' widths, and the first row below the heading. */
    struct FormGrid
    {
        int h = 0, wd = 0, r = 0, m = 0, x0 = 0, cw = 0, inner = 0, labelWidth = 0, fieldWidth = 0, firstRowY = 0;
        juce::Rectangle<int> heading;

        /** Places a label and its field on one row at y. */
        void placeRow (juce::Component& label, juce::Component& field, int y) const;
    };
    static FormGrid makeGrid (int width, double labelLetters);

    /** Fills the form with the window background and returns the text colour. */
    juce::Colour paintBackground (juce::Graphics& g);
    /** Draws the avatar filling the area, centred, its overflow cut, on the text colour. */
    void paintAvatar (juce::Graphics& g, juce::Rectangle<int> area);
    /** Centres the buttons in a row at y as a group, the first on the left, with half the last
        one's width between them; a hidden first button leaves the last one centred alone. */
    static void layoutButtonRow (juce::Button& first, juce::Button& last, int x0, int columnWidth, int y);

    juce::WeakReference<PlimForumManager> manager;
};
