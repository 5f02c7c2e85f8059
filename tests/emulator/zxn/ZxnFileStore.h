#pragma once

#include "emulator/zxn/ZxnModel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kz::emulator
{
/** The files in an emulated ZxN pedal's memory and the pedal's side of the file commands (60 xx): find,
    open, read (the data fetched with the status query), write in pieces with their CRC, close, delete, flush,
    the status exchange, the file-system information and the memory figures. Free memory shrinks as files are
    written and grows as they are deleted.

    The effect list "FLST_SEQ.ZT2" is made from the shipped catalogue: one category per effect group (the empty
    effect's group and the rhythm and looper group left out), one entry per effect of the model, each marked
    installed with a small module file of the emulator's own.

    Faults: a status for an operation, a spoiled CRC in read data, a read that answers 0 bytes, writes refused
    after a number of pieces, a piece acknowledged but lost, answers cut short; for one named file a refused
    write or delete, a flush refused, and a pedal pulled out in the middle of writing a named file.

    Not thread-safe on its own: the protocol calls it with the pedal locked; tests call it between requests. */
class ZxnFileStore
{
public:
    /** One entry of an effect list as the emulator writes it. */
    struct ListEntry
    {
        std::string fileName;
        std::string version;
        uint8_t favourite = 0;
        uint8_t installed = 1;
        int32_t effectId = 0;
    };

    /** One category of an effect list. */
    struct ListCategory
    {
        uint8_t id = 0;
        std::vector<ListEntry> entries;
    };

    /** The effect list's file name. */
    static constexpr const char* effectListName = "FLST_SEQ.ZT2";
    /** The effect list's length. */
    static constexpr int effectListSize = 8502;

    /** An empty store with the memory figures. */
    ZxnFileStore (uint32_t memoryTotal, uint32_t memoryAvailable);

    //==============================================================================
    /** The model's effect list and one module file per installed entry, from a catalogue file. */
    void fillForModel (const ZxnModel& model, const juce::File& catalogue);
    /** The categories of the model's list made from a catalogue file. */
    static std::vector<ListCategory> listForModel (const ZxnModel& model, const juce::File& catalogue);
    /** The file image of a list: 26-byte records, then zeros up to 8502 bytes (longer lists are not cut). */
    static std::vector<uint8_t> writeList (const std::vector<ListCategory>& categories);
    /** The categories of a list file image, read by the emulator's own reading. */
    static std::vector<ListCategory> readList (const std::vector<uint8_t>& bytes);
    /** The module file the emulator holds for a module: a few hundred bytes of its own, named inside. */
    static std::vector<uint8_t> moduleBytes (const std::string& fileName, const std::string& version);

    //==============================================================================
    /** Puts a file into the memory as it is (free memory unchanged). */
    void putFile (const std::string& name, const std::vector<uint8_t>& bytes);
    /** True when the memory holds the file. */
    bool hasFile (const std::string& name) const;
    /** A file's bytes (empty when absent). */
    std::vector<uint8_t> getFile (const std::string& name) const;
    /** Takes a file out of the memory (free memory unchanged). */
    void removeFile (const std::string& name);
    /** The names of the files held. */
    std::vector<std::string> getFileNames() const;
    /** The memory figures. */
    uint32_t getMemoryTotal() const noexcept { return memoryTotal; }
    uint32_t getMemoryAvailable() const noexcept { return memoryAvailable; }
    /** Sets the free memory. */
    void setMemoryAvailable (uint32_t bytes) noexcept { memoryAvailable = bytes; }

    //==============================================================================
    /** Reports the status after the operation with the sub-command (0x20 open, 0x22 read, 0x23 write, 0x24
        delete, 0x25 find, 0x27 find close, 0x21 close, 0x29 memory) instead of success; 0 removes it. The
        operation does nothing else. */
    void setOperationStatus (int subCommand, int status);
    /** Spoils the CRC of the data of the n-th read request after an open (from 1); 0 switches it off. */
    void setCorruptReadAt (int n);
    /** Makes the n-th read request after an open (from 1) answer 0 bytes; 0 switches it off. */
    void setZeroByteReadAt (int n);
    /** Accepts n pieces written after an open, then refuses the next piece with the status, once (-1 switches
        it off). */
    void setFailWriteAfter (int pieces, int status);
    /** Acknowledges the n-th piece written after an open (from 1) without storing it, once; 0 switches it
        off. */
    void setLoseWrittenPieceAt (int n);
    /** Refuses the piece-th piece (from 1) written to the named file, and every later one of that write, with
        the status, once: the file keeps what came before. An empty name switches it off. */
    void setFailWriteOf (const std::string& name, int status, int piece = 1);
    /** Refuses the next delete of the named file with the status, once. An empty name switches it off. */
    void setFailDeleteOf (const std::string& name, int status);
    /** Answers the flush with the status instead of its own answer while the status is not 0. */
    void setFlushStatus (int status);
    /** Falls silent, as a pedal pulled out of its socket, when the piece-th piece (from 1) written to the
        named file arrives: that piece is not stored and nothing more is answered (the protocol mutes the
        pedal). */
    void setSilentAtWriteOf (const std::string& name, int piece);
    /** True once when the pedal has just fallen silent (for the protocol, which then mutes the pedal). */
    bool takeSilence();
    /** True after the pedal fell silent, until the fault is set again. */
    bool hasFallenSilent() const noexcept { return fellSilent; }
    /** Spoils the answer of the sub-command: cut to its command bytes (0x25 find, 0x20 open, 0x22 read, 0x05 the
        read data), or, for a written piece (0x23), whose answer carries nothing, a status answer in its place, once
       (the piece is not stored). 0 switches it off. */
    void setShortAnswer (int subCommand);

    //==============================================================================
    /** The number of requests received with the sub-command (0x05 counts status queries and data fetches). */
    int getRequestCount (int subCommand) const;
    /** The length of every piece written, in order. */
    const std::vector<int>& getWrittenPieces() const noexcept { return writtenPieces; }
    /** Forgets the request counts and the written pieces. */
    void clearLog();

    //==============================================================================
    /** The answers to a 60 xx request (none when it is not one the pedal knows). statusOverride, when not 0,
        replaces the status a status query reports. */
    std::vector<std::vector<uint8_t>> handle (const std::vector<uint8_t>& request, int statusOverride);

private:
    struct OpenFile
    {
        std::string name;
        bool writing = false;
        size_t position = 0;
        int reads = 0;
        int pieces = 0;
        int received = 0;
    };

    std::vector<uint8_t> operationAnswer (uint8_t sub, const std::vector<uint8_t>& fields) const;
    std::vector<uint8_t> statusAnswer (int status) const;
    bool takeStatusFault (uint8_t sub);

    std::map<std::string, std::vector<uint8_t>> files;
    uint32_t memoryTotal;
    uint32_t memoryAvailable;
    std::map<int, OpenFile> open;
    int nextHandle = 1;
    int lastStatus = 0;
    bool dataPending = false;
    bool corruptPending = false;
    std::vector<uint8_t> pendingData;

    std::map<int, int> operationStatus;
    int corruptReadAt = 0;
    int loseWrittenPieceAt = 0;
    int zeroByteReadAt = 0;
    int failWriteAfter = -1;
    int failWriteStatus = 0;
    int shortAnswer = 0;
    std::string failWriteName;
    int failWriteNameStatus = 0;
    int failWriteNamePiece = 1;
    std::string failDeleteName;
    int failDeleteStatus = 0;
    int flushStatus = 0;
    std::string silentName;
    int silentPiece = 0;
    bool silent = false;
    std::atomic<bool> fellSilent{ false };
    std::map<int, int> requestCounts;
    std::vector<int> writtenPieces;
};
} // namespace kz::emulator
