/*
 * Starts the real application and its main window for each test, then compares the commands held
 * by the application's command manager with a fixed table of IDs, names, categories and
 * visibility. The fixture builds the application first and the window second, and takes them down
 * in reverse, so a test never inherits commands or key mappings from the one before. Most checks
 * read the manager's registered copy of a command, while the paste test asks the window directly
 * for its current state. The last test replaces the window under the same application to see that
 * edited shortcuts survive.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "zoom/app/PlimMain.h"
#include "zoom/views/CommandIDs.h"
#include "zoom/views/PlimClientWnd.h"

namespace
{
/** The product's client window registered with the application's command manager. */
class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* app = PlimMain::getInstance();
        app->initialise();
        client = std::make_unique<PlimClientWnd> (nullptr);
        // A fatal failure here makes the framework skip the test body, so tests can use client and
        // the registered commands without checking them again. TearDown still runs.
        ASSERT_TRUE (client->initialise());
    }

    void TearDown() override
    {
        // The window goes while the application and its command manager still exist; deleting the
        // application first would leave the window's destructor without them.
        client.reset();
        PlimMain::deleteInstance();
    }

    // Does not create the application on demand, so it may only be called between SetUp and
    // TearDown; outside that span the pointer is null and is dereferenced.
    juce::ApplicationCommandManager& manager() { return PlimMain::getInstanceWithoutCreating()->getCommandManager(); }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the
    // application's whole life.
    kz::test::ScopedConfigHome config;
    std::unique_ptr<PlimClientWnd> client;
};

struct Row
{
    // Row order counts as well as the value: position i is compared with position i of the
    // window's list, which is why 10037 and 10038 sit between 10017 and 10019.
    juce::CommandID id;
    const char* name;
    const char* category;
    // The inverse of the hiddenFromKeyEditor flag: true means the flag must be clear.
    bool shown;
};

// Every command in the order of the command list, with what the shortcut-key editor shows.
const Row table[] = {
    { 10100, "InitOnStartup", "Preset", false },
    { 10000, "Editor", "General", false },
    { 10001, "Online", "General", false },
    { 10002, "Create a device backup", "General", true },
    { 10003, "Restore a device backup", "General", true },
    { 10004, "Device tuner on/off", "General", true },
    { 10005, "Tap tempo", "General", false },
    { 10006, "Back", "General", false },
    { 10007, "Forward", "General", false },
    { 10008, "Refresh", "General", false },
    { 10009, "Patch list", "General", false },
    { 10010, "Eject Device", "General", true },
    { 10011, "Rescan devices", "General", true },
    { 10012, "Options", "General", true },
    { 10013, "Audio devices", "General", true },
    { 10014, "Help", "General", true },
    { 10015, "Import the patch data from a file", "Preset", true },
    { 10016, "Export the patch data to a file", "Preset", true },
    { 10017, "Share the patch online", "Preset", false },
    { 10037, "Shared patches repository", "Preset", false },
    { 10038, "Install downloaded patch", "Preset", false },
    { 10019, "Cut the patch data and put it on the Clipboard", "Preset", true },
    { 10020, "Copy the patch data and put it on the Clipboard", "Preset", true },
    { 10021, "Paste the contents of the Clipboard", "Preset", true },
    { 10022, "Clear current patch", "Preset", true },
    { 10023, "Append an effect", "Preset", false },
    { 10024, "Remove the effect", "Preset", false },
    { 10025, "Expression pedal assignment", "Preset", false },
    { 10026, "Selected effect options", "Preset", false },
    { 10027, "Revert changes", "Preset", true },
    { 10028, "Apply changes", "Preset", true },
    { 10029, "Next patch", "Preset", true },
    { 10030, "Prev patch", "Preset", true },
    { 10039, "Check for updates", "General", false },
    { 10040, "Kestrum Community Forum", "General", false },
    { 10041, "Show quick start wizard", "General", false },
    { 10042, "Show online guide wizard", "General", false },
    { 10043, "Show devices scan log", "General", false },
    { 10044, "Show drums popup", "General", false },
    { 10045, "Save a current effects set as a preset", "General", false },
    { 10101, "Effect drag started", "General", false },
    { 10102, "Effect drag ended", "General", false },
};

TEST_F (Commands, ListedInOrderWithTheirNamesAndCategories)
{
    juce::Array<juce::CommandID> listed;
    client->getAllCommands (listed);
    // Must be fatal, because the loop below indexes table by the listed position and a longer list
    // would read past its end. Both sides are 42 now.
    ASSERT_EQ (listed.size(), (int)std::size (table));

    for (int i = 0; i < listed.size(); ++i)
    {
        const auto& row = table[i];
        EXPECT_EQ (listed[i], row.id) << "position " << i;

        auto* info = manager().getCommandForID (row.id);
        ASSERT_NE (info, nullptr) << row.id;
        EXPECT_EQ (info->shortName, row.name) << row.id;
        EXPECT_EQ (info->categoryName, row.category) << row.id;
    }

    // These IDs lie in the gaps and just outside the used ranges, for example 10018 between 10017
    // and 10019, or 10099 and 10103 around 10100 to 10102. A command added under one of them must
    // be taken off this list and given a row.
    for (juce::CommandID absent : { 10018, 10031, 10032, 10033, 10034, 10035, 10036, 10046, 10099, 10103 })
        EXPECT_EQ (manager().getCommandForID (absent), nullptr) << absent;
}

TEST_F (Commands, OnlyThreeCommandsHaveADescription)
{
    for (auto& row : table)
    {
        juce::String expected;

        if (row.id == CommandIDs::editorMode)
            expected = "Device patch editor mode";
        else if (row.id == CommandIDs::onlineMode)
            expected = "Online patches browser";
        else if (row.id == CommandIDs::expressionPedalSetup)
            expected = "Setup of the expression pedal parameters";

        // Three IDs get a text above; the other 39 rows compare with a String that was never
        // assigned.
        EXPECT_EQ (manager().getCommandForID (row.id)->description, expected) << row.id;
    }
}

TEST_F (Commands, TheShortcutKeyEditorListsExactlyTheVisibleCommands)
{
    auto* mappings = manager().getKeyMappings();
    juce::KeyMappingEditorComponent editor (*mappings, true);

    for (auto& row : table)
    {
        // Checks visibility twice, through the editor's own decision and through the raw flag, so
        // a change in either one shows up separately.
        EXPECT_EQ (editor.shouldCommandBeIncluded (row.id), row.shown) << row.id;
        const bool hiddenFlag =
            (manager().getCommandForID (row.id)->flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0;
        EXPECT_EQ (hiddenFlag, ! row.shown) << row.id;
    }

    // Categories come in order of first appearance among the registered commands. "Preset" leads
    // only because 10100 is registered before 10000, so moving that row would swap the two.
    EXPECT_EQ (manager().getCommandCategories(), juce::StringArray ({ "Preset", "General" }));
}

TEST_F (Commands, DefaultKeysUseCtrlAsTheCommandModifier)
{
    using K = juce::KeyPress;
    // On macOS the command modifier is the Cmd key, so the test stops here rather than reporting
    // every Ctrl row below.
    ASSERT_EQ (juce::ModifierKeys::commandModifier, juce::ModifierKeys::ctrlModifier);
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    const struct
    {
        // In the three-argument form the last value is the text character; 0 leaves it
        // unspecified, so the match rests on key code and modifiers.
        K key;
        juce::CommandID command;
    } keys[] = {
        { K ('b', ctrl, 0), 10002 },
        { K ('r', ctrl, 0), 10003 },
        { K ('t', ctrl, 0), 10004 },
        { K (K::leftKey, alt, 0), 10006 },
        { K (K::rightKey, alt, 0), 10007 },
        { K (K::F5Key), 10008 },
        { K ('j', ctrl, 0), 10010 },
        { K ('d', ctrl, 0), 10011 },
        { K (K::F2Key), 10012 },
        { K (K::F1Key), 10014 },
        { K ('i', ctrl, 0), 10015 },
        { K ('e', ctrl, 0), 10016 },
        { K ('x', ctrl, 0), 10019 },
        { K ('c', ctrl, 0), 10020 },
        { K ('v', ctrl, 0), 10021 },
        { K (K::deleteKey), 10022 },
        { K ('z', ctrl, 0), 10027 },
        { K ('a', ctrl, 0), 10028 },
        { K (K::downKey), 10029 },
        { K (K::upKey), 10030 },
    };

    auto* mappings = manager().getKeyMappings();

    for (auto& k : keys)
        EXPECT_EQ (mappings->findCommandForKeyPress (k.key), k.command) << k.key.getTextDescription();

    // "Patch list" also defaults to F5, which goes to the first registered of the two: "Refresh".
    EXPECT_TRUE (manager().getCommandForID (10009)->defaultKeypresses.contains (K (K::F5Key)));

    int keyed = 0;
    for (auto& row : table)
        keyed += manager().getCommandForID (row.id)->defaultKeypresses.isEmpty() ? 0 : 1;
    // The 20 keys above belong to 20 different commands, and "Patch list" adds one more whose F5
    // resolves elsewhere: 20 + 1 = 21. A new default key needs a row in keys and a higher count
    // here.
    EXPECT_EQ (keyed, 21);

    // Without the command modifier a letter is no shortcut.
    EXPECT_EQ (mappings->findCommandForKeyPress (K ('b')), 0);
    // A result of 0 means that no command is mapped to the key.
    EXPECT_EQ (mappings->findCommandForKeyPress (K ('b', alt, 0)), 0);
}

TEST_F (Commands, PasteIsDisabledWhileNoPatchWasCopied)
{
    juce::ApplicationCommandInfo paste (CommandIDs::pastePatch);
    // Fills a fresh info object from the window, so the flags reflect the state at this moment and
    // not the copy stored at registration.
    client->getCommandInfo (CommandIDs::pastePatch, paste);
    EXPECT_NE (paste.flags & juce::ApplicationCommandInfo::isDisabled, 0);

    juce::ApplicationCommandInfo copy (CommandIDs::copyPatch);
    client->getCommandInfo (CommandIDs::copyPatch, copy);
    // Copy is enabled in the same state, which shows that the disabled flag is particular to paste
    // and not set on the whole clipboard group.
    EXPECT_EQ (copy.flags & juce::ApplicationCommandInfo::isDisabled, 0);
}

TEST_F (Commands, StoredShortcutsOverrideTheDefaults)
{
    auto* mappings = manager().getKeyMappings();
    mappings->removeKeyPress (juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0));
    mappings->addKeyPress (CommandIDs::createBackup, juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0));
    // Has to precede the new window, so that the edited mappings are already stored when it
    // initialises.
    PlimMain::getAdapter()->saveKeyMappings();

    // The second window is constructed before the assignment destroys the first, so both exist for
    // a moment. The application is not restarted, which keeps the mappings pointer usable below.
    client = std::make_unique<PlimClientWnd> (nullptr);
    ASSERT_TRUE (client->initialise());
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('k', juce::ModifierKeys::ctrlModifier, 0)),
               CommandIDs::createBackup);
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('b', juce::ModifierKeys::ctrlModifier, 0)), 0);
    // Ctrl+T was never edited, so it shows that untouched defaults remain beside the changed
    // shortcut.
    EXPECT_EQ (mappings->findCommandForKeyPress (juce::KeyPress ('t', juce::ModifierKeys::ctrlModifier, 0)),
               CommandIDs::toggleTuner);
}
} // namespace
