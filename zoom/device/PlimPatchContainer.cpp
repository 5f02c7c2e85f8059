#include "zoom/device/PlimPatchContainer.h"

juce::MemoryBlock PlimPatchContainer::readLimited (juce::InputStream& stream, juce::int64 limit, bool& tooLarge)
{
    juce::MemoryBlock block;
    juce::int64 copied = 0;
    {
        juce::MemoryOutputStream out (block, false);
        copied = out.writeFromInputStream (stream, limit + 1);
    }

    tooLarge = copied > limit;
    block.setSize ((size_t)juce::jmin (copied, limit));
    return block;
}

PlimPatchContainer::Status PlimPatchContainer::read (juce::InputStream& stream, const juce::String& entryName,
                                                     const juce::String& rootTag, const Limits& limits,
                                                     std::unique_ptr<juce::XmlElement>& root)
{
    root.reset();

    // The id is checked per patch by the caller; here it is only skipped.
    stream.readInt();

    bool tooLarge = false;
    const auto archive = readLimited (stream, limits.maxArchiveSize, tooLarge);

    if (tooLarge)
        return Status::formatError;

    if (archive.isEmpty())
        return Status::readError;

    juce::MemoryInputStream archiveStream (archive, false);
    juce::ZipFile zip (archiveStream);

    const auto index = zip.getIndexOfFileName (entryName, false);
    const auto* entry = zip.getEntry (index);

    if (entry == nullptr || (juce::int64)entry->uncompressedSize > limits.maxEntrySize)
        return Status::formatError;

    std::unique_ptr<juce::InputStream> entryStream (zip.createStreamForEntry (index));

    if (entryStream == nullptr)
        return Status::formatError;

    const auto content = readLimited (*entryStream, limits.maxEntrySize, tooLarge);

    if (tooLarge)
        return Status::formatError;

    const auto* bytes = static_cast<const char*> (content.getData());
    size_t length = 0;

    while (length < content.getSize() && bytes[length] != 0)
        ++length;

    root = juce::parseXML (juce::String::fromUTF8 (bytes, (int)length));

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
    {
        root.reset();
        return Status::formatError;
    }

    return Status::ok;
}

bool PlimPatchContainer::write (juce::OutputStream& out, int deviceId, const juce::XmlElement& root,
                                const juce::String& entryName, int compressionLevel, juce::Time modified)
{
    const auto text = root.toString();
    juce::MemoryBlock content (text.toRawUTF8(), text.getNumBytesAsUTF8());
    content.append ("", 1); // the document ends in one NUL byte

    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (content, true), compressionLevel, entryName, modified);

    if (! out.writeInt (deviceId))
        return false;

    return builder.writeToStream (out, nullptr);
}
