#pragma once

#include "cmn/core/FileURL.h"
#include "cmn/core/RecentURLList.h"
#include "cmn/ui/AppControls.h"
#include "cmn/ui/LobbyViewBase.h"

#include <functional>

namespace cmn
{
class ClientWndBase;
}

/** What restores a backup file into the open pedal: the editor view of the pedal. */
class PlimBackupRestorer
{
public:
    virtual ~PlimBackupRestorer() = default;
    /** Restores the backup file into the pedal (asking and reporting as a restore does). */
    virtual void handleRestoreBackup (const cmn::FileURL& file) = 0;
};

/** The lobby's "Backup/Restore" page: export all patches to a file, import from a chosen file, or
    import one of the recently used backup files. The page reads and writes no files itself: it posts
    the application's backup and restore commands and hands a recent file to the pedal's editor view. */
class PlimLobbyPageBackup : public cmn::LobbyPageBase,
                            public juce::Button::Listener,
                            public juce::ListBoxModel,
                            public juce::ChangeListener
{
public:
    static constexpr int pageId = 4;
    static constexpr int backupCommand = 10002;
    static constexpr int restoreCommand = 10003;
    static constexpr const char* recentCategory = "backup";

    /** client: the client window whose editor view restores a recent file (may be none). */
    PlimLobbyPageBackup (cmn::LobbyViewBase* lobby, cmn::ClientWndBase* client);
    ~PlimLobbyPageBackup() override;

    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    /** Reloads the recent backups, dropping the files that are gone (from the application's list
        too); selects the first row unless asked to leave the list without a selection. */
    void loadRecentImports (bool noSelection);

    /** Finds what restores a recent file for a client window: by default its editor view, when that
        can restore. Replaceable, for tests. */
    using RestorerLookup = std::function<PlimBackupRestorer*(cmn::ClientWndBase&)>;
    static RestorerLookup& restorerLookup();

    const cmn::RecentURLList& getRecentFiles() const noexcept { return recentFiles; }
    cmn::AppListBox& getRecentList() noexcept { return recentList; }
    cmn::AppTextButton& getExportButton() noexcept { return exportButton; }
    cmn::AppTextButton& getImportBrowseButton() noexcept { return importBrowseButton; }
    cmn::AppTextButton& getImportButton() noexcept { return importButton; }

private:
    void importSelected();

    cmn::AppGroupComp exportGroup;
    cmn::AppTextButton exportButton;
    cmn::AppGroupComp importGroup;
    cmn::AppTextButton importBrowseButton;
    cmn::AppLabel recentCaption;
    cmn::AppListBox recentList;
    cmn::AppTextButton importButton;
    cmn::RecentURLList recentFiles;
    juce::Component::SafePointer<cmn::ClientWndBase> client;
    juce::ChangeBroadcaster* settingsListenedTo = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimLobbyPageBackup)
};
