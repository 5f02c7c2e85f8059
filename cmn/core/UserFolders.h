#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The user's own folders that the program proposes for files. */
struct UserFolders
{
    /** The user's documents folder (the XDG documents folder, else ~/Documents) when it exists; else the
        home folder. Many desktops have no documents folder, and a save dialog must start where a file
        can be written. */
    static juce::File getDocumentsFolder();
};
} // namespace cmn
