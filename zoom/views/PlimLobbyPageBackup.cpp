/*
 * Lays out a page for exporting and importing patches and keeps its list of recent backups in step
 * with the application's settings. A settings change reloads the list, the reload sets the
 * selection, and the selection enables or disables the import button. That enabled state also
 * decides whether a double-click or Return imports. Export and browse only post commands, while
 * importing a listed file runs in a later message through a replaceable lookup.
 */
#include "zoom/views/PlimLobbyPageBackup.h"

#include "cmn/core/AppServices.h"
#include "cmn/app/ClientWndBase.h"
#include "cmn/ui/BaseLookAndFeel.h"

#include <cmath>

namespace
{
int rounded (double v) { return juce::roundToInt (v); }
int unitH() { return cmn::getDefaultTheme().fontHeightUnit; }
int unitW() { return cmn::getDefaultTheme().letterWidthUnit; }

const juce::String browseText = juce::String ("Browse for file") + "...";

/** The rectangle of the given size centred in the area (cut to it). */
juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height)
{
    // Cutting the size first keeps both offsets from going negative: 60 wide in an area of 100 at
    // x 10 lands at 30, while 150 wide becomes 100 and stays at 10.
    width = juce::jmin (width, area.getWidth());
    height = juce::jmin (height, area.getHeight());
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width,
             height };
}
} // namespace

PlimLobbyPageBackup::PlimLobbyPageBackup (cmn::LobbyViewBase* lobby, cmn::ClientWndBase* c)
    : cmn::LobbyPageBase (pageId, lobby, "Backup/Restore"),
      exportGroup ({}, juce::String ("Export all _R_ to a file:").replace ("_R_", "patches")),
      exportButton ({}, browseText),
      importGroup ({}, juce::String ("Import _R_ from a file:").replace ("_R_", "patches")),
      importBrowseButton ({}, browseText),
      recentCaption ({}, "Recent Imports:"),
      importButton ({}, "Import from the selected file"),
      client (c)
{
    setOpaque (true);
    recentFiles.setMaxItems (10);

    exportGroup.setTextLabelPosition (juce::Justification::centredLeft);
    importGroup.setTextLabelPosition (juce::Justification::centredLeft);

    for (juce::Component* component :
         std::initializer_list<juce::Component*>{ &exportGroup, &exportButton, &importGroup, &importBrowseButton,
                                                  &recentCaption, &recentList, &importButton })
        addAndMakeVisible (component);

    for (auto* button : { &exportButton, &importBrowseButton, &importButton })
        button->addListener (this);

    recentList.setModel (this);
    recentList.setOutlineThickness (1);
    recentList.setRowHeight (rounded (1.7 * unitH()));
    recentList.setOpaque (false);

    // Needs the model set above, or the list would count no rows. Nothing is selected, so the
    // import button starts disabled.
    loadRecentImports (true);

    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
        {
            settings->addChangeListener (this);
            // Kept so that the destructor unregisters from the same object, which must still exist
            // then, and so that the callback can tell its source.
            settingsListenedTo = settings;
        }
}

PlimLobbyPageBackup::~PlimLobbyPageBackup()
{
    if (settingsListenedTo != nullptr)
        settingsListenedTo->removeChangeListener (this);

    // The list is a member and outlives this body, so it has to let go of the page as its model
    // first.
    recentList.setModel (nullptr);

    for (auto* button : { &exportButton, &importBrowseButton, &importButton })
        button->removeListener (this);
}

void PlimLobbyPageBackup::loadRecentImports (bool noSelection)
{
    auto* services = cmn::AppServices::get();
    recentFiles.setItems ({});

    if (services != nullptr)
    {
        // Files moved or deleted since are dropped, from the application's list as well.
        const auto stored = services->getRecentFiles (recentCategory);
        // This walks a copy, so removals cannot shift the entries still to be checked.
        for (int i = stored.size(); --i >= 0;)
        {
            const cmn::FileURL url (stored[i]);
            if (! url.existsAsFile())
                services->removeRecentFile (recentCategory, url);
        }

        const auto kept = services->getRecentFiles (recentCategory);
        for (int i = kept.size(); --i >= 0;)
            recentFiles.addURL (cmn::FileURL (kept[i]));
    }

    recentList.updateContent();

    // The condition covers both tests: the result is -1 when no selection is wanted or no file is
    // left.
    const int row = ! noSelection && getNumRows() > 0 ? 0 : -1;
    if (row >= 0)
        recentList.selectRow (row, false, true);
    else
        recentList.deselectAllRows();

    // Told even when the selection did not change, so the import button always follows it.
    selectedRowsChanged (recentList.getSelectedRow());
    recentList.repaint();
}

void PlimLobbyPageBackup::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The message does not say what changed, so a settings change of any kind reloads the list and
    // selects its first row, if it has one.
    if (source != nullptr && source == settingsListenedTo)
        loadRecentImports (false);
}

void PlimLobbyPageBackup::buttonClicked (juce::Button* button)
{
    auto* services = cmn::AppServices::get();

    if (button == &exportButton && services != nullptr)
        services->postCommand (backupCommand);
    else if (button == &importBrowseButton && services != nullptr)
        services->postCommand (restoreCommand);
    else if (button == &importButton)
        importSelected();
}

void PlimLobbyPageBackup::importSelected()
{
    const int row = recentList.getSelectedRow();
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // File and window pointer are copied and the page itself is not captured, because the list may
    // be reloaded or the page deleted before the posted call runs. The safe pointer turns null if
    // the window goes.
    const auto file = recentFiles.getURL (row);
    auto target = client;

    // Posted: the restore (with its questions and progress) starts after the click has returned, and
    // only when the pedal's editor view is still there.
    juce::MessageManager::callAsync (
        [target, file]
        {
            if (target == nullptr)
                return;

            // An emptied lookup, or a window whose editor view cannot restore, ends the import
            // without effect.
            if (auto* restorer = restorerLookup() ? restorerLookup() (*target) : nullptr)
                restorer->handleRestoreBackup (file);
        });
}

PlimLobbyPageBackup::RestorerLookup& PlimLobbyPageBackup::restorerLookup()
{
    // One function is shared by all pages, so assigning through the returned reference replaces it
    // for each of them. The cast yields null for a missing view and for a view of another kind.
    static RestorerLookup lookup = [] (cmn::ClientWndBase& client)
    { return dynamic_cast<PlimBackupRestorer*> (client.getEditorView().get()); };
    return lookup;
}

int PlimLobbyPageBackup::getNumRows() { return recentFiles.getItems().size(); }

void PlimLobbyPageBackup::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    auto& theme = cmn::getDefaultTheme();
    theme.drawListRowBackground (g, 0, 0, width, height, selected, false);
    g.setFont (theme.baseFont);
    g.setColour (theme.textColour);
    g.drawText (recentFiles.getURL (row).getFileNameWithoutExtension(), 4, 0, juce::jmax (width - 8, 0), height,
                juce::Justification::centredLeft, true);
}

void PlimLobbyPageBackup::selectedRowsChanged (int lastRowSelected)
{
    // With nothing selected the row is -1, which fails the test.
    importButton.setEnabled (juce::isPositiveAndBelow (lastRowSelected, getNumRows()));
}

void PlimLobbyPageBackup::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (importButton.isEnabled() && isEnabled())
        importSelected();
}

void PlimLobbyPageBackup::returnKeyPressed (int)
{
    if (importButton.isEnabled() && isEnabled())
        importSelected();
}

juce::String PlimLobbyPageBackup::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return {};

    // The row shows just the file name, so the folder tells apart two backups of the same name.
    return recentFiles.getURL (row).getParentDirectoryPath();
}

void PlimLobbyPageBackup::resized()
{
    const int h = unitH(), wd = unitW();
    const int r = rounded (1.7 * h), b = rounded (1.8 * h), top = rounded (0.6 * h);
    const int contentWidth = juce::jmax (40 * wd, 0);
    const int indent = rounded (0.8 * wd);
    const int available = juce::jmax (getHeight() - 2 * top, 0);

    // All three buttons share the width of the widest text, and a half more.
    const auto& font = cmn::getDefaultTheme().baseFont;
    int widest = 0;
    for (auto* button : { &exportButton, &importBrowseButton, &importButton })
        widest = juce::jmax (widest, (int)std::ceil (font.getStringWidthFloat (button->getButtonText())));
    const int buttonWidth = widest * 3 / 2;

    // With a font unit of 20, r is 34, b is 36 and top is 12, so a page 424 high has 400
    // available. Export takes 102, the gap 34 and the import group the remaining 264, starting at
    // 148.
    const int exportHeight = juce::jmin (3 * r, available);
    exportGroup.setBounds (r, top, contentWidth, exportHeight);
    const int exportCaption = juce::jmin (exportHeight, r / 2);
    exportButton.setBounds (
        centredIn ({ r, top + exportCaption, contentWidth, exportHeight - exportCaption }, buttonWidth, b));

    const int gapAfterExport = juce::jmin (available - exportHeight, r);
    const int importY = top + exportHeight + gapAfterExport;
    const int importHeight = juce::jmax (0, available - exportHeight - gapAfterExport);
    importGroup.setBounds (r, importY, contentWidth, importHeight);

    const int innerX = r + indent;
    const int innerWidth = juce::jmax (contentWidth - 2 * indent, 0);
    int y = importY + juce::jmin (importHeight, r / 2);
    int rest = importY + importHeight - y;

    const int browseBand = juce::jmin (rest, 2 * b);
    importBrowseButton.setBounds (centredIn ({ innerX, y, innerWidth, browseBand }, buttonWidth, b));
    y += browseBand;
    rest -= browseBand;

    const int captionHeight = juce::jmin (rest, b);
    recentCaption.setBounds (innerX, y, innerWidth, captionHeight);
    y += captionHeight;
    rest -= captionHeight;

    // The button's band is reserved before the list, so a low page costs the list its height
    // first. In the example 139 pixels remain below the caption: the band takes 72 and the list
    // 67.
    const int importBand = juce::jmin (rest, 2 * b);
    importButton.setBounds (centredIn ({ innerX, y + rest - importBand, innerWidth, importBand }, buttonWidth, b));
    recentList.setBounds (innerX, y, innerWidth, rest - importBand);
}
