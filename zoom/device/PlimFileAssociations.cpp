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

bool writeText (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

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

juce::File PlimFileAssociations::getDesktopFile()
{
    return getDataHome().getChildFile ("applications").getChildFile (productSlug() + ".desktop");
}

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

bool PlimFileAssociations::registerModel (const juce::String& displayName, const juce::String& modelId, int iconNumber,
                                          const juce::File& executable)
{
    const auto product = productName();
    const auto patchType = product + "." + displayName + ".patch";
    const auto backupType = product + "." + displayName + ".back-up";

    juce::XmlElement root ("mime-info");
    root.setAttribute ("xmlns", mimeNamespace);
    addMimeType (root, patchType, displayName + " patch", modelId, iconNumber);
    addMimeType (root, backupType, displayName + " back-up", modelId + "_Backup", iconNumber + 1);

    if (! writeText (getMimePackageFile (modelId), root.toString()))
        return false;

    const auto desktopFile = getDesktopFile();
    auto mimeTypes = listedMimeTypes (desktopFile);
    mimeTypes.addIfNotAlreadyThere (toMimeType (patchType));
    mimeTypes.addIfNotAlreadyThere (toMimeType (backupType));
    mimeTypes.removeEmptyStrings();

    juce::String entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << product << "\n"
          << "Exec=" << quoteExecArgument (executable.getFullPathName()) << " %f\n"
          << "Icon=" << programIconName() << "\n"
          << "Terminal=false\n"
          << "Categories=AudioVideo;Audio;\n"
          << "MimeType=" << mimeTypes.joinIntoString (";") << ";\n";

    return writeText (desktopFile, entry);
}

juce::File PlimFileAssociations::getIconThemeFolder (const juce::File& dataHome)
{
    return dataHome.getChildFile ("icons").getChildFile ("hicolor");
}

bool PlimFileAssociations::writeIcons (const juce::File& dataHome, const std::function<bool()>& shouldStop)
{
    const auto theme = getIconThemeFolder (dataHome);
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };

    if (! PlimFileIcons::writeIcon (theme, "apps", programIconName(), PlimFileIcons::Kind::program, false))
        return false;

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
    {
        const bool bass = model->instrument == Instrument::bass;

        if (stopped()
            || ! PlimFileIcons::writeIcon (theme, "mimetypes", iconName (model->iconIndex), PlimFileIcons::Kind::patch,
                                           bass)
            || ! PlimFileIcons::writeIcon (theme, "mimetypes", iconName (model->iconIndex + 1),
                                           PlimFileIcons::Kind::backup, bass))
            return false;
    }

    return true;
}

namespace
{
/** Writes the icons, then runs the desktop's cache tools one after the other; each tool gets ten seconds. */
class DesktopUpdateThread : public juce::Thread
{
public:
    explicit DesktopUpdateThread (juce::File folder)
        : juce::Thread ("Desktop registration"),
          dataHome (std::move (folder))
    {
    }

    ~DesktopUpdateThread() override { stopThread (2000); }

    void run() override
    {
        // Icons that could not be written leave the theme as it was; the other caches are still refreshed.
        PlimFileAssociations::writeIcons (dataHome, [this] { return threadShouldExit(); });

        if (threadShouldExit())
            return;

        const auto themeFolder = PlimFileAssociations::getIconThemeFolder (dataHome).getFullPathName();
        const juce::StringArray commands[] = {
            { "update-mime-database", dataHome.getChildFile ("mime").getFullPathName() },
            { "update-desktop-database", dataHome.getChildFile ("applications").getFullPathName() },
            // The user's theme folder has no index of its own: -t builds the cache without one.
            { "gtk-update-icon-cache", "-q", "-t", "-f", themeFolder },
            { "xdg-icon-resource", "forceupdate", "--mode", "user" },
        };

        // Arguments go to the tools as they are; no shell sees them.
        for (const auto& command : commands)
        {
            juce::ChildProcess process;

            if (! process.start (command, 0))
                continue;

            for (int slice = 0; ! process.waitForProcessToFinish (100); ++slice)
            {
                if (threadShouldExit() || slice == 99)
                {
                    process.kill();
                    break;
                }
            }

            if (threadShouldExit())
                return;
        }
    }

private:
    const juce::File dataHome;
};

/** The one worker of updateDatabases. */
std::unique_ptr<juce::Thread>& desktopUpdate()
{
    static std::unique_ptr<juce::Thread> thread;
    return thread;
}
} // namespace

void PlimFileAssociations::updateDatabases()
{
    auto& thread = desktopUpdate();
    thread.reset();
    thread = std::make_unique<DesktopUpdateThread> (getDataHome());
    thread->startThread (juce::Thread::Priority::background);
}

void PlimFileAssociations::stopDatabaseUpdate() { desktopUpdate().reset(); }
