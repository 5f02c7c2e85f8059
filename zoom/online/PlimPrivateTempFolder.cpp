/*
 * Makes a uniquely named folder that lives as long as its object, and writes private files whole
 * or not at all, reporting failure through an empty folder or a false result.
 */
#include "zoom/online/PlimPrivateTempFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

PlimPrivateTempFolder::PlimPrivateTempFolder (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-XXXXXX");
    const auto text = pattern.getFullPathName();
    // Writable and one byte longer for the terminator, as mkdtemp replaces the X's in place.
    juce::HeapBlock<char> path (text.getNumBytesAsUTF8() + 1, true);
    text.copyToUTF8 (path.get(), text.getNumBytesAsUTF8() + 1);

    // mkdtemp makes a new folder with mode 0700 and never reuses an existing one.
    if (mkdtemp (path.get()) != nullptr)
        folder = juce::File (juce::String::fromUTF8 (path.get()));
}

PlimPrivateTempFolder::~PlimPrivateTempFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

bool PlimPrivateTempFolder::writePrivateFile (const juce::File& file, const juce::String& text)
{
    // O_EXCL refuses an existing name, and the mode applies only to a newly created file.
    file.deleteFile();
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const auto* bytes = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    bool ok = true;

    // A write may take only part: 4 of 10 bytes leaves 6, continuing at bytes + 4.
    while (left > 0)
    {
        const auto written = ::write (fd, bytes, left);

        if (written <= 0)
        {
            ok = false;
            break;
        }

        bytes += written;
        left -= (size_t)written;
    }

    // Closing comes first in the expression so that it also happens after a failed write.
    ok = (::close (fd) == 0) && ok;

    if (! ok)
        file.deleteFile();

    return ok;
}
