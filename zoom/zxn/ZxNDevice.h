#pragma once

#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/zxn/ZxNMemoryLoadDamper.h"
#include "zoom/zxn/ZxNPatchHost.h"
#include "zoom/zxn/ZxNReplyPattern.h"

#include <atomic>
#include <memory>
#include <vector>

class ZxNPatchData;

/** The device class of the ZxN family (G3n, G3Xn, G5n, B3n and the Four models).

    Requests are synchronous: a request is written at once and the calling thread blocks until the pedal's
    reply arrives or 5000 ms have passed. Each request names the reply it waits for (ZxNReplyPattern);
    whatever else the pedal sends meanwhile goes to the unsolicited handling on the MIDI input thread. One
    recursive request lock keeps the requests, and sequences of requests, of several threads apart.

    Patches travel as PTCF images addressed by bank group, bank and patch; each cell keeps its parsed
    ZxNPatchData beside the raw image of the cell store. A 250 ms link check sends an identity request after
    500 ms of silence and declares the pedal lost when that stays unanswered for 500 ms more.

    Every request returns an error text, empty on success. */
class ZxNDevice : public PlimHrdwDevice, public ZxNPatchHost
{
public:
    /** The family id of the frame. */
    static constexpr int zxnFamilyId = 0x6E;
    /** How long a request waits for its reply. */
    static constexpr int requestTimeoutMs = 5000;
    /** The link check's interval. */
    static constexpr int linkCheckMs = 250;
    /** Silence after which the link check probes, and how long the probe may stay unanswered. */
    static constexpr int probeSilenceMs = 500;
    /** The longest patch name. */
    static constexpr int maxNameLength = 10;

    /** Where a cell lies on the pedal. */
    struct PatchAddress
    {
        int bankGroup = 0;
        int bank = 0;
        int patch = 0;
    };

    /** A closed device with the family's start values (patch count 150, 3 per bank, 7 effect slots). */
    ZxNDevice (PlimDeviceManager* manager, const juce::String& name);
    /** Stops the link, the damper and the input, and releases the patch slots. */
    ~ZxNDevice() override;

    //==============================================================================
    /** Sends a request and returns the reply that matches the pattern; "Device response timeout" (and the
        device declared lost) when none arrives within 5000 ms. Any thread but the MIDI input thread. */
    juce::String sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply,
                              const ZxNReplyPattern& expected = ZxNReplyPattern::status());
    /** Decodes the 7-byte status reply F0 52 id 6E xx code F7. */
    juce::String checkDeviceStatus (const juce::MidiMessage& reply) const;
    /** The text of a status code: empty for 0, else "Device response error: " and the code's name. */
    static juce::String describeStatusCode (int code);
    /** The text of a file-system status: empty for 0, else "Device File System: " and its name. */
    static juce::String describeFileSystemStatus (int status);
    /** The link is gone: failure count raised, event 1 posted, link check stopped. */
    void handleDeviceLost();
    /** Holds the request lock for its lifetime: the requests of one sequence go out without another
        thread's requests between them. */
    using RequestScope = juce::ScopedLock;
    /** The lock RequestScope holds. */
    juce::CriticalSection& getRequestLock() noexcept { return requestLock; }

    //==============================================================================
    /** The effect-list information query (55, answered by 54). */
    juce::String requestZdlInfo();
    /** The patch information query (48, answered by 47): sets the effect slot count. */
    juce::String requestPatchInfo();
    /** The patch layout query (44, answered by 43): patch count, data size, bank-group size, patches per
        bank, each checked for a usable range. */
    juce::String requestAdvPatchInfo();
    /** The file-system information query (60 11, answered by 60 04 11) and its status exchange. */
    juce::String requestFileSystemInfo();
    /** The file-system status exchange (60 05 00, answered by 60 03). */
    juce::String queryFileSystemStatus();
    /** Reads the effect-module memory figures (60 29 and the status exchange). */
    juce::String requestMemoryUsage (juce::uint32& total, juce::uint32& available);
    /** Reads the memory figures (0 and 0 on failure), posts event 7 and sends a change message. */
    void refreshMemoryUsage();

    /** Edit mode on (50, then the tempo query) or off (51); skipped after a failure of the link or a read,
        or when the state is the one last sent. */
    juce::String sendEditModeCommand (bool on);
    /** Transfer mode on (edit mode off, 52) or off (53, edit mode on). */
    juce::String setPatchTransferMode (bool on);

    //==============================================================================
    /** Where a cell lies on the pedal; false while the layout is unknown or the cell is negative. */
    bool getPatchAddress (int cell, PatchAddress& address) const;
    /** The cell at an address; -1 while the layout is unknown. */
    int getCellAt (const PatchAddress& address) const;
    /** The 0x45 patch message of an image for an address. */
    juce::MidiMessage makePatchMessage (const PatchAddress& address, const PlimRawPresetData& data) const;
    /** Reads a patch (46, answered by 45). */
    juce::String readPatch (const PatchAddress& address, std::shared_ptr<PlimRawPresetData>& data);
    /** Writes a patch into the pedal's patch memory (45, answered by a status reply). */
    juce::String writePatch (const PatchAddress& address, const PlimRawPresetData& data);
    /** The image of a 0x45 message with its address; empty when its frame, length or CRC is wrong. */
    std::shared_ptr<PlimRawPresetData> parsePatchMessage (const juce::MidiMessage& message,
                                                          PatchAddress& address) const;
    /** Reads a cell and stores it; a failure raises the failure count. Releases the cell loader's wait. */
    juce::String requestPatchAt (int cell);
    /** Writes an image into a cell of the pedal. */
    juce::String storePatchAt (int cell, const std::shared_ptr<PlimRawPresetData>& data);
    /** Loads a cell's image into the pedal's edit buffer (28). */
    juce::String loadPatchToEditBuffer (int cell);
    /** The error of the last storeCurrentCell, empty when it stored the patch. */
    juce::String getLastStoreError() const;

    /** Puts a parsed patch into a cell (and its image into the cell store). */
    void setPatchDataAt (int cell, std::shared_ptr<ZxNPatchData> patch);
    /** A cell's parsed patch; none outside the cells or before it was read. Hold the device lock. */
    std::shared_ptr<ZxNPatchData> getPatchSlot (int cell) const;

    //==============================================================================
    /** The number of patches. */
    int getPatchCount() const noexcept { return patchCount.load(); }
    /** The bank-group size (0 until the layout query has been answered). */
    int getBankGroupSize() const noexcept { return bankGroupSize.load(); }
    /** Patches per bank. */
    int getPatchesPerBank() const noexcept { return patchesPerBank.load(); }
    /** The pedal's tempo in BPM as last reported. */
    int getTempo() const noexcept { return tempo.load(); }
    /** The memory total (all bits set until read) and the available memory. */
    juce::uint32 getMemoryTotal() const noexcept { return memoryTotal.load(); }
    juce::uint32 getMemoryAvailable() const noexcept { return memoryAvailable.load(); }
    /** True while transfer mode is on (as last sent). */
    bool isTransferMode() const noexcept { return transferMode.load(); }
    /** The number of open bulk-transfer brackets. */
    int getBracketCount() const;
    /** The edit-buffer load damper. */
    ZxNMemoryLoadDamper& getLoadDamper() noexcept { return loadDamper; }
    /** The number of failed requests and reads. */
    int getFailures() const noexcept { return getFailureCount(); }

    //==============================================================================
    /** One bit per model (0 here). */
    juce::int64 getModelMask() const override;
    /** The PTCF format number: 0 here, 1 for the "n" models, 2 for the Four models. */
    int getPatchGeneration() const override;
    /** Bit 0 for guitar models, bit 32 for bass models (0 here). */
    virtual juce::int64 getInstrumentFlags() const;

    //==============================================================================
    // ZxNPatchHost
    PlimEffectFactory* getPatchEffectFactory() override;
    int getPatchDataSize() const override;

    //==============================================================================
    // PlimDevice
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override;
    /** Re-selects the current patch on the pedal, remembers it as the last used cell, edit mode off, then
        the base close. */
    void close() override;
    /** Reads the memory figures, starts the damper and selects the last used cell. */
    void activate() override;
    /** Clears the pending change and sends a change message. */
    void onEditorAttached() override;
    void setEditMode (bool on) override;
    bool isEditMode() const override;
    juce::String getVendorName() const override;
    juce::String getNativePatchExtension() const override;
    int getNumCells() const override;
    int getCellsPerBank() const override;
    int getNumEffectSlots() const override;
    int getMaxPresetNameLength() const override;
    juce::String getPresetNameCharacters() const override;
    juce::String getPresetName (int cell) override;
    void setPresetName (int cell, const juce::String& name) override;
    juce::String getPresetDescription (int cell) override;
    void setPresetDescription (int cell, const juce::String& description) override;
    void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) override;
    const std::shared_ptr<PlimRawPresetData>& getCellData (int cell) const override;
    bool isCellLoaded (int cell) override;
    void getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect) override;
    bool setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect) override;
    bool hasEffectMemory() const override;
    double getMemoryUsage() const override;
    bool hasPresetVolume() const override;
    bool hasExpressionPedal() const override;
    bool isTunerSupported() const override;
    bool isRhythmSupported() const override;
    bool isTapTempoSupported() const override;
    bool isRhythmOn() const override;
    double getDspCapacity() const override;
    double getPresetDspLoad (int cell) override;
    /** Transfer mode on or off. */
    juce::String setControlMode (bool on) override;
    /** Opens (false) or closes (true) a bulk-transfer bracket: 56 at a count of 1, 57 at 0. */
    void markBulkTransfer (bool finished) override;
    /** Selects a cell on the pedal at once (bank group, bank, program change). */
    void selectCell (int cell, bool immediate) override;
    /** Nothing: the pedal reports cell changes itself. */
    void requestCurrentCellIndex (bool immediate) override;
    /** Loads the current cell (after storing data into it, when given) into the edit buffer: at once, or
        through the damper. */
    void loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data) override;
    /** Writes the current cell into the pedal; an error is kept (getLastStoreError) and shown. */
    void storeCurrentCell (bool immediate) override;

    //==============================================================================
    // PlimHrdwDevice
    /** 15 bytes F0 7E, any device byte, 06 02 52. */
    bool isIdentityResponse (const juce::MidiMessage& message) override;
    /** ZDL, Patch, AdvPatch and File System information, in this order; the first error ends them. */
    juce::String queryDeviceInfo() override;
    void sendEditMode (bool on, bool immediate) override;
    /** Reads the cell on the message thread inside a control-mode hold; a caller on another thread (the
        cell loader) waits until that read has ended, so the request time-out is the one bound per cell. */
    void handleCellDataRequest (int cell, bool immediate) override;
    /** Asks the pedal for its edit buffer (64 13). */
    void requestCurrentCellData (bool immediate) override;
    /** Nothing: replies are taken on the input thread. */
    void handleDeviceResponseAsync (const juce::MidiMessage& message, bool checkConnection) override;
    /** Stamps the receive time; once identified, a message answers the waiting request when it matches its
        pattern, else it goes to handleUnsolicitedMessage while no control-mode hold is active. */
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;
    /** The 250 ms link check. */
    void timerCallback() override;

    /** The pedal's own messages (patch chosen, knobs, dumps, tuner), on the MIDI input thread; nothing yet.
        Returns true when the message was taken. */
    virtual bool handleUnsolicitedMessage (const juce::MidiMessage& message);

    /** When the link check's identity probe went out (0: none pending). */
    juce::uint32 getProbeTime() const noexcept { return probeTime.load(); }

protected:
    /** The model's start values. */
    void setStartValues (int effectSlots, int patches, int perBank);
    /** The firmware text from which tuner, rhythm and tap tempo are offered; empty: never (the rhythm is
        always offered here). */
    virtual juce::String getFeatureFirmware() const;
    /** True when the firmware text compares at or above the model's feature firmware, character by
        character. */
    bool firmwareReaches (const juce::String& gate) const;

    /** The last used cell kept in the settings under the model id; 0 when absent. */
    virtual int readLastUsedCell();
    /** Keeps the last used cell in the settings and saves them. */
    virtual void writeLastUsedCell (int cell);

private:
    juce::MidiMessage makeCommand (std::initializer_list<juce::uint8> body) const;
    juce::String queryInfo (juce::uint8 request, juce::uint8 replyCommand, int minimumSize, int neededSize,
                            const char* failureText, juce::MidiMessage& reply);
    bool offerToWaitingRequest (const juce::MidiMessage& message);
    void sendPatchSelect (int cell);
    std::shared_ptr<ZxNPatchData> slotOf (int cell) const;
    void sizeSlots();

    juce::CriticalSection requestLock;
    juce::CriticalSection responseLock;
    juce::WaitableEvent responseEvent;
    juce::MidiMessage responseBuffer;
    ZxNReplyPattern waitingFor;
    bool requestWaiting = false;

    std::vector<std::shared_ptr<ZxNPatchData>> slots;
    ZxNMemoryLoadDamper loadDamper;

    std::atomic<juce::uint32> memoryTotal { 0xFFFFFFFFu };
    std::atomic<juce::uint32> memoryAvailable { 0 };
    std::atomic<int> effectSlotCount { 7 };
    std::atomic<int> patchCount { 150 };
    std::atomic<int> patchDataSize { 736 };
    std::atomic<int> bankGroupSize { 0 };
    std::atomic<int> patchesPerBank { 3 };
    mutable juce::CriticalSection bracketLock;
    int bracketCount = 0;
    std::atomic<bool> transferMode { false };
    std::atomic<bool> editModeOn { false };
    std::atomic<int> tempo { 0 };
    std::atomic<juce::uint32> probeTime { 0 };
    std::atomic<juce::uint32> tickDue { 0 };
    mutable juce::CriticalSection storeErrorLock;
    juce::String lastStoreError;

    JUCE_DECLARE_NON_COPYABLE (ZxNDevice)
};
