/*
 * Moves patches between files and the cells of a device: it imports and exports single patches,
 * writes a backup of the numbered cells and restores one. Both kinds of file share one reader and
 * one writer, which work on a list of records and report failure as text, an empty string meaning
 * success. Dialogs and questions answer later, so their callbacks hold weak pointers and do
 * nothing once the manager is gone. Cells are read into records under the device lock, and files
 * are written after it is released. A restore runs from a question through checks to a worker,
 * which takes over the caller's context component.
 */
#include "zoom/device/PlimFileManager.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/UserFolders.h"
#include "zoom/shared/PlimSettings.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimPatchContainer.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/PlimRestoreBackupThread.h"

const char* const PlimFileManager::noPatchDataText = "There is no patch data to write.";

namespace
{
// These keys go both to the recent-file list and to the lookup of a dialog's start folder, so the
// two uses must agree.
const char* const presetCategory = "preset";
const char* const backupCategory = "backup";

juce::String quotedMessage (const char* text, const juce::String& path)
{
    return juce::String (text) + " \"" + path + "\"";
}

/** The system's text of a failed open with the file it was about, so the box tells which file failed (reading and
    writing alike). */
juce::String namingTheFile (const juce::String& systemText, const juce::String& path)
{
    // A closing full stop or colon is cut before the new colon is added: "Access denied." for
    // a.G1on becomes "Access denied: "a.G1on"".
    return systemText.trimEnd().trimCharactersAtEnd (".:") + ": \"" + path + "\"";
}

void showError (const juce::String& text)
{
    if (auto* app = cmn::AppServices::get())
        app->showErrorMessage (text);
}

void showInfo (const juce::String& text)
{
    if (auto* app = cmn::AppServices::get())
        app->showInfoMessage (text);
}

void addRecent (const char* category, const cmn::FileURL& url)
{
    if (auto* app = cmn::AppServices::get())
        app->addRecentFile (category, url);
}

/** The file under a name that ends with one of the extensions of the type being written, so that the program's
    own open dialogs list it and the reader takes it: a name ending with one of them in other letters gets the
    extension's own letters (the desktop's dialogs may filter by letter case), and any other name gets the first
    appended after the name as typed, dots and all ("Vol.2" becomes "Vol.2.G1on"). */
cmn::FileURL withExtensionOf (const cmn::FileURL& url, const juce::StringArray& extensions)
{
    const auto typed = url.getFileExtension().fromFirstOccurrenceOf (".", false, false);

    // The whole list is tried before anything is appended, so a name with the native extension
    // keeps it. A name that already ends correctly comes back unchanged, which makes a second call
    // on the same name harmless.
    for (const auto& extension : extensions)
        if (extension.isNotEmpty() && typed.equalsIgnoreCase (extension))
            return typed == extension ? url : url.withFileExtension (extension);

    if (url.isLocalFile())
    {
        const auto file = url.getLocalFile();
        return cmn::FileURL (file.getSiblingFile (file.getFileName() + "." + extensions[0]));
    }

    return cmn::FileURL (url.toString (true) + "." + extensions[0]);
}

/** Writes at once, unless adding the extension named an existing file that the save dialog did not warn about:
    that file is replaced only when the user agrees. */
void writeUnlessReplacingUnasked (const cmn::FileURL& chosen, const cmn::FileURL& target, std::function<void()> write)
{
    if (target == chosen || ! target.existsAsFile())
    {
        write();
        return;
    }

    // Without the application services nobody can be asked, and the file is not written.
    if (auto* app = cmn::AppServices::get())
        app->askQuestion ("There's already a file called \"" + target.getFileName() + "\". Do you want to replace it?",
                          juce::ModalCallbackFunction::create (
                              [write = std::move (write)] (int result)
                              {
                                  if (result == 1)
                                      write();
                              }),
                          "Replace");
}

/** The text after the last "." of a path when that "." belongs to the file name. */
juce::String extensionOf (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto separator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    // The dot has to lie behind the last separator: "/a.b/Song" gives an empty string and
    // "/a/Song.G1on" gives "G1on". With neither a dot nor a separator both searches return -1, and
    // the comparison again gives an empty string.
    return dot > separator ? path.substring (dot + 1).trim() : juce::String();
}
} // namespace

//==============================================================================
/** The answer to the restore question: OK restores the file, Cancel ends the request. */
class PlimFileManager::AskUserModalCallback : public juce::ModalComponentManager::Callback
{
public:
    // The file is kept by value, because the answer can come after the call that asked the
    // question has returned.
    AskUserModalCallback (std::weak_ptr<PlimFileManager> managerToUse, const cmn::FileURL& fileToUse)
        : manager (std::move (managerToUse)),
          file (fileToUse)
    {
    }

    void modalStateFinished (int result) override
    {
        auto fileManager = manager.lock();
        if (fileManager == nullptr)
            return;

        if (result == 1)
            fileManager->restoreFromFile (file);
        else if (result == 0)
            fileManager->releaseRestoreContext();
    }

private:
    std::weak_ptr<PlimFileManager> manager;
    cmn::FileURL file;
};

//==============================================================================
PlimFileManager::PlimFileManager (PlimDevice* deviceToUse)
    : device (deviceToUse)
{
}

PlimFileManager::~PlimFileManager() = default;

// The one clock for the time handed to the container and for the time in a backup's name;
// timeSource replaces it in both places when it is set.
juce::Time PlimFileManager::now() const { return timeSource ? timeSource() : juce::Time::getCurrentTime(); }

// The dialog filter, the name written and the reader's check all take the extension from here, so
// they stay in step.
juce::String PlimFileManager::getBackupExtension() const { return device->getModelId() + "_Backup"; }

juce::StringArray PlimFileManager::getPatchExtensions() const
{
    // The model id has to come first, because withExtensionOf appends the first entry to a name
    // that carries none of them.
    juce::StringArray extensions (device->getModelId());

    if (const auto native = device->getNativePatchExtension(); native.isNotEmpty())
        extensions.add (native);

    return extensions;
}

//==============================================================================
int PlimFileManager::getExpectedPatchSize()
{
    // The family's empty patch has the size every patch of the device has.
    if (const auto& factory = device->getEffectFactory())
        if (const auto empty = factory->createDefaultPresetData (device->getDeviceId()))
            return empty->getSize();

    // Zero means the size is not known, and checkRecordData then leaves out the comparison of
    // sizes.
    return 0;
}

juce::String PlimFileManager::checkRecordData (const PlimPresetInfo& record, int expectedSize) const
{
    // Bytes that cannot be a patch of this device must never reach the pedal.
    const auto& data = record.getRawData();

    // Missing or empty data is refused even when no expected size is known.
    if (data == nullptr || data->getSize() == 0 || (expectedSize > 0 && data->getSize() != expectedSize))
        return PlimPresetInfo::corruptDataText;

    return {};
}

// The record must not be null on entry. The factory is handed the caller's own pointer, so the
// test for null and the check of the data come after it and judge the record as it then stands.
juce::String PlimFileManager::validateRecord (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion,
                                              int expectedSize)
{
    if (const auto& factory = device->getEffectFactory())
    {
        if (auto error = factory->validatePreset (record, allowConversion); error.isNotEmpty())
            return error;
    }
    else if (record->getDeviceId() != device->getDeviceId())
    {
        // Without a factory there is nothing to convert with, so the device ids must be equal and
        // allowConversion has no say.
        return "Invalid device type: current 0x" + juce::String::toHexString (record->getDeviceId()) +
               ", expected  0x" + juce::String::toHexString (device->getDeviceId());
    }

    return record != nullptr ? checkRecordData (*record, expectedSize) : juce::String (PlimPresetInfo::corruptDataText);
}

// The first bad patch ends the reading with its error. Records read before it stay in the list, so
// a caller must not use the list after an error. A root without patch elements is no error and
// adds nothing.
juce::String PlimFileManager::parsePatches (const juce::XmlElement& root, Presets& out, bool allowConversion)
{
    // Asked once for the whole file, because finding the size builds an empty patch.
    const auto expectedSize = getExpectedPatchSize();

    for (auto* element : root.getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("patch"))
            continue;

        auto record = std::make_shared<PlimPresetInfo>();

        if (const auto result = record->fromXml (*element); result.failed())
            return result.getErrorMessage();

        if (auto error = validateRecord (record, allowConversion, expectedSize); error.isNotEmpty())
            return error;

        out.push_back (record);
    }

    return {};
}

// The extension in the path chooses the format, while the bytes come from the stream; the path is
// otherwise used only in messages. Records are appended to the list, which is not cleared first.
juce::String PlimFileManager::readPatchFile (juce::InputStream* stream, Presets& out, bool allowConversion,
                                             const juce::String& path)
{
    const auto readError = quotedMessage ("Unable to read the file:", path);
    const auto formatError = quotedMessage ("Invalid patch file format:", path);
    const auto unsupportedError = quotedMessage ("Unsupported file format:", path);

    const auto extension = extensionOf (path);

    if (stream == nullptr)
        return readError;

    // An exception during reading or checking becomes the read error, so callers have only text to
    // deal with.
    try
    {
        // The test for an empty native extension matters: a device without a native format would
        // otherwise match a file that has no extension.
        if (const auto native = device->getNativePatchExtension();
            native.isNotEmpty() && native.equalsIgnoreCase (extension))
        {
            bool tooLarge = false;
            const auto bytes = PlimPatchContainer::readLimited (*stream, maxFileSize, tooLarge);

            // Size is tested before emptiness, so a file over the limit is reported as a wrong
            // format whatever bytes came back with the flag.
            if (tooLarge)
                return formatError;

            if (bytes.isEmpty())
                return readError;

            const auto& factory = device->getEffectFactory();
            // Without a factory nothing can interpret native bytes, and the file is reported as a
            // wrong format.
            auto record = factory != nullptr ? factory->importNativePatch (bytes) : nullptr;

            if (record == nullptr)
                return formatError;

            if (auto error = validateRecord (record, allowConversion, getExpectedPatchSize()); error.isNotEmpty())
                return error;

            out.push_back (record);
            return {};
        }

        // A name without an extension is let through and judged by its content. The true makes the
        // search ignore letter case, as the two comparisons after it do.
        const bool supported = extension.isEmpty() || device->getCompatibleModels().contains (extension, true) ||
                               extension.equalsIgnoreCase (device->getModelId()) ||
                               extension.equalsIgnoreCase (getBackupExtension());

        if (! supported)
            return unsupportedError;

        std::unique_ptr<juce::XmlElement> root;
        const PlimPatchContainer::Limits limits{ maxFileSize, maxEntrySize };

        switch (PlimPatchContainer::read (*stream, entryName, rootTagName, limits, root))
        {
        case PlimPatchContainer::Status::readError:
            return readError;
        case PlimPatchContainer::Status::formatError:
            return formatError;
        case PlimPatchContainer::Status::ok:
            break;
        }

        // Every version number is read the same way.
        root->getIntAttribute ("ver", 0);
        return parsePatches (*root, out, allowConversion);
    }
    catch (...)
    {
        return readError;
    }
}

juce::String PlimFileManager::readPatchFileFromURL (const cmn::FileURL& url, Presets& out, bool allowConversion)
{
    // Lives to the end of the function, so it spans opening, reading and checking alike.
    const PlimDevice::BusyGuard busy (*device);

    std::unique_ptr<juce::InputStream> stream;

    if (const auto opened = url.openForReading (stream); opened.failed())
        return namingTheFile (opened.getErrorMessage(), url.getFullPathName());

    return readPatchFile (stream.get(), out, allowConversion, url.getFullPathName());
}

juce::String PlimFileManager::writePatchFile (cmn::FileURL url, const Presets& presets)
{
    const PlimDevice::BusyGuard busy (*device);

    const auto path = url.isLocalFile() ? url.getFullPathName() : url.toString (true);
    const auto writeError = quotedMessage ("Unable to write the file:", path);

    // The target is replaced only when the new file is complete, so a failed write keeps the old one.
    std::unique_ptr<cmn::SafeFileOutputStream> stream;

    if (const auto opened = url.openForWriting (stream); opened.failed())
        return namingTheFile (opened.getErrorMessage(), path);

    try
    {
        const auto native = device->getNativePatchExtension();

        // The extension decides the format here as it does in readPatchFile, so a file is read
        // back by the same route it was written.
        if (native.isNotEmpty() && url.getFileExtension().equalsIgnoreCase ("." + native))
        {
            // The native branch writes the first record alone. An empty list, a null record or
            // empty data ends as a write error before the commit.
            const auto data = presets.empty() || presets.front() == nullptr ? nullptr : presets.front()->getRawData();

            if (data == nullptr || data->getSize() == 0 || ! stream->write (data->getData(), (size_t)data->getSize()))
                return writeError;
        }
        else
        {
            juce::XmlElement root (rootTagName);
            root.setAttribute ("ver", formatVersion);

            for (const auto& record : presets)
                if (record != nullptr)
                    record->toXml (*root.createNewChildElement ("patch"));

            if (! PlimPatchContainer::write (*stream, device->getDeviceId(), root, entryName, compressionLevel, now()))
                return writeError;
        }

        // The returns above skip the commit; only a commit that succeeds counts as a written file.
        if (stream->commit().failed())
            return writeError;

        return {};
    }
    catch (...)
    {
        return writeError;
    }
}

//==============================================================================
juce::String PlimFileManager::buildFilters (bool forOpening, bool forBackup) const
{
    const auto extension = forBackup ? getBackupExtension() : device->getModelId();
    juce::String filters;

    // Compatible models are offered only when a patch is opened, since a restore takes no
    // conversion. For model G1on with compatible models A and B the pattern becomes
    // "*.G1on;*.A;*.B;".
    if (forOpening && ! forBackup)
    {
        if (const auto compatible = device->getCompatibleModels(); ! compatible.isEmpty())
        {
            filters << "All suported files|*." << extension << ";";
            for (const auto& id : compatible)
                filters << "*." << id << ";";
            filters << "|";
        }
    }

    filters << device->getName() << (forBackup ? " Backup" : " Patch") << " Files|*." << extension << "|";

    // The callback of the dialog receives only the chosen name, not the filter picked, so it is
    // the extension of the name that selects the native format.
    if (! forOpening && ! forBackup)
        if (const auto native = device->getNativePatchExtension(); native.isNotEmpty())
            filters << device->getVendorName() << " patch format|*." << native << "|";

    // Labels and patterns alternate between bars, and this extra bar closes the list with an empty
    // entry, as in "*.G1on||".
    return filters + "|";
}

// The callers treat an empty URL in the callback as a cancelled dialog.
void PlimFileManager::browseForFile (bool forOpening, bool forBackup, const juce::String& defaultName,
                                     std::function<void (const cmn::FileURL&)> callback)
{
    FileDialogRequest request;
    request.forOpening = forOpening;
    request.title = forOpening ? "Open file" : "Save file";
    request.filters = buildFilters (forOpening, forBackup);

    juce::File folder;
    // Without the services the folder stays empty, fails the directory test below and falls back
    // to the documents folder, as a folder that has been removed does.
    if (auto* app = cmn::AppServices::get())
        folder = app->getRecentFolder (forBackup ? backupCategory : presetCategory, {});

    // A dialog starts where the file can be written: a folder that exists.
    if (! folder.isDirectory())
        folder = cmn::UserFolders::getDocumentsFolder();

    const auto name = juce::File::createLegalFileName (defaultName).trim();
    // With no usable name, as when opening, the dialog starts on the folder itself.
    request.initialFile = name.isNotEmpty() ? folder.getChildFile (name) : folder;

    FileDialogPresenter::get().browse (request, std::move (callback));
}

//==============================================================================
void PlimFileManager::openImportDialog()
{
    // This needs the manager to be owned by a shared_ptr; otherwise the weak pointer is empty and
    // the callback does nothing.
    std::weak_ptr<PlimFileManager> weakThis = weak_from_this();

    browseForFile (true, false, {},
                   [weakThis] (const cmn::FileURL& chosen)
                   {
                       auto self = weakThis.lock();
                       if (self == nullptr || chosen.isEmpty())
                           return;

                       // Noted before the import, so the file joins the recent list even if it
                       // turns out to be unreadable.
                       addRecent (presetCategory, chosen);
                       self->importPatch (chosen);
                   });
}

void PlimFileManager::importPatch (const cmn::FileURL& url)
{
    Presets presets;

    // Conversion is allowed for a single patch, unlike in restoreFromFile.
    if (const auto error = readPatchFileFromURL (url, presets, true); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    if (presets.empty())
        return;

    // Only the first record is used, so importing a backup loads the patch that stands first in
    // it.
    const auto& first = presets.front();
    {
        // One lock covers asking for the current cell and naming it, so the description goes to
        // the cell that was checked.
        const juce::ScopedLock sl (device->getLock());
        const auto cell = device->getCurrentCell();

        // Extra cells are valid targets outside the range 0 to getNumCells() - 1, hence the second
        // test. Any other cell ends the import without a message.
        if (! juce::isPositiveAndBelow (cell, device->getNumCells()) && ! device->isExtraCell (cell))
            return;

        device->setPresetDescription (cell, first->getDescription());
    }

    addRecent (presetCategory, url);

    // Outside the device lock: the load may talk to the pedal and the listeners may too.
    device->loadPresetToEditBuffer (false, first->getRawData());
    notifyPatchImported();
}

void PlimFileManager::notifyPatchImported()
{
    // Counting down lets a listener remove itself during its callback without another being
    // skipped, and an index beyond the shortened array reads as null.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* listener = listeners[i])
            listener->patchImported();
}

bool PlimFileManager::takeCurrentPatch (PlimPresetInfo& record, juce::String& presetName)
{
    // Keeps the current cell from changing between the question and the reading. The lock is
    // re-entrant, so takeCellPatch can take it again.
    const juce::ScopedLock sl (device->getLock());
    return takeCellPatch (device->getCurrentCell(), record, presetName);
}

// On false neither the record nor the name has been touched.
bool PlimFileManager::takeCellPatch (int cell, PlimPresetInfo& record, juce::String& presetName)
{
    const juce::ScopedLock sl (device->getLock());

    if (! juce::isPositiveAndBelow (cell, device->getNumCells()) && ! device->isExtraCell (cell))
        return false;

    const auto& data = device->getCellData (cell);
    if (data == nullptr || data->getSize() == 0)
        return false;

    record.fromDeviceCell (*device, cell);
    presetName = device->getPresetName (cell).trim();
    return true;
}

void PlimFileManager::exportPatch()
{
    PlimPresetInfo current;
    juce::String name;

    // This record serves only to find the name and to fail before a dialog opens.
    // writeCurrentPatch takes the patch afresh, so edits made while the dialog was open are in the
    // file, and so is a change of the current cell.
    if (! takeCurrentPatch (current, name))
    {
        showError (noPatchDataText);
        return;
    }

    // Proposed with its extension, as a backup is: the dialog adds none, and a patch name such as "Vol.2"
    // would otherwise be taken as a name with an extension and be saved without the model's.
    const auto legalName = juce::File::createLegalFileName (name).trim();
    // An empty name stays empty, because the extension alone would make a name such as ".G1on";
    // the dialog then opens on the folder.
    const auto proposed = legalName.isEmpty() ? legalName : legalName + "." + device->getModelId();
    std::weak_ptr<PlimFileManager> weakThis = weak_from_this();

    browseForFile (false, false, proposed,
                   [weakThis] (const cmn::FileURL& chosen)
                   {
                       auto self = weakThis.lock();
                       if (self == nullptr || chosen.isEmpty())
                           return;

                       // The extension is settled before the question about replacing, since it
                       // can change which file would be hit.
                       const auto target = withExtensionOf (chosen, self->getPatchExtensions());
                       writeUnlessReplacingUnasked (chosen, target,
                                                    [weakThis, target]
                                                    {
                                                        if (auto files = weakThis.lock())
                                                            files->writeCurrentPatch (target, false);
                                                    });
                   });
}

void PlimFileManager::writeCurrentPatch (cmn::FileURL url, bool noRecent)
{
    if (url.isEmpty())
        return;

    // Needed for callers that come here directly; the name from exportPatch passes through
    // unchanged.
    url = withExtensionOf (url, getPatchExtensions());

    auto record = std::make_shared<PlimPresetInfo>();
    juce::String name;

    if (! takeCurrentPatch (*record, name))
    {
        showError (noPatchDataText);
        return;
    }

    if (const auto error = writePatchFile (url, { record }); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    if (! noRecent)
        addRecent (presetCategory, url);
}

juce::String PlimFileManager::writeCurrentPatchToTempFile() { return writePatchToTempFile (device->getCurrentCell()); }

// Gives the full path of the file, or an empty string after the error has been shown.
juce::String PlimFileManager::writePatchToTempFile (int cell)
{
    auto record = std::make_shared<PlimPresetInfo>();
    juce::String name;

    if (! takeCellPatch (cell, *record, name))
    {
        showError (noPatchDataText);
        return {};
    }

    // An older file of the name is replaced only by a complete new one.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (sanitizeFileName (name) + "." + device->getModelId());

    if (const auto error = writePatchFile (cmn::FileURL (file), { record }); error.isNotEmpty())
    {
        showError (error);
        return {};
    }

    return file.getFullPathName();
}

// Reads and checks the whole file instead of trusting its name, and shows no message when it
// fails.
bool PlimFileManager::isPatchFile (const juce::String& path)
{
    if (path.isEmpty())
        return false;

    const cmn::FileURL url (path);

    // A local file that is missing is refused at once; any other URL is judged by trying to open
    // it.
    if (url.isLocalFile() && ! url.getLocalFile().existsAsFile())
        return false;

    Presets presets;
    return readPatchFileFromURL (url, presets, true).isEmpty();
}

//==============================================================================
juce::String PlimFileManager::sanitizeFileName (const juce::String& text)
{
    auto result = text;

    // Covers the separators of both path styles along with the other listed characters: "Lead 1/2:
    // Hot" becomes "Lead 1-2- Hot".
    for (auto* character : { ".", "/", "\\", ":", "%", "&", "*", "?" })
        result = result.replace (character, "-");

    return result;
}

juce::String PlimFileManager::formatBackupName (const juce::String& nameTemplate) const
{
    // The device name must go in before the time is formatted, because %d is the time code for the
    // day and would eat the start of %dev.
    const auto withDevice = nameTemplate.replace ("%dev", device->getName());
    // The integer division drops the milliseconds: 1999 becomes 1000.
    const auto wholeSeconds = juce::Time ((now().toMilliseconds() / 1000) * 1000);
    // Cleaning comes last. A template with %H:%M yields 14:05, which becomes 14-05, while cleaning
    // first would turn each % into a dash and lose the codes.
    return sanitizeFileName (wholeSeconds.formatted (withDevice));
}

void PlimFileManager::createBackup()
{
    juce::String nameTemplate;
    if (auto* app = cmn::AppServices::get())
        if (auto* settings = app->getSettings())
            nameTemplate = settings->getValue (PlimSettings::Keys::backupNameTemplate, {});

    // The extension is added after formatBackupName, which would have turned its dot into a dash.
    const auto defaultName = formatBackupName (nameTemplate) + "." + getBackupExtension();
    std::weak_ptr<PlimFileManager> weakThis = weak_from_this();

    browseForFile (false, true, defaultName,
                   [weakThis] (const cmn::FileURL& chosen)
                   {
                       auto self = weakThis.lock();
                       if (self == nullptr || chosen.isEmpty())
                           return;

                       const auto target = withExtensionOf (chosen, { self->getBackupExtension() });
                       // The cells are read in writeBackupTo, after the dialog and any question
                       // have been answered, so the backup holds the state of that moment.
                       writeUnlessReplacingUnasked (chosen, target,
                                                    [weakThis, target]
                                                    {
                                                        if (auto files = weakThis.lock())
                                                            files->writeBackupTo (target);
                                                    });
                   });
}

void PlimFileManager::writeBackupTo (cmn::FileURL url)
{
    // Written under the backup's own extension, so that the restore dialog lists the file and the desktop opens it
    // with the program.
    url = withExtensionOf (url, { getBackupExtension() });

    Presets presets;
    {
        // Held over the whole loop, so that the records belong to one state of the device, and
        // released before the file is written.
        const juce::ScopedLock sl (device->getLock());

        for (int cell = 0; cell < device->getNumCells(); ++cell)
        {
            const auto& data = device->getCellData (cell);

            // One cell without data stops the whole backup, because restoreFromFile accepts only a
            // file with a patch for each cell. Extra cells are not part of a backup.
            if (data == nullptr || data->getSize() == 0)
            {
                showError (noPatchDataText);
                return;
            }

            auto record = std::make_shared<PlimPresetInfo>();
            record->fromDeviceCell (*device, cell);
            presets.push_back (record);
        }
    }

    if (presets.empty())
    {
        showError (noPatchDataText);
        return;
    }

    if (const auto error = writePatchFile (url, presets); error.isNotEmpty())
    {
        showError (error);
        return;
    }

    // Reached only after a complete write, so haveAnyBackup is not set by a failed attempt.
    if (auto* app = cmn::AppServices::get())
    {
        if (auto* settings = app->getSettings())
            settings->setValue (PlimSettings::Keys::haveAnyBackup, true);

        app->addRecentFile (backupCategory, url);
        app->saveSettings();
    }

    showInfo ("The backup \"" + url.getFileNameWithoutExtension() + "\" is complete.");
}

//==============================================================================
void PlimFileManager::restoreBackup (std::unique_ptr<juce::Component> context, const cmn::FileURL& file)
{
    // From here on the manager holds the context, so a path that ends the request has to release
    // it or hand it to the worker.
    restoreContext = std::move (context);

    // A file that exists skips the dialog; an empty or vanished one leads to it.
    if (file.existsAsFile())
    {
        restoreDeviceBackup (file);
        return;
    }

    std::weak_ptr<PlimFileManager> weakThis = weak_from_this();

    browseForFile (true, true, {},
                   [weakThis] (const cmn::FileURL& chosen)
                   {
                       auto self = weakThis.lock();
                       if (self == nullptr)
                           return;

                       if (chosen.isEmpty())
                           self->releaseRestoreContext();
                       else
                           self->restoreDeviceBackup (chosen);
                   });
}

void PlimFileManager::restoreDeviceBackup (const cmn::FileURL& file)
{
    auto* app = cmn::AppServices::get();

    // Nobody can be asked: the request ends as if cancelled.
    if (app == nullptr)
    {
        releaseRestoreContext();
        return;
    }

    const auto question =
        juce::String ("All existing \"_DEVICE_\" presets will be overwritten. Do you want to continue?")
            .replace ("_DEVICE_", device->getName());

    // The file is opened only after the answer, so a file that cannot be read shows its error
    // after the user has agreed.
    app->askQuestion (question, new AskUserModalCallback (weak_from_this(), file), "Ok");
}

void PlimFileManager::restoreFromFile (const cmn::FileURL& file)
{
    addRecent (backupCategory, file);

    Presets presets;

    // Conversion is not allowed here, since a restore overwrites the whole device.
    if (const auto error = readPatchFileFromURL (file, presets, false); error.isNotEmpty())
    {
        releaseRestoreContext();
        showError (error);
        return;
    }

    // The worker starts only after the number and the order have both been checked, so a file that
    // fails either test changes nothing on the device.
    if ((int)presets.size() != device->getNumCells())
    {
        releaseRestoreContext();
        showError ("Invalid backup file: wrong number of patches");
        return;
    }

    for (size_t i = 0; i < presets.size(); ++i)
    {
        // Each record must name the cell of its own position: with 100 cells the indexes run from
        // 0 to 99. A duplicate or a gap therefore fails as well as a swap.
        if (presets[i]->getCellIndex() != (int)i)
        {
            releaseRestoreContext();
            showError ("Invalid backup file: wrong order of patches");
            return;
        }
    }

    // The worker keeps the device alive until it has finished with it.
    auto owner = std::static_pointer_cast<PlimDevice> (device->weak_from_this().lock());

    // Null when no shared_ptr owns the device; the request then ends without a message.
    if (owner == nullptr)
    {
        releaseRestoreContext();
        return;
    }

    // The records and the context pass to the worker here, so the manager has nothing left to
    // release for this request.
    PlimRestoreBackupThread::launch (
        std::make_shared<PlimRestoreBackupThread> (owner, std::move (presets), file, takeRestoreContext()));
}

//==============================================================================
void PlimFileManager::addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }

// Listeners are held as plain pointers, so one must be removed before it is deleted. Adding the
// same listener twice keeps it once, and a single removal is enough.
void PlimFileManager::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }
