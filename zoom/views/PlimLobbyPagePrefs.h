#pragma once

#include "cmn/ui/AppButtons.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/LobbyViewBase.h"

#include <memory>

/** The editor of the backup file-name template: a caption, the template's text field and a help
    button. Every keystroke is stored; Escape puts back the template stored before typing began. */
class PlimBackupNameTemplate : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    static constexpr const char* title = "Back-up presets file name template";

    PlimBackupNameTemplate();
    ~PlimBackupNameTemplate() override;

    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;

    /** The help text of the template's formatting codes, one line each. */
    static juce::String getHelpText();

    cmn::AppTextEditor& getEditor() noexcept { return editor; }
    cmn::SvgDrawableButton& getHelpButton() noexcept { return helpButton; }

private:
    static constexpr const char* nothingRemembered = "*";

    cmn::AppLabel caption;
    cmn::AppTextEditor editor;
    cmn::SvgDrawableButton helpButton;
    juce::String remembered{ nothingRemembered };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimBackupNameTemplate)
};

/** The lobby's "Preferences" page: the application's switches, each bound to one setting and stored
    at once, and the backup file-name template. */
class PlimLobbyPagePrefs : public cmn::LobbyPageBase, public juce::Button::Listener
{
public:
    static constexpr int pageId = 0;

    explicit PlimLobbyPagePrefs (cmn::LobbyViewBase* lobby);
    ~PlimLobbyPagePrefs() override;

    void resized() override;
    void buttonClicked (juce::Button*) override {}

    /** The switch row with the caption; none when there is no such row. */
    cmn::LobbySwitchButton* findRow (const juce::String& caption) const;
    PlimBackupNameTemplate& getTemplateEditor() noexcept { return *templateEditor; }

private:
    std::unique_ptr<cmn::LobbySwitchButton> makeRow (const juce::String& caption, std::function<bool()> getter,
                                                     std::function<void (bool)> setter);

    std::unique_ptr<cmn::AppLabel> generalCaption;
    std::unique_ptr<cmn::LobbySwitchButton> checkUpdates, preventScreensaver, warmIndicators, autoSave;
    std::unique_ptr<PlimBackupNameTemplate> templateEditor;
    std::unique_ptr<cmn::AppLabel> effectsCaption;
    std::unique_ptr<cmn::LobbySwitchButton> flatControls, changeOnRelease;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLobbyPagePrefs)
};
