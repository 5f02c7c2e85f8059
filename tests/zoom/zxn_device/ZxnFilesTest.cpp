/*
 * Drives the device's file calls against the emulated pedal and checks both ends: the text a call
 * returns, where an empty one means success, and the bytes stored or sent. Each test connects
 * first, then puts files straight into the store or writes them through the device, often after
 * setting a fault in the store or a replacement reply in the protocol. File data travels in pieces
 * of at most 512 bytes, so the sizes are chosen around that number. Recorded traffic piles up
 * until it is cleared, so rounds that count requests clear it first.
 */
#include "ZxnDeviceFixture.h"

using namespace zxn_device_test;

namespace
{
class ZxnFiles : public ZxnFixture
{
protected:
    // Reaches the store behind the emulated pedal directly, so a test can set up or inspect files
    // without sending a request.
    kz::emulator::ZxnFileStore& files() { return protocol->getFiles(); }

    /** The file-system requests sent, each as its sub-command (60 xx). */
    std::vector<int> sentFileCommands()
    {
        std::vector<int> out;
        // A frame is F0 52 00 6E, the command, its data and F7, so index 4 is the command and
        // index 5 the sub-command. Seven bytes is the shortest frame with both; in a six-byte one
        // index 5 is already the F7.
        for (auto& b : sent())
            if (b.size() > 6 && b[4] == 0x60)
                out.push_back (b[5]);
        return out;
    }

    // Gives the whole frames of one sub-command in the order they were sent, so the size is the
    // number of requests. Taking [0] of the result needs at least one match.
    std::vector<Bytes> sentWithSub (int sub)
    {
        std::vector<Bytes> out;
        for (auto& b : sent())
            if (b.size() > 6 && b[4] == 0x60 && b[5] == sub)
                out.push_back (b);
        return out;
    }

    // The i * 31 part alone repeats every 256 bytes, so all pieces would look alike; adding i >> 8
    // tells them apart. With seed 1, byte 0 is 7 and byte 512 is 9, so a swapped or repeated piece
    // fails the comparison.
    static Bytes pattern (int size, int seed = 1)
    {
        Bytes bytes ((size_t)size);
        for (int i = 0; i < size; ++i)
            bytes[(size_t)i] = (juce::uint8) ((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
        return bytes;
    }

    static juce::MemoryBlock blockOf (const Bytes& bytes) { return { bytes.data(), bytes.size() }; }

    void putFile (const std::string& name, const Bytes& bytes) { files().putFile (name, bytes); }
};

/** The lengths of the pieces of a file of n bytes: 512 each, the rest last. */
std::vector<int> piecesOf (int n)
{
    std::vector<int> pieces;
    // For 1300 the pieces are 512, 512 and 276. An exact 512 gives one piece with no empty one
    // after it, and 0 gives none.
    for (int left = n; left > 0; left -= 512)
        pieces.push_back (std::min (512, left));
    return pieces;
}

// Takes each size through write, read and delete under one name. The delete at the end of a round
// gives the next round an absent file and the full memory again.
TEST_F (ZxnFiles, FilesAreWrittenInPiecesReadBackAndDeleted)
{
    connectWithInfo();

    for (int size : { 1, 511, 512, 513, 1300, 5000 })
    {
        SCOPED_TRACE (size);
        const auto bytes = pattern (size, size);
        const auto available = files().getMemoryAvailable();
        // The list of written pieces and the traffic are both cleared, so the counts below belong
        // to this size alone.
        files().clearLog();
        pedal->getTraffic().clear();

        ASSERT_EQ (device->writeFile ("TEST.ZD2", blockOf (bytes)), "");
        EXPECT_EQ (files().getFile ("TEST.ZD2"), bytes);
        EXPECT_EQ (files().getWrittenPieces(), piecesOf (size));
        EXPECT_EQ (files().getMemoryAvailable(), available - (juce::uint32)size);

        // Each piece: handle, its length, the piece packed, the CRC of the piece.
        const auto writes = sentWithSub (0x23);
        // The loop indexes piecesOf (size) and cuts bytes by k, so an extra request would run past
        // both; the assertion stops the test before that.
        ASSERT_EQ (writes.size(), piecesOf (size).size());
        for (size_t k = 0; k < writes.size(); ++k)
        {
            const auto& w = writes[k];
            const auto length = piecesOf (size)[k];
            const auto packed =
                ZxnWire::pack (Bytes (bytes.begin() + (long)k * 512, bytes.begin() + (long)k * 512 + length));
            // The 16 bytes in front are the four header bytes, 60 23, five groups of handle and
            // five of length, which puts the length at index 11. The 6 at the end are five CRC
            // groups and the F7.
            ASSERT_EQ (w.size(), 16 + packed.size() + 6);
            EXPECT_EQ (ZxnWire::fromGroups (&w[11], 5), (uint64_t)length);
            EXPECT_EQ (Bytes (w.begin() + 16, w.end() - 6), packed);
            const Bytes piece (bytes.begin() + (long)k * 512, bytes.begin() + (long)k * 512 + length);
            // The CRC is taken over the plain piece, not over its packed form, and starts anew
            // with each piece.
            EXPECT_EQ (ZxnWire::fromGroups (&w[w.size() - 6], 5), ZxnWire::crc (piece));
        }

        juce::MemoryBlock readBack;
        pedal->getTraffic().clear();
        ASSERT_EQ (device->readFile ("TEST.ZD2", readBack), "");
        EXPECT_EQ (bytesOf (readBack), bytes);
        EXPECT_EQ (sentWithSub (0x22).size(), piecesOf (size).size()) << "one read request per piece";

        ASSERT_EQ (device->deleteFile ("TEST.ZD2"), "");
        EXPECT_FALSE (files().hasFile ("TEST.ZD2"));
        EXPECT_EQ (files().getMemoryAvailable(), available);
    }
}

// An empty block is turned down before the first request, so not even a find goes out and a file
// already on the pedal is not touched.
TEST_F (ZxnFiles, WritingNoBytesIsRefusedAndSendsNothing)
{
    connectWithInfo();
    EXPECT_EQ (device->writeFile ("TEST.ZD2", {}), "Invalid file data");
    settle();
    EXPECT_TRUE (sent().empty());
}

// A missing file counts as deleted: the find is refused by its status, and the call still returns
// an empty text.
TEST_F (ZxnFiles, DeletingAnAbsentFileSendsNoDeleteRequest)
{
    connectWithInfo();
    EXPECT_EQ (device->deleteFile ("NOPE.ZD2"), "");
    EXPECT_EQ (sentFileCommands(), (std::vector<int>{ 0x25, 0x05 })) << "find and its status only";
}

TEST_F (ZxnFiles, RequestsCarryTheNameCutTo13BytesAndTheirFixedLayout)
{
    connectWithInfo();
    const juce::String longName ("ABCDEFGHIJKLMNO");
    const Bytes field13{ 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M' };
    // The stored name has exactly the 13 characters that are left of the 15-character one, so
    // open, find and delete can match it only if the device cuts the name.
    putFile ("ABCDEFGHIJKLM", pattern (10));

    int handle = -1;
    ASSERT_EQ (device->openFile (longName, ZxNDevice::fileForReading, handle), "");
    juce::MemoryBlock data;
    ASSERT_EQ (device->readFileData (handle, 10, data), "");
    ASSERT_EQ (device->closeFile (handle), "");
    ASSERT_EQ (device->deleteFile (longName), "");
    ASSERT_EQ (device->flushFileList(), "");

    const auto open = sentWithSub (0x20);
    ASSERT_EQ (open.size(), 1u);
    // The frame ends in F7, so the name goes in at end() - 1. Twelve data bytes, the 13 of the
    // name and the 5 of the frame make 30.
    auto expectedOpen = zxn ({ 0x60, 0x20, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    expectedOpen.insert (expectedOpen.end() - 1, field13.begin(), field13.end());
    EXPECT_EQ (open[0], expectedOpen);
    EXPECT_EQ (open[0].size(), 30u);

    auto expectedFind = zxn ({ 0x60, 0x25, 0x00, 0x00 });
    expectedFind.insert (expectedFind.end() - 1, field13.begin(), field13.end());
    // This find comes with deleteFile, which looks for the file before it asks for the delete.
    EXPECT_EQ (sentWithSub (0x25)[0], expectedFind);
    EXPECT_EQ (expectedFind.size(), 22u);

    auto expectedDelete = zxn ({ 0x60, 0x24 });
    expectedDelete.insert (expectedDelete.end() - 1, field13.begin(), field13.end());
    ASSERT_EQ (sentWithSub (0x24).size(), 1u);
    EXPECT_EQ (sentWithSub (0x24)[0], expectedDelete);
    EXPECT_EQ (expectedDelete.size(), 20u);

    const auto handleGroups = ZxnWire::groups ((uint64_t)handle, 5);
    auto expectedRead = zxn ({ 0x60, 0x22 });
    expectedRead.insert (expectedRead.end() - 1, handleGroups.begin(), handleGroups.end());
    // Numbers go as seven-bit groups with the lowest first, so 00 04 00 00 00 is 4 * 128 = 512. A
    // full piece is asked for although the caller wants only 10 bytes.
    expectedRead.insert (expectedRead.end() - 1, { 0x00, 0x04, 0x00, 0x00, 0x00 });
    EXPECT_EQ (sentWithSub (0x22)[0], expectedRead);

    auto expectedClose = zxn ({ 0x60, 0x21 });
    expectedClose.insert (expectedClose.end() - 1, handleGroups.begin(), handleGroups.end());
    EXPECT_EQ (sentWithSub (0x21)[0], expectedClose);

    EXPECT_EQ (sentWithSub (0x09)[0], zxn ({ 0x60, 0x09 }));
    EXPECT_FALSE (files().hasFile ("ABCDEFGHIJKLM"));
}

// The bad piece is the second of three. The caller keeps the 512 bytes that passed and gets the
// error, and the handle can still be closed.
TEST_F (ZxnFiles, AReadPieceWithABadCrcFailsAndKeepsThePiecesBefore)
{
    connectWithInfo();
    const auto bytes = pattern (1300);
    putFile ("DATA.ZD2", bytes);
    files().setCorruptReadAt (2);

    int handle = 0;
    ASSERT_EQ (device->openFile ("DATA.ZD2", ZxNDevice::fileForReading, handle), "");
    juce::MemoryBlock data;
    EXPECT_EQ (device->readFileData (handle, 1300, data), "Invalid Read File CRC");
    EXPECT_EQ (bytesOf (data), Bytes (bytes.begin(), bytes.begin() + 512));
    EXPECT_EQ (device->closeFile (handle), "");

    // The fault is not set again, yet the whole-file read meets it too and reports the same text.
    juce::MemoryBlock whole;
    EXPECT_EQ (device->readFile ("DATA.ZD2", whole), "Invalid Read File CRC");
}

// An empty second piece is taken as the end of the file, so readFileData succeeds with 512 of the
// 1300 bytes. Without that rule the loop would never get nearer to the size asked for.
TEST_F (ZxnFiles, AReadOfNoBytesEndsTheFileInsteadOfAskingForEver)
{
    connectWithInfo();
    const auto bytes = pattern (1300);
    putFile ("DATA.ZD2", bytes);
    files().setZeroByteReadAt (2);

    int handle = 0;
    ASSERT_EQ (device->openFile ("DATA.ZD2", ZxNDevice::fileForReading, handle), "");
    juce::MemoryBlock data;
    EXPECT_EQ (device->readFileData (handle, 1300, data), "");
    EXPECT_EQ (bytesOf (data), Bytes (bytes.begin(), bytes.begin() + 512));
    // One request brought the first piece and one the empty answer; a third would mean the device
    // had gone on asking.
    EXPECT_EQ (sentWithSub (0x22).size(), 2u);
    device->closeFile (handle);

    // A caller that needs the whole file is told it did not come.
    juce::MemoryBlock whole;
    EXPECT_EQ (device->readFile ("DATA.ZD2", whole), "Invalid Read File response");
}

// The file is longer than each size asked for, so it is the size and not the end of the file that
// stops the reading.
TEST_F (ZxnFiles, ReadingStopsAtTheSizeAskedFor)
{
    connectWithInfo();
    const auto bytes = pattern (1300);
    putFile ("DATA.ZD2", bytes);

    for (int size : { 0, 1, 700, 1024 })
    {
        SCOPED_TRACE (size);
        pedal->getTraffic().clear();
        int handle = 0;
        ASSERT_EQ (device->openFile ("DATA.ZD2", ZxNDevice::fileForReading, handle), "");
        juce::MemoryBlock data;
        EXPECT_EQ (device->readFileData (handle, size, data), "");
        EXPECT_EQ (bytesOf (data), Bytes (bytes.begin(), bytes.begin() + size));
        // Rounds up to whole pieces: 0 gives no request, 1 gives one, 700 and 1024 give two. For
        // 700 only 188 bytes of the second piece are kept.
        EXPECT_EQ (sentWithSub (0x22).size(), (size_t)((size + 511) / 512));
        device->closeFile (handle);
    }
}

TEST_F (ZxnFiles, AnswersOfTheWrongKindOrTooShortGiveTheirTexts)
{
    connectWithInfo();
    putFile ("DATA.ZD2", pattern (600));

    // Each row spoils the answer to one sub-command. The find and the open have texts of their own
    // with the file name, while a bad read or status answer gives the general read text.
    const struct
    {
        int sub;
        const char* text;
    } cases[] = {
        { 0x25, "Unable to find the file DATA.ZD2" },
        { 0x20, "Unable to open the file DATA.ZD2" },
        { 0x22, "Invalid Read File response" },
        { 0x05, "Invalid Read File response" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sub);
        files().setShortAnswer (c.sub);
        juce::MemoryBlock data;
        EXPECT_EQ (device->readFile ("DATA.ZD2", data), c.text);
        files().setShortAnswer (0);

        // The pedal is still usable afterwards.
        EXPECT_EQ (device->readFile ("DATA.ZD2", data), "");
    }

    // The key is the command and sub-command joined, here 60 09. The reply is a status answer, 60
    // 03, with nothing but zeros, and even that does not pass for the answer to a flush.
    protocol->replaceReplies (0x6009, zxn ({ 0x60, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00 }));
    EXPECT_EQ (device->flushFileList(), "Unexpected response for File List Flush request");

    // A refusal in place of the status answer.
    const Bytes wrong = zxn ({ 0x00, 0x00 });
    protocol->replaceReplies (0x6024, wrong);
    EXPECT_EQ (device->deleteFile ("DATA.ZD2"), "Invalid File System response");

    protocol->replaceReplies (0x6027, wrong);
    EXPECT_EQ (device->findClose(), "Unexpected response for Find Close request");

    protocol->replaceReplies (0x6021, wrong);
    EXPECT_EQ (device->closeFile (1), "Unexpected response for File Close request");

    // A status answer cut before its status.
    protocol->replaceReplies (0x6005, zxn ({ 0x60, 0x03, 0x00 }));
    EXPECT_EQ (device->queryFileSystemStatus(), "Invalid File System response");
}

// An answer of the wrong form is followed by 60 27, the find close. A proper answer whose status
// says the file is absent is followed by the status query alone.
TEST_F (ZxnFiles, AFailedFindEndsTheSearchButARefusedOneDoesNot)
{
    connectWithInfo();
    int size = 0;
    juce::String found;

    files().setShortAnswer (0x25);
    EXPECT_EQ (device->findFile ("DATA.ZD2", size, found), "Unable to find the file DATA.ZD2");
    EXPECT_EQ (sentFileCommands(), (std::vector<int>{ 0x25, 0x27 }));
    files().setShortAnswer (0);

    pedal->getTraffic().clear();
    EXPECT_EQ (device->findFile ("DATA.ZD2", size, found), "Device File System: File not found");
    EXPECT_EQ (sentFileCommands(), (std::vector<int>{ 0x25, 0x05 }));

    putFile ("DATA.ZD2", pattern (77));
    pedal->getTraffic().clear();
    // Names are compared with their case, so the lower-case name is not found although the file is
    // there.
    ASSERT_EQ (device->findFile ("data.zd2", size, found), "Device File System: File not found");
    ASSERT_EQ (device->findFile ("DATA.ZD2", size, found), "");
    EXPECT_EQ (size, 77);
    EXPECT_EQ (found, "DATA.ZD2");
    EXPECT_TRUE (device->fileExists ("DATA.ZD2"));
    EXPECT_FALSE (device->fileExists ("OTHER.ZD2"));
}

// Each row refuses a different step of readFile: find, open, then read. The text comes from the
// status asked for after that step.
TEST_F (ZxnFiles, StatusRefusalsOfEachStepAreReported)
{
    connectWithInfo();
    putFile ("DATA.ZD2", pattern (600));

    const struct
    {
        int sub;
        int status;
        const char* text;
    } cases[] = {
        { 0x25, -3, "Device File System: Disk: access error" },
        { 0x20, -5, "Device File System: Disk: invalid format" },
        { 0x22, -7, "Device File System: Already has error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sub);
        files().setOperationStatus (c.sub, c.status);
        juce::MemoryBlock data;
        EXPECT_EQ (device->readFile ("DATA.ZD2", data), c.text);
        // Put back to 0, or the next row would stop at this earlier step and show the wrong text.
        files().setOperationStatus (c.sub, 0);
    }

    // The file must exist here, since deleteFile sends no 60 24 for an absent one and would return
    // an empty text.
    files().setOperationStatus (0x24, -1);
    EXPECT_EQ (device->deleteFile ("DATA.ZD2"), "Device File System: Error status");
}

/** Where a write goes wrong, and what the program is told. */
struct WriteFault
{
    const char* name;
    // Sets the fault in the store just before the write, after the old file has been put in place.
    std::function<void (kz::emulator::ZxnFileStore&)> inject;
    const char* text;
};

TEST_F (ZxnFiles, AFailedWriteLeavesTheOldFileOrNoFileButNeverAPartOfOne)
{
    // The new file has 1600 bytes, so it goes in four pieces: 512, 512, 512 and 64. Failing after
    // 0, 2 and 3 good pieces therefore hits the first, the third and the last one.
    const std::vector<WriteFault> faults = {
        { "open refused", [] (auto& f) { f.setOperationStatus (0x20, -3); }, "Device File System: Disk: access error" },
        { "first piece refused", [] (auto& f) { f.setFailWriteAfter (0, -4); },
          "Device File System: Disk: out of space" },
        { "third piece refused", [] (auto& f) { f.setFailWriteAfter (2, -100); }, "Device File System: CRC error" },
        { "last piece refused", [] (auto& f) { f.setFailWriteAfter (3, -101); }, "Device File System: Too large size" },
        { "piece lost", [] (auto& f) { f.setLoseWrittenPieceAt (2); }, "Unable to write a data to the file MOD.ZD2" },
        { "status in place of the write answer", [] (auto& f) { f.setShortAnswer (0x23); },
          "Unable to write a data to the file MOD.ZD2" },
    };

    connectWithInfo();
    const auto newBytes = pattern (1600, 2);

    for (bool oldFile : { true, false })
    {
        for (const auto& fault : faults)
        {
            SCOPED_TRACE (juce::String (fault.name) + (oldFile ? ", old file kept" : ", no old file"));
            const auto oldBytes = pattern (1100, 3);
            // Every round starts from a known state, whatever the round before left under this
            // name.
            files().removeFile ("MOD.ZD2");
            if (oldFile)
                putFile ("MOD.ZD2", oldBytes);
            // Taken with the old file already in place, so a part left behind by the failed write
            // would show up as missing memory.
            const auto available = files().getMemoryAvailable();

            fault.inject (files());
            EXPECT_EQ (device->writeFile ("MOD.ZD2", blockOf (newBytes)), fault.text);
            // These two settings are cleared so that the next row meets only its own fault.
            files().setShortAnswer (0);
            files().setOperationStatus (0x20, 0);

            EXPECT_EQ (files().hasFile ("MOD.ZD2"), oldFile);
            if (oldFile)
            {
                EXPECT_EQ (files().getFile ("MOD.ZD2"), oldBytes);
            }
            EXPECT_EQ (files().getMemoryAvailable(), available);
        }
    }

    // With the faults gone the same write succeeds over the old file.
    ASSERT_EQ (device->writeFile ("MOD.ZD2", blockOf (newBytes)), "");
    EXPECT_EQ (files().getFile ("MOD.ZD2"), newBytes);
}

// writeFile reads the existing file before it replaces it. When that read fails the write stops
// there, with neither a delete nor a write request sent.
TEST_F (ZxnFiles, AFileThatCannotBeReadFirstIsNotReplaced)
{
    connectWithInfo();
    const auto oldBytes = pattern (900);
    putFile ("MOD.ZD2", oldBytes);

    files().setCorruptReadAt (1);
    EXPECT_EQ (device->writeFile ("MOD.ZD2", blockOf (pattern (100))), "Invalid Read File CRC");
    EXPECT_EQ (files().getFile ("MOD.ZD2"), oldBytes);
    EXPECT_TRUE (sentWithSub (0x24).empty());
    EXPECT_TRUE (sentWithSub (0x23).empty());
}

TEST_F (ZxnFiles, ALostPedalInTheMiddleOfAWriteIsReportedAsFailure)
{
    connectWithInfo();
    // Answer the find, its status, the open and its status, then fall silent.
    const auto silentFrom = pedal->getNumReceived() + 5;
    pedal->setMuteFrom (silentFrom);

    juce::String result;
    // writeFile blocks until it has an answer or times out, so it runs aside while this thread
    // moves the clock.
    runAside ([&] { result = device->writeFile ("MOD.ZD2", blockOf (pattern (1500))); });
    // The clock may only move once the fifth request has arrived. Moved earlier, the time would
    // pass before the wait for its answer began, and that wait would not run out.
    ASSERT_TRUE (kz::test::waitUntil ([&] { return pedal->getNumReceived() >= silentFrom; }));
    clock->advance (ZxNDevice::requestTimeoutMs + 100);
    ASSERT_TRUE (finishAside());

    // result is written by the other run, so it is read only after finishAside.
    EXPECT_EQ (result, "Device response timeout");
    EXPECT_NE (device->getFailures(), 0);
}
} // namespace
