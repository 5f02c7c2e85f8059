#include "zoom/device/PlimFileAssociations.h"

#include "cmn/core/FileURL.h"
#include "cmn/core/Version.h"
#include "zoom/device/PlimFileIcons.h"
#include "zoom/device/PlimModelRecord.h"

#include <cstdlib>

namespace
{
const char* const mimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";

juce::String productName() { return cmn::Version ("4.3.1").getProductName(); }

/** The product name as a file or icon name: lower case, blanks as "-". */
juce::String productSlug() { return productName().toLowerCase().replaceCharacter (' ', '-'); }

/** Writes the text unless the file holds it already, which leaves the file and its time alone; written is
    set when the file was written. */
PlimFileAssociations::FileWriteObserver& fileWriteObserver()
{
    static PlimFileAssociations::FileWriteObserver observer;
    return observer;
}

bool writeText (const juce::File& file, const juce::String& text, bool& written)
{
    if (file.existsAsFile() && file.loadFileAsString() == text)
        return true;

    if (! file.getParentDirectory().createDirectory())
        return false;

    written = true;

    if (fileWriteObserver() != nullptr)
        fileWriteObserver() (file);

    // The old file stays until the new one is complete.
    cmn::SafeFileOutputStream out (file);
    return ! out.failedToOpen() && out.writeText (text, false, false, nullptr) && out.commit().wasOk();
}

void addMimeType (juce::XmlElement& root, const juce::String& typeName, const juce::String& description,
                  const juce::String& extension, int iconNumber)
{
    auto* type = root.createNewChildElement ("mime-type");
    type->setAttribute ("type", PlimFileAssociations::toMimeType (typeName));
    type->createNewChildElement ("comment")->addTextElement (description);
    type->createNewChildElement ("icon")->setAttribute ("name", PlimFileAssociations::iconName (iconNumber));
    type->createNewChildElement ("glob")->setAttribute ("pattern", "*." + extension);
}

/** The MIME types the desktop entry lists already. */
juce::StringArray listedMimeTypes (const juce::File& desktopFile)
{
    juce::StringArray lines;
    desktopFile.readLines (lines);

    for (const auto& line : lines)
        if (line.startsWith ("MimeType="))
            return juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("=", false, false), ";", {});

    return {};
}
} // namespace

juce::File PlimFileAssociations::getDataHome()
{
    if (auto* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && juce::File::isAbsolutePath (dataHome))
        return juce::File (dataHome);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
}

namespace
{
juce::File desktopFileIn (const juce::File& dataHome)
{
    return dataHome.getChildFile ("applications").getChildFile (productSlug() + ".desktop");
}
} // namespace

juce::File PlimFileAssociations::getDesktopFile() { return desktopFileIn (getDataHome()); }

juce::File PlimFileAssociations::getMimePackageFile (const juce::String& modelId)
{
    const auto name = productSlug() + "-" + juce::File::createLegalFileName (modelId).toLowerCase() + ".xml";
    return getDataHome().getChildFile ("mime").getChildFile ("packages").getChildFile (name);
}

juce::String PlimFileAssociations::toMimeType (const juce::String& typeName)
{
    juce::String subtype;

    for (auto c : typeName.toLowerCase())
        subtype << ((juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) || juce::String (".+-_").containsChar (c)
                        ? juce::String::charToString (c)
                        : juce::String ("-"));

    return "application/x-" + subtype;
}

juce::String PlimFileAssociations::iconName (int iconNumber) { return productSlug() + "-" + juce::String (iconNumber); }

juce::String PlimFileAssociations::programIconName() { return productSlug(); }

juce::String PlimFileAssociations::quoteExecArgument (const juce::String& path)
{
    // Inside the quotes ", `, $ and \ take a backslash; then the string rules of the file double
    // every backslash; "%" stands alone as "%%", which is no field code.
    juce::String quoted;

    for (auto c : path)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted << "\\";
        quoted << juce::String::charToString (c);
    }

    return "\"" + quoted.replace ("\\", "\\\\").replace ("\n", "\\n").replace ("%", "%%") + "\"";
}

PlimFileAssociations::Changes& PlimFileAssociations::Changes::operator|= (const Changes& other) noexcept
{
    mimePackages = mimePackages || other.mimePackages;
    desktopEntry = desktopEntry || other.desktopEntry;
    icons = icons || other.icons;
    return *this;
}

namespace
{
juce::String patchTypeName (const juce::String& displayName) { return productName() + "." + displayName + ".patch"; }
juce::String backupTypeName (const juce::String& displayName) { return productName() + "." + displayName + ".back-up"; }

/** Writes the mime package of a model naming its patch and backup types. */
bool writeMimePackage (const juce::String& displayName, const juce::String& modelId, int iconNumber, bool& written)
{
    juce::XmlElement root ("mime-info");
    root.setAttribute ("xmlns", mimeNamespace);
    addMimeType (root, patchTypeName (displayName), displayName + " patch", modelId, iconNumber);
    addMimeType (root, backupTypeName (displayName), displayName + " back-up", modelId + "_Backup", iconNumber + 1);

    return writeText (PlimFileAssociations::getMimePackageFile (modelId), root.toString(), written);
}

/** Writes the desktop entry that opens the types it lists already and the given ones with the executable. */
bool writeDesktopEntry (const juce::File& executable, const juce::StringArray& typeNames, bool& written)
{
    const auto desktopFile = PlimFileAssociations::getDesktopFile();
    auto mimeTypes = listedMimeTypes (desktopFile);

    for (const auto& typeName : typeNames)
        mimeTypes.addIfNotAlreadyThere (PlimFileAssociations::toMimeType (typeName));

    mimeTypes.removeEmptyStrings();

    juce::String entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << productName() << "\n"
          << "Exec=" << PlimFileAssociations::quoteExecArgument (executable.getFullPathName()) << " %f\n"
          << "Icon=" << PlimFileAssociations::programIconName() << "\n"
          << "Terminal=false\n"
          << "Categories=AudioVideo;Audio;\n"
          << "MimeType=" << mimeTypes.joinIntoString (";") << ";\n";

    return writeText (desktopFile, entry, written);
}
} // namespace

bool PlimFileAssociations::registerModel (const juce::String& displayName, const juce::String& modelId, int iconNumber,
                                          const juce::File& executable, Changes* changes)
{
    Changes ignored;
    auto& changed = changes != nullptr ? *changes : ignored;

    return writeMimePackage (displayName, modelId, iconNumber, changed.mimePackages) &&
           writeDesktopEntry (executable, { patchTypeName (displayName), backupTypeName (displayName) },
                              changed.desktopEntry);
}

bool PlimFileAssociations::registerModels (const juce::File& executable, Changes* changes)
{
    Changes ignored;
    auto& changed = changes != nullptr ? *changes : ignored;
    bool ok = true;
    juce::StringArray typeNames;

    // A package that could not be written leaves that model without its association; the others still get theirs.
    for (const auto* model : PlimModelRecord::getRegistrationOrder())
    {
        ok = writeMimePackage (model->displayName, model->modelId, model->iconIndex, changed.mimePackages) && ok;
        typeNames.add (patchTypeName (model->displayName));
        typeNames.add (backupTypeName (model->displayName));
    }

    return writeDesktopEntry (executable, typeNames, changed.desktopEntry) && ok;
}

juce::File PlimFileAssociations::getIconThemeFolder (const juce::File& dataHome)
{
    return dataHome.getChildFile ("icons").getChildFile ("hicolor");
}

bool PlimFileAssociations::writeIcons (const juce::File& dataHome, const std::function<bool()>& shouldStop, bool* wrote)
{
    const auto theme = getIconThemeFolder (dataHome);
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    if (! PlimFileIcons::writeIcon (theme, "apps", programIconName(), PlimFileIcons::Kind::program, false, wrote))
        return false;

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
    {
        const bool bass = model->instrument == Instrument::bass;

        if (stopped() ||
            ! PlimFileIcons::writeIcon (theme, "mimetypes", iconName (model->iconIndex), PlimFileIcons::Kind::patch,
                                        bass, wrote) ||
            ! PlimFileIcons::writeIcon (theme, "mimetypes", iconName (model->iconIndex + 1),
                                        PlimFileIcons::Kind::backup, bass, wrote))
            return false;
    }

    return true;
}

namespace
{
/** Starts the tool with its argument list (no shell sees the arguments) and waits for it in short slices. */
void runTool (const juce::StringArray& command, const std::function<bool()>& shouldStop)
{
    juce::ChildProcess process;

    if (! process.start (command, 0))
        return;

    for (int slice = 0; ! process.waitForProcessToFinish (100); ++slice)
    {
        if (shouldStop() || slice == 99)
        {
            process.kill();
            return;
        }
    }
}

PlimFileAssociations::ToolRunner& toolRunner()
{
    static PlimFileAssociations::ToolRunner runner;
    return runner;
}

/** True when the database does not describe the files this program keeps in its folder: one of them is
    there and the database is missing or was built before that file was written. Either is what a start
    leaves that ended (or found no tool) after writing its files and before the tool ran. */
bool needsRefresh (const juce::File& database, const juce::Array<juce::File>& sources)
{
    for (const auto& source : sources)
        if (source.existsAsFile() &&
            (! database.existsAsFile() || source.getLastModificationTime() > database.getLastModificationTime()))
            return true;

    return false;
}

/** Writes the icons, then tells the desktop what changed; each tool gets ten seconds. */
class DesktopUpdateThread : public juce::Thread
{
public:
    DesktopUpdateThread (juce::File folder, juce::File executableToRegister,
                         PlimFileAssociations::ToolRunner runnerToUse)
        : juce::Thread ("Desktop registration"),
          dataHome (std::move (folder)),
          executable (std::move (executableToRegister)),
          runner (runnerToUse != nullptr ? std::move (runnerToUse) : PlimFileAssociations::ToolRunner (runTool))
    {
    }

    ~DesktopUpdateThread() override { stopThread (2000); }

    void run() override
    {
        // A file that could not be written leaves the program without that association; it runs on all the same.
        PlimFileAssociations::registerModels (executable, &changes);

        // Icons that could not be written leave the theme as it was; the rest is still refreshed.
        const auto stopped = [this] { return threadShouldExit(); };
        PlimFileAssociations::writeIcons (dataHome, stopped, &changes.icons);

        const auto theme = PlimFileAssociations::getIconThemeFolder (dataHome);

        // The desktop sees a changed theme by the time of its folder, as the freedesktop tools tell it for a
        // user's theme; no icon cache is built there, so icons other programs add later show as well.
        if (changes.icons && theme.isDirectory())
            theme.setLastModificationTime (juce::Time::getCurrentTime());

        const auto mime = dataHome.getChildFile ("mime");
        const auto applications = dataHome.getChildFile ("applications");
        const auto packages =
            mime.getChildFile ("packages").findChildFiles (juce::File::findFiles, false, productSlug() + "-*.xml");

        juce::Array<juce::StringArray> commands;

        if (changes.mimePackages || needsRefresh (mime.getChildFile ("mime.cache"), packages))
            commands.add ({ "update-mime-database", mime.getFullPathName() });

        if (changes.desktopEntry ||
            needsRefresh (applications.getChildFile ("mimeinfo.cache"), { desktopFileIn (dataHome) }))
            commands.add ({ "update-desktop-database", applications.getFullPathName() });

        // Refreshes a cache only where the user has one, and tells the desktops that keep their own.
        if (changes.icons)
            commands.add ({ "xdg-icon-resource", "forceupdate", "--mode", "user" });

        for (const auto& command : commands)
        {
            if (threadShouldExit())
                return;

            runner (command, stopped);
        }
    }

private:
    const juce::File dataHome;
    const juce::File executable;
    PlimFileAssociations::Changes changes;
    const PlimFileAssociations::ToolRunner runner;
};

/** The one worker of registerInBackground. */
std::unique_ptr<juce::Thread>& desktopUpdate()
{
    static std::unique_ptr<juce::Thread> thread;
    return thread;
}
} // namespace

void PlimFileAssociations::registerInBackground (const juce::File& executable)
{
    auto& thread = desktopUpdate();
    thread.reset();
    thread = std::make_unique<DesktopUpdateThread> (getDataHome(), executable, toolRunner());
    thread->startThread (juce::Thread::Priority::background);
}

void PlimFileAssociations::stopDatabaseUpdate() { desktopUpdate().reset(); }

bool PlimFileAssociations::waitForDatabaseUpdate (int timeoutMs)
{
    auto& thread = desktopUpdate();
    return thread == nullptr || thread->waitForThreadToExit (timeoutMs);
}

void PlimFileAssociations::setToolRunner (ToolRunner runner) { toolRunner() = std::move (runner); }

void PlimFileAssociations::setFileWriteObserver (FileWriteObserver observer)
{
    fileWriteObserver() = std::move (observer);
}
