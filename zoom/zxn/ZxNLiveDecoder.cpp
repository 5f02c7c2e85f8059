/*
 * Sorts a MIDI message by exact size and leading bytes and pulls out its numbers. decode tries the
 * short channel messages first, then the system-exclusive frames, which isFrame recognises by
 * their command bytes. Dumps must also pass isDumpLengthValid, and what matches no earlier frame
 * goes to readParameterChange. patchBodyFromEditBufferDump stands apart from that path and
 * rebuilds an edit-buffer dump as the body of an addressed patch message.
 */
#include "zoom/zxn/ZxNLiveDecoder.h"

#include "zoom/zxn/ZxNUtils.h"

namespace
{
// A dump's CRC (5 bytes) and F7.
constexpr int trailerSize = 6;

// Each started group of seven data bytes costs one extra byte: 7 bytes pack to 8, and 8 bytes to 7
// + 1 + 2 = 10.
int packedLengthOf (int dataLength) noexcept { return dataLength + (dataLength + 6) / 7; }
} // namespace

bool ZxNLiveDecoder::isFrame (const juce::MidiMessage& m, std::initializer_list<juce::uint8> command, int familyId)
{
    const auto* raw = m.getRawData();
    const auto size = m.getRawDataSize();
    // The minimum is four leading bytes, the command and one closing byte, so a two-byte command
    // needs 7. Testing the size first keeps the reads below inside the message. Byte 2 is not
    // compared, and the closing F7 is left to the callers.
    if (size < 5 + (int)command.size() || raw[0] != 0xF0 || raw[1] != 0x52 || raw[3] != (juce::uint8)familyId)
        return false;

    int i = 4;
    for (auto b : command)
        if (raw[i++] != b)
            return false;
    return true;
}

bool ZxNLiveDecoder::isDumpLengthValid (const juce::MidiMessage& message, int headerSize, int maxPatchDataSize)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    if (size < headerSize + trailerSize || raw[size - 1] != 0xF7)
        return false;

    // The size field must agree with the packed data, and no patch is larger than the pedal's patch size.
    const auto declared = ZxNUtils::decode7BitNumber (raw + headerSize - 2, 2);
    // With a 9-byte header and a declared size of 8, the message must be 9 + 10 + 6 = 25 bytes
    // long.
    const auto packed = size - headerSize - trailerSize;
    return declared > 0 && declared <= maxPatchDataSize && packed == packedLengthOf (declared);
}

bool ZxNLiveDecoder::readParameterChange (const juce::MidiMessage& message, int familyId, ZxNLiveMessage& change)
{
    const auto* raw = message.getRawData();
    // Byte 6 is 01 in the pedal's answers to the program's own writes; those are not changes.
    if (message.getRawDataSize() != parameterMessageSize || ! isFrame (message, { 0x64, 0x03 }, familyId) ||
        raw[6] == 0x01 || raw[parameterMessageSize - 1] != 0xF7)
        return false;

    // Filled in only after the checks have passed, so on false the caller's change is untouched;
    // decode relies on this to return Kind::other.
    change.kind = ZxNLiveMessage::Kind::parameterChange;
    change.unit = raw[7] & 0x7F;
    change.parameter = raw[8] & 0x7F;
    // Low seven bits first: 48 01 (hex) gives 72 + 128 = 200.
    change.value = (raw[9] & 0x7F) + ((raw[10] & 0x7F) << 7);
    return true;
}

ZxNLiveMessage ZxNLiveDecoder::decode (const juce::MidiMessage& message, int familyId, int maxPatchDataSize)
{
    using Kind = ZxNLiveMessage::Kind;

    ZxNLiveMessage out;
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    // The mask accepts any channel. The tuner numbers are tested before the bank selects, which
    // compare the whole status byte; controller 0 or 32 on another channel is therefore a plain
    // controlChange.
    if (size == 3 && (raw[0] & 0xF0) == 0xB0)
    {
        out.value = raw[2];
        if (raw[1] == tunerNoteController)
            out.kind = Kind::tunerNote;
        else if (raw[1] == tunerMeterController)
            out.kind = Kind::tunerMeter;
        else if (raw[0] == 0xB0 && raw[1] == 0x00)
            out.kind = Kind::bankGroupSelect;
        else if (raw[0] == 0xB0 && raw[1] == 0x20)
            out.kind = Kind::bankSelect;
        else
            out.kind = Kind::controlChange;
        return out;
    }

    if (size == 2 && raw[0] == 0xC0)
    {
        out.kind = Kind::programChange;
        out.value = raw[1];
        return out;
    }

    if (size == 7 && isFrame (message, { 0x64, 0x0B }, familyId))
        out.kind = Kind::tunerOn;
    else if (size == 7 && isFrame (message, { 0x64, 0x0C }, familyId))
        out.kind = Kind::tunerOff;
    else if (isFrame (message, { 0x64, 0x12 }, familyId))
    {
        if (isDumpLengthValid (message, editBufferDumpHeaderSize, maxPatchDataSize))
            out.kind = Kind::editBufferDump;
    }
    else if (isFrame (message, { 0x45 }, familyId))
    {
        if (isDumpLengthValid (message, patchDumpHeaderSize, maxPatchDataSize))
            out.kind = Kind::patchDump;
    }
    else
        readParameterChange (message, familyId, out);

    return out;
}

std::vector<juce::uint8> ZxNLiveDecoder::patchBodyFromEditBufferDump (const juce::MidiMessage& dump, int bankGroup,
                                                                      int bank, int patch)
{
    std::vector<juce::uint8> body{ 0x45 };
    // The order must match the patch message's header. With two bytes each, the address ends at
    // body byte 7, where the size field follows.
    for (auto value : { bankGroup, bank, patch })
    {
        // Held in a local because p points into its data until the insert is done.
        const auto encoded = ZxNUtils::encode14Bit (value);
        const auto* p = static_cast<const juce::uint8*> (encoded.getData());
        body.insert (body.end(), p, p + encoded.getSize());
    }

    // The dump's bytes from the size on, without its closing F7.
    body.insert (body.end(), dump.getRawData() + editBufferDumpHeaderSize - 2,
                 dump.getRawData() + dump.getRawDataSize() - 1);
    return body;
}
