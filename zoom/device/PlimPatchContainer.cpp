/*
 * Writes an XML document as a device id followed by a one-entry ZIP archive, and reads it back
 * under size limits. Reading copies the archive into memory, takes the entry's checksum and sizes
 * from the central directory by its own parsing, lets juce::ZipFile inflate the entry, and parses
 * the XML only once the inflated bytes match that record. The caller's root is emptied first and
 * stays empty unless the status is ok.
 */
#include "zoom/device/PlimPatchContainer.h"

#include "cmn/core/UntrustedXml.h"

#include <array>

namespace
{
// Starts at the highest byte, so the result does not depend on the host's byte order: 50 4B 05 06
// gives 0x06054b50. The caller must have checked that numBytes bytes, at most four, are readable
// at p.
juce::uint32 readLittleEndian (const juce::uint8* p, int numBytes) noexcept
{
    juce::uint32 value = 0;

    for (int i = numBytes; --i >= 0;)
        value = (value << 8) | p[i];

    return value;
}

/** The ZIP checksum: reflected CRC-32, polynomial 0xEDB88320, start and final inversion 0xFFFFFFFF. */
juce::uint32 zipCrc32 (const void* data, size_t size) noexcept
{
    // Built once, on the first call. Entry i is the effect of eight single-bit steps on the byte
    // value i, which lets the loop below take a whole byte per lookup.
    static const auto table = []
    {
        std::array<juce::uint32, 256> t{};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;

            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;

            t[i] = c;
        }

        return t;
    }();

    juce::uint32 crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);

    return crc ^ 0xFFFFFFFFu;
}
} // namespace

std::optional<PlimPatchContainer::EntryRecord> PlimPatchContainer::findEntryRecord (const juce::MemoryBlock& archive,
                                                                                    const juce::String& entryName)
{
    const auto* bytes = static_cast<const juce::uint8*> (archive.getData());
    const auto size = (juce::int64)archive.getSize();
    constexpr int endRecordSize = 22;
    constexpr int centralHeaderSize = 46;
    constexpr int localHeaderSize = 30;

    // The end record is the last one whose comment reaches exactly to the end of the archive.
    juce::int64 end = -1;

    // The comment length is a 16-bit field, so the record starts at most 0xFFFF bytes before its
    // latest possible place. With fewer than 22 bytes pos starts negative and nothing is read.
    for (auto pos = size - endRecordSize; pos >= 0 && pos >= size - endRecordSize - 0xFFFF; --pos)
    {
        // The length test rejects signature bytes that merely occur inside a comment. In a
        // 100-byte archive without a comment the record stands at 78, as 78 + 22 + 0 = 100.
        if (readLittleEndian (bytes + pos, 4) == 0x06054b50 &&
            pos + endRecordSize + readLittleEndian (bytes + pos + 20, 2) == size)
        {
            end = pos;
            break;
        }
    }

    if (end < 0)
        return std::nullopt;

    const auto numEntries = (int)readLittleEndian (bytes + end + 10, 2);
    // Held in 64 bits because the unsigned 32-bit field can exceed an int, and so that the sums
    // below cannot overflow.
    const auto directoryOffset = (juce::int64)readLittleEndian (bytes + end + 16, 4);
    auto pos = directoryOffset;

    if (directoryOffset > end)
        return std::nullopt;

    for (int i = 0; i < numEntries; ++i)
    {
        // The bounds test must come before the signature test, which reads at pos.
        if (pos < 0 || pos + centralHeaderSize > end || readLittleEndian (bytes + pos, 4) != 0x02014b50)
            return std::nullopt;

        const auto nameLength = (juce::int64)readLittleEndian (bytes + pos + 28, 2);
        const auto extraLength = (juce::int64)readLittleEndian (bytes + pos + 30, 2);
        const auto commentLength = (juce::int64)readLittleEndian (bytes + pos + 32, 2);
        const auto next = pos + centralHeaderSize + nameLength + extraLength + commentLength;

        // Checked before the name is read, since the name lies between the fixed header and next.
        if (next > end)
            return std::nullopt;

        const auto name =
            juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + pos + centralHeaderSize), (int)nameLength);

        if (name == entryName)
        {
            EntryRecord record;
            record.crc32 = readLittleEndian (bytes + pos + 16, 4);
            record.compressedSize = readLittleEndian (bytes + pos + 20, 4);
            record.uncompressedSize = readLittleEndian (bytes + pos + 24, 4);

            // The compressed bytes must lie inside the archive, after their local header.
            const auto local = (juce::int64)readLittleEndian (bytes + pos + 42, 4);

            // The directory starts no later than the end record, so a header that fits before the
            // directory can be read without leaving the archive.
            if (local + localHeaderSize > directoryOffset || readLittleEndian (bytes + local, 4) != 0x04034b50)
                return std::nullopt;

            // The name and extra lengths come from the local header, because its extra field may
            // differ in length from the one in the central directory.
            const auto dataStart = local + localHeaderSize + readLittleEndian (bytes + local + 26, 2) +
                                   readLittleEndian (bytes + local + 28, 2);

            if (dataStart + (juce::int64)record.compressedSize > directoryOffset)
                return std::nullopt;

            return record;
        }

        pos = next;
    }

    return std::nullopt;
}

juce::uint32 PlimPatchContainer::checksum (const void* data, size_t size) noexcept { return zipCrc32 (data, size); }

// The one byte beyond the limit tells a full stream from an overlong one. With limit 10, a 10-byte
// stream copies 10 and passes; a longer one copies 11, sets tooLarge and is cut back to 10.
juce::MemoryBlock PlimPatchContainer::readLimited (juce::InputStream& stream, juce::int64 limit, bool& tooLarge)
{
    juce::MemoryBlock block;
    juce::int64 copied = 0;
    {
        // The inner scope ends the output stream before the block is resized, because its
        // destructor trims the block to the bytes written.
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

    // The archive's own record of the entry: its checksum and sizes tell a damaged file from a good one.
    const auto record = findEntryRecord (archive, entryName);

    // The declared size is tested here so that an oversized entry is refused before anything is
    // inflated.
    if (! record.has_value() || (juce::int64)record->uncompressedSize > limits.maxEntrySize)
        return Status::formatError;

    // The stream refers to the archive's bytes without copying them, and the ZipFile refers to the
    // stream, so both earlier objects must outlive zip.
    juce::MemoryInputStream archiveStream (archive, false);
    juce::ZipFile zip (archiveStream);

    const auto index = zip.getIndexOfFileName (entryName, false);
    // A name that is not found gives index -1, for which getEntry returns null.
    const auto* entry = zip.getEntry (index);

    if (entry == nullptr || (juce::int64)entry->uncompressedSize != (juce::int64)record->uncompressedSize)
        return Status::formatError;

    std::unique_ptr<juce::InputStream> entryStream (zip.createStreamForEntry (index));

    if (entryStream == nullptr)
        return Status::formatError;

    // The limit applies again to the bytes actually inflated, as the declared size is only a claim
    // until it has been compared with them.
    const auto content = readLimited (*entryStream, limits.maxEntrySize, tooLarge);

    if (tooLarge || content.getSize() != (size_t)record->uncompressedSize ||
        checksum (content.getData(), content.getSize()) != record->crc32)
        return Status::formatError;

    const auto* bytes = static_cast<const char*> (content.getData());
    size_t length = 0;

    while (length < content.getSize() && bytes[length] != 0)
        ++length;

    root = cmn::UntrustedXml::parse (bytes, length, (size_t)limits.maxEntrySize);

    // A document with another root tag is dropped too, so the caller never receives a root
    // together with an error.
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

    // A ZIP entry's date counts years from 1980: a clock set earlier (a machine that lost its time) stamps
    // the first day it can hold.
    const juce::Time earliest (1980, 0, 1, 0, 0);
    if (modified < earliest)
        modified = earliest;

    juce::ZipFile::Builder builder;
    // The builder takes ownership of the new stream, which holds its own copy of content.
    builder.addEntry (new juce::MemoryInputStream (content, true), compressionLevel, entryName, modified);

    // The id must precede the archive, because read skips one int before it collects the archive.
    // If a later write fails, the id and part of the archive may already be in the stream.
    if (! out.writeInt (deviceId))
        return false;

    return builder.writeToStream (out, nullptr);
}
