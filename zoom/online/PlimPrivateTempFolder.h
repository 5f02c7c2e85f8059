#pragma once

#include <juce_core/juce_core.h>

/** A new folder of its own under the temporary folder, readable by the user only (mode 0700), removed
    with everything in it when the object goes. Files the program hands to other programs or keeps
    for a moment (a patch being shared, a page for the web view) go here, never into the shared
    temporary folder under a name that others can guess. */
class PlimPrivateTempFolder
{
public:
    explicit PlimPrivateTempFolder (const juce::String& prefix = "kestrum");
    ~PlimPrivateTempFolder();

    /** The folder; an empty file when it could not be made. */
    const juce::File& get() const noexcept { return folder; }

    /** Writes the text as UTF-8 into a file that only the user may read or write (mode 0600); the
        file is made anew (an existing one is replaced). */
    static bool writePrivateFile (const juce::File& file, const juce::String& text);

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PlimPrivateTempFolder)
};
