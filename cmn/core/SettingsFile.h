#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace cmn
{
/** The settings file: the framework's XML properties file, saved 3000 ms after a change, kept
    private to the user (folder 0700, file 0600). A stored file that cannot be read is copied to
    "<name>.bak" before anything can overwrite it. */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Options used for the settings file. */
    static juce::PropertiesFile::Options makeOptions();

    /** An empty path keeps the settings in memory only. */
    explicit SettingsFile (const juce::File& file);

    /** Saves now when there are unsaved changes; creates the folder when missing. */
    bool saveIfNeeded();

    /** The backup copy of an unreadable file. */
    static juce::File backupFileFor (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".bak");
    }

    /** True when the file exists and holds a properties document. */
    static bool isReadable (const juce::File& file);

private:
    void timerCallback() override;
    void prepareFolder() const;
    void restrictFile() const;
};
} // namespace cmn
