#pragma once

#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/zxn/ZxNLiveDecoder.h"
#include "zoom/zxn/ZxNMemoryLoadDamper.h"
#include "zoom/zxn/ZxNPatchHost.h"
#include "zoom/zxn/ZxNPopup.h"
#include "zoom/zxn/ZxNPopupController.h"
#include "zoom/zxn/ZxNReplyPattern.h"
#include "zoom/zxn/ZxNRequestChannel.h"

#include <atomic>
#include <deque>
#include <functional>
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

    Every request returns an error text, empty on success.

    The device is a façade over parts of its own: the request channel (ZxNRequestChannel) sends and waits
    for the named reply, the live decoder (ZxNLiveDecoder) reads what the pedal sends on its own, and the
    popup controller (ZxNPopupController) keeps the tuner, rhythm and tap-tempo popups. Every frame it
    sends is built by the command-frame helper makeCommand. */
class PlimModelRecord;
enum class PlimModel;

class ZxNDevice : public PlimHrdwDevice, public ZxNPatchHost
{
public:
    /** The family id of the frame. */
    static constexpr int zxnFamilyId = 0x6E;
    /** How long a request waits for its reply. */
    static constexpr int requestTimeoutMs = 5000;
    /** The link check's interval. */
    static constexpr int linkCheckMs = 250;
    /** Silence after which the link check probes, and how long the probe may stay unanswered (for a prompt
        pedal: a slow one is given more, waitForPedal). */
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
    /** A closed device of a model: its fixed facts and start values come from the model's registry row. */
    ZxNDevice (PlimDeviceManager* manager, const juce::String& name, PlimModel model);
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
    /** The command-frame helper: F0 52 00 6E, the body, F7. Every frame the device sends is built by it. */
    using PlimHrdwDevice::makeCommand;
    /** The link is gone: failure count raised, event 1 posted, link check stopped. */
    void handleDeviceLost();
    /** Holds the request lock for its lifetime: the requests of one sequence go out without another
        thread's requests between them. */
    using RequestScope = juce::ScopedLock;
    /** The lock RequestScope holds. */
    juce::CriticalSection& getRequestLock() noexcept { return channel.getLock(); }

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
    [[nodiscard]] juce::String requestMemoryUsage (juce::uint32& total, juce::uint32& available);
    /** Reads the memory figures, posts event 7 and sends a change message. After a failed read the
        usage is unknown (negative), not empty. */
    void refreshMemoryUsage();

    //==============================================================================
    // Files in the pedal's memory (effect modules and the effect list). Each operation is a sequence of
    // requests, each answered and then followed by the status exchange; a sequence holds the request lock so
    // that no other request comes between its steps.

    /** How openFile opens a file. */
    enum FileMode
    {
        fileForWriting = 0,
        fileForReading = 1
    };
    /** The largest piece of a file one read or write request carries. */
    static constexpr int fileChunkSize = 512;
    /** The length of the file-name field of the file requests. */
    static constexpr int fileNameFieldSize = 13;
    /** The name of the pedal's effect list file. */
    static const char* const effectListFileName;

    /** Sends a request answered by a file-system status (60 03) and returns the status's text. */
    juce::String readFileSystemStatus (const juce::MidiMessage& request);
    /** Looks a file up (60 25): its size and its name as the pedal spells it. Ends the search (60 27). */
    juce::String findFile (const juce::String& name, int& size, juce::String& foundName);
    /** Ends a search (60 27). */
    juce::String findClose();
    /** True when the pedal finds the file; its size goes to size when given. */
    bool fileExists (const juce::String& name, int* size = nullptr);
    /** Opens a file (60 20) and gives its handle. */
    juce::String openFile (const juce::String& name, FileMode mode, int& handle);
    /** Closes an open file (60 21). */
    juce::String closeFile (int handle);
    /** Reads up to size bytes of an open file in pieces of 512 (60 22, then the data fetched with 60 05 00,
        then the status). A piece of 0 bytes ends the file early; nothing beyond size is kept. A damaged piece
        leaves the pieces before it in bytes. */
    juce::String readFileData (int handle, int size, juce::MemoryBlock& bytes);
    /** Reads a whole file: found, opened, read to its size and closed. A file that ends before its size
        fails with "Invalid Read File response". */
    juce::String readFile (const juce::String& name, juce::MemoryBlock& bytes);
    /** Reads the effect list file as far as the pedal gives it. */
    juce::String readEffectListFile (juce::MemoryBlock& bytes);
    /** Writes a file in pieces of 512 bytes. The file system cannot rename, so a file of that name is read
        first and written back when the new one cannot be written whole; success means the pedal holds
        exactly the bytes given. No bytes: "Invalid file data", and nothing is sent. */
    juce::String writeFile (const juce::String& name, const juce::MemoryBlock& bytes);
    /** Deletes a file (60 24); a file the pedal does not find needs no request and succeeds. */
    juce::String deleteFile (const juce::String& name);
    /** Makes the pedal take the changed file list (60 09). */
    juce::String flushFileList();

    /** How long the question for the patch the pedal is on waits for the answer of a prompt pedal; a slow one is
        given more (waitForPedal). */
    static constexpr int currentCellWaitMs = 1000;
    /** Asks the pedal for the patch it is on (33): the cell named by the bank select and program change it
        answers with, or -1 when no answer comes within currentCellWaitMs (stretched to the pedal's pace). An answer
        that comes later still answers the question (until slowAnswerCapMs after it went): it is never taken for a
        patch chosen on the pedal. On giving up it asks for the pedal's identity: the pedal answers in order, so
        that reply coming first tells the pedal missed the question, which then closes, and a program change after
        it is the player's again. Any thread but the MIDI input thread. */
    int askCurrentCell();

    /** Edit mode on (50, then the tempo query) or off (51); skipped after a failure of the link or a read,
        or when the state is the one last sent. */
    [[nodiscard]] juce::String sendEditModeCommand (bool on);
    /** Transfer mode on (edit mode off, 52) or off (53, edit mode on). */
    [[nodiscard]] juce::String setPatchTransferMode (bool on);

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
    /** Loads a cell's image into the pedal's edit buffer (28). A load of the current patch that the pedal
        refuses, outside the program's own sequences, is told, and the pedal's edit buffer is read back into the
        program's copy. */
    juce::String loadPatchToEditBuffer (int cell);
    /** The error of the last store (storeCurrentCell, storePresetToCell), empty when it stored the patch. */
    juce::String getLastStoreError() const;
    /** The error of a request the pedal did not answer in time, or sent to a pedal already lost. */
    static constexpr const char* timeoutText = "Device response timeout";
    UnansweredStore getUnansweredStore() const override;
    /** The image a cell of the pedal's memory holds as far as the program knows, as last read from it or
        written into it; empty while nothing is known. */
    juce::MemoryBlock getKnownStoredImage (int cell) const;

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
    /** The registry row of the model; none for a device made without one. */
    const PlimModelRecord* getModelRecord() const noexcept { return modelRecord; }
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getModelNumber() const override;
    int getChainLength() const override;
    /** One bit per model (0 without a model). */
    juce::int64 getModelMask() const override;
    /** The PTCF format number: 1 for the "n" models, 2 for the Four models (0 without a model). */
    int getPatchGeneration() const override;
    /** Bit 0 for guitar models, bit 32 for bass models (0 without a model). */
    juce::int64 getInstrumentFlags() const;

    //==============================================================================
    // Live messages: what the pedal sends on its own, and the small writes of the program.

    /** Unit number of the patch-level values in parameter messages (0 volume, 2 tempo). */
    static constexpr int patchUnit = 0x0A;
    /** Unit number of the patch name in parameter messages (parameter = character position). */
    static constexpr int nameUnit = 9;
    /** The rhythm unit's effect id. */
    static constexpr int rhythmEffectId = 0x1E000010;
    /** Tuner note and meter Control Change numbers. */
    static constexpr int tunerNoteController = ZxNLiveDecoder::tunerNoteController,
                         tunerMeterController = ZxNLiveDecoder::tunerMeterController;
    /** How soon after the tuner popup closed it may open again. */
    static constexpr int tunerReopenMs = ZxNPopupController::tunerReopenMs;

    /** The pedal's own messages, on the MIDI input thread while no control-mode hold is active. Nothing is
        changed here: tuner values go into atomics, the bank numbers are noted, and everything that touches
        patches, the current cell or a popup is copied and posted to the message thread. Returns true. */
    virtual bool handleUnsolicitedMessage (const juce::MidiMessage& message);
    /** An edit-buffer dump (64 12), rewritten into a patch message for the current cell (message thread). A
        dump the pedal sent before it took the program's latest edit-buffer load is dropped: it shows the patch
        that load replaced, whether it answers a request or came unasked. */
    void handleEditBufferDump (const juce::MidiMessage& message);
    /** A patch message (45) the pedal sends of a store of its own (message thread): the image becomes the record
        of what the cell stores, counted for the views when it changed it (getStoredOnPedalCount), and the
        program's copy of the cell when its effects differ from the held patch. Dropped when a write of the
        program into the cell went to the pedal after the message left it (the pedal had not answered it when the
        message came, writesAnsweredOnArrival being the count of writes answered then, or it was sent since):
        the cell holds that write. The copy of the current cell stays as it is while a load of the program's
        reached the pedal after the message left it (loadsAnsweredOnArrival) or waits in the damper: the pedal's
        edit buffer holds that load. One that comes, or is applied, under a control-mode hold is kept, with the
        counts noted on its arrival, and applied once the hold has ended (takePatchDumpsHeldBack). */
    void handlePatchDump (const juce::MidiMessage& message, juce::uint32 writesAnsweredOnArrival,
                          juce::uint32 loadsAnsweredOnArrival);
    /** Applies the patch messages kept while a control-mode hold was active, in the order they came (message
        thread); nothing while a hold is still active. */
    void takePatchDumpsHeldBack();
    /** A parameter change (64 03) made on the pedal, applied to the current cell's patch (message thread).
        False when it addressed nothing. When a load of the program overwrote the change on the pedal, the patch
        is left as it is; a tempo still counts, as the load does not carry it. A change of a chain position the
        program's copy cannot hold (an effect or a knob the catalogue does not know, a position without an
        effect) still changed the pedal's patch: its edit buffer is asked for and taken as it is. */
    bool applyParameterChange (const juce::MidiMessage& message, bool overwrittenOnThePedal = false);
    /** Writes one parameter (k-th parameter of an effect: parameter k + 2; 0 on/off) at once; no answer is
        awaited. Returns an empty text. */
    juce::String sendParameter (int unit, int parameter, int value);
    /** Writes the tempo and waits for the pedal's answer; nothing is sent when it is the tempo held. */
    juce::String setTempo (int bpm);
    /** Switches the pedal's tuner (64 0B on, 64 0C off) and waits for the answer. */
    juce::String setDeviceTuner (bool on);
    /** Writes the tempo and returns at once; the pedal's confirmation, when it comes, becomes the tempo
        held. The popups use it, so that a slow pedal never holds the message thread. */
    void sendTempo (int bpm);
    /** Switches the pedal's tuner and returns at once; its answer is taken when it arrives. */
    void sendDeviceTuner (bool on);

    /** Shows the tuner popup (refused within 500 ms of its last closing; send: switch the pedal's tuner
        on) or hides it (send: switch it off). Message thread. */
    void showTunerPopup (bool show, bool sendToPedal, juce::Component* anchor);
    /** Shows the rhythm popup for the current patch's rhythm effect, or hides it. Message thread. */
    void showRhythmPopup (bool show, juce::Component* anchor, bool openedByUser);
    /** Shows or hides the tap-tempo popup. Message thread. */
    void showTapTempoPopup (bool show, juce::Component* anchor);
    /** Called by a popup as it goes away (message thread): forgets it, clears its flag, posts its event;
        the tuner popup's closing switches the pedal's tuner off unless the pedal did so itself. */
    void popupClosed (ZxNPopup* popup);
    /** The open popup (message thread); none when no popup is shown. */
    ZxNPopup* getOpenPopup() const noexcept { return popups.getOpenPopup(); }
    /** The kind of the open popup; any thread. */
    ZxNPopup::Kind getOpenPopupKind() const noexcept { return popups.getOpenKind(); }
    /** The last tuner note and meter position the pedal reported; any thread. */
    int getTunerNote() const noexcept { return popups.getTunerNote(); }
    int getTunerMeter() const noexcept { return popups.getTunerMeter(); }

    //==============================================================================
    // Cell operations

    /** How long a quick second selection waits for further ones. */
    static constexpr int selectDebounceMs = 400;

    /** Sends bank select and program change for a cell: Control Change 0 only when the cell's bank group
        differs from the current cell's, then Control Change 32 and the program change. */
    void sendPatchSelect (int cell);
    /** The cell a pending debounced selection will send; -1 when none is pending. Message thread. */
    int getPendingSelection() const;
    /** True while a selection of the program waits in the debouncer, or has gone out and the pedal has not
        reported taking it yet (for at most the request time-out), or while a pedal found on another patch as it
        was opened has not told where it is since the opening selected the current cell: the pedal's edit buffer may
        hold another patch than the current cell's, so no edit-buffer load may go to it. Any thread. */
    bool isSelectionUnderway() const;
    /** The error of the last move of a patch, empty when it succeeded. */
    juce::String getLastMoveError() const;

    /** Waits 400 ms of the device clock, then sends the last cell it was given; polls the clock, so tests
        move the clock and let it tick. Owned by its device; message thread only. */
    class ChangeCurrCellDempher : private juce::Timer
    {
    public:
        /** A debouncer for the device's cell. */
        ChangeCurrCellDempher (ZxNDevice& device, int cell);
        ~ChangeCurrCellDempher() override;
        /** Gives it another cell and starts the 400 ms again. */
        void restart (int cell);
        /** The cell it will send. */
        int getCell() const noexcept { return cell; }
        /** Sends the cell once the time has come; then the device forgets (deletes) the debouncer. */
        void timerCallback() override;

    private:
        juce::WeakReference<PlimDevice> device;
        int cell;
        juce::uint32 due = 0;
    };

    //==============================================================================
    // ZxNPatchHost
    PlimEffectFactory* getPatchEffectFactory() override;
    int getPatchDataSize() const override;

    //==============================================================================
    // PlimDevice
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override;
    /** A ZxNDescManager: the patches carry their own comment, so no description file is kept. */
    std::shared_ptr<PlimDescManager> createDescManager() override;
    /** Re-selects the patch the pedal is on (the one a selection still awaited went to, else the one it reported
        since the program's last selection, else the current one), remembers it as the last used cell, edit mode
        off, then the base close. */
    void close() override;
    /** Reads the memory figures, starts the damper and selects the last used cell; or, when the pedal is found
        holding a change of the patch it is on, makes that patch current with the change as its unsaved edit
        (takeChangeFoundOnPedal). A pedal found on another patch is asked where it is after that selection, and
        followed where it stayed when it missed it; one that leaves that question unanswered is asked again by the
        link check, and is sent no edit until it has told. */
    void activate() override;
    /** Notes the cell the pedal shows: a restore writes the cells without moving the pedal. */
    void onRestoreStarted() override;
    /** When the restore loaded patches into the pedal's edit buffer, loads it again with what the cell the pedal
        shows holds now, so that leaving that cell keeps its patch on a pedal that saves its edit buffer then. A
        pedal the player stepped on meanwhile has every cell it left checked at once, as after a move, and its edit
        buffer loaded with the patch it is on (the one it last reported, should it leave the question unanswered);
        one that stopped answering has those cells checked once it is opened again (checkUnfinishedMoves). */
    void onRestoreFinished() override;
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
    std::shared_ptr<PlimRawPresetData> getStoredCellImage (int cell) const override;
    bool getStoredPresetInfo (int cell, juce::String& name, juce::String& description, PlimEffectInfoSet& effects,
                              int* selectedEffect) override;
    bool isCellLoaded (int cell) override;
    void getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect) override;
    bool setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect) override;
    /** Effect modules: forwarded to the effect factory. */
    bool isEffectInstallable (int effectId) override;
    bool installEffect (int effectId, IDeviceMemoryHandler* handler) override;
    bool uninstallEffect (int effectId, IDeviceMemoryHandler* handler) override;
    bool hasEffectMemory() const override;
    /** The used share of the effect memory in percent; negative while the figures could not be read. */
    double getMemoryUsage() const override;
    bool hasPresetVolume() const override;
    bool hasExpressionPedal() const override;
    bool isTunerSupported() const override;
    bool isRhythmSupported() const override;
    bool isTapTempoSupported() const override;
    bool isTunerOn() const override;
    void toggleTuner (juce::Component* anchor) override;
    bool isRhythmOn() const override;
    void toggleRhythm (juce::Component* anchor) override;
    bool isTapTempoOn() const override;
    void toggleTapTempo (juce::Component* anchor) override;
    double getDspCapacity() const override;
    double getPresetDspLoad (int cell) override;
    /** Transfer mode on or off. */
    juce::String setControlMode (bool on) override;
    /** Opens (false) or closes (true) a bulk-transfer bracket: 56 at a count of 1, 57 at 0. */
    void markBulkTransfer (bool finished) override;
    /** Selects a cell on the pedal (force: also the current one). A selection within 400 ms of the previous
        one waits in the debouncer, where later ones replace it. The current cell follows when the pedal
        reports its program change; during a backup restore only the current cell is set. */
    void selectCell (int cell, bool force) override;
    /** The model's cell names: three digits from 001, or bank and position on the Four models. */
    juce::String getCellLabel (int cell) const override;
    /** Exchanges the current patch with another cell inside a control-mode hold, then selects that cell (or
        follows the patch the player chose on the pedal meanwhile). */
    void swapCurrentCellWith (int cell) override;
    /** Moves the current patch to a cell on a worker behind "Moving patch..." (no cancel button): the
        patches between move one place toward the old position, by exchanges with the moving patch's
        position, so that a move that ends early leaves every patch on the pedal once. */
    void insertCellToCurrentCellPos (int cell) override;
    /** Nothing: the pedal reports cell changes itself. */
    void requestCurrentCellIndex (bool immediate) override;
    /** Loads the current cell (after storing data into it, when given) into the edit buffer: at once, or
        through the damper; through the damper also while a selection is underway (isSelectionUnderway). */
    void loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data) override;
    /** The damper keeps an edit of the cell until the question is answered (ZxNMemoryLoadDamper::hold). */
    void holdEditLoadsWhileAsked (int cell) override;
    /** The damper sends the edit held (after its quiet time, or at once before a store) or forgets it. */
    void releaseEditLoadsHeld (int cell, bool send) override;
    /** Writes the current cell into the pedal; an error is kept (getLastStoreError) and shown. */
    void storeCurrentCell (bool immediate) override;
    /** Writes a cell's image into that cell of the pedal without selecting it; an error is kept and
        shown as for storeCurrentCell. */
    void storePresetToCell (int cell) override;
    /** Loads the program's copy of the current cell into the edit buffer and writes it into the cell. A pedal
        that leaves the load unanswered is counted as lost, but it may have missed only that message while its
        memory keeps the discarded changes (stored there on leaving): the cell is written once more by address,
        and the patch selected again so that the edit buffer holds it too. When that write is not answered either,
        the user is told which patch may still hold the discarded changes, and it is checked at the next opening. */
    void reloadCurrentCell() override;

    //==============================================================================
    // PlimHrdwDevice
    /** 15 bytes F0 7E, any device byte, 06 02 52. */
    bool isIdentityResponse (const juce::MidiMessage& message) override;
    /** Notes the request (noteIdentityRequest) before it goes. */
    void sendIdentityRequest (bool immediate) override;
    /** ZDL, Patch, AdvPatch and File System information, in this order; the first error ends them. */
    juce::String queryDeviceInfo() override;
    void sendEditMode (bool on, bool immediate) override;
    /** Reads the cell on the message thread inside a control-mode hold; a caller on another thread (the
        cell loader) waits until that read has ended, so the request time-out is the one bound per cell. */
    void handleCellDataRequest (int cell, bool immediate) override;
    /** Asks the pedal for its edit buffer (64 13). The answer is dropped when the program loaded the edit
        buffer itself after asking: it shows the patch that load replaced. Nothing is kept of the request, so an
        answer that never comes, or that a control-mode hold drops, leaves nothing behind. */
    void requestCurrentCellData (bool immediate) override;
    /** Nothing: replies are taken on the input thread. */
    void handleDeviceResponseAsync (const juce::MidiMessage& message, bool checkConnection) override;
    /** Stamps the receive time; once identified, a message answers the waiting request when it matches its
        pattern, else it goes to handleUnsolicitedMessage while no control-mode hold is active. */
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;
    /** Notes a patch choice the pedal sends while the patch it left is read back, or a move runs, under a
        control-mode hold; and, during a read-back, a change the player made on the pedal, which is not applied. */
    void noteSelectionDuringReadBack (const juce::MidiMessage& message);
    /** The 250 ms link check; it also asks again where a pedal is that left the opening's question unanswered
        (at most placeQuestionRetries times, placeRetryMs apart, while no other request or hold is under way). */
    void timerCallback() override;
    /** How often, and how far apart, the link check asks again where a pedal is that has not told since the opening
        selected the current cell. */
    static constexpr int placeQuestionRetries = 4;
    static constexpr int placeRetryMs = 1000;

    /** When the link check's identity probe went out (0: none pending). */
    juce::uint32 getProbeTime() const noexcept { return probeTime.load(); }

protected:
    /** The model's start values. */
    void setStartValues (int effectSlots, int patches, int perBank);
    /** The firmware text from which tuner, rhythm and tap tempo are offered; empty: never (the rhythm is
        always offered here). */
    juce::String getFeatureFirmware() const;
    /** True when the firmware text compares at or above the model's feature firmware, character by
        character. */
    bool firmwareReaches (const juce::String& gate) const;

    /** The last used cell kept in the settings under the model id; 0 when absent. */
    virtual int readLastUsedCell();
    /** Keeps the last used cell in the settings and saves them. */
    virtual void writeLastUsedCell (int cell);

private:
    std::atomic<bool> memoryKnown{ false };
    const PlimModelRecord* modelRecord = nullptr;
    class MoveJob;
    struct UnfinishedMove;
    struct UnansweredStoreCheck;
    friend class ChangeCurrCellDempher;

    /** Checks the moves, backup restores and returns to a stored patch the pedal stopped answering in, kept with
        the manager for this pedal's next opening: each position written that no longer holds what was written is
        written again where the pedal holds there an old copy of a patch that is also elsewhere (stored from its edit
        buffer as the player stepped on), or changes the user gave up, and read once more after the pedal is taken
        back to its memory, in case the player stepped off it meanwhile; any other is told, as a patch that may be
        missing from the pedal (message thread, once the cells are read). */
    void checkUnfinishedMoves();
    /** Leaves a check for this pedal's next opening: the pedal left a cell while a load meant to put back the patch
        as stored there (stored) waited unanswered, and may have kept the changes given up in it (givenUp; empty
        when not known). Only a cell found holding those changes is written again; any other patch there is told. */
    void keepReturnForReopening (int cell, const juce::MemoryBlock& stored, const juce::MemoryBlock& givenUp);
    /** Checks one unfinished move; false when the pedal did not answer (the move stays kept). */
    bool checkUnfinishedMove (const UnfinishedMove& move);
    /** Leaves a check for this pedal's next opening: a store of the image into the cell went unanswered, the cell
        known to hold before (empty when not known) as it went. */
    void keepUnansweredStoreForReopening (int cell, juce::MemoryBlock image, juce::MemoryBlock before);
    /** Tells whether the pedal opened again holds the patch of a store it left unanswered: true once told, false
        while its cell is not read. */
    bool checkUnansweredStore (const UnansweredStoreCheck& store);

    class PopupHost;

    void postToMessageThread (std::function<void (ZxNDevice&)> call);
    void patchSelectedOnPedal (int cell);
    /** On opening: when the pedal's edit buffer differs from what its memory holds for the patch it is on, the
        player changed that patch while the program was not listening. The patch becomes the current cell without
        a selection (which would have the pedal drop the change, or store it into the patch on leaving), and the
        change its copy, unsaved, measured against the patch as stored. False, with nothing changed, when the
        pedal holds no such change or does not tell (message thread). foundOn: the patch the pedal said it is on
        (-1: it did not say). */
    bool takeChangeFoundOnPedal (int& foundOn);
    /** Asks a pedal found on another patch as it was opened where it is after the opening's selection, and follows
        it there when it stayed; false when it did not answer (message thread). */
    bool askWhereThePedalIsAfterOpening();
    /** True when the pedal is known to play the patch shown, as a move or an exchange needs; a pedal that has not
        told where it is since it was opened is asked once more, and when it still does not say, or is elsewhere, the
        user is told that nothing was moved (message thread). */
    bool isPlaceKnownForAMove();
    /** Notes the image a cell of the pedal's memory holds, as read from it or written into it. */
    void noteStoredImage (int cell, const PlimRawPresetData& image);
    /** True when the program's copy of a cell differs from the image last noted as stored there; false while
        nothing is noted. Hold the device lock. */
    bool differsFromStored (int cell);
    /** The pedal has left a cell whose copy the program changed without storing it, or that the player changed on
        the pedal out of the program's sight (changedUnseen): the copy becomes what the pedal's memory holds now,
        which is the change when the pedal stored its edit buffer on leaving, and the patch as it was stored when
        it dropped the edit. A patch the user kept that the edit buffer did not hold is written back (message
        thread). */
    void takeStoredPatchOfLeftCell (int cell, bool changedUnseen);
    /** Reads the image the pedal's memory holds for a cell the pedal has left, under a control-mode hold; a
        press on the pedal meanwhile is noted, not applied. Null when it cannot be read. */
    std::shared_ptr<PlimRawPresetData> readStoredImageOfLeftCell (int cell);
    /** Writes again into a cell the pedal has left the image last written there, which the pedal stored its
        edit buffer over on leaving; under a control-mode hold, a press on the pedal meanwhile noted as during a
        read-back. False, with the user told (what the pedal kept, then that the editor shows it), when the pedal
        did not take it. */
    bool writeStoredImageAgain (int cell, const std::shared_ptr<PlimRawPresetData>& image,
                                const juce::String& whatThePedalKept);
    /** An image read from a cell of the pedal's memory becomes the program's copy of the cell and its record of
        what the cell stores; the copy keeps its selected unit. */
    void takeStoredImage (int cell, std::shared_ptr<PlimRawPresetData> image);
    /** The pedal reported the patch it plays as chosen again, unasked: either its footswitch was pressed for it
        (the pedal loads it again from its memory and drops any edit) or an echo of an earlier selection of the
        same patch came late (the edit buffer keeps what reached it after). When the program's copy holds an
        edit, the pedal's edit buffer is asked for, and its dump tells which (message thread). */
    void checkForReloadOfCurrentPatch (int cell);
    /** A parameter change the pedal sent after choosing a patch (reported: the patch it last reported then, -1 if
        none), applied only once the program had followed it there: the edit buffer of the current patch is read
        and taken as it is, and the reported patch is read back from the pedal's memory once the pedal has left it
        (message thread). */
    void takeChangeAfterSelection (int reported);
    /** A parameter change the pedal sent on a patch it reported while a selection waited in the debouncer, so
        that the program did not follow it there: the change is that patch's, not the current one's. The cell is
        read back from the pedal's memory once the pedal is known to have left it (message thread). */
    void noteChangeOnUnfollowedPatch (int cell);
    /** A parameter change the pedal sent on a patch while a patch it left was read back, when what the pedal sends
        is not applied: the patch is read back once the pedal has left it, and while the program is on it, the
        pedal's edit buffer is read and taken as it is (message thread). */
    void noteChangeDuringReadBack (int cell);
    /** Reads back the cells changed on the pedal while the program did not follow it there, now that the pedal
        reported the patch it went on to (cell): it may have stored its edit buffer into them on leaving. The
        cell the pedal is on again has its edit buffer read and taken as it is instead (message thread). */
    void takeStoredPatchesChangedUnfollowed (int cell);
    /** The pedal refused a load of a cell into its edit buffer (image: what was loaded): the user is told (error
        first) and the program's copy of the current patch becomes what the pedal plays. A refused load of the
        patch as stored marks the cell to be written back as stored once the pedal has left it. */
    void editBufferLoadRefused (int cell, const juce::String& error, const PlimRawPresetData& image);
    /** The pedal left a load of a cell into its edit buffer unanswered (image: what was loaded; reportsBefore:
        reportsHeard when it was sent): a load of the patch as stored has the pedal select the patch again, so that
        it plays it from its memory, unless the pedal has reported another patch since. */
    void editBufferLoadUnanswered (int cell, const PlimRawPresetData& image, juce::uint32 reportsBefore);
    /** The reload of the cell went unanswered (reportsBefore: reportsHeard when it was sent): the image is written
        into the cell once more, past the count of failures, and the patch selected again unless the pedal has
        reported another since; told when the pedal does not take it (message thread). */
    void writeBackAfterMissedReload (int cell, juce::uint32 reportsBefore);
    /** After the pedal was selected again on the patch a load landed on: asks which patch it is on, and has the
        program follow it there when the player's presses took the program elsewhere meanwhile (a thread that may
        wait for the pedal). */
    void followPedalAfterReselection();
    /** An edit-buffer dump of the cell that was current when it came, with the count of loads the pedal had
        answered by then. */
    void takeEditBufferDump (const juce::MidiMessage& message, int cell, juce::uint32 loadsAnsweredOnArrival);
    /** A patch message (45, or an edit-buffer dump rewritten as one) becomes the program's copy of its cell when
        its effects differ from the held patch, or with anyChange when any byte does, the name included. */
    void takePatchMessage (const juce::MidiMessage& message, bool anyChange);
    /** The patch of a patch message (45) and the cell it is for; none during a control-mode hold, for a message
        cut short or for a place outside the pedal's patches. */
    std::shared_ptr<PlimRawPresetData> readPatchMessageOfCell (const juce::MidiMessage& message, int& cell) const;
    /** Notes that the pedal answered the patch write numbered write into the cell as taken. */
    void noteWriteTaken (int cell, juce::uint32 write);
    /** True when a write into the cell numbered above writesAnswered was taken. */
    bool wasWrittenSince (int cell, juce::uint32 writesAnswered) const;
    void dismissOpenPopup();
    /** The maker of a popup of the kind for the current patch; empty when it cannot be shown now. */
    ZxNPopupController::Maker getPopupMaker (ZxNPopup::Kind kind, juce::Component* anchor, bool openedByUser);
    void sendFullPatchSelect (int cell);
    /** True while the program's last selection has gone out and the pedal has not reported it. */
    bool isSelectionAwaited() const;
    void debouncerFired (int cell);
    bool isDumpLengthValid (const juce::MidiMessage& message, int headerSize) const;
    juce::String queryInfo (juce::uint8 request, juce::uint8 replyCommand, int minimumSize, int neededSize,
                            const char* failureText, juce::MidiMessage& reply);
    std::shared_ptr<ZxNPatchData> slotOf (int cell) const;
    void sizeSlots();

    ZxNRequestChannel channel;
    // The tempo sendTempo wrote and the pedal has not confirmed yet; -1 none.
    std::atomic<int> pendingTempo{ -1 };
    std::unique_ptr<PopupHost> popupHost;
    ZxNPopupController popups;

    std::vector<std::shared_ptr<ZxNPatchData>> slots;
    // Per cell, the image the pedal's memory holds as far as the program knows (read or written); empty until
    // then. Under the device lock.
    std::vector<juce::MemoryBlock> storedImages;
    ZxNMemoryLoadDamper loadDamper;

    std::atomic<juce::uint32> memoryTotal{ 0xFFFFFFFFu };
    std::atomic<juce::uint32> memoryAvailable{ 0 };
    std::atomic<int> effectSlotCount{ 7 };
    std::atomic<int> patchCount{ 150 };
    std::atomic<int> patchDataSize{ 736 };
    std::atomic<int> bankGroupSize{ 0 };
    std::atomic<int> patchesPerBank{ 3 };
    mutable juce::CriticalSection bracketLock;
    int bracketCount = 0;
    std::atomic<bool> transferMode{ false };
    std::atomic<bool> editModeOn{ false };
    std::atomic<int> tempo{ 0 };
    std::atomic<juce::uint32> probeTime{ 0 };
    std::atomic<juce::uint32> tickDue{ 0 };
    mutable juce::CriticalSection storeErrorLock;
    juce::String lastStoreError;
    UnansweredStore unansweredStore;
    // Set under the request lock while a reload left unanswered is written back: the one request that goes to a
    // pedal counted as lost.
    std::atomic<bool> writingBackToLostPedal{ false };

    // The pedal's last bank selects, and whether a rhythm parameter change waits to swallow the rhythm on/off
    // message the pedal sends with it. Kept per device: one pedal talks at a time.
    std::atomic<int> receivedBankGroup{ 0 }, receivedBank{ 0 };
    // The bank selects the pedal sent whether the program followed them or not, and the patch it last reported
    // while a selection waited in the debouncer, so that the program did not follow it (-1: none, or the pedal
    // reported a patch the program followed since). What the pedal reports after such a report is of that patch.
    std::atomic<int> heardBankGroup{ 0 }, heardBank{ 0 };
    std::atomic<int> unfollowedCell{ -1 };
    // The cells the player changed on the pedal while the program did not follow it there, while what the pedal
    // sent was not applied, or before the program had followed it there (message thread).
    std::vector<int> cellsChangedUnfollowed;
    std::atomic<bool> rhythmEcho{ false };
    std::atomic<bool> selectionPending{ false };
    // While the patch a footswitch press left is read back (under a control-mode hold, when the pedal's own
    // messages are not applied), the cell the pedal is taken to meanwhile (-1: none).
    std::atomic<bool> readingLeftCell{ false };
    std::atomic<int> cellChosenDuringReadBack{ -1 };
    // The cell the pedal last reported as chosen, followed or not (-1: none yet).
    std::atomic<int> reportedCell{ -1 };
    // The same, reported since the program last sent a selection of its own (-1: none since).
    std::atomic<int> reportedSinceSelection{ -1 };
    // How many choices of a patch the pedal has reported: whether it reported one while a request waited.
    std::atomic<juce::uint32> reportsHeard{ 0 };
    // Of those, the ones whose following waits for the message thread: heard, but not yet followed.
    std::atomic<juce::uint32> reportsToFollow{ 0 };
    void noteReportedCell (int cell);
    // While askCurrentCell's question is open (it waits, or gave up no longer than slowAnswerCapMs ago), the
    // pedal's program change answers it rather than reports a choice of the player's; when it went; the cell it
    // named (-1: none yet).
    std::atomic<bool> currentCellAsked{ false };
    std::atomic<juce::uint32> currentCellAskedAt{ 0 };
    std::atomic<int> currentCellAnswer{ -1 };
    juce::WaitableEvent currentCellAnswered;
    // Whether a pedal found on another patch as it was opened has not told where it is since the opening selected
    // the current cell: it may have missed that selection and play the patch it was found on. Cleared by its answer
    // or any patch it reports as taken. When it was last asked, and how often the link check may still ask (message
    // thread).
    std::atomic<bool> placeUnconfirmed{ false };
    std::atomic<juce::uint32> placeAskedAt{ 0 };
    int placeQuestionsLeft = 0;
    // The identity requests still unanswered (probes, the opening's, the one after a question gave up), oldest
    // first, each with its serial and when it went; one the pedal left unanswered for slowAnswerCapMs is taken as
    // missed. The serial of the request sent after the open question gave up (0: none): once the reply to it, or to
    // a later one, has come, the pedal has answered past the question, whose own answer will not come any more.
    // All of it, and the opening and closing of the question, under currentCellLock.
    struct IdentityRequest
    {
        juce::uint32 serial = 0, sentAt = 0;
    };
    std::deque<IdentityRequest> identityRequests;
    juce::uint32 lastIdentitySerial = 0;
    juce::uint32 currentCellCheck = 0;
    juce::SpinLock currentCellLock;
    /** Under currentCellLock: notes an identity request about to go, and returns its serial (never 0). */
    juce::uint32 noteIdentityRequest();
    /** On the input thread: takes an identity reply as the answer to the oldest identity request still waiting,
        and closes the open question when that is the request sent after it gave up, or a later one. */
    void noteIdentityReply();
    // Patch messages of the pedal's own store that came, or were to be applied, under a control-mode hold, with
    // the counts of writes and loads answered on their arrival: applied once the hold has ended.
    struct HeldPatchDump
    {
        juce::MidiMessage message;
        juce::uint32 writesAnswered = 0, loadsAnswered = 0;
    };
    juce::SpinLock heldPatchDumpLock;
    std::vector<HeldPatchDump> heldPatchDumps;
    // The same while a move rewrites the cells: the pedal is no longer on the moving patch's old position.
    std::atomic<bool> movingPatches{ false };
    std::atomic<int> cellChosenDuringMove{ -1 };
    // The cells the pedal was taken to and then left again while the move ran, in order (under movePressLock):
    // a pedal that saves its edit buffer on leaving may have put back there what they held before the move.
    juce::CriticalSection movePressLock;
    std::vector<int> cellsLeftDuringMove;
    void noteCellChosenDuringMove (int cell);
    std::vector<int> takeCellsLeftDuringMove();
    // The cell the program's last selection sent the pedal to while the pedal has not reported it (-1: none),
    // and when it went out.
    std::atomic<int> selectionAwaited{ -1 };
    // The current cell whose edit-buffer dump is awaited to tell a reload of its patch from a late echo, or to learn
    // what the pedal plays after it refused a load of it (-1: none).
    std::atomic<int> reloadCheckCell{ -1 };
    // Whether the user has been told of a refused edit-buffer load since the pedal last took one.
    std::atomic<bool> loadRefusalTold{ false };
    // The current cell whose patch as stored the pedal refused to load (Revert, or an edit discarded on leaving),
    // until it takes a load of the cell, the player changes the patch on the pedal, or the pedal leaves it (-1:
    // none). Its edit buffer still holds the changes the user gave up, and a pedal that stores on leaving keeps
    // them in the cell: the patch as stored is written back then.
    std::atomic<int> returnRefusedCell{ -1 };
    // The current cell whose patch the player changed on the pedal where the program's copy cannot follow the
    // change (a knob the catalogue does not name): its edit-buffer dump is awaited and taken byte for byte
    // (-1: none).
    std::atomic<int> unplacedChangeCell{ -1 };
    std::atomic<juce::uint32> selectionSentAt{ 0 };
    // Edit-buffer loads sent, and how many of them the pedal had answered when the input thread last heard
    // from it. The pedal works through what it receives in order and answers a load before it sends anything
    // more, so a dump that arrives before the answer to a load was sent before the pedal took that load.
    // awaitedEditBufferLoad is the number of the load whose answer is awaited (0: none).
    std::atomic<juce::uint32> editBufferLoads{ 0 }, editBufferLoadsAnswered{ 0 }, awaitedEditBufferLoad{ 0 };
    // reportsHeard and reportedCell as the answer to the last edit-buffer load came: the patch the pedal was on when
    // it took that load.
    std::atomic<juce::uint32> reportsAtLoadAnswer{ 0 };
    std::atomic<int> reportedAtLoadAnswer{ -1 };
    // The same for patch writes (writePatch), and per cell the number of the last write the pedal took (under
    // writeLock).
    std::atomic<juce::uint32> patchWrites{ 0 }, patchWritesAnswered{ 0 }, awaitedPatchWrite{ 0 };
    mutable juce::SpinLock writeLock;
    std::vector<juce::uint32> lastWriteTaken;
    // The cell a patch write is on its way to, until the pedal answers it (-1: none); and a cell the pedal
    // reported as chosen before it answered such a write (-1: none), until the pedal leaves it or takes a load
    // of it. The pedal loaded that patch into its edit buffer from its memory before the write reached it, so
    // its edit buffer holds the patch as it was before the write, and a pedal that stores on leaving puts that
    // back over what was written.
    std::atomic<int> storeAwaitedCell{ -1 }, chosenBeforeStoreCell{ -1 };
    std::unique_ptr<ChangeCurrCellDempher> debouncer;
    juce::uint32 lastSelectionTime = 0;
    // Held while the messages of one selection go out (sendPatchSelect, sendFullPatchSelect).
    juce::CriticalSection selectSendLock;
    mutable juce::CriticalSection moveErrorLock;
    juce::String lastMoveError;
    // The cell the pedal showed when a backup restore began (-1: none), and whether the restore has loaded a
    // patch into the pedal's edit buffer since; the images it loaded, and what that cell is known to hold (as
    // stored before the restore, or as the restore stored it there), under the device lock.
    std::atomic<int> restoreShownCell{ -1 };
    std::atomic<bool> restoreLoadedEditBuffer{ false };
    std::vector<juce::Array<juce::uint8>> restoreLoads;
    juce::Array<juce::uint8> restoreShownImage;
    // The cells the pedal reported while a restore ran, each once, the last one reported (-1: none), and the bank
    // selects heard before it; all under restoreReportsLock. The program follows none of them then, and a pedal
    // that stores on leaving kept a restored patch in each one it left.
    std::vector<int> cellsReportedDuringRestore;
    int lastCellReportedDuringRestore = -1, restoreBankGroup = 0, restoreBank = 0;
    juce::SpinLock restoreReportsLock;
    /** On the input thread while a restore runs: notes a cell the pedal reports (its footswitch). */
    void noteReportDuringRestore (const juce::MidiMessage& message);
    // The cell the pedal shows whose patch the program last replaced with another image, and the image it held
    // before (the changes a return to the patch as stored gives up), under the device lock; -1: none.
    int shownReplacedCell = -1;
    juce::MemoryBlock shownBeforeReplaced;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZxNDevice)
};
