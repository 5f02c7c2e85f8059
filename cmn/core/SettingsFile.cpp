/*
 * Keeps settings in an XML file that only the user can read. Construction creates the folder and
 * sets an unreadable file aside before the base class loads it. Direct and timed saves share one
 * path: prepare the folder, write, then restrict the file.
 */
#include "cmn/core/SettingsFile.h"
#include "cmn/core/PrivateFiles.h"

#include <sys/stat.h>

namespace cmn
{
namespace
{
    /** Runs before the base class reads the file, so an unreadable file is kept aside first. */
    juce::File keepUnreadableCopy (const juce::File& file)
    {
        // The folder is private from the start, whoever writes into it first.
        if (file != juce::File())
            PrivateFiles::ensureFolder (file.getParentDirectory());

        // A missing file also fails isReadable, so existence is tested first and a first start
        // makes no backup.
        if (file != juce::File() && file.existsAsFile() && ! SettingsFile::isReadable (file))
            file.copyFileTo (SettingsFile::backupFileFor (file));

        return file;
    }
} // namespace

juce::PropertiesFile::Options SettingsFile::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = false;
    options.processLock = nullptr;
    return options;
}

SettingsFile::SettingsFile (const juce::File& file)
    : juce::PropertiesFile (keepUnreadableCopy (file), makeOptions())
{
}

bool SettingsFile::isReadable (const juce::File& file)
{
    auto xml = juce::parseXMLIfTagMatches (file, "PROPERTIES");
    return xml != nullptr;
}

bool SettingsFile::saveIfNeeded()
{
    if (getFile() == juce::File() || ! needsToBeSaved())
        return true;

    prepareFolder();
    const bool ok = juce::PropertiesFile::saveIfNeeded();
    // Comes after the write because a first save creates the file only then.
    restrictFile();
    return ok;
}

// The base class's own saveIfNeeded is not virtual, so this override is what takes delayed saves
// through the folder and permission steps.
void SettingsFile::timerCallback() { saveIfNeeded(); }

void SettingsFile::prepareFolder() const
{
    auto folder = getFile().getParentDirectory();

    PrivateFiles::ensureFolder (folder);
}

void SettingsFile::restrictFile() const { PrivateFiles::restrict(getFile()); }
} // namespace cmn
