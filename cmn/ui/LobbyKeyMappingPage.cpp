/*
 * Shows the application's commands in a tree by category, with a button for each shown key, and
 * lets the user add, change, remove or reset keys. The page creates the editor once it has a
 * parent and answers its questions about commands. A new key travels from the entry window to
 * setNewKey, which changes the mapping set or first asks about a conflict. The set then sends a
 * change message, and the root item rebuilds the tree from it. Since a rebuild deletes the rows
 * and their buttons, windows and menus hold a button through a SafePointer and test it before use.
 */
#include "cmn/ui/LobbyKeyMappingPage.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/FullClientDialog.h"

namespace cmn
{
namespace
{
    /** The embedded icon of the add button: a plus sign. */
    constexpr int plusIconId = 28;
    /** How long after "Ok" the key is assigned, once the window has closed (ms). */
    constexpr int assignDelayMs = 100;

    int rounded (double v) { return juce::roundToInt (v); }

    int unitH() { return getDefaultTheme().fontHeightUnit; }
    int unitW() { return getDefaultTheme().letterWidthUnit; }

    // Null while there are no application services; callers then do without stored openness.
    juce::PropertiesFile* settings()
    {
        auto* services = AppServices::get();
        return services != nullptr ? services->getSettings() : nullptr;
    }

    juce::ApplicationCommandManager* appCommandManager()
    {
        auto* services = AppServices::get();
        return services != nullptr ? services->getCommandManager() : nullptr;
    }

    /** The message label on top, the button centred at the foot. */
    void layoutWindow (juce::Component& window, juce::Component& label, juce::Component& button)
    {
        // Shares out the height from the top: margin, label, foot margin, and what is left goes to
        // the button, so a low window shrinks the button first. With H 20, a letter width of 10
        // and a window of 260 by 200, the label gets y 20 and height 102, and the button x 76, y
        // 144, width 108 and height 36.
        const int w = window.getWidth(), h = window.getHeight();
        const int H = unitH();
        const int top = juce::jmin (h, H);
        int rest = h - top;

        const int m = rounded (0.5 * unitW());
        const int labelHeight = juce::jmin (rest, 3 * rounded (1.7 * H));
        label.setBounds (m, top, juce::jmax (0, w - 2 * m), juce::jmax (0, labelHeight));
        rest -= labelHeight;

        const int bottomMargin = juce::jmin (rest, H);
        rest -= bottomMargin;
        const int b = rounded (1.8 * H);
        const int buttonHeight = juce::jmin (rest, b);

        const int x = juce::jmin (w, (w - 3 * b) / 2);
        button.setBounds (x, h - bottomMargin - buttonHeight, juce::jmin (w - x, 3 * b), buttonHeight);
    }

    void setUpMessageLabel (AppLabel& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        // A scale of 1 stops the label from squeezing long text sideways, so it wraps instead.
        label.setMinimumHorizontalScale (1.0f);
        label.setJustificationType (juce::Justification::centredTop);
    }

    /** Asks whether a key that a command holds already should move to the button's command. */
    class AskUserWindow : public juce::Component, private juce::Button::Listener
    {
    public:
        using ChangeKeyButton = LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton;

        AskUserWindow (LobbyKeyMappingPage::ShortcutKeysEditor& o, ChangeKeyButton& b, const juce::KeyPress& k,
                       juce::CommandID previous)
            : owner (o),
              button (&b),
              newKey (k),
              previousCommand (previous)
        {
            setOpaque (true);
            const auto name = owner.getPage().getCommandName (previousCommand);
            setUpMessageLabel (
                messageLabel,
                juce::String ("This key is already assigned to the command \"CMDN\"").replace ("CMDN", name) + "\n\n" +
                    "Do you want to re-assign it to this new command instead?");
            addAndMakeVisible (messageLabel);
            reassignButton.setWantsKeyboardFocus (false);
            reassignButton.addListener (this);
            addAndMakeVisible (reassignButton);
            // Comes after the children are added, because the size change runs resized, which
            // places them.
            setSize (rounded (40 * unitW()), rounded (10 * unitH()));
        }

        ~AskUserWindow() override { reassignButton.removeListener (this); }

        void paint (juce::Graphics& g) override { g.fillAll (getDefaultTheme().windowBackgroundColour); }
        void resized() override { layoutWindow (*this, messageLabel, reassignButton); }

    private:
        void buttonClicked (juce::Button*) override
        {
            // The tree may have been rebuilt while the question was open, which deletes the
            // button; the window then just closes. Passing true keeps setNewKey from asking the
            // same question again.
            if (button != nullptr)
                button->setNewKey (newKey, true);

            dismissEnclosingDialog (this, 1);
        }

        LobbyKeyMappingPage::ShortcutKeysEditor& owner;
        juce::Component::SafePointer<ChangeKeyButton> button;
        AppLabel messageLabel;
        AppTextButton reassignButton{ {}, "Re-assign" };
        juce::KeyPress newKey;
        juce::CommandID previousCommand;
    };
} // namespace

//==============================================================================
class LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem : public juce::TreeViewItem
{
public:
    MappingItem (ShortcutKeysEditor& o, juce::CommandID id)
        : owner (o),
          commandId (id)
    {
    }

    juce::CommandID getCommandId() const noexcept { return commandId; }

    // Derived from the command id, so a rebuilt item has the same name as the one it replaces and
    // the tree can match saved openness to it.
    juce::String getUniqueName() const override { return juce::String (commandId) + "_id"; }
    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return rounded (1.7 * unitH()); }
    bool canBeSelected() const override { return false; }
    void itemOpennessChanged (bool) override { owner.resized(); }

    // The tree calls this when it needs a component for the row and owns the result. Keys are read
    // at that point, so a change of mapping needs new items, not just a repaint.
    std::unique_ptr<juce::Component> createItemComponent() override
    {
        return std::make_unique<ItemComponent> (owner, commandId);
    }

private:
    ShortcutKeysEditor& owner;
    juce::CommandID commandId;
};

//==============================================================================
class LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem : public juce::TreeViewItem
{
public:
    CategoryItem (ShortcutKeysEditor& o, juce::String name)
        : owner (o),
          category (std::move (name))
    {
    }

    const juce::String& getCategory() const noexcept { return category; }

    juce::String getUniqueName() const override { return category + "_cat"; }
    // Must be true even while the category is empty: its rows are made on opening, and the tree
    // would otherwise offer nothing to open.
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return rounded (1.7 * unitH()); }
    bool canBeSelected() const override { return false; }

    void itemOpennessChanged (bool isNowOpen) override
    {
        // Rows exist only while the category is open. The test for zero keeps a second call with
        // true from adding each command twice; closing deletes the rows, so the next opening reads
        // the command list afresh.
        if (isNowOpen)
        {
            if (getNumSubItems() == 0)
                for (auto id : owner.page.getCommandsInCategory (category))
                    if (owner.page.shouldCommandBeIncluded (id))
                        addSubItem (new MappingItem (owner, id));
        }
        else
        {
            clearSubItems();
        }

        // The tree's height follows its rows, so opening or closing a category also moves the
        // reset button below it.
        owner.resized();
    }

    void paintItem (juce::Graphics& g, int width, int height) override
    {
        auto& theme = getDefaultTheme();
        g.setColour (theme.textColour);
        g.setFont (theme.boldFont);
        g.drawText (category, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
    }

private:
    ShortcutKeysEditor& owner;
    juce::String category;
};

//==============================================================================
class LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem : public juce::TreeViewItem,
                                                              public juce::Button::Listener,
                                                              public juce::ChangeListener
{
public:
    explicit TopLevelItem (ShortcutKeysEditor& o)
        : owner (o)
    {
        setLinesDrawnForSubItems (false);
        owner.keyMappings.addChangeListener (this);
    }

    ~TopLevelItem() override
    {
        // Runs while the categories still exist; they are deleted after this body, with the base
        // class.
        storeOpenness();
        owner.keyMappings.removeChangeListener (this);
    }

    juce::String getUniqueName() const override { return "keys"; }
    bool mightContainSubItems() override { return true; }
    void itemOpennessChanged (bool) override { owner.resized(); }

    /** Rebuilds the categories, keeping the rows that were open open. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        // A tree without categories counts as a first build and takes its openness from the
        // settings. Later builds take it from the tree itself, which also holds the scroll
        // position.
        const bool firstBuild = getNumSubItems() == 0;
        std::unique_ptr<juce::XmlElement> openness;

        if (! firstBuild)
        {
            // Must be read before clearSubItems, which deletes the items whose state it records.
            // The settings are brought up to date at the same time.
            openness = owner.tree.getOpennessState (true);
            storeOpenness();
        }

        clearSubItems();
        auto& page = owner.page;

        for (auto& category : page.getCommandCategories())
        {
            bool anyShown = false;

            // A category whose commands are all hidden or unknown gets no heading, as it would
            // open to nothing.
            for (auto id : page.getCommandsInCategory (category))
                anyShown = anyShown || page.shouldCommandBeIncluded (id);

            if (anyShown)
                addSubItem (new CategoryItem (owner, category));
        }

        if (firstBuild)
        {
            auto* props = settings();

            // Without settings, or without a stored value for the category, it starts open.
            for (int i = 0; i < getNumSubItems(); ++i)
                if (auto* category = dynamic_cast<CategoryItem*> (getSubItem (i)))
                    category->setOpen (props == nullptr ||
                                       props->getBoolValue (getOpennessKey (category->getCategory()), true));
        }
        else if (openness != nullptr)
        {
            // The items are new objects, so the state is matched through their unique names.
            // Opening a category here also makes its rows again.
            owner.tree.restoreOpennessState (*openness, true);
        }

        owner.resized();
    }

    /** "Reset to defaults", after a question. */
    void buttonClicked (juce::Button*) override
    {
        // The question is asynchronous and the editor may be deleted before the answer, hence the
        // safe pointer. Any result but 1 leaves the mappings alone. After a reset the mapping
        // set's change message rebuilds the tree, so nothing is refreshed here.
        juce::Component::SafePointer<ShortcutKeysEditor> editor (&owner);
        auto options =
            juce::MessageBoxOptions()
                .withIconType (juce::MessageBoxIconType::QuestionIcon)
                .withTitle ("Reset to defaults")
                .withMessage ("Are you sure you want to reset all the key assignemets to their default state?")
                .withButton ("Reset")
                .withButton ("Cancel")
                .withAssociatedComponent (&owner);

        juce::AlertWindow::showAsync (options,
                                      [editor] (int result)
                                      {
                                          if (result == 1 && editor != nullptr)
                                              editor->getKeyMappings().resetToDefaultMappings();
                                      });
    }

    /** Stores each category's openness; one left at the default counts as open. */
    void storeOpenness()
    {
        auto* props = settings();

        if (props == nullptr)
            return;

        // Compares the item's own state instead of calling isOpen: an item left at the default
        // asks its tree for the answer and would count as closed without one. That is the case
        // when the editor's destructor has detached the root before deleting it.
        for (int i = 0; i < getNumSubItems(); ++i)
            if (auto* category = dynamic_cast<CategoryItem*> (getSubItem (i)))
                props->setValue (getOpennessKey (category->getCategory()),
                                 category->getOpenness() != Openness::opennessClosed);
    }

private:
    ShortcutKeysEditor& owner;
};

//==============================================================================
LobbyKeyMappingPage::LobbyKeyMappingPage (LobbyViewBase* owner)
    : LobbyPageBase (keyMappingPageId, owner, "Shortcut keys")
{
    setOpaque (false);

    if (auto* manager = appCommandManager())
        keyMappings = manager->getKeyMappings();
}

// The editor and its items refer to the page, so they are deleted while the page's members still
// exist.
LobbyKeyMappingPage::~LobbyKeyMappingPage() { editor.reset(); }

juce::String LobbyKeyMappingPage::getOpennessKey (const juce::String& category)
{
    // Spaces become underscores: "Key test" gives "key.mapping.openness.Key_test". Changing this
    // form would orphan the values already stored.
    return "key.mapping.openness." + category.replaceCharacter (' ', '_');
}

juce::Array<juce::CommandID> LobbyKeyMappingPage::getCommandsToShow()
{
    // Collected once and then kept, so commands added later do not appear in a list that is
    // already filled. While the list is empty, each call tries again, which covers calls made
    // before the application services exist. The main component's commands are added after the
    // application's own, without duplicates.
    if (commandsToShow.isEmpty())
    {
        if (auto* app = AppServices::get())
        {
            app->getAllCommands (commandsToShow);

            juce::Array<juce::CommandID> clientCommands;

            if (auto* target = dynamic_cast<juce::ApplicationCommandTarget*> (app->getMainComponent()))
                target->getAllCommands (clientCommands);

            for (auto id : clientCommands)
                commandsToShow.addIfNotAlreadyThere (id);
        }
    }

    return commandsToShow;
}

bool LobbyKeyMappingPage::shouldCommandBeIncluded (juce::CommandID commandId)
{
    // Two conditions must hold: the command is offered by the application or its main component,
    // and it is registered with the command manager without the hidden flag. A command the manager
    // does not know is left out.
    if (! getCommandsToShow().contains (commandId))
        return false;

    auto* manager = appCommandManager();
    auto* info = manager != nullptr ? manager->getCommandForID (commandId) : nullptr;
    return info != nullptr && (info->flags & hiddenFromKeyEditorFlag) == 0;
}

bool LobbyKeyMappingPage::isCommandReadOnly (juce::CommandID commandId)
{
    auto* manager = appCommandManager();
    auto* info = manager != nullptr ? manager->getCommandForID (commandId) : nullptr;
    // An unknown command counts as editable.
    return info != nullptr && (info->flags & readOnlyInKeyEditorFlag) != 0;
}

juce::String LobbyKeyMappingPage::getDescriptionForKeyPress (const juce::KeyPress& key)
{
    return key.getTextDescription();
}

juce::StringArray LobbyKeyMappingPage::getCommandCategories()
{
    auto* manager = appCommandManager();
    return manager != nullptr ? manager->getCommandCategories() : juce::StringArray();
}

juce::Array<juce::CommandID> LobbyKeyMappingPage::getCommandsInCategory (const juce::String& category)
{
    auto* manager = appCommandManager();
    return manager != nullptr ? manager->getCommandsInCategory (category) : juce::Array<juce::CommandID>();
}

juce::String LobbyKeyMappingPage::getCommandName (juce::CommandID commandId)
{
    auto* manager = appCommandManager();
    auto* info = manager != nullptr ? manager->getCommandForID (commandId) : nullptr;
    return info != nullptr ? info->shortName : juce::String();
}

void LobbyKeyMappingPage::parentHierarchyChanged()
{
    // Called on each change among the parents, so the test for an existing editor keeps it to one.
    // Without a mapping set there is nothing to edit and the page stays empty.
    if (getParentComponent() != nullptr && editor == nullptr && keyMappings != nullptr)
    {
        editor = std::make_unique<ShortcutKeysEditor> (*this, *keyMappings);
        editor->setOpaque (false);
        // Adding the editor runs its own parentHierarchyChanged, which builds the tree for the
        // first time.
        addAndMakeVisible (*editor);
        // The page may have its size already, in which case no later resize would place the new
        // editor.
        resized();
    }
}

void LobbyKeyMappingPage::resized()
{
    if (editor == nullptr)
        return;

    const int H = unitH(), W = unitW();
    const int top = rounded (0.2 * H);
    // The width depends on the font units and not on the page's width. With H 20, W 10 and a page
    // 400 high, the editor lies at x 34, y 4 and measures 486 by 392.
    editor->setBounds (rounded (1.7 * H), top, juce::jmax (0, rounded (48.6 * W)),
                       juce::jmax (0, getHeight() - 2 * top));
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ShortcutKeysEditor (LobbyKeyMappingPage& owner,
                                                             juce::KeyPressMappingSet& mappings)
    : page (owner),
      keyMappings (mappings)
{
    // Made first, since it is both the listener of the reset button and the root of the tree.
    topLevelItem = std::make_unique<TopLevelItem> (*this);

    addAndMakeVisible (resetButton);
    resetButton.addListener (topLevelItem.get());

    addAndMakeVisible (tree);
    tree.setRootItemVisible (false);
    // Categories without a state of their own count as open; storeOpenness relies on the same
    // default.
    tree.setDefaultOpenness (true);
    tree.setRootItem (topLevelItem.get());
    tree.setIndentSize (12);

    page.getCommandsToShow();
    rebuildPlusIcon();
}

LobbyKeyMappingPage::ShortcutKeysEditor::~ShortcutKeysEditor()
{
    // The order matters: the button and the tree hold plain pointers to the root item, and the
    // tree does not own it. Both must let go before the item is deleted, or they would be left
    // pointing at freed memory.
    resetButton.removeListener (topLevelItem.get());
    tree.setRootItem (nullptr);
    topLevelItem.reset();
    plusIcon.reset();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::rebuildPlusIcon()
{
    // The colour is fixed in the drawable, so a new look needs a new icon. Buttons ask for the
    // icon at each paint and keep no pointer to the old one.
    plusIcon = BinResManager::getColouredDrawable (plusIconId, getDefaultTheme().textColour);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::parentHierarchyChanged()
{
    // Builds the rows directly, with no broadcaster, because the mapping set sends a message only
    // when a key changes.
    topLevelItem->changeListenerCallback (nullptr);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::lookAndFeelChanged()
{
    rebuildPlusIcon();
    repaint();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    int rowsHeight = 0;

    // Counts the rows now reachable: the hidden root is left out, and a closed category counts as
    // a single row.
    for (int i = 0; i < tree.getNumRowsInTree(); ++i)
        if (auto* item = tree.getItemOnRow (i))
            rowsHeight += item->getItemHeight();

    int treeHeight = h;

    if (resetButton.isVisible())
    {
        const int b = rounded (1.8 * unitH());
        // The tree is as tall as its rows plus 8, up to the height that leaves room for the
        // button. With H 20 and height 400, b is 36: five rows of 34 give 178 and put the button
        // at y 184, while twelve rows would need 416 and are held to 356, so the tree scrolls.
        treeHeight = juce::jmin (h - b - 8, rowsHeight + 8);
        resetButton.setBounds (0, treeHeight + 6, getDefaultTheme().getTextButtonWidthToFitText (resetButton, b), b);
    }

    tree.setBounds (0, 0, w, treeHeight);
}

juce::TreeViewItem* LobbyKeyMappingPage::ShortcutKeysEditor::findCategory (const juce::String& category)
{
    for (int i = 0; i < topLevelItem->getNumSubItems(); ++i)
        if (auto* item = dynamic_cast<CategoryItem*> (topLevelItem->getSubItem (i)))
            if (item->getCategory() == category)
                return item;

    return nullptr;
}

LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent*
LobbyKeyMappingPage::ShortcutKeysEditor::findRow (juce::CommandID commandId)
{
    // Looks only at rows the tree has now. A command in a closed category has no item, and an item
    // may have no component yet; both give null.
    for (int i = 0; i < tree.getNumRowsInTree(); ++i)
        if (auto* item = dynamic_cast<MappingItem*> (tree.getItemOnRow (i)))
            if (item->getCommandId() == commandId)
            {
                // The tree wraps the row's own component in one of its own.
                auto* wrapper = tree.getItemComponent (item);

                if (auto* own = dynamic_cast<ItemComponent*> (wrapper))
                    return own;

                for (auto* child : wrapper != nullptr ? wrapper->getChildren() : juce::Array<juce::Component*>())
                    if (auto* own = dynamic_cast<ItemComponent*> (child))
                        return own;
            }

    return nullptr;
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::ItemComponent (ShortcutKeysEditor& o, juce::CommandID id)
    : owner (o),
      commandId (id)
{
    // Clicks beside the buttons pass through to the tree, while the buttons still receive theirs.
    setInterceptsMouseClicks (false, true);

    auto& page = owner.page;
    const bool readOnly = page.isCommandReadOnly (commandId);
    const auto keys = owner.keyMappings.getKeyPressesAssignedToCommand (commandId);

    // Each button remembers its key's place in the command's list, which removal and replacement
    // use later. Keys beyond maxKeysShown stay assigned but get no button.
    for (int i = 0; i < juce::jmin (maxKeysShown, keys.size()); ++i)
        keyButtons.add (new ChangeKeyButton (owner, commandId, page.getDescriptionForKeyPress (keys[i]), i));

    // Index -1 marks the add button, which is put last and so stands at the right end.
    keyButtons.add (new ChangeKeyButton (owner, commandId, {}, -1));

    for (int i = 0; i < keyButtons.size(); ++i)
    {
        auto* b = keyButtons[i];
        b->setEnabled (! readOnly);
        addChildComponent (b);
        // Three buttons at most: with three keys the add button stays hidden (its place kept).
        b->setVisible (i + 1 <= maxKeysShown);
    }
}

LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::~ItemComponent() = default;

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::paint (juce::Graphics& g)
{
    auto& theme = getDefaultTheme();
    // The first button is the leftmost, so the name gets the space before it, but at least 40
    // pixels even if the buttons leave less.
    const int firstX = keyButtons.isEmpty() ? getWidth() : keyButtons.getFirst()->getX();
    g.setColour (theme.textColour);
    g.setFont (theme.baseFont);
    g.drawFittedText (owner.page.getCommandName (commandId), 4, 0, juce::jmax (40, firstX - 5), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::resized()
{
    const auto& font = getDefaultTheme().baseFont;
    int x = getWidth() - 4;

    // Places the buttons from right to left, hidden ones included, with 5 pixels between them. In
    // a row of 480 by 34, size is 32: the add button takes x 444 to 476. A key whose text is 50
    // wide needs 56, is raised to the minimum of 128 and takes x 311 to 439.
    for (int i = keyButtons.size(); --i >= 0;)
    {
        auto* b = keyButtons[i];
        const int size = getHeight() - 2;
        int width = size;

        if (b->getKeyIndex() >= 0)
            width = juce::jlimit (4 * size, 8 * size, (int)std::ceil (font.getStringWidthFloat (b->getName())) + 6);

        b->setBounds (x - width, 1, width, size);
        x = b->getX() - 5;
    }
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::ChangeKeyButton (ShortcutKeysEditor& o, juce::CommandID id,
                                                                           const juce::String& name, int index)
    : juce::Button (name),
      owner (o),
      commandId (id),
      keyIndex (index)
{
    setWantsKeyboardFocus (false);
    // A key button reacts as soon as the mouse goes down and opens its menu; the add button waits
    // for the release.
    setTriggeredOnMouseDown (keyIndex >= 0);
    setTooltip (keyIndex < 0 ? "Adds a new key assignement" : "Click to change this key assignement");
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::paintButton (juce::Graphics& g, bool highlighted,
                                                                            bool down)
{
    auto& theme = getDefaultTheme();

    if (isEnabled())
    {
        // A read-only command's buttons are disabled and get no background or frame, so its keys
        // read as plain text. The outline is drawn half a pixel inwards so that its full width
        // stays within the button.
        const float alpha = down ? 0.2f : (highlighted ? 0.1f : 0.05f);
        const auto area = getLocalBounds().toFloat();
        g.setColour (theme.textColour.withAlpha (alpha));
        g.fillRoundedRectangle (area, 4.0f);
        g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);
    }

    if (keyIndex >= 0)
    {
        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawFittedText (getName(), 4, 0, getWidth() - 8, getHeight(), juce::Justification::centred, 1);
    }
    else if (auto* icon = owner.getPlusIcon())
    {
        // Keeps 8 pixels free on each side, so a button of 32 leaves 16 by 16 for the icon. It may
        // shrink to fit but is not enlarged.
        icon->drawWithin (
            g, { 8.0f, 8.0f, (float)juce::jmax (0, getWidth() - 16), (float)juce::jmax (0, getHeight() - 16) },
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::clicked()
{
    if (keyIndex < 0)
    {
        startKeyEntry();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Change this key assignement");
    menu.addSeparator();
    menu.addItem (2, "Remove this key assignement");

    // The menu runs asynchronously, and a mapping change meanwhile rebuilds the rows and deletes
    // this button. Closing the menu without a choice gives 0, which does nothing.
    juce::Component::SafePointer<ChangeKeyButton> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [self] (int result)
                        {
                            if (self == nullptr)
                                return;

                            if (result == 1)
                                self->startKeyEntry();
                            else if (result == 2)
                                self->owner.keyMappings.removeKeyPress (self->commandId, self->keyIndex);
                        });
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::startKeyEntry()
{
    if (auto* app = AppServices::get())
        app->showFullClientDialog ("New key assignement", std::make_unique<KeyEntryWindow> (owner, *this), 0, 0.25f);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::setNewKey (const juce::KeyPress& key, bool doNotAsk)
{
    // A key entry confirmed before any key was pressed arrives here as an invalid key and changes
    // nothing.
    if (! key.isValid())
        return;

    auto& mappings = owner.keyMappings;
    // Zero means the key is free. A key in use, even by this same command, leads to the question
    // below unless the caller has asked already; AskUserWindow then calls back with doNotAsk set.
    const auto previous = mappings.findCommandForKeyPress (key);

    if (previous == 0 || doNotAsk)
    {
        // The old key goes by value and the new one takes its place, so the command's other
        // keys keep their order (removing by index after the new key left another place of
        // the same command would shift them).
        const auto keys = mappings.getKeyPressesAssignedToCommand (commandId);
        int index = keyIndex;

        // False for the add button's -1 and for an index the list no longer reaches. Both cases
        // append the key at the end.
        if (juce::isPositiveAndBelow (keyIndex, keys.size()))
        {
            const auto oldKey = keys[keyIndex];

            if (oldKey == key)
                return;

            // Where the old key stands once the new key has left this command.
            index = 0;
            // Keys that stand before the old one keep their places, except the new key itself if
            // it is among them. With keys A, B, C and B replaced by A, the index is 0: removing A
            // and B leaves C, and A goes in front, giving A, C. Inserting at the button's index 1
            // would give C, A.
            for (int i = 0; i < keyIndex; ++i)
                if (keys[i] != key)
                    ++index;

            // Takes the key from whichever command holds it. Adding does not do this, so without
            // it the key could belong to two commands.
            mappings.removeKeyPress (key);
            mappings.removeKeyPress (oldKey);
        }
        else
        {
            index = -1;
            mappings.removeKeyPress (key);
        }

        // The set's change message is delivered later on the message thread, so the tree is
        // rebuilt after these steps and this button still exists here.
        mappings.addKeyPress (commandId, key, index);
        return;
    }

    if (auto* app = AppServices::get())
        app->showFullClientDialog ("Change key assignement",
                                   std::make_unique<AskUserWindow> (owner, *this, key, previous), 0, 0.25f);
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::KeyEntryWindow (ShortcutKeysEditor& o,
                                                                                          ChangeKeyButton& b)
    : owner (o),
      button (&b)
{
    setOpaque (true);
    setUpMessageLabel (messageLabel, "Please press a key combination now...");
    addAndMakeVisible (messageLabel);

    // The button must not take the focus, or it would receive keys such as Return that the user
    // wants to assign. The window itself takes them.
    okButton.setWantsKeyboardFocus (false);
    okButton.addListener (this);
    addAndMakeVisible (okButton);

    setWantsKeyboardFocus (true);
    setSize (rounded (26 * unitW()), rounded (10 * unitH()));
}

LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::~KeyEntryWindow()
{
    okButton.removeListener (this);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::paint (juce::Graphics& g)
{
    g.fillAll (getDefaultTheme().windowBackgroundColour);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::resized()
{
    layoutWindow (*this, messageLabel, okButton);
}

bool LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::keyPressed (const juce::KeyPress& key)
{
    // Each key press replaces the one before; nothing is assigned until "Ok". The text also names
    // the command that holds the key, as an early sign of the question that setNewKey will ask.
    lastKeyPress = key;
    auto& page = owner.page;
    auto message = "Key: " + page.getDescriptionForKeyPress (key);

    if (const auto holder = owner.keyMappings.findCommandForKeyPress (key); holder != 0)
        message << "\n\n("
                << juce::String ("Currently assigned to \"CMDN\"").replace ("CMDN", page.getCommandName (holder))
                << ")";

    messageLabel.setText (message, juce::dontSendNotification);
    // Reports the key as handled, so it does not travel on to the parents and set off what they
    // bind to it, such as Escape.
    return true;
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::buttonClicked (juce::Button*)
{
    dismissEnclosingDialog (this, 1);

    auto target = button;
    auto key = lastKeyPress;
    // The delayed call carries copies of the button pointer and the key, not this window, which
    // may be gone by then. If the button has been deleted meanwhile, the key is dropped. Passing
    // false lets setNewKey open its question when another command holds the key.
    juce::Timer::callAfterDelay (assignDelayMs,
                                 [target, key]
                                 {
                                     if (target != nullptr)
                                         target->setNewKey (key, false);
                                 });
}
} // namespace cmn
