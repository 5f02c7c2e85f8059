#pragma once

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"
#include "zoom/editors/PlimBaseEditor.h"

#include <memory>

class PlimEffectFactory;

/** The "Patch" panel: the current cell's label in a large badge (or, for an extra cell without label, a
    button that saves the current effects as a patch), the patch name and the patch description, both
    edited in place, and a menu button for the patch menu.

    The editor view loads the fields from the device without notification (setPatchName, setDescription,
    setCellLabel) and reads them back trimmed after each change message, which only the user's edits send. */
class PlimPresetInfoEditor : public PlimBaseEditor,
                             public juce::ChangeListener,
                             public juce::Label::Listener,
                             public juce::Button::Listener
{
public:
    /** A label edited in place with an optional length limit, set of allowed characters and several
        lines. Unlike a plain AppLabel it takes mouse clicks. */
    class EditableLabel : public cmn::AppLabel
    {
    public:
        EditableLabel();

        /** The longest text the editor accepts (-1 or 0: no limit) and the characters it accepts (empty:
            any). */
        void setInputLimits (int maximumLength, const juce::String& allowedCharacters);
        void setMultiLine (bool shouldBeMultiLine) noexcept { multiLine = shouldBeMultiLine; }

        int getMaximumLength() const noexcept { return maxLength; }
        const juce::String& getAllowedCharacters() const noexcept { return allowedChars; }
        bool isMultiLine() const noexcept { return multiLine; }

        juce::MouseCursor getMouseCursor() override;

        /** A click elsewhere while the text is edited takes the text, as Return does; a click on a component
            marked with this property (or inside one) throws the text away, as Escape does. */
        static const juce::Identifier discardsTypedText;
        void inputAttemptWhenModal() override;

    protected:
        void editorShown (juce::TextEditor* editor) override;
        void editorAboutToBeHidden (juce::TextEditor* editor) override;

    private:
        int maxLength = -1;
        juce::String allowedChars;
        bool multiLine = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableLabel)
    };

    PlimPresetInfoEditor (PlimDeviceManager* manager, PlimDevice* device);
    ~PlimPresetInfoEditor() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** "Patch". */
    juce::String getTitle() override;
    /** Builds the header, the badge's save button, the captions and both fields. */
    void createContent() override;
    void updateContent() override;

    /** Shows the cell's label in the badge; an empty label hides the header and shows the save button. */
    void setCellLabel (const juce::String& label);
    const juce::String& getCellLabel() const noexcept { return cellLabel; }
    /** Sets the name field; with notification it counts as the user's edit. */
    void setPatchName (const juce::String& name, juce::NotificationType notification);
    /** The name field's text without surrounding white space. */
    juce::String getPatchName() const;
    /** Closes a field still being edited, taking its text as Return does, or throwing it away as Escape does. */
    void closeTypedEdit (bool discard);
    /** Sets the description field (without notification) and its tooltip. */
    void setDescription (const juce::String& text);
    /** The description field's text without surrounding white space. */
    juce::String getDescription() const;

    /** The height the editor view gives the panel: R + rnd(1.6 R) + 2 m. */
    static int getPreferredHeight();

    /** The longest description the field accepts. */
    static constexpr int maxDescriptionLength = 120;
    /** The command the badge's button posts: save the current effects as a patch. */
    static constexpr int savePresetCommand = 10045;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void labelTextChanged (juce::Label* label) override;
    void buttonClicked (juce::Button* button) override;

    EditableLabel& getNameField() noexcept { return nameField; }
    EditableLabel& getDescriptionField() noexcept { return descriptionField; }
    cmn::AppLabel& getHeader() noexcept { return header; }
    cmn::SvgDrawableButton& getPresetButton() noexcept { return presetButton; }
    cmn::ContextMenuButton& getMenuButton() noexcept { return menuButton; }
    juce::Rectangle<int> getBadgeArea() const noexcept { return badgeArea; }

private:
    void refreshCellLabel();
    void showPatchMenu();

    cmn::AppLabel header;
    juce::Rectangle<int> badgeArea;
    std::shared_ptr<PlimEffectFactory> effectFactory;
    juce::String cellLabel;
    cmn::SvgDrawableButton presetButton;
    cmn::AppLabel nameCaption;
    EditableLabel nameField;
    cmn::AppLabel descriptionCaption;
    EditableLabel descriptionField;
    cmn::ContextMenuButton menuButton;
    juce::PropertiesFile* settings = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimPresetInfoEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimPresetInfoEditor)
};
