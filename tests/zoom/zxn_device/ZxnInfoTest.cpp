/*
 * Checks how the device learns its layout from the pedal, how it moves between edit and transfer
 * mode, and what it does when it is activated and closed. Most tests connect, swap a reply or a
 * status code for one command, make one call, then compare the returned text, the device's values
 * and the commands sent. An empty text means success. Numbers in replies are pairs of seven-bit
 * groups with the lowest first, and a refused reply must leave the earlier values as they were.
 */
#include "ZxnDeviceFixture.h"

using namespace zxn_device_test;

namespace
{
class ZxnInfo : public ZxnFixture
{
};

/** A G3n whose last used cell comes from a value instead of the settings file. */
class RememberingG3n : public ZoomG3n
{
public:
    using ZoomG3n::ZoomG3n;
    // Gives activate the value a test has put in stored, so that value must be set before the
    // activation.
    int readLastUsedCell() override { return stored; }
    void writeLastUsedCell (int cell) override { written.push_back (cell); }

    int stored = 0;
    // Keeps every cell the device wants remembered, in order. Writing does not change stored, and
    // an empty list means nothing was saved.
    std::vector<int> written;
};

// Plain connect leaves the queries to the test. The file-system info makes two of the five
// messages, 60 11 and the status query 60 05.
TEST_F (ZxnInfo, TheFourQueriesSetTheNumbersInOrder)
{
    connect();
    ASSERT_EQ (device->queryDeviceInfo(), "");
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x55, 0x48, 0x44, 0x60, 0x60 }));
    EXPECT_EQ (sent()[3], zxn ({ 0x60, 0x11 }));
    EXPECT_EQ (sent()[4], zxn ({ 0x60, 0x05, 0x00 }));
    EXPECT_EQ (device->getNumCells(), 150);
    EXPECT_EQ (device->getCellsPerBank(), 3);
    EXPECT_EQ (device->getBankGroupSize(), 256);
    EXPECT_EQ (device->getPatchDataSize(), 736);
    EXPECT_EQ (device->getNumEffectSlots(), 7);
}

TEST_F (ZxnInfo, TheAdvPatchVectorGivesItsFourNumbers)
{
    connect ("zg5n");
    // The start value differs from the 150 in the reply, so the 150 below can only have come from
    // that reply.
    EXPECT_EQ (device->getNumCells(), 200) << "start values before the queries";

    // 16 01 is 22 + 128 = 150 cells, 60 05 is 96 + 5 * 128 = 736 bytes, 00 02 is 256 and 03 00 is
    // 3.
    protocol->replaceReplies (0x44, zxn ({ 0x43, 0x16, 0x01, 0x60, 0x05, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00 }));
    ASSERT_EQ (device->requestAdvPatchInfo(), "");
    EXPECT_EQ (device->getNumCells(), 150);
    EXPECT_EQ (device->getPatchDataSize(), 736);
    EXPECT_EQ (device->getBankGroupSize(), 256);
    EXPECT_EQ (device->getCellsPerBank(), 3);
}

TEST_F (ZxnInfo, AShortReplyIsAskedForOnceMore)
{
    connect();
    // One byte short of the four numbers: the last one has its low group 03 but not its high
    // group.
    const Bytes shortReply{ 0xF0, 0x52, 0x00, 0x6E, 0x43, 0x16, 0x01, 0x60, 0x05, 0x00, 0x02, 0x03, 0xF7 };
    ASSERT_EQ (shortReply.size(), 13u);

    // With one short reply the second request gets the normal answer. With two, further down, the
    // call gives up and sends no third request.
    protocol->replaceReplies (0x44, shortReply, 1);
    EXPECT_EQ (device->requestAdvPatchInfo(), "");
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x44, 0x44 }));

    pedal->getTraffic().clear();
    protocol->replaceReplies (0x44, shortReply, 2);
    EXPECT_EQ (device->requestAdvPatchInfo(), "Unexpected response for AdvPatch Info request");
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x44, 0x44 }));
}

// Four rows have a zero in turn, and one has a group of 2, smaller than a bank of 3. The last
// three hold 16000, 5000 and 200, which all fit in two groups (at most 16383), so it is their size
// that is refused.
TEST_F (ZxnInfo, NumbersThatCannotAddressACellAreRefusedAndChangeNothing)
{
    connectWithInfo();

    // count, data size, bank-group size, patches per bank
    const struct
    {
        int values[4];
    } cases[] = {
        { { 150, 736, 0, 3 } }, { { 150, 736, 256, 0 } },   { { 0, 736, 256, 3 } },    { { 150, 0, 256, 3 } },
        { { 150, 736, 2, 3 } }, { { 150, 736, 16000, 3 } }, { { 5000, 736, 256, 3 } }, { { 150, 736, 256, 200 } },
    };

    for (const auto& c : cases)
    {
        auto reply = zxn ({ 0x43 });
        // The closing F7 is taken off so the numbers can be added, and is put back after two zero
        // bytes. The reply is then 16 bytes long, as a good one is, and cannot be refused for its
        // length.
        reply.pop_back();
        for (int v : c.values)
            for (auto g : ZxnWire::groups ((uint64_t)v, 2))
                reply.push_back (g);
        reply.insert (reply.end(), { 0x00, 0x00, 0xF7 });

        protocol->replaceReplies (0x44, reply);
        EXPECT_EQ (device->requestAdvPatchInfo(), "Unexpected response for AdvPatch Info request")
            << c.values[0] << " " << c.values[1] << " " << c.values[2] << " " << c.values[3];
        EXPECT_EQ (device->getNumCells(), 150);
        EXPECT_EQ (device->getBankGroupSize(), 256);
        EXPECT_EQ (device->getCellsPerBank(), 3);
    }
}

TEST_F (ZxnInfo, PatchInfoSlotCountIsReadOnlyWhenPresentAndInRange)
{
    connectWithInfo();

    // F0 52 00 6E 47, then bytes 5 to 19, the slot count at 20 and F7.
    const auto patchInfo = [] (int slots)
    {
        Bytes reply{ 0xF0, 0x52, 0x00, 0x6E, 0x47 };
        // Fills up to index 19, so the slot count lands at index 20 and the F7 at 21.
        reply.resize (20, 0x00);
        reply.push_back ((juce::uint8)slots);
        reply.push_back (0xF7);
        return reply;
    };
    auto exact20 = patchInfo (0);
    // Cut to 19 bytes and closed with F7, the reply is 20 bytes long and index 20 lies just past
    // its end.
    exact20.resize (19);
    exact20.push_back (0xF7);
    ASSERT_EQ (exact20.size(), 20u);
    const auto zeroSlots = patchInfo (0);
    const auto nineSlots = patchInfo (9);

    protocol->replaceReplies (0x48, exact20);
    EXPECT_EQ (device->requestPatchInfo(), "Unexpected response for Patch Info request") << "byte 20 is the F7";
    protocol->replaceReplies (0x48, zeroSlots);
    EXPECT_EQ (device->requestPatchInfo(), "Unexpected response for Patch Info request");
    // Still the 7 from connectWithInfo: neither the short reply nor the count of zero has replaced
    // it.
    EXPECT_EQ (device->getNumEffectSlots(), 7);
    protocol->replaceReplies (0x48, nineSlots);
    EXPECT_EQ (device->requestPatchInfo(), "");
    EXPECT_EQ (device->getNumEffectSlots(), 9);
}

TEST_F (ZxnInfo, ARefusedOrWrongQueryFailsWithItsText)
{
    connect();
    // Two replies are replaced, so asking a second time would meet the same refusal.
    protocol->replaceReplies (0x55, zxn ({ 0x00, 0x09 }), 2);
    EXPECT_EQ (device->requestZdlInfo(), "Unexpected response for ZDL Info request");

    protocol->replaceReplies (0x6011, zxn ({ 0x00, 0x00 }));
    EXPECT_EQ (device->requestFileSystemInfo(), "Unexpected response for File System Info request");

    // The info request is followed by a status query, so a good info answer still fails when that
    // status is not 0.
    protocol->setStatusCode (0x6005, -6);
    EXPECT_EQ (device->requestFileSystemInfo(), "Device File System: File not found");
}

// Only 0 gives an empty text. The rows with -9, -50, -102 and 7 lie outside the known codes and
// show that positive numbers are errors too.
TEST_F (ZxnInfo, FileSystemStatusTexts)
{
    const struct
    {
        int status;
        const char* text;
    } cases[] = { { 0, "" },
                  { -1, "Device File System: Error status" },
                  { -2, "Device File System: Invalid parameter" },
                  { -3, "Device File System: Disk: access error" },
                  { -4, "Device File System: Disk: out of space" },
                  { -5, "Device File System: Disk: invalid format" },
                  { -6, "Device File System: File not found" },
                  { -7, "Device File System: Already has error" },
                  { -8, "Device File System: End of file" },
                  { -100, "Device File System: CRC error" },
                  { -101, "Device File System: Too large size" },
                  { -9, "Device File System: Unknown error!" },
                  { -50, "Device File System: Unknown error!" },
                  { -102, "Device File System: Unknown error!" },
                  { 7, "Device File System: Unknown error!" } };

    for (const auto& c : cases)
        EXPECT_EQ (ZxNDevice::describeFileSystemStatus (c.status), c.text) << c.status;
}

TEST_F (ZxnInfo, EditModeIsSentOnceWithItsTempoAndNeverAfterAFailure)
{
    connect();
    ASSERT_EQ (device->sendEditModeCommand (true), "");
    ASSERT_EQ (device->sendEditModeCommand (true), "");
    // Two calls, one pair of messages: 50 switches edit mode on and 64 0A asks for the tempo. The
    // second call finds the mode on and sends nothing.
    EXPECT_EQ (sent(), (std::vector<Bytes>{ zxn ({ 0x50 }), zxn ({ 0x64, 0x0A }) }));
    EXPECT_EQ (device->getTempo(), 120);
    EXPECT_TRUE (device->isEditMode());

    // A failed read ends edit-mode traffic for good.
    ASSERT_TRUE (openAndLoad());
    ASSERT_TRUE (device->isEditMode());
    protocol->setCorruptCrc (true);
    pedal->getTraffic().clear();
    EXPECT_EQ (device->requestPatchAt (5), "Invalid the Patch Data");
    EXPECT_EQ (device->sendEditModeCommand (false), "");
    // The one message is the failed patch read. The call to leave edit mode returned success
    // without sending anything.
    EXPECT_EQ (sentCommands(), std::vector<int>{ 0x46 });
}

TEST_F (ZxnInfo, ATempoReplyOf7800Is120AndAWrongOneIsUnexpected)
{
    connect();
    // The tempo is 78 00, low group first: 0x78 + 0 * 128 = 120.
    protocol->replaceReplies (0x640A, zxn ({ 0x64, 0x09, 0x78, 0x00, 0, 0, 0, 0, 0, 0 }));
    ASSERT_EQ (device->sendEditModeCommand (true), "");
    EXPECT_EQ (device->getTempo(), 120);

    // Edit mode is switched off first, since switching on a mode that is already on sends nothing
    // and would not reach the new reply.
    ASSERT_EQ (device->sendEditModeCommand (false), "");
    // Much shorter than the good reply above. Its 10 01 would be 16 + 128 = 144, so a tempo that
    // is still 120 shows it was not read.
    protocol->replaceReplies (0x640A, zxn ({ 0x64, 0x09, 0x10, 0x01 }));
    EXPECT_EQ (device->sendEditModeCommand (true), "Unexpected response");
    EXPECT_TRUE (device->isEditMode()) << "edit mode counts as on all the same";
    EXPECT_EQ (device->getTempo(), 120);
}

// Here the 50 itself is refused, so the flag stays off, unlike a bad tempo reply, which comes
// after the pedal has accepted the mode.
TEST_F (ZxnInfo, ARefusedEditModeKeepsTheFlag)
{
    connect();
    protocol->setStatusCode (0x50, 9);
    EXPECT_EQ (device->sendEditModeCommand (true), "Device response error: Communication Error");
    EXPECT_FALSE (device->isEditMode());
}

TEST_F (ZxnInfo, APedalThatRefusesEditModeAfterTransferModeIsReported)
{
    connectWithInfo();
    ASSERT_EQ (device->sendEditModeCommand (true), "");
    device->setCurrentCell (4);
    ASSERT_EQ (device->setControlMode (true), "");
    ASSERT_FALSE (device->isEditMode());
    // Set only now, because the first switch to edit mode needs the pedal to accept 50.
    protocol->setStatusCode (0x50, 9);

    EXPECT_EQ (device->setControlMode (false), "Device response error: Communication Error");
    EXPECT_FALSE (device->isTransferMode()) << "transfer mode is left all the same";
    EXPECT_FALSE (device->isEditMode());
}

// False opens a bracket and true closes one. Each opening is sent, but of the two closings only
// the one that brings the count back to 0 sends 57.
TEST_F (ZxnInfo, NestedBracketsSend56And56And57)
{
    connect();
    device->markBulkTransfer (false);
    device->markBulkTransfer (false);
    device->markBulkTransfer (true);
    device->markBulkTransfer (true);
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x56, 0x56, 0x57 }));
    EXPECT_EQ (protocol->getBrackets(), (std::vector<int>{ 0x56, 0x56, 0x57 }));
    EXPECT_EQ (device->getBracketCount(), 0);
}

TEST_F (ZxnInfo, TransferModeOnIs51Then52AndOffIs53Then50)
{
    connectWithInfo();
    ASSERT_EQ (device->sendEditModeCommand (true), "");
    device->setCurrentCell (4);
    pedal->getTraffic().clear();

    ASSERT_EQ (device->setControlMode (true), "");
    // Going into transfer mode leaves edit mode first. Coming back, 53 is followed by 50 and the
    // tempo request 64, so edit mode is on again.
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x51, 0x52 }));
    EXPECT_TRUE (device->isTransferMode());
    EXPECT_TRUE (protocol->isTransferMode());

    pedal->getTraffic().clear();
    ASSERT_EQ (device->setControlMode (true), "");
    EXPECT_TRUE (sent().empty());

    ASSERT_EQ (device->setControlMode (false), "");
    EXPECT_EQ (sentCommands(), (std::vector<int>{ 0x53, 0x50, 0x64 }));
    EXPECT_FALSE (device->isTransferMode());
    EXPECT_TRUE (device->isEditMode());
}

TEST_F (ZxnInfo, ActivationReadsTheMemoryAndSelectsTheLastUsedCellClamped)
{
    // With 150 cells the valid range is 0 to 149: 500 becomes 149, -3 becomes 0, and 100 stays.
    // Each pair gets its own pedal and device.
    for (const auto& c : { std::pair<int, int>{ 500, 149 }, { -3, 0 }, { 100, 100 } })
    {
        makePedal();
        auto g3n = std::make_shared<RememberingG3n> (manager.get(), "Test Pedal");
        g3n->setPortSystem (ports);
        g3n->setClock (clock);
        g3n->stored = c.first;
        device = g3n;
        manager->makeCurrent (device);
        ASSERT_EQ (device->open (outputIndex(), inputIndex(), true), "");
        ASSERT_EQ (device->queryDeviceInfo(), "");
        pedal->getTraffic().clear();

        device->activate();
        settle();
        EXPECT_EQ (device->getCurrentCell(), c.second) << c.first;
        EXPECT_EQ (pedal->getCurrentCell(), c.second) << c.first;
        EXPECT_EQ (device->getLoadDamper().getQuietTime(), 200);
        EXPECT_DOUBLE_EQ (device->getMemoryUsage(), 75.0) << "3000000 of 4000000 used";
        EXPECT_EQ (sent()[0], zxn ({ 0x60, 0x29 }));
        EXPECT_EQ (sent()[1], zxn ({ 0x60, 0x05, 0x00 }));

        pedal->getTraffic().clear();
        device->close();
        settle();
        // The cell saved at closing is the one really selected, so a stored 500 is replaced by
        // 149.
        EXPECT_EQ (g3n->written, std::vector<int>{ c.second });
        // The program change (C0) is the third message of the closing, so the count is checked
        // before it is indexed.
        ASSERT_GE (sent().size(), 3u);
        EXPECT_EQ (sent()[2][0], 0xC0);
        EXPECT_FALSE (device->isConnected());

        // Gives up only the fixture's share of the device; g3n holds it at least to the end of the
        // round.
        device.reset();
        pedal.reset();
    }
}

// The device is never activated here, so it has no current cell. Closing must then neither select
// a program on the pedal nor overwrite the remembered cell.
TEST_F (ZxnInfo, ClosingWithNoCurrentCellSendsNoProgramChangeAndStoresNothing)
{
    makePedal();
    auto g3n = std::make_shared<RememberingG3n> (manager.get(), "Test Pedal");
    g3n->setPortSystem (ports);
    g3n->setClock (clock);
    device = g3n;
    ASSERT_EQ (device->open (outputIndex(), inputIndex(), true), "");
    ASSERT_EQ (device->queryDeviceInfo(), "");
    pedal->getTraffic().clear();

    device->close();
    settle();
    EXPECT_TRUE (g3n->written.empty());
    for (auto& b : sent())
        EXPECT_NE (b[0], 0xC0);
}

TEST_F (ZxnInfo, AFailedMemoryQueryLeavesTheUsageUnknownNotEmpty)
{
    connect();
    // A good answer comes first, so the negative value at the end shows that a failure also
    // discards an earlier figure.
    device->refreshMemoryUsage();
    ASSERT_GE (device->getMemoryUsage(), 0.0) << "a good answer is a figure";

    protocol->replaceReplies (0x6029, zxn ({ 0x60, 0x04, 0x29, 0, 0, 0, 0, 1, 2 }));
    device->refreshMemoryUsage();
    EXPECT_LT (device->getMemoryUsage(), 0.0) << "a failed query is not 0 % used";
}

TEST_F (ZxnInfo, MemoryUsageAnswerTooShortIsRefused)
{
    connect();
    protocol->replaceReplies (0x6029, zxn ({ 0x60, 0x04, 0x29, 0, 0, 0, 0, 1, 2 }));
    // Both start at 7 so that the zeros below prove the failed call set them, rather than leaving
    // them alone.
    juce::uint32 total = 7, available = 7;
    EXPECT_EQ (device->requestMemoryUsage (total, available), "Unexpected response for Memory Usage request");
    EXPECT_EQ (total, 0u);
    EXPECT_EQ (available, 0u);
}
} // namespace
