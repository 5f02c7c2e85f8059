#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** A downloaded file written safely: in a folder only the user can enter (0700), under a fresh
    temporary name created exclusively (0600, never following a link), and given its final name
    only once complete, without replacing any file. Until then, or when discarded, nothing of
    it is left behind. */
class PrivateDownloadFile
{
public:
    PrivateDownloadFile() = default;
    /** Deletes the temporary file unless it was committed. */
    ~PrivateDownloadFile();

    /** Makes the folder private to the user: created with mode 0700, or an existing folder of
        the user's own (not a link) set to 0700. False when that cannot be done. */
    static bool ensurePrivateFolder (const juce::File& folder);

    /** Extensions a downloaded installer may have (compared without case). */
    static bool isAllowedExtension (const juce::String& extension);

    /** Creates the temporary file in the folder; false when the folder is not private or the
        file cannot be made. */
    bool create (const juce::File& folder);
    /** Appends bytes; false on a write error. */
    bool write (const void* data, size_t size);
    /** Bytes written so far. */
    juce::int64 getSize() const noexcept { return written; }

    /** Closes the file and gives it the name base.extension in its folder, else base_1.extension,
        base_2.extension and so on, never replacing an existing file. Returns the file, or an
        empty file when that failed (the temporary file is then deleted). */
    juce::File commit (const juce::String& baseName, const juce::String& extension);

    /** Closes and deletes the temporary file. */
    void discard();

    const juce::File& getTemporaryFile() const noexcept { return temporary; }

private:
    void closeFile();

    juce::File folder, temporary;
    int fd = -1;
    juce::int64 written = 0;

    JUCE_DECLARE_NON_COPYABLE (PrivateDownloadFile)
};
} // namespace cmn
