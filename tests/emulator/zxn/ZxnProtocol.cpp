/*
 * Answers MIDI messages the way a pedal would, for use in tests. handleMessage decodes a request,
 * reads or changes the pedal's cells, modes or files and builds the reply. Built replies pass
 * through answer, which applies the faults set for that command, and then sendMessage, which
 * replies at once or puts the message in pending for the Sender thread to release through
 * flushDue. Fault settings, mode flags and pending are shared by the test, message handling and
 * that thread, so lock guards them. attached must come first, since replies go out through the
 * pedal pointer it stores.
 */
#include "emulator/zxn/ZxnProtocol.h"

#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnWire.h"

namespace kz::emulator
{
namespace
{
    constexpr uint8_t family = 0x6E;

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    // Puts the four header bytes before body but no closing 0xF7: callers give it in body or push
    // it after the last field. For example { 0x00, 0x0A, 0xF7 } becomes F0 52 00 6E 00 0A F7.
    std::vector<uint8_t> frame (std::initializer_list<uint8_t> body)
    {
        // Made at its full size and filled in: growing a vector from a short literal trips false bounds
        // warnings of GCC 12.
        std::vector<uint8_t> out (4 + body.size());
        const uint8_t head[] = { 0xF0, 0x52, 0x00, family };
        std::copy (std::begin (head), std::end (head), out.begin());
        std::copy (body.begin(), body.end(), out.begin() + 4);
        return out;
    }

    void add (std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
    {
        out.insert (out.end(), more.begin(), more.end());
    }

    std::vector<uint8_t> zeros (int n) { return std::vector<uint8_t> ((size_t)n, 0); }
} // namespace

/** Sends held-back replies once the pedal's clock has reached their time. */
class ZxnProtocol::Sender : public juce::Thread
{
public:
    explicit Sender (ZxnProtocol& ownerToUse)
        : juce::Thread ("ZxN pedal replies"),
          owner (ownerToUse)
    {
    }
    // The thread must end here, before owner goes, because run uses it. stopThread also wakes a
    // thread that waits without a time limit.
    ~Sender() override { stopThread (2000); }

    // flushDue's result picks the sleep: 1 ms while replies are held, otherwise until notify. A
    // notify that comes between flushDue and wait is kept by the thread's event, so a new reply is
    // not missed.
    void run() override
    {
        // Sleeps until a reply is held back; then looks at the pedal's clock every millisecond, since
        // tests may move that clock by hand.
        while (! threadShouldExit())
            wait (owner.flushDue() ? 1 : -1);
    }

private:
    ZxnProtocol& owner;
};

ZxnProtocol::Layout ZxnProtocol::Layout::forModel (const ZxnModel& model)
{
    Layout layout;
    layout.patchCount = model.numPatches;
    layout.patchDataSize = model.patchDataSize;
    layout.effectSlots = model.effectSlots;
    layout.patchesPerBank = model.id == "zg5n" ? 4 : 3;
    return layout;
}

ZxnProtocol::ZxnProtocol (Layout layoutToUse)
    : layout (layoutToUse),
      files (layoutToUse.memoryTotal, layoutToUse.memoryAvailable)
{
}

// Ends the worker while lock, pending and files still exist, whatever the order of the members.
ZxnProtocol::~ZxnProtocol() { sender.reset(); }

void ZxnProtocol::attached (kz::emu::PedalEmulator& pedalToUse)
{
    pedal = &pedalToUse;
    sender = std::make_unique<Sender> (*this);
    sender->startThread();
}

//==============================================================================
void ZxnProtocol::setReplyDelay (int ms)
{
    const juce::ScopedLock sl (lock);
    replyDelayMs = juce::jmax (0, ms);
}

void ZxnProtocol::dropHeldReplies()
{
    const juce::ScopedLock sl (lock);
    pending.clear();
}

void ZxnProtocol::setCorruptCrc (bool corrupt)
{
    const juce::ScopedLock sl (lock);
    corruptCrc = corrupt;
}

void ZxnProtocol::setStatusCode (int command, int code)
{
    const juce::ScopedLock sl (lock);
    if (code == 0)
        statusCodes.erase (command);
    else
        statusCodes[command] = code;
}

// Arms a single fault, which the next complete 0x45 message takes and clears; arming again before
// that replaces the earlier choice.
void ZxnProtocol::failNextStore (bool silent)
{
    const juce::ScopedLock sl (lock);
    nextStore = silent ? NextStore::unanswered : NextStore::refused;
}

// Unlike failNextStore this lasts until switched off. When both are set, the single fault goes
// first, so a silent one still leaves that write unanswered.
void ZxnProtocol::setRefuseEveryStore (bool on)
{
    const juce::ScopedLock sl (lock);
    refuseEveryStore = on;
}

int ZxnProtocol::getFailedStores() const
{
    const juce::ScopedLock sl (lock);
    return failedStores;
}

void ZxnProtocol::failNextLoad (bool silent)
{
    const juce::ScopedLock sl (lock);
    nextLoad = silent ? NextStore::unanswered : NextStore::refused;
}

int ZxnProtocol::getFailedLoads() const
{
    const juce::ScopedLock sl (lock);
    return failedLoads;
}

void ZxnProtocol::replaceReplies (int command, const std::vector<uint8_t>& bytes, int count)
{
    const juce::ScopedLock sl (lock);
    replacements[command] = { bytes, count };
}

void ZxnProtocol::setMessageBeforeReply (int command, const std::vector<uint8_t>& bytes)
{
    const juce::ScopedLock sl (lock);
    if (bytes.empty())
        beforeReply.erase (command);
    else
        beforeReply[command] = bytes;
}

// cell is the pedal-wide number that cellOf returns. The time is added to the general delay: 20 ms
// here and 50 ms there hold the reply for 70 ms.
void ZxnProtocol::setReadDelay (int cell, int ms)
{
    const juce::ScopedLock sl (lock);
    if (ms <= 0)
        readDelays.erase (cell);
    else
        readDelays[cell] = ms;
}

void ZxnProtocol::setForeignPatchBeforeRead (bool on)
{
    const juce::ScopedLock sl (lock);
    foreignPatchBeforeRead = on;
}

void ZxnProtocol::setReadsOnlyInTransferMode (bool on)
{
    const juce::ScopedLock sl (lock);
    readsOnlyInTransferMode = on;
}

int ZxnProtocol::getReadsOutsideTransferMode() const
{
    const juce::ScopedLock sl (lock);
    return readsOutsideTransferMode;
}

bool ZxnProtocol::isEditMode() const
{
    const juce::ScopedLock sl (lock);
    return editMode;
}

bool ZxnProtocol::isTransferMode() const
{
    const juce::ScopedLock sl (lock);
    return transferMode;
}

std::vector<int> ZxnProtocol::getBrackets() const
{
    const juce::ScopedLock sl (lock);
    return brackets;
}

std::vector<uint8_t> ZxnProtocol::getEditBuffer() const
{
    const juce::ScopedLock sl (lock);
    return editBuffer;
}

int ZxnProtocol::getEditBufferLoads() const
{
    const juce::ScopedLock sl (lock);
    return editBufferLoads;
}

// F0 52 00 6E 50 F7 gives 0x50, and F0 52 00 6E 60 05 F7 gives 0x6005. Messages shorter than six
// bytes give -1.
int ZxnProtocol::commandKey (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    if (size < 6)
        return -1;

    const int command = raw[4];
    if ((command == 0x60 || command == 0x64) && size > 6)
        return (command << 8) | raw[5];

    return command;
}

//==============================================================================
void ZxnProtocol::sendMessage (const juce::MidiMessage& message, int extraDelayMs)
{
    {
        const juce::ScopedLock sl (lock);
        const auto delay = replyDelayMs + extraDelayMs;
        if (delay > 0)
        {
            pending.push_back ({ pedal->getClock().now() + (juce::uint32)delay, message });
            if (sender != nullptr)
                sender->notify();
            return;
        }
    }
    // Sent after lock is released, so that whatever the receiver does next is not blocked by it.
    pedal->reply (message);
}

void ZxnProtocol::send (const std::vector<uint8_t>& bytes)
{
    sendMessage (juce::MidiMessage (bytes.data(), (int)bytes.size()));
}

// Works in two steps: due messages are moved to a local list under lock, then sent without it.
// dropHeldReplies no longer reaches a message that has been moved.
bool ZxnProtocol::flushDue()
{
    std::vector<juce::MidiMessage> due;
    bool stillHeld = false;
    {
        const juce::ScopedLock sl (lock);
        if (pending.empty() || pedal == nullptr)
            return ! pending.empty();

        const auto now = pedal->getClock().now();
        // The signed difference stays right when the millisecond counter wraps: now 5 and due
        // 0xFFFFFFFB give 10, so it is due, while now 100 and due 150 give -50. A long delay at
        // the front also holds back the messages behind it, which keeps queued replies in order.
        while (! pending.empty() && (juce::int32) (now - pending.front().due) >= 0)
        {
            due.push_back (pending.front().message);
            pending.erase (pending.begin());
        }
        stillHeld = ! pending.empty();
    }

    for (auto& message : due)
        pedal->reply (message);

    return stillHeld;
}

// Faults are looked up by the request's key, not by the reply's own command byte: a replacement
// for patch reads is set for 0x46, though the reply is a 0x45.
void ZxnProtocol::answer (const juce::MidiMessage& request, std::vector<uint8_t> bytes, int extraDelayMs)
{
    const auto key = commandKey (request);
    std::vector<uint8_t> before;
    {
        const juce::ScopedLock sl (lock);
        const auto found = beforeReply.find (key);
        if (found != beforeReply.end())
            before = found->second;

        auto replaced = replacements.find (key);
        if (replaced != replacements.end() && replaced->second.second > 0)
        {
            bytes = replaced->second.first;
            if (--replaced->second.second == 0)
                replacements.erase (replaced);
        }
    }

    // Leaving here also keeps back the message in before, while the replacement count has already
    // gone down.
    if (bytes.empty())
        return; // the reply is dropped

    // Goes straight to the pedal, so a reply delay does not hold it: with 50 ms set, it goes out
    // at once and the reply later.
    if (! before.empty())
        pedal->reply (juce::MidiMessage (before.data(), (int)before.size()));

    sendMessage (juce::MidiMessage (bytes.data(), (int)bytes.size()), extraDelayMs);
}

// A code set by setStatusCode takes the place of success only; a failure the handler passes in,
// such as 10 for a bad address, is kept.
void ZxnProtocol::sendStatus (const juce::MidiMessage& request, int code)
{
    {
        const juce::ScopedLock sl (lock);
        const auto found = statusCodes.find (commandKey (request));
        if (code == 0 && found != statusCodes.end())
            code = found->second;
    }
    answer (request, frame ({ 0x00, (uint8_t)(code & 0x7F), 0xF7 }));
}

// Turns an address into a cell number, or -1 outside the memory. With 3 patches per bank and
// groups of 256, group 0, bank 49, patch 2 is cell 149; bank 50, patch 0 is 150, which a 150-patch
// pedal does not have.
int ZxnProtocol::cellOf (int group, int bank, int patch) const
{
    if (bank < 0 || patch < 0 || patch >= layout.patchesPerBank || bank * layout.patchesPerBank >= layout.bankGroupSize)
        return -1;

    const auto cell = group * layout.bankGroupSize + bank * layout.patchesPerBank + patch;
    return cell < layout.patchCount ? cell : -1;
}

// Builds either a 0x45 reply, which carries the cell's address, or for other commands a 64 12
// dump, which does not. Size, packed image, CRC and 0xF7 follow in both.
std::vector<uint8_t> ZxnProtocol::patchMessage (int cell, uint8_t command) const
{
    const auto block = pedal->getCellImage (cell);
    const auto* p = static_cast<const uint8_t*> (block.getData());
    std::vector<uint8_t> image (p, p + block.getSize());

    auto crc = ZxnWire::crc (image);
    {
        const juce::ScopedLock sl (lock);
        if (corruptCrc)
            crc ^= 1;
    }

    std::vector<uint8_t> out;
    if (command == 0x45)
    {
        out = frame ({ 0x45 });
        const auto group = cell / layout.bankGroupSize;
        const auto within = cell % layout.bankGroupSize;
        add (out, ZxnWire::groups ((uint64_t)group, 2));
        add (out, ZxnWire::groups ((uint64_t)(within / layout.patchesPerBank), 2));
        add (out, ZxnWire::groups ((uint64_t)(within % layout.patchesPerBank), 2));
    }
    else
    {
        out = frame ({ 0x64, 0x12, 0x01 });
    }

    // The size is that of the unpacked image: 736 is sent as 60 05 in hex (96 + 5 * 128). Two
    // groups reach 16383.
    add (out, ZxnWire::groups (image.size(), 2));
    add (out, ZxnWire::pack (image));
    add (out, ZxnWire::groups (crc, 5));
    out.push_back (0xF7);
    return out;
}

//==============================================================================
bool ZxnProtocol::handleMessage (kz::emu::PedalEmulator& p, const juce::MidiMessage& message)
{
    // Indexes below count from the status byte, so the command is bytes[4]. The method also
    // returns true for requests left unanswered on purpose.
    const auto bytes = bytesOf (message);
    const auto size = bytes.size();

    // Bank select and program change choose a patch.
    if (size == 3 && bytes[0] == 0xB0 && (bytes[1] == 0x00 || bytes[1] == 0x20))
    {
        const juce::ScopedLock sl (lock);
        (bytes[1] == 0x00 ? receivedBankGroup : receivedBank) = bytes[2];
        return true;
    }

    if (size == 2 && bytes[0] == 0xC0)
    {
        // An address outside the memory gives -1, which is passed on; the 0x33 and 64 13 requests
        // check the range of the current cell before they use it.
        int cell;
        {
            const juce::ScopedLock sl (lock);
            cell = cellOf (receivedBankGroup, receivedBank, bytes[1]);
        }
        p.setCurrentCell (cell);
        return true;
    }

    if (size < 6 || bytes[0] != 0xF0 || bytes[1] != 0x52 || bytes[3] != family || bytes.back() != 0xF7)
        return false;

    switch (bytes[4])
    {
    case 0x33:
    {
        // The patch the pedal is on, told as a patch chosen on it is told: bank select and program change. A
        // reply replaced by no bytes drops the program change, which is what names the patch.
        const auto cell = p.getCurrentCell();
        if (size != 6 || ! juce::isPositiveAndBelow (cell, layout.patchCount))
            return true;
        const auto within = cell % layout.bankGroupSize;
        // These two go past answer, so faults set for 0x33 act on the program change alone. Cell
        // 149 at 3 per bank is told as controller 0 = 0, controller 32 = 49 and program 2.
        sendMessage (juce::MidiMessage::controllerEvent (1, 0, cell / layout.bankGroupSize));
        sendMessage (juce::MidiMessage::controllerEvent (1, 32, within / layout.patchesPerBank));
        const auto change = juce::MidiMessage::programChange (1, within % layout.patchesPerBank);
        answer (message, bytesOf (change));
        return true;
    }

    // 0x50 switches edit mode on and 0x51 off. The inner block releases lock before the status is
    // sent.
    case 0x50:
    case 0x51:
    {
        const juce::ScopedLock sl (lock);
        editMode = bytes[4] == 0x50;
        p.setEditMode (editMode);
    }
        sendStatus (message);
        return true;

    case 0x52:
    case 0x53:
    {
        const juce::ScopedLock sl (lock);
        transferMode = bytes[4] == 0x52;
    }
        sendStatus (message);
        return true;

    case 0x56:
    case 0x57:
    {
        const juce::ScopedLock sl (lock);
        brackets.push_back (bytes[4]);
    }
        sendStatus (message);
        return true;

    case 0x55:
    {
        // A 32-bit and a 64-bit number, 74 bytes of the list's state and one byte: none of them is read.
        auto reply = frame ({ 0x54 });
        add (reply, ZxnWire::groups (1, 5));
        add (reply, ZxnWire::groups (2, 10));
        add (reply, zeros (74));
        reply.push_back (0);
        reply.push_back (0xF7);
        answer (message, reply);
        return true;
    }

    case 0x48:
    {
        auto reply = frame ({ 0x47 });
        add (reply, ZxnWire::groups ((uint64_t)layout.patchCount, 5));
        add (reply, ZxnWire::groups ((uint64_t)layout.patchDataSize, 10));
        reply.push_back ((uint8_t)layout.effectSlots);
        reply.push_back (0xF7);
        answer (message, reply);
        return true;
    }

    case 0x44:
    {
        auto reply = frame ({ 0x43 });
        for (auto value : { layout.patchCount, layout.patchDataSize, layout.bankGroupSize, layout.patchesPerBank })
            add (reply, ZxnWire::groups ((uint64_t)value, 2));
        add (reply, zeros (2));
        reply.push_back (0xF7);
        answer (message, reply);
        return true;
    }

    case 0x46:
    {
        if (size != 12)
            return false;

        const auto cell = cellOf ((int)ZxnWire::fromGroups (&bytes[5], 2), (int)ZxnWire::fromGroups (&bytes[7], 2),
                                  (int)ZxnWire::fromGroups (&bytes[9], 2));
        if (cell < 0)
        {
            sendStatus (message, 10);
            return true;
        }

        bool foreign;
        int delay = 0;
        {
            const juce::ScopedLock sl (lock);
            if (! transferMode)
            {
                ++readsOutsideTransferMode;
                if (readsOnlyInTransferMode)
                    return true; // a strict pedal leaves it unanswered
            }
            foreign = foreignPatchBeforeRead;
            const auto found = readDelays.find (cell);
            if (found != readDelays.end())
                delay = found->second;
        }
        // The neighbour wraps round, so a read of the last cell is preceded by the patch of cell
        // 0. It bypasses answer and is therefore neither delayed nor replaced.
        if (foreign)
        {
            const auto other = patchMessage ((cell + 1) % layout.patchCount, 0x45);
            p.reply (juce::MidiMessage (other.data(), (int)other.size()));
        }

        answer (message, patchMessage (cell, 0x45), delay);
        return true;
    }

    // 19 bytes are the least that holds header and command (5), address (6), size (2), CRC (5) and
    // 0xF7 with no data; below that the ranges taken further down would be invalid.
    case 0x45:
    {
        // Address, size, packed data, CRC.
        if (size < 19)
        {
            sendStatus (message, 7);
            return true;
        }

        const auto cell = cellOf ((int)ZxnWire::fromGroups (&bytes[5], 2), (int)ZxnWire::fromGroups (&bytes[7], 2),
                                  (int)ZxnWire::fromGroups (&bytes[9], 2));
        // The data starts after the size field, which is not read, and ends before the five CRC
        // bytes and 0xF7.
        const std::vector<uint8_t> packed (bytes.begin() + 13, bytes.end() - 6);
        const auto image = ZxnWire::unpack (packed);
        const auto crc = (uint32_t)ZxnWire::fromGroups (&bytes[size - 6], 5);

        int code = 0;
        auto fault = NextStore::served;
        {
            const juce::ScopedLock sl (lock);
            // Looked up before storing, so a status code set for 0x45 also keeps the cell
            // unchanged.
            const auto found = statusCodes.find (0x45);
            code = found != statusCodes.end() ? found->second : 0;
            std::swap (fault, nextStore);
            if (fault == NextStore::served && refuseEveryStore)
                fault = NextStore::refused;
            if (fault != NextStore::served)
                ++failedStores;
        }

        if (fault == NextStore::unanswered)
            return true;
        if (fault == NextStore::refused)
            code = 3;

        // An injected fault or code wins; then the address is checked before the CRC. Only code 0
        // reaches setCellImage.
        if (code == 0 && cell < 0)
            code = 10;
        else if (code == 0 && ZxnWire::crc (image) != crc)
            code = 8;

        if (code == 0)
            p.setCellImage (cell, juce::MemoryBlock (image.data(), image.size()));

        answer (message, frame ({ 0x00, (uint8_t)code, 0xF7 }));
        return true;
    }

    case 0x28:
    {
        const std::vector<uint8_t> packed (bytes.begin() + 5, bytes.end() - 1);
        auto fault = NextStore::served;
        {
            const juce::ScopedLock sl (lock);
            ++editBufferLoads;
            std::swap (fault, nextLoad);
            if (fault != NextStore::served)
                ++failedLoads;
            else
                editBuffer = ZxnWire::unpack (packed);
        }
        if (fault == NextStore::unanswered)
            return true;
        if (fault == NextStore::refused)
        {
            sendStatus (message, 9);
            return true;
        }
        p.setEditBuffer (juce::MemoryBlock (editBuffer.data(), editBuffer.size()));
        // A status code set for 0x28 changes only this answer, as the load has already taken
        // place.
        sendStatus (message);
        return true;
    }

    case 0x60:
    {
        int statusOverride = 0;
        {
            const juce::ScopedLock sl (lock);
            const auto found = statusCodes.find (0x6005);
            statusOverride = found != statusCodes.end() ? found->second : 0;
        }

        const auto replies = files.handle (bytes, statusOverride);
        if (files.takeSilence())
        {
            // Pulled out: this request and everything after it go unanswered.
            p.setMuteFrom (p.getNumReceived());
            return true;
        }
        // One request can bring several replies; each uses up one count of a replacement.
        for (const auto& reply : replies)
            answer (message, reply);
        return ! replies.empty();
    }

    // Seven bytes means the sub-command is followed directly by 0xF7. The tempo goes out in two
    // groups, 120 as 78 00 in hex.
    case 0x64:
        if (size == 7 && bytes[5] == 0x0A)
        {
            auto reply = frame ({ 0x64, 0x09 });
            add (reply, ZxnWire::groups ((uint64_t)layout.tempo, 2));
            add (reply, zeros (6));
            reply.push_back (0xF7);
            answer (message, reply);
            return true;
        }
        if (size == 7 && bytes[5] == 0x13)
        {
            const auto cell = p.getCurrentCell();
            if (juce::isPositiveAndBelow (cell, layout.patchCount))
                answer (message, patchMessage (cell, 0x64));
            return true;
        }
        return false;

    default:
        return false;
    }
}

//==============================================================================
std::unique_ptr<kz::emu::PedalEmulator> makeZxnPedal (VirtualMidiPortSystem& ports, const ZxnModel& model,
                                                      const juce::File& catalogue, std::shared_ptr<DeviceClock> clock,
                                                      ZxnProtocol** protocolOut, const juce::String& portName)
{
    // The model's id must be in the registry, since name, family, sub-type and firmware are read
    // through row.
    const auto* row = PlimModelRecord::findByModelId (model.id);
    jassert (row != nullptr);

    const auto layout = ZxnProtocol::Layout::forModel (model);

    kz::emu::PedalSetup setup;
    setup.portName = portName.isNotEmpty() ? portName : row->displayName.toUpperCase();
    setup.familyId = row->familyId;
    setup.subType = row->subType;
    setup.firmware = row->getLatestFirmware();
    setup.numCells = layout.patchCount;

    auto pedal = std::make_unique<kz::emu::PedalEmulator> (ports, setup, std::move (clock));
    ZxnPatchMemory (model, catalogue).loadInto (*pedal);

    auto protocol = std::make_unique<ZxnProtocol> (layout);
    protocol->getFiles().fillForModel (model, catalogue);
    // The pointer is taken before the move, which empties protocol. The pedal owns the object from
    // then on, so the pointer must not be used after the pedal is gone.
    if (protocolOut != nullptr)
        *protocolOut = protocol.get();
    pedal->addProtocol (std::move (protocol));
    return pedal;
}
} // namespace kz::emulator
