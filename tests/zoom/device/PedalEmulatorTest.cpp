/*
 * Drives a simulated pedal over virtual MIDI ports as a program would, and checks what it answers,
 * stores and reports. The fixture joins an MS-50G with the classic protocol, a clock moved by hand
 * and a recorder on the program's side; tests that need other models, other options or the
 * protocol object itself build their own set. Messages are handled on another thread, so a test
 * waits on the pedal's count of received messages before it reads state or claims that no answer
 * came. Faults such as missed commands, silences and second presses are armed first and then set
 * off by the messages that follow.
 */
#include "HostRecorder.h"

#include "emulator/ClassicProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/SecondPress.h"
#include "emulator/classic/ClassicPatchImage.h"
#include "zoom/device/ManualDeviceClock.h"

#include <gtest/gtest.h>

using namespace kz::emu;
using Bytes = std::vector<juce::uint8>;

namespace
{
// The family byte: fourth in a classic frame, after F0 52 00, and right after maker 52 in the
// identity reply.
constexpr juce::uint8 ms50g = 0x58;

/** An MS-50G with the classic protocol and a connected program side. */
struct ClassicPedalFixture : public ::testing::Test
{
    void SetUp() override
    {
        pedal =
            std::make_unique<PedalEmulator> (ports, PedalSetup::forModel (PlimModel::Ms50g, "ZOOM MS Series"), clock);
        // Added before the host opens, so the program's first message already finds the protocol
        // in place.
        pedal->addProtocol (std::make_unique<ClassicProtocol>());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can count on an
        // open host.
        ASSERT_TRUE (host.open (ports, "ZOOM MS Series"));
    }

    void TearDown() override
    {
        // Closing the input waits for a running callback, so no reply can still be on its way into
        // the recorder when the pedal goes.
        host.input.reset();
        pedal.reset();
    }

    /** Sends a request and returns the pedal's answer, or an empty vector when none comes. */
    Bytes ask (std::initializer_list<juce::uint8> request, int timeoutMs = 2000)
    {
        // The answer is taken to be message 0, so whatever was recorded earlier has to go first.
        host.clear();
        host.send (request);
        return host.waitFor (1, timeoutMs) ? HostRecorder::bytesOf (host.at (0)) : Bytes();
    }

    /** True when the pedal answers the request: sends it, waits until the pedal has handled it and
        looks whether it sent anything meanwhile. */
    bool answers (std::initializer_list<juce::uint8> request)
    {
        // The pedal's own log is compared, not the recorder, so the result does not depend on when
        // a reply reaches the host.
        const auto before = pedal->getTraffic().count (TrafficLog::Direction::fromPedal);
        // Read before sending: a quick pedal could otherwise count the message first, and the wait
        // would be for one that never comes.
        const auto n = pedal->getNumReceived() + 1;
        host.send (request);
        EXPECT_TRUE (handled (n));
        return pedal->getTraffic().count (TrafficLog::Direction::fromPedal) > before;
    }

    /** True when the pedal has handled n messages (so a missing answer is really missing). */
    bool handled (int n)
    {
        // n counts from the making of the pedal, not from the last call, and includes messages
        // sent through the helpers. After one answers() and one host.send the number to wait for
        // is 2.
        return waitForCondition ([&] { return pedal->getNumReceived() >= n; });
    }

    // Declared first and so destroyed last, after the recorder and the pedal that use its ports.
    VirtualMidiPortSystem ports;
    // Starts at 5000 ms and moves only when a test advances it, so logged times can be compared
    // exactly.
    std::shared_ptr<ManualDeviceClock> clock = std::make_shared<ManualDeviceClock> (5000);
    std::unique_ptr<PedalEmulator> pedal;
    HostRecorder host;
};

Bytes imageData (const juce::MemoryBlock& image)
{
    auto* bytes = static_cast<const juce::uint8*> (image.getData());
    // Cuts the five leading bytes (F0 52 00, family, command) and the closing F7, so a 22-byte
    // image yields 16 bytes. An image of fewer than 6 bytes would turn the range backwards.
    return { bytes + 5, bytes + image.getSize() - 1 };
}
} // namespace

TEST_F (ClassicPedalFixture, IdentityReplyCarriesFamilySubTypeAndFirmware)
{
    // The request goes to device 7F, which addresses any device, yet the reply carries the pedal's
    // own number 0.
    EXPECT_EQ (ask ({ 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 }),
               (Bytes{ 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, ms50g, 0x00, 0x00, 0x00, '3', '.', '1', '0', 0xF7 }));
}

TEST (PedalEmulator, IdentityFaultsSpoilTheReplyAsAsked)
{
    struct Case
    {
        IdentityFault fault;
        int reportedFamily;
        Bytes expected;
    };
    // A sound G3n reply has 15 bytes and ends in the firmware 2.20 and F7. The short one loses the
    // last digit (14 bytes), the long one gains a zero before F7 (16), and the third differs only
    // in its device byte. A reported family of -1 keeps the real 6E; 0x42 replaces it without
    // another fault.
    const Case cases[] = {
        { IdentityFault::shortReply,
          -1,
          { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, '2', '.', '2', 0xF7 } },
        { IdentityFault::longReply,
          -1,
          { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, '2', '.', '2', '0', 0x00, 0xF7 } },
        { IdentityFault::deviceByte7F,
          -1,
          { 0xF0, 0x7E, 0x7F, 0x06, 0x02, 0x52, 0x6E, 0x00, 0x02, 0x00, '2', '.', '2', '0', 0xF7 } },
        { IdentityFault::none,
          0x42,
          { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, 0x42, 0x00, 0x02, 0x00, '2', '.', '2', '0', 0xF7 } },
    };

    for (auto& c : cases)
    {
        // Ports, pedal and recorder are rebuilt per case, so no fault carries over into the next
        // one.
        VirtualMidiPortSystem ports;
        PedalEmulator pedal (ports, PedalSetup::forModel (PlimModel::G3n));
        pedal.setIdentityFault (c.fault);
        pedal.setReportedFamilyId (c.reportedFamily);

        HostRecorder host;
        ASSERT_TRUE (host.open (ports, "ZOOM G3N"));
        host.send ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 });
        ASSERT_TRUE (host.waitFor (1));
        EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), c.expected) << (int)c.fault;
    }
}

TEST (PedalEmulator, ShortFirmwareIsPaddedWithZeroBytes)
{
    VirtualMidiPortSystem ports;
    auto setup = PedalSetup::forModel (PlimModel::G1on);
    setup.firmware = "1.2";
    PedalEmulator pedal (ports, setup);

    const auto reply = HostRecorder::bytesOf (pedal.makeIdentityReply());
    // Ten bytes come before the firmware, which fills bytes 10 to 13, and F7 is byte 14. The text
    // 1.2 reaches only byte 12, so byte 13 is the padding.
    ASSERT_EQ (reply.size(), 15u);
    EXPECT_EQ (reply[13], 0x00);
}

TEST_F (ClassicPedalFixture, EditModeFollowsTheEditModeMessages)
{
    // Command 50 turns edit mode on and 51 turns it off.
    host.send ({ 0xF0, 0x52, 0x00, ms50g, 0x50, 0xF7 });
    ASSERT_TRUE (handled (1));
    EXPECT_TRUE (pedal->isEditMode());

    host.send ({ 0xF0, 0x52, 0x00, 0x61, 0x51, 0xF7 }); // another family's frame
    host.send ({ 0xF0, 0x52, 0x00, ms50g, 0x51, 0xF7 });
    ASSERT_TRUE (handled (3));
    EXPECT_FALSE (pedal->isEditMode());
    // Edit mode messages are taken without an acknowledgement, unlike edit buffer writes.
    EXPECT_EQ (host.count(), 0u);
}

TEST_F (ClassicPedalFixture, ProgramChangeSelectsTheCellThatTheCurrentCellRequestReports)
{
    host.send ({ 0xC0, 7 });
    // Request 33 is answered with a plain program change, not a sysex frame. Messages are handled
    // in order, so this answer also proves that the selection before it has been dealt with.
    EXPECT_EQ (ask ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }), (Bytes{ 0xC0, 7 }));
    EXPECT_EQ (pedal->getEditBuffer(), pedal->getCellImage (7));

    // Cells count from 0, so 50 is the first number outside. The pedal stays on 7 and neither
    // clamps nor wraps.
    host.send ({ 0xC0, 50 }); // beyond the 50 cells
    EXPECT_EQ (ask ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }), (Bytes{ 0xC0, 7 }));
}

TEST_F (ClassicPedalFixture, CellRequestIsAnsweredWithTheFramedDataLengthAndCrc)
{
    const auto image = pedal->getCellImage (5);
    const auto data = imageData (image);
    ASSERT_EQ (data.size(), 16u);

    // Command 09 asks for the cell named in its last data byte, and the dump comes back as command
    // 08.
    const auto dump = ask ({ 0xF0, 0x52, 0x00, ms50g, 0x09, 0x00, 0x00, 0x05, 0xF7 });
    // Ten header bytes, the last two being the length 16 with its low part first, then the data,
    // five CRC bytes and F7: 10 + 16 + 6 = 32.
    ASSERT_EQ (dump.size(), 10u + data.size() + 6u);
    EXPECT_EQ (Bytes (dump.begin(), dump.begin() + 10), (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x08, 0, 0, 5, 16, 0 }));
    EXPECT_EQ (Bytes (dump.begin() + 10, dump.end() - 6), data);

    // The CRC covers the data only, not the header. MIDI data bytes hold 7 bits, so its 32 bits
    // need five bytes, lowest first: four take 28 bits and the fifth the remaining 4.
    auto crc = ClassicProtocol::crc32 (data.data(), data.size());
    for (size_t i = 0; i < 5; ++i, crc >>= 7)
        EXPECT_EQ (dump[dump.size() - 6 + i], crc & 0x7F);
    EXPECT_EQ (dump.back(), 0xF7);
}

TEST (ClassicProtocolCrc, MatchesTheStandardCheckValue)
{
    const juce::uint8 text[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    // CBF43926 is the published CRC-32 result for the digits 1 to 9. The array has no terminating
    // zero, so sizeof gives exactly those 9 bytes.
    EXPECT_EQ (ClassicProtocol::crc32 (text, sizeof (text)), 0xCBF43926u);
}

TEST_F (ClassicPedalFixture, CellsOutsideThePedalAndDroppedCellsGetNoAnswer)
{
    pedal->setDropCellReply (3);
    EXPECT_FALSE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x09, 0x00, 0x00, 50, 0xF7 }));
    EXPECT_FALSE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x09, 0x00, 0x00, 3, 0xF7 }));
    // Cell 4 still answers, so the two silences above belong to those cell numbers and not to a
    // pedal that has stopped.
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x09, 0x00, 0x00, 4, 0xF7 }));
    EXPECT_FALSE (answers ({ 0xF0, 0x52, 0x00, 0x61, 0x09, 0x00, 0x00, 4, 0xF7 })); // another family

    pedal->setDropCellReply (3, false);
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x09, 0x00, 0x00, 3, 0xF7 }));
}

TEST_F (ClassicPedalFixture, EditBufferWriteIsAcknowledgedKeptAndReadBack)
{
    // Moves off the initial cell, so the check on cell 2 below shows that the write went to the
    // selected cell.
    host.send ({ 0xC0, 2 });
    const Bytes patch{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 };
    EXPECT_EQ (ask ({ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 }),
               (Bytes{ 0xF0, 0x52, 0x00, ms50g, 0x00, 0x00, 0xF7 }));

    // Reading with 29 returns the very frame that was written, its command byte 28 included, so a
    // program can send the answer back unchanged as a write.
    EXPECT_EQ (ask ({ 0xF0, 0x52, 0x00, ms50g, 0x29, 0xF7 }), patch);
    // With the default options a write reaches the current cell too, and the cell keeps the whole
    // frame, not only its data.
    EXPECT_EQ (pedal->getCellImage (2), juce::MemoryBlock (patch.data(), patch.size()));
}

TEST (PedalEmulator, EditBufferWritesCanStayOutOfTheCellAndGoUnacknowledged)
{
    VirtualMidiPortSystem ports;
    PedalEmulator pedal (ports, PedalSetup::forModel (PlimModel::G1on, "ZOOM G Series"));
    ClassicProtocol::Options options;
    options.acknowledgeWrites = false;
    options.storeEditBufferWrites = false;
    options.echoProgramChange = true;
    pedal.addProtocol (std::make_unique<ClassicProtocol> (options));
    const auto before = pedal.getCellImage (0);

    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM G Series"));
    host.send ({ 0xF0, 0x52, 0x00, 0x63, 0x28, 0x01, 0xF7 });
    host.send ({ 0xC0, 9 });
    // The echo of the program change is the first message to arrive, so the write before it went
    // unacknowledged. It also shows that the write has been handled and cell 0 can be judged.
    ASSERT_TRUE (host.waitFor (1));
    EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), (Bytes{ 0xC0, 9 }));
    EXPECT_EQ (pedal.getCellImage (0), before);
}

TEST (PedalEmulator, AKnobTurnedOnAClassicPedalChangesOneParameterOfTheEditBufferAndTellsTheProgram)
{
    struct Case
    {
        PlimModel model;
        const char* port;
        // The unit byte expected in the knob message. 0x0A goes with the patch volume and 0 with
        // parameter 0 of the first slot, as knobOf reads them.
        juce::uint8 unit;
    };
    for (const auto& c : { Case{ PlimModel::B1on, "ZOOM B1on", 0x0A }, Case{ PlimModel::Ms50g, "ZOOM MS", 0x00 } })
    {
        VirtualMidiPortSystem ports;
        const auto setup = PedalSetup::forModel (c.model, c.port);
        SCOPED_TRACE (setup.familyId);
        PedalEmulator pedal (ports, setup);
        ClassicProtocol::Options options;
        // turnKnob has to decode the edit buffer as a patch of the family. Images made without
        // this option do not decode, as the last part of the test shows.
        options.familySizedImages = true;
        auto owned = std::make_unique<ClassicProtocol> (options);
        // The pedal takes ownership on the next line, so this reference is the only way left to
        // call the protocol, and it must not be used once the pedal is gone.
        auto& protocol = *owned;
        pedal.addProtocol (std::move (owned));
        pedal.setCurrentCell (4);
        const auto cell = pedal.getCellImage (4);

        HostRecorder host;
        ASSERT_TRUE (host.open (ports, c.port));
        const auto fam = (juce::uint8)setup.familyId;
        const auto knobOf = [&] (const juce::MemoryBlock& image)
        {
            const auto* b = static_cast<const uint8_t*> (image.getData());
            const auto patch = kz::emulator::ClassicPatchImage::decode (setup.familyId, { b, b + image.getSize() });
            return c.unit == 0x0A ? patch.volume : patch.slots[0].params[0];
        };

        ASSERT_TRUE (protocol.turnKnob (pedal, 30));
        ASSERT_TRUE (host.waitFor (1));
        EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), (Bytes{ 0xF0, 0x52, 0x00, fam, 0x31, c.unit, 0x02, 30, 0, 0xF7 }));
        const auto turned = pedal.getEditBuffer();
        EXPECT_EQ (knobOf (turned), 30);
        // Only that parameter changed: set back, the image is the cell's again, byte for byte.
        const auto vectorOf = [] (const juce::MemoryBlock& image)
        {
            const auto* b = static_cast<const uint8_t*> (image.getData());
            return std::vector<uint8_t> (b, b + image.getSize());
        };
        auto back = kz::emulator::ClassicPatchImage::decode (setup.familyId, vectorOf (turned));
        (c.unit == 0x0A ? back.volume : back.slots[0].params[0]) = knobOf (cell);
        // The cell has to start from another value, since a turn to the value already held goes
        // one further and would have given 31.
        EXPECT_NE (knobOf (cell), 30);
        EXPECT_EQ (back.encode (setup.familyId, vectorOf (turned)), vectorOf (cell));
        // A turn touches the edit buffer only; the cell keeps its image until something stores the
        // buffer.
        EXPECT_EQ (pedal.getCellImage (4), cell);

        // Turned to the value it holds, it still moves (by one), so a turn always changes the patch.
        ASSERT_TRUE (protocol.turnKnob (pedal, 30));
        // The recorder was not cleared, so the second knob message brings the count to 2.
        ASSERT_TRUE (host.waitFor (2));
        EXPECT_EQ (knobOf (pedal.getEditBuffer()), 31);
    }

    // An edit buffer that is no patch of the family is left alone, and nothing is sent.
    VirtualMidiPortSystem ports;
    PedalEmulator pedal (ports, PedalSetup::forModel (PlimModel::B1on, "ZOOM B1on"));
    auto owned = std::make_unique<ClassicProtocol>();
    auto& protocol = *owned;
    pedal.addProtocol (std::move (owned));
    const auto before = pedal.getEditBuffer();
    EXPECT_FALSE (protocol.turnKnob (pedal, 30));
    EXPECT_EQ (pedal.getEditBuffer(), before);
    // No host is open here, so the pedal's own log has to show that nothing was sent.
    EXPECT_EQ (pedal.getTraffic().count (TrafficLog::Direction::fromPedal), 0);
}

TEST (PedalEmulator, APressArmedAfterASelectionWaitsForTheSelectionItNames)
{
    // The press of cell 3 armed after a selection of `armedFor` (-1: any), and the program selecting `sent`.
    struct Case
    {
        int armedFor, sent, currentAfter;
        bool stillArmed;
    };
    // The program selects 6 in all three cases. Armed for any cell or for 6, the press follows and
    // the pedal ends on 3; armed for 5, it stays on 6 and the press goes on waiting.
    for (const auto c : { Case{ -1, 6, 3, false }, Case{ 6, 6, 3, false }, Case{ 5, 6, 6, true } })
    {
        VirtualMidiPortSystem ports;
        auto owned = std::make_unique<ClassicProtocol>();
        auto& protocol = *owned;
        auto pedal = std::make_unique<PedalEmulator> (ports, PedalSetup::forModel (PlimModel::Ms50g, "ZOOM MS Series"));
        pedal->addProtocol (std::move (owned));
        HostRecorder host;
        ASSERT_TRUE (host.open (ports, "ZOOM MS Series"));

        protocol.pressAfterNextSelection (3, c.armedFor);
        host.send ({ 0xC0, (juce::uint8)c.sent });
        // The press is made while the selection is being handled, so no further wait is needed
        // before the current cell is read.
        ASSERT_TRUE (waitForCondition ([&] { return pedal->getNumReceived() >= 1; }));
        EXPECT_EQ (pedal->getCurrentCell(), c.currentAfter) << c.armedFor;
        EXPECT_EQ (protocol.isPressAfterSelectionArmed(), c.stillArmed) << c.armedFor;
        host.input.reset();
    }
}

TEST (PedalEmulator, AWriteAClassicPedalCannotTakeGoesUnansweredAndChangesNothing)
{
    VirtualMidiPortSystem ports;
    auto owned = std::make_unique<ClassicProtocol>();
    auto& protocol = *owned;
    auto pedal = std::make_unique<PedalEmulator> (ports, PedalSetup::forModel (PlimModel::Ms50g, "ZOOM MS Series"));
    pedal->addProtocol (std::move (owned));
    HostRecorder host;
    ASSERT_TRUE (host.open (ports, "ZOOM MS Series"));
    // Does what the fixture's helper does. This test builds its own pedal because it needs a
    // reference to the protocol.
    const auto answers = [&] (std::initializer_list<juce::uint8> request)
    {
        const auto before = pedal->getTraffic().count (TrafficLog::Direction::fromPedal);
        const auto n = pedal->getNumReceived() + 1;
        host.send (request);
        EXPECT_TRUE (waitForCondition ([&] { return pedal->getNumReceived() >= n; }));
        return pedal->getTraffic().count (TrafficLog::Direction::fromPedal) > before;
    };
    const auto cell = pedal->getCellImage (0);
    const auto buffer = pedal->getEditBuffer();
    // The bytes behind the list live as long as this variable, so the same write can be sent
    // several times.
    const std::initializer_list<juce::uint8> write{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0xF7 };
    const juce::MemoryBlock written (write.begin(), write.size());

    // The next write only.
    protocol.failNextStore();
    // A failed store sends no acknowledgement and leaves both the cell and the edit buffer as they
    // were.
    EXPECT_FALSE (answers (write));
    EXPECT_EQ (pedal->getCellImage (0), cell);
    EXPECT_EQ (pedal->getEditBuffer(), buffer);
    EXPECT_EQ (protocol.getFailedStores(), 1);
    // The fault is used up by one write, so the same bytes sent again are stored.
    EXPECT_TRUE (answers (write));
    EXPECT_EQ (pedal->getCellImage (0), written);

    // Every write while the memory refuses, and none after.
    pedal->setCellImage (0, cell);
    protocol.setIgnoreEveryStore (true);
    EXPECT_FALSE (answers (write));
    EXPECT_FALSE (answers (write));
    EXPECT_EQ (pedal->getCellImage (0), cell);
    // One failure from failNextStore and two under the flag make 3. Lifting the fault does not
    // reset the count.
    EXPECT_EQ (protocol.getFailedStores(), 3);
    protocol.setIgnoreEveryStore (false);
    EXPECT_TRUE (answers (write));
    EXPECT_EQ (pedal->getCellImage (0), written);
    EXPECT_EQ (protocol.getFailedStores(), 3);
}

TEST (PedalEmulator, APedalThatStoresOnLeavingKeepsItsEditBufferInTheCellItLeaves)
{
    for (const bool storeOnLeave : { false, true })
    {
        SCOPED_TRACE (storeOnLeave ? "stores on leaving" : "keeps its cells");
        VirtualMidiPortSystem ports;
        PedalEmulator pedal (ports, PedalSetup::forModel (PlimModel::G1on, "ZOOM G Series"));
        ClassicProtocol::Options options;
        // Writes now stay in the edit buffer, so a change of cell 3 can come only from the store
        // on leaving.
        options.storeEditBufferWrites = false;
        pedal.addProtocol (std::make_unique<ClassicProtocol> (options));
        pedal.setStoreEditBufferOnLeave (storeOnLeave);
        pedal.setCurrentCell (3);
        const auto own3 = pedal.getCellImage (3);
        const auto own7 = pedal.getCellImage (7);

        // A store of its own is told as it happens, with what it stored, as every other write of a cell.
        std::vector<std::pair<int, juce::MemoryBlock>> storedOnLeaving;
        std::vector<int> written;
        // The callback reads the cell back, so it also checks that the new image is in place
        // before the store is told.
        pedal.setStoredOnLeavingCallback ([&] (int cell)
                                          { storedOnLeaving.emplace_back (cell, pedal.getCellImage (cell)); });
        pedal.setCellWrittenCallback ([&] (int cell) { written.push_back (cell); });

        HostRecorder host;
        ASSERT_TRUE (host.open (ports, "ZOOM G Series"));
        const Bytes edited{ 0xF0, 0x52, 0x00, 0x63, 0x28, 0x01, 0x02, 0xF7 };
        host.send ({ 0xF0, 0x52, 0x00, 0x63, 0x28, 0x01, 0x02, 0xF7 });
        host.send ({ 0xC0, 7 });
        // The vectors have no lock of their own, so both messages must be handled before the test
        // reads what the callbacks put there.
        ASSERT_TRUE (waitForCondition ([&] { return pedal.getNumReceived() >= 2; }));

        // The selection of 7 makes the pedal leave cell 3 with an edited buffer. When it stores on
        // leaving, the frame goes into cell 3 before cell 7 is loaded; otherwise the edit is lost
        // and cell 3 keeps its own image.
        EXPECT_EQ (pedal.getCellImage (3), storeOnLeave ? juce::MemoryBlock (edited.data(), edited.size()) : own3);
        EXPECT_EQ (pedal.getCellImage (7), own7);
        EXPECT_EQ (pedal.getEditBuffer(), own7);
        using Stored = std::vector<std::pair<int, juce::MemoryBlock>>;
        const Stored expected{ { 3, juce::MemoryBlock (edited.data(), edited.size()) } };
        EXPECT_EQ (storedOnLeaving, storeOnLeave ? expected : Stored());
        // A store on leaving is reported through the general callback as well as its own, once for
        // cell 3 and not for 7, which was only loaded.
        EXPECT_EQ (written, storeOnLeave ? std::vector<int>{ 3 } : std::vector<int>{});

        // Back on cell 3 the edit buffer holds what the cell holds; leaving an unchanged cell stores the same.
        pedal.pressCell (3);
        EXPECT_EQ (pedal.getEditBuffer(), pedal.getCellImage (3));
        EXPECT_EQ (pedal.getCellImage (7), own7);
    }
}

TEST_F (ClassicPedalFixture, TunerFollowsControlChange74)
{
    // B0 is a control change on channel 1 and 4A is controller 74. Value 0x41 turns the tuner on,
    // 0 turns it off.
    host.send ({ 0xB0, 0x4A, 0x41 });
    ASSERT_TRUE (handled (1));
    EXPECT_TRUE (pedal->isTunerOn());
    host.send ({ 0xB0, 0x4A, 0x00 });
    ASSERT_TRUE (handled (2));
    EXPECT_FALSE (pedal->isTunerOn());
}

TEST_F (ClassicPedalFixture, PressingACellOnThePedalTellsTheProgram)
{
    // A press on the pedal is reported as a program change, the same bytes a program would send to
    // select that cell.
    pedal->pressCell (12);
    ASSERT_TRUE (host.waitFor (1));
    EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), (Bytes{ 0xC0, 12 }));
    EXPECT_EQ (pedal->getCurrentCell(), 12);
}

TEST_F (ClassicPedalFixture, MutedFromTheThirdMessageOn)
{
    // Counted from 1: the first two messages are answered and the third is not.
    pedal->setMuteFrom (3);
    EXPECT_TRUE (answers ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }));
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
    EXPECT_FALSE (answers ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }));
    host.send ({ 0xC0, 4 });
    // A muted pedal goes on counting and logging what it receives, so this wait still works, but
    // the selection has no effect and the pedal stays on cell 0.
    ASSERT_TRUE (handled (4));
    EXPECT_EQ (pedal->getCurrentCell(), 0);
    EXPECT_EQ (pedal->getTraffic().count (TrafficLog::Direction::toPedal), 4);
}

TEST_F (ClassicPedalFixture, SilentForSomeMessagesThenAnswersAgain)
{
    const std::initializer_list<juce::uint8> identity{ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 };
    EXPECT_FALSE (pedal->isSilenceAhead());
    // One more message is answered and the two after it are not: identity answered, identity
    // silent, selection of 4 silent, then the next identity answered again.
    pedal->setMuteAfter (1, 2);
    // The silence is ahead from the moment it is set until its last message has come, however long the wait.
    EXPECT_TRUE (pedal->isSilenceAhead()) << "the silence is still to come";
    EXPECT_TRUE (answers (identity));
    EXPECT_TRUE (pedal->isSilenceAhead());
    EXPECT_FALSE (answers (identity));
    EXPECT_TRUE (pedal->isSilenceAhead()) << "one message is still to go unanswered";
    host.send ({ 0xC0, 4 });
    ASSERT_TRUE (handled (3));
    EXPECT_FALSE (pedal->isSilenceAhead()) << "the silence has run out";
    EXPECT_EQ (pedal->getCurrentCell(), 0) << "a message the silent pedal received did something";
    EXPECT_TRUE (answers (identity));
    host.send ({ 0xC0, 5 });
    ASSERT_TRUE (handled (5));
    EXPECT_EQ (pedal->getCurrentCell(), 5);

    // No end: silent until told to answer again.
    pedal->setMuteAfter (0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (answers (identity));
    EXPECT_TRUE (pedal->isSilenceAhead());
    // A start of 0 lifts the silence, including one set through setMuteAfter.
    pedal->setMuteFrom (0);
    EXPECT_FALSE (pedal->isSilenceAhead());
    EXPECT_TRUE (answers (identity));
}

TEST_F (ClassicPedalFixture, IgnoresTheNextMessageOfACommandOnlyOnce)
{
    host.send ({ 0xC0, 2 });
    ASSERT_TRUE (handled (1));
    const auto own = pedal->getCellImage (2);
    pedal->ignoreNextCommand (0x28);
    // Other commands are still answered while the ignored one waits.
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
    // The missed write still counts as received, which answers() waits for, but it is neither
    // acknowledged nor stored.
    EXPECT_FALSE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 }));
    EXPECT_EQ (pedal->getCellImage (2), own);
    EXPECT_EQ (pedal->getEditBuffer(), own);
    EXPECT_EQ (pedal->getIgnoredCommands(), 1);

    // The miss is used up, so the same frame sent again is taken as usual.
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 }));
    const Bytes patch{ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 };
    EXPECT_EQ (pedal->getEditBuffer(), juce::MemoryBlock (patch.data(), patch.size()));
    EXPECT_EQ (pedal->getIgnoredCommands(), 1);
}

TEST_F (ClassicPedalFixture, MissesOfTwoCommandsWaitSideBySideAndAreCountedApart)
{
    const auto where = [&] { return answers ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }); };
    const auto load = [&] { return answers ({ 0xF0, 0x52, 0x00, ms50g, 0x28, 0x11, 0x22, 0x33, 0xF7 }); };
    pedal->ignoreNextCommand (0x28);
    pedal->ignoreNextCommand (0x33);
    // Arming the second miss leaves the first armed.
    EXPECT_FALSE (where());
    EXPECT_FALSE (load());
    EXPECT_TRUE (where());
    EXPECT_EQ (pedal->getIgnoredCommands (0x33), 1);
    EXPECT_EQ (pedal->getIgnoredCommands (0x28), 1);
    EXPECT_EQ (pedal->getIgnoredCommands (0x29), 0);
    // Without an argument the counts of the different commands are added up: 1 + 1 = 2.
    EXPECT_EQ (pedal->getIgnoredCommands(), 2);

    // -1 forgets every miss still waiting.
    pedal->ignoreNextCommand (0x28);
    pedal->ignoreNextCommand (0x33);
    pedal->ignoreNextCommand (-1);
    EXPECT_TRUE (where());
    EXPECT_TRUE (load());
    // Misses that were forgotten are not counted, and forgetting them does not reset the earlier
    // total.
    EXPECT_EQ (pedal->getIgnoredCommands(), 2);
}

TEST_F (ClassicPedalFixture, IgnoresTheNextSelectionOnlyOnce)
{
    host.send ({ 0xC0, 2 });
    ASSERT_TRUE (handled (1));
    const auto own = pedal->getCellImage (2);
    pedal->ignoreNextSelection();
    // Other messages are still handled while the ignored selection waits.
    EXPECT_TRUE (answers ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
    host.send ({ 0xC0, 6 });
    // A selection gets no answer, so the test waits on the count. This is the third message, after
    // the first selection and request 33.
    ASSERT_TRUE (handled (3));
    EXPECT_EQ (pedal->getCurrentCell(), 2) << "the missed selection took the pedal elsewhere";
    EXPECT_EQ (pedal->getEditBuffer(), own);
    EXPECT_EQ (pedal->getIgnoredSelections(), 1);

    host.send ({ 0xC0, 6 });
    ASSERT_TRUE (handled (4));
    EXPECT_EQ (pedal->getCurrentCell(), 6);
    EXPECT_EQ (pedal->getIgnoredSelections(), 1);
}

TEST_F (ClassicPedalFixture, ASecondPressFollowsTheNextLoadSelectionOrReadItTookByItsDelay)
{
    // The press is made through the function given here. The helper refers to the pedal, and as a
    // local it is gone before TearDown destroys it.
    SecondPress hand (*pedal, [&] (int cell) { pedal->pressCell (cell); });
    // Waits for handling rather than for an answer, since the missed read below gets none.
    // Clearing first makes message 0 the answer to this request.
    const auto asked = [&] (std::initializer_list<juce::uint8> request)
    {
        host.clear();
        const auto n = pedal->getNumReceived() + 1;
        host.send (request);
        return handled (n);
    };

    // Neither a question of where the pedal is nor a missed read sets the press off.
    // Nor a press of the player's, unless the press is armed to follow one.
    hand.arm (4, 30, false);
    pedal->pressCell (0);
    hand.notePress();
    ASSERT_TRUE (asked ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }));
    pedal->ignoreNextCommand (0x29);
    ASSERT_TRUE (asked ({ 0xF0, 0x52, 0x00, ms50g, 0x29, 0xF7 }));
    // Twice the armed delay, so a press set off by mistake would have happened by now.
    juce::Thread::sleep (60);
    EXPECT_TRUE (hand.isArmed());
    EXPECT_EQ (pedal->getCurrentCell(), 0);

    // The read it takes does, after the delay: the answer shows the patch it was on, the press comes after it.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (asked ({ 0xF0, 0x52, 0x00, ms50g, 0x29, 0xF7 }));
    // Two messages are due: the answer to the read, then the program change that reports the
    // press.
    ASSERT_TRUE (host.waitFor (2));
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    const auto before = pedal->getCellImage (0);
    const auto* image = static_cast<const juce::uint8*> (before.getData());
    EXPECT_EQ (HostRecorder::bytesOf (host.at (0)), Bytes (image, image + before.getSize()))
        << "the read's answer first, of the patch the pedal was on";
    EXPECT_EQ (HostRecorder::bytesOf (host.at (1)), (Bytes{ 0xC0, 4 }));
    // One millisecond below the armed 30 leaves room for small differences between timers.
    EXPECT_GE (took, 29.0);
    EXPECT_EQ (pedal->getCurrentCell(), 4);
    EXPECT_EQ (hand.getPressesMade(), 1);
    // Armed means waiting for its trigger, due means set off and waiting out the delay. Once the
    // press is made, neither holds.
    EXPECT_FALSE (hand.isArmed() || hand.isDue());

    // Once made, it is not made again.
    ASSERT_TRUE (asked ({ 0xC0, 7 }));
    juce::Thread::sleep (60);
    EXPECT_EQ (pedal->getCurrentCell(), 7);
    EXPECT_EQ (hand.getPressesMade(), 1);
}

TEST_F (ClassicPedalFixture, ASecondPressFollowsAPressOrIsForgotten)
{
    SecondPress hand (*pedal, [&] (int cell) { pedal->pressCell (cell); });

    hand.arm (5, 0, true);
    pedal->pressCell (2);
    // The helper is told of a press through notePress. Called after pressCell, it makes the second
    // press the later one, and the pedal ends on 5 instead of 2.
    hand.notePress();
    ASSERT_TRUE (waitForCondition ([&] { return hand.getPressesMade() == 1; }));
    EXPECT_EQ (pedal->getCurrentCell(), 5);

    // Forgotten before it was due, or due while the cable was out: never made.
    hand.arm (6, 0, true);
    EXPECT_TRUE (hand.cancel());
    // cancel reports whether there was a press to forget, so a second call gives false, and the
    // notePress that follows has no effect.
    EXPECT_FALSE (hand.cancel());
    hand.notePress();
    hand.arm (8, 20, true);
    pedal->unplug();
    hand.notePress();
    EXPECT_TRUE (hand.isDue());
    // The 20 ms run out with the cable still unplugged, and the press is dropped rather than kept
    // for a replug: the count stays at 1 and the cell at 5.
    ASSERT_TRUE (waitForCondition ([&] { return ! hand.isDue(); }));
    EXPECT_EQ (hand.getPressesMade(), 1);
    EXPECT_EQ (pedal->getCurrentCell(), 5);
}

TEST_F (ClassicPedalFixture, LatencyDelaysEveryReply)
{
    pedal->setLatency (80);
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (ask ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }, 1000).empty());
    // The manual clock is not moved in this test, so the delay runs in real time and is measured
    // on JUCE's own counter.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 80u);
}

TEST_F (ClassicPedalFixture, PortOpenFailureRefusesTheProgramsPorts)
{
    pedal->setPortOpenFailure (true, true);
    // The fixture's host opened its ports before the failure was set, so a second recorder is
    // needed to meet the refusal.
    HostRecorder other;
    EXPECT_FALSE (other.open (ports, "ZOOM MS Series"));
}

TEST_F (ClassicPedalFixture, UnplugAndReplugTheLinkOfThePedal)
{
    pedal->unplug();
    EXPECT_TRUE (ports.getInputNames().isEmpty());
    host.send ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 });
    juce::Thread::sleep (50);
    // A message sent while the pedal is unplugged is not even counted, unlike one sent to a muted
    // pedal.
    EXPECT_EQ (pedal->getNumReceived(), 0);

    pedal->plugIn();
    // The fixture's ports belong to the connection before the unplug and do not come back to life,
    // so a program has to open the replugged pair anew.
    HostRecorder again;
    ASSERT_TRUE (again.open (ports, "ZOOM MS Series"));
    again.send ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 });
    EXPECT_TRUE (again.waitFor (1));
}

TEST_F (ClassicPedalFixture, TrafficLogKeepsBothDirectionsInOrderWithTheClocksTime)
{
    host.send ({ 0xF0, 0x52, 0x00, ms50g, 0x50, 0xF7 });
    ASSERT_TRUE (handled (1));
    // The first message must have been handled before the clock moves, or it could be logged at
    // 5250 instead of 5000.
    clock->advance (250);
    EXPECT_FALSE (ask ({ 0xF0, 0x52, 0x00, ms50g, 0x33, 0xF7 }).empty());

    const auto entries = pedal->getTraffic().getEntries();
    // The edit mode message gets no answer, so three entries remain: two to the pedal and one from
    // it.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].direction, TrafficLog::Direction::toPedal);
    EXPECT_EQ (entries[0].timeMs, 5000u);
    EXPECT_EQ (TrafficLog::toHex (entries[0].message), "F0 52 00 58 50 F7");
    EXPECT_EQ (entries[1].direction, TrafficLog::Direction::toPedal);
    EXPECT_EQ (entries[1].timeMs, 5250u);
    EXPECT_EQ (entries[2].direction, TrafficLog::Direction::fromPedal);
    // Cell 0 is reported, since no selection has been made in this test.
    EXPECT_EQ (TrafficLog::toHex (entries[2].message), "C0 00");

    pedal->getTraffic().clear();
    EXPECT_TRUE (pedal->getTraffic().getEntries().empty());
}
