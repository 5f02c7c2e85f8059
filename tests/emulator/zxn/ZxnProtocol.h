#pragma once

#include "emulator/EmulatorProtocol.h"
#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnFileStore.h"
#include "emulator/zxn/ZxnModel.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kz::emulator
{
/** The ZxN pedal's side of the link: device information, edit and transfer modes, bulk brackets, memory
    figures and the file-system status, patch reads, writes and edit-buffer loads on the pedal's cells (PTCF
    images addressed by bank group, bank and patch), patch selection by bank select and program change, and
    the edit-buffer dump. Written from the byte layouts with the emulator's own wire coding.

    The file commands (60 xx) go to the pedal's file store (ZxnFileStore).

    Faults: replies held back for a time on the pedal's clock (a worker sends them once it is due), a CRC
    spoiled in the patches it sends, status codes for chosen commands, replies replaced by given bytes,
    and messages of the pedal's own sent just before a reply. */
class ZxnProtocol : public kz::emu::EmulatorProtocol
{
public:
    /** What the pedal reports about itself. */
    struct Layout
    {
        int patchCount = 150;
        int patchDataSize = 736;
        int bankGroupSize = 256;
        int patchesPerBank = 3;
        int effectSlots = 7;
        int tempo = 120;
        uint32_t memoryTotal = 4000000;
        uint32_t memoryAvailable = 1000000;

        /** The layout of a model (the G5n: 200 patches, 4 per bank, 9 slots). */
        static Layout forModel (const ZxnModel& model);
    };

    /** A protocol with the layout. */
    explicit ZxnProtocol (Layout layout);
    /** Stops the worker that sends held-back replies. */
    ~ZxnProtocol() override;

    void attached (kz::emu::PedalEmulator& pedal) override;
    bool handleMessage (kz::emu::PedalEmulator& pedal, const juce::MidiMessage& message) override;

    //==============================================================================
    /** Holds every reply back by ms of the pedal's clock (0: at once). */
    void setReplyDelay (int ms);
    /** Forgets the replies held back and not yet sent (setReplyDelay (0) leaves them due). */
    void dropHeldReplies();
    /** Spoils the CRC of the patch messages the pedal sends (45 replies and 64 12 dumps). */
    void setCorruptCrc (bool corrupt);
    /** Answers the command (byte 4; for 60 and 64 the sub-command in byte 5 too, as 0x6029 or 0x640A) with
        the status code instead of success. Code 0 removes it. */
    void setStatusCode (int command, int code);
    /** The next patch write (45) stores nothing: it is answered with the status "Flash Write Error Defect"
        (3), or not answered at all when silent; the writes after it are served again. */
    void failNextStore (bool silent);
    /** While on, every patch write (45) stores nothing and is answered with "Flash Write Error Defect" (3), as
        a pedal whose memory has worn out does; off serves them again. */
    void setRefuseEveryStore (bool on);
    /** The number of patch writes that failNextStore and setRefuseEveryStore have failed so far. */
    int getFailedStores() const;
    /** The next edit-buffer load (28) does not reach the edit buffer: it is answered with the status
        "Communication Error" (9), or not answered at all when silent; the loads after it are served again. */
    void failNextLoad (bool silent);
    /** The number of edit-buffer loads that failNextLoad has failed so far. */
    int getFailedLoads() const;
    /** Replaces the next count replies to the command (keyed as for setStatusCode) by the bytes; no bytes
        drop those replies. */
    void replaceReplies (int command, const std::vector<uint8_t>& bytes, int count = 1);
    /** Sends the message of the pedal's own just before each reply to the command. */
    void setMessageBeforeReply (int command, const std::vector<uint8_t>& bytes);
    /** Holds back the reply to the read of one cell by ms of the pedal's clock (0 removes it). */
    void setReadDelay (int cell, int ms);
    /** Before each read reply, sends the patch of the next cell unasked, as a pedal whose player is busy
        does. */
    void setForeignPatchBeforeRead (bool on);
    /** Answers patch reads (46) only in transfer mode, as a strict pedal does: a read that comes while transfer
        mode is off goes unanswered (off by default: reads are answered in any mode). */
    void setReadsOnlyInTransferMode (bool on);
    /** The patch reads (46) received while transfer mode was off, answered or not. */
    int getReadsOutsideTransferMode() const;

    //==============================================================================
    /** True while edit mode is on. */
    bool isEditMode() const;
    /** True while transfer mode is on. */
    bool isTransferMode() const;
    /** The bracket commands received (56 and 57), in order. */
    std::vector<int> getBrackets() const;
    /** The image of the last edit-buffer load. */
    std::vector<uint8_t> getEditBuffer() const;
    /** The number of edit-buffer loads (28) received. */
    int getEditBufferLoads() const;

    /** The files in the pedal's memory, with their faults. Change them only while no request runs. */
    ZxnFileStore& getFiles() noexcept { return files; }

    /** The command key of a message, as setStatusCode takes it. */
    static int commandKey (const juce::MidiMessage& message);

private:
    struct Pending
    {
        juce::uint32 due;
        juce::MidiMessage message;
    };
    class Sender;

    void send (const std::vector<uint8_t>& bytes);
    void sendMessage (const juce::MidiMessage& message, int extraDelayMs = 0);
    void answer (const juce::MidiMessage& request, std::vector<uint8_t> bytes, int extraDelayMs = 0);
    void sendStatus (const juce::MidiMessage& request, int code = 0);
    std::vector<uint8_t> patchMessage (int cell, uint8_t command) const;
    int cellOf (int group, int bank, int patch) const;
    /** Sends the held-back replies that are due; true while some are still held back. */
    bool flushDue();

    kz::emu::PedalEmulator* pedal = nullptr;
    Layout layout;
    mutable juce::CriticalSection lock;
    int replyDelayMs = 0;
    bool corruptCrc = false;
    bool foreignPatchBeforeRead = false;
    bool readsOnlyInTransferMode = false;
    int readsOutsideTransferMode = 0;
    std::map<int, int> statusCodes;
    std::map<int, std::pair<std::vector<uint8_t>, int>> replacements;
    enum class NextStore
    {
        served,
        refused,
        unanswered
    };
    NextStore nextStore = NextStore::served;
    NextStore nextLoad = NextStore::served;
    int failedLoads = 0;
    bool refuseEveryStore = false;
    int failedStores = 0;
    std::map<int, std::vector<uint8_t>> beforeReply;
    std::map<int, int> readDelays;
    bool editMode = false;
    bool transferMode = false;
    std::vector<int> brackets;
    std::vector<uint8_t> editBuffer;
    int editBufferLoads = 0;
    int receivedBankGroup = 0;
    int receivedBank = 0;
    std::vector<Pending> pending;
    ZxnFileStore files;
    std::unique_ptr<Sender> sender;
};

/** An emulated ZxN pedal of a model: the registry's identity and newest firmware, the model's number of
    cells filled with factory patches of the shipped catalogue, and the ZxN protocol. protocol (when given)
    receives the protocol for fault injection. */
std::unique_ptr<kz::emu::PedalEmulator> makeZxnPedal (VirtualMidiPortSystem& ports, const ZxnModel& model,
                                                      const juce::File& catalogue,
                                                      std::shared_ptr<DeviceClock> clock = {},
                                                      ZxnProtocol** protocol = nullptr,
                                                      const juce::String& portName = {});
} // namespace kz::emulator
