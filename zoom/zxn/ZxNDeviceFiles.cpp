/*
 * Finds, reads, writes and deletes files on the pedal through MIDI requests and answers. Builders
 * put together the request bodies, sendAndWait carries them, and a reply is checked for frame and
 * command before a field is taken from it. A read runs find, find close, open, rounds of data and
 * close; a write first saves and deletes the old file, then writes the new one and checks its
 * size. Each step relies on the one before, so a sequence holds the request lock throughout. Text
 * results are empty on success.
 */
#include "zoom/zxn/ZxNDevice.h"

#include "zoom/zxn/ZxNUtils.h"

const char* const ZxNDevice::effectListFileName = "FLST_SEQ.ZT2";

namespace
{
using Bytes = std::vector<juce::uint8>;

constexpr juce::uint8 fileCommand = 0x60;
constexpr juce::uint8 operationAnswer = 0x04;
// A reply starting 60 03 carries a bare status. It is the expected answer to a close or delete,
// and a refusal where 60 04 was awaited.
constexpr juce::uint8 statusAnswer = 0x03;

constexpr juce::uint8 subFlush = 0x09;
constexpr juce::uint8 subOpen = 0x20;
constexpr juce::uint8 subClose = 0x21;
constexpr juce::uint8 subRead = 0x22;
constexpr juce::uint8 subWrite = 0x23;
constexpr juce::uint8 subDelete = 0x24;
constexpr juce::uint8 subFind = 0x25;
constexpr juce::uint8 subFindClose = 0x27;

// Answer sizes that hold every field read from them, the closing F7 included.
constexpr int statusAnswerSize = 12; // status at 6-10
constexpr int handleAnswerSize = 17; // handle or byte count at 11-15
constexpr int findAnswerSize = 36;   // found name at 15-27, size at 30-34
constexpr int readDataOverhead = 17; // 11 header bytes, CRC at L-6 .. L-2, F7
constexpr int endOfFileStatus = -8;

const char* const invalidStatusText = "Invalid File System response";
const char* const invalidReadText = "Invalid Read File response";

void append (Bytes& bytes, const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const juce::uint8*> (block.getData());
    bytes.insert (bytes.end(), p, p + block.getSize());
}

void appendNumber (Bytes& bytes, int value) { append (bytes, ZxNUtils::encode32Bit ((juce::int32)value)); }

// The 13-byte name field: the name's first characters, as many as fit whole, then zeros.
void appendName (Bytes& bytes, const juce::String& name)
{
    char field[ZxNDevice::fileNameFieldSize] = {};
    ZxNUtils::copyUtf8Prefix (name, field, (int)sizeof (field));
    bytes.insert (bytes.end(), field, field + sizeof (field));
}

juce::String withName (const char* text, const juce::String& name)
{
    return juce::String (text).replace ("_FN_", name);
}

/** The file-system answers the pedal may give a request: the operation's own answer, or a refusal. */
ZxNReplyPattern fileAnswer (juce::uint8 first, juce::uint8 second)
{
    // Without the second command a refusal would match nothing and the wait would run to its
    // time-out. Since both kinds end the wait, callers must test with hasHeader which one came.
    return ZxNReplyPattern ({ fileCommand, first, second }).orCommand ({ fileCommand, statusAnswer });
}

ZxNReplyPattern statusOnly() { return ZxNReplyPattern::command ({ fileCommand, statusAnswer }); }

bool hasHeader (const juce::MidiMessage& reply, int familyId, std::initializer_list<juce::uint8> command, int minSize)
{
    const auto* raw = reply.getRawData();
    const auto size = reply.getRawDataSize();
    // The size is tested first, as the later tests index into the bytes. A three-byte command
    // needs at least 4 + 3 + 1 = 8 bytes even when minSize is 0.
    if (size < juce::jmax (minSize, 4 + (int)command.size() + 1) || raw[0] != 0xF0 || raw[1] != 0x52 ||
        raw[2] != 0x00 || raw[3] != (juce::uint8)familyId || raw[size - 1] != 0xF7)
        return false;

    int i = 4;
    for (auto b : command)
        if (raw[i++] != b)
            return false;

    return true;
}

/** The status of a status answer; false when the reply is not one. */
bool readStatusAnswer (const juce::MidiMessage& reply, int familyId, int& status)
{
    if (! hasHeader (reply, familyId, { fileCommand, statusAnswer }, statusAnswerSize))
        return false;

    status = ZxNUtils::decode32Bit (reply.getRawData() + 6);
    return true;
}

/** The start of a file request's body; the device's command-frame helper puts the frame around it. */
Bytes bodyHead (juce::uint8 sub) { return { fileCommand, sub }; }

/** The status query, whose answer after a read request is that read's data. */
juce::MidiMessage statusQuery (const ZxNDevice& device) { return device.makeCommand ({ fileCommand, 0x05, 0x00 }); }

/** Sends the status query and gives the status number; an error when none could be read. */
juce::String exchangeStatus (ZxNDevice& device, int& status)
{
    juce::MidiMessage reply;
    const auto error = device.sendAndWait (statusQuery (device), reply, statusOnly());
    if (error.isNotEmpty())
        return error;

    // A non-zero status is no error here: readFileData has to see the number itself, because the
    // same status can mean an ordinary end of file or a failure.
    return readStatusAnswer (reply, device.getDeviceId(), status) ? juce::String() : invalidStatusText;
}

juce::MidiMessage nameRequest (const ZxNDevice& device, juce::uint8 sub, const juce::String& name)
{
    auto bytes = bodyHead (sub);
    if (sub == subFind)
        bytes.insert (bytes.end(), { 0x00, 0x00 });
    appendName (bytes, name);
    return device.makeCommand (bytes);
}

juce::MidiMessage handleRequest (const ZxNDevice& device, juce::uint8 sub, int handle)
{
    auto bytes = bodyHead (sub);
    appendNumber (bytes, handle);
    // A read asks for a full piece each time, also when less of the file is left, so the reader
    // trims what it keeps.
    if (sub == subRead)
        appendNumber (bytes, ZxNDevice::fileChunkSize);
    return device.makeCommand (bytes);
}

juce::MidiMessage writeRequest (const ZxNDevice& device, int handle, const juce::uint8* chunk, int length)
{
    auto bytes = bodyHead (subWrite);
    appendNumber (bytes, handle);
    appendNumber (bytes, length);
    // Length and CRC describe the bytes before packing. Packing is needed because data bytes
    // inside a SysEx frame must stay below 0x80.
    append (bytes, ZxNUtils::pack7Bit (chunk, length));
    appendNumber (bytes, (int)ZxNUtils::crc32 (chunk, (unsigned int)length));
    return device.makeCommand (bytes);
}
} // namespace

//==============================================================================
juce::String ZxNDevice::readFileSystemStatus (const juce::MidiMessage& request)
{
    const RequestScope requests (getRequestLock());

    juce::MidiMessage reply;
    const auto error = sendAndWait (request, reply, statusOnly());
    if (error.isNotEmpty())
        return error;

    int status = 0;
    if (! readStatusAnswer (reply, getDeviceId(), status))
        return invalidStatusText;

    return describeFileSystemStatus (status);
}

// Ends a find. It also runs after a refused find or open, where its result is dropped so that the
// first error is the one returned.
juce::String ZxNDevice::findClose()
{
    const RequestScope requests (getRequestLock());

    juce::MidiMessage reply;
    const auto error = sendAndWait (makeCommand (bodyHead (subFindClose)), reply, statusOnly());
    if (error.isNotEmpty())
        return error;

    // The status of a find close says nothing about the file.
    if (! hasHeader (reply, getDeviceId(), { fileCommand, statusAnswer }, 0))
        return "Unexpected response for Find Close request";

    return {};
}

juce::String ZxNDevice::findFile (const juce::String& name, int& size, juce::String& foundName)
{
    // Held until the find is closed, so that no other thread's file request comes between.
    // findClose takes the same lock again on this thread, so it has to be re-entrant.
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    juce::MidiMessage answer;
    auto error = sendAndWait (nameRequest (*this, subFind, name), answer, fileAnswer (operationAnswer, subFind));
    if (error.isNotEmpty())
        return error;

    if (! hasHeader (answer, getDeviceId(), { fileCommand, operationAnswer, subFind }, findAnswerSize))
    {
        findClose();
        return withName ("Unable to find the file _FN_", name);
    }

    error = queryFileSystemStatus();
    if (error.isNotEmpty())
        return error;

    // The outputs are set before the close, so they are filled even when the close returns an
    // error. Earlier errors leave them untouched.
    const auto* raw = answer.getRawData();
    size = ZxNUtils::decode32Bit (raw + 30);
    foundName = ZxNUtils::textFromBytes (raw + 15, fileNameFieldSize);

    return findClose();
}

// An error of any kind, a time-out included, counts as not there. size may be null, and is written
// only when the file was found.
bool ZxNDevice::fileExists (const juce::String& name, int* size)
{
    int foundSize = 0;
    juce::String foundName;
    if (findFile (name, foundSize, foundName).isNotEmpty())
        return false;

    if (size != nullptr)
        *size = foundSize;

    return true;
}

juce::String ZxNDevice::openFile (const juce::String& name, FileMode mode, int& handle)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    auto bytes = bodyHead (subOpen);
    bytes.push_back ((juce::uint8) (mode == fileForReading ? 0x02 : 0x01));
    bytes.insert (bytes.end(), 9, 0x00);
    appendName (bytes, name);

    juce::MidiMessage answer;
    auto error = sendAndWait (makeCommand (bytes), answer, fileAnswer (operationAnswer, subOpen));
    if (error.isNotEmpty())
        return error;

    if (! hasHeader (answer, getDeviceId(), { fileCommand, operationAnswer, subOpen }, handleAnswerSize))
    {
        findClose();
        return withName ("Unable to open the file _FN_", name);
    }

    error = queryFileSystemStatus();
    if (error.isNotEmpty())
        return error;

    // Set only once the status is good, so after an error the caller has no handle to close.
    handle = ZxNUtils::decode32Bit (answer.getRawData() + 11);
    return {};
}

juce::String ZxNDevice::closeFile (int handle)
{
    const RequestScope requests (getRequestLock());

    juce::MidiMessage reply;
    const auto error = sendAndWait (handleRequest (*this, subClose, handle), reply, statusOnly());
    if (error.isNotEmpty())
        return error;

    if (! hasHeader (reply, getDeviceId(), { fileCommand, statusAnswer }, 0))
        return "Unexpected response for File Close request";

    return {};
}

// Each full round takes three exchanges: the read request brings the byte count, a status query
// brings the data and a second one the status. An error in a later round leaves the pieces already
// appended in bytes, so callers must go by the returned text.
juce::String ZxNDevice::readFileData (int handle, int size, juce::MemoryBlock& bytes)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    bytes.reset();
    if (size < 1)
        return {};

    const auto family = getDeviceId();
    // Wider than int because the last piece can carry the sum past a size close to the int limit.
    juce::int64 total = 0;

    while (total < size)
    {
        juce::MidiMessage answer;
        auto error =
            sendAndWait (handleRequest (*this, subRead, handle), answer, fileAnswer (operationAnswer, subRead));
        if (error.isNotEmpty())
            return error;

        if (! hasHeader (answer, family, { fileCommand, operationAnswer, subRead }, handleAnswerSize))
            return invalidReadText;

        const auto count = ZxNUtils::decode32Bit (answer.getRawData() + 11);
        // The count is later cast to size_t, where a negative one would turn into a huge length.
        if (count < 0 || count > fileChunkSize)
            return invalidReadText;

        // The data comes as the answer to the status query's bytes.
        juce::MidiMessage data;
        error = sendAndWait (statusQuery (*this), data, fileAnswer (operationAnswer, subRead));
        if (error.isNotEmpty())
            return error;

        if (! hasHeader (data, family, { fileCommand, operationAnswer, subRead }, readDataOverhead))
            return invalidReadText;

        const auto* raw = data.getRawData();
        const auto length = data.getRawDataSize();
        // An answer of 100 bytes has 100 - 17 = 83 packed bytes at 11 to 93, the CRC at 94 to 98
        // and F7 at 99.
        const auto unpacked = ZxNUtils::unpack7Bit (raw + 11, length - readDataOverhead);
        const auto* piece = static_cast<const juce::uint8*> (unpacked.getData());
        const auto crc = (juce::uint32)ZxNUtils::decode32Bit (raw + length - 6);

        if (ZxNUtils::crc32 (piece, (unsigned int)unpacked.getSize()) != crc)
            return "Invalid Read File CRC";

        int status = 0;
        // Nothing of the piece is kept until this status is in: a piece with a good CRC can still
        // be one the pedal reports as failed.
        error = exchangeStatus (*this, status);
        if (error.isNotEmpty())
            return error;

        // A piece of no bytes is the end of the file, whatever its declared size; the pedal may call it so.
        if (count == 0)
            return status == 0 || status == endOfFileStatus ? juce::String() : describeFileSystemStatus (status);

        if (status != 0)
            return describeFileSystemStatus (status);

        // The count came in the earlier answer, so the data may disagree with it. Fewer bytes than
        // announced would make the append read past the end; extra ones are ignored.
        if ((size_t)count > unpacked.getSize())
            return invalidReadText;

        // Pieces may run past the declared size. With pieces of 512 and a size of 700, the second
        // piece keeps min(512, 700 - 512) = 188 bytes.
        const auto keep = (int)juce::jmin ((juce::int64)count, (juce::int64)size - total);
        bytes.append (piece, (size_t)keep);
        // Adds the full count, not keep, so total reaches 1024 in that example and the loop ends.
        // The count is above zero here, so each round makes progress.
        total += count;
    }

    return {};
}

namespace
{
/** Opens a file found with the given size, reads it whole and closes it. */
juce::String readOpenedFile (ZxNDevice& device, const juce::String& name, int size, bool wholeFile,
                             juce::MemoryBlock& bytes)
{
    int handle = 0;
    auto error = device.openFile (name, ZxNDevice::fileForReading, handle);
    if (error.isNotEmpty())
        return error;

    error = device.readFileData (handle, size, bytes);
    if (error.isNotEmpty())
    {
        device.closeFile (handle);
        return error;
    }

    error = device.closeFile (handle);
    // readFileData ends without error when the data stops early, so this is where a short file
    // shows: 512 bytes of a declared 700 fail when wholeFile is set. A negative size counts as 0,
    // which matches the empty result it gives.
    if (error.isEmpty() && wholeFile && bytes.getSize() != (size_t)juce::jmax (0, size))
        return invalidReadText;

    return error;
}
} // namespace

juce::String ZxNDevice::readFile (const juce::String& name, juce::MemoryBlock& bytes)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    bytes.reset();
    int size = 0;
    juce::String foundName;
    const auto error = findFile (name, size, foundName);
    if (error.isNotEmpty())
        return error;

    return readOpenedFile (*this, foundName, size, true, bytes);
}

juce::String ZxNDevice::readEffectListFile (juce::MemoryBlock& bytes)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    bytes.reset();
    int size = 0;
    juce::String foundName;
    const auto error = findFile (effectListFileName, size, foundName);
    if (error.isNotEmpty())
        return error;

    // With wholeFile false, a list shorter than its declared size is accepted.
    return readOpenedFile (*this, foundName, size, false, bytes);
}

juce::String ZxNDevice::deleteFile (const juce::String& name)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    // A missing file is a success, so clean-up code can call this without knowing whether anything
    // was created.
    if (! fileExists (name))
        return {};

    return readFileSystemStatus (nameRequest (*this, subDelete, name));
}

juce::String ZxNDevice::flushFileList()
{
    const RequestScope requests (getRequestLock());

    juce::MidiMessage reply;
    const auto error =
        sendAndWait (makeCommand ({ fileCommand, subFlush }), reply,
                     ZxNReplyPattern::command ({ fileCommand, 0x05 }).orCommand ({ fileCommand, statusAnswer }));
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    // The refusal 60 03 ends the wait early but fails here, as only 60 05 counts as success. The
    // shortest accepted frame has 7 bytes: F0 52 00, id, 60 05, F7.
    if (reply.getRawDataSize() < 7 || raw[1] != 0x52 || raw[2] != 0x00 || raw[3] != (juce::uint8)getDeviceId() ||
        raw[4] != fileCommand || raw[5] != 0x05)
        return "Unexpected response for File List Flush request";

    return {};
}

namespace
{
/** Writes a file that is not on the pedal: opened, written piece by piece, closed, and its size checked.
    A file that is not complete is deleted again. */
juce::String writeNewFile (ZxNDevice& device, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto failed = withName ("Unable to write a data to the file _FN_", name);

    int handle = 0;
    auto error = device.openFile (name, ZxNDevice::fileForWriting, handle);
    if (error.isNotEmpty())
        return error;

    // Defined after the open because it copies the handle. It closes before it deletes and drops
    // both results, so the caller gets the first failure.
    const auto abandon = [&device, &name, handle] (const juce::String& reason)
    {
        device.closeFile (handle);
        device.deleteFile (name);
        return reason;
    };

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto total = (int)bytes.getSize();

    for (int offset = 0; offset < total; offset += ZxNDevice::fileChunkSize)
    {
        const auto length = juce::jmin (ZxNDevice::fileChunkSize, total - offset);

        juce::MidiMessage answer;
        error = device.sendAndWait (writeRequest (device, handle, data + offset, length), answer,
                                    fileAnswer (operationAnswer, subWrite));
        if (error.isNotEmpty())
            return abandon (error);

        // The rest of the answer is not read; the size check at the end finds a file that came out
        // short.
        if (! hasHeader (answer, device.getDeviceId(), { fileCommand, operationAnswer, subWrite }, 0))
            return abandon (failed);

        error = device.queryFileSystemStatus();
        if (error.isNotEmpty())
            return abandon (error);
    }

    error = device.closeFile (handle);
    if (error.isNotEmpty())
    {
        device.deleteFile (name);
        return error;
    }

    // Success only for a file the pedal holds whole.
    int written = -1;
    if (! device.fileExists (name, &written) || written != total)
    {
        device.deleteFile (name);
        return failed;
    }

    return {};
}
} // namespace

juce::String ZxNDevice::writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
{
    // Tested before anything is sent, so an empty block cannot cost the pedal its existing file.
    if (bytes.isEmpty())
        return "Invalid file data";

    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    // The pedal cannot rename a file, so the old one is kept here until the new one is on the pedal whole.
    juce::MemoryBlock old;
    int oldSize = 0;
    const auto existed = fileExists (name, &oldSize);
    if (existed)
    {
        // The order matters: the old file must be read whole before the delete is sent. If the
        // read fails, the pedal's file has not been touched.
        auto error = readOpenedFile (*this, name, oldSize, true, old);
        if (error.isEmpty())
            error = readFileSystemStatus (nameRequest (*this, subDelete, name));
        if (error.isNotEmpty())
            return error;
    }

    const auto error = writeNewFile (*this, name, bytes);
    if (error.isEmpty() || ! existed)
        return error;

    // writeFile would refuse an old file of no bytes; writeNewFile takes one, writing no piece and
    // checking for a size of 0.
    const auto restoreError = writeNewFile (*this, name, old);
    // The first error is returned even when the old file is back, since the new one was not
    // stored. A second text is added only if it differs.
    return restoreError.isEmpty() || restoreError == error ? error : error + "\n" + restoreError;
}
