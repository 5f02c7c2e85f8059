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
    /** Fills the form with the window background and returns the text colour. */
    juce::Colour paintBackground (juce::Graphics& g);
    /** Draws the avatar filling the area, centred, its overflow cut, on the text colour. */
    void paintAvatar (juce::Graphics& g, juce::Rectangle<int> area);
    /** Centres the buttons in a row at y as a group, the first on the left, with half the last
        one's width between them; a hidden first button leaves the last one centred alone. */
    static void layoutButtonRow (juce::Button& first, juce::Button& last, int x0, int columnWidth, int y);

    juce::WeakReference<PlimForumManager> manager;
};
