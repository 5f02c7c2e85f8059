#include "cmn/core/PrivateFiles.h"

#include <sys/stat.h>

namespace cmn
{
bool PrivateFiles::ensureFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    if (! folder.createDirectory())
        return false;

    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return true;
}

bool PrivateFiles::writeXml (const juce::XmlElement& document, const juce::File& file)
{
    if (file == juce::File() || ! ensureFolder (file.getParentDirectory()))
        return false;

    // The XML writer goes through a temporary file, so a failed write leaves the old file whole.
    if (! document.writeTo (file))
        return false;

    restrict(file);
    return true;
}

void PrivateFiles::restrict(const juce::File& file)
{
    if (file.existsAsFile())
        ::chmod (file.getFullPathName().toRawUTF8(), 0600);
}
} // namespace cmn
