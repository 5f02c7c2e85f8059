/*
 * Emulates a pedal's file system in memory and answers the requests that list, read, write and
 * delete its files. The store is first filled from a catalogue, or file by file, and then handle()
 * takes one request at a time and returns the reply, or nothing when the request gets none. An
 * operation leaves its result in lastStatus, which a following status query (0x05) fetches; a read
 * also parks its bytes, and the next query delivers those first. Tests can arm faults beforehand,
 * some of which fire once while others last until changed.
 */
#include "emulator/zxn/ZxnFileStore.h"

#include "emulator/zxn/ZxnWire.h"

namespace kz::emulator
{
namespace
{
    // A list record holds the file name at 0-12, the version at 13-16, the favourite and installed
    // bytes at 17 and 18, and the effect id at 19-22, lowest byte first. The remaining three bytes
    // stay zero.
    constexpr int recordSize = 26;
    constexpr int nameField = 13;
    constexpr int fileStatusNotFound = -6;
    constexpr int fileStatusInvalidParameter = -2;
    constexpr int fileStatusOutOfSpace = -4;
    constexpr int fileStatusEndOfFile = -8;
    constexpr int fileStatusCrc = -100;
    constexpr int pieceLimit = 512;

    // Gives the first six bytes of a reply; the caller appends the body and the closing F7.
    std::vector<uint8_t> head (uint8_t a, uint8_t b) { return { 0xF0, 0x52, 0x00, 0x6E, a, b }; }

    void add (std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
    {
        out.insert (out.end(), more.begin(), more.end());
    }

    std::string nameAt (const std::vector<uint8_t>& bytes, size_t at)
    {
        std::string name;
        // Three things end a name: a zero byte, the end of the buffer and the 13-byte width. A
        // name that fills the field therefore needs no terminator.
        for (size_t i = at; i < at + nameField && i < bytes.size() && bytes[i] != 0; ++i)
            name.push_back ((char)bytes[i]);
        return name;
    }

    std::vector<uint8_t> nameField13 (const std::string& name)
    {
        std::vector<uint8_t> field (nameField, 0);
        for (size_t i = 0; i < name.size() && i < (size_t)nameField; ++i)
            field[i] = (uint8_t)name[i];
        return field;
    }

    // Keeps the low 32 bits and reads them as two's complement, so a handle compares equal to the
    // int it was sent from.
    int32_t signedOf (uint64_t groups) { return (int32_t)(uint32_t)groups; }

    // A module's name for an effect the catalogue gives none: its name's letters and digits, at most eight.
    std::string moduleNameFor (const juce::String& effectName, int32_t id)
    {
        // "Z Clean" becomes "ZCLEAN.ZD2". Eight letters plus the extension make twelve, which fits
        // the 13-byte name field. A name without usable characters falls back to the id in hex, so
        // the stem is not empty.
        std::string stem;
        for (auto c : effectName.toUpperCase())
            if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 && stem.size() < 8)
                stem.push_back ((char)c);
        if (stem.empty())
            stem = juce::String::toHexString (id).toUpperCase().toStdString().substr (0, 8);
        return stem + ".ZD2";
    }
} // namespace

ZxnFileStore::ZxnFileStore (uint32_t total, uint32_t available)
    : memoryTotal (total),
      memoryAvailable (available)
{
}

//==============================================================================
std::vector<ZxnFileStore::ListCategory> ZxnFileStore::listForModel (const ZxnModel& model, const juce::File& catalogue)
{
    std::vector<ListCategory> categories;
    const auto root = juce::parseXML (catalogue);
    if (root == nullptr)
        return categories;

    for (auto* group : root->getChildWithTagNameIterator ("group"))
    {
        const auto groupId = group->getIntAttribute ("id");
        if (groupId == 0 || groupId == 20)
            continue;

        ListCategory category;
        category.id = (uint8_t)groupId;

        for (auto* element : group->getChildWithTagNameIterator ("effect"))
        {
            const auto ver = (uint32_t)element->getStringAttribute ("ver").getHexValue64();
            const auto id = (int32_t)element->getStringAttribute ("id").getHexValue64();
            // Each model has one hex digit in "ver", and a zero digit leaves the effect out. With
            // ver 120 (hex), digit 1 is 2 and the effect is listed, while digit 0 is 0 and it is
            // skipped.
            if (id == 0 || ((ver >> (4 * model.catalogueDigit)) & 0xF) == 0)
                continue;

            ListEntry entry;
            entry.effectId = id;
            entry.fileName = element->hasAttribute ("file_name")
                                 ? element->getStringAttribute ("file_name").toStdString()
                                 : moduleNameFor (element->getStringAttribute ("name"), id);
            entry.version = element->getStringAttribute ("file_ver", "1.00").toStdString();
            category.entries.push_back (entry);
        }

        // A category is added even when none of its effects suits the model, so the list can hold
        // a pair of marks with nothing between them.
        categories.push_back (category);
    }

    return categories;
}

std::vector<uint8_t> ZxnFileStore::writeList (const std::vector<ListCategory>& categories)
{
    std::vector<uint8_t> out;

    const auto mark = [&out] (const char* text, uint8_t id)
    {
        std::vector<uint8_t> record (recordSize, 0);
        record[0] = (uint8_t)text[0];
        record[1] = (uint8_t)text[1];
        record[2] = (uint8_t)text[2];
        record[4] = id;
        add (out, record);
    };

    for (const auto& category : categories)
    {
        mark (">>>", category.id);
        for (const auto& entry : category.entries)
        {
            std::vector<uint8_t> record (recordSize, 0);
            for (size_t i = 0; i < entry.fileName.size() && i < 13; ++i)
                record[i] = (uint8_t)entry.fileName[i];
            for (size_t i = 0; i < entry.version.size() && i < 4; ++i)
                record[13 + i] = (uint8_t)entry.version[i];
            record[17] = entry.favourite;
            record[18] = entry.installed;
            const auto id = (uint32_t)entry.effectId;
            for (int i = 0; i < 4; ++i)
                record[(size_t)(19 + i)] = (uint8_t)(id >> (8 * i));
            add (out, record);
        }
        mark ("<<<", category.id);
    }

    // Shorter lists are padded with zeros to the fixed size, and longer ones are not cut. The
    // padding also ends readList(), because a zero record does not begin with ">>>".
    if (out.size() < (size_t)effectListSize)
        out.resize ((size_t)effectListSize, 0);
    return out;
}

std::vector<ZxnFileStore::ListCategory> ZxnFileStore::readList (const std::vector<uint8_t>& bytes)
{
    std::vector<ListCategory> categories;
    size_t at = 0;

    const auto is = [&bytes] (size_t pos, const char* text) {
        return bytes[pos] == (uint8_t)text[0] && bytes[pos + 1] == (uint8_t)text[1] &&
               bytes[pos + 2] == (uint8_t)text[2];
    };

    // Requiring a whole record before looking at it keeps the index reads below inside the buffer.
    // A partial record at the end is ignored.
    while (at + recordSize <= bytes.size() && is (at, ">>>"))
    {
        ListCategory category;
        category.id = bytes[at + 4];
        at += recordSize;

        // If the closing mark is absent, the category runs on to the last whole record, and the
        // entries read so far are kept.
        while (at + recordSize <= bytes.size())
        {
            const auto pos = at;
            at += recordSize;
            if (is (pos, "<<<"))
                break;

            ListEntry entry;
            entry.fileName = nameAt (bytes, pos);
            for (size_t i = pos + 13; i < pos + 17 && bytes[i] != 0; ++i)
                entry.version.push_back ((char)bytes[i]);
            entry.favourite = bytes[pos + 17];
            entry.installed = bytes[pos + 18];
            uint32_t id = 0;
            for (int i = 0; i < 4; ++i)
                id |= (uint32_t)bytes[pos + 19 + (size_t)i] << (8 * i);
            entry.effectId = (int32_t)id;
            category.entries.push_back (entry);
        }

        categories.push_back (category);
    }

    return categories;
}

std::vector<uint8_t> ZxnFileStore::moduleBytes (const std::string& fileName, const std::string& version)
{
    // Opaque to the program: a tag, the name and version, and a pattern whose length depends on the name.
    std::vector<uint8_t> out{ 'K', 'Z', 'M', 'O', 'D', 0 };
    out.insert (out.end(), fileName.begin(), fileName.end());
    out.push_back (0);
    out.insert (out.end(), version.begin(), version.end());
    out.push_back (0);

    // The name is hashed with FNV-1a, which makes the content repeatable: the same name and
    // version give the same bytes on each run. The length is 200 to 1099 bytes, except that a tag,
    // name and version longer than that are kept whole.
    uint32_t seed = 2166136261u;
    for (auto c : fileName)
        seed = (seed ^ (uint8_t)c) * 16777619u;

    const auto length = 200 + seed % 900;
    while (out.size() < length)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // cycles.
        out.push_back ((uint8_t)(seed >> 24));
    }
    return out;
}

void ZxnFileStore::fillForModel (const ZxnModel& model, const juce::File& catalogue)
{
    const auto categories = listForModel (model, catalogue);
    putFile (effectListName, writeList (categories));

    // Only entries marked as installed get a file; the others appear in the list alone.
    for (const auto& category : categories)
        for (const auto& entry : category.entries)
            if (entry.installed != 0)
                putFile (entry.fileName, moduleBytes (entry.fileName, entry.version));
}

//==============================================================================
void ZxnFileStore::putFile (const std::string& name, const std::vector<uint8_t>& bytes) { files[name] = bytes; }

bool ZxnFileStore::hasFile (const std::string& name) const { return files.count (name) != 0; }

std::vector<uint8_t> ZxnFileStore::getFile (const std::string& name) const
{
    const auto found = files.find (name);
    return found != files.end() ? found->second : std::vector<uint8_t>();
}

void ZxnFileStore::removeFile (const std::string& name) { files.erase (name); }

std::vector<std::string> ZxnFileStore::getFileNames() const
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back (file.first);
    return names;
}

void ZxnFileStore::setOperationStatus (int subCommand, int status)
{
    // A status set here stays in force for every later request with that sub-command until it is
    // set back to 0.
    if (status == 0)
        operationStatus.erase (subCommand);
    else
        operationStatus[subCommand] = status;
}

// Reads are counted per open handle, starting at 1, so 0 matches no read. The setting is not
// cleared after use and applies again to the next handle.
void ZxnFileStore::setCorruptReadAt (int n) { corruptReadAt = n; }

void ZxnFileStore::setLoseWrittenPieceAt (int n) { loseWrittenPieceAt = n; }

void ZxnFileStore::setZeroByteReadAt (int n) { zeroByteReadAt = n; }

void ZxnFileStore::setFailWriteAfter (int pieces, int status)
{
    // Counts pieces already stored through the handle: with 2, the third piece is refused. A
    // negative number turns the fault off, which is also what happens once it has fired.
    failWriteAfter = pieces;
    failWriteStatus = status;
}

void ZxnFileStore::setShortAnswer (int subCommand) { shortAnswer = subCommand; }

void ZxnFileStore::setFailWriteOf (const std::string& name, int status, int piece)
{
    failWriteName = name;
    failWriteNameStatus = status;
    // Pieces are numbered from 1, so a lower number is raised to the first piece.
    failWriteNamePiece = std::max (1, piece);
}

void ZxnFileStore::setFailDeleteOf (const std::string& name, int status)
{
    failDeleteName = name;
    failDeleteStatus = status;
}

void ZxnFileStore::setFlushStatus (int status) { flushStatus = status; }

void ZxnFileStore::setSilentAtWriteOf (const std::string& name, int piece)
{
    silentName = name;
    silentPiece = piece;
    fellSilent = false;
}

bool ZxnFileStore::takeSilence()
{
    // Reading the flag clears it, so one unanswered write is reported once.
    const auto was = silent;
    silent = false;
    return was;
}

int ZxnFileStore::getRequestCount (int subCommand) const
{
    const auto found = requestCounts.find (subCommand);
    return found != requestCounts.end() ? found->second : 0;
}

void ZxnFileStore::clearLog()
{
    requestCounts.clear();
    writtenPieces.clear();
}

//==============================================================================
std::vector<uint8_t> ZxnFileStore::operationAnswer (uint8_t sub, const std::vector<uint8_t>& fields) const
{
    auto out = head (0x60, 0x04);
    out.push_back (sub);
    // A short answer keeps its frame and sub-command but loses every field after them.
    if (shortAnswer != sub)
        add (out, fields);
    out.push_back (0xF7);
    return out;
}

std::vector<uint8_t> ZxnFileStore::statusAnswer (int status) const
{
    auto out = head (0x60, 0x03);
    // A negative status travels as its 32-bit two's complement pattern: -6 is sent as FFFFFFFA in
    // hex, split into five groups.
    add (out, ZxnWire::groups ((uint32_t)status, 5));
    out.push_back (0xF7);
    return out;
}

bool ZxnFileStore::takeStatusFault (uint8_t sub)
{
    const auto found = operationStatus.find (sub);
    if (found == operationStatus.end())
        return false;

    // Overwrites lastStatus, so callers must reset that to 0 before calling and not after. The
    // armed status is left in place and applies to the next request as well.
    lastStatus = found->second;
    return true;
}

std::vector<std::vector<uint8_t>> ZxnFileStore::handle (const std::vector<uint8_t>& request, int statusOverride)
{
    const auto size = request.size();
    // Shorter requests and other command groups are ignored and not counted. Past this point a
    // request is counted even if its case then rejects its length.
    if (size < 7 || request[4] != 0x60)
        return {};

    const uint8_t sub = request[5];
    ++requestCounts[sub];

    // Read data waits only for the status query that follows its read.
    if (sub != 0x05)
        dataPending = false;

    const auto zeros = [] (int n) { return std::vector<uint8_t> ((size_t)n, 0); };
    const auto number = [] (uint64_t value) { return ZxnWire::groups ((uint32_t)value, 5); };

    switch (sub)
    {
    case 0x05: // status query, or the data of the read before it
    {
        if (size != 8 || request[6] != 0x00)
            return {};

        // A read takes two queries to finish: the first 0x05 returns the parked bytes, and a
        // second one returns the status of that read. The data goes out even when the read failed,
        // as an answer with no bytes in it.
        if (dataPending)
        {
            dataPending = false;
            auto out = head (0x60, 0x04);
            out.push_back (0x22);
            if (shortAnswer != 0x05)
            {
                add (out, zeros (4));
                add (out, ZxnWire::pack (pendingData));
                auto crc = ZxnWire::crc (pendingData);
                // Only the checksum is altered and the data stays right, so the receiver sees a
                // mismatch without any change to the stored file.
                if (corruptPending)
                    crc ^= 0x10;
                add (out, number (crc));
            }
            out.push_back (0xF7);
            return { out };
        }

        return { statusAnswer (statusOverride != 0 ? statusOverride : lastStatus) };
    }

    case 0x09: // flush
    {
        // The flush status is returned directly and does not enter lastStatus, so a later query
        // still reports the operation before it.
        if (flushStatus != 0)
            return { statusAnswer (flushStatus) };

        auto out = head (0x60, 0x05);
        out.push_back (0x00);
        out.push_back (0xF7);
        return { out };
    }

    case 0x11: // file-system information
        lastStatus = 0;
        return { operationAnswer (0x11, zeros (8)) };

    case 0x29: // memory figures
    {
        lastStatus = 0;
        // An armed status does not hide the figures: they are sent either way, and only the
        // following status query shows the failure.
        takeStatusFault (0x29);
        auto fields = zeros (4);
        add (fields, number (memoryTotal));
        add (fields, number (memoryAvailable));
        return { operationAnswer (0x29, fields) };
    }

    case 0x25: // find
    {
        if (size != 22)
            return {};

        const auto name = nameAt (request, 8);
        std::string found;
        uint32_t fileSize = 0;
        lastStatus = 0;
        // When nothing is found or a fault is armed, the answer keeps its full length with an
        // empty name and size 0.
        if (! takeStatusFault (0x25))
        {
            const auto file = files.find (name);
            if (file == files.end())
                lastStatus = fileStatusNotFound;
            else
            {
                found = file->first;
                fileSize = (uint32_t)file->second.size();
            }
        }

        // Bytes 7-14, the found name at 15-27, bytes 28-29, the size at 30-34.
        auto fields = zeros (8);
        add (fields, nameField13 (found));
        add (fields, zeros (2));
        add (fields, number (fileSize));
        return { operationAnswer (0x25, fields) };
    }

    case 0x27: // find close
        lastStatus = 0;
        takeStatusFault (0x27);
        return { statusAnswer (lastStatus) };

    case 0x20: // open
    {
        if (size != 30)
            return {};

        const auto name = nameAt (request, 16);
        const bool writing = request[6] == 0x01;
        int handleNumber = 0;
        lastStatus = 0;

        if (! takeStatusFault (0x20))
        {
            // Existence is tested before the mode, so an unknown mode on a missing file reports
            // not found, and on an existing file an invalid parameter.
            if (! writing && files.count (name) == 0)
                lastStatus = fileStatusNotFound;
            else if (request[6] != 0x01 && request[6] != 0x02)
                lastStatus = fileStatusInvalidParameter;
            else
            {
                if (writing)
                {
                    // Opening for writing starts the file afresh.
                    auto& file = files[name];
                    // The space of the old content is given back before it is dropped, because the
                    // pieces written next are charged again in full.
                    memoryAvailable += (uint32_t)file.size();
                    file.clear();
                }
                handleNumber = nextHandle++;
                open[handleNumber] = { name, writing, 0, 0, 0, 0 };
            }
        }

        // Handle 0 in the answer tells the host that the open failed; the reason is in lastStatus.
        auto fields = zeros (4);
        add (fields, number ((uint32_t)handleNumber));
        return { operationAnswer (0x20, fields) };
    }

    case 0x21: // close
    {
        if (size != 12)
            return {};

        const auto handleNumber = signedOf (ZxnWire::fromGroups (&request[6], 5));
        lastStatus = 0;
        // With an armed status the erase is not evaluated, so the handle stays open and can be
        // closed later.
        if (! takeStatusFault (0x21) && open.erase (handleNumber) == 0)
            lastStatus = fileStatusInvalidParameter;
        return { statusAnswer (lastStatus) };
    }

    case 0x22: // read
    {
        if (size != 17)
            return {};

        const auto handleNumber = signedOf (ZxnWire::fromGroups (&request[6], 5));
        // A request for more than 512 bytes is cut to that limit without an error.
        const auto wanted = (size_t)juce::jlimit (0, pieceLimit, (int)ZxnWire::fromGroups (&request[11], 5));
        pendingData.clear();
        // Set before any check, so a refused read also makes the next query return a data answer,
        // then an empty one.
        dataPending = true;
        lastStatus = 0;

        corruptPending = false;
        const auto entry = open.find (handleNumber);
        const auto refused = takeStatusFault (0x22);

        if (! refused && (entry == open.end() || entry->second.writing))
            lastStatus = fileStatusInvalidParameter;

        if (! refused && lastStatus == 0)
        {
            auto& state = entry->second;
            const auto& file = files[state.name];
            ++state.reads;
            corruptPending = state.reads == corruptReadAt;

            // A file of 1100 bytes gives reads of 512, 512 and 76 bytes, and the fourth read
            // reports the end of the file. An empty file reports it at once.
            if (state.position >= file.size())
                lastStatus = fileStatusEndOfFile;
            else if (state.reads != zeroByteReadAt)
            {
                const auto n = std::min (wanted, file.size() - state.position);
                pendingData.assign (file.begin() + (long)state.position, file.begin() + (long)(state.position + n));
                state.position += n;
            }
        }

        auto fields = zeros (4);
        add (fields, number (pendingData.size()));
        return { operationAnswer (0x22, fields) };
    }

    case 0x23: // write a piece
    {
        // 22 is the size with no packed data: 16 bytes up to the data, five for the checksum and
        // the F7. Anything shorter would make the range for the packed bytes run backwards.
        if (size < 22)
            return {};

        const auto handleNumber = signedOf (ZxnWire::fromGroups (&request[6], 5));
        const auto length = (size_t)ZxnWire::fromGroups (&request[11], 5);
        const std::vector<uint8_t> packed (request.begin() + 16, request.end() - 6);
        auto piece = ZxnWire::unpack (packed);
        const auto crc = (uint32_t)ZxnWire::fromGroups (&request[size - 6], 5);
        lastStatus = 0;
        // The declared length is logged before any check, so refused, lost and unanswered pieces
        // appear in the log too.
        writtenPieces.push_back ((int)length);

        if (shortAnswer == 0x23)
        {
            // This fault works once: the piece is dropped and a plain status of 0 is sent in place
            // of the operation answer.
            shortAnswer = 0;
            return { statusAnswer (0) };
        }

        const auto entry = open.find (handleNumber);
        const auto refused = takeStatusFault (0x23);

        // An unknown handle must be ruled out first, since the conditions after it use the entry.
        // From here on, lastStatus 0 without a refusal means that the entry exists and is open for
        // writing.
        if (! refused &&
            (entry == open.end() || ! entry->second.writing || length > (size_t)pieceLimit || length > piece.size()))
            lastStatus = fileStatusInvalidParameter;

        if (! refused && lastStatus == 0 && ! silentName.empty() && entry->second.name == silentName &&
            entry->second.received + 1 == silentPiece)
        {
            // The piece is neither stored nor counted as received, and clearing the name disarms
            // the fault, so the same piece sent again is handled normally.
            silentName.clear();
            silent = true;
            fellSilent = true;
            return {};
        }

        if (! refused && lastStatus == 0 && ! failWriteName.empty() && entry->second.name == failWriteName &&
            entry->second.received + 1 >= failWriteNamePiece)
        {
            ++entry->second.received;
            lastStatus = failWriteNameStatus;
            failWriteName.clear();
            return { operationAnswer (0x23, {}) };
        }

        if (! refused && lastStatus == 0)
        {
            // Drops unpacked bytes beyond the declared length, because the checksum covers only
            // the declared ones.
            piece.resize (length);
            auto& state = entry->second;
            ++state.received;

            if (ZxnWire::crc (piece) != crc)
                lastStatus = fileStatusCrc;
            else if (failWriteAfter >= 0 && state.pieces >= failWriteAfter)
            {
                lastStatus = failWriteStatus;
                failWriteAfter = -1;
            }
            else if (length > memoryAvailable)
                lastStatus = fileStatusOutOfSpace;
            else if (state.received == loseWrittenPieceAt)
                loseWrittenPieceAt = 0;
            else
            {
                auto& file = files[state.name];
                file.insert (file.end(), piece.begin(), piece.end());
                // The subtraction cannot wrap below zero because a piece larger than the free
                // space was refused above.
                memoryAvailable -= (uint32_t)length;
                ++state.pieces;
            }
        }

        return { operationAnswer (0x23, {}) };
    }

    case 0x24: // delete
    {
        if (size != 20)
            return {};

        const auto name = nameAt (request, 6);
        lastStatus = 0;
        // The fault for a single name goes first and fires once; the file stays in the store, so a
        // repeated delete can succeed.
        if (! failDeleteName.empty() && name == failDeleteName)
        {
            failDeleteName.clear();
            lastStatus = failDeleteStatus;
        }
        else if (! takeStatusFault (0x24))
        {
            const auto file = files.find (name);
            if (file == files.end())
                lastStatus = fileStatusNotFound;
            else
            {
                memoryAvailable += (uint32_t)file->second.size();
                files.erase (file);
            }
        }
        return { statusAnswer (lastStatus) };
    }

    default:
        // An unknown sub-command gets no reply, though it was counted and has discarded any parked
        // read data.
        return {};
    }
}
} // namespace kz::emulator
