#pragma once

#include "cmn/ui/AppControls.h"
#include "cmn/ui/LobbyViewBase.h"

#include <memory>

namespace cmn
{
/** The lobby page "Shortcut keys": a tree of the application's commands by category, each with
    up to three key buttons and a button that adds a key. Keys are changed in a key-entry window;
    a key that a command holds already moves only after a question. Changes go straight into the
    key mappings of the application's command manager. The tree remembers across runs which
    categories were open (settings "key.mapping.openness." + category, blanks as "_").

    The editor and its parts reach the command manager only through the virtual operations. */
class LobbyKeyMappingPage : public LobbyPageBase
{
public:
    static constexpr int keyMappingPageId = 3;
    /** Command flag: the command is not shown in key editors. */
    static constexpr int hiddenFromKeyEditorFlag = 8;
    /** Command flag: the command's keys are shown but cannot be changed. */
    static constexpr int readOnlyInKeyEditorFlag = 16;
    /** The most keys a command row shows (and the editor gives a command). */
    static constexpr int maxKeysShown = 3;

    class ShortcutKeysEditor;

    explicit LobbyKeyMappingPage (LobbyViewBase* ownerView);
    ~LobbyKeyMappingPage() override;

    /** The commands the editor may show: the application's own, then those of the main window's
        client. Gathered on the first call and kept. */
    virtual juce::Array<juce::CommandID> getCommandsToShow();
    /** True for a command to show that the command manager knows and does not hide from key
        editors. */
    virtual bool shouldCommandBeIncluded (juce::CommandID commandId);
    /** True for a known command flagged read-only in key editors. */
    virtual bool isCommandReadOnly (juce::CommandID commandId);
    virtual juce::String getDescriptionForKeyPress (const juce::KeyPress& key);
    /** The command manager's categories, each once, in the order of their first command. */
    virtual juce::StringArray getCommandCategories();
    /** The commands of a category, in registration order. */
    virtual juce::Array<juce::CommandID> getCommandsInCategory (const juce::String& category);
    /** The command's short name; empty for an unknown command. */
    virtual juce::String getCommandName (juce::CommandID commandId);

    /** The settings key that keeps a category's openness. */
    static juce::String getOpennessKey (const juce::String& category);

    /** The editor, made when the page first gets a parent. */
    ShortcutKeysEditor* getEditor() const noexcept { return editor.get(); }
    juce::KeyPressMappingSet* getKeyMappings() const noexcept { return keyMappings; }

    void parentHierarchyChanged() override;
    void resized() override;

private:
    std::unique_ptr<ShortcutKeysEditor> editor;
    juce::KeyPressMappingSet* keyMappings = nullptr;
    juce::Array<juce::CommandID> commandsToShow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyKeyMappingPage)
};

/** The tree of commands with their key buttons, and "Reset to defaults" under it. */
class LobbyKeyMappingPage::ShortcutKeysEditor : public juce::Component
{
public:
    class ChangeKeyButton;
    class ItemComponent;

    ShortcutKeysEditor (LobbyKeyMappingPage& owner, juce::KeyPressMappingSet& keyMappings);
    ~ShortcutKeysEditor() override;

    LobbyKeyMappingPage& getPage() const noexcept { return page; }
    juce::KeyPressMappingSet& getKeyMappings() const noexcept { return keyMappings; }
    juce::TreeView& getTree() noexcept { return tree; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    const juce::Drawable* getPlusIcon() const noexcept { return plusIcon.get(); }

    /** The row of a command while its category is open and the row is on screen, else none. */
    ItemComponent* findRow (juce::CommandID commandId);
    /** The tree item of a category, or none. */
    juce::TreeViewItem* findCategory (const juce::String& category);

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void resized() override;

private:
    class TopLevelItem;
    class CategoryItem;
    class MappingItem;

    void rebuildPlusIcon();

    LobbyKeyMappingPage& page;
    juce::KeyPressMappingSet& keyMappings;
    juce::TreeView tree;
    AppTextButton resetButton{ "Reset to defaults", "Reset to defaults" };
    std::unique_ptr<juce::Drawable> plusIcon;
    std::unique_ptr<TopLevelItem> topLevelItem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutKeysEditor)
};

/** One command's row: its name, then its key buttons and the add button lined up from the right
    edge. Takes no clicks itself; its buttons do. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent : public juce::Component
{
public:
    ItemComponent (ShortcutKeysEditor& owner, juce::CommandID commandId);
    ~ItemComponent() override;

    juce::CommandID getCommandId() const noexcept { return commandId; }
    /** The key buttons first, the add button last. */
    const juce::OwnedArray<ChangeKeyButton>& getButtons() const noexcept { return keyButtons; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    ShortcutKeysEditor& owner;
    juce::OwnedArray<ChangeKeyButton> keyButtons;
    juce::CommandID commandId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

/** A key button (key index 0 to 2: change or remove that key) or the add button (index -1). */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton : public juce::Button
{
public:
    class KeyEntryWindow;

    ChangeKeyButton (ShortcutKeysEditor& owner, juce::CommandID commandId, const juce::String& name, int keyIndex);

    juce::CommandID getCommandId() const noexcept { return commandId; }
    int getKeyIndex() const noexcept { return keyIndex; }

    /** Opens the key-entry window over the client window. */
    void startKeyEntry();
    /** Gives the key to this button's command in the button's place. A key that a command holds
        already is moved only after a question, unless doNotAsk is set. */
    void setNewKey (const juce::KeyPress& key, bool doNotAsk);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;

private:
    ShortcutKeysEditor& owner;
    juce::CommandID commandId;
    int keyIndex;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChangeKeyButton)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeKeyButton)
};

/** Captures the next key combination pressed, every key included (Escape and Return too), and
    says which command holds it now. "Ok" closes the window and assigns the key shortly after. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow : public juce::Component,
                                                                                 private juce::Button::Listener
{
public:
    KeyEntryWindow (ShortcutKeysEditor& owner, ChangeKeyButton& button);
    ~KeyEntryWindow() override;

    const juce::KeyPress& getLastKeyPress() const noexcept { return lastKeyPress; }
    AppLabel& getMessageLabel() noexcept { return messageLabel; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool) override { return true; }

private:
    void buttonClicked (juce::Button*) override;

    juce::KeyPress lastKeyPress;
    ShortcutKeysEditor& owner;
    juce::Component::SafePointer<ChangeKeyButton> button;
    AppLabel messageLabel;
    AppTextButton okButton{ {}, "Ok" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyEntryWindow)
};
} // namespace cmn
