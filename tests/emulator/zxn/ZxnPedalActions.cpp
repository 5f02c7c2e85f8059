/*
 * Plays the part of the person at the pedal and answers the program's live messages. Incoming
 * messages pass through handleMessage, which either deals with them and returns true or returns
 * false to leave them to the protocol behind. Player actions and parameter writes meet in
 * applyToEditBuffer, which decodes the edit buffer, changes it and encodes it again. Two locks are
 * in use: the pedal's, for its cells and edit buffer, and the member lock, for the switches, armed
 * events and records that tests set or read. The object must be attached to a pedal before any
 * action is played, since replies go through that pointer.
 */
#include "emulator/zxn/ZxnPedalActions.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "emulator/zxn/ZxnPatchMemory.h"
#include "emulator/zxn/ZxnWire.h"

#include <utility>

namespace kz::emulator
{
namespace
{
    constexpr uint8_t family = 0x6E;

    std::vector<uint8_t> bytesOf (const juce::MidiMessage& m)
    {
        return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
    }

    std::vector<uint8_t> bytesOf (const juce::MemoryBlock& block)
    {
        const auto* p = static_cast<const uint8_t*> (block.getData());
        return { p, p + block.getSize() };
    }

    void add (std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
    {
        out.insert (out.end(), more.begin(), more.end());
    }

    // The value travels as two 7-bit halves, low half first: 200 goes out as 48 01. Direction 00
    // marks a change made by the sender, 01 the pedal's answer to one.
    std::vector<uint8_t> parameterMessage (uint8_t direction, int unit, int parameter, int value)
    {
        return { 0xF0,
                 0x52,
                 0x00,
                 family,
                 0x64,
                 0x03,
                 direction,
                 (uint8_t)(unit & 0x7F),
                 (uint8_t)(parameter & 0x7F),
                 (uint8_t)(value & 0x7F),
                 (uint8_t)((value >> 7) & 0x7F),
                 0x00,
                 0x00,
                 0x00,
                 0xF7 };
    }
} // namespace

ZxnPedalActions::ZxnPedalActions (ZxnProtocol::Layout layoutToUse)
    : layout (layoutToUse),
      tempo (layoutToUse.tempo)
{
}

void ZxnPedalActions::attached (kz::emu::PedalEmulator& pedalToUse) { pedal = &pedalToUse; }

int ZxnPedalActions::cellOf (int group, int bankNumber, int patch) const
{
    // The bank is checked against its group because a too large one would otherwise run into the
    // next group: with groups of 100 and banks of 10, bank 10 of group 0 would become cell 100,
    // which is bank 0 of group 1.
    if (patch < 0 || patch >= layout.patchesPerBank || bankNumber * layout.patchesPerBank >= layout.bankGroupSize)
        return -1;

    const auto cell = group * layout.bankGroupSize + bankNumber * layout.patchesPerBank + patch;
    return cell < layout.patchCount ? cell : -1;
}

void ZxnPedalActions::reply (const std::vector<uint8_t>& bytes)
{
    pedal->reply (juce::MidiMessage (bytes.data(), (int)bytes.size()));
}

//==============================================================================
bool ZxnPedalActions::handleMessage (kz::emu::PedalEmulator& p, const juce::MidiMessage& message)
{
    const auto bytes = bytesOf (message);
    const auto size = bytes.size();

    if (message.isProgramChange() || (size > 5 && bytes[0] == 0xF0 && bytes[1] == 0x52 && bytes[3] == family &&
                                      bytes[4] == 0x28 && bytes.back() == 0xF7))
    {
        int pressed;
        {
            const juce::ScopedLock sl (lock);
            // Taking the cell and disarming in one step under the lock makes an armed press fire
            // once.
            pressed = std::exchange (pressAfterLoadOrSelection, -1);
        }
        // The load itself is the patch memory's, behind this protocol: the press waits until it has been answered.
        if (pressed >= 0)
            p.afterThisMessage ([this, pressed] { pressFootswitch (pressed); });
    }

    if (size == 3 && bytes[0] == 0xB0 && (bytes[1] == 0x00 || bytes[1] == 0x20))
    {
        const juce::ScopedLock sl (lock);
        (bytes[1] == 0x00 ? bankGroup : bank) = bytes[2];
        return false; // the patch memory notes them too
    }

    if (size == 2 && bytes[0] == 0xC0)
    {
        int cell;
        bool echo;
        {
            const juce::ScopedLock sl (lock);
            // The program change carries just the place within the bank; group and bank come from
            // the latest bank selects. An impossible cell is recorded as -1, then swallowed
            // without a reply or a change of patch.
            cell = cellOf (bankGroup, bank, bytes[1]);
            echo = echoSelection;
            selections.push_back (cell);
        }
        if (cell < 0)
            return true;

        bool knob = false;
        int unit = 0, parameter = 0, value = 0;
        {
            const juce::ScopedLock sl (lock);
            // A selection of some other cell leaves the knob armed. The values are copied out so
            // that turnKnob runs after the member lock is released: changeTempo takes the pedal's
            // lock first and this one second, and the opposite order here could deadlock.
            if (knobBeforeSelectionOf == cell)
            {
                knob = true;
                knobBeforeSelectionOf = -1;
                unit = knobUnit;
                parameter = knobParameter;
                value = knobValue;
            }
        }
        // This has to come before the cell changes, as turnKnob edits whatever patch the edit
        // buffer holds at that moment.
        if (knob)
            turnKnob (unit, parameter, value);

        p.setCurrentCell (cell);
        if (echo)
        {
            // This is cellOf in reverse: with groups of 100 and banks of 10, cell 123 is reported
            // as group 1, bank 2, patch 3.
            const auto group = cell / layout.bankGroupSize;
            const auto within = cell % layout.bankGroupSize;
            reply ({ 0xB0, 0x00, (uint8_t)group });
            reply ({ 0xB0, 0x20, (uint8_t)(within / layout.patchesPerBank) });
            reply ({ 0xC0, (uint8_t)(within % layout.patchesPerBank) });
        }
        return true;
    }

    if (size >= 19 && bytes[0] == 0xF0 && bytes[1] == 0x52 && bytes[3] == family && bytes[4] == 0x45)
    {
        int code;
        {
            const juce::ScopedLock sl (lock);
            const auto cell = cellOf ((int)ZxnWire::fromGroups (&bytes[5], 2), (int)ZxnWire::fromGroups (&bytes[7], 2),
                                      (int)ZxnWire::fromGroups (&bytes[9], 2));
            // The test for a negative cell matters because failingCell is -1 when no refusal is
            // set, and an invalid address would otherwise match it. Other writes go on to the
            // patch memory.
            if (cell < 0 || cell != failingCell)
                return false;
            code = failingCode;
        }
        reply ({ 0xF0, 0x52, 0x00, family, 0x00, (uint8_t)code, 0xF7 });
        // Returning true keeps the write from the patch memory, so the cell retains its old image.
        // The refusal stays set and meets later writes to this cell too.
        return true;
    }

    if (size < 7 || bytes[0] != 0xF0 || bytes[1] != 0x52 || bytes[3] != family || bytes[4] != 0x64 ||
        bytes.back() != 0xF7)
        return false;

    if (size == 15 && bytes[5] == 0x03 && bytes[6] == 0x00)
    {
        const int unit = bytes[7], parameter = bytes[8], value = bytes[9] + (bytes[10] << 7);
        std::vector<uint8_t> answer;
        {
            const juce::ScopedLock sl (lock);
            parameterWrites.push_back (bytes);
            if (unit == 0x0A && parameter == 2)
            {
                answer = tempoAnswer;
                // A substituted answer leaves the stored tempo as it was, so getTempo still gives
                // the earlier value.
                if (answer.empty())
                    tempo = value;
            }
        }

        if (unit != 0x0A)
            applyToEditBuffer (unit, parameter, value);

        // The normal answer repeats unit, parameter and value with direction 01.
        reply (answer.empty() ? parameterMessage (0x01, unit, parameter, value) : answer);
        return true;
    }

    if (size == 7 && (bytes[5] == 0x0B || bytes[5] == 0x0C))
    {
        p.setTunerOn (bytes[5] == 0x0B);
        reply (bytes);
        return true;
    }

    if (size == 7 && bytes[5] == 0x13)
    {
        bool answer;
        {
            const juce::ScopedLock sl (lock);
            answer = answerEditBufferRequests;
        }
        if (answer)
            reply (editBufferDump());
        // The request counts as handled even when unanswered, so that no protocol behind replies
        // in its place.
        return true;
    }

    return false;
}

//==============================================================================
std::vector<uint8_t> ZxnPedalActions::patchMessageOf (int cell, const std::vector<uint8_t>& image) const
{
    // A cell of 0 or more gives a stored-patch message (45) with its address in three pairs of
    // groups; a negative cell gives the edit-buffer form (64 12), which has no address. From the
    // size onward both are alike. The size and the CRC describe the image before packing.
    std::vector<uint8_t> out{ 0xF0, 0x52, 0x00, family };
    if (cell >= 0)
    {
        out.push_back (0x45);
        const auto within = cell % layout.bankGroupSize;
        add (out, ZxnWire::groups ((uint64_t)(cell / layout.bankGroupSize), 2));
        add (out, ZxnWire::groups ((uint64_t)(within / layout.patchesPerBank), 2));
        add (out, ZxnWire::groups ((uint64_t)(within % layout.patchesPerBank), 2));
    }
    else
    {
        add (out, { 0x64, 0x12, 0x01 });
    }

    add (out, ZxnWire::groups (image.size(), 2));
    add (out, ZxnWire::pack (image));
    add (out, ZxnWire::groups (ZxnWire::crc (image), 5));
    out.push_back (0xF7);
    return out;
}

std::vector<uint8_t> ZxnPedalActions::editBufferDump() const
{
    return patchMessageOf (-1, bytesOf (pedal->getEditBuffer()));
}

// Units 9 and 0A stand for the name and the patch's own values, other numbers for chain positions.
// The pedal's lock is held from reading to writing back, so no other change made under it gets
// lost in between. An edit buffer that can't be decoded is left untouched.
void ZxnPedalActions::applyToEditBuffer (int unit, int parameter, int value)
{
    const juce::ScopedLock pl (pedal->getLock());
    ZxnPatchImage patch;
    const auto image = bytesOf (pedal->getEditBuffer());
    if (! patch.decode (image))
        return;

    if (unit == 9)
    {
        if (parameter >= 10)
            return;
        auto name = patch.name.substr (0, 10);
        // For the name, the parameter is the character's index. A value of 0 cuts the name there:
        // index 2 turns "Empty" into "Em".
        if (value == 0)
            name = name.substr (0, std::min ((size_t)parameter, name.size()));
        else
        {
            // Writing past the end fills the gap with spaces: an X at index 6 turns "Empty" into
            // "Empty X".
            if (name.size() <= (size_t)parameter)
                name.resize ((size_t)parameter + 1, ' ');
            name[(size_t)parameter] = (char)value;
        }
        patch.name = name;
    }
    else if (unit == 0x0A)
    {
        // The patch's own values: its volume is part of the patch, the tempo is the pedal's.
        if (parameter != 0)
            return;
        patch.volume = value & 0x7F;
    }
    else
    {
        for (size_t i = 0; i < patch.units.size(); ++i)
        {
            // Units are addressed by zero-based chain position, not by list index. After a unit of
            // width 2 the next one answers to 2, and number 1 matches nothing.
            if (patch.slotPosition (i) - 1 != unit)
                continue;
            auto& u = patch.units[i];
            if (parameter == 0)
                u.on = value;
            else if (parameter >= 2 && parameter - 2 < ZxnPatchImage::numParams)
                u.params[(size_t)(parameter - 2)] = value;
        }
    }

    // Encoding to the old length keeps the edit buffer's size, with its zero padding, the same.
    const auto encoded = patch.encode ((int)image.size());
    if (! encoded.empty())
        pedal->setEditBuffer (juce::MemoryBlock (encoded.data(), encoded.size()));
}

//==============================================================================
void ZxnPedalActions::pressFootswitch (int cell)
{
    // The lock spans both the change and its report, so that no other locked action can send
    // between them. reportCell takes it again, which works because a CriticalSection may be
    // re-entered by its own thread.
    const juce::ScopedLock pl (pedal->getLock());
    if (! juce::isPositiveAndBelow (cell, layout.patchCount))
        return;

    pedal->setCurrentCell (cell);
    reportCell (cell);
}

void ZxnPedalActions::pressAfterNextLoadOrSelection (int cell)
{
    const juce::ScopedLock sl (lock);
    pressAfterLoadOrSelection = cell;
}

bool ZxnPedalActions::isPressAfterLoadOrSelectionArmed() const
{
    const juce::ScopedLock sl (lock);
    return pressAfterLoadOrSelection >= 0;
}

void ZxnPedalActions::reportCell (int cell)
{
    const juce::ScopedLock pl (pedal->getLock());
    if (! juce::isPositiveAndBelow (cell, layout.patchCount))
        return;

    const auto within = cell % layout.bankGroupSize;
    // The bank selects must precede the program change, which the receiver reads within the bank
    // last chosen.
    reply ({ 0xB0, 0x00, (uint8_t)(cell / layout.bankGroupSize) });
    reply ({ 0xB0, 0x20, (uint8_t)(within / layout.patchesPerBank) });
    reply ({ 0xC0, (uint8_t)(within % layout.patchesPerBank) });
}

void ZxnPedalActions::turnKnobBeforeNextSelectionOf (int cell, int unit, int parameter, int value)
{
    const juce::ScopedLock sl (lock);
    knobBeforeSelectionOf = cell;
    knobUnit = unit;
    knobParameter = parameter;
    knobValue = value;
}

bool ZxnPedalActions::isKnobBeforeSelectionArmed() const
{
    const juce::ScopedLock sl (lock);
    return knobBeforeSelectionOf >= 0;
}

void ZxnPedalActions::turnKnob (int unit, int parameter, int value)
{
    const juce::ScopedLock pl (pedal->getLock());
    // The edit buffer changes before the notice goes out, so a dump requested in response already
    // holds the new value.
    applyToEditBuffer (unit, parameter, value);
    reply (parameterMessage (0x00, unit, parameter, value));
}

void ZxnPedalActions::rename (const std::string& name)
{
    const juce::ScopedLock pl (pedal->getLock());
    ZxnPatchImage patch;
    if (! patch.decode (bytesOf (pedal->getEditBuffer())))
        return;

    // Names are compared byte by byte over at most 10 bytes. Going from "Empty" to "Echo" sends c,
    // h and o for indexes 1 to 3, then 0 at index 4 to drop the y.
    const auto old = patch.name.substr (0, 10);
    const auto wanted = name.substr (0, 10);
    for (size_t i = 0; i < wanted.size(); ++i)
        if (i >= old.size() || old[i] != wanted[i])
            turnKnob (9, (int)i, (uint8_t)wanted[i]);

    if (wanted.size() < old.size())
        turnKnob (9, (int)wanted.size(), 0);
}

void ZxnPedalActions::changeTempo (int bpm)
{
    // The tempo is the pedal's and not the patch's, so the edit buffer isn't touched. Keep this
    // order of locks, the pedal's outside and the member lock inside, wherever both are needed.
    const juce::ScopedLock pl (pedal->getLock());
    {
        const juce::ScopedLock sl (lock);
        tempo = bpm;
    }
    reply (parameterMessage (0x00, 0x0A, 2, bpm));
}

void ZxnPedalActions::switchTuner (bool on)
{
    const juce::ScopedLock pl (pedal->getLock());
    pedal->setTunerOn (on);
    reply ({ 0xF0, 0x52, 0x00, family, 0x64, (uint8_t)(on ? 0x0B : 0x0C), 0xF7 });
}

void ZxnPedalActions::tunerReading (int note, int meter)
{
    const juce::ScopedLock pl (pedal->getLock());
    reply ({ 0xB0, 98, (uint8_t)(note & 0x7F) });
    reply ({ 0xB0, 99, (uint8_t)(meter & 0x7F) });
}

void ZxnPedalActions::storeEditBuffer()
{
    const juce::ScopedLock pl (pedal->getLock());
    const auto cell = pedal->getCurrentCell();
    // One copy of the image serves both the cell and the message, so the program is sent exactly
    // what was stored.
    const auto image = pedal->getEditBuffer();
    pedal->setCellImage (cell, image);
    reply (patchMessageOf (cell, bytesOf (image)));
}

void ZxnPedalActions::sendEditBuffer()
{
    const juce::ScopedLock pl (pedal->getLock());
    reply (editBufferDump());
}

void ZxnPedalActions::send (const std::vector<uint8_t>& bytes)
{
    const juce::ScopedLock pl (pedal->getLock());
    reply (bytes);
}

//==============================================================================
void ZxnPedalActions::setEchoSelection (bool on)
{
    const juce::ScopedLock sl (lock);
    echoSelection = on;
}

void ZxnPedalActions::setAnswerEditBufferRequests (bool on)
{
    const juce::ScopedLock sl (lock);
    answerEditBufferRequests = on;
}

void ZxnPedalActions::setTempoAnswer (const std::vector<uint8_t>& bytes)
{
    const juce::ScopedLock sl (lock);
    tempoAnswer = bytes;
}

void ZxnPedalActions::failStoreAt (int cell, int code)
{
    const juce::ScopedLock sl (lock);
    failingCell = cell;
    failingCode = code;
}

int ZxnPedalActions::getTempo() const
{
    const juce::ScopedLock sl (lock);
    return tempo;
}

std::vector<std::vector<uint8_t>> ZxnPedalActions::getParameterWrites() const
{
    const juce::ScopedLock sl (lock);
    return parameterWrites;
}

std::vector<int> ZxnPedalActions::getSelections() const
{
    // The list is returned as a copy made under the lock, so a caller can go through it while
    // further selections arrive. Impossible selections appear in it as -1.
    const juce::ScopedLock sl (lock);
    return selections;
}

//==============================================================================
std::unique_ptr<kz::emu::PedalEmulator> makeZxnLivePedal (VirtualMidiPortSystem& ports, const ZxnModel& model,
                                                          const juce::File& catalogue,
                                                          std::shared_ptr<DeviceClock> clock,
                                                          ZxnPedalActions** actionsOut, ZxnProtocol** protocolOut,
                                                          const juce::String& portName)
{
    // The model needs a record here: the assertion acts in debug builds only, and the row is
    // dereferenced below.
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
    pedal->setCurrentCell (0);

    auto actions = std::make_unique<ZxnPedalActions> (layout);
    auto protocol = std::make_unique<ZxnProtocol> (layout);
    // The plain pointers are taken before the move empties the unique_ptrs. They don't own the
    // parts, so a caller must not delete them.
    if (actionsOut != nullptr)
        *actionsOut = actions.get();
    if (protocolOut != nullptr)
        *protocolOut = protocol.get();

    // The actions go in first so that they see each message before the patch memory does; refusing
    // a store and answering a selection depend on it.
    pedal->addProtocol (std::move (actions));
    pedal->addProtocol (std::move (protocol));
    return pedal;
}
} // namespace kz::emulator
