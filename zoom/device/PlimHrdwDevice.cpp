#include "zoom/device/PlimHrdwDevice.h"

#include "zoom/device/LoadDeviceDataThread.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"

#include "cmn/core/AppServices.h"

#include <algorithm>
#include <cstring>

namespace
{
juce::uint32 dueTimeOf (const juce::MidiMessage& message) noexcept
{
    return (juce::uint32) (juce::int64)std::llround (message.getTimeStamp());
}

juce::MidiMessage fromBytes (std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> data (bytes);
    return juce::MidiMessage (data.data(), (int)data.size());
}

bool beginsWith (const juce::MidiMessage& message, std::initializer_list<juce::uint8> head)
{
    if (message.getRawDataSize() < (int)head.size())
        return false;

    const auto* raw = message.getRawData();
    int i = 0;
    for (auto byte : head)
        if (raw[i++] != byte)
            return false;

    return true;
}

// A cell reply holds the header F0 52 00 id 08 00 00 n lenLo lenHi, the data, five check bytes and F7.
constexpr int cellReplyHeaderSize = 10;
constexpr int cellReplyTrailerSize = 6;

juce::SpinLock openStepLock;

PlimHrdwDevice::OpenStepWatcher& openStepWatcher()
{
    static PlimHrdwDevice::OpenStepWatcher watcher;
    return watcher;
}
} // namespace

void PlimHrdwDevice::setOpenStepWatcher (OpenStepWatcher watcher)
{
    const juce::SpinLock::ScopedLockType sl (openStepLock);
    openStepWatcher() = std::move (watcher);
}

void PlimHrdwDevice::noteOpenStep (OpenStep step) const
{
    OpenStepWatcher watcher;
    {
        const juce::SpinLock::ScopedLockType sl (openStepLock);
        watcher = openStepWatcher();
    }

    if (watcher)
        watcher (*this, step);
}

PlimHrdwDevice::PlimHrdwDevice (PlimDeviceManager* managerToUse, int familyIdToUse, const juce::String& nameToUse)
    : PlimDevice (managerToUse, familyIdToUse, nameToUse)
{
}

PlimHrdwDevice::~PlimHrdwDevice() { PlimHrdwDevice::close(); }

//==============================================================================
juce::String PlimHrdwDevice::nameForMessages (int inputIndexToUse)
{
    if (getName().isNotEmpty())
        return getName();

    const auto inputs = getPortSystem().getInputs();
    return juce::isPositiveAndBelow (inputIndexToUse, inputs.size()) ? inputs[inputIndexToUse].name : juce::String();
}

juce::String PlimHrdwDevice::open (int newOutputIndex, int newInputIndex, bool identifyOnly)
{
    close();
    openingAnswerMs.store (0);

    const BusyGuard busy (*this);

    inputIndex = newInputIndex;
    outputIndex = newOutputIndex;

    const auto name = nameForMessages (newInputIndex);
    const auto withName = [&name] (const juce::String& text) { return text.replace ("_DEVICE_", name); };

    auto input = getPortSystem().openInput (newInputIndex, {}, this);
    if (input == nullptr)
    {
        close();
        return withName ("Unable to open \"_DEVICE_\" for reading");
    }

    auto output = getPortSystem().openOutput (newOutputIndex, {});
    if (output == nullptr)
    {
        input.reset();
        close();
        return withName ("Unable to open \"_DEVICE_\" for writing");
    }

    {
        const juce::ScopedLock sl (getLock());
        inputPort = std::move (input);
        outputPort = std::move (output);
        listeningPort.store (inputPort.get());
        inputPort->start();
    }
    listening.store (true);

    identityEvent.reset();
    const auto identityAskedAt = getClock().now();
    sendIdentityRequest (true);

    if (! getClock().wait (identityEvent, identityWaitMs))
    {
        close();
        return withName ("Unable to get an identity response from the  \"_DEVICE_\"");
    }

    // How long the pedal takes to answer sets how long the waits of the opening that follow give it.
    noteOpeningAnswer (DeviceClock::elapsed (getClock().now(), identityAskedAt));

    if (identifyOnly)
        return {};

    noteOpenStep (OpenStep::identified);
    setEditMode (true);
    const ControlModeGuard controlMode (*this);

    const auto infoError = queryDeviceInfo();
    if (infoError.isNotEmpty())
        return infoError;

    noteOpenStep (OpenStep::informationRead);

    {
        const juce::ScopedLock sl (getLock());
        const auto numCells = juce::jmax (0, getNumCells());
        cells.clear();
        cells.reserve ((size_t)numCells);
        for (int i = 0; i < numCells; ++i)
            cells.push_back (createRawPresetData());
        storedImages.assign ((size_t)numCells, {});
        cellsNotedSinceAllAcknowledged.clear();
        cellsInDoubt.clear();
        cellsReadForDoubt.clear();
    }

    getEffectFactory();
    noteOpenStep (OpenStep::effectFactoryBuilt);
    getDescManager(); // made here, on the message thread, before the loader needs it

    // The loader holds the device until it is done. A device without a shared owner (only tests
    // make one) is lent to it without ownership; its owner keeps it alive until the completion.
    std::shared_ptr<PlimHrdwDevice> self;
    if (const auto owner = weak_from_this().lock())
        self = std::static_pointer_cast<PlimHrdwDevice> (owner);
    else
        self = std::shared_ptr<PlimHrdwDevice> (std::shared_ptr<PlimHrdwDevice>(), this);

    auto loader = std::make_shared<LoadDeviceDataThread> (name, self);
    loader->setCompletion (LoadDeviceDataThread::makeStandardCompletion (name, self));
    LoadDeviceDataThread::launch (loader, *ProgressRunner::get());
    return {};
}

void PlimHrdwDevice::close()
{
    setEditMode (false);
    listening.store (false);
    listeningPort.store (nullptr);
    stopDeviceTimer();

    {
        const juce::ScopedLock sl (getLock());
        identityReply.reset();
        identified.store (false);
    }

    PlimDevice::close();

    const juce::ScopedLock sl (getLock());
    cells.clear();
    storedImages.clear();
    cellsNotedSinceAllAcknowledged.clear();
    cellsInDoubt.clear();
    cellsReadForDoubt.clear();
    selectionAwaited = -1;
    undoneEditCell = -1;
    sentWrites.clear();
    unconfirmedCells.clear();
    cellsReadBack.clear();
    writesSent = acknowledgementsReceived.load();
    // Reopened, the pedal answers afresh: an acknowledgement of a load given up on before is not waited for.
    owedAcknowledgements.clear();
    cellSentTo = -1;
    cellIndexRequestTimes.clear();
    reportsBeforeSelection = 0;
    selectionsSinceReport.clear();
    cellsPassedWhileEdited.clear();
    {
        const juce::ScopedLock cl (checkLock);
        cellQueries.clear();
        answerOwedBy = 0;
        watchingForPress = false;
        pressAfterCheck = pressBeforeLastCheck = -1;
    }
    if (currentCell.exchange (-1) != -1)
        noteCellChange();
}

int PlimHrdwDevice::waitForPedal (int ms) const noexcept
{
    const auto pace = openingAnswerMs.load();
    if (pace <= promptAnswerMs || ms >= slowAnswerCapMs)
        return ms;

    // A question and its answer each take about the pedal's time: twice that on top of what a prompt pedal needs.
    return juce::jmin (slowAnswerCapMs, ms + 2 * pace);
}

void PlimHrdwDevice::noteOpeningAnswer (juce::int32 ms)
{
    // The latest answer tells the pedal's pace: a pedal busy only as it was plugged in is prompt again once its
    // cells come promptly.
    openingAnswerMs.store (juce::jlimit (0, slowAnswerCapMs, (int)ms));
}

void PlimHrdwDevice::stopDeviceTimer()
{
    nextTickDue.store (0);
    if (isTimerRunning())
        stopTimer();
}

void PlimHrdwDevice::setEditMode (bool on)
{
    if (on == (editMode.load() != 0))
        return;

    sendEditMode (on, true);
    editMode.store (on ? 1 : 0);
}

bool PlimHrdwDevice::isEditMode() const { return editMode.load() != 0; }

int PlimHrdwDevice::getCurrentCell() const { return currentCell.load(); }

void PlimHrdwDevice::setCurrentCell (int cell)
{
    const juce::ScopedLock sl (getLock());
    if (currentCell.exchange (cell) != cell)
        noteCellChange();

    // Another patch in the edit buffer: no edit of the program waits to reach it. The program has put the pedal
    // where it is now: no earlier selection is on its way any more.
    loadedEditStamp = editStamp;
    selectionAwaited = -1;
    cellSentTo = -1;
}

//==============================================================================
juce::MidiMessage PlimHrdwDevice::makeCommand (std::initializer_list<juce::uint8> body) const
{
    return makeCommand (std::vector<juce::uint8> (body));
}

juce::MidiMessage PlimHrdwDevice::makeCommand (const std::vector<juce::uint8>& body) const
{
    std::vector<juce::uint8> bytes{ 0xF0, 0x52, 0x00, familyByte() };
    bytes.insert (bytes.end(), body.begin(), body.end());
    bytes.push_back (0xF7);
    return juce::MidiMessage (bytes.data(), (int)bytes.size());
}

void PlimHrdwDevice::sendOrEnqueue (bool immediate, int kind, const juce::MidiMessage& message)
{
    if (immediate)
        sendNow (message);
    else
        enqueue (kind, message);
}

void PlimHrdwDevice::sendIdentityRequest (bool immediate)
{
    sendOrEnqueue (immediate, identityRequestKind, fromBytes ({ 0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7 }));
}

void PlimHrdwDevice::sendEditMode (bool on, bool immediate)
{
    sendOrEnqueue (immediate, editModeKind, makeCommand ({ (juce::uint8) (on ? 0x50 : 0x51) }));
}

void PlimHrdwDevice::requestCurrentCellIndex (bool immediate)
{
    if (immediate)
        noteCellIndexRequest();

    sendOrEnqueue (immediate, currentCellIndexKind, makeCommand ({ 0x33 }));
}

void PlimHrdwDevice::requestCurrentCellData (bool immediate)
{
    if (immediate)
        noteEditBufferRequest();

    sendOrEnqueue (immediate, currentCellDataKind, makeCommand ({ 0x29 }));
}

void PlimHrdwDevice::noteEditBufferRequest()
{
    const juce::ScopedLock sl (getLock());
    // After a selection sent at once (an exchange's, say) the pedal plays the selected patch before it reports it:
    // the answer is of that patch, not of the current cell.
    editBufferRequests.push_back (
        { loadedEditStamp == editStamp ? editStamp : staleStamp, cellSentTo >= 0 ? cellSentTo : getCurrentCell() });

    // A pedal that leaves requests unanswered must not grow this without end.
    while (editBufferRequests.size() > 16)
        editBufferRequests.pop_front();
}

void PlimHrdwDevice::noteCellIndexRequest()
{
    {
        const juce::ScopedLock cl (checkLock);
        forgetUnansweredQueries();
        cellQueries.push_back ({ getClock().now(), 0 });
        // Asked between the program's moves no more: an answer owed then has come, and a footswitch reported since
        // is handled as the report it is.
        answerOwedBy = 0;
        watchingForPress = false;
    }

    const juce::ScopedLock sl (getLock());
    forgetUnansweredCellIndexRequests();
    cellIndexRequestTimes.push_back (getClock().now());
    while (cellIndexRequestTimes.size() > 16)
        cellIndexRequestTimes.pop_front();
}

void PlimHrdwDevice::forgetUnansweredQueries()
{
    const auto now = getClock().now();
    const auto limit = (juce::int32)waitForPedal (selectionReportLimitMs);
    while (! cellQueries.empty() && DeviceClock::elapsed (now, cellQueries.front().sentAt) >= limit)
        cellQueries.pop_front();
    while (cellQueries.size() > 16)
        cellQueries.pop_front();
    if (answerOwedBy != 0 && DeviceClock::elapsed (now, answerOwedSince) >= limit)
        answerOwedBy = 0;
}

bool PlimHrdwDevice::confirmPedalIsOn (int cell) { return confirmPedalIsOn (cell, acknowledgementWaitMs, nullptr); }

void PlimHrdwDevice::notePedalSentTo (int cell, bool send)
{
    if (! juce::isPositiveAndBelow (cell, getNumCells()))
        return;

    if (send)
        sendNow (juce::MidiMessage::programChange (1, cell & 0x7F));

    const juce::ScopedLock sl (getLock());
    awaitedSelection = cell;
    awaitedSelectionSince = getClock().now();
    cellSentTo = cell == getCurrentCell() ? -1 : cell;
    if (send)
        noteSelectionSent (cell);
}

void PlimHrdwDevice::notePedalMayHaveEdited (int cell)
{
    const juce::ScopedLock sl (getLock());
    if (juce::isPositiveAndBelow (cell, getNumCells()))
        pedalEditedCell = cell;
}

int PlimHrdwDevice::getPedalEditedCell() const
{
    const juce::ScopedLock sl (getLock());
    return pedalEditedCell;
}

bool PlimHrdwDevice::confirmPedalIsOn (int cell, int waitMs, int* found)
{
    if (found != nullptr)
        *found = -1;

    {
        // Without its port nothing reaches the pedal, a load no more than this question: there is nothing to check.
        const juce::ScopedLock sl (getLock());
        if (outputPort == nullptr)
            return true;
    }

    const int named = askPedalWhere (waitMs, cell);
    if (found != nullptr)
        *found = named;
    return named == cell;
}

int PlimHrdwDevice::getPressBeforeLastCheck() const
{
    const juce::ScopedLock cl (checkLock);
    return pressBeforeLastCheck;
}

int PlimHrdwDevice::askWhichCellPedalIsOn (int waitMs) { return askPedalWhere (waitMs, -1); }

int PlimHrdwDevice::askPedalWhere (int waitMs, int expected)
{
    {
        const juce::ScopedLock sl (getLock());
        if (outputPort == nullptr)
            return -1;
    }

    juce::uint32 number = 0, answersBefore = 0;
    {
        // Noted before it goes, so that an answer that comes at once finds it.
        const juce::ScopedLock cl (checkLock);
        forgetUnansweredQueries();
        number = ++checksSent;
        answersBefore = answersTaken;
        cellQueries.push_back ({ getClock().now(), number, expected, answersTaken != 0 ? newestAnswer : -1 });
        checkEvent.reset();

        // A footswitch the pedal reported after the last check was answered came before this question.
        pressBeforeLastCheck = watchingForPress ? pressAfterCheck : -1;
        watchingForPress = false;
        pressAfterCheck = -1;
    }

    sendNow (makeCommand ({ 0x33 }));

    // A slow pedal is given its own time: its answer, come after the wait, would be taken for the footswitch.
    const auto allowed = waitForPedal (waitMs);
    // Bounded in real time too: a virtual clock that nobody moves must not hold the caller for ever.
    const auto startedAt = juce::Time::getMillisecondCounter();
    const auto sentAt = getClock().now();
    for (;;)
    {
        {
            const juce::ScopedLock cl (checkLock);
            if ((juce::int32) (checkAnswered - number) >= 0)
                return checkAnswered == number ? checkAnswer : -1;
        }

        if (DeviceClock::elapsed (getClock().now(), sentAt) >= (juce::int32)allowed ||
            juce::Time::getMillisecondCounter() - startedAt >= (juce::uint32)allowed)
            return takeLateCheck (number, answersBefore);

        checkEvent.wait (5);
    }
}

int PlimHrdwDevice::takeLateCheck (juce::uint32 number, juce::uint32 answersBefore)
{
    const juce::ScopedLock cl (checkLock);
    if (checkAnswered == number)
        return checkAnswer;

    // A pedal that left an earlier question unanswered gives each later answer to the question before it: this
    // check's answer was taken for an older one, and every question up to it is behind its time now. They are
    // forgotten, so that the next answers pair with their own questions again; and a cell the pedal named since
    // this check went out, the newest, says where it is now all the same (a footswitch it reported too).
    const auto own = std::find_if (cellQueries.begin(), cellQueries.end(),
                                   [number] (const CellQuery& q) { return q.check == number; });
    if (own == cellQueries.end())
        return -1;

    cellQueries.erase (cellQueries.begin(), std::next (own));
    return answersTaken != answersBefore ? newestAnswer : -1;
}

bool PlimHrdwDevice::takeCheckAnswer (const juce::MidiMessage& message)
{
    if (! isProgramChange (message))
        return false;

    // The pedal answers its requests in the order they came; a report that answers none (its footswitch) takes
    // the place of the oldest, as on the message thread.
    const int named = message.getRawData()[1];
    const juce::ScopedLock cl (checkLock);
    ++answersTaken;
    newestAnswer = named;
    forgetUnansweredQueries();
    if (cellQueries.empty())
    {
        // Asked nothing: the pedal's own report (its footswitch), or the answer a check owed, which came before the
        // next question went.
        answerOwedBy = 0;
        if (watchingForPress)
            pressAfterCheck = named;
        return false;
    }

    const auto query = cellQueries.front();
    if (query.check != 0 && answerOwedBy != 0 && answerOwedBy != query.check)
    {
        // The own answer of an earlier check that took a footswitch's report for its answer: it tells where the
        // pedal was before this check's question came, and the caller of that check has moved the pedal on since.
        answerOwedBy = 0;
        return true;
    }

    cellQueries.pop_front();
    if (query.check == 0)
    {
        // With a check waiting behind it, the answer is where the pedal was just before the check: the check's own
        // answer (or, should the pedal give it to this older question, the newest one taken above) has the last
        // word, and the caller of the check moves the pedal on at once. Handled as a report after that, it would
        // take the program where the pedal no longer is.
        return std::any_of (cellQueries.begin(), cellQueries.end(), [] (const CellQuery& q) { return q.check != 0; });
    }

    checkAnswered = query.check;
    checkAnswer = named;
    checkAnsweredAtMessage.store (messagesTaken.load());
    // A cell the check did not expect, news since it went: the pedal may have reported a footswitch pressed as the
    // question went, its answer to the question following.
    if (query.expected >= 0 && named != query.expected && named != query.namedBefore)
    {
        answerOwedBy = query.check;
        answerOwedSince = getClock().now();
    }
    watchingForPress = true;
    pressAfterCheck = -1;
    checkEvent.signal();
    return true;
}

bool PlimHrdwDevice::isCellIndexRequestOpen()
{
    const juce::ScopedLock sl (getLock());
    forgetUnansweredCellIndexRequests();
    return ! cellIndexRequestTimes.empty();
}

bool PlimHrdwDevice::isFootswitchReport (int cell) const
{
    const int current = getCurrentCell();
    if (! juce::isPositiveAndBelow (current, getNumCells()) || cell == current)
        return false;

    for (const int sent : { awaitedSelection, selectionAwaited, cellSentTo })
        if (cell == sent)
            return false;

    return std::find (selectionsSinceReport.begin(), selectionsSinceReport.end(), cell) == selectionsSinceReport.end();
}

void PlimHrdwDevice::forgetUnansweredCellIndexRequests()
{
    // A request the pedal left unanswered for as long as a selection may wait for its report answers nothing now.
    const auto now = getClock().now();
    const auto limit = (juce::int32)waitForPedal (selectionReportLimitMs);
    while (! cellIndexRequestTimes.empty() && DeviceClock::elapsed (now, cellIndexRequestTimes.front()) >= limit)
        cellIndexRequestTimes.pop_front();
}

void PlimHrdwDevice::noteLocalEdit (int cell)
{
    const juce::ScopedLock sl (getLock());
    if (cell != getCurrentCell())
        return;

    editStamp = editStamp + 1 == staleStamp ? 0 : editStamp + 1;
}

void PlimHrdwDevice::selectCell (int cell, bool immediate)
{
    if (cell < 0 || cell >= getNumCells())
        return;

    // The user's choice of the shown patch while the pedal is still on its way to another (a row clicked, then a
    // file dropped on the shown row at once) brings it back; otherwise the pedal would end on the other patch.
    if (cell == getCurrentCell() && (immediate || ! isSelectionOnItsWay()))
        return;

    sendOrEnqueue (immediate, programChangeKind, juce::MidiMessage::programChange (1, cell & 0x7F));

    const juce::ScopedLock sl (getLock());
    awaitedSelection = cell;
    awaitedSelectionSince = getClock().now();
    if (immediate)
    {
        cellSentTo = cell;
        noteSelectionSent (cell);
    }
}

void PlimHrdwDevice::noteSelectionSent (int cell)
{
    if (std::find (selectionsSinceReport.begin(), selectionsSinceReport.end(), cell) == selectionsSinceReport.end())
        selectionsSinceReport.push_back (cell);

    // A pedal that never reports must not grow this without end.
    if (selectionsSinceReport.size() > 16)
        selectionsSinceReport.erase (selectionsSinceReport.begin());
}

bool PlimHrdwDevice::isSelectionRequested() const
{
    // A pedal that never reports the cell it took holds up nothing for longer than a silent pedal may stay.
    return awaitedSelection >= 0 && awaitedSelection != getCurrentCell() &&
           DeviceClock::elapsed (getClock().now(), awaitedSelectionSince) < silenceLimitMs;
}

bool PlimHrdwDevice::isSelectionOnItsWay() const { return isSelectionRequested() || isSelectionAwaited(); }

int PlimHrdwDevice::getSelectionOnItsWay() const
{
    const juce::ScopedLock sl (getLock());
    return isSelectionRequested() ? awaitedSelection : -1;
}

bool PlimHrdwDevice::isEditKeptBack() const
{
    const juce::ScopedLock sl (getLock());
    return unsentEditCell >= 0 && unsentEditCell == getCurrentCell() && isSelectionRequested();
}

void PlimHrdwDevice::handleCellDataRequest (int cell, bool immediate)
{
    if (cell < 0 || cell >= getNumCells())
        return;

    if (immediate)
        noteCellRead (cell);

    sendOrEnqueue (immediate, cellDataKind, makeCommand ({ 0x09, 0x00, 0x00, (juce::uint8) (cell & 0x7F) }));
}

void PlimHrdwDevice::noteCellRead (int cell)
{
    const juce::ScopedLock cl (cellReadLock);
    cellReads.push_back ({ cell, getClock().now(), cellWritesSent, false });

    // A pedal that leaves reads unanswered must not grow this without end.
    while (cellReads.size() > 64)
        cellReads.pop_front();
}

void PlimHrdwDevice::pairCellReadAnswer (const juce::MidiMessage& message)
{
    const int cell = message.getRawData()[7];
    const auto now = getClock().now();

    const juce::ScopedLock cl (cellReadLock);
    // A read left unanswered as long as a selection may wait for its report was missed.
    const auto limit = (juce::int32)waitForPedal (selectionReportLimitMs);
    while (! cellReads.empty() && DeviceClock::elapsed (now, cellReads.front().sentAt) >= limit)
        cellReads.pop_front();

    CellRead answered{ cell, now, 0, false };
    if (const auto found =
            std::find_if (cellReads.begin(), cellReads.end(), [cell] (const CellRead& r) { return r.cell == cell; });
        found != cellReads.end())
    {
        answered = *found;
        answered.paired = true;
        cellReads.erase (cellReads.begin(), std::next (found));
    }

    if (answered.waited != 0)
    {
        const auto* raw = message.getRawData();
        const auto size = message.getRawDataSize();
        readAnswer.reset();
        if (size >= cellReplyHeaderSize + cellReplyTrailerSize)
        {
            const juce::uint8 head[] = { 0xF0, 0x52, 0x00, familyByte(), 0x28 }, tail = 0xF7;
            readAnswer.append (head, sizeof (head));
            readAnswer.append (raw + cellReplyHeaderSize, (size_t)(size - cellReplyHeaderSize - cellReplyTrailerSize));
            readAnswer.append (&tail, 1);
        }
        readAnswered = answered.waited;
        readEvent.signal();
    }

    answeredReads.push_back (answered);
    while (answeredReads.size() > 64)
        answeredReads.pop_front();
}

juce::MemoryBlock PlimHrdwDevice::readCellNow (int cell, int waitMs)
{
    if (! juce::isPositiveAndBelow (cell, getNumCells()))
        return {};

    {
        const juce::ScopedLock sl (getLock());
        if (outputPort == nullptr)
            return {};
    }

    juce::uint32 number = 0;
    {
        // Noted before it goes, so that an answer that comes at once finds it.
        const juce::ScopedLock cl (cellReadLock);
        number = ++readsWaited;
        cellReads.push_back ({ cell, getClock().now(), cellWritesSent, false, number });
        readEvent.reset();
    }

    sendNow (makeCommand ({ 0x09, 0x00, 0x00, (juce::uint8) (cell & 0x7F) }));

    // A slow pedal is given its own time.
    const auto allowed = waitForPedal (waitMs);
    // Bounded in real time too: a virtual clock that nobody moves must not hold the caller for ever.
    const auto startedAt = juce::Time::getMillisecondCounter();
    const auto sentAt = getClock().now();
    for (;;)
    {
        {
            const juce::ScopedLock cl (cellReadLock);
            if (readAnswered == number)
                return readAnswer;
        }

        if (DeviceClock::elapsed (getClock().now(), sentAt) >= (juce::int32)allowed ||
            juce::Time::getMillisecondCounter() - startedAt >= (juce::uint32)allowed)
            return {};

        readEvent.wait (5);
    }
}

bool PlimHrdwDevice::readCellHolds (int cell, const PlimRawPresetData& image, int waitMs)
{
    const auto held = readCellNow (cell, waitMs);
    if (held.getSize() != (size_t)image.getSize() ||
        std::memcmp (held.getData(), image.getData(), held.getSize()) != 0)
        return false;

    // Noted before the answer is taken on the message thread: taken against an older record, the program's own
    // load would look like a patch the player stored on the pedal, and a view would count the edit as stored.
    const juce::ScopedLock sl (getLock());
    noteImageReadFromMemory (cell, image.getData(), (size_t)image.getSize());
    return true;
}

juce::MemoryBlock PlimHrdwDevice::readCellIntoRecord (int cell, int waitMs)
{
    auto held = readCellNow (cell, waitMs);
    // Noted before the answer is taken on the message thread, as readCellHolds does.
    if (! held.isEmpty())
    {
        const juce::ScopedLock sl (getLock());
        noteImageReadFromMemory (cell, held.getData(), held.getSize());
    }
    return held;
}

bool PlimHrdwDevice::isMemoryRecordInDoubt (int cell) const
{
    const juce::ScopedLock sl (getLock());
    return std::find (cellsInDoubt.begin(), cellsInDoubt.end(), cell) != cellsInDoubt.end();
}

bool PlimHrdwDevice::mayCountALateAcknowledgement() const
{
    const juce::ScopedLock sl (getLock());
    return isAcknowledgementOwed (getClock().now());
}

bool PlimHrdwDevice::isAcknowledgementOwed (juce::uint32 now) const
{
    // The debts are in the order of their give-ups: the latest is the last to expire.
    return ! owedAcknowledgements.empty() &&
           DeviceClock::elapsed (now, owedAcknowledgements.back()) < (juce::int32)owedAcknowledgementLimitMs;
}

void PlimHrdwDevice::payOwedAcknowledgements (juce::uint32 count)
{
    const auto now = getClock().now();
    while (! owedAcknowledgements.empty() &&
           DeviceClock::elapsed (now, owedAcknowledgements.front()) >= (juce::int32)owedAcknowledgementLimitMs)
        owedAcknowledgements.pop_front();
    for (; count > 0 && ! owedAcknowledgements.empty(); --count)
        owedAcknowledgements.pop_front();
}

bool PlimHrdwDevice::isCellReadOvertaken (int cell)
{
    const juce::ScopedLock cl (cellReadLock);
    const auto found = std::find_if (answeredReads.begin(), answeredReads.end(),
                                     [cell] (const CellRead& r) { return r.cell == cell; });
    if (found == answeredReads.end())
        return false;

    const auto read = *found;
    answeredReads.erase (found);
    return read.paired && juce::isPositiveAndBelow (cell, (int)lastWriteTo.size()) &&
           (juce::int32) (lastWriteTo[(size_t)cell] - read.writesBefore) > 0;
}

void PlimHrdwDevice::loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data)
{
    std::shared_ptr<PlimRawPresetData> image;
    juce::uint32 stamp = 0;
    int cell = -1;
    bool copyChanged = false;
    {
        const juce::ScopedLock sl (getLock());
        cell = getCurrentCell();
        if (cell < 0 || cell >= (int)cells.size())
            return;

        image = data != nullptr ? std::move (data) : cells[(size_t)cell];

        // A whole patch queued for the edit buffer (an imported file, a paste) is the cell's patch from now on, as
        // the pedal keeps what its edit buffer receives: the pedal may leave the cell before the program reads the
        // edit buffer back, and the copy would keep the old patch. An answer to an edit-buffer request sent before
        // the load goes out shows the old patch and is not taken. A load that never goes out has the cell read
        // again from the pedal's memory, as an edit's load has.
        if (! immediate && image != nullptr && image->getSize() > 0 && image != cells[(size_t)cell] &&
            (cells[(size_t)cell] == nullptr ||
             ! cells[(size_t)cell]->equals (juce::MidiMessage (image->getData(), image->getSize()))))
        {
            image = image->copy();
            setCellData (cell, image);
            noteLocalEdit (cell);
            copyChanged = true;
        }

        stamp = editStamp;

        // The program has sent the pedal to another cell, which it may hold already: a load queued now, made for
        // the cell still current here, would go out after the selection and land in the cell the pedal went to.
        // It is kept back, and the cell is read again once the pedal has said where it is (an Apply meanwhile
        // stores it with storeKeptBackEdit).
        if (! immediate && isSelectionRequested())
        {
            unsentEditCell = cell;
            image.reset();
        }
    }

    // The shown patch follows its new copy.
    if (copyChanged)
        sendChangeMessage();

    // An image without bytes has nothing to load; a bare F0 F7 would only confuse the pedal.
    if (image == nullptr || image->getSize() == 0)
        return;

    const juce::MidiMessage message (image->getData(), image->getSize());

    if (immediate)
    {
        // A load still waiting in the queue is older than this one: sent afterwards it would replace it, and a
        // pedal that keeps what its edit buffer receives would keep the older patch.
        dropQueued ({ editBufferLoadKind });
        int written = cell;
        {
            // An answer to an edit-buffer request sent before this load shows the edit buffer as it was: taken, it
            // would put back over the cell's copy a patch this load has just replaced (a Discard, say).
            const juce::ScopedLock sl (getLock());
            const bool latest = stamp == editStamp;
            noteLocalEdit (cell);
            if (latest)
                stamp = editStamp;
            // Sent right after a selection of another cell, the load goes into that cell's patch.
            if (cellSentTo >= 0)
                written = cellSentTo;
        }
        sendWrite (message, written);
        const juce::ScopedLock sl (getLock());
        loadedEditStamp = stamp;
        return;
    }

    const juce::ScopedLock sl (getLock());
    enqueue (editBufferLoadKind, message);
    sendQueue.back().cell = cell;
    queuedLoadStamp = stamp;
}

bool PlimHrdwDevice::storeKeptBackEdit()
{
    int cell = -1, selected = -1;
    std::shared_ptr<PlimRawPresetData> image;
    {
        const juce::ScopedLock sl (getLock());
        cell = getCurrentCell();
        if (unsentEditCell < 0 || unsentEditCell != cell || ! isSelectionRequested() || cell >= (int)cells.size() ||
            cells[(size_t)cell] == nullptr || cells[(size_t)cell]->getSize() == 0)
            return false;

        image = cells[(size_t)cell]->copy();
        selected = awaitedSelection;
    }

    // The pedal may be on the cell still, or already on the one selected: it is taken back to the cell whatever
    // it holds, so that the edit lands in the patch it was made to, then sent on as the user asked. A selection
    // or load still waiting was meant for the cells before this.
    dropQueued ({ programChangeKind, editBufferLoadKind });
    sendNow (juce::MidiMessage::programChange (1, cell & 0x7F));
    {
        const juce::ScopedLock sl (getLock());
        cellSentTo = -1;
        noteSelectionSent (cell);
    }
    loadPresetToEditBuffer (true, image);
    storeCurrentCell (true);
    PlimHrdwDevice::selectCell (selected, false);
    return true;
}

//==============================================================================
void PlimHrdwDevice::enqueue (int kind, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (getLock());

    if (kind == editBufferLoadKind)
        while (! sendQueue.empty() && sendQueue.back().kind == currentCellDataKind)
            sendQueue.pop_back();

    bool replaced = false;
    while (! sendQueue.empty() && sendQueue.back().kind == kind)
    {
        sendQueue.pop_back();
        replaced = true;
    }

    const auto now = getClock().now();
    setLastEnqueueTime (now);

    QueuedMessage entry{ kind, message };
    entry.message.setTimeStamp ((double)(juce::uint32) (now + (replaced ? (juce::uint32)replacedDelayMs : 0u)));
    sendQueue.push_back (std::move (entry));
}

void PlimHrdwDevice::sendNow (const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (getLock());
        if (outputPort == nullptr)
            return;

        setLastSendTime (getClock().now());
        outputPort->sendMessageNow (message);
    }

    getClock().sleep (sendPauseMs);
}

void PlimHrdwDevice::sendWrite (const juce::MidiMessage& message, int cell)
{
    if (cell >= 0)
    {
        const juce::ScopedLock cl (cellReadLock);
        if ((size_t)cell >= lastWriteTo.size())
            lastWriteTo.resize ((size_t)cell + 1, 0);
        lastWriteTo[(size_t)cell] = ++cellWritesSent;
    }

    {
        const juce::ScopedLock sl (getLock());
        // Noted before it goes, so that an acknowledgement that comes at once finds it.
        if (acknowledgesEditBufferLoads() && outputPort != nullptr)
        {
            forgetAcknowledgedWrites();
            // A later load to the cell is answered for on its own: the earlier one's patch is no longer wanted there.
            writesToCheck.erase (std::remove_if (writesToCheck.begin(), writesToCheck.end(),
                                                 [cell] (const WriteToCheck& w) { return w.cell == cell; }),
                                 writesToCheck.end());
            // Acknowledgements of loads given up on earlier, come late, answer none of the loads sent since: they
            // pay what those loads owed.
            const auto received = acknowledgementsReceived.load();
            if ((juce::int32) (received - writesSent) > 0)
            {
                payOwedAcknowledgements (received - writesSent);
                writesSent = received;
            }
            // While one is still owed, it may come while this load waits, and be counted for it.
            const auto now = getClock().now();
            sentWrites.push_back ({ ++writesSent, now, cell,
                                    juce::MemoryBlock (message.getRawData(), (size_t)message.getRawDataSize()),
                                    isAcknowledgementOwed (now) });
            if (cell >= 0 &&
                std::find (unconfirmedCells.begin(), unconfirmedCells.end(), cell) == unconfirmedCells.end())
                unconfirmedCells.push_back (cell);
        }
    }

    sendNow (message);
}

void PlimHrdwDevice::forgetAcknowledgedWrites()
{
    const auto received = acknowledgementsReceived.load();
    while (! sentWrites.empty() && (juce::int32) (received - sentWrites.front().number) >= 0)
    {
        // The pedal keeps what its edit buffer receives: an acknowledged load is in the patch's memory. Unless the
        // acknowledgement may be the late one of a load given up on, which says nothing of this load: the memory is
        // then known only once read (a store of the patch writes it again).
        const auto& written = sentWrites.front();
        if (! written.mayBePaidLate)
        {
            noteImageInMemory (written.cell, written.image.getData(), written.image.getSize());
            if (std::find (cellsNotedSinceAllAcknowledged.begin(), cellsNotedSinceAllAcknowledged.end(),
                           written.cell) == cellsNotedSinceAllAcknowledged.end())
                cellsNotedSinceAllAcknowledged.push_back (written.cell);
        }
        else
            noteWriteToCheck (written);
        sentWrites.pop_front();
    }

    if (sentWrites.empty())
    {
        // More acknowledgements than loads sent since the last give-up: the late ones of the loads given up on.
        if ((juce::int32) (received - writesSent) > 0)
        {
            payOwedAcknowledgements (received - writesSent);
            writesSent = received;
        }
        // Every load has its acknowledgement: none was missed, so each was counted for its own load.
        unconfirmedCells.clear();
        for (const int cell : cellsNotedSinceAllAcknowledged)
            cellsInDoubt.erase (std::remove (cellsInDoubt.begin(), cellsInDoubt.end(), cell), cellsInDoubt.end());
        cellsNotedSinceAllAcknowledged.clear();
    }
}

std::vector<int> PlimHrdwDevice::takeUnconfirmedWrites()
{
    // The pedal answers each load it takes, in order: which of these it missed cannot be told, so each may be.
    // One it took may still be acknowledged, late, and that acknowledgement counted for a later load: each owes its
    // acknowledgement, however long the wait since (the pedal may go on answering everything else meanwhile).
    const auto received = acknowledgementsReceived.load();
    payOwedAcknowledgements (0);
    for (const auto& written : sentWrites)
        if ((juce::int32) (received - written.number) < 0)
            owedAcknowledgements.push_back (getClock().now());
    // The load the pedal missed may be any of those since it last acknowledged every load: the cells noted by the
    // counts meanwhile may hold the load before, or the patch as it was, and those given up on the load all the same.
    for (const int cell : cellsNotedSinceAllAcknowledged)
        if (std::find (cellsInDoubt.begin(), cellsInDoubt.end(), cell) == cellsInDoubt.end())
            cellsInDoubt.push_back (cell);
    for (const int cell : unconfirmedCells)
        if (std::find (cellsInDoubt.begin(), cellsInDoubt.end(), cell) == cellsInDoubt.end())
            cellsInDoubt.push_back (cell);
    cellsNotedSinceAllAcknowledged.clear();
    auto taken = std::exchange (unconfirmedCells, {});
    writesToCheck.erase (std::remove_if (writesToCheck.begin(), writesToCheck.end(),
                                         [&taken] (const WriteToCheck& w)
                                         { return std::find (taken.begin(), taken.end(), w.cell) != taken.end(); }),
                         writesToCheck.end());
    sentWrites.clear();
    writesSent = received;
    // A load given up on went into no patch: a report of another cell coming after it tells nothing of where it went.
    loadOnItsWayCell = -1;
    return taken;
}

void PlimHrdwDevice::noteWriteToCheck (const SentWrite& written)
{
    if (written.cell < 0 || written.image.isEmpty())
        return;
    if (std::any_of (std::next (sentWrites.begin()), sentWrites.end(),
                     [&written] (const SentWrite& w) { return w.cell == written.cell; }))
        return;

    writesToCheck.erase (std::remove_if (writesToCheck.begin(), writesToCheck.end(),
                                         [&written] (const WriteToCheck& w) { return w.cell == written.cell; }),
                         writesToCheck.end());
    writesToCheck.push_back ({ written.cell, written.image, editStamp, false });
}

void PlimHrdwDevice::askForWritesToCheck()
{
    std::vector<int> toRead;
    {
        const juce::ScopedLock sl (getLock());
        forgetAcknowledgedWrites();
        for (auto it = writesToCheck.begin(); it != writesToCheck.end();)
        {
            if (it->asked)
            {
                ++it;
                continue;
            }

            // The shown patch edited in the program since, whose newer load is still to go: the answer would show
            // the patch without the edit, and put that back over the program's copy.
            if (! juce::isPositiveAndBelow (it->cell, (int)cells.size()) ||
                (it->cell == getCurrentCell() && it->stamp != editStamp))
            {
                it = writesToCheck.erase (it);
                continue;
            }

            it->asked = true;
            toRead.push_back (it->cell);
            ++it;
        }
    }

    for (const int cell : toRead)
        readCellAgain (cell);
}

void PlimHrdwDevice::askForCellsInDoubt()
{
    std::vector<int> toRead;
    {
        const juce::ScopedLock sl (getLock());
        // While a load waits for its acknowledgement, what the cells hold is still being counted.
        if (cellsInDoubt.empty() || ! sentWrites.empty() || isRestoring())
            return;

        // The record is what a view takes the patch's memory to hold when it comes to show the patch: Revert would
        // put back a load the pedal never held. The shown patch is read too: the player may step away and back before
        // a tick finds the pedal elsewhere, and a window then coming to show it takes the record. Its answer settles
        // the record only (handleCellDataResponse); a view already showing the patch keeps the record it took.
        for (const int cell : cellsInDoubt)
            if (cell != cellSentTo && juce::isPositiveAndBelow (cell, (int)cells.size()) &&
                std::none_of (cellsReadBack.begin(), cellsReadBack.end(),
                              [cell] (const ReadBack& r) { return r.cell == cell; }))
                toRead.push_back (cell);

        // The shown patch's read left unanswered is dropped from the read-backs and asked for again here: noted once.
        for (const int cell : toRead)
            if (std::find (cellsReadForDoubt.begin(), cellsReadForDoubt.end(), cell) == cellsReadForDoubt.end())
                cellsReadForDoubt.push_back (cell);
    }

    for (const int cell : toRead)
        readCellAgain (cell);
}

PlimHrdwDevice::WriteCheck PlimHrdwDevice::takeWriteCheck (int cell, const std::vector<juce::uint8>& image,
                                                           bool& editedSince)
{
    editedSince = false;
    const auto found = std::find_if (writesToCheck.begin(), writesToCheck.end(),
                                     [cell] (const WriteToCheck& w) { return w.cell == cell; });
    if (found == writesToCheck.end())
        return WriteCheck::none;

    editedSince = cell == getCurrentCell() && found->stamp != editStamp;

    const bool held =
        found->image.getSize() == image.size() && std::memcmp (found->image.getData(), image.data(), image.size()) == 0;
    writesToCheck.erase (found);
    return held ? WriteCheck::held : WriteCheck::notHeld;
}

bool PlimHrdwDevice::isWriteAwaitingAcknowledgement() const
{
    const juce::ScopedLock sl (getLock());
    const auto received = acknowledgementsReceived.load();
    return std::any_of (sentWrites.begin(), sentWrites.end(),
                        [received] (const SentWrite& w) { return (juce::int32) (received - w.number) < 0; });
}

bool PlimHrdwDevice::isReadBackAwaited() const
{
    const juce::ScopedLock sl (getLock());
    return ! cellsReadBack.empty();
}

bool PlimHrdwDevice::awaitWriteAcknowledgements (std::vector<int>& unconfirmed, int waitMs)
{
    unconfirmed.clear();

    if (! acknowledgesEditBufferLoads())
        return true;

    struct Waiting
    {
        std::atomic<int>& count;
        explicit Waiting (std::atomic<int>& c)
            : count (c)
        {
            ++count;
        }
        ~Waiting() { --count; }
    } const waiting (writeWaiters);

    // A slow pedal is given its own time: a load it acknowledges late was kept all the same.
    const auto allowed = waitForPedal (waitMs);
    // Bounded in real time too: a virtual clock that nobody moves must not hold the caller for ever.
    const auto startedAt = juce::Time::getMillisecondCounter();
    for (;;)
    {
        juce::uint32 deadline = 0;
        {
            const juce::ScopedLock sl (getLock());
            forgetAcknowledgedWrites();
            if (sentWrites.empty())
                return true;
            deadline = sentWrites.back().sentAt + (juce::uint32)allowed;
        }

        if (DeviceClock::elapsed (deadline, getClock().now()) <= 0 ||
            juce::Time::getMillisecondCounter() - startedAt >= (juce::uint32)allowed)
            break;

        responseEvent.wait (5);
    }

    const juce::ScopedLock sl (getLock());
    forgetAcknowledgedWrites();
    if (sentWrites.empty())
        return true;

    unconfirmed = takeUnconfirmedWrites();
    return false;
}

void PlimHrdwDevice::readBackCells (const std::vector<int>& cellsToRead)
{
    bool editBuffer = false;
    std::vector<int> byAddress;
    {
        const juce::ScopedLock sl (getLock());
        for (auto cell : cellsToRead)
        {
            if (! juce::isPositiveAndBelow (cell, (int)cells.size()))
                continue;

            // The pedal plays the current patch from its edit buffer, which is read when the pedal is on it; an
            // answer asked for before a newer edit is not taken (the edit's own load follows).
            if (cell == getCurrentCell() && cellSentTo < 0 && ! isSelectionRequested())
            {
                editBuffer = true;
                continue;
            }

            byAddress.push_back (cell);
            noteReadBack (cell);
        }
    }

    if (editBuffer)
        requestCurrentCellData (true);
    for (auto cell : byAddress)
        handleCellDataRequest (cell, true);
}

void PlimHrdwDevice::noteReadBack (int cell)
{
    const auto now = getClock().now();
    const auto found = std::find_if (cellsReadBack.begin(), cellsReadBack.end(),
                                     [cell] (const ReadBack& r) { return r.cell == cell; });
    if (found == cellsReadBack.end())
        cellsReadBack.push_back ({ cell, now });
    else
        found->askedAt = now;
}

void PlimHrdwDevice::readCellAgain (int cell)
{
    {
        const juce::ScopedLock sl (getLock());
        if (! juce::isPositiveAndBelow (cell, (int)cells.size()))
            return;
        noteReadBack (cell);
    }

    handleCellDataRequest (cell, true);
}

void PlimHrdwDevice::askAgainForUnansweredReadBacks()
{
    std::vector<int> again;
    {
        const juce::ScopedLock sl (getLock());
        const auto now = getClock().now();
        const auto heardAt = lastHeardAt.load();
        // A cell the pedal is on by now is not asked again: its polls read the edit buffer, and the patch's memory
        // read now would come back over an edit the program may have made to it since. But for a check of a load
        // counted on an acknowledgement that may be another's: the edit buffer cannot tell whether the memory holds
        // the load, and the answer to a check of the shown patch leaves its copy alone.
        const bool onCurrent = cellSentTo < 0 && ! isSelectionRequested();
        for (auto it = cellsReadBack.begin(); it != cellsReadBack.end();)
        {
            if (DeviceClock::elapsed (now, it->askedAt) < (juce::int32)waitForPedal (acknowledgementWaitMs) ||
                DeviceClock::elapsed (heardAt, it->askedAt) <= 0)
            {
                ++it;
            }
            else if (onCurrent && it->cell == getCurrentCell() &&
                     std::none_of (writesToCheck.begin(), writesToCheck.end(),
                                   [cell = it->cell] (const WriteToCheck& w) { return w.cell == cell && w.asked; }))
            {
                it = cellsReadBack.erase (it);
            }
            else
            {
                again.push_back (it->cell);
                it->askedAt = now;
                ++it;
            }
        }
    }

    for (auto cell : again)
        handleCellDataRequest (cell, true);
}

juce::String PlimHrdwDevice::describeCells (const std::vector<int>& cellsToDescribe) const
{
    juce::StringArray labels;
    for (auto cell : cellsToDescribe)
        labels.add (getCellLabel (cell));

    if (labels.size() < 2)
        return labels.joinIntoString ({});

    const auto last = labels[labels.size() - 1];
    labels.remove (labels.size() - 1);
    return labels.joinIntoString (", ") + " and " + last;
}

void PlimHrdwDevice::writesUnconfirmed (const std::vector<int>& cellsWritten)
{
    // A backup restore tells its own failure when it ends.
    if (isRestoring() || cellsWritten.empty())
        return;

    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage ("The pedal did not confirm that it kept the changes written to patch " +
                                    describeCells (cellsWritten) +
                                    ": they may be missing from the pedal. The program now shows the patch as the "
                                    "pedal holds it.");
}

void PlimHrdwDevice::dropQueued (std::initializer_list<int> kinds)
{
    const juce::ScopedLock sl (getLock());
    sendQueue.erase (std::remove_if (sendQueue.begin(), sendQueue.end(),
                                     [kinds] (const QueuedMessage& entry)
                                     { return std::find (kinds.begin(), kinds.end(), entry.kind) != kinds.end(); }),
                     sendQueue.end());
}

std::vector<PlimHrdwDevice::QueuedMessage> PlimHrdwDevice::getSendQueue() const
{
    const juce::ScopedLock sl (getLock());
    return sendQueue;
}

bool PlimHrdwDevice::isSelectionAwaited() const
{
    const juce::ScopedLock sl (getLock());
    return selectionAwaited >= 0 && DeviceClock::elapsed (getClock().now(), selectionSentAt) <
                                        (juce::int32)waitForPedal (selectionReportLimitMs);
}

bool PlimHrdwDevice::isLoadOvertaken (const QueuedMessage& entry) const
{
    return entry.kind == editBufferLoadKind && entry.cell >= 0 &&
           (entry.cell != getCurrentCell() || isSelectionAwaited());
}

void PlimHrdwDevice::timerCallback()
{
    const auto now = getClock().now();
    bool queueWasEmpty;

    // A load the pedal has not acknowledged in its time was not kept: the cells it may have gone to are read again,
    // and the user is told. Left to a store that waits for the acknowledgement itself.
    if (writeWaiters.load() == 0)
    {
        std::vector<int> unconfirmed;
        bool failed = false;
        {
            const juce::ScopedLock sl (getLock());
            forgetAcknowledgedWrites();
            if (! sentWrites.empty() && DeviceClock::elapsed (now, sentWrites.front().sentAt) >=
                                            (juce::int32)waitForPedal (acknowledgementWaitMs))
            {
                unconfirmed = takeUnconfirmedWrites();
                failed = true;
            }
        }

        if (failed)
        {
            readBackCells (unconfirmed);
            writesUnconfirmed (unconfirmed);
        }
    }

    askForWritesToCheck();
    askForCellsInDoubt();
    askAgainForUnansweredReadBacks();

    {
        const juce::ScopedLock sl (getLock());
        if (! sendQueue.empty() && DeviceClock::elapsed (now, dueTimeOf (sendQueue.front().message)) >= 0)
        {
            const auto entry = sendQueue.front();
            sendQueue.erase (sendQueue.begin());

            if (isLoadOvertaken (entry))
            {
                // The pedal has left the patch this edit was made to, or a selection on its way may have taken
                // it elsewhere: loaded now, the edit would replace the patch the pedal is on (which a pedal that
                // keeps what its edit buffer receives would lose). It goes nowhere, and the program's copy of
                // its patch, which holds it, is read back from the pedal's memory instead.
                readCellAgain (entry.cell);
            }
            else
            {
                if (entry.kind == currentCellDataKind)
                    noteEditBufferRequest();
                if (entry.kind == currentCellIndexKind)
                    noteCellIndexRequest();
                if (entry.kind == cellDataKind && entry.message.getRawDataSize() == 9)
                    noteCellRead (entry.message.getRawData()[7]);
                if (entry.kind == programChangeKind && entry.message.isProgramChange())
                    noteSelectionSent (entry.message.getProgramChangeNumber());
                if (entry.kind == programChangeKind && entry.message.isProgramChange() &&
                    entry.message.getProgramChangeNumber() != getCurrentCell())
                {
                    selectionAwaited = entry.message.getProgramChangeNumber();
                    selectionSentAt = now;
                    forgetUnansweredCellIndexRequests();
                    reportsBeforeSelection = (int)cellIndexRequestTimes.size();
                    cellSentTo = selectionAwaited;
                }
                if (entry.kind == editBufferLoadKind)
                    sendWrite (entry.message, entry.cell);
                else
                    sendNow (entry.message);
                if (entry.kind == editBufferLoadKind)
                {
                    loadedEditStamp = queuedLoadStamp;
                    if (acknowledgesEditBufferLoads())
                    {
                        loadOnItsWayCell = entry.cell;
                        loadOnItsWaySince = now;
                    }
                }
            }

            nextTickDue.store (now + (juce::uint32)timerInterval);
            return;
        }

        queueWasEmpty = sendQueue.empty();
    }

    const auto due = nextTickDue.load();
    const auto late = (due != 0 && DeviceClock::elapsed (now, due) > 0) ? DeviceClock::elapsed (now, due) : 0;

    if (getBusyCount() != 0 || late >= lateTickMs)
    {
        setLastActivityTime (now);
    }
    else if (queueWasEmpty)
    {
        if (DeviceClock::elapsed (now, getLastActivityTime()) >= silenceLimitMs)
        {
            postDeviceEvent (deviceLost);
            stopDeviceTimer();
            return;
        }

        if (DeviceClock::elapsed (now, getLastSendTime()) >= pollIdleMs)
            poll();
    }

    nextTickDue.store (now + (juce::uint32)timerInterval);
}

void PlimHrdwDevice::poll()
{
    requestCurrentCellIndex (true);
    getClock().sleep (sendPauseMs);
    requestCurrentCellData (true);
    ++pollCount;
}

//==============================================================================
void PlimHrdwDevice::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (source == nullptr || source != listeningPort.load())
        return;

    setLastActivityTime (getClock().now());
    lastHeardAt.store (getClock().now());

    if (! listening.load())
        return;

    const auto taken = ++messagesTaken;

    if (isAwaitedResponse (message))
    {
        ++acknowledgementsReceived;
        responseEvent.signal();
    }

    if (identified.load() && takeCheckAnswer (message))
        return;

    if (identified.load() && isCellDataResponse (message))
        pairCellReadAnswer (message);

    if (! identified.load())
    {
        processResponse (message, false);
    }
    else if (isProgramChange (message))
    {
        // Stamped with its place among the messages taken: the message thread may handle it only after the program
        // has asked the pedal where it is again.
        auto stamped = message;
        stamped.setTimeStamp ((double)taken);
        handleDeviceResponseAsync (stamped, true);
    }
    else
    {
        handleDeviceResponseAsync (message, true);
    }
}

void PlimHrdwDevice::handleDeviceResponseAsync (const juce::MidiMessage& message, bool checkConnection)
{
    const auto weakSelf = weak_from_this();
    if (weakSelf.expired())
        return;

    juce::MessageManager::callAsync (
        [weakSelf, message, checkConnection]
        {
            if (const auto document = weakSelf.lock())
                static_cast<PlimHrdwDevice&> (*document).processResponse (message, checkConnection);
        });
}

void PlimHrdwDevice::processResponse (const juce::MidiMessage& message, bool checkConnection)
{
    if (! isLoadingCells() && checkConnection && ! isConnected())
        return;

    // Taken in the order the pedal answered: a report of another cell that comes before the acknowledgement of a
    // load tells that the pedal took the load after it had moved.
    if (isAwaitedResponse (message))
    {
        const juce::ScopedLock sl (getLock());
        loadOnItsWayCell = -1;
    }

    if (isIdentityResponse (message))
        handleIdentityResponse (message);
    else if (isExtraResponse (message))
        handleExtraResponse (message);
    else if (isProgramChange (message))
        handleProgramChange (message);
    else if (isCellDataResponse (message))
        handleCellDataResponse (message);
    else if (isCurrentCellDataResponse (message))
        handleCurrentCellDataResponse (message);
    else if (isFamilyResponse (message))
        handleFamilyResponse (message);
    else if (isParameterChange (message))
        handleParameterChange (message);
}

std::shared_ptr<PlimRawPresetData> PlimHrdwDevice::createRawPresetData()
{
    return std::make_shared<PlimRawPresetData>();
}

bool PlimHrdwDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    return message.getRawDataSize() == 15 && beginsWith (message, { 0xF0, 0x7E, 0x00, 0x06, 0x02, 0x52 });
}

void PlimHrdwDevice::handleIdentityResponse (const juce::MidiMessage& message)
{
    {
        const juce::ScopedLock sl (getLock());
        const auto* raw = message.getRawData();
        const auto size = message.getRawDataSize();

        identityReply = std::make_shared<PlimRawPresetData> (message);
        setFamilyId (size > 6 ? raw[6] : 0);
        if (size > 8)
            setDeviceCode (raw[8]);

        juce::String firmware;
        for (int i = 10; i <= 13 && i < size; ++i)
            if (raw[i] != 0)
                firmware += (juce::juce_wchar)raw[i];

        setFirmwareVersion (firmware);
        identified.store (true);
    }

    identityEvent.signal();
}

std::shared_ptr<PlimRawPresetData> PlimHrdwDevice::getIdentityResponse() const
{
    const juce::ScopedLock sl (getLock());
    return identityReply != nullptr ? identityReply->copy() : nullptr;
}

juce::String PlimHrdwDevice::queryDeviceInfo() { return {}; }

bool PlimHrdwDevice::isExtraResponse (const juce::MidiMessage&) { return false; }

void PlimHrdwDevice::handleExtraResponse (const juce::MidiMessage&) {}

bool PlimHrdwDevice::isProgramChange (const juce::MidiMessage& message)
{
    return message.getRawDataSize() == 2 && message.getRawData()[0] == 0xC0;
}

bool PlimHrdwDevice::isReportOlderThanLastCheck (const juce::MidiMessage& message) const
{
    // Reports the program makes up itself carry no stamp.
    const auto stamp = message.getTimeStamp();
    if (stamp < 1.0)
        return false;

    return (juce::int32) (checkAnsweredAtMessage.load() - (juce::uint32) (juce::int64)stamp) > 0;
}

void PlimHrdwDevice::putBackPatchTakenByLoad (int cell, const std::shared_ptr<PlimRawPresetData>& image)
{
    const int back = getCurrentCell();
    if (! juce::isPositiveAndBelow (cell, getNumCells()) || image == nullptr || image->getSize() == 0)
        return;

    // Written only where the pedal says it is, as its own message: a load of the current patch still queued stays
    // queued for it, and goes once the pedal is back there.
    std::vector<int> unconfirmed;
    bool written = false;
    if (back != cell)
        notePedalSentTo (cell, true);
    if (confirmPedalIsOn (cell))
    {
        sendWrite (juce::MidiMessage (image->getData(), image->getSize()), cell);
        written = awaitWriteAcknowledgements (unconfirmed);
    }
    if (back != cell && juce::isPositiveAndBelow (back, getNumCells()))
    {
        notePedalSentTo (back, true);
        confirmPedalIsOn (back);
    }

    // The pedal may still hold the other patch's edit there: the list shows what it holds, and the user is told.
    if (! written)
    {
        if (std::find (unconfirmed.begin(), unconfirmed.end(), cell) == unconfirmed.end())
            unconfirmed.push_back (cell);
        readBackCells (unconfirmed);
        writesUnconfirmed (unconfirmed);
    }
}

void PlimHrdwDevice::handleProgramChange (const juce::MidiMessage& message)
{
    const int cell = message.getRawData()[1];

    // A load on its way as this report came was taken into the reported patch, not the one it was made for. When
    // the program has asked the pedal where it is since the report came, and acted on the answer (a row written,
    // the pedal taken there and back), the report no longer says where the pedal is: followed, it would take the
    // program where the pedal is not, and the reported patch's own patch would be written where the pedal is. The
    // reported patch gets its own patch back where the pedal says it is, and the load's patch is read again. The
    // load stays on its way until its acknowledgement is handled: a later report that came before it (the player
    // pressed again) names the patch that took the load, which gets its own back too.
    if (isReportOlderThanLastCheck (message))
    {
        int intended = -1;
        std::shared_ptr<PlimRawPresetData> reportedImage;
        {
            const juce::ScopedLock sl (getLock());
            if (loadOnItsWayCell >= 0 && loadOnItsWayCell != cell &&
                DeviceClock::elapsed (getClock().now(), loadOnItsWaySince) < silenceLimitMs &&
                juce::isPositiveAndBelow (cell, (int)cells.size()))
            {
                // It still pairs with a request, as any answer does.
                if (! isFootswitchReport (cell))
                {
                    if (! cellIndexRequestTimes.empty())
                        cellIndexRequestTimes.pop_front();
                    reportsBeforeSelection = std::max (0, reportsBeforeSelection - 1);
                }

                intended = loadOnItsWayCell;
                if (const auto& image = cells[(size_t)cell]; image != nullptr && image->getSize() > 0)
                    reportedImage = image->copy();
                undoneEditCell = intended;
                undoneEditName = getPresetName (intended);
                undoneEditKeptBack = false;
            }
        }

        if (intended >= 0)
        {
            if (reportedImage != nullptr && isConnected())
                putBackPatchTakenByLoad (cell, reportedImage);
            readCellAgain (intended);
            return;
        }
    }

    int unsent = -1;
    bool mayPrecedeSelection = false;
    bool editedHere = false;
    std::vector<int> passedWhileEdited;
    {
        const juce::ScopedLock sl (getLock());

        // The report answers the oldest cell-index request still open, or none (the footswitch). A pedal that
        // does not report the program's selections tells where it went only by what it reports after it: one
        // that still names the current cell says it is back there, unless it may answer a request sent before
        // the selection went out. A footswitch reported while a request is open takes neither that request nor
        // an answer owed from before the selection: taken for the request's answer, each later answer would be
        // paired with the request after its own, and the answer to a request sent just before a selection, come
        // after it, would be taken for the pedal's word that it stayed where it was.
        const bool footswitch = isFootswitchReport (cell);
        if (! footswitch && ! cellIndexRequestTimes.empty())
            cellIndexRequestTimes.pop_front();
        mayPrecedeSelection = reportsBeforeSelection > 0;
        if (! footswitch)
            reportsBeforeSelection = std::max (0, reportsBeforeSelection - 1);

        // The pedal has said where it is: any selection the program sent before is taken or overtaken. A report
        // of the current cell heard while the selection still waits in the queue, or one that may answer a
        // request sent before the selection went out, says only where the pedal was before it: the selection is
        // still on its way. An edit kept back behind it stays kept back, for Apply to store in the patch it was
        // made to; forgotten here, the edit would be read away from the program's copy, or a later one sent
        // after the selection and dropped there, and a store of the current cell would find nothing to store.
        const bool selectionQueued = std::any_of (sendQueue.begin(), sendQueue.end(),
                                                  [this] (const QueuedMessage& entry)
                                                  {
                                                      return entry.kind == programChangeKind &&
                                                             entry.message.isProgramChange() &&
                                                             entry.message.getProgramChangeNumber() == awaitedSelection;
                                                  });
        const bool selectionStillOnItsWay = cell == getCurrentCell() && isSelectionRequested() &&
                                            (selectionQueued || (mayPrecedeSelection && isSelectionAwaited()));
        if (! selectionStillOnItsWay)
        {
            awaitedSelection = -1;
            cellSentTo = -1;
            unsent = std::exchange (unsentEditCell, -1);

            // The kept-back edit never reached the pedal, whether it went to the patch chosen or missed the
            // selection and stayed: it is read away below. A name the user gave the patch is then in no patch,
            // which its read-back tells.
            if (unsent >= 0)
            {
                undoneEditCell = unsent;
                undoneEditName = getPresetName (unsent);
                undoneEditKeptBack = true;
            }
        }

        // Once the pedal has said where it went after the selections sent, the patches it passed through while one
        // was changed on it are read again, but the one it is on now (its edit buffer is read after the change).
        if (! mayPrecedeSelection || cell == selectionAwaited)
        {
            selectionsSinceReport.clear();
            passedWhileEdited = std::exchange (cellsPassedWhileEdited, {});
            editedHere =
                std::find (passedWhileEdited.begin(), passedWhileEdited.end(), cell) != passedWhileEdited.end();
            passedWhileEdited.erase (std::remove (passedWhileEdited.begin(), passedWhileEdited.end(), cell),
                                     passedWhileEdited.end());
        }

        if (cell == getCurrentCell() && ! mayPrecedeSelection)
            selectionAwaited = -1;
    }

    if (cell == getCurrentCell())
    {
        readBackCells (passedWhileEdited);
        if (unsent >= 0)
            readCellAgain (unsent);
        return;
    }

    int left = -1;
    bool loadDropped = false;
    std::shared_ptr<PlimRawPresetData> enteredImage;
    {
        const juce::ScopedLock sl (getLock());

        // The pedal went to this cell (its footswitch) while the edit of the cell it left was on its way and not yet
        // acknowledged: it took the edit into this cell's patch, which it keeps, and the cell it left never got it.
        // This cell is written again with what it held, and the left one read again like a load that never went.
        const bool loadTakenHere = loadOnItsWayCell >= 0 && loadOnItsWayCell == getCurrentCell() &&
                                   DeviceClock::elapsed (getClock().now(), loadOnItsWaySince) < silenceLimitMs;
        loadOnItsWayCell = -1;
        if (loadTakenHere && juce::isPositiveAndBelow (cell, (int)cells.size()))
        {
            loadDropped = true;
            if (const auto& image = cells[(size_t)cell]; image != nullptr && image->getSize() > 0)
                enteredImage = image->copy();

            // The name the edit gave the left patch: its read-back tells whether the pedal holds another.
            undoneEditCell = getCurrentCell();
            undoneEditName = getPresetName (undoneEditCell);
            undoneEditKeptBack = false;
        }

        // The pedal is on another patch now (its footswitch, or a selection of the program): an edit-buffer load
        // still waiting in the queue was made for the patch it left, and the pedal would take it into the patch it
        // is on.
        left = getCurrentCell();
        loadDropped = loadDropped || unsent >= 0;
        // A patch changed on the pedal may have been left before its edit buffer was read: the pedal may have
        // stored the change into it, so the program's copy is read again from the pedal's memory.
        loadDropped = loadDropped || std::exchange (pedalEditedCell, -1) == left;
        // The knob may have been turned here, on a patch a selection took the pedal to before it said so: the
        // edit buffer read now holds that change, which the pedal drops if it leaves without storing, so this
        // patch too is read again from the pedal's memory when the pedal leaves it.
        if (std::exchange (pedalEditedAheadCell, -1) == cell || editedHere)
            pedalEditedCell = cell;
        if (std::any_of (sendQueue.begin(), sendQueue.end(),
                         [] (const QueuedMessage& entry) { return entry.kind == editBufferLoadKind; }))
        {
            dropQueued ({ editBufferLoadKind });
            loadDropped = true;
        }

        currentCell.store (cell);
        noteCellChange();
        loadedEditStamp = editStamp;
        pendingChange = true;
        // The pedal has taken a patch after the selection: the one asked for, or one the player chose since. A
        // report of another cell that may answer a request sent before the selection went out tells only where the
        // pedal was until then (a row chosen just before Next, reached as Next's selection left): the selection is
        // still on its way, and a load made now for this cell would land in the patch the pedal goes to.
        if (! mayPrecedeSelection || cell == selectionAwaited)
            selectionAwaited = -1;
    }

    if (enteredImage != nullptr && isConnected())
        loadPresetToEditBuffer (true, enteredImage);

    // The program's copy of the left patch may hold the edit that never reached the pedal: it is read again, and
    // asked for again should the pedal leave the question unanswered.
    if (loadDropped)
        readCellAgain (left);
    readBackCells (passedWhileEdited);

    postDeviceEvent (currentCellChanged);
}

bool PlimHrdwDevice::isCellDataResponse (const juce::MidiMessage& message)
{
    return message.getRawDataSize() > 7 && beginsWith (message, { 0xF0, 0x52, 0x00, familyByte(), 0x08, 0x00, 0x00 });
}

void PlimHrdwDevice::handleCellDataResponse (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    const int cell = raw[7];

    // The pedal read the cell before the program wrote it again: the answer shows the patch as it was before that
    // write, which either holds now or, not acknowledged, has the cell read again. Taken, it would put the old patch
    // back into the program's copy, and into what the device knows of the pedal's memory.
    if (isCellReadOvertaken (cell))
    {
        noteCellStored (cell);
        return;
    }

    // Too short to hold the header, the check bytes and F7: there is no data to take.
    if (size < cellReplyHeaderSize + cellReplyTrailerSize)
        return;

    bool renameUndone = false, renameKeptBack = false, readBack = false, storedOnPedal = false, newToProgram = false, notKept = false,
         notKeptShown = false;
    {
        const juce::ScopedLock sl (getLock());
        if (cell >= (int)cells.size())
            return;

        // Loads the pedal acknowledged before it sent this are older than what it read: noted first, they do not
        // overwrite it in the record of its memory.
        forgetAcknowledgedWrites();

        const juce::uint8 head[] = { 0xF0, 0x52, 0x00, familyByte(), 0x28 };
        const auto bodySize = (size_t)(size - cellReplyHeaderSize - cellReplyTrailerSize);
        std::vector<juce::uint8> image (sizeof (head) + bodySize + 1);
        std::memcpy (image.data(), head, sizeof (head));
        std::memcpy (image.data() + sizeof (head), raw + cellReplyHeaderSize, bodySize);
        image.back() = 0xF7;

        // A cell read to check a load of the program's: the memory holds that load, or the load was not kept.
        bool editedSince = false;
        const auto check = takeWriteCheck (cell, image, editedSince);
        // The shown patch's copy follows the pedal's edit buffer, not its memory: it may hold an edit made in the
        // program while the check was on its way, or a knob turned on the pedal, neither of which the memory holds.
        // The memory read to check a load says only whether the load was kept; put into the copy, it would take those
        // changes out of it (and the next edit, made on that copy, out of the pedal). An edit made since has its own
        // load, which carries the whole patch: the check is then moot.
        const bool shownChecked = check != WriteCheck::none && cell == getCurrentCell();
        notKept = check == WriteCheck::notHeld && ! editedSince;
        notKeptShown = notKept && shownChecked;
        // The acknowledgement counted for that load was the late one of a load given up on.
        if (notKept)
            payOwedAcknowledgements (1);

        // A record in doubt read to settle it. Read while the pedal is on the patch, the memory settles the record
        // alone: the shown copy follows the edit buffer, as it does for a check.
        const auto doubtRead = std::find (cellsReadForDoubt.begin(), cellsReadForDoubt.end(), cell);
        const bool readForDoubt = doubtRead != cellsReadForDoubt.end();
        if (readForDoubt)
            cellsReadForDoubt.erase (doubtRead);
        const bool shownRecordOnly = shownChecked || (readForDoubt && cell == getCurrentCell());

        // A read that brings what the program's copy holds already has nothing new to show.
        const auto& held = cells[(size_t)cell];
        newToProgram = ! shownRecordOnly && (held == nullptr || (size_t)held->getSize() != image.size() ||
                                             std::memcmp (held->getData(), image.data(), image.size()) != 0);

        if (! shownRecordOnly)
        {
            auto data = createRawPresetData();
            data->setData (image.data(), (int)image.size());
            setCellData (cell, std::move (data));
        }

        // A patch that differs from what the device knew the pedal's memory to hold was stored by the pedal itself
        // (its edit buffer, kept as it left the patch): a view showing it measures an edit against it from now on.
        // Not so a record in doubt read to settle it: it may only have been wrong.
        if (juce::isPositiveAndBelow (cell, (int)storedImages.size()))
        {
            const auto& known = storedImages[(size_t)cell];
            storedOnPedal = check != WriteCheck::held && ! readForDoubt && ! known.isEmpty() &&
                            (known.getSize() != image.size() ||
                             std::memcmp (known.getData(), image.data(), image.size()) != 0);
        }
        noteImageReadFromMemory (cell, image.data(), image.size());

        if (cell == undoneEditCell)
        {
            undoneEditCell = -1;
            renameUndone = getPresetName (cell) != undoneEditName;
            renameKeptBack = undoneEditKeptBack;
        }

        if (const auto found = std::find_if (cellsReadBack.begin(), cellsReadBack.end(),
                                             [cell] (const ReadBack& r) { return r.cell == cell; });
            found != cellsReadBack.end())
        {
            cellsReadBack.erase (found);
            readBack = true;
        }
    }

    noteCellStored (cell);

    if (storedOnPedal)
        noteStoredOnPedal();

    // A cell read again after a write the pedal did not acknowledge: the list shows what the pedal holds. One read
    // again that holds what the program showed already is no news: a view refreshed for it would close a menu the
    // user has open.
    if ((readBack && newToProgram) || storedOnPedal)
        sendChangeMessage();

    // A load counted as acknowledged that the pedal's memory does not hold: the acknowledgement was another's. The
    // shown patch is then read from the edit buffer the pedal plays it from.
    if (notKeptShown)
        readBackCells ({ cell });
    if (notKept)
        writesUnconfirmed ({ cell });

    // The user's new name never reached the patch it was given to, and the list now shows the old one again.
    if (renameUndone)
        juce::MessageManager::callAsync (
            [renameKeptBack]
            {
                if (auto* services = cmn::AppServices::get())
                    services->showMessageSplash (
                        renameKeptBack
                            ? "The patch was not renamed: the pedal was on its way to another patch when it was named."
                            : "The patch was not renamed: the pedal went to another patch before it took the name.",
                        1.0f);
            });
}

void PlimHrdwDevice::noteCellStored (int cell)
{
    if (cell == awaitedCell.load())
        awaitedCellStored.store (true);

    cellDataEvent.signal();
}

bool PlimHrdwDevice::isCurrentCellDataResponse (const juce::MidiMessage& message)
{
    return message.getRawDataSize() > 5 && beginsWith (message, { 0xF0, 0x52, 0x00, familyByte(), 0x28 });
}

void PlimHrdwDevice::handleCurrentCellDataResponse (const juce::MidiMessage& message)
{
    bool sendChange = false;
    {
        const juce::ScopedLock sl (getLock());
        const auto cell = getCurrentCell();

        // Asked for before the pedal held the program's latest edit, the answer shows the patch as it was. Asked for
        // while the pedal was on another patch than the current cell now, it shows that patch: taken, it would put
        // one patch over another's copy.
        EditBufferRequest asked{ editStamp, cell };
        if (! editBufferRequests.empty())
        {
            asked = editBufferRequests.front();
            editBufferRequests.pop_front();
        }

        // Without a known current cell that holds an image object there is nothing to compare with
        // or to replace; the next poll asks again.
        if (cell < 0 || cell >= (int)cells.size() || cells[(size_t)cell] == nullptr)
            return;

        if (asked.stamp == editStamp && asked.cell == cell && ! cells[(size_t)cell]->equals (message))
        {
            auto data = createRawPresetData();
            data->setData (message.getRawData(), message.getRawDataSize());
            setCellData (cell, std::move (data));
            pendingChange = true;
        }

        sendChange = pendingChange;
        pendingChange = false;
    }

    if (sendChange)
        sendChangeMessage();
}

bool PlimHrdwDevice::isFamilyResponse (const juce::MidiMessage&) { return false; }

void PlimHrdwDevice::handleFamilyResponse (const juce::MidiMessage&) {}

bool PlimHrdwDevice::isParameterChange (const juce::MidiMessage& message)
{
    return message.getRawDataSize() > 5 && beginsWith (message, { 0xF0, 0x52, 0x00, familyByte(), 0x31 });
}

void PlimHrdwDevice::handleParameterChange (const juce::MidiMessage&)
{
    // A knob turned on the pedal changed its edit buffer, which the program's copy of the current patch does not
    // hold yet, and which a pedal that keeps its edit buffer stores into the patch when it leaves it. The edit
    // buffer is read and taken; asked after the current cell, as the poll asks, its answer follows the pedal's
    // report of a selection sent before it and is placed in the cell it comes from.
    {
        const juce::ScopedLock sl (getLock());
        pedalEditedCell = getCurrentCell();
        // A selection the program sent that the pedal has not reported yet may have taken it to that patch
        // already, and the knob was turned there: that patch too is read again when the pedal leaves it.
        pedalEditedAheadCell = isSelectionAwaited() ? selectionAwaited : -1;
        // The selections sent since the pedal last said where it is may have taken it through other patches, one of
        // which the knob may have been turned on before the pedal left it.
        for (const int passed : selectionsSinceReport)
            if (std::find (cellsPassedWhileEdited.begin(), cellsPassedWhileEdited.end(), passed) ==
                cellsPassedWhileEdited.end())
                cellsPassedWhileEdited.push_back (passed);
    }
    requestCurrentCellIndex (false);
    requestCurrentCellData (false);
    postDeviceEvent (parameterChanged);
}

bool PlimHrdwDevice::isAwaitedResponse (const juce::MidiMessage&) { return false; }

//==============================================================================
void PlimHrdwDevice::setCellData (int cell, std::shared_ptr<PlimRawPresetData> data)
{
    const juce::ScopedLock sl (getLock());
    if (juce::isPositiveAndBelow (cell, (int)cells.size()))
        cells[(size_t)cell] = std::move (data);
}

const std::shared_ptr<PlimRawPresetData>& PlimHrdwDevice::getCellData (int cell) const
{
    static const std::shared_ptr<PlimRawPresetData> none;

    const juce::ScopedLock sl (getLock());
    return (size_t)(unsigned int)cell < cells.size() ? cells[(size_t)cell] : none;
}

void PlimHrdwDevice::noteImageInMemory (int cell, const void* data, size_t size)
{
    if (juce::isPositiveAndBelow (cell, (int)storedImages.size()))
        storedImages[(size_t)cell] = juce::MemoryBlock (data, size);
}

void PlimHrdwDevice::noteImageReadFromMemory (int cell, const void* data, size_t size)
{
    noteImageInMemory (cell, data, size);
    cellsInDoubt.erase (std::remove (cellsInDoubt.begin(), cellsInDoubt.end(), cell), cellsInDoubt.end());
}

std::shared_ptr<PlimRawPresetData> PlimHrdwDevice::getStoredCellImage (int cell) const
{
    if (! acknowledgesEditBufferLoads())
        return nullptr;

    const juce::ScopedLock sl (getLock());
    if (! juce::isPositiveAndBelow (cell, (int)storedImages.size()))
        return nullptr;

    if (storedImages[(size_t)cell].isEmpty())
        return nullptr;

    // The program's own loads of the patch, sent or waiting in the queue, are kept as they arrive: an Apply made
    // before the last edit's load went out stores that edit. One the pedal misses, or dropped before it went, goes
    // from here with it, and the patch is read again.
    const void* data = storedImages[(size_t)cell].getData();
    auto size = storedImages[(size_t)cell].getSize();
    for (const auto& written : sentWrites)
        if (written.cell == cell)
        {
            data = written.image.getData();
            size = written.image.getSize();
        }
    for (const auto& entry : sendQueue)
        if (entry.kind == editBufferLoadKind && entry.cell == cell)
        {
            data = entry.message.getRawData();
            size = (size_t)entry.message.getRawDataSize();
        }

    return std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (data), (int)size);
}

int PlimHrdwDevice::getNumStoredCells() const
{
    const juce::ScopedLock sl (getLock());
    return (int)cells.size();
}
