/*
 * Keeps the fixed list of commands with their texts, category, default key and key editor
 * visibility, and copies an entry into JUCE's command info on request. The list is built on first
 * use and not changed afterwards. Lookups by id and the filling of command info all go through
 * that one list, so an id without an entry gives a null pointer or false.
 */
#include "zoom/views/PlimCommandTable.h"

#include "zoom/views/CommandIDs.h"

namespace
{
constexpr const char* general = "General";
constexpr const char* preset = "Preset";
// Names for the last column of the table. Hidden concerns the key editor alone: browserBack is
// hidden there and still has Alt+Left as its default key.
constexpr bool hidden = true;
constexpr bool shown = false;

// A default-constructed KeyPress is invalid, which fillInfo takes as "no default key".
juce::KeyPress none() { return {}; }
/** A letter with the command modifier (Ctrl on Linux). */
juce::KeyPress ctrl (char letter) { return juce::KeyPress (letter, juce::ModifierKeys::commandModifier, 0); }
juce::KeyPress key (int code) { return juce::KeyPress (code); }
juce::KeyPress alt (int code) { return juce::KeyPress (code, juce::ModifierKeys::altModifier, 0); }

std::vector<PlimCommandTable::Entry> makeEntries()
{
    using namespace CommandIDs;
    using K = juce::KeyPress;

    // Each row follows the field order of Entry: id, short name, description, category, default
    // key, hidden flag. The values are matched by position, so two swapped texts would still
    // compile.
    return {
        { initOnStartup, "InitOnStartup", "", preset, none(), hidden },
        { editorMode, "Editor", "Device patch editor mode", general, none(), hidden },
        { onlineMode, "Online", "Online patches browser", general, none(), hidden },
        { createBackup, "Create a device backup", "", general, ctrl ('b'), shown },
        { restoreBackup, "Restore a device backup", "", general, ctrl ('r'), shown },
        { toggleTuner, "Device tuner on/off", "", general, ctrl ('t'), shown },
        { tapTempo, "Tap tempo", "", general, none(), hidden },
        { browserBack, "Back", "", general, alt (K::leftKey), hidden },
        { browserForward, "Forward", "", general, alt (K::rightKey), hidden },
        { browserRefresh, "Refresh", "", general, key (K::F5Key), hidden },
        { browserPatchList, "Patch list", "", general, key (K::F5Key), hidden },
        { ejectDevice, "Eject Device", "", general, ctrl ('j'), shown },
        { rescanDevices, "Rescan devices", "", general, ctrl ('d'), shown },
        { showOptions, "Options", "", general, key (K::F2Key), shown },
        { showAudioDevices, "Audio devices", "", general, none(), shown },
        { showHelp, "Help", "", general, key (K::F1Key), shown },
        { importPatch, "Import the patch data from a file", "", preset, ctrl ('i'), shown },
        { exportPatch, "Export the patch data to a file", "", preset, ctrl ('e'), shown },
        { sharePatch, "Share the patch online", "", preset, none(), hidden },
        { sharedPatchesRepository, "Shared patches repository", "", preset, none(), hidden },
        { installDownloadedPatch, "Install downloaded patch", "", preset, none(), hidden },
        { cutPatch, "Cut the patch data and put it on the Clipboard", "", preset, ctrl ('x'), shown },
        { copyPatch, "Copy the patch data and put it on the Clipboard", "", preset, ctrl ('c'), shown },
        { pastePatch, "Paste the contents of the Clipboard", "", preset, ctrl ('v'), shown },
        { clearPatch, "Clear current patch", "", preset, key (K::deleteKey), shown },
        { appendEffect, "Append an effect", "", preset, none(), hidden },
        { removeEffect, "Remove the effect", "", preset, none(), hidden },
        { expressionPedalSetup, "Expression pedal assignment", "Setup of the expression pedal parameters", preset,
          none(), hidden },
        { effectOptions, "Selected effect options", "", preset, none(), hidden },
        { revertChanges, "Revert changes", "", preset, ctrl ('z'), shown },
        { applyChanges, "Apply changes", "", preset, ctrl ('a'), shown },
        { nextPatch, "Next patch", "", preset, key (K::downKey), shown },
        { prevPatch, "Prev patch", "", preset, key (K::upKey), shown },
        { checkForUpdates, "Check for updates", "", general, none(), hidden },
        { showCommunityForum, "Kestrum Community Forum", "", general, none(), hidden },
        { showQuickStart, "Show quick start wizard", "", general, none(), hidden },
        { showOnlineGuide, "Show online guide wizard", "", general, none(), hidden },
        { showScanLog, "Show devices scan log", "", general, none(), hidden },
        { showDrumsPopup, "Show drums popup", "", general, none(), hidden },
        { saveEffectsSetAsPreset, "Save a current effects set as a preset", "", general, none(), hidden },
        { effectDragStarted, "Effect drag started", "", general, none(), hidden },
        { effectDragEnded, "Effect drag ended", "", general, none(), hidden },
    };
}
} // namespace

// The local static is initialised once, even with several threads calling, and lives until the
// program ends. References to the list and pointers to its entries therefore stay valid between
// calls.
const std::vector<PlimCommandTable::Entry>& PlimCommandTable::getEntries()
{
    static const std::vector<Entry> entries = makeEntries();
    return entries;
}

// Searches from the top, so the first entry with the id wins. The result points into the static
// list and must not be deleted.
const PlimCommandTable::Entry* PlimCommandTable::find (juce::CommandID id)
{
    for (auto& entry : getEntries())
        if (entry.id == id)
            return &entry;

    return nullptr;
}

// Fills info from the entry with this id. For createBackup that gives the category "General",
// Ctrl+B as default key and flags of 0; for an unknown id it returns false and leaves info
// untouched.
bool PlimCommandTable::fillInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    auto* entry = find (id);

    if (entry == nullptr)
        return false;

    // Must come before the flag below is added, because setInfo overwrites the flags. Passing 0
    // leaves the command enabled and unticked.
    info.setInfo (entry->shortName, entry->description, entry->category, 0);

    // The key is added to those already in info, so filling the same object twice would list it
    // twice.
    if (entry->defaultKey.isValid())
        info.addDefaultKeypress (entry->defaultKey.getKeyCode(), entry->defaultKey.getModifiers());

    // Or-ed in so that other flags are kept.
    if (entry->hiddenFromKeyEditor)
        info.flags |= juce::ApplicationCommandInfo::hiddenFromKeyEditor;

    return true;
}
