/*
 * Tests how the file manager writes and reads patch files, both the container (device id, then a
 * ZIP archive with an XML entry) and the native form with a patch's bare bytes. Helpers build good
 * containers in memory or in the test's own folder. Tests then read them back, or first alter
 * single bytes, names or sizes. The manager belongs to the fixture's fake device, whose extensions
 * and patch size decide what is accepted. An empty message means success, and failures are
 * compared by their text.
 */
#include "FilesFixture.h"

#include "zoom/device/PlimPatchContainer.h"

using namespace files_test;

namespace
{
std::shared_ptr<PlimPresetInfo> makeRecord (int deviceId, int cell, const Bytes& bytes, const juce::String& name)
{
    auto record = std::make_shared<PlimPresetInfo>();
    record->setDeviceId (deviceId);
    record->setCellIndex (cell);
    record->setName (name);
    // Derived from the name, so a test can foretell it: the conversion test expects "converted:
    // about X" for the record "X".
    record->setDescription ("about " + name);
    record->setRawData (rawOf (bytes));
    return record;
}

juce::MemoryBlock readFile (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

/** A container with the device id and one entry of the given name and content. */
juce::MemoryBlock makeContainer (const juce::String& entry, const juce::MemoryBlock& content, int deviceId = 0x63,
                                 int level = 9)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (deviceId);
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream, and the stream keeps its own copy of the content,
    // so the caller's block need not outlive the call. Level 0 stores the entry uncompressed,
    // which one test below needs to find its text in the raw bytes.
    builder.addEntry (new juce::MemoryInputStream (content, true), level, entry, juce::Time::getCurrentTime());
    builder.writeToStream (out, nullptr);
    // The stream grows the block in larger steps than it fills it. Flushing cuts the block to the
    // bytes written, so no slack follows the archive.
    out.flush();
    return block;
}

juce::MemoryBlock textBlock (const juce::String& text)
{
    // The byte count leaves out the terminator, so the block ends without a NUL unless a test
    // appends one.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String patchesXml (const juce::String& rootAttributes, int cells, int size = 12)
{
    juce::XmlElement root ("Patches");
    for (int i = 0; i < cells; ++i)
    {
        auto record = std::make_shared<PlimPresetInfo>();
        record->setDeviceId (0x63);
        record->setCellIndex (i);
        // The default of 12 matches the fake factory's patch size. Tests pass 0 or 11 to get
        // records whose XML is fine but whose data has the wrong length.
        record->setRawData (rawOf (patchBytes (i, 3, size)));
        record->toXml (*root.createNewChildElement ("patch"));
    }
    auto text = root.toString();
    // The attributes are put in as text. Only the opening tag matches: a closing tag starts with
    // "</", and the children are named in lower case.
    return text.replace ("<Patches", "<Patches " + rootAttributes);
}

class PatchFileFormat : public FilesTest
{
protected:
    PlimFileManager& files() { return *device->getFileManager(); }

    // No file has to exist at the path: it supplies the extension and the text for messages, while
    // the content comes from memory. The caller's list is passed on without being cleared.
    juce::String read (const juce::MemoryBlock& bytes, const juce::String& path, PlimFileManager::Presets& out,
                       bool allowConversion = true)
    {
        juce::MemoryInputStream in (bytes, false);
        return files().readPatchFile (&in, out, allowConversion, path);
    }
};
} // namespace

TEST_F (PatchFileFormat, TwoRecordsRoundTripInTheContainerLayout)
{
    const auto target = file ("two.G1on");
    const PlimFileManager::Presets written{ makeRecord (0x63, 0, patchBytes (0, 5), "First"),
                                            makeRecord (0x63, 7, patchBytes (7, 6), "Second") };

    ASSERT_EQ (files().writePatchFile (cmn::FileURL (target), written), "");

    // Device id little-endian, then a ZIP archive whose offsets count from its own first byte.
    const auto bytes = readFile (target);
    // Four bytes of device id and the 30 fixed bytes of a ZIP local header, so the reads below
    // stay inside the block.
    ASSERT_GT (bytes.getSize(), 34u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (Bytes (b, b + 4), (Bytes{ 0x63, 0x00, 0x00, 0x00 }));
    EXPECT_EQ (Bytes (b + 4, b + 8), (Bytes{ 'P', 'K', 3, 4 }));
    // The compression method is at offset 8 of the local header, which itself starts after the 4
    // id bytes.
    EXPECT_EQ (b[4 + 8], 8); // deflated

    // Starts behind the device id, so the archive is read as if it were a file of its own. The
    // stream does not copy, so the block has to stay alive while the archive is in use.
    juce::MemoryInputStream archive (b + 4, bytes.getSize() - 4, false);
    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 1);
    EXPECT_EQ (zip.getEntry (0)->filename, "Kestrum.data");

    std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (0));
    juce::MemoryBlock content;
    entry->readIntoMemoryBlock (content);
    ASSERT_GT (content.getSize(), 1u);
    EXPECT_EQ (content[content.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 ((const char*)content.getData(), (int)content.getSize() - 1);
    EXPECT_EQ (text.indexOfChar (0), -1); // exactly one NUL, at the end
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Patches");
    EXPECT_EQ (root->getStringAttribute ("ver"), "1");
    EXPECT_EQ (root->getNumChildElements(), 2);

    PlimFileManager::Presets read;
    // Conversion is off, so both records have to pass with the device's own id 0x63.
    ASSERT_EQ (files().readPatchFileFromURL (cmn::FileURL (target), read, false), "");
    ASSERT_EQ (read.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (read[i]->getName(), written[i]->getName());
        EXPECT_EQ (read[i]->getDescription(), written[i]->getDescription());
        // The second record sits at position 1 but belongs to cell 7, so this shows that the cell
        // comes from the file and not from the order.
        EXPECT_EQ (read[i]->getCellIndex(), written[i]->getCellIndex());
        EXPECT_EQ (bytesOf (read[i]->getRawData()), bytesOf (written[i]->getRawData()));
    }
}

TEST_F (PatchFileFormat, ContainerEdgeCases)
{
    const auto good = patchesXml ("ver=\"1\"", 2);
    auto withNul = textBlock (good);
    // The length is given because the NUL would end a plain string: one NUL and seven characters
    // make 8 bytes.
    withNul.append ("\0<junk/>", 8); // reading stops at the first NUL

    // The path picks the accepted extensions, the bytes the parsing result. In "/p.d/a" the only
    // dot is in the folder's name, which must not count as an extension. The number of records is
    // checked only where success is expected.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* path;
        const char* error; // "" for success; else the start of the message
        size_t records;
    } cases[] = {
        { "entry named exactly", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.G1on", "", 2 },
        { "entry name in other case", makeContainer ("kestrum.data", textBlock (good)), "/p/a.G1on",
          "Invalid patch file format: \"/p/a.G1on\"", 0 },
        { "version 7 reads like 1", makeContainer ("Kestrum.data", textBlock (patchesXml ("ver=\"7\"", 2))),
          "/p/a.G1on", "", 2 },
        { "bytes after the first NUL", makeContainer ("Kestrum.data", withNul), "/p/a.G1on", "", 2 },
        { "no extension", makeContainer ("Kestrum.data", textBlock (good)), "/p.d/a", "", 2 },
        { "model id in other case", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.g1ON", "", 2 },
        { "backup extension", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.g1on_backup", "", 2 },
        { "compatible model", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.G1Xon", "", 2 },
        { "native extension on a classic model", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.zptc",
          "Unsupported file format: \"/p/a.zptc\"", 0 },
        { "unknown extension", makeContainer ("Kestrum.data", textBlock (good)), "/p/a.txt",
          "Unsupported file format: \"/p/a.txt\"", 0 },
        { "empty file", {}, "/p/a.G1on", "Unable to read the file: \"/p/a.G1on\"", 0 },
        { "device id only", juce::MemoryBlock ("\x63\0\0\0", 4), "/p/a.G1on", "Unable to read the file: \"/p/a.G1on\"",
          0 },
        { "no archive", juce::MemoryBlock ("\x63\0\0\0garbage!", 12), "/p/a.G1on",
          "Invalid patch file format: \"/p/a.G1on\"", 0 },
        { "not XML", makeContainer ("Kestrum.data", textBlock ("<<<")), "/p/a.G1on",
          "Invalid patch file format: \"/p/a.G1on\"", 0 },
        { "other root", makeContainer ("Kestrum.data", textBlock ("<Presets/>")), "/p/a.G1on",
          "Invalid patch file format: \"/p/a.G1on\"", 0 },
        { "root in other case, no patches", makeContainer ("Kestrum.data", textBlock ("<PATCHES ver=\"1\"/>")),
          "/p/a.G1on", "", 0 },
        { "record with empty bytes", makeContainer ("Kestrum.data", textBlock (patchesXml ("", 1, 0))), "/p/a.G1on",
          "The patch data is corrupt.", 0 },
        { "record of the wrong size", makeContainer ("Kestrum.data", textBlock (patchesXml ("", 2, 11))), "/p/a.G1on",
          "The patch data is corrupt.", 0 },
    };

    // Makes "/p/a.G1Xon" acceptable, since the device's own model id is "G1on". The native
    // extension is left unset here, which is why the .zptc case is refused.
    device->compatible = { "G1on", "G1Xon" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlimFileManager::Presets out;
        const auto error = read (c.bytes, c.path, out);
        // The whole message has to match, with the path in it exactly as it was passed in.
        EXPECT_EQ (error, juce::String (c.error));
        if (c.error[0] == 0)
        {
            EXPECT_EQ (out.size(), c.records);
        }
    }

    PlimFileManager::Presets out;
    // A missing stream is reported with the same message as an empty file.
    EXPECT_EQ (files().readPatchFile (nullptr, out, true, "/p/a.G1on"), "Unable to read the file: \"/p/a.G1on\"");
}

TEST_F (PatchFileFormat, EntryDateIsTheWriteTimeOrTheEarliestAZipCanHold)
{
    // The date in a ZIP entry starts at 1980 and counts in steps of two seconds, so the times here
    // have no odd seconds and compare exactly. Months count from 0: 11 is December. A default Time
    // is the start of 1970, so it has to be raised to 1 January 1980 just like the last day of
    // 1979.
    const struct
    {
        const char* what;
        juce::Time written, stamped;
    } cases[] = {
        { "a clock of today", juce::Time (2026, 11, 14, 13, 5, 0), juce::Time (2026, 11, 14, 13, 5, 0) },
        { "a clock that lost its time", juce::Time(), juce::Time (1980, 0, 1, 0, 0) },
        { "a day before 1980", juce::Time (1979, 11, 31, 23, 59, 0), juce::Time (1980, 0, 1, 0, 0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto document = juce::parseXML (patchesXml ("ver=\"1\"", 1));
        ASSERT_NE (document, nullptr);
        juce::MemoryBlock block;
        {
            // The stream is destroyed at the end of this block, which cuts the memory to the bytes
            // written before the archive is opened below.
            juce::MemoryOutputStream out (block, false);
            ASSERT_TRUE (PlimPatchContainer::write (out, 0x63, *document, "Kestrum.data", 4, c.written));
        }

        juce::MemoryInputStream archive (static_cast<const char*> (block.getData()) + 4, block.getSize() - 4, false);
        juce::ZipFile zip (archive);
        ASSERT_EQ (zip.getNumEntries(), 1);
        EXPECT_EQ (zip.getEntry (0)->fileTime, c.stamped);
    }
}

// The id 0x64 is the one the fake factory can convert. Writing such a record succeeds, so the id
// is judged only on reading: without conversion the factory's message comes through unchanged,
// with it the same file yields one record.
TEST_F (PatchFileFormat, RecordsOfAnotherDeviceNeedConversion)
{
    const auto target = file ("foreign.G1on");
    ASSERT_EQ (files().writePatchFile (cmn::FileURL (target), { makeRecord (0x64, 0, patchBytes (0, 2), "X") }), "");

    PlimFileManager::Presets out;
    EXPECT_EQ (files().readPatchFileFromURL (cmn::FileURL (target), out, false), "Invalid device type: current 0x64");

    out.clear();
    EXPECT_EQ (files().readPatchFileFromURL (cmn::FileURL (target), out, true), "");
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0]->getDescription(), "converted: about X");
}

TEST_F (PatchFileFormat, FailedWriteKeepsTheOldFile)
{
    device->native = "zptc";
    // The folder belongs to this test alone, so after the failed write this file must be its only
    // child.
    const auto target = file ("keep.zptc");
    ASSERT_TRUE (target.replaceWithText ("old contents"));

    // Nothing to write: the write fails after the file was opened.
    EXPECT_EQ (files().writePatchFile (cmn::FileURL (target), {}),
               "Unable to write the file: \"" + target.getFullPathName() + "\"");
    EXPECT_EQ (target.loadFileAsString(), "old contents");
    // The temporary file is gone as well.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PatchFileFormat, NativeFilesHoldTheBareBytes)
{
    device->native = "zptc";
    // The extension is in upper case while the device names it in lower case, so the comparison
    // has to ignore case.
    const auto target = file ("n.ZPTC");
    const auto bytes = patchBytes (4, 9);

    // A native file has room for one patch. Of the two records only the first is written, as the
    // comparison of the bytes shows.
    ASSERT_EQ (files().writePatchFile (cmn::FileURL (target), { makeRecord (0x63, 4, bytes, "A"),
                                                                makeRecord (0x63, 5, patchBytes (5, 1), "B") }),
               "");
    const auto written = readFile (target);
    EXPECT_EQ (Bytes ((const juce::uint8*)written.getData(), (const juce::uint8*)written.getData() + written.getSize()),
               bytes);

    PlimFileManager::Presets out;
    ASSERT_EQ (files().readPatchFileFromURL (cmn::FileURL (target), out, true), "");
    ASSERT_EQ (out.size(), 1u);
    // The pointer is set when the device creates its factory, so reading must have happened before
    // it is used. One read makes one import, and the factory gets the file's bytes unchanged.
    ASSERT_EQ (device->factory->nativeImports.size(), 1u);
    EXPECT_EQ (device->factory->nativeImports[0], written);

    // A native file the factory cannot decode, and one of the wrong size.
    const auto undecodable = file ("bad.zptc");
    // Starts with "p" and not with F0, so the fake factory returns no record.
    undecodable.replaceWithText ("plain text");
    out.clear();
    EXPECT_EQ (files().readPatchFileFromURL (cmn::FileURL (undecodable), out, true),
               "Invalid patch file format: \"" + undecodable.getFullPathName() + "\"");

    const auto shortPatch = file ("short.zptc");
    // The bytes are F0, 00, three times 01, F7. They start with F0, so the factory decodes them,
    // but 6 bytes are not the 12 of the family, and the error is about the data instead of the
    // format.
    const auto shortBytes = patchBytes (0, 1, 6);
    shortPatch.replaceWithData (shortBytes.data(), shortBytes.size());
    out.clear();
    EXPECT_EQ (files().readPatchFileFromURL (cmn::FileURL (shortPatch), out, true), "The patch data is corrupt.");
    EXPECT_TRUE (out.empty());
}

TEST_F (PatchFileFormat, OversizedFilesAndEntriesAreFormatErrors)
{
    // A file larger than the cap is refused before it is unpacked.
    juce::MemoryBlock big ((size_t)PlimFileManager::maxFileSize + 8, true);
    // The rest of the block is zero. With this byte the first four read as the device's own id
    // 0x63.
    big[0] = 0x63;
    PlimFileManager::Presets out;
    EXPECT_EQ (read (big, "/p/big.G1on", out), "Invalid patch file format: \"/p/big.G1on\"");

    // A small file whose entry inflates beyond the cap.
    juce::MemoryBlock blanks ((size_t)PlimFileManager::maxEntrySize + 1);
    // Equal bytes deflate to a tiny fraction, so the container stays below the file limit, as
    // asserted below, while its entry unpacks to one byte more than the entry limit.
    blanks.fillWith (' ');
    const auto bomb = makeContainer ("Kestrum.data", blanks);
    ASSERT_LT ((juce::int64)bomb.getSize(), PlimFileManager::maxFileSize);
    EXPECT_EQ (read (bomb, "/p/bomb.G1on", out), "Invalid patch file format: \"/p/bomb.G1on\"");

    // The limits cut what is read, whatever the entry's header claims.
    juce::MemoryInputStream stream (blanks, false);
    bool tooLarge = false;
    // Reading stops at 100 bytes. The flag reports that more was there, and the part already read
    // is still returned.
    const auto head = PlimPatchContainer::readLimited (stream, 100, tooLarge);
    EXPECT_TRUE (tooLarge);
    EXPECT_EQ (head.getSize(), 100u);
}

TEST_F (PatchFileFormat, HostileAndDamagedFilesAreRefusedAndAddNothing)
{
    const auto good = patchesXml ("ver=\"1\"", 2);

    // A stored (uncompressed) entry whose text lost one letter on the way: the XML is still well formed,
    // but without its patches. Only the archive's checksum tells.
    auto damagedStored = makeContainer ("Kestrum.data", textBlock (good), 0x63, 0);
    auto* text = static_cast<char*> (damagedStored.getData());
    // Because the entry is stored, its text can be searched in the raw bytes. The bound keeps the
    // six compared bytes inside the block. Replacing a letter leaves the length alone, so the
    // sizes and offsets in the archive remain right.
    for (size_t i = 0; i + 6 <= damagedStored.getSize(); ++i)
        if (std::memcmp (text + i, "<patch", 6) == 0)
            text[i + 2] = 'b'; // <pbtch

    // A deflated entry with one byte of its compressed data changed.
    auto damagedDeflated = makeContainer ("Kestrum.data", textBlock (good));
    // Skips the device id (4), the fixed local header (30) and the name "Kestrum.data" (12), then
    // goes 20 bytes into the compressed data: index 66. The exclusive or flips a single bit.
    damagedDeflated[4 + 30 + 12 + 20] ^= 0x10;

    // Sizes of the central directory that disagree with the entry.
    auto wrongSize = makeContainer ("Kestrum.data", textBlock (good));
    const auto* bytes = static_cast<const juce::uint8*> (wrongSize.getData());
    // Looks for the signature that starts a central directory record. The uncompressed size is at
    // offset 24 of that record, lowest byte first. Should that byte wrap from FF to 00, the size
    // would still disagree with the entry.
    for (size_t i = 4; i + 4 <= wrongSize.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (bytes + i) == 0x02014b50)
            wrongSize[i + 24] = (char)(wrongSize[i + 24] + 1); // uncompressed size one larger

    // Blocks with raw bytes state their length, since they are not valid text. D3 opens a two-byte
    // character whose second byte is missing at the end. C0 B1 is a two-byte spelling of "1" that
    // UTF-8 forbids; a lenient decoder would take it for version 1.
    const struct
    {
        const char* what;
        juce::MemoryBlock file;
    } cases[] = {
        { "XML ending in a UTF-8 lead byte", makeContainer ("Kestrum.data", juce::MemoryBlock ("<a>x\xD3", 5)) },
        { "patches ending in a UTF-8 lead byte",
          makeContainer ("Kestrum.data", juce::MemoryBlock ("<Patches>x\xD3", 11)) },
        { "processing instruction before text", makeContainer ("Kestrum.data", textBlock ("<a><?x?>b</a>")) },
        { "overlong UTF-8 in an attribute",
          makeContainer ("Kestrum.data", juce::MemoryBlock ("<Patches ver=\"\xC0\xB1\"/>", 19)) },
        { "damaged stored entry", damagedStored },
        { "damaged deflated entry", damagedDeflated },
        { "central directory size disagrees", wrongSize },
        { "nested beyond any patch file",
          makeContainer ("Kestrum.data", textBlock ("<Patches>" + juce::String::repeatedString ("<p>", 5000) +
                                                    juce::String::repeatedString ("</p>", 5000) + "</Patches>")) },
        { "repeated attribute", makeContainer ("Kestrum.data", textBlock ("<Patches ver=\"1\" ver=\"2\"/>")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlimFileManager::Presets out;
        // The message is the same for each kind of damage, and the list has to stay empty, so a
        // caller never sees part of a refused file.
        EXPECT_EQ (read (c.file, "/p/a.G1on", out), "Invalid patch file format: \"/p/a.G1on\"");
        EXPECT_TRUE (out.empty());
    }

    // The same instruction inside a good root is skipped and the file is an empty patch file, at once.
    PlimFileManager::Presets out;
    EXPECT_EQ (read (makeContainer ("Kestrum.data", textBlock ("<Patches><?x?>b</Patches>")), "/p/a.G1on", out), "");
    EXPECT_TRUE (out.empty());

    // The undamaged files these were made from read whole.
    EXPECT_EQ (read (makeContainer ("Kestrum.data", textBlock (good)), "/p/a.G1on", out), "");
    // The list was still empty before this read, so both records come from the one good file.
    EXPECT_EQ (out.size(), 2u);
}
