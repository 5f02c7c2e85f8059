#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The user's own files: folders readable only by the user (0700) and files written through a
    temporary file, then made readable only by the user (0600). */
struct PrivateFiles
{
    /** Makes the folder when missing, private to the user; false when it cannot be made. */
    static bool ensureFolder (const juce::File& folder);

    /** Writes the document through a temporary file into a private folder and makes the file
        private; false (the old file left whole) when anything fails. */
    static bool writeXml (const juce::XmlElement& document, const juce::File& file);

    /** Makes an existing file readable and writable by the user only. */
    static void restrict(const juce::File& file);
};
} // namespace cmn
