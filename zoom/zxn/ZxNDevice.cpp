#include "zoom/zxn/ZxNDevice.h"

#include "cmn/core/AppServices.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNDescManager.h"
#include "zoom/zxn/ZxNEffectFactory.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNUtils.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
int number14 (const juce::uint8* raw) noexcept { return ZxNUtils::decode7BitNumber (raw, 2); }

// Largest layout the device accepts from the pedal; real pedals report up to 200 patches.
constexpr int maxPatchCount = 1000;
// Program change and bank select carry 7-bit values, so a bank holds at most 128 patches and a bank group at
// most 128 banks.
constexpr int maxPatchesPerBank = 128;
constexpr int maxBanksPerGroup = 128;
// The unit flag mask of a patch has nine bits.
constexpr int maxEffectSlots = 9;
// A patch message: 13 header bytes, the packed data, five CRC bytes and F7.
constexpr int patchMessageOverhead = 19;
// A status reply: F0 52 id 6E xx code F7.
constexpr int statusReplySize = 7;
} // namespace

//==============================================================================
/** What the popup controller needs of its device. */
class ZxNDevice::PopupHost : public ZxNPopupController::Host
{
public:
    explicit PopupHost (ZxNDevice& d)
        : device (d)
    {
    }

    ZxNPopupController::Maker getPopupMaker (ZxNPopup::Kind kind, juce::Component* anchor, bool byUser) override
    {
        return device.getPopupMaker (kind, anchor, byUser);
    }
    // Sent without waiting: the popups open and close on the message thread, which a slow pedal would hold.
    void switchPedalTuner (bool on) override { device.sendDeviceTuner (on); }
    void keepRhythmSettings (int pattern, int volume) override { device.storeRhythmSettings (pattern, volume); }
    void popupStateChanged (ZxNPopup::Kind kind) override
    {
        switch (kind)
        {
        case ZxNPopup::Kind::tuner:
            device.postDeviceEvent (tunerStateChanged);
            break;
        case ZxNPopup::Kind::rhythm:
            device.postDeviceEvent (rhythmStateChanged);
            break;
        case ZxNPopup::Kind::tapTempo:
            device.postDeviceEvent (tapTempoStateChanged);
            break;
        case ZxNPopup::Kind::none:
            break;
        }
    }
    juce::uint32 now() const override { return device.getClock().now(); }
    void postToMessageThread (std::function<void (ZxNPopupController&)> call) override
    {
        device.postToMessageThread ([call = std::move (call)] (ZxNDevice& d) { call (d.popups); });
    }

private:
    ZxNDevice& device;
};

//==============================================================================
ZxNDevice::ZxNDevice (PlimDeviceManager* managerToUse, const juce::String& nameToUse)
    : PlimHrdwDevice (managerToUse, zxnFamilyId, nameToUse),
      channel (
          zxnFamilyId, [this] (const juce::MidiMessage& m) { sendNow (m); },
          [this]() -> DeviceClock& { return getClock(); }, requestTimeoutMs),
      popupHost (std::make_unique<PopupHost> (*this)),
      popups (*popupHost),
      loadDamper (*this)
{
    setTimerInterval (linkCheckMs);
    setCurrentCell (-1);
}

ZxNDevice::ZxNDevice (PlimDeviceManager* managerToUse, const juce::String& nameToUse, PlimModel model)
    : ZxNDevice (managerToUse, nameToUse)
{
    modelRecord = &PlimModelRecord::get (model);
    setStartValues (modelRecord->effectSlots, modelRecord->numCells, modelRecord->cellsPerBank);
    setDeviceCode (modelRecord->subType);
}

ZxNDevice::~ZxNDevice()
{
    loadDamper.stop();
    stopTimer();
    debouncer.reset();

    // A popup outliving its device reaches it through a weak reference and finds it gone.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        juce::MessageManager::getInstance()->isThisTheMessageThread())
        dismissOpenPopup();

    // Stop the input first: a callback still running in this class must end before its members go.
    PlimHrdwDevice::close();

    const juce::ScopedLock sl (getLock());
    slots.clear();
}

//==============================================================================
juce::String ZxNDevice::sendAndWait (const juce::MidiMessage& request, juce::MidiMessage& reply,
                                     const ZxNReplyPattern& expected)
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    reply = ZxNRequestChannel::emptyReply();

    // Once a request has gone unanswered the pedal counts as lost: later requests fail at once
    // instead of each blocking for the full time-out.
    if (! isConnected() || (getFailureCount() != 0 && ! writingBackToLostPedal.load()))
        return timeoutText;

    if (! channel.exchange (request, reply, expected))
    {
        // The write-back goes to a pedal already counted as lost, which was told so once.
        if (! writingBackToLostPedal.load())
            handleDeviceLost();
        return timeoutText;
    }

    return {};
}

juce::String ZxNDevice::describeStatusCode (int code)
{
    static const char* const names[] = { "Flash Erase Error Defect",
                                         "Flash Erase Error Not Erase",
                                         "Flash Write Error Defect",
                                         "Flash Write Error Not Erase",
                                         "Timeout",
                                         "Illegal Flash Memory Access",
                                         "Illegal Data Size",
                                         "CRC32 Incorrect",
                                         "Communication Error",
                                         "Illegal Patch Number",
                                         "Upgrade Not Possible",
                                         "Efx Erase Invalid Data" };

    if (code == 0)
        return {};

    const juce::String name = code >= 1 && code <= 12 ? names[code - 1] : "Unknown error";
    return "Device response error: " + name;
}

juce::String ZxNDevice::describeFileSystemStatus (int status)
{
    juce::String name;
    switch (status)
    {
    case 0:
        return {};
    case -1:
        name = "Error status";
        break;
    case -2:
        name = "Invalid parameter";
        break;
    case -3:
        name = "Disk: access error";
        break;
    case -4:
        name = "Disk: out of space";
        break;
    case -5:
        name = "Disk: invalid format";
        break;
    case -6:
        name = "File not found";
        break;
    case -7:
        name = "Already has error";
        break;
    case -8:
        name = "End of file";
        break;
    case -100:
        name = "CRC error";
        break;
    case -101:
        name = "Too large size";
        break;
    default:
        name = "Unknown error!";
        break;
    }
    return "Device File System: " + name;
}

juce::String ZxNDevice::checkDeviceStatus (const juce::MidiMessage& reply) const
{
    const auto* raw = reply.getRawData();
    if (reply.getRawDataSize() != statusReplySize || raw[0] != 0xF0 || raw[1] != 0x52 || raw[2] != 0x00 ||
        raw[3] != (juce::uint8)getDeviceId())
        return "Invalid device response";

    return describeStatusCode (raw[5]);
}

void ZxNDevice::handleDeviceLost()
{
    postToMessageThread ([] (ZxNDevice& d) { d.dismissOpenPopup(); });
    raiseFailureCount();
    postDeviceEvent (deviceLost);

    tickDue.store (0);
    probeTime.store (0);
    if (isTimerRunning())
        stopTimer();
}

//==============================================================================
void ZxNDevice::noteSelectionDuringReadBack (const juce::MidiMessage& message)
{
    // A footswitch press while the left patch is read back: the pedal is on another patch when the read ends.
    const auto live = ZxNLiveDecoder::decode (message, getDeviceId(), getPatchDataSize());
    if (live.kind == ZxNLiveMessage::Kind::bankGroupSelect)
        receivedBankGroup.store (live.value);
    else if (live.kind == ZxNLiveMessage::Kind::bankSelect)
        receivedBank.store (live.value);
    else if (live.kind == ZxNLiveMessage::Kind::programChange)
    {
        const int cell =
            receivedBankGroup.load() * getBankGroupSize() + receivedBank.load() * getPatchesPerBank() + live.value;
        noteReportedCell (cell);
        if (movingPatches.load())
            noteCellChosenDuringMove (cell);
        else
            cellChosenDuringReadBack.store (cell);
    }
    else if (live.kind == ZxNLiveMessage::Kind::parameterChange && ! movingPatches.load())
    {
        // A knob turned on the pedal: the change is not applied, and a pedal that stores on leaving keeps it in
        // the patch it was made on, the one the pedal last reported.
        if (const auto cell = reportedCell.load(); cell >= 0)
            postToMessageThread ([cell] (ZxNDevice& d) { d.noteChangeDuringReadBack (cell); });
    }
}

void ZxNDevice::noteReportDuringRestore (const juce::MidiMessage& message)
{
    // Bank selects and program changes are short; patch messages need no decoding here.
    if (message.getRawDataSize() > 3)
        return;

    const auto live = ZxNLiveDecoder::decode (message, getDeviceId(), getPatchDataSize());
    const juce::SpinLock::ScopedLockType sl (restoreReportsLock);
    if (live.kind == ZxNLiveMessage::Kind::bankGroupSelect)
        restoreBankGroup = live.value;
    else if (live.kind == ZxNLiveMessage::Kind::bankSelect)
        restoreBank = live.value;
    else if (live.kind == ZxNLiveMessage::Kind::programChange)
    {
        const int cell = restoreBankGroup * getBankGroupSize() + restoreBank * getPatchesPerBank() + live.value;
        if (! juce::isPositiveAndBelow (cell, getPatchCount()))
            return;
        lastCellReportedDuringRestore = cell;
        if (std::find (cellsReportedDuringRestore.begin(), cellsReportedDuringRestore.end(), cell) ==
            cellsReportedDuringRestore.end())
            cellsReportedDuringRestore.push_back (cell);
    }
}

void ZxNDevice::noteReportedCell (int cell)
{
    const auto reported = juce::isPositiveAndBelow (cell, getPatchCount()) ? cell : -1;
    reportedCell.store (reported);
    reportedSinceSelection.store (reported);
    ++reportsHeard;
}

void ZxNDevice::noteCellChosenDuringMove (int cell)
{
    const juce::ScopedLock sl (movePressLock);
    const int previous = cellChosenDuringMove.exchange (cell);
    if (previous >= 0 && previous != cell &&
        std::find (cellsLeftDuringMove.begin(), cellsLeftDuringMove.end(), previous) == cellsLeftDuringMove.end())
        cellsLeftDuringMove.push_back (previous);
}

std::vector<int> ZxNDevice::takeCellsLeftDuringMove()
{
    const juce::ScopedLock sl (movePressLock);
    return std::exchange (cellsLeftDuringMove, {});
}

void ZxNDevice::handleIncomingMidiMessage (MidiInputPort* source, const juce::MidiMessage& message)
{
    if (isIdentityResponse (message))
        noteIdentityReply();

    if (! isIdentified())
    {
        // The open sequence's identity reply takes the base class's path.
        PlimHrdwDevice::handleIncomingMidiMessage (source, message);
        return;
    }

    setLastActivityTime (getClock().now());

    if (isRestoring())
        noteReportDuringRestore (message);

    // The answer to an edit-buffer load: whatever the pedal sends after it, it sent after taking the load.
    // Noted before the load's thread is woken, so that it is noted before the next load goes out.
    // So is the answer to a patch write: a patch message of the pedal's own store that comes after it was sent after
    // the pedal took the write.
    const auto load = awaitedEditBufferLoad.load();
    const auto write = awaitedPatchWrite.load();
    if ((load != 0 || write != 0) && channel.isWaiting() && ZxNReplyPattern::status().matches (message, zxnFamilyId))
    {
        if (load != 0)
        {
            reportsAtLoadAnswer.store (reportsHeard.load());
            reportedAtLoadAnswer.store (reportedCell.load());
            editBufferLoadsAnswered.store (load);
        }
        if (write != 0)
            patchWritesAnswered.store (write);
    }
    // The same for a patch write: a report of its cell that comes after the answer was sent after the pedal
    // took the write.
    if (storeAwaitedCell.load() >= 0 && channel.isWaiting() && ZxNReplyPattern::status().matches (message, zxnFamilyId))
        storeAwaitedCell.store (-1);

    // The answer to askCurrentCell names the patch the pedal is on, however late it comes (a question left
    // unanswered for slowAnswerCapMs answers nothing any more); the bank selects before it took the usual way and
    // are noted there.
    if (message.isProgramChange() && currentCellAsked.load() &&
        DeviceClock::elapsed (getClock().now(), currentCellAskedAt.load()) < slowAnswerCapMs)
    {
        const auto cell = heardBankGroup.load() * getBankGroupSize() + heardBank.load() * getPatchesPerBank() +
                          message.getProgramChangeNumber();
        const auto answer = juce::isPositiveAndBelow (cell, getPatchCount()) ? cell : -1;
        noteReportedCell (answer);
        currentCellAnswer.store (answer);
        currentCellAsked.store (false);
        currentCellAnswered.signal();
        return;
    }

    if (channel.offer (message))
        return;

    if (getControlModeCount() <= 0)
    {
        handleUnsolicitedMessage (message);
        return;
    }

    // A patch message that answers none of the hold's requests is a store the player made on the pedal: it
    // changed the cell's memory, and is applied once the hold has ended.
    if (ZxNLiveDecoder::decode (message, getDeviceId(), getPatchDataSize()).kind == ZxNLiveMessage::Kind::patchDump)
    {
        const juce::uint32 writes = patchWritesAnswered.load();
        const juce::uint32 loads = editBufferLoadsAnswered.load();
        postToMessageThread ([message, writes, loads] (ZxNDevice& d) { d.handlePatchDump (message, writes, loads); });
        return;
    }

    if (readingLeftCell.load() || movingPatches.load())
        noteSelectionDuringReadBack (message);
}

void ZxNDevice::handleDeviceResponseAsync (const juce::MidiMessage&, bool) {}

void ZxNDevice::sendIdentityRequest (bool immediate)
{
    {
        const juce::SpinLock::ScopedLockType sl (currentCellLock);
        noteIdentityRequest();
    }
    PlimHrdwDevice::sendIdentityRequest (immediate);
}

bool ZxNDevice::isIdentityResponse (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return message.getRawDataSize() == 15 && raw[0] == 0xF0 && raw[1] == 0x7E && raw[3] == 0x06 && raw[4] == 0x02 &&
           raw[5] == 0x52;
}

void ZxNDevice::timerCallback()
{
    const auto now = getClock().now();
    const auto due = tickDue.load();
    const auto late = (due != 0 && DeviceClock::elapsed (now, due) > 0) ? DeviceClock::elapsed (now, due) : 0;

    if (getBusyCount() != 0 || late >= lateTickMs)
    {
        setLastActivityTime (now);
        probeTime.store (0);
    }
    else if (DeviceClock::elapsed (now, getLastActivityTime()) < probeSilenceMs)
    {
        probeTime.store (0);
    }
    else if (probeTime.load() == 0)
    {
        sendIdentityRequest (true);
        probeTime.store (now != 0 ? now : 1);
    }
    else if (DeviceClock::elapsed (now, probeTime.load()) > waitForPedal (probeSilenceMs))
    {
        handleDeviceLost();
        return;
    }

    tickDue.store (now + (juce::uint32)getTimerInterval());

    // A pedal that missed the opening's selection and the question after it is asked again, a few times, while
    // nothing else talks to it.
    if (placeUnconfirmed.load() && placeQuestionsLeft > 0 && getBusyCount() == 0 && getControlModeCount() == 0 &&
        ! isRestoring() && debouncer == nullptr && DeviceClock::elapsed (now, placeAskedAt.load()) >= placeRetryMs)
    {
        --placeQuestionsLeft;
        askWhereThePedalIsAfterOpening();
    }
}

//==============================================================================
juce::String ZxNDevice::queryInfo (juce::uint8 request, juce::uint8 replyCommand, int minimumSize, int neededSize,
                                   const char* failureText, juce::MidiMessage& reply)
{
    const auto pattern = ZxNReplyPattern::command ({ replyCommand });

    auto error = sendAndWait (makeCommand ({ request }), reply, pattern);
    if (error.isNotEmpty())
        return error;

    if (reply.getRawDataSize() < minimumSize)
    {
        error = sendAndWait (makeCommand ({ request }), reply, pattern);
        if (error.isNotEmpty())
            return error;
    }

    const auto* raw = reply.getRawData();
    const auto size = reply.getRawDataSize();

    // Long enough that every byte read lies before the closing F7.
    if (size < juce::jmax (minimumSize, neededSize) || raw[1] != 0x52 || raw[2] != 0x00 ||
        raw[3] != (juce::uint8)getDeviceId() || raw[4] != replyCommand)
        return failureText;

    return {};
}

juce::String ZxNDevice::requestZdlInfo()
{
    juce::MidiMessage reply;
    return queryInfo (0x55, 0x54, 94, 94, "Unexpected response for ZDL Info request", reply);
}

juce::String ZxNDevice::requestPatchInfo()
{
    const char* const failure = "Unexpected response for Patch Info request";

    juce::MidiMessage reply;
    const auto error = queryInfo (0x48, 0x47, 20, 22, failure, reply);
    if (error.isNotEmpty())
        return error;

    const int slots = reply.getRawData()[20];
    if (slots < 1 || slots > maxEffectSlots)
        return failure;

    effectSlotCount.store (slots);
    return {};
}

juce::String ZxNDevice::requestAdvPatchInfo()
{
    const char* const failure = "Unexpected response for AdvPatch Info request";

    juce::MidiMessage reply;
    const auto error = queryInfo (0x44, 0x43, 14, 14, failure, reply);
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    const auto count = number14 (raw + 5);
    const auto dataSize = number14 (raw + 7);
    const auto groupSize = number14 (raw + 9);
    const auto perBank = number14 (raw + 11);

    // Every cell address divides by these numbers and every cell range test reads them: take them only
    // when all make sense together.
    const bool valid = count >= 1 && count <= maxPatchCount && dataSize >= 1 && perBank >= 1 &&
                       perBank <= maxPatchesPerBank && groupSize >= perBank && groupSize <= perBank * maxBanksPerGroup;
    if (! valid)
        return failure;

    patchCount.store (count);
    patchDataSize.store (dataSize);
    bankGroupSize.store (groupSize);
    patchesPerBank.store (perBank);
    return {};
}

juce::String ZxNDevice::requestFileSystemInfo()
{
    const RequestScope requests (getRequestLock());

    juce::MidiMessage reply;
    const auto error =
        sendAndWait (makeCommand ({ 0x60, 0x11 }), reply, ZxNReplyPattern::command ({ 0x60, 0x04, 0x11 }));
    if (error.isNotEmpty())
        return error;

    if (! ZxNReplyPattern ({ 0x60, 0x04, 0x11 }, false).matches (reply, getDeviceId()))
        return "Unexpected response for File System Info request";

    return queryFileSystemStatus();
}

juce::String ZxNDevice::queryFileSystemStatus()
{
    juce::MidiMessage reply;
    const auto error =
        sendAndWait (makeCommand ({ 0x60, 0x05, 0x00 }), reply, ZxNReplyPattern::command ({ 0x60, 0x03 }));
    if (error.isNotEmpty())
        return error;

    // The status is a 32-bit number at bytes 6 to 10.
    if (reply.getRawDataSize() < 12 || ! ZxNReplyPattern ({ 0x60, 0x03 }, false).matches (reply, getDeviceId()))
        return "Invalid File System response";

    return describeFileSystemStatus (ZxNUtils::decode32Bit (reply.getRawData() + 6));
}

juce::String ZxNDevice::requestMemoryUsage (juce::uint32& total, juce::uint32& available)
{
    const RequestScope requests (getRequestLock());

    total = 0;
    available = 0;

    juce::MidiMessage reply;
    auto error = sendAndWait (makeCommand ({ 0x60, 0x29 }), reply, ZxNReplyPattern::command ({ 0x60, 0x04, 0x29 }));
    if (error.isNotEmpty())
        return error;

    // The figures are 32-bit numbers at bytes 11 to 15 and 16 to 20.
    if (reply.getRawDataSize() < 22 || ! ZxNReplyPattern ({ 0x60, 0x04, 0x29 }, false).matches (reply, getDeviceId()))
        return "Unexpected response for Memory Usage request";

    error = queryFileSystemStatus();
    if (error.isNotEmpty())
        return error;

    total = (juce::uint32)ZxNUtils::decode32Bit (reply.getRawData() + 11);
    available = (juce::uint32)ZxNUtils::decode32Bit (reply.getRawData() + 16);
    return {};
}

void ZxNDevice::refreshMemoryUsage()
{
    juce::uint32 total = 0, available = 0;
    const auto failed = requestMemoryUsage (total, available).isNotEmpty();
    memoryTotal.store (total);
    memoryAvailable.store (available);
    memoryKnown.store (! failed);
    postDeviceEvent (memoryUsageChanged);
    sendChangeMessage();
}

juce::String ZxNDevice::queryDeviceInfo()
{
    const BusyGuard busy (*this);
    const RequestScope requests (getRequestLock());

    for (auto query : { &ZxNDevice::requestZdlInfo, &ZxNDevice::requestPatchInfo, &ZxNDevice::requestAdvPatchInfo,
                        &ZxNDevice::requestFileSystemInfo })
    {
        const auto error = (this->*query)();
        if (error.isNotEmpty())
            return error;
    }

    return {};
}

int ZxNDevice::askCurrentCell()
{
    const RequestScope requests (getRequestLock());
    const BusyGuard busy (*this);

    if (! isConnected() || getFailureCount() != 0 || getBankGroupSize() <= 0)
        return -1;

    currentCellAnswer.store (-1);
    currentCellAnswered.reset();
    currentCellAskedAt.store (getClock().now());
    {
        const juce::SpinLock::ScopedLockType sl (currentCellLock);
        currentCellCheck = 0;
        currentCellAsked.store (true);
    }
    sendNow (makeCommand ({ 0x33 }));
    // The question stays open after the wait: a late answer still answers it (the input thread closes it), and
    // is never taken for the footswitch.
    if (getClock().wait (currentCellAnswered, waitForPedal (currentCellWaitMs)))
        return currentCellAnswer.load();

    // A slow pedal answers later; one that missed the question never does, and a footswitch press would be taken
    // for the answer. The pedal answers in order: should its identity reply come before the answer, the question
    // was missed (noteIdentityReply closes it).
    {
        const juce::SpinLock::ScopedLockType sl (currentCellLock);
        if (! currentCellAsked.load())
            return -1;
        currentCellCheck = noteIdentityRequest();
    }
    PlimHrdwDevice::sendIdentityRequest (true);
    return -1;
}

juce::uint32 ZxNDevice::noteIdentityRequest()
{
    lastIdentitySerial = lastIdentitySerial + 1 == 0 ? 1 : lastIdentitySerial + 1;
    identityRequests.push_back ({ lastIdentitySerial, getClock().now() });
    // A pedal that answers none must not grow this without end.
    while (identityRequests.size() > 16)
        identityRequests.pop_front();
    return lastIdentitySerial;
}

void ZxNDevice::noteIdentityReply()
{
    const auto now = getClock().now();
    const juce::SpinLock::ScopedLockType sl (currentCellLock);
    while (! identityRequests.empty() &&
           DeviceClock::elapsed (now, identityRequests.front().sentAt) >= slowAnswerCapMs)
        identityRequests.pop_front();
    if (identityRequests.empty())
        return;

    const auto answered = identityRequests.front().serial;
    identityRequests.pop_front();
    // Serials wrap: the request answered is the awaited one, or a later one, when it is not before it.
    if (currentCellCheck != 0 && (juce::int32) (answered - currentCellCheck) >= 0)
    {
        currentCellCheck = 0;
        currentCellAsked.store (false);
    }
}

//==============================================================================
juce::String ZxNDevice::sendEditModeCommand (bool on)
{
    const RequestScope requests (getRequestLock());

    if (getFailureCount() != 0 || on == editModeOn.load())
        return {};

    juce::MidiMessage reply;
    auto error = sendAndWait (makeCommand ({ (juce::uint8) (on ? 0x50 : 0x51) }), reply, ZxNReplyPattern::status());
    if (error.isNotEmpty())
        return error;

    error = checkDeviceStatus (reply);
    if (error.isNotEmpty())
        return error;

    editModeOn.store (on);
    if (! on)
        return {};

    error = sendAndWait (makeCommand ({ 0x64, 0x0A }), reply, ZxNReplyPattern::command ({ 0x64, 0x09 }));
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    if (reply.getRawDataSize() < 15 || raw[4] != 0x64 || raw[5] != 0x09)
        return "Unexpected response";

    tempo.store ((raw[6] & 0x7F) + ((raw[7] & 0x7F) << 7));
    return {};
}

juce::String ZxNDevice::setPatchTransferMode (bool on)
{
    const RequestScope requests (getRequestLock());

    if (on == transferMode.load())
        return {};

    if (on)
    {
        const auto error = sendEditModeCommand (false);
        if (error.isNotEmpty())
            return error;
    }

    juce::MidiMessage reply;
    const auto error =
        sendAndWait (makeCommand ({ (juce::uint8) (on ? 0x52 : 0x53) }), reply, ZxNReplyPattern::anyFrame());
    if (error.isNotEmpty())
        return error;

    transferMode.store (on);

    // Transfer mode is left either way; a pedal that did not go back to edit mode is reported.
    if (! on || getCurrentCell() < 0)
        return sendEditModeCommand (true);

    return {};
}

juce::String ZxNDevice::setControlMode (bool on)
{
    const auto error = setPatchTransferMode (on);
    // The pedal's own stores that came during the hold are applied now that it has ended.
    if (! on)
        postToMessageThread ([] (ZxNDevice& d) { d.takePatchDumpsHeldBack(); });
    return error;
}

void ZxNDevice::setEditMode (bool on)
{
    // A switch that failed leaves isEditMode() as it was, which is what callers look at.
    juce::ignoreUnused (sendEditModeCommand (on));
}

bool ZxNDevice::isEditMode() const { return editModeOn.load(); }

void ZxNDevice::sendEditMode (bool on, bool) { setEditMode (on); }

void ZxNDevice::markBulkTransfer (bool finished)
{
    const juce::ScopedLock sl (bracketLock);

    bracketCount = finished ? juce::jmax (0, bracketCount - 1) : bracketCount + 1;
    if (bracketCount >= 2)
        return;

    // Bracket errors change nothing: the transfer inside runs either way.
    juce::MidiMessage reply;
    if (sendAndWait (makeCommand ({ (juce::uint8) (bracketCount == 1 ? 0x56 : 0x57) }), reply).isEmpty())
        checkDeviceStatus (reply);
}

int ZxNDevice::getBracketCount() const
{
    const juce::ScopedLock sl (bracketLock);
    return bracketCount;
}

//==============================================================================
void ZxNDevice::activate()
{
    const BusyGuard busy (*this);

    refreshMemoryUsage();
    loadDamper.start();

    const auto count = getPatchCount();
    if (count <= 0)
        return;

    if (getCurrentCell() < 0)
    {
        {
            const juce::ScopedLock sl (getLock());
            setCurrentCell (juce::jlimit (0, count - 1, readLastUsedCell()));
        }

        // The views made when the device became current saw no cell yet (the toolbar's Prev and Next);
        // the selection below sends nothing they hear, as the cell is already the current one.
        postDeviceEvent (currentCellChanged);
    }

    checkUnfinishedMoves();

    int foundOn = -1;
    if (takeChangeFoundOnPedal (foundOn))
        return;

    const auto cell = juce::jlimit (0, count - 1, getCurrentCell());
    selectCell (cell, true);

    // The cell above became current before the pedal went there, and a pedal that misses the selection stays where
    // it was found and says nothing: the program would go on showing a patch the pedal does not play, and load the
    // edits of it into the edit buffer of the patch the pedal plays. The pedal answers in order, so asked again it
    // names the patch it is on after the selection, and is followed there as when the player chooses it. Should it
    // miss that question too, no edit goes to it until it has told where it is: the link check asks again.
    if (foundOn >= 0 && foundOn != cell && getPendingSelection() < 0)
    {
        placeQuestionsLeft = placeQuestionRetries;
        placeUnconfirmed.store (true);
        askWhereThePedalIsAfterOpening();
    }
}

bool ZxNDevice::askWhereThePedalIsAfterOpening()
{
    const auto on = askCurrentCell();
    placeAskedAt.store (getClock().now());
    if (on < 0 || ! placeUnconfirmed.load())
        return on >= 0;

    placeUnconfirmed.store (false);
    if (on != getCurrentCell())
        patchSelectedOnPedal (on);
    return true;
}

bool ZxNDevice::isPlaceKnownForAMove()
{
    if (! placeUnconfirmed.load())
        return true;

    // The pedal may play another patch than the one shown: the loads of an exchange would go into that patch's edit
    // buffer, and a pedal that stores on leaving would keep them there. It is asked once more; a pedal that does not
    // say, or says it is elsewhere (and is followed there), is not moved.
    const auto shown = getCurrentCell();
    const bool known = askWhereThePedalIsAfterOpening() && getCurrentCell() == shown;
    if (! known)
    {
        const juce::String error ("The pedal has not said which patch it plays, so no patch was moved. Choose a patch "
                                  "on the pedal or in the list, then try again.");
        {
            const juce::ScopedLock sl (moveErrorLock);
            lastMoveError = error;
        }
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error);
    }
    return known;
}

bool ZxNDevice::takeChangeFoundOnPedal (int& foundOn)
{
    const auto cell = askCurrentCell();
    foundOn = cell;
    PatchAddress address;
    if (cell < 0 || ! getPatchAddress (cell, address))
        return false;

    const auto stored = getKnownStoredImage (cell);
    if (stored.isEmpty())
        return false;

    juce::MidiMessage dump;
    if (sendAndWait (makeCommand ({ 0x64, 0x13 }), dump, ZxNReplyPattern::command ({ 0x64, 0x12 })).isNotEmpty() ||
        ! ZxNLiveDecoder::isFrame (dump, { 0x64, 0x12 }, getDeviceId()) ||
        ! isDumpLengthValid (dump, ZxNLiveDecoder::editBufferDumpHeaderSize))
        return false;

    PatchAddress parsed;
    const auto image = parsePatchMessage (makeCommand (ZxNLiveDecoder::patchBodyFromEditBufferDump (
                                              dump, address.bankGroup, address.bank, address.patch)),
                                          parsed);
    if (image == nullptr || ((size_t)image->getSize() == stored.getSize() &&
                             std::memcmp (image->getData(), stored.getData(), stored.getSize()) == 0))
        return false;

    {
        const juce::ScopedLock sl (getLock());
        auto patch = std::make_shared<ZxNPatchData> (this);
        patch->setRawData (image);
        setPatchDataAt (cell, patch);
        setCurrentCell (cell);
    }

    postDeviceEvent (currentCellChanged);
    sendChangeMessage();
    return true;
}

void ZxNDevice::onEditorAttached() { sendChangeMessage(); }

void ZxNDevice::close()
{
    {
        const BusyGuard busy (*this);
        loadDamper.stop();

        // The pedal may have taken the last selection sent to it without saying so yet (or the link ended before
        // it could): that is the patch it is most likely on. Else it is on the patch it reported since the program
        // last selected one, which the program may not have followed yet (a press during a move or a read-back,
        // or one whose report still waits on the message thread). That patch is the one selected again, now and
        // once a pedal that went is back, so that the pedal does not leave it: one that keeps its edit buffer on
        // leaving would store there a change the program never heard of, or a patch a move has rewritten since
        // the pedal loaded it, into a patch the program has read before. Selected again, the pedal takes the patch
        // from its memory.
        auto cell = getCurrentCell();
        if (const auto sentTo = selectionAwaited.load();
            isSelectionAwaited() && juce::isPositiveAndBelow (sentTo, getPatchCount()))
            cell = sentTo;
        else if (const auto reported = reportedSinceSelection.load();
                 juce::isPositiveAndBelow (reported, getPatchCount()))
            cell = reported;
        if (isConnected() && juce::isPositiveAndBelow (cell, getPatchCount()) && getBankGroupSize() > 0)
        {
            sendFullPatchSelect (cell);
            writeLastUsedCell (cell);
        }

        // Closing goes on whatever the pedal answers: the link is ending. A pedal that left a request
        // unanswered is not waited for again, but it is still told to leave edit mode: one lost reply need
        // not mean it is gone, and it would stay in edit mode after the program.
        if (getFailureCount() != 0 && isConnected() && editModeOn.exchange (false))
            sendNow (makeCommand ({ 0x51 }));
        else
            juce::ignoreUnused (sendEditModeCommand (false));
    }

    tickDue.store (0);
    probeTime.store (0);
    currentCellAsked.store (false);
    placeUnconfirmed.store (false);
    PlimHrdwDevice::close();
}

int ZxNDevice::readLastUsedCell()
{
    if (auto* services = cmn::AppServices::get())
        if (auto* settings = services->getSettings())
            return settings->getIntValue (getModelId(), 0);

    return 0;
}

void ZxNDevice::writeLastUsedCell (int cell)
{
    if (auto* services = cmn::AppServices::get())
    {
        if (auto* settings = services->getSettings())
        {
            settings->setValue (getModelId(), cell);
            settings->saveIfNeeded();
        }
    }
}

//==============================================================================
void ZxNDevice::setStartValues (int effectSlots, int patches, int perBank)
{
    effectSlotCount.store (effectSlots);
    patchCount.store (patches);
    patchesPerBank.store (perBank);
}

juce::String ZxNDevice::getFeatureFirmware() const
{
    return modelRecord != nullptr ? modelRecord->featureFirmware : juce::String();
}

juce::String ZxNDevice::getModelId() const
{
    return modelRecord != nullptr ? modelRecord->modelId : PlimHrdwDevice::getModelId();
}

juce::StringArray ZxNDevice::getCompatibleModels() const
{
    return modelRecord != nullptr ? modelRecord->compatibleModels : PlimHrdwDevice::getCompatibleModels();
}

int ZxNDevice::getModelNumber() const
{
    return modelRecord != nullptr ? modelRecord->modelNumber : PlimHrdwDevice::getModelNumber();
}

int ZxNDevice::getChainLength() const
{
    return modelRecord != nullptr ? modelRecord->chainLength : PlimHrdwDevice::getChainLength();
}

bool ZxNDevice::firmwareReaches (const juce::String& gate) const
{
    return gate.isNotEmpty() && getFirmwareVersion().compare (gate) >= 0;
}

juce::int64 ZxNDevice::getModelMask() const { return modelRecord != nullptr ? modelRecord->modelMask : 0; }

int ZxNDevice::getPatchGeneration() const { return modelRecord != nullptr ? modelRecord->patchGeneration : 0; }

juce::int64 ZxNDevice::getInstrumentFlags() const
{
    if (modelRecord == nullptr)
        return 0;

    return modelRecord->instrument == Instrument::bass ? (juce::int64)1 << 32 : 1;
}

PlimEffectFactory* ZxNDevice::getPatchEffectFactory() { return getEffectFactory().get(); }

int ZxNDevice::getPatchDataSize() const { return patchDataSize.load(); }

std::shared_ptr<PlimEffectFactory> ZxNDevice::createEffectFactory()
{
    return std::make_shared<ZxNEffectFactory> (this);
}

std::shared_ptr<PlimDescManager> ZxNDevice::createDescManager() { return std::make_shared<ZxNDescManager> (this); }

juce::String ZxNDevice::getVendorName() const { return "ZOOM"; }

juce::String ZxNDevice::getNativePatchExtension() const { return PlimModelRecord::zxnNativePatchExtension; }

int ZxNDevice::getNumCells() const { return patchCount.load(); }

int ZxNDevice::getCellsPerBank() const { return patchesPerBank.load(); }

int ZxNDevice::getNumEffectSlots() const { return effectSlotCount.load(); }

int ZxNDevice::getMaxPresetNameLength() const { return maxNameLength; }

juce::String ZxNDevice::getPresetNameCharacters() const { return PlimHrdwDevice::getPresetNameCharacters(); }

bool ZxNDevice::hasEffectMemory() const { return true; }

double ZxNDevice::getMemoryUsage() const
{
    // A query that failed must not read as an empty memory.
    if (! memoryKnown.load())
        return -1.0;

    const auto total = memoryTotal.load();
    if (total == 0 || total == 0xFFFFFFFFu)
        return 0.0;

    // The used share, as the memory gauge shows it; a pedal reporting more free than total counts as empty.
    const auto available = juce::jmin (memoryAvailable.load(), total);
    return (double)(total - available) * 100.0 / (double)total;
}

bool ZxNDevice::hasPresetVolume() const { return true; }

bool ZxNDevice::hasExpressionPedal() const { return false; }

bool ZxNDevice::isTunerSupported() const { return firmwareReaches (getFeatureFirmware()); }

bool ZxNDevice::isRhythmSupported() const
{
    const auto gate = getFeatureFirmware();
    return gate.isEmpty() || firmwareReaches (gate);
}

bool ZxNDevice::isTapTempoSupported() const { return firmwareReaches (getFeatureFirmware()); }

double ZxNDevice::getDspCapacity() const { return 250.0; }
