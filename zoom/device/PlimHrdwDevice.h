#pragma once

#include "zoom/device/PlimDevice.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class PlimRawPresetData;

/** The MIDI device: a pedal reached through a pair of MIDI ports, and the base of every model class.

    It opens and identifies the pedal, keeps one patch image per cell (the cell store), sends most
    requests through a paced queue in which a newer request replaces a waiting one of its kind,
    polls the pedal and watches for silence on the device timer, routes what the pedal sends to the
    first matching predicate and handler, and reads every cell on a worker behind a progress window.

    Messages use the pedal maker's frame F0 52 00 <family id> <command> ... F7. Every timed behaviour
    reads the device clock, so tests run it in virtual time and call timerCallback themselves. */
class PlimHrdwDevice : public PlimDevice, public MidiInputHandler, public juce::Timer
{
public:
    /** The kinds of queued requests; a new request replaces waiting ones of its own kind. */
    enum QueueKind
    {
        identityRequestKind = 1,
        editModeKind = 2,
        currentCellIndexKind = 3,
        programChangeKind = 4,
        cellDataKind = 5,
        currentCellDataKind = 6,
        editBufferLoadKind = 7,
        tunerSwitchKind = 10
    };

    /** One entry of the send queue: the message's time stamp holds its due time, in milliseconds of
        the device clock. */
    struct QueuedMessage
    {
        /** The request kind (QueueKind). */
        int kind = 0;
        /** The bytes to send, stamped with the due time. */
        juce::MidiMessage message;
        /** For a patch to the edit buffer: the cell whose patch it carries (the current cell when it was
            queued); -1 when not known. */
        int cell = -1;
    };

    /** How long open waits for the identity reply: a pedal still busy as it is plugged in, or one slow to answer
        anything, takes well over a second. */
    static constexpr int identityWaitMs = 4000;
    /** The longest that a wait for the pedal's answer is stretched to the pedal's own pace (waitForPedal). */
    static constexpr int slowAnswerCapMs = 5000;
    /** A pedal that answers within this as it is opened is prompt: waits for it stay as they are. */
    static constexpr int promptAnswerMs = 100;
    /** Silence after which the device timer declares the device lost. */
    static constexpr int silenceLimitMs = 5000;
    /** Time since the last send after which an idle tick polls. */
    static constexpr int pollIdleMs = 200;
    /** Delay of a request that replaced waiting ones of its kind. */
    static constexpr int replacedDelayMs = 100;
    /** A tick at least this late counts as activity. */
    static constexpr int lateTickMs = 25;
    /** Pause after every message written to the output. */
    static constexpr int sendPauseMs = 5;
    /** How long a selection sent from the queue counts as on its way while the pedal does not report the patch
        it took. */
    static constexpr int selectionReportLimitMs = 2000;
    /** How long a prompt pedal that acknowledges its edit-buffer loads may take to acknowledge one (a slow one is
        given more, waitForPedal); a load still not acknowledged then was not kept. The same wait bounds the question
        of where the pedal is and a read of a cell's memory. */
    static constexpr int acknowledgementWaitMs = 1000;
    /** How long the loads of a move's exchange may take to be acknowledged by a prompt pedal (a slow one is given
        more, waitForPedal): until both are kept, one patch is in the pedal twice and another only in the program, so
        a pedal that answers late is waited for longer. */
    static constexpr int exchangeAcknowledgementWaitMs = 3 * acknowledgementWaitMs;
    /** How long after a load was given up on its acknowledgement is still taken as possibly on its way. A pedal that
        took the load while busy answers it within seconds, and may answer everything else in its time meanwhile;
        one still unanswered after this was missed, and leaves no later load in doubt. */
    static constexpr int owedAcknowledgementLimitMs = 6 * silenceLimitMs;

    class LoadDeviceDataThread;

    /** The steps of an open, in their order: the pedal identified, its information read, the effect factory
        built (the cell loader starts next) and every cell read (on the loader's thread, before its end reaches
        the message thread and the manager). */
    enum class OpenStep
    {
        identified,
        informationRead,
        effectFactoryBuilt,
        cellsRead
    };
    /** Told of each step of an open that loads cells (not of an identification alone), on the thread that took
        the step; it must return quickly. The test build times the program's start with it. */
    using OpenStepWatcher = std::function<void (const PlimHrdwDevice& device, OpenStep step)>;
    /** Installs the watcher of every device's open steps; none removes it. Any thread. */
    static void setOpenStepWatcher (OpenStepWatcher watcher);

    /** A closed device of the family with its display name; the timer interval is 100 ms. */
    PlimHrdwDevice (PlimDeviceManager* manager, int familyId, const juce::String& name);
    /** Closes the link (edit mode off) and frees the queue and the cells. */
    ~PlimHrdwDevice() override;

    //==============================================================================
    /** Opens the ports, identifies the pedal and, unless identifyOnly, switches edit mode on, asks
        for device information, sizes the cell store and launches the cell loader. An empty result
        means the pedal is identified (identifyOnly) or that loading runs and its outcome reaches the
        manager later; otherwise the error text. Message thread; blocks up to 2000 ms. */
    juce::String open (int outputIndex, int inputIndex, bool identifyOnly) override;
    /** Edit mode off, stops listening and the timer, forgets the identity, closes the ports and
        empties the cell store. Any number of times. */
    void close() override;

    void setEditMode (bool on) override;
    bool isEditMode() const override;
    int getCurrentCell() const override;
    void sendIdentityRequest (bool immediate) override;
    /** A queued selection of the current cell goes out too while a selection of another cell is on its way:
        the pedal is taken back to where the program is. */
    void selectCell (int cell, bool immediate) override;
    bool isSelectionOnItsWay() const override;
    void requestCurrentCellIndex (bool immediate) override;
    /** Sends a patch image (the current cell's when data is empty) unchanged into the pedal's edit
        buffer, while the current cell lies within the store. An empty image sends nothing. */
    void loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data) override;
    /** Stores a cell's image; an index outside the store is ignored. */
    void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) override;
    /** An edit of the current cell kept back behind a selection of another cell (see loadPresetToEditBuffer)
        is sent at once: a program change back to the cell, its image into the edit buffer, a store, and the
        selection queued again. */
    bool storeKeptBackEdit() override;
    /** A cell's image, or one shared empty pointer outside the store. Hold the device lock while
        using the reference. */
    const std::shared_ptr<PlimRawPresetData>& getCellData (int cell) const override;
    /** For a pedal that acknowledges its edit-buffer loads: a copy of the image its memory holds for the cell, as
        last read from it by address or written into it by a load it acknowledged (but one acknowledged while a load
        given up on may still be acknowledged, which that late acknowledgement may have paid for), or as the program's
        loads of the cell still on their way (sent, or waiting in the queue) leave it. A change made on the pedal and
        not stored (a knob, read back from the edit buffer) is in the cell's image only. Null for other pedals (a load
        may or may not have been kept) and for a cell not read yet. */
    std::shared_ptr<PlimRawPresetData> getStoredCellImage (int cell) const override;

    //==============================================================================
    /** A new, empty patch image for the cell store. */
    virtual std::shared_ptr<PlimRawPresetData> createRawPresetData();
    /** True for the identity reply: exactly 15 bytes beginning F0 7E 00 06 02 52. */
    virtual bool isIdentityResponse (const juce::MidiMessage& message);
    /** Keeps the identity reply and takes family id, sub-type and firmware from it. */
    virtual void handleIdentityResponse (const juce::MidiMessage& message);
    /** Reads family-specific device information after identification; no error by default. */
    virtual juce::String queryDeviceInfo();
    /** Once every cell is read and edit mode is on again, just before the device is reported open: learns which cell
        the pedal is on. Nothing by default (the first poll tells it). Message thread. Not asked while the cells
        load: the end of loading switches edit mode off and on, and a family that first takes the pedal away from
        its current patch (the 1on nudge) would drop an unsaved change the pedal holds there. */
    virtual void findCurrentCellOnOpen() {}
    /** Sends edit mode on (F0 52 00 id 50 F7) or off (51), at once or queued. */
    virtual void sendEditMode (bool on, bool immediate);
    /** A family's own reply taken before all others; none by default. */
    virtual bool isExtraResponse (const juce::MidiMessage& message);
    /** Handles the reply of isExtraResponse; nothing by default. */
    virtual void handleExtraResponse (const juce::MidiMessage& message);
    /** True for a program change on channel 1 (exactly C0 n). */
    virtual bool isProgramChange (const juce::MidiMessage& message);
    /** The pedal selected cell n: a new current cell posts currentCellChanged. */
    virtual void handleProgramChange (const juce::MidiMessage& message);
    /** True for a pedal that acknowledges each patch written to its edit buffer (a load answered by the
        pedal's acknowledgement, in the order of what it received); false by default. */
    virtual bool acknowledgesEditBufferLoads() const { return false; }
    /** Asks for the data of a cell of the pedal (F0 52 00 id 09 00 00 n F7), at once or queued. */
    virtual void handleCellDataRequest (int cell, bool immediate);
    /** True for a cell's data (F0 52 00 id 08 00 00 ...). */
    virtual bool isCellDataResponse (const juce::MidiMessage& message);
    /** Stores a cell's data in edit-buffer form and releases the cell loader's wait. */
    virtual void handleCellDataResponse (const juce::MidiMessage& message);
    /** Asks for the current cell's data (F0 52 00 id 29 F7), at once or queued. */
    virtual void requestCurrentCellData (bool immediate);
    /** True for the current cell's data (F0 52 00 id 28 ...). */
    virtual bool isCurrentCellDataResponse (const juce::MidiMessage& message);
    /** Replaces the current cell's image when it differs, then sends a pending change message. An answer is taken
        only when its request was sent with the pedal on the current cell, holding the program's latest edit. */
    virtual void handleCurrentCellDataResponse (const juce::MidiMessage& message);
    /** A family's own reply; none by default. */
    virtual bool isFamilyResponse (const juce::MidiMessage& message);
    /** Handles the reply of isFamilyResponse; nothing by default. */
    virtual void handleFamilyResponse (const juce::MidiMessage& message);
    /** True for the parameter-change notice (F0 52 00 id 31 ...). */
    virtual bool isParameterChange (const juce::MidiMessage& message);
    /** Posts parameterChanged, and reads the edit buffer the pedal changed (queued, after the current cell, so
        that the answer is placed in the cell it comes from); a patch the pedal leaves before is read again. */
    virtual void handleParameterChange (const juce::MidiMessage& message);
    /** True for a reply that a waiting request expects (signals the response event); none by default. */
    virtual bool isAwaitedResponse (const juce::MidiMessage& message);
    /** Asks for the current cell at once, pauses 5 ms and asks for its data at once. */
    virtual void poll();
    /** Posts a message to the message thread, where processResponse runs while the device still
        exists. A device without a shared owner (the temporary device of a port check) drops it. */
    virtual void handleDeviceResponseAsync (const juce::MidiMessage& message, bool checkConnection);

    //==============================================================================
    /** The input handler (MIDI input thread): stamps activity and dispatches on this thread until the
        pedal is identified, on the message thread afterwards. */
    void handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message) override;
    /** Hands a message to the first predicate that accepts it. With checkConnection a message for a
        closed device is dropped, except while cells are loading. */
    void processResponse (const juce::MidiMessage& message, bool checkConnection);

    /** Appends a request to the send queue (any thread): an edit-buffer load first drops trailing
        current-cell-data requests; trailing requests of the same kind are dropped and the new one is
        then due 100 ms later, otherwise at once. */
    void enqueue (int kind, const juce::MidiMessage& message);
    /** Writes a message to the output at once and pauses 5 ms; nothing without an output port. */
    void sendNow (const juce::MidiMessage& message);
    /** A copy of the send queue, head first. */
    std::vector<QueuedMessage> getSendQueue() const;
    /** True while a selection of another cell, sent from the queue, has not been reported by the pedal, nor the
        pedal reported the current cell since (for at most selectionReportLimitMs, stretched by waitForPedal): the
        pedal may already be on that patch. */
    bool isSelectionAwaited() const;
    /** True while a patch written to the edit buffer of a pedal that acknowledges its loads waits for the
        acknowledgement (for at most acknowledgementWaitMs, stretched by waitForPedal). */
    bool isWriteAwaitingAcknowledgement() const;
    /** True while a cell read again by address (after a write the pedal did not confirm, or an edit that never
        reached it) waits for the pedal's answer; the device timer asks again once the pedal is heard. */
    bool isReadBackAwaited() const;

    /** The device timer: gives up on writes left unacknowledged for acknowledgementWaitMs, stretched by waitForPedal
        (writesUnconfirmed), sends one due queue entry, else polls an idle pedal and declares a silent one lost (then
        stops). */
    void timerCallback() override;
    /** The interval the timer is started with after loading (100 ms; the ZxN family 250 ms). */
    int getTimerInterval() const noexcept { return timerInterval; }
    /** The number of polls sent. */
    int getPollCount() const noexcept { return pollCount.load(); }
    /** When the next tick is expected (0 while the timer is stopped). */
    juce::uint32 getNextTickDue() const noexcept { return nextTickDue.load(); }

    /** True while the identity reply is held. */
    bool isIdentified() const noexcept { return identified.load(); }
    /** How long the pedal took to answer as it was opened, as last measured (its identity, then each cell read), in
        milliseconds of the device clock; 0 before it answered. */
    int getOpeningAnswerMs() const noexcept { return openingAnswerMs.load(); }
    /** How long to wait for an answer of this pedal where ms does for a prompt one: ms stretched by twice the time
        the pedal took to answer as it was opened (getOpeningAnswerMs), at most to slowAnswerCapMs (never below ms).
        A pedal that answered within promptAnswerMs gets ms. */
    int waitForPedal (int ms) const noexcept;
    /** A copy of the identity reply; none while not identified. */
    std::shared_ptr<PlimRawPresetData> getIdentityResponse() const;
    /** True while the cell loader runs. */
    bool isLoadingCells() const noexcept { return loadingCells.load() != 0; }
    /** The number of cells in the store. */
    int getNumStoredCells() const;
    /** Sets the current cell under the device lock. */
    void setCurrentCell (int cell);

protected:
    /** Changes the interval the timer is started with. */
    void setTimerInterval (int ms) noexcept { timerInterval = ms; }
    /** Records that a family request failed; a non-zero count ends cell loading with failure. */
    void raiseFailureCount() noexcept { ++failureCount; }
    /** The number of failed family requests. */
    int getFailureCount() const noexcept { return failureCount.load(); }
    /** Tells the cell loader that a cell's data has been stored (families that store cells
        themselves call it too). */
    void noteCellStored (int cell);
    /** The program changed a cell's data. An edit of the current cell makes the edit-buffer answers to
        requests sent before the pedal was given the edit stale: they hold the patch as it was and are not
        taken over the edit. */
    void noteLocalEdit (int cell);
    /** The cell a selection the program sent or queued is taking the pedal to, while the pedal has not reported
        it (-1: none on its way). */
    int getSelectionOnItsWay() const;
    /** True while an edit of the current cell is kept back from the pedal behind a selection of another cell. */
    bool isEditKeptBack() const;
    /** Removes every waiting send-queue entry of the given kinds (any thread). */
    void dropQueued (std::initializer_list<int> kinds);
    /** True while a cell-index request went out that the pedal has not answered yet (and may still answer): the
        pedal's next cell report answers it rather than telling of its footswitch. */
    bool isCellIndexRequestOpen();
    /** Signalled when isAwaitedResponse accepts a message. */
    juce::WaitableEvent& getResponseEvent() noexcept { return responseEvent; }
    /** The pedal maker's frame around a command: F0 52 00 <family id> <body> F7. Every message of
        the program to a pedal is framed here. */
    juce::MidiMessage makeCommand (std::initializer_list<juce::uint8> body) const;
    juce::MidiMessage makeCommand (const std::vector<juce::uint8>& body) const;

    /** For a pedal that acknowledges its edit-buffer loads (each load is kept in the patch it is on only then):
        waits until every load sent has been acknowledged (true at once for other pedals, or with none
        waiting). False when one is still not acknowledged waitMs (stretched by waitForPedal) after the last was
        sent; the cells written since the pedal last had acknowledged every load, any of which may lack what it was
        sent, are then given in unconfirmed and forgotten here (readBackCells brings the program's copies back to
        what the pedal holds). Any thread; never with a lock held that the pedal's answers need. */
    bool awaitWriteAcknowledgements (std::vector<int>& unconfirmed, int waitMs = acknowledgementWaitMs);
    /** Asks the pedal at once which cell it is on and waits for its answer (at most acknowledgementWaitMs, stretched
        by waitForPedal as every wait of the checks and reads below): true when it names the cell. A pedal that does
        not report the program's selections may have missed one, and a load written then would land in the patch it
        stayed on. The answer is taken here and never handled as a report: by then the program may have sent the
        pedal on. An answer naming another cell that the pedal had not named before the question went may be the
        report of a footswitch pressed as it went, the pedal's own answer following: that one is then not taken for
        the answer of the next check. True at once without an output port (nothing is written then). Any thread;
        never with a lock held that the pedal's answers need. */
    bool confirmPedalIsOn (int cell);
    /** The same, waiting for the answer at most waitMs; found: the cell the pedal named (-1: no answer). */
    bool confirmPedalIsOn (int cell, int waitMs, int* found);
    /** The cell the pedal named unasked (its footswitch) after it had answered the check before the last one and
        before the last one was asked, -1 when none: the player chose it as the program went on, and the program may
        have sent the pedal elsewhere since without having heard it. Its report still reaches handleProgramChange. */
    int getPressBeforeLastCheck() const;
    /** Reads the cell from the pedal's memory at once and waits for the answer (at most waitMs, stretched by
        waitForPedal): the patch as an edit-buffer message, empty when the pedal does not answer in time or without
        an output port. Any thread; never with a lock held that the pedal's answers need. */
    juce::MemoryBlock readCellNow (int cell, int waitMs);
    /** Reads the cell as readCellNow does: true when the pedal's memory holds the image, which is then noted as what
        the memory holds (the answer, taken later, then tells of no store made on the pedal itself). A load whose
        acknowledgement came late or not at all may be in the cell all the same. */
    bool readCellHolds (int cell, const PlimRawPresetData& image, int waitMs);
    /** Reads the cell as readCellNow does and notes the answer as what the memory holds; empty when the pedal does
        not answer in time. */
    juce::MemoryBlock readCellIntoRecord (int cell, int waitMs);
    /** True when what the device knows of the cell's memory may be a load the pedal never took: an acknowledgement
        does not say which load it answers, so when the pedal leaves one unanswered each one after it is counted for
        the load before, until the last is given up on. The cells noted so, and those given up on, stay in doubt
        until their memory is read. */
    bool isMemoryRecordInDoubt (int cell) const;
    /** True while an acknowledgement of a load given up on (awaitWriteAcknowledgements, the device timer) may still
        come: an acknowledgement counted for a later load may be that late one. Each load given up on owes one, paid
        by an acknowledgement that comes while no load waits, or by one counted for a load its patch's memory then
        turns out not to hold; the debt is forgotten at a reopen, and owedAcknowledgementLimitMs after the last
        give-up. */
    bool mayCountALateAcknowledgement() const;
    /** Takes the pedal to the cell at once (send true), the current cell too, which the pedal may have left
        unreported; or, with send false, notes that the pedal is on it (a check said so). Either way a load written
        next goes to the cell's patch, and the device awaits no selection of another cell. */
    void notePedalSentTo (int cell, bool send);
    /** Notes that the pedal's edit buffer may hold a change of the cell's patch that the program has not read (the
        pedal was found on it as the device opened, and a knob may have been turned while no program listened):
        when the pedal leaves the cell, the patch is read again from its memory, as after a knob's notice. */
    void notePedalMayHaveEdited (int cell);
    /** The cell whose patch was last changed on the pedal itself and which the pedal has not left since, as far as
        the program has heard (-1: none): its memory may hold that change, stored as the pedal left, or not. */
    int getPedalEditedCell() const;
    /** Asks the pedal at once which cell it is on and waits for its answer (at most waitMs): the
        cell it names, or -1 when it does not answer in time or without an output port. The answer is taken as
        confirmPedalIsOn takes it, never handled as a report. Any thread; never with a lock held that the pedal's
        answers need. */
    int askWhichCellPedalIsOn (int waitMs = acknowledgementWaitMs);
    /** Reads the cells again from the pedal: the current one, while the pedal is on it, from its edit buffer (an
        answer asked for before a newer edit is not taken; the polls read it again), any other by address, asked
        again by the device timer until the pedal answers. */
    void readBackCells (const std::vector<int>& cells);
    /** Loads sent to the cells were not acknowledged in time (seen by the device timer) and the cells have been
        asked for again: the user is told which patches may not hold their changes. Message thread. */
    virtual void writesUnconfirmed (const std::vector<int>& cells);
    /** The labels of the cells, for the user: "A1", "A1 and A2". */
    juce::String describeCells (const std::vector<int>& cells) const;

private:
    juce::uint8 familyByte() const noexcept { return (juce::uint8)getDeviceId(); }
    void sendOrEnqueue (bool immediate, int kind, const juce::MidiMessage& message);
    void stopDeviceTimer();
    juce::String nameForMessages (int inputIndex);
    void noteOpenStep (OpenStep step) const;
    /** Notes how long one of the pedal's answers took while it was opened (the latest counts). */
    void noteOpeningAnswer (juce::int32 ms);

    std::atomic<bool> listening{ false };
    std::atomic<MidiInputPort*> listeningPort{ nullptr };
    std::shared_ptr<PlimRawPresetData> identityReply;
    std::atomic<bool> identified{ false };
    std::atomic<int> openingAnswerMs{ 0 };
    juce::WaitableEvent identityEvent;
    std::atomic<int> loadingCells{ 0 };
    juce::WaitableEvent cellDataEvent;
    std::atomic<int> awaitedCell{ -1 };
    std::atomic<bool> awaitedCellStored{ false };
    juce::WaitableEvent responseEvent;
    std::atomic<int> failureCount{ 0 };
    std::atomic<int> editMode{ 0 };
    std::atomic<int> currentCell{ -1 };
    std::vector<std::shared_ptr<PlimRawPresetData>> cells;
    std::atomic<int> pollCount{ 0 };
    bool pendingChange = false;
    // Edits of the current cell, counted: the count when the last edit-buffer load went out (or waits in
    // the queue), and per edit-buffer request not yet answered the count it was asked at (staleStamp: the
    // pedal did not hold the latest edit then) and the cell whose patch the edit buffer held then. Under the
    // device lock.
    static constexpr juce::uint32 staleStamp = 0xFFFFFFFFu;
    juce::uint32 editStamp = 0, loadedEditStamp = 0, queuedLoadStamp = 0;
    // The cell the last selection sent from the queue took the pedal to, while the pedal has not reported it
    // (-1: none), and when it went out. Under the device lock.
    int selectionAwaited = -1;
    juce::uint32 selectionSentAt = 0;
    // When each cell-index request not yet answered went out, oldest first, and how many of the pedal's next cell
    // reports may answer requests sent before the last selection went out (they say where the pedal was before it
    // took that selection). Under the device lock.
    std::deque<juce::uint32> cellIndexRequestTimes;
    int reportsBeforeSelection = 0;
    void noteCellIndexRequest();
    /** Under the lock: true when a report of the cell can only be the pedal's own, unasked report of its footswitch,
        which answers no request: the pedal was not on the cell as far as the program knows, nor did the program send
        it there since the pedal last said where it is. An answer names the patch the pedal was on when asked, which
        either was current or, after a press, had its report come first. */
    bool isFootswitchReport (int cell) const;
    void forgetUnansweredCellIndexRequests();
    // The cell-index requests in flight as the input thread pairs them with the pedal's reports, oldest first: when
    // each went, and for a check (confirmPedalIsOn) its number, whose answer is taken on the input thread; the last
    // check answered and the cell it named. Under checkLock.
    struct CellQuery
    {
        juce::uint32 sentAt = 0, check = 0;
        // For a check: the cell it expects (-1: any), and the cell the pedal had named last when it went (-1: none).
        int expected = -1, namedBefore = -1;
    };
    std::deque<CellQuery> cellQueries;
    juce::uint32 checksSent = 0, checkAnswered = 0;
    int checkAnswer = -1;
    // A check answered with a cell it did not expect and the pedal had not named before it went may have taken the
    // report of a footswitch, pressed as the question went, for its answer: its own answer is still to come, and is
    // not the answer of the check after it. The check's number (0: none owed) and when it was answered.
    juce::uint32 answerOwedBy = 0, answerOwedSince = 0;
    // Watched from a check's answer until the next question goes: the cell the pedal named unasked meanwhile (its
    // footswitch; -1: none), which the next check keeps as the press before it (getPressBeforeLastCheck).
    bool watchingForPress = false;
    int pressAfterCheck = -1, pressBeforeLastCheck = -1;
    // Every cell the pedal has named, counted, and the last one. Under checkLock.
    juce::uint32 answersTaken = 0;
    int newestAnswer = -1;
    juce::CriticalSection checkLock;
    juce::WaitableEvent checkEvent;
    /** Under checkLock: queries the pedal left unanswered as long as a selection may wait for its report are gone. */
    void forgetUnansweredQueries();
    /** askWhichCellPedalIsOn for a check that expects the pedal on a cell (-1: any). */
    int askPedalWhere (int waitMs, int expected);
    /** Input thread: true when the cell report answers a check, or an older question with a check waiting behind
        it (it is then taken, not handled as a report). */
    bool takeCheckAnswer (const juce::MidiMessage& message);
    /** A check whose own answer did not come in time: the cell the pedal named since it went out (answersBefore:
        the count of answers then), -1 when none; the questions up to it are forgotten. */
    int takeLateCheck (juce::uint32 number, juce::uint32 answersBefore);
    /** Under the device lock: true when a queued load of a cell's patch would now reach another patch. */
    bool isLoadOvertaken (const QueuedMessage& entry) const;
    struct EditBufferRequest
    {
        juce::uint32 stamp = 0;
        // The cell the pedal was on as far as the program knew when the request went: the current cell, or the
        // one a selection sent at once took the pedal to before the program heard it get there.
        int cell = -1;
    };
    std::deque<EditBufferRequest> editBufferRequests;
    void noteEditBufferRequest();
    // Loads written to a pedal that acknowledges them, numbered from 1 in the order they went (an acknowledgement
    // answers the oldest), with when they went and the cell they were written to; and the cells written since
    // the pedal had last acknowledged every load, one of which holds what was not acknowledged. Under the device
    // lock but the count of acknowledgements, which the input thread raises.
    struct SentWrite
    {
        juce::uint32 number = 0, sentAt = 0;
        int cell = -1;
        juce::MemoryBlock image;
        // Sent while the acknowledgement of a load given up on may still come: the one counted for it may be that.
        bool mayBePaidLate = false;
    };
    std::deque<SentWrite> sentWrites;
    std::vector<int> unconfirmedCells;
    juce::uint32 writesSent = 0;
    std::atomic<juce::uint32> acknowledgementsReceived{ 0 };
    // The cell a selection sent at once took the pedal to, while the program's current cell is still the one
    // it left (-1: none). Under the device lock.
    int cellSentTo = -1;
    /** Sends an edit-buffer load written to the cell, noting it when the pedal acknowledges loads. */
    void sendWrite (const juce::MidiMessage& message, int cell);
    /** Under the lock: forgets the writes acknowledged, noting what each put into the pedal's memory. */
    void forgetAcknowledgedWrites();
    // Per cell, the image the pedal's memory holds as far as the device knows (empty: not read yet). Under the
    // device lock.
    std::vector<juce::MemoryBlock> storedImages;
    /** Under the lock: notes what the pedal's memory holds for a cell. */
    void noteImageInMemory (int cell, const void* data, size_t size);
    /** Under the lock: notes what a read of the cell found in the pedal's memory, which ends any doubt of it. */
    void noteImageReadFromMemory (int cell, const void* data, size_t size);
    // The cells noted as holding a load by an acknowledgement counted while a later load still waited for its own
    // (any of those counts may answer the load after), and the cells whose record is in doubt (see
    // isMemoryRecordInDoubt). Under the device lock.
    std::vector<int> cellsNotedSinceAllAcknowledged, cellsInDoubt;
    // The cells in doubt that the device timer asked the pedal's memory for, until the answer comes. Under the device
    // lock.
    std::vector<int> cellsReadForDoubt;
    /** Under the lock: the cells written since the pedal last acknowledged every load, and forgets them. */
    std::vector<int> takeUnconfirmedWrites();
    // The cells read again by address after a write was not acknowledged, until their data comes (the views are
    // told then), and when each was last asked for. Under the device lock.
    struct ReadBack
    {
        int cell = -1;
        juce::uint32 askedAt = 0;
    };
    std::vector<ReadBack> cellsReadBack;
    // The pedal's memory read by address: each read asked and not yet answered, oldest first, with when it went and
    // the count of writes sent by then; the reads the input thread has paired with the pedal's answers, in the order
    // the answers came; and per cell, the count of writes sent when the last write to it went. An answer to a read
    // asked before the cell was written again shows the patch as it was before that write. Under cellReadLock.
    struct CellRead
    {
        int cell = -1;
        juce::uint32 sentAt = 0, writesBefore = 0;
        bool paired = false;
        juce::uint32 waited = 0; // readCellNow's number for a read it waits for (0: none)
    };
    std::deque<CellRead> cellReads, answeredReads;
    std::vector<juce::uint32> lastWriteTo;
    juce::uint32 cellWritesSent = 0;
    // The reads readCellNow waited for, numbered; the last one answered and its answer in edit-buffer form.
    juce::uint32 readsWaited = 0, readAnswered = 0;
    juce::MemoryBlock readAnswer;
    juce::WaitableEvent readEvent;
    juce::CriticalSection cellReadLock;
    // The loads given up on whose acknowledgement may still come, oldest first: when each was given up on. Under the
    // device lock.
    std::deque<juce::uint32> owedAcknowledgements;
    /** Under the lock: true while an acknowledgement of a load given up on may still come (see
        mayCountALateAcknowledgement). */
    bool isAcknowledgementOwed (juce::uint32 now) const;
    /** Under the lock: forgets the debts older than owedAcknowledgementLimitMs, then the oldest count of those left,
        paid by late acknowledgements. */
    void payOwedAcknowledgements (juce::uint32 count);
    // Loads counted as acknowledged by an acknowledgement that may have been the late one of a load given up on, the
    // latest of each cell: the pedal may have missed them all the same, with nobody waiting to find out. Each cell is
    // read from the pedal's memory, and one that does not hold its load was not kept. Under the device lock.
    struct WriteToCheck
    {
        int cell = -1;
        juce::MemoryBlock image;
        juce::uint32 stamp = 0; // the shown patch's edit stamp when the load was counted
        bool asked = false;
    };
    std::vector<WriteToCheck> writesToCheck;
    /** Under the lock: notes a load that left the queue of sent loads counted as acknowledged by an acknowledgement
        that may not be its own, unless a later load to its cell is still on its way (that one is answered for). */
    void noteWriteToCheck (const SentWrite& written);
    /** The device timer: reads from the pedal's memory the cells of loads to check not asked for yet. A check of the
        shown patch edited in the program since is dropped: the newer edit's own load follows. */
    void askForWritesToCheck();
    /** The device timer: reads from the pedal's memory the cells whose record is in doubt (isMemoryRecordInDoubt) once
        no load waits, the shown patch too (its answer settles the record, not the copy) but a patch a selection is
        taking the pedal to. */
    void askForCellsInDoubt();
    enum class WriteCheck
    {
        none,
        held,
        notHeld
    };
    /** Under the lock: settles the check of the cell's load against its memory as read. Held, the memory holds the
        program's own load, not a patch the player stored on the pedal. editedSince: the cell is the shown patch,
        edited in the program since the load was counted (the newer edit's own load carries the whole patch). */
    WriteCheck takeWriteCheck (int cell, const std::vector<juce::uint8>& image, bool& editedSince);
    /** Notes a read of the cell's memory sent to the pedal. */
    void noteCellRead (int cell);
    /** Input thread: pairs the pedal's answer of a cell's data with the oldest read of that cell still open; the
        reads asked before it and still open were missed (the pedal answers in order). */
    void pairCellReadAnswer (const juce::MidiMessage& message);
    /** Message thread, once per answer of a cell's data, in the order they came: true when it answers a read asked
        before the program wrote the cell again. */
    bool isCellReadOvertaken (int cell);
    // When the pedal was last heard: any message on the listened port.
    std::atomic<juce::uint32> lastHeardAt{ 0 };
    /** Under the lock: notes that the cell was asked for by address, to be asked again while unanswered. */
    void noteReadBack (int cell);
    /** Reads a cell again by address at once, asked again by the device timer until the pedal answers (a copy that
        may hold what the pedal never took, whichever cell the pedal is on). */
    void readCellAgain (int cell);
    /** A read-back left unanswered for acknowledgementWaitMs (stretched by waitForPedal) while the pedal has been
        heard since it was asked is asked again (a pedal that falls silent for a while misses the question and never
        answers it), unless the pedal is on that cell by now: the polls read its edit buffer (but not whether its
        memory holds a load being checked, which is asked again). */
    void askAgainForUnansweredReadBacks();
    // Callers waiting in awaitWriteAcknowledgements: the device timer leaves the writes to them meanwhile.
    std::atomic<int> writeWaiters{ 0 };
    // The cell the program last sent (or queued) the pedal to, until the pedal reports a cell (-1: none), and
    // when; the cell whose edit was kept from the pedal meanwhile, read again once the pedal has reported
    // (-1: none). Under the device lock.
    int awaitedSelection = -1;
    juce::uint32 awaitedSelectionSince = 0;
    int unsentEditCell = -1;
    // The cell whose patch was last changed on the pedal itself (a parameter-change notice, or one the program could
    // not hear: see notePedalMayHaveEdited), until the pedal leaves it; -1: none.
    int pedalEditedCell = -1;
    // The cell of a selection that was on its way when the patch was changed on the pedal, which the change may
    // have been made to, until the pedal reports a cell it went to; -1: none.
    int pedalEditedAheadCell = -1;
    // The cells of the selections sent since the pedal last said where it is after them; and those of them a patch
    // may have been changed on (a parameter-change notice came while they were in flight), read again from the
    // pedal's memory once it has said where it went: a pedal that keeps its edit buffer on leaving stored the change
    // in the patch it passed through, which it never reported. Under the device lock.
    std::vector<int> selectionsSinceReport, cellsPassedWhileEdited;
    /** Under the lock: notes a selection sent to the pedal. */
    void noteSelectionSent (int cell);
    // The cell whose queued edit went to a pedal that acknowledges loads, until the acknowledgement comes (-1: none
    // on its way), and when it went. Under the device lock.
    int loadOnItsWayCell = -1;
    juce::uint32 loadOnItsWaySince = 0;
    // The cell whose edit the pedal took into another patch, or whose edit was kept back behind a selection and never
    // sent (undoneEditKeptBack), until its read-back comes (-1: none), and the name its copy held with that edit.
    // Under the device lock.
    int undoneEditCell = -1;
    juce::String undoneEditName;
    bool undoneEditKeptBack = false;
    // The messages the input thread has taken, counted, and the count when the last check was answered. A cell
    // report is posted to the message thread stamped with its count: one that came before a check answered since
    // tells where the pedal was before the program last asked, and the program has acted on the answer meanwhile.
    std::atomic<juce::uint32> messagesTaken{ 0 }, checkAnsweredAtMessage{ 0 };
    /** True when the posted cell report came before the answer of a check taken since. */
    bool isReportOlderThanLastCheck (const juce::MidiMessage& message) const;
    /** The pedal took a load meant for another cell into this one, as it had gone there: the cell gets its own
        patch back, written where the pedal says it is, and the pedal is taken back to the current cell. */
    void putBackPatchTakenByLoad (int cell, const std::shared_ptr<PlimRawPresetData>& image);
    /** True while the pedal may be on a cell the program sent it to (or queued it to) and has not reported yet.
        Under the lock. */
    bool isSelectionRequested() const;
    int timerInterval = 100;
    std::atomic<juce::uint32> nextTickDue{ 0 };
    std::vector<QueuedMessage> sendQueue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimHrdwDevice)
};
