#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The container of patch and backup files: a 32-bit little-endian device id, then a ZIP archive with
    one entry holding an XML document in UTF-8 followed by one NUL byte. Static only. */
class PlimPatchContainer
{
public:
    PlimPatchContainer() = delete;

    /** How reading ended. */
    enum class Status
    {
        /** The document was read. */
        ok,
        /** Nothing to read after the id. */
        readError,
        /** No archive, no entry of the exact name, an unreadable entry, an entry whose bytes do not
            match the archive's checksum and sizes, no well-formed XML, another root tag, or more bytes
            than the limits allow. */
        formatError
    };

    /** Limits of what the reader takes. */
    struct Limits
    {
        /** Bytes of the archive after the id. */
        juce::int64 maxArchiveSize = 0;
        /** Bytes of the inflated entry. */
        juce::int64 maxEntrySize = 0;
    };

    /** Reads the container; the entry's text ends at its first NUL byte. The device id is skipped. */
    static Status read (juce::InputStream& stream, const juce::String& entryName, const juce::String& rootTag,
                        const Limits& limits, std::unique_ptr<juce::XmlElement>& root);

    /** Writes the container: the device id, then the archive with the document text (declaration with
        encoding UTF-8) and its NUL byte deflated at the given level. False when the stream refused. */
    static bool write (juce::OutputStream& out, int deviceId, const juce::XmlElement& root,
                       const juce::String& entryName, int compressionLevel, juce::Time modified);

    /** What the archive's central directory says of an entry. */
    struct EntryRecord
    {
        juce::uint32 crc32 = 0;
        juce::uint32 compressedSize = 0;
        juce::uint32 uncompressedSize = 0;
    };

    /** The central directory's record of the first entry of that exact name, when the archive's end
        record, the directory and the entry's local header are whole and its compressed bytes lie inside
        the archive; nothing otherwise. */
    static std::optional<EntryRecord> findEntryRecord (const juce::MemoryBlock& archive, const juce::String& entryName);

    /** The ZIP checksum (CRC-32 as ZIP and zlib compute it) of the bytes. */
    static juce::uint32 checksum (const void* data, size_t size) noexcept;

    /** Reads at most limit + 1 bytes: tooLarge tells whether the stream held more than limit. */
    static juce::MemoryBlock readLimited (juce::InputStream& stream, juce::int64 limit, bool& tooLarge);
};
