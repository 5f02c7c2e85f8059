/*
 * Plays a pedal at the far end of a virtual MIDI port pair. Messages from the host enter receive,
 * which logs and counts them, lets a switched-on silence or miss swallow them, then offers them to
 * the protocols and last to the common identity and edit-mode handling. Answers leave through
 * reply, which logs them and adds latency and any busy time left. One re-entrant lock guards the
 * cells, edit buffer, counters and callbacks, so protocols and callbacks that run inside receive
 * can call the public methods again on the same thread.
 */
#include "emulator/PedalEmulator.h"

#include <utility>

namespace kz::emu
{
PedalSetup PedalSetup::forModel (PlimModel model, const juce::String& portName)
{
    const auto& row = PlimModelRecord::get (model);

    PedalSetup setup;
    setup.portName = portName.isNotEmpty() ? portName : row.displayName.toUpperCase();
    setup.familyId = row.familyId;
    setup.subType = row.subType == PlimModelRecord::anySubType ? 0 : row.subType;
    setup.firmware = row.getLatestFirmware();

    switch (model)
    {
    case PlimModel::Ms50g:
    case PlimModel::Ms60b:
    case PlimModel::Ms70cdr:
        setup.numCells = 50;
        break;
    case PlimModel::B1on:
    case PlimModel::B1Xon:
    case PlimModel::G1onAK:
    case PlimModel::G1on:
    case PlimModel::G1Xon:
    case PlimModel::G1XonK:
        setup.numCells = 100;
        break;
    // With no cells, setCurrentCell and setCellImage ignore every index and getCellImage returns
    // an empty block.
    default:
        setup.numCells = 0;
        break;
    }
    return setup;
}

// The receiver is installed last, in the body, because messages may arrive on another thread as
// soon as it is there. The cells are sized from the member setup, which is declared earlier and so
// already filled.
PedalEmulator::PedalEmulator (VirtualMidiPortSystem& portsToUse, PedalSetup setupToUse,
                              std::shared_ptr<DeviceClock> clockToUse)
    : ports (portsToUse),
      setup (std::move (setupToUse)),
      clock (clockToUse != nullptr ? std::move (clockToUse) : DeviceClock::getSystemClock()),
      cells ((size_t)juce::jmax (0, setup.numCells))
{
    pair = ports.addPair (setup.portName);
    pair->setReceiver ([this] (const juce::MidiMessage& message) { receive (message); });
}

PedalEmulator::~PedalEmulator()
{
    // The pair is shared and may outlive the pedal, so the receiver that captured this is cleared
    // before the pair is removed.
    pair->setReceiver (nullptr);
    ports.removePair (pair);
}

void PedalEmulator::addProtocol (std::unique_ptr<EmulatorProtocol> protocol)
{
    // Preparing and adding happen under one lock, so no message is handled between them and a
    // protocol is never asked before attached has run.
    const juce::ScopedLock sl (lock);
    protocol->attached (*this);
    protocols.push_back (std::move (protocol));
}

void PedalEmulator::plugIn()
{
    {
        const juce::ScopedLock sl (lock);
        // The end of the busy time is set before the pair appears, so the first request after
        // plugging in already meets it. A sum that wraps to exactly 0 becomes 1, because 0 means
        // not busy.
        busyUntil = busyAfterPlugInMs > 0 ? juce::jmax (1u, clock->now() + (juce::uint32)busyAfterPlugInMs) : 0;
        busyAfterPlugInMs = 0;
    }
    ports.plugIn (pair);
}

void PedalEmulator::setBusyAfterPlugIn (int ms)
{
    const juce::ScopedLock sl (lock);
    busyAfterPlugInMs = juce::jmax (0, ms);
}

void PedalEmulator::unplug() { ports.removePair (pair); }

bool PedalEmulator::isEditMode() const
{
    const juce::ScopedLock sl (lock);
    return editMode;
}

void PedalEmulator::setEditMode (bool on)
{
    const juce::ScopedLock sl (lock);
    editMode = on;
}

int PedalEmulator::getCurrentCell() const
{
    const juce::ScopedLock sl (lock);
    return currentCell;
}

void PedalEmulator::setCurrentCell (int cell)
{
    const juce::ScopedLock sl (lock);
    // Selecting the current cell again passes this check but stores nothing: the edit buffer is
    // reloaded from the cell and unsaved edits are lost.
    if (! juce::isPositiveAndBelow (cell, setup.numCells))
        return;

    // An edit buffer that never took a patch has nothing to keep.
    if (storeOnLeave && cell != currentCell && juce::isPositiveAndBelow (currentCell, setup.numCells) &&
        ! editBuffer.isEmpty())
    {
        // The store and both callbacks come before currentCell changes, so a callback that asks
        // for the current cell still gets the one being left. Going from cell 3 to 7 writes cell 3
        // and passes 3 to both.
        cells[(size_t)currentCell] = editBuffer;
        if (storedOnLeaving)
            storedOnLeaving (currentCell);
        if (cellWritten)
            cellWritten (currentCell);
    }

    currentCell = cell;
    editBuffer = cells[(size_t)cell];
}

void PedalEmulator::setStoreEditBufferOnLeave (bool on)
{
    const juce::ScopedLock sl (lock);
    storeOnLeave = on;
}

// The lock is held across selection and program change, so no incoming message is handled between
// them. The range is checked here too, because setCurrentCell returns silently and the program
// change would still announce a cell that does not exist.
void PedalEmulator::pressCell (int cell)
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (cell, setup.numCells))
        return;

    setCurrentCell (cell);
    reply (juce::MidiMessage::programChange (1, cell));
}

juce::MemoryBlock PedalEmulator::getCellImage (int cell) const
{
    const juce::ScopedLock sl (lock);
    return juce::isPositiveAndBelow (cell, setup.numCells) ? cells[(size_t)cell] : juce::MemoryBlock();
}

void PedalEmulator::setCellImage (int cell, const juce::MemoryBlock& image)
{
    const juce::ScopedLock sl (lock);
    if (! juce::isPositiveAndBelow (cell, setup.numCells))
        return;

    // The edit buffer is left alone even when this is the current cell; it takes the new image
    // when the cell is next selected.
    cells[(size_t)cell] = image;
    if (cellWritten)
        cellWritten (cell);
}

void PedalEmulator::setCellWrittenCallback (std::function<void (int)> callback)
{
    const juce::ScopedLock sl (lock);
    cellWritten = std::move (callback);
}

void PedalEmulator::setTakenCallback (std::function<void (const juce::MidiMessage&)> callback)
{
    const juce::ScopedLock sl (lock);
    taken = std::move (callback);
}

void PedalEmulator::setStoredOnLeavingCallback (std::function<void (int)> callback)
{
    const juce::ScopedLock sl (lock);
    storedOnLeaving = std::move (callback);
}

juce::MemoryBlock PedalEmulator::getEditBuffer() const
{
    const juce::ScopedLock sl (lock);
    return editBuffer;
}

void PedalEmulator::setEditBuffer (const juce::MemoryBlock& image)
{
    const juce::ScopedLock sl (lock);
    editBuffer = image;
}

bool PedalEmulator::isTunerOn() const
{
    const juce::ScopedLock sl (lock);
    return tunerOn;
}

void PedalEmulator::setTunerOn (bool on)
{
    const juce::ScopedLock sl (lock);
    tunerOn = on;
}

void PedalEmulator::setMuteFrom (int n)
{
    const juce::ScopedLock sl (lock);
    muteFrom = juce::jmax (0, n);
    // An end left over from setMuteAfter would otherwise cut the new silence short.
    muteUntil = 0;
}

void PedalEmulator::setMuteAfter (int answered, int count)
{
    const juce::ScopedLock sl (lock);
    // Counts from the messages already received. With 10 received, answered 2 and count 3,
    // muteFrom is 13 and muteUntil 16: messages 11 and 12 are answered, 13 to 15 are not, and 16
    // is.
    muteFrom = received + juce::jmax (0, answered) + 1;
    muteUntil = count > 0 ? muteFrom + count : 0;
}

// The end of a silence is cleared only when the next message arrives, so muteFrom alone can be
// stale. With a silence from 13 until 16, this is true after message 14 and false after 15, since
// 16 will be answered.
bool PedalEmulator::isSilenceAhead() const
{
    const juce::ScopedLock sl (lock);
    // Message number n goes unanswered when muteFrom <= n < muteUntil (no end while muteUntil is 0).
    return muteFrom > 0 && (muteUntil == 0 || received + 1 < muteUntil);
}

void PedalEmulator::ignoreNextCommand (int command, int after)
{
    const juce::ScopedLock sl (lock);
    if (command < 0)
        ignoredCommandsWaiting.clear();
    else
        ignoredCommandsWaiting[command] = after;
}

int PedalEmulator::getIgnoredCommands() const
{
    const juce::ScopedLock sl (lock);
    int total = 0;
    for (const auto& [command, count] : ignoredCommands)
        total += count;
    return total;
}

int PedalEmulator::getIgnoredCommands (int command) const
{
    const juce::ScopedLock sl (lock);
    const auto found = ignoredCommands.find (command);
    return found != ignoredCommands.end() ? found->second : 0;
}

// This is a flag, not a count: calling it twice before a program change still loses just one.
void PedalEmulator::ignoreNextSelection()
{
    const juce::ScopedLock sl (lock);
    ignoreSelection = true;
}

int PedalEmulator::getIgnoredSelections() const
{
    const juce::ScopedLock sl (lock);
    return ignoredSelections;
}

void PedalEmulator::setMuteOnCommand (int command)
{
    const juce::ScopedLock sl (lock);
    muteOnCommand = command;
}

// Records the cell and nothing more. The pedal's own handling does not look at this set, so a
// protocol must ask isCellReplyDropped before it answers a request.
void PedalEmulator::setDropCellReply (int cell, bool drop)
{
    const juce::ScopedLock sl (lock);
    if (drop)
        droppedCellReplies.insert (cell);
    else
        droppedCellReplies.erase (cell);
}

bool PedalEmulator::isCellReplyDropped (int cell) const
{
    const juce::ScopedLock sl (lock);
    return droppedCellReplies.count (cell) != 0;
}

void PedalEmulator::setIdentityFault (IdentityFault fault)
{
    const juce::ScopedLock sl (lock);
    identityFault = fault;
}

// Changes the identity reply alone; isOwnCommand keeps matching the family id from the setup.
void PedalEmulator::setReportedFamilyId (int familyId)
{
    const juce::ScopedLock sl (lock);
    reportedFamilyId = familyId;
}

void PedalEmulator::setPortOpenFailure (bool failInput, bool failOutput)
{
    pair->setOpenFailure (failInput, failOutput);
}

void PedalEmulator::setLatency (int ms)
{
    const juce::ScopedLock sl (lock);
    latencyMs = juce::jmax (0, ms);
}

int PedalEmulator::getNumReceived() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

void PedalEmulator::reply (const juce::MidiMessage& message) { reply (message, 0); }

void PedalEmulator::reply (const juce::MidiMessage& message, int extraMs)
{
    int delay;
    {
        const juce::ScopedLock sl (lock);
        delay = latencyMs + juce::jmax (0, extraMs);
        if (busyUntil != 0)
        {
            // The busy time left is added to the latency: 200 ms left and a latency of 20 give a
            // delay of 220. Once it has run out, the first reply to notice clears busyUntil.
            const auto left = DeviceClock::elapsed (busyUntil, clock->now());
            if (left > 0)
                delay += (int)left;
            else
                busyUntil = 0;
        }
    }
    // The time stamp is that of the call, without the delay, so the log shows when the pedal
    // answered and not when the answer arrives.
    traffic.add (clock->now(), TrafficLog::Direction::fromPedal, message);
    pair->sendToHost (message, delay);
}

void PedalEmulator::reply (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> data (bytes);
    reply (juce::MidiMessage (data.data(), (int)data.size()));
}

// The size is tested first, so the fixed indexes after it stay inside the message. The lock is not
// needed because setup is const.
bool PedalEmulator::isOwnCommand (const juce::MidiMessage& message, int command, int minSize) const
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    return size >= juce::jmax (6, minSize) && raw[0] == 0xF0 && raw[1] == 0x52 && raw[2] == 0x00 &&
           raw[3] == setup.familyId && raw[4] == command && raw[size - 1] == 0xF7;
}

juce::MidiMessage PedalEmulator::makeIdentityReply() const
{
    const juce::ScopedLock sl (lock);

    const auto family = reportedFamilyId >= 0 ? reportedFamilyId : setup.familyId;
    std::vector<juce::uint8> bytes{
        0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52, (juce::uint8)family, 0x00, (juce::uint8)setup.subType, 0x00
    };
    // The firmware always fills four bytes, masked to 7 bits as SysEx data must be: "1.2" gives 31
    // 2E 32 00. With the ten bytes before and the closing F7, an unspoiled reply has 15 bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back (i < setup.firmware.length() ? (juce::uint8) (setup.firmware[i] & 0x7F) : 0);

    // Faults are applied before F7 is added, so a reply of the wrong length is still a closed
    // SysEx message.
    switch (identityFault)
    {
    case IdentityFault::shortReply:
        bytes.pop_back();
        break;
    case IdentityFault::longReply:
        bytes.push_back (0);
        break;
    case IdentityFault::deviceByte7F:
        bytes[2] = 0x7F;
        break;
    case IdentityFault::none:
        break;
    }

    bytes.push_back (0xF7);
    return juce::MidiMessage (bytes.data(), (int)bytes.size());
}

void PedalEmulator::receive (const juce::MidiMessage& message)
{
    // Logged under the pedal's lock: whoever sees the message in the log and then reads the pedal's
    // state sees it after the pedal has acted on the message.
    const juce::ScopedLock sl (lock);
    traffic.add (clock->now(), TrafficLog::Direction::toPedal, message);
    ++received;
    // This comes before the other mute checks, so the message that ends a silence is itself
    // handled, unless it is the command that starts a new one.
    if (muteUntil > 0 && received >= muteUntil)
        muteFrom = muteUntil = 0; // a silence of some messages is over
    // A silence already set or running is not overwritten. The command stays armed, so after
    // setMuteFrom (0) the next message with it silences the pedal again.
    if (muteFrom == 0 && muteOnCommand >= 0 && isOwnCommand (message, muteOnCommand))
        muteFrom = received;
    if (muteFrom > 0 && received >= muteFrom)
        return;
    // A message carries one command, so at most one entry matches. Returning right after the erase
    // also keeps the loop from stepping on from an erased entry.
    for (auto& [command, after] : ignoredCommandsWaiting)
        if (isOwnCommand (message, command))
        {
            if (after > 0)
            {
                --after;
                break;
            }
            // The binding names the entry erased: the command is counted first.
            ++ignoredCommands[command];
            ignoredCommandsWaiting.erase (command);
            return;
        }
    if (ignoreSelection && message.isProgramChange())
    {
        ignoreSelection = false;
        ++ignoredSelections;
        return;
    }

    bool handled = false;
    for (auto& protocol : protocols)
        if (protocol->handleMessage (*this, message))
        {
            handled = true;
            break;
        }

    if (! handled)
        handleCommon (message);

    // The list is taken out before it runs, so a function that calls afterThisMessage adds to a
    // fresh list instead of the one being walked; its addition waits for the next message that
    // gets this far.
    for (auto& then : std::exchange (afterMessage, {}))
        then();

    if (taken)
        taken (message);
}

void PedalEmulator::afterThisMessage (std::function<void()> then)
{
    const juce::ScopedLock sl (lock);
    afterMessage.push_back (std::move (then));
}

bool PedalEmulator::handleCommon (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    // Universal identity request; any device byte (00 or 7F "all") is accepted.
    if (size == 6 && raw[0] == 0xF0 && raw[1] == 0x7E && raw[3] == 0x06 && raw[4] == 0x01 && raw[5] == 0xF7)
    {
        reply (makeIdentityReply());
        return true;
    }

    // The exact size matters: a longer message with command 50 or 51 does not switch edit mode.
    // The switch is not answered.
    if (size == 6 && (isOwnCommand (message, 0x50) || isOwnCommand (message, 0x51)))
    {
        editMode = raw[4] == 0x50;
        return true;
    }

    return false;
}
} // namespace kz::emu
