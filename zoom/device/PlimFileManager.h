#pragma once

#include "cmn/core/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class PlimDevice;
class PlimPresetInfo;

/** Everything the user does with patch files for one device: the open and save dialogs with the
    device's filters, importing a patch into the current cell's edit buffer, exporting the current
    patch, a backup of all cells, a temporary patch file for dragging a patch out, the test of a
    dropped file, the restore of a backup and the reader and writer of the files.

    A patch or backup file is the writing device's family id as a 32-bit little-endian integer
    followed by a ZIP archive with the single entry "Kestrum.data": a UTF-8 XML document "Patches"
    (version 1) holding one "patch" element per record, followed by one NUL byte. A family with a
    native single-patch file ("zptc") also reads and writes the bare patch bytes.

    Operations that can fail return a text, empty on success; the dialog-driven operations show it in
    the application's error box. Message thread, except the reader, which any thread may use. */
class PlimFileManager : public std::enable_shared_from_this<PlimFileManager>
{
public:
    /** A list of patch records. */
    using Presets = std::vector<std::shared_ptr<PlimPresetInfo>>;

    /** Told when a patch file was imported into the current cell. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A patch file's first patch was loaded into the current cell's edit buffer (called with
            the device lock held). */
        virtual void patchImported() = 0;
    };

    /** The file manager of a device (not owned). */
    explicit PlimFileManager (PlimDevice* device);
    virtual ~PlimFileManager();

    //==============================================================================
    /** Tag of the XML root. */
    const juce::String rootTagName{ "Patches" };
    /** Name of the single ZIP entry, matched exactly when reading. */
    const juce::String entryName{ "Kestrum.data" };
    /** Written as the root's "ver" attribute; any value reads the same way. */
    const int formatVersion = 1;
    /** Deflate level of the entry. */
    const int compressionLevel = 4;

    /** The largest file the reader takes (files arrive by drag and drop and from the forum). */
    static constexpr juce::int64 maxFileSize = 8 * 1024 * 1024;
    /** The largest inflated entry the reader takes. */
    static constexpr juce::int64 maxEntrySize = 32 * 1024 * 1024;

    /** Shown when a cell to be written holds no patch data. */
    static const char* const noPatchDataText;

    //==============================================================================
    /** Reads patch records from a stream (may be null) and appends them to out. The path gives the
        extension (native, model ids, backup, or none) and is named in the messages. Records that the
        effect factory rejects, cannot convert (allowConversion false accepts only the device's own
        type) or whose bytes are empty or of the wrong size stop the reading with their text. */
    juce::String readPatchFile (juce::InputStream* stream, Presets& out, bool allowConversion,
                                const juce::String& path);
    /** Opens the file or address and reads it (holding the device busy). */
    juce::String readPatchFileFromURL (const cmn::FileURL& url, Presets& out, bool allowConversion);
    /** Writes the records to a local file (the bare bytes of the first record for the native
        extension), through a temporary file that replaces the target only when complete; holds the
        device busy. */
    juce::String writePatchFile (cmn::FileURL url, const Presets& presets);
    /** Reads every "patch" child of a root into records, validating each. */
    juce::String parsePatches (const juce::XmlElement& root, Presets& out, bool allowConversion);
    /** The model id followed by "_Backup". */
    juce::String getBackupExtension() const;
    /** The extensions a single patch is written under: the model id, then the native extension when the family
        has one. */
    juce::StringArray getPatchExtensions() const;

    //==============================================================================
    /** Shows the open or save dialog for a single patch or a backup with the device's filters, at the
        category's recent folder (with the default name, made legal, when there is one); the callback
        receives the chosen file, empty when cancelled. */
    void browseForFile (bool forOpening, bool forBackup, const juce::String& defaultName,
                        std::function<void (const cmn::FileURL&)> callback);
    /** The filter text of a dialog ("description|patterns|...|"). */
    juce::String buildFilters (bool forOpening, bool forBackup) const;

    /** Asks for a patch file and imports it. */
    void openImportDialog();
    /** Loads the file's first patch, converted when need be, into the current cell's edit buffer (not
        stored) with its description, then tells the listeners. */
    void importPatch (const cmn::FileURL& url);
    /** Asks where to export the current patch and writes it. Refused with an error when there is no
        current cell or it holds no patch data. */
    void exportPatch();
    /** Writes the current cell as a single-patch file; a name that does not end with one of the patch extensions
        gets the model id appended. */
    void writeCurrentPatch (cmn::FileURL url, bool noRecent);
    /** Writes the current patch to "<sanitised name>.<model id>" in the temporary folder and returns
        its path; empty when nothing could be written (the error box has been shown). */
    juce::String writeCurrentPatchToTempFile();
    /** The same for the patch the program holds for a cell: the current cell's with its edit, any other cell's
        as stored. A row dragged out of the list is written this way, as the pedal may not be on it yet. */
    juce::String writePatchToTempFile (int cell);
    /** True for an existing file (not a folder) that reads as a patch file of this device. */
    bool isPatchFile (const juce::String& path);
    /** Asks where to write a backup (the name from the "backup.name.template" setting) and writes all
        cells; a name that does not end with the backup extension gets it appended. Refused with an error
        when a cell holds no patch data. */
    void createBackup();
    /** The template with "%dev" replaced by the device name, formatted as a time format with the
        current local time, then sanitised. */
    juce::String formatBackupName (const juce::String& nameTemplate) const;
    /** Replaces each of . / \ : % & * ? by "-". */
    static juce::String sanitizeFileName (const juce::String& text);

    //==============================================================================
    /** Starts a restore. The context (owned) is destroyed when the request ends in any way; a context
        still held from an earlier request is destroyed now. An existing file is restored after the
        question; otherwise the open dialog asks for a backup. */
    void restoreBackup (std::unique_ptr<juce::Component> context, const cmn::FileURL& file);
    /** Asks whether to overwrite every patch; OK restores the file, Cancel ends the request. */
    void restoreDeviceBackup (const cmn::FileURL& file);
    /** Checks the backup (readable, only this device's type, one record per cell in cell order) and
        starts the restore worker behind its progress window. */
    void restoreFromFile (const cmn::FileURL& file);
    /** True while a restore context is held (a request has not ended). */
    bool hasRestoreContext() const noexcept { return restoreContext != nullptr; }
    /** Destroys the restore context (the request is over). */
    void releaseRestoreContext() { restoreContext.reset(); }
    /** Hands the restore context over (to the restore worker). */
    std::unique_ptr<juce::Component> takeRestoreContext() { return std::move (restoreContext); }

    //==============================================================================
    /** Adds a listener unless it is already listed. */
    void addListener (Listener* listener);
    /** Removes a listener. */
    void removeListener (Listener* listener);

    /** Replaces the source of the current local time (backup names); none brings back the clock. */
    void setTimeSource (std::function<juce::Time()> source) { timeSource = std::move (source); }
    /** The device that owns the file manager. */
    PlimDevice* getDevice() const noexcept { return device; }

private:
    class AskUserModalCallback;

    juce::String checkRecordData (const PlimPresetInfo& record, int expectedSize) const;
    juce::String validateRecord (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion, int expectedSize);
    int getExpectedPatchSize();
    bool takeCurrentPatch (PlimPresetInfo& record, juce::String& presetName);
    bool takeCellPatch (int cell, PlimPresetInfo& record, juce::String& presetName);
    void writeBackupTo (cmn::FileURL url);
    void notifyPatchImported();
    juce::Time now() const;

    PlimDevice* const device;
    std::unique_ptr<juce::Component> restoreContext;
    juce::Array<Listener*> listeners;
    std::function<juce::Time()> timeSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimFileManager)
};
