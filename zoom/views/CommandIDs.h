#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application commands. Ids 10018 and 10031 to 10036 are not used. */
namespace CommandIDs
{
enum : juce::CommandID
{
    /** Back from the online browser to the patch editor. */
    editorMode = 10000,
    /** Signs in and opens the online patch browser. */
    onlineMode = 10001,
    createBackup = 10002,
    restoreBackup = 10003,
    toggleTuner = 10004,
    tapTempo = 10005,
    browserBack = 10006,
    browserForward = 10007,
    browserRefresh = 10008,
    /** The online browser's start page. */
    browserPatchList = 10009,
    ejectDevice = 10010,
    /** Closes the device and scans the ports again. */
    rescanDevices = 10011,
    /** The lobby at its preferences page. */
    showOptions = 10012,
    showAudioDevices = 10013,
    /** The lobby at its help page. */
    showHelp = 10014,
    importPatch = 10015,
    exportPatch = 10016,
    sharePatch = 10017,
    cutPatch = 10019,
    copyPatch = 10020,
    pastePatch = 10021,
    clearPatch = 10022,
    appendEffect = 10023,
    removeEffect = 10024,
    expressionPedalSetup = 10025,
    effectOptions = 10026,
    revertChanges = 10027,
    applyChanges = 10028,
    nextPatch = 10029,
    prevPatch = 10030,
    /** The online browser slides in after a successful sign-in. */
    sharedPatchesRepository = 10037,
    /** Stores a patch found on the forum into the cell the user picked. */
    installDownloadedPatch = 10038,
    checkForUpdates = 10039,
    showCommunityForum = 10040,
    showQuickStart = 10041,
    showOnlineGuide = 10042,
    /** Shows the last failed port check. */
    showScanLog = 10043,
    showDrumsPopup = 10044,
    saveEffectsSetAsPreset = 10045,
    /** Start-up step: the silent update check when enabled, then the device scan. */
    initOnStartup = 10100,
    effectDragStarted = 10101,
    effectDragEnded = 10102,
};
} // namespace CommandIDs
