/*
 * Plays a classic pedal's side of the MIDI conversation, with PedalEmulator holding the cells, the
 * edit buffer and the current cell. Once attached has filled the empty cells, handleMessage
 * compares each message with the known requests in turn; it returns true for one it recognises,
 * even if it stays silent, and false otherwise. Tests arm store faults, late acknowledgements and
 * footswitch presses through the setters, and handleMessage uses them up as matching requests
 * arrive. The presses are guarded by pressLock, the other switches are atomics.
 */
#include "emulator/ClassicProtocol.h"

#include "emulator/ClassicFactoryPatches.h"

#include "emulator/PedalEmulator.h"
#include "emulator/classic/ClassicImagePacking.h"
#include "emulator/classic/ClassicPatchFormat.h"
#include "emulator/classic/ClassicPatchImage.h"

#include <utility>

namespace kz::emu
{
namespace
{
    juce::MemoryBlock toBlock (const juce::MidiMessage& message)
    {
        return { message.getRawData(), (size_t)message.getRawDataSize() };
    }
} // namespace

ClassicProtocol::ClassicProtocol()
    : ClassicProtocol (Options())
{
}

ClassicProtocol::ClassicProtocol (Options optionsToUse)
    : options (optionsToUse)
{
}

void ClassicProtocol::attached (PedalEmulator& pedal)
{
    const auto familyId = pedal.getSetup().familyId;
    std::unique_ptr<ClassicFactoryPatches> factory;
    if (options.factoryCatalogue != juce::File())
        factory =
            std::make_unique<ClassicFactoryPatches> (familyId, pedal.getSetup().firmware, options.factoryCatalogue);

    // Images set beforehand are kept. For an empty cell the factory catalogue comes first, then
    // familySizedImages, and the placeholder is the last choice.
    for (int cell = 0; cell < pedal.getNumCells(); ++cell)
        if (pedal.getCellImage (cell).isEmpty())
            pedal.setCellImage (cell, factory != nullptr ? factory->makeImage (cell)
                                      : options.familySizedImages
                                          ? makeFamilyImage (familyId, cell)
                                          : makePlaceholderImage (familyId, cell, options.placeholderDataSize));

    // Selecting the cell the pedal is already on makes the edit buffer take the image just filled
    // in.
    pedal.setCurrentCell (pedal.getCurrentCell());
}

bool ClassicProtocol::handleMessage (PedalEmulator& pedal, const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size == 2 && raw[0] == 0xC0)
    {
        pedal.setCurrentCell (raw[1]);
        if (options.echoProgramChange && raw[1] < pedal.getNumCells())
            pedal.reply (juce::MidiMessage::programChange (1, raw[1]));
        int pressed = -1;
        {
            const juce::ScopedLock sl (pressLock);
            // The exchange disarms the press as it is taken, so it happens once. A selection of
            // another cell leaves it armed.
            if (pressAfterSelection >= 0 && (pressAfterSelectionOf < 0 || pressAfterSelectionOf == raw[1]))
                pressed = std::exchange (pressAfterSelection, -1);
        }
        // Done after pressLock is released, so the pedal's own work for a press never runs under
        // that lock.
        if (pressed >= 0)
            pedal.pressCell (pressed);
        return true;
    }

    if (size == 3 && raw[0] == 0xB0 && raw[1] == 0x4A)
    {
        pedal.setTunerOn (raw[2] >= 0x40);
        return true;
    }

    if (size == 6 && pedal.isOwnCommand (message, 0x33))
    {
        // Answered before the armed press is looked at, so the answer names the cell from before
        // the press.
        pedal.reply (juce::MidiMessage::programChange (1, pedal.getCurrentCell()));
        int pressed = -1;
        {
            const juce::ScopedLock sl (pressLock);
            if (pressAfterQuestion >= 0 && (pressWhileOn < 0 || pressWhileOn == pedal.getCurrentCell()))
                pressed = std::exchange (pressAfterQuestion, -1);
        }
        if (pressed >= 0)
            pedal.pressCell (pressed);
        return true;
    }

    if (size == 6 && (pedal.isOwnCommand (message, 0x50) || pedal.isOwnCommand (message, 0x51)))
    {
        pedal.setEditMode (raw[4] == 0x50);
        return true;
    }

    if (size == 6 && pedal.isOwnCommand (message, 0x29))
    {
        const auto image = pedal.getEditBuffer();
        // An empty edit buffer gets no reply, yet the request counts as handled.
        if (! image.isEmpty())
            pedal.reply (juce::MidiMessage (image.getData(), (int)image.getSize()));
        return true;
    }

    if (size == 9 && pedal.isOwnCommand (message, 0x09) && raw[5] == 0 && raw[6] == 0)
    {
        const int cell = raw[7];
        if (cell < pedal.getNumCells() && ! pedal.isCellReplyDropped (cell))
            pedal.reply (makeCellDump (pedal.getSetup().familyId, cell, pedal.getCellImage (cell)));
        return true;
    }

    // No size is checked here, because the length of a patch depends on its family.
    if (pedal.isOwnCommand (message, 0x28))
    {
        // The first condition that holds ends the test: while ignoreEvery is on, failNext and
        // storesToFail stay armed, and a write failed by failNext doesn't use up the count. With
        // storesToFail at 2, two writes find 2 and 1 and fail, and the third finds 0 and is
        // served.
        if (ignoreEvery.load() || failNext.exchange (false) ||
            (storesToFail.load() > 0 && storesToFail.fetch_sub (1) > 0))
        {
            ++failedStores;
            return true;
        }

        pedal.setEditBuffer (toBlock (message));
        if (options.storeEditBufferWrites)
            pedal.setCellImage (pedal.getCurrentCell(), toBlock (message));
        // Returns before the countdown below, so writes that get no acknowledgement by option
        // don't advance it. Failed writes don't either.
        if (! options.acknowledgeWrites)
            return true;

        int extraMs = 0;
        // With a countdown of 1, the first write lowers it to 0 and is acknowledged at once. The
        // second finds 0, takes the delay and leaves -1, which disarms it.
        if (const int before = writesBeforeLateAck.load(); before >= 0)
        {
            writesBeforeLateAck = before - 1;
            if (before == 0)
                extraMs = lateAckMs.load();
        }

        const juce::uint8 ack[] = { 0xF0, 0x52, 0x00, (juce::uint8)pedal.getSetup().familyId, 0x00, 0x00, 0xF7 };
        // A negative delay drops the acknowledgement, although the write has been taken above.
        if (extraMs >= 0)
            pedal.reply (juce::MidiMessage (ack, (int)sizeof (ack)), extraMs);
        return true;
    }

    return false;
}

bool ClassicProtocol::turnKnob (PedalEmulator& pedal, int value)
{
    using Format = kz::emulator::ClassicPatchFormat;
    using Packing = kz::emulator::ClassicImagePacking;

    // Held across reading, changing and writing back the edit buffer, so that other holders of
    // this lock see the turn as one step.
    const juce::ScopedLock sl (pedal.getLock());
    const auto familyId = pedal.getSetup().familyId;
    const auto layout = Format::layoutOf (familyId);
    const auto buffer = pedal.getEditBuffer();
    const auto* bytes = static_cast<const juce::uint8*> (buffer.getData());
    auto unpacked = Packing::unpack ({ bytes, bytes + buffer.getSize() });
    if ((int)unpacked.size() != Format::unpackedSize (layout))
        return false;

    const bool oneOn = layout == Format::Layout::oneOn;
    const auto runs = oneOn ? Format::volumeRuns() : Format::fieldRuns (layout, Format::param1);
    auto newValue = juce::jlimit (0, 127, value);
    // The value must differ from the one held: 50 asked for on 50 becomes 51, but 127 on 127
    // becomes 126, as there is no room above.
    if (Format::readRuns (unpacked, runs) == newValue)
        newValue = newValue < 127 ? newValue + 1 : newValue - 1;
    Format::writeRuns (unpacked, runs, newValue);

    const auto image = Packing::pack (familyId, unpacked);
    pedal.setEditBuffer ({ image.data(), image.size() });
    pedal.reply ({ 0xF0, 0x52, 0x00, (juce::uint8)familyId, 0x31, (juce::uint8) (oneOn ? 0x0A : 0x00), 0x02,
                   (juce::uint8) (newValue & 0x7F), (juce::uint8) ((newValue >> 7) & 0x7F), 0xF7 });
    return true;
}

void ClassicProtocol::failNextStore() { failNext = true; }

void ClassicProtocol::failNextStores (int count) { storesToFail = count; }

void ClassicProtocol::setIgnoreEveryStore (bool on) { ignoreEvery = on; }

void ClassicProtocol::pressAfterNextQuestion (int cell, int whileOn)
{
    const juce::ScopedLock sl (pressLock);
    pressAfterQuestion = cell;
    pressWhileOn = whileOn;
}

bool ClassicProtocol::isPressAfterQuestionArmed() const
{
    const juce::ScopedLock sl (pressLock);
    return pressAfterQuestion >= 0;
}

void ClassicProtocol::pressAfterNextSelection (int cell, int selected)
{
    const juce::ScopedLock sl (pressLock);
    pressAfterSelection = cell;
    pressAfterSelectionOf = selected;
}

bool ClassicProtocol::isPressAfterSelectionArmed() const
{
    const juce::ScopedLock sl (pressLock);
    return pressAfterSelection >= 0;
}

void ClassicProtocol::delayAcknowledgement (int ms, int writesBefore)
{
    // The delay is stored before the countdown that arms it, so a write that finds the new
    // countdown also finds its delay. A negative writesBefore is raised to 0, since -1 would mean
    // unarmed.
    lateAckMs = ms;
    writesBeforeLateAck = juce::jmax (0, writesBefore);
}

int ClassicProtocol::getFailedStores() const { return failedStores.load(); }

juce::MemoryBlock ClassicProtocol::makeFamilyImage (int familyId, int cell)
{
    auto patch = kz::emulator::ClassicPatchImage::emptyPatch (familyId);
    patch.name = ("Patch " + juce::String (cell)).toStdString();
    const auto message = patch.encode (familyId);
    return { message.data(), message.size() };
}

juce::MemoryBlock ClassicProtocol::makePlaceholderImage (int familyId, int cell, int dataSize)
{
    juce::MemoryBlock image;
    const juce::uint8 head[] = { 0xF0, 0x52, 0x00, (juce::uint8)familyId, 0x28 };
    image.append (head, sizeof (head));
    for (int i = 0; i < dataSize; ++i)
    {
        // The mask keeps each byte below 0x80, so no data byte can look like the closing F7. Cell
        // 2 and index 3 give 14 + 9 + 1 = 24.
        const auto byte = (juce::uint8) ((cell * 7 + i * 3 + 1) & 0x7F);
        image.append (&byte, 1);
    }
    const juce::uint8 end = 0xF7;
    image.append (&end, 1);
    return image;
}

juce::MidiMessage ClassicProtocol::makeCellDump (int familyId, int cell, const juce::MemoryBlock& image)
{
    const auto* bytes = static_cast<const juce::uint8*> (image.getData());
    // The data is what lies between the edit-buffer header (5 bytes) and the closing F7.
    const size_t dataSize = image.getSize() >= 6 ? image.getSize() - 6 : 0;
    // A message under 6 bytes has no data: the dump then carries length 0 and a CRC of 0, and the
    // null pointer is never read.
    const auto* data = dataSize > 0 ? bytes + 5 : nullptr;

    // The last two bytes are the data length, low group first: 146 bytes give 0x12 and 0x01. Two
    // groups reach up to 16383.
    std::vector<juce::uint8> dump{ 0xF0,
                                   0x52,
                                   0x00,
                                   (juce::uint8)familyId,
                                   0x08,
                                   0x00,
                                   0x00,
                                   (juce::uint8) (cell & 0x7F),
                                   (juce::uint8) (dataSize & 0x7F),
                                   (juce::uint8) ((dataSize >> 7) & 0x7F) };
    if (data != nullptr)
        dump.insert (dump.end(), data, data + dataSize);

    auto crc = crc32 (data, dataSize);
    // Four groups carry 28 of the 32 bits, and the fifth holds the top 4.
    for (int i = 0; i < 5; ++i, crc >>= 7)
        dump.push_back ((juce::uint8) (crc & 0x7F));

    dump.push_back (0xF7);
    return juce::MidiMessage (dump.data(), (int)dump.size());
}

juce::uint32 ClassicProtocol::crc32 (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is 1 and 0 otherwise, so the polynomial is
        // mixed in only when a 1 is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace kz::emu
