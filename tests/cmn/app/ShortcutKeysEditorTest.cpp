/*
 * Tests the lobby page on which the user changes shortcut keys, from the rows and buttons it lays
 * out to the key mappings and settings it leaves behind. A fixture registers a small command
 * table, places a client in a real window and opens a lobby on the key page. The tests then click
 * and press keys through the window's peer, follow the dialogs that open, and compare the command
 * manager's mappings with the expected keys. A changed mapping makes the editor rebuild its tree a
 * little later, so rows and buttons are looked up afresh instead of being kept.
 */
#include "StubClient.h"
#include "cmn/core/SettingsFile.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/FullClientDialog.h"
#include "cmn/ui/LobbyKeyMappingPage.h"
#include "TestApp.h"
#include "../ui/PeerInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kz::test::PeerInput;
using kz::test::TestWindow;
using Editor = cmn::LobbyKeyMappingPage::ShortcutKeysEditor;
using KeyButton = Editor::ChangeKeyButton;
using KeyEntryWindow = KeyButton::KeyEntryWindow;

enum Commands
{
    storePatch = 101,
    copyPatch,
    pastePatch,
    secretCommand,
    zoomIn,
    hiddenOnly
};

// Builds a key press with the command modifier, plus the flags in more. The text character is left
// at 0, which JUCE's comparison accepts as equal to whatever character the other key press
// carries.
const juce::KeyPress ctrl (int key, int more = 0)
{
    return juce::KeyPress (key, juce::ModifierKeys (juce::ModifierKeys::commandModifier | more), 0);
}

/** The main window's client with a small command table of its own. */
struct Client : StubClient
{
    void getAllCommands (juce::Array<juce::CommandID>& c) override
    {
        c.addArray ({ storePatch, copyPatch, pastePatch, secretCommand, zoomIn, hiddenOnly });
    }

    // The default keys given here become the mappings when the commands are registered, and
    // resetting the mappings returns to them. The numbers of keys are chosen for the rows: two
    // leave room for the add button, three fill the row.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& r) override
    {
        switch (id)
        {
        case storePatch:
            r.setInfo ("Store patch", {}, "Patch list", 0);
            r.addDefaultKeypress ('s', juce::ModifierKeys::commandModifier);
            r.addDefaultKeypress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
            break;
        case copyPatch:
            r.setInfo ("Copy patch", {}, "Patch list", 0);
            r.addDefaultKeypress ('c', juce::ModifierKeys::commandModifier);
            r.addDefaultKeypress (juce::KeyPress::insertKey, juce::ModifierKeys::commandModifier);
            r.addDefaultKeypress ('k', juce::ModifierKeys::commandModifier);
            break;
        case pastePatch:
            r.setInfo ("Paste patch", {}, "Patch list", cmn::LobbyKeyMappingPage::readOnlyInKeyEditorFlag);
            r.addDefaultKeypress ('v', juce::ModifierKeys::commandModifier);
            break;
        // Hidden, but in a category that has visible commands, so only the row goes and the
        // category stays.
        case secretCommand:
            r.setInfo ("Secret", {}, "Patch list", cmn::LobbyKeyMappingPage::hiddenFromKeyEditorFlag);
            break;
        case zoomIn:
            r.setInfo ("Zoom in", {}, "View", 0);
            r.addDefaultKeypress ('=', juce::ModifierKeys::commandModifier);
            break;
        // The only command of its category, so hiding it must make the category row disappear as
        // well.
        case hiddenOnly:
            r.setInfo ("Internal", {}, "Hidden stuff", cmn::LobbyKeyMappingPage::hiddenFromKeyEditorFlag);
            break;
        default:
            break;
        }
    }
};

// A lobby with just enough pages to hold the key page. The fixture opens it directly on that page,
// and page() relies on it being the current one.
struct Lobby : cmn::LobbyViewBase
{
    void createPages (int, cmn::ClientWndBase*) override
    {
        pages.add (new cmn::LobbyPageBase (0, this, "Preferences"));
        pages.add (new cmn::LobbyKeyMappingPage (this));
        addExitPage();
    }
};

struct ShortcutKeys : ::testing::Test
{
    ShortcutKeys()
    {
        app.initialise();
        app.setTheme (0);
        client.initialise();
        // Registering fills the mapping set with the default keys, so it has to come before
        // openLobby() builds the rows from them.
        app.getCommandManager().registerAllCommandsForTarget (&client);
        window.addAndMakeVisible (client);
        client.setBounds (0, 0, 1100, 720);
        openLobby();
    }

    ~ShortcutKeys() override
    {
        // Each call ends the modal state of the topmost component, so the loop works down through
        // dialogs left open by a failed test.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets the closing dialogs and menus finish their pending work while the lobby and the
        // client still exist.
        kz::test::pump (30);
        lobby.reset();
        window.removeChildComponent (&client);
        app.releaseResources();
    }

    // Opens a new lobby on the key page. To reopen one, reset the old lobby first: its destruction
    // stores which categories are open, and the new one must read those values.
    void openLobby()
    {
        lobby = std::make_unique<Lobby>();
        client.addAndMakeVisible (*lobby);
        lobby->setBounds (client.getLocalBounds());
        lobby->setupPages (cmn::LobbyKeyMappingPage::keyMappingPageId, 0, &client);
    }

    cmn::LobbyKeyMappingPage& page() { return *dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getCurrentPage()); }
    Editor& editor() { return *page().getEditor(); }
    juce::KeyPressMappingSet& mappings() { return *app.getCommandManager().getKeyMappings(); }
    // Returns a copy, so a list taken before a change can be compared with the mappings after it.
    juce::Array<juce::KeyPress> keysOf (juce::CommandID id) { return mappings().getKeyPressesAssignedToCommand (id); }

    /** The row of a command, once the tree has made its row components. */
    Editor::ItemComponent* row (juce::CommandID id)
    {
        // The tree makes components for its rows on the message loop, hence the scroll to the top
        // and the short pump. The result is null for a hidden command or one in a closed category,
        // and must not be kept across a rebuild of the tree.
        editor().getTree().getViewport()->setViewPosition (0, 0);
        kz::test::pump (30);
        return editor().findRow (id);
    }

    // Finds a button by its key index, not by its place in the row: 0 is the first key and -1 the
    // add button. It returns a reference, so a missing button is reported by an exception, which
    // ends the test with a failure.
    KeyButton& button (juce::CommandID id, int index)
    {
        if (auto* r = row (id))
            for (auto* b : r->getButtons())
                if (b->getKeyIndex() == index)
                    return *b;

        throw std::runtime_error ("no button " + std::to_string (index) + " for command " + std::to_string (id));
    }

    /** The content of the open full-client dialog, waiting for it to open. */
    template <typename T> T* dialogContent()
    {
        // Looks at the dialog anew on each poll, because one dialog may still be closing when the
        // next opens. Content of another type than T is passed over; after three seconds the
        // result is null.
        T* found = nullptr;
        kz::test::waitUntil (
            [&]
            {
                auto* dialog = app.getFullClientDialog();
                found = dialog != nullptr ? dynamic_cast<T*> (&dialog->getContent()) : nullptr;
                return found != nullptr;
            },
            3000);
        return found;
    }

    // Looks at direct children only and needs the exact button text; null if there is none.
    static juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* c : parent.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    }

    static juce::Label* findLabel (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (c))
                return l;
        return nullptr;
    }

    /** Opens the key-entry window of the button, presses the key (if any) and clicks "Ok". */
    KeyEntryWindow* enterKey (KeyButton& b, const juce::KeyPress& key)
    {
        // Returns with the window still open, so that a test can read its message before it calls
        // clickOk(). Null means the window did not open in time.
        b.startKeyEntry();
        auto* entry = dialogContent<KeyEntryWindow>();
        if (entry == nullptr)
            return nullptr;

        // A default-constructed key press is not valid and stands for "no key pressed".
        if (key.isValid())
        {
            // Sent through the peer, as a real key press would be. A result of true means that
            // some component used the key.
            EXPECT_TRUE (window.getPeer()->handleKeyPress (key)) << "the entry window takes every key";
        }

        return entry;
    }

    // Only for entries that assign without a question: with a conflict another dialog follows and
    // the wait for no dialog may fail. The entry window must not be used afterwards. A failing
    // ASSERT leaves this helper, not the test that called it.
    void clickOk (KeyEntryWindow& entry)
    {
        PeerInput().click (entry.getOkButton());
        ASSERT_TRUE (kz::test::waitUntil ([&] { return app.getFullClientDialog() == nullptr; }, 3000));
        kz::test::pump (250); // the key is assigned 100 ms after the window closed
    }

    // Members are destroyed in reverse order, so the lobby goes first, then the window, the client
    // and the app, and the configuration home last.
    kz::test::ScopedConfigHome home;
    TestApp app;
    Client client;
    TestWindow window{ 1100, 720 };
    std::unique_ptr<Lobby> lobby;
};

//==============================================================================
TEST_F (ShortcutKeys, RowsShowUpToThreeKeysAndTheAddButtonAndHonourTheFlags)
{
    ASSERT_NE (page().getEditor(), nullptr);
    EXPECT_EQ (page().getName(), "Shortcut keys");

    struct Case
    {
        juce::CommandID id;
        int keyButtons;
        bool addVisible, enabled;
    };

    for (auto c : { Case{ storePatch, 2, true, true }, Case{ copyPatch, 3, false, true },
                    Case{ pastePatch, 1, true, false }, Case{ zoomIn, 1, true, true } })
    {
        auto* r = row (c.id);
        ASSERT_NE (r, nullptr) << c.id;
        // The add button is part of the row even when three keys leave it hidden, so there is one
        // button more than there are keys.
        ASSERT_EQ (r->getButtons().size(), c.keyButtons + 1) << c.id;

        for (int i = 0; i < c.keyButtons; ++i)
        {
            EXPECT_TRUE (r->getButtons()[i]->isVisible());
            EXPECT_EQ (r->getButtons()[i]->getName(), keysOf (c.id)[i].getTextDescription());
            EXPECT_EQ (r->getButtons()[i]->isEnabled(), c.enabled) << c.id;
        }

        auto* add = r->getButtons().getLast();
        EXPECT_EQ (add->getKeyIndex(), -1);
        EXPECT_EQ (add->isVisible(), c.addVisible) << c.id;

        // Lined up from the right edge with gaps of 5; the add button square, its place kept.
        const int b = r->getHeight() - 2;
        // In a row 400 wide and 30 high, b is 28 and the add button spans 368 to 396, four pixels
        // from the right edge. The last key button then ends at 363, and each key button is 112 to
        // 224 wide.
        EXPECT_EQ (add->getBounds(), juce::Rectangle<int> (r->getWidth() - 4 - b, 1, b, b)) << c.id;
        for (int i = 0; i + 1 < r->getButtons().size(); ++i)
        {
            EXPECT_EQ (r->getButtons()[i]->getRight() + 5, r->getButtons()[i + 1]->getX()) << c.id;
            EXPECT_GE (r->getButtons()[i]->getWidth(), 4 * b);
            EXPECT_LE (r->getButtons()[i]->getWidth(), 8 * b);
        }
    }

    EXPECT_EQ (row (secretCommand), nullptr) << "flag 8 hides a command";
    EXPECT_NE (editor().findCategory ("Patch list"), nullptr);
    EXPECT_NE (editor().findCategory ("View"), nullptr);
    EXPECT_EQ (editor().findCategory ("Hidden stuff"), nullptr) << "a category with only hidden commands has no row";

    // A read-only command's buttons do not react.
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    PeerInput().click (button (pastePatch, 0));
    PeerInput().click (button (pastePatch, -1));
    kz::test::pump (50);
    EXPECT_EQ (app.getFullClientDialog(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows) << "no menu opened";
}

TEST_F (ShortcutKeys, ChangingAKeyThroughTheEntryWindowKeepsItsPlace)
{
    const auto before = keysOf (storePatch);
    // Index 1 is the command's second key, Ctrl+Shift+S. Ctrl+J must replace it in that position
    // and not be added at the end.
    auto* entry = enterKey (button (storePatch, 1), ctrl ('j'));
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getMessageLabel().getText(), "Key: " + ctrl ('j').getTextDescription());
    clickOk (*entry);

    EXPECT_EQ (keysOf (storePatch), juce::Array<juce::KeyPress> ({ before[0], ctrl ('j') }));

    // The tree was rebuilt with the new key on the button.
    ASSERT_TRUE (kz::test::waitUntil (
        [&]
        {
            return row (storePatch) != nullptr &&
                   row (storePatch)->getButtons()[1]->getName() == ctrl ('j').getTextDescription();
        },
        2000));
}

TEST_F (ShortcutKeys, EscapeIsCapturedAsAKeyAndOkWithoutAKeyChangesNothing)
{
    const auto before = keysOf (zoomIn);
    // The empty key press leaves the window without a key, so "Ok" has nothing to assign.
    auto* entry = enterKey (button (zoomIn, -1), {});
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getMessageLabel().getText(), "Please press a key combination now...");
    clickOk (*entry);
    EXPECT_EQ (keysOf (zoomIn), before);

    // Escape commonly dismisses a dialog; here it has to reach the entry window as a key like the
    // others.
    entry = enterKey (button (zoomIn, -1), juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_NE (entry, nullptr);
    EXPECT_NE (app.getFullClientDialog(), nullptr) << "Escape did not close the window";
    EXPECT_EQ (entry->getLastKeyPress(), juce::KeyPress (juce::KeyPress::escapeKey));
    clickOk (*entry);
    // The add button has index -1, so its key goes after the existing ones.
    EXPECT_EQ (keysOf (zoomIn),
               juce::Array<juce::KeyPress> ({ before[0], juce::KeyPress (juce::KeyPress::escapeKey) }));
}

TEST_F (ShortcutKeys, AKeyHeldByAnotherCommandMovesOnlyAfterTheQuestion)
{
    const auto storeKey = keysOf (storePatch)[0];

    // The refusal comes first and must leave the mappings untouched, because the second pass
    // starts from the same state.
    for (bool reassign : { false, true })
    {
        auto* entry = enterKey (button (zoomIn, -1), storeKey);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getMessageLabel().getText(),
                   "Key: " + storeKey.getTextDescription() + "\n\n(Currently assigned to \"Store patch\")");
        // clickOk() does not fit here, as the question opens after the entry window and there is
        // again a dialog to wait for.
        PeerInput().click (entry->getOkButton());
        juce::Component* question = nullptr;
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                // Just after the click the dialog may still hold the key entry. The "Re-assign"
                // button tells the question from it.
                question = app.getFullClientDialog() != nullptr ? &app.getFullClientDialog()->getContent() : nullptr;
                return question != nullptr && findTextButton (*question, "Re-assign") != nullptr;
            },
            3000));
        ASSERT_NE (findLabel (*question), nullptr);
        EXPECT_EQ (findLabel (*question)->getText(), "This key is already assigned to the command \"Store patch\"\n\n"
                                                     "Do you want to re-assign it to this new command instead?");

        if (reassign)
            PeerInput().click (*findTextButton (*question, "Re-assign"));
        else
            PeerInput().click (app.getFullClientDialog()->getDismissButton());

        ASSERT_TRUE (kz::test::waitUntil ([&] { return app.getFullClientDialog() == nullptr; }, 3000));
        kz::test::pump (30);

        // Re-assigning moves the key: "Zoom in" goes from one key to two and "Store patch" from
        // two to one. Dismissing the question leaves both as they were.
        EXPECT_EQ (mappings().findCommandForKeyPress (storeKey), reassign ? zoomIn : storePatch) << reassign;
        EXPECT_EQ (keysOf (zoomIn).size(), reassign ? 2 : 1);
        EXPECT_EQ (keysOf (storePatch).size(), reassign ? 1 : 2);
    }
}

TEST_F (ShortcutKeys, AKeyOfTheSameCommandAsksTooAndReassigningKeepsTheOthersInOrder)
{
    // The command's own key asks the question, naming the command itself.
    auto* entry = enterKey (button (copyPatch, 2), keysOf (copyPatch)[0]);
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->getMessageLabel().getText().contains ("Currently assigned to \"Copy patch\""));
    // Closes the window without "Ok", so the mappings stay at their defaults for the cases below.
    app.getFullClientDialog()->exitModalState (0);
    kz::test::pump (30);

    // Assigning directly, as "Re-assign" does: the old key leaves by value, the new one takes
    // its place among the keys that stay.
    const auto a = ctrl ('c'), b = ctrl (juce::KeyPress::insertKey), c = ctrl ('k'), x = ctrl ('j');
    struct Case
    {
        int index;
        juce::KeyPress key;
        juce::Array<juce::KeyPress> expected;
    };

    // In the first case c, at index 2, is replaced by a. Both old places are given up, which
    // leaves b, and a goes behind it: b, a. In the second case c replaces a and leaves its own
    // place, giving c, b. Replacing a by itself changes nothing, and index -1 appends.
    for (auto t : { Case{ 2, a, { b, a } }, Case{ 0, c, { c, b } }, Case{ 1, x, { a, x, c } },
                    Case{ 0, a, { a, b, c } }, Case{ -1, x, { a, b, c, x } } })
    {
        // Each case changes the mappings, so each starts again from a, b, c.
        mappings().resetToDefaultMappings();
        ASSERT_EQ (keysOf (copyPatch), juce::Array<juce::KeyPress> ({ a, b, c }));
        // A button outside the tree, which a rebuild of the rows does not delete. With true as the
        // second argument the key is assigned without asking, so the result can be checked at
        // once.
        KeyButton direct (editor(), copyPatch, {}, t.index);
        direct.setNewKey (t.key, true);
        EXPECT_EQ (keysOf (copyPatch), t.expected) << t.index << " " << t.key.getTextDescription();
    }

    // An empty key press changes nothing.
    mappings().resetToDefaultMappings();
    KeyButton direct (editor(), copyPatch, {}, 1);
    direct.setNewKey ({}, true);
    EXPECT_EQ (keysOf (copyPatch), juce::Array<juce::KeyPress> ({ a, b, c }));
}

TEST_F (ShortcutKeys, TheKeyMenuRemovesAKeyAndTheOthersKeepTheirOrder)
{
    const auto keys = keysOf (copyPatch);
    // Counted before the click, so that the wait can recognise the menu by the one window it adds.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    PeerInput().click (button (copyPatch, 1));
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windows + 1; }, 2000));

    // The menu's own window takes the keys: down to the second item past the separator, Return.
    auto& desktop = juce::Desktop::getInstance();
    // The menu was opened last and is therefore the last component on the desktop.
    auto* menuWindow = desktop.getComponent (desktop.getNumComponents() - 1);
    ASSERT_NE (menuWindow->getPeer(), nullptr);
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
        menuWindow->getPeer()->handleKeyPress (juce::KeyPress (key));

    ASSERT_TRUE (kz::test::waitUntil ([&] { return keysOf (copyPatch).size() == 2; }, 2000));
    // Removing index 1 leaves the first and the third key in their old order.
    EXPECT_EQ (keysOf (copyPatch), juce::Array<juce::KeyPress> ({ keys[0], keys[2] }));

    // The row now has room for the add button again.
    ASSERT_TRUE (kz::test::waitUntil (
        [&] { return row (copyPatch) != nullptr && row (copyPatch)->getButtons().getLast()->isVisible(); }, 2000));
}

TEST_F (ShortcutKeys, OpennessSurvivesARebuildAndARestart)
{
    // The space in the category name becomes an underscore in the settings key.
    EXPECT_EQ (cmn::LobbyKeyMappingPage::getOpennessKey ("Patch list"), "key.mapping.openness.Patch_list");

    auto* patchList = editor().findCategory ("Patch list");
    ASSERT_NE (patchList, nullptr);
    ASSERT_TRUE (patchList->isOpen()) << "no stored key: open";
    // The button sits below the tree, so its position shows whether the tree shrinks when the
    // category's three rows disappear.
    const int resetYOpen = editor().getResetButton().getY();
    patchList->setOpen (false);
    EXPECT_EQ (row (storePatch), nullptr);
    EXPECT_LT (editor().getResetButton().getY(), resetYOpen) << "the tree's height follows its rows";

    // A key change rebuilds the tree; the closed category stays closed, the open one open.
    mappings().addKeyPress (zoomIn, ctrl ('y'));
    ASSERT_TRUE (
        kz::test::waitUntil ([&] { return row (zoomIn) != nullptr && row (zoomIn)->getButtons().size() == 3; }, 2000));
    ASSERT_NE (editor().findCategory ("Patch list"), nullptr);
    EXPECT_FALSE (editor().findCategory ("Patch list")->isOpen());
    EXPECT_TRUE (editor().findCategory ("View")->isOpen());

    // Leaving the lobby stores the openness; the next lobby (and the next run) reads it.
    lobby.reset();
    // The default passed is the opposite of the expected value, so a setting that was never stored
    // fails the check too.
    EXPECT_FALSE (app.getProperties().getBoolValue ("key.mapping.openness.Patch_list", true));
    EXPECT_TRUE (app.getProperties().getBoolValue ("key.mapping.openness.View", false));
    app.saveSettings();

    // The next run reads the settings file afresh.
    {
        // A second object on the same file sees only what saveSettings() has written, not the
        // values the app holds in memory.
        const cmn::SettingsFile nextRun (app.getProperties().getFile());
        EXPECT_FALSE (nextRun.getBoolValue ("key.mapping.openness.Patch_list", true));
        EXPECT_TRUE (nextRun.getBoolValue ("key.mapping.openness.View", false));
    }

    openLobby();
    EXPECT_FALSE (editor().findCategory ("Patch list")->isOpen());
    EXPECT_TRUE (editor().findCategory ("View")->isOpen());
}

TEST_F (ShortcutKeys, TheTreeGrowsUntilTheResetButtonReachesTheFoot)
{
    auto& e = editor();
    // With a font height unit of 20, b is 36 and a row 34. The six rows make the tree 6 * 34 + 8 =
    // 212 high and put the button at 218, a gap of 6.
    const int b = juce::roundToInt (1.8 * cmn::getDefaultTheme().fontHeightUnit);
    const int rowH = juce::roundToInt (1.7 * cmn::getDefaultTheme().fontHeightUnit);

    // Two categories, three rows shown under the first and one under the second.
    EXPECT_EQ (e.getTree().getHeight(), 6 * rowH + 8);
    EXPECT_EQ (e.getResetButton().getBounds(),
               juce::Rectangle<int> (0, 6 * rowH + 14,
                                     cmn::getDefaultTheme().getTextButtonWidthToFitText (e.getResetButton(), b), b));

    // Too low for all rows: at 4 * 34 = 136 the tree shrinks to 136 - 36 - 8 = 92. The button
    // moves to 98, keeping the gap of 6, and ends 2 above the foot.
    e.setSize (e.getWidth(), 4 * rowH);
    EXPECT_EQ (e.getTree().getHeight(), 4 * rowH - b - 8);
    EXPECT_EQ (e.getResetButton().getY(), 4 * rowH - b - 2);
}

TEST_F (ShortcutKeys, ResetRestoresTheDefaultsAndCancelChangesNothing)
{
    const auto defaults = keysOf (storePatch);
    // One command loses a key and another gains one, so a reset has to both restore and remove.
    mappings().removeKeyPress (storePatch, 0);
    mappings().addKeyPress (zoomIn, ctrl ('y'));
    const auto changedStore = keysOf (storePatch);
    const auto changedZoom = keysOf (zoomIn);

    // "Cancel" comes first because it must keep the changes, which "Reset" then needs in order to
    // have something to undo.
    for (auto choice : { juce::String ("Cancel"), juce::String ("Reset") })
    {
        PeerInput().click (editor().getResetButton());
        juce::AlertWindow* alert = nullptr;
        ASSERT_TRUE (kz::test::waitUntil (
            [&]
            {
                alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                return alert != nullptr;
            },
            3000));
        EXPECT_EQ (alert->getName(), "Reset to defaults");
        EXPECT_EQ (alert->getNumButtons(), 2);
        if (choice == "Reset")
        {
            kz::test::pump (50);
            kz::test::saveSnapshot (*alert, "key-reset-question-standard");
        }
        alert->triggerButtonClick (choice);
        ASSERT_TRUE (
            kz::test::waitUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 3000));
        kz::test::pump (50);

        if (choice == "Cancel")
        {
            EXPECT_EQ (keysOf (storePatch), changedStore);
            EXPECT_EQ (keysOf (zoomIn), changedZoom);
        }
        else
        {
            EXPECT_EQ (keysOf (storePatch), defaults);
            // Back to its single default key: the added Ctrl+Y is gone.
            EXPECT_EQ (keysOf (zoomIn).size(), 1);
        }
    }
}

TEST_F (ShortcutKeys, SnapshotsInBothThemes)
{
    for (bool dark : { false, true })
    {
        app.setTheme (dark ? 1 : 0);
        // Tells the components already in the window about the new theme; the pump then gives them
        // time to lay out and repaint.
        window.sendLookAndFeelChange();
        kz::test::pump (50);
        const juce::String suffix (dark ? "dark" : "standard");
        ASSERT_NE (row (copyPatch), nullptr);
        EXPECT_EQ (row (copyPatch)->getButtons().size(), 4);
        EXPECT_TRUE (kz::test::saveSnapshot (*lobby, "shortcut-keys-" + suffix).existsAsFile());

        // Ctrl+S belongs to "Store patch", so the picture shows the entry window with its note
        // about the conflict.
        auto* entry = enterKey (button (zoomIn, -1), ctrl ('s'));
        ASSERT_NE (entry, nullptr);
        kz::test::pump (50);
        EXPECT_TRUE (kz::test::saveSnapshot (client, "key-entry-conflict-" + suffix).existsAsFile());
        // Closes the entry without assigning the key, so the second theme starts with the same
        // mappings.
        app.getFullClientDialog()->exitModalState (0);
        ASSERT_TRUE (kz::test::waitUntil ([&] { return app.getFullClientDialog() == nullptr; }, 3000));
    }
}
} // namespace
