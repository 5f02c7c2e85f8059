// The live side of ZxNDevice: what the pedal sends on its own while the player plays and edits (patch chosen,
// knobs, names, tempo, patch and edit-buffer dumps, tuner), read by ZxNLiveDecoder and applied here; the
// small writes of the program (parameters, tempo, tuner); and what the popup controller needs of the device.
//
// The MIDI input thread changes nothing that others read under the device lock, and takes no lock that a
// synchronous request could hold while it waits for this very thread: it notes numbers in atomics, copies
// the messages that change patches and posts them to the message thread, where they are applied under the
// device lock.

#include "zoom/zxn/ZxNDevice.h"

#include "cmn/core/AppServices.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNUtils.h"

#include <cstring>

namespace
{
using Live = ZxNLiveMessage::Kind;
} // namespace

//==============================================================================
void ZxNDevice::postToMessageThread (std::function<void (ZxNDevice&)> call)
{
    const juce::WeakReference<PlimDevice> weak (this);
    juce::MessageManager::callAsync (
        [weak, call = std::move (call)]
        {
            if (auto* device = dynamic_cast<ZxNDevice*> (weak.get()))
                call (*device);
        });
}

bool ZxNDevice::isDumpLengthValid (const juce::MidiMessage& message, int headerSize) const
{
    return ZxNLiveDecoder::isDumpLengthValid (message, headerSize, getPatchDataSize());
}

bool ZxNDevice::handleUnsolicitedMessage (const juce::MidiMessage& message)
{
    const auto live = ZxNLiveDecoder::decode (message, getDeviceId(), getPatchDataSize());

    const auto popupKind = popups.getOpenKind();
    if (popupKind == ZxNPopup::Kind::tuner)
    {
        // While the tuner shows, Control Changes are its readings and nothing else.
        switch (live.kind)
        {
        case Live::tunerNote:
        case Live::tunerMeter:
            popups.tunerReading (live.kind == Live::tunerNote, live.value);
            return true;
        case Live::controlChange:
        case Live::bankGroupSelect:
        case Live::bankSelect:
            return true;
        case Live::tunerOff:
            postToMessageThread ([] (ZxNDevice& d) { d.popups.tunerSwitchedOffOnPedal(); });
            return true;
        default:
            break;
        }
    }
    else if (popupKind == ZxNPopup::Kind::none && live.kind == Live::tunerOn)
    {
        postToMessageThread ([] (ZxNDevice& d) { d.showTunerPopup (true, false, nullptr); });
    }

    // The pedal confirms a tempo written without waiting (sendTempo): the confirmed tempo is the one held.
    if (live.kind == Live::other && message.getRawDataSize() == 15)
    {
        const auto* raw = message.getRawData();
        if (raw[1] == 0x52 && raw[3] == (juce::uint8)getDeviceId() && raw[4] == 0x64 && raw[5] == 0x03 &&
            raw[6] == 0x01 && raw[7] == patchUnit && raw[8] == 0x02)
        {
            // Only the answer to a tempo this program sent counts; any other answer form is no change.
            auto expected = (raw[9] & 0x7F) | ((raw[10] & 0x01) << 7);
            if (pendingTempo.compare_exchange_strong (expected, -1))
                tempo.store (expected);
        }
    }

    switch (live.kind)
    {
    case Live::bankGroupSelect:
        heardBankGroup.store (live.value);
        if (! selectionPending.load())
            receivedBankGroup.store (live.value);
        break;
    case Live::bankSelect:
        heardBank.store (live.value);
        if (! selectionPending.load())
            receivedBank.store (live.value);
        break;
    case Live::programChange:
    {
        const auto heard =
            heardBankGroup.load() * getBankGroupSize() + heardBank.load() * getPatchesPerBank() + live.value;
        // Counted before it is noted as heard: a load that finds the report heard finds it still to be followed.
        const bool followed = ! selectionPending.load();
        if (followed)
            ++reportsToFollow;
        noteReportedCell (heard);
        // Chosen before the pedal took a write of the patch: its edit buffer holds the patch as it was before.
        if (heard >= 0 && heard == storeAwaitedCell.load())
            chosenBeforeStoreCell.store (heard);

        if (! followed)
        {
            // The program does not follow the pedal while a selection of its own waits to go out, but the pedal
            // is on that patch now: what it reports next was done there.
            unfollowedCell.store (juce::isPositiveAndBelow (heard, getPatchCount()) ? heard : -1);
        }
        else
        {
            unfollowedCell.store (-1);
            const auto cell =
                receivedBankGroup.load() * getBankGroupSize() + receivedBank.load() * getPatchesPerBank() + live.value;

            // The pedal has left the patch an edit waiting in the damper was made to.
            if (juce::isPositiveAndBelow (cell, getPatchCount()))
                loadDamper.forgetUnless (cell);

            postToMessageThread (
                [cell] (ZxNDevice& d)
                {
                    --d.reportsToFollow;
                    d.patchSelectedOnPedal (cell);
                });
        }
        break;
    }
    // Patch changes are copied here and applied on the message thread under the device lock. What the pedal
    // sends of its current patch belongs to the cell current now: it is dropped when, by the time it is
    // applied, another cell has become current.
    case Live::editBufferDump:
    {
        const auto cell = getCurrentCell();
        const juce::uint32 answered = editBufferLoadsAnswered.load();
        postToMessageThread ([message, cell, answered] (ZxNDevice& d)
                             { d.takeEditBufferDump (message, cell, answered); });
        break;
    }
    case Live::patchDump:
    {
        // As for an edit-buffer dump: a write or load of the program's that the pedal had not answered when the
        // message came reached it after the message left.
        const juce::uint32 writes = patchWritesAnswered.load();
        const juce::uint32 loads = editBufferLoadsAnswered.load();
        postToMessageThread ([message, writes, loads] (ZxNDevice& d) { d.handlePatchDump (message, writes, loads); });
        break;
    }
    case Live::parameterChange:
    {
        // As for an edit-buffer dump: a change the pedal sent before it took a load of the program was
        // overwritten on the pedal by that load. A change sent after the pedal reported a patch the program did
        // not follow is that patch's; so is one the pedal sent after reporting the patch the program is about to
        // follow.
        const auto cell = getCurrentCell();
        const auto unfollowed = unfollowedCell.load();
        const auto reported = reportedCell.load();
        const juce::uint32 answered = editBufferLoadsAnswered.load();
        postToMessageThread (
            [message, cell, unfollowed, reported, answered] (ZxNDevice& d)
            {
                if (unfollowed >= 0 && unfollowed != d.getCurrentCell())
                    d.noteChangeOnUnfollowedPatch (unfollowed);
                else if (d.getCurrentCell() == cell)
                {
                    // The player changed on the pedal the patch it plays: what it keeps on leaving is theirs.
                    auto returned = cell;
                    d.returnRefusedCell.compare_exchange_strong (returned, -1);
                    d.applyParameterChange (message, d.editBufferLoads.load() != answered);
                }
                else
                    d.takeChangeAfterSelection (reported);
            });
        break;
    }
    default:
        break;
    }

    return true;
}

void ZxNDevice::patchSelectedOnPedal (int cell)
{
    // Control-mode holds and stale selections: the patch list may have moved on since the message came. A
    // press that came just before a move took its hold is the move's to follow once it ends.
    if (getControlModeCount() > 0 && movingPatches.load() && juce::isPositiveAndBelow (cell, getPatchCount()))
        noteCellChosenDuringMove (cell);
    if (getControlModeCount() > 0 || ! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    // The pedal has told where it is.
    placeUnconfirmed.store (false);

    // The pedal has taken the patch the program sent it to.
    auto awaited = cell;
    const bool selectionTaken = selectionAwaited.compare_exchange_strong (awaited, -1);

    // The patch left may itself have been changed out of sight (a knob turned on it before the program had followed
    // the pedal there). It is read back with what the program knows of it (takeStoredPatchOfLeftCell), which writes
    // a patch the user kept over what the pedal stored on leaving; read back among the others first, what the pedal
    // stored would be taken for the patch kept.
    const auto left = getCurrentCell();
    bool leftChangedUnseen = false;
    if (cell != left)
        if (const auto unseen = std::find (cellsChangedUnfollowed.begin(), cellsChangedUnfollowed.end(), left);
            unseen != cellsChangedUnfollowed.end())
        {
            cellsChangedUnfollowed.erase (unseen);
            leftChangedUnseen = true;
        }

    // The patches the pedal was changed on while the program did not follow it there: it has left them now.
    takeStoredPatchesChangedUnfollowed (cell);
    const auto chosenDuringEarlierReads = cellChosenDuringReadBack.exchange (-1);

    // The footswitch of the patch the pedal is on: it plays the patch as stored again, its edit buffer reloaded.
    if (cell == left)
    {
        if (! selectionTaken)
        {
            noteReselected();
            checkForReloadOfCurrentPatch (cell);
        }
        if (chosenDuringEarlierReads >= 0 && chosenDuringEarlierReads != cell)
            postToMessageThread ([chosenDuringEarlierReads] (ZxNDevice& d)
                                 { d.patchSelectedOnPedal (chosenDuringEarlierReads); });
        return;
    }

    reloadCheckCell.store (-1);
    // A change the program's copy could not follow was made to the patch left, and its dump has not come yet: the
    // copy does not show it, but a pedal that stores on leaving kept it. The patch is read back as one changed out
    // of sight.
    if (unplacedChangeCell.exchange (-1) == left)
        leftChangedUnseen = true;
    dismissOpenPopup();
    takeStoredPatchOfLeftCell (left, leftChangedUnseen);
    {
        const juce::ScopedLock sl (getLock());
        setCurrentCell (cell);
    }
    postDeviceEvent (currentCellChanged);
    sendChangeMessage();
    // The patch the pedal was changed on earlier without the program following it there: it is on it again,
    // and its edit buffer is taken as it is.
    if (const auto again = std::find (cellsChangedUnfollowed.begin(), cellsChangedUnfollowed.end(), cell);
        again != cellsChangedUnfollowed.end())
    {
        cellsChangedUnfollowed.erase (again);
        unplacedChangeCell.store (cell);
    }
    requestCurrentCellData (true);

    // The pedal went on to another patch while the left one was read back: it is followed there.
    auto chosen = cellChosenDuringReadBack.exchange (-1);
    if (chosen < 0)
        chosen = chosenDuringEarlierReads;
    if (chosen >= 0 && chosen != cell)
        postToMessageThread ([chosen] (ZxNDevice& d) { d.patchSelectedOnPedal (chosen); });
}

void ZxNDevice::takeChangeAfterSelection (int reported)
{
    // The pedal reported the change after the patch it went to, whose report had not been applied when the
    // change came: the change is that patch's, the current one now. The dump of the edit buffer asked for on the
    // pedal's choice shows it, but is compared by effects only, and the change may be in bits the program does
    // not read: the edit buffer is read again and taken as it is.
    // The pedal may have left the patch again by the time that dump comes (its report waits behind this call),
    // and then the dump is another patch's, while a pedal that stores on leaving kept the change: the patch is
    // noted as changed out of sight, and read back from the pedal's memory once the pedal reports leaving it.
    if (juce::isPositiveAndBelow (reported, getPatchCount()) &&
        std::find (cellsChangedUnfollowed.begin(), cellsChangedUnfollowed.end(), reported) ==
            cellsChangedUnfollowed.end())
        cellsChangedUnfollowed.push_back (reported);

    const auto cell = getCurrentCell();
    if (getControlModeCount() > 0 || ! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    unplacedChangeCell.store (cell);
    requestCurrentCellData (true);
}

void ZxNDevice::noteChangeOnUnfollowedPatch (int cell)
{
    // Not the current patch's: the pedal changed its edit buffer of a patch the program is not on, and stores it
    // there on leaving it when it is set to, out of the program's sight.
    if (getControlModeCount() > 0 || ! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;
    if (std::find (cellsChangedUnfollowed.begin(), cellsChangedUnfollowed.end(), cell) == cellsChangedUnfollowed.end())
        cellsChangedUnfollowed.push_back (cell);
}

void ZxNDevice::noteChangeDuringReadBack (int cell)
{
    if (! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;
    if (std::find (cellsChangedUnfollowed.begin(), cellsChangedUnfollowed.end(), cell) == cellsChangedUnfollowed.end())
        cellsChangedUnfollowed.push_back (cell);

    // The program is on that patch: its copy misses the change, which may be in bits the program does not read.
    if (cell == getCurrentCell() && getControlModeCount() == 0)
    {
        unplacedChangeCell.store (cell);
        requestCurrentCellData (true);
    }
}

void ZxNDevice::takeStoredPatchesChangedUnfollowed (int cell)
{
    // A cell the pedal is on again stays noted: its edit buffer is read once the program follows it there.
    std::vector<int> leftBehind;
    for (auto it = cellsChangedUnfollowed.begin(); it != cellsChangedUnfollowed.end();)
    {
        if (*it == cell)
        {
            ++it;
            continue;
        }
        leftBehind.push_back (*it);
        it = cellsChangedUnfollowed.erase (it);
    }

    // Whether the pedal kept the change is its own setting: its memory says. A press on the pedal during a read
    // is kept for the caller to follow.
    auto chosen = -1;
    for (const auto changed : leftBehind)
    {
        if (auto image = readStoredImageOfLeftCell (changed))
            takeStoredImage (changed, std::move (image));
        if (const auto during = cellChosenDuringReadBack.exchange (-1); during >= 0)
            chosen = during;
    }
    if (chosen >= 0)
        cellChosenDuringReadBack.store (chosen);
}

void ZxNDevice::checkForReloadOfCurrentPatch (int cell)
{
    {
        const juce::ScopedLock sl (getLock());
        if (! differsFromStored (cell))
            return;
    }

    // The answer is read in takeEditBufferDump. The pedal answers in the order it receives, so the dump shows
    // every edit the program sent before this request.
    reloadCheckCell.store (cell);
    requestCurrentCellData (true);
}

void ZxNDevice::takeStoredPatchOfLeftCell (int cell, bool changedUnseen)
{
    auto chosen = cell;
    const bool chosenBeforeStore = chosenBeforeStoreCell.compare_exchange_strong (chosen, -1);
    auto returned = cell;
    const bool returnRefused = returnRefusedCell.compare_exchange_strong (returned, -1);
    std::shared_ptr<PlimRawPresetData> written;
    {
        const juce::ScopedLock sl (getLock());
        if (! juce::isPositiveAndBelow (cell, getPatchCount()))
            return;
        const bool edited = differsFromStored (cell);
        // The patch was chosen on the pedal just before a write of it reached the pedal, and nothing was loaded
        // into the edit buffer since: a pedal that stores on leaving has put the patch as it was before the write
        // back into its cell. Likewise after the pedal refused to take the patch back as stored: the changes
        // the user gave up were still in its edit buffer (the program's copy may hold them, read from there).
        if ((chosenBeforeStore && ! edited) || returnRefused)
            written = getStoredCellImage (cell);
        if (! edited && ! changedUnseen && written == nullptr)
            return;
    }

    // Whether the pedal kept the edit is its own setting: its memory says.
    auto image = readStoredImageOfLeftCell (cell);
    if (image == nullptr)
        return;
    if (written != nullptr)
    {
        // What was written is the patch the user chose to keep: it is written again, by address, which touches
        // no other patch and not the edit buffer of the patch the pedal is on now.
        const auto kept = returnRefused ? "The pedal kept the changes given up in patch \"" + getCellLabel (cell) + "\""
                                        : "The pedal put the patch \"" + getCellLabel (cell) +
                                              "\" back as it was before it was saved";
        if (image->getBytes() == written->getBytes() || writeStoredImageAgain (cell, written, kept))
        {
            if (returnRefused)
                takeStoredImage (cell, written);
            return;
        }
    }
    takeStoredImage (cell, std::move (image));
}

std::shared_ptr<PlimRawPresetData> ZxNDevice::readStoredImageOfLeftCell (int cell)
{
    // The pedal gives its patches in transfer mode, so the read runs inside a control-mode hold, as every other
    // patch read does; what the pedal sends meanwhile is not taken as news (the edit buffer of the patch it went
    // to is asked for after).
    PatchAddress address;
    std::shared_ptr<PlimRawPresetData> image;
    cellChosenDuringReadBack.store (-1);
    // Noted until the hold has ended: the pedal's messages are not applied while it leaves transfer mode either.
    readingLeftCell.store (true);
    bool read;
    {
        const ControlModeGuard hold (*this);
        read = getPatchAddress (cell, address) && readPatch (address, image).isEmpty() && image != nullptr;
    }
    readingLeftCell.store (false);
    return read ? image : nullptr;
}

bool ZxNDevice::writeStoredImageAgain (int cell, const std::shared_ptr<PlimRawPresetData>& image,
                                       const juce::String& whatThePedalKept)
{
    // A press on the pedal during the write is kept for the caller to follow, as one during the read-back is.
    juce::String error;
    readingLeftCell.store (true);
    {
        const ControlModeGuard hold (*this);
        error = storePatchAt (cell, image);
    }
    readingLeftCell.store (false);
    if (error.isEmpty())
        return true;

    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage (error + "\n\n" + whatThePedalKept + ": the editor shows it as the pedal holds it.");
    return false;
}

void ZxNDevice::takeStoredImage (int cell, std::shared_ptr<PlimRawPresetData> image)
{
    noteStoredImage (cell, *image);

    const juce::ScopedLock sl (getLock());
    const auto old = getPatchSlot (cell);
    auto patch = std::make_shared<ZxNPatchData> (this);
    patch->setRawData (image);
    patch->setSelectedUnit (old != nullptr ? old->getSelectedUnit() : 0);
    setPatchDataAt (cell, patch);
}

//==============================================================================
void ZxNDevice::handleEditBufferDump (const juce::MidiMessage& message)
{
    takeEditBufferDump (message, getCurrentCell(), editBufferLoadsAnswered.load());
}

void ZxNDevice::takeEditBufferDump (const juce::MidiMessage& message, int cell, juce::uint32 loadsAnsweredOnArrival)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (getControlModeCount() > 0 || ! ZxNLiveDecoder::isFrame (message, { 0x64, 0x12 }, getDeviceId()))
        return;

    // A load the pedal had not answered when the dump came, or one sent since, reached the pedal after the dump
    // left it: the pedal holds that load now, and the dump shows the patch the load replaced. This holds for the
    // answer to a request sent before the load and for a dump the pedal sent on its own as the load was on its
    // way. Which request a dump answers does not matter, so a request that is never answered, or whose answer a
    // control-mode hold dropped, cannot make a later dump look stale.
    if (editBufferLoads.load() != loadsAnsweredOnArrival)
        return;

    if (cell != getCurrentCell() || ! isDumpLengthValid (message, ZxNLiveDecoder::editBufferDumpHeaderSize))
        return;

    PatchAddress address;
    if (! getPatchAddress (cell, address))
        return;

    // A load of this cell still waits in the damper (an edit, an imported file): the dump shows the patch that
    // load is about to replace, and the pedal will hold the program's copy whatever the dump shows.
    auto checked = cell;
    const bool reloadCheck = reloadCheckCell.compare_exchange_strong (checked, -1);
    checked = cell;
    const bool unplacedChange = unplacedChangeCell.compare_exchange_strong (checked, -1);
    if (loadDamper.getPendingCell() == cell)
        return;

    // The same bytes from the size on, behind the current cell's address: four bytes longer than the dump.
    // A dump read to tell a reload from an echo is taken whatever differs: an edit of the name alone is dropped
    // by a reload as well. So is one asked for after a change on the pedal that the program's copy could not
    // follow: that change is in bits the program does not read.
    takePatchMessage (makeCommand (ZxNLiveDecoder::patchBodyFromEditBufferDump (message, address.bankGroup, address.bank,
                                                                                address.patch)),
                      reloadCheck || unplacedChange);

    // The pedal dropped the edit and plays the patch as stored: the program's copy is that now, and the views
    // are told that the pedal reloaded it, not that the user undid the edit.
    if (reloadCheck)
    {
        bool reloaded;
        {
            const juce::ScopedLock sl (getLock());
            reloaded = ! differsFromStored (cell);
        }
        if (reloaded)
        {
            notePatchReloaded();
            sendChangeMessage();
        }
    }
}

std::shared_ptr<PlimRawPresetData> ZxNDevice::readPatchMessageOfCell (const juce::MidiMessage& message,
                                                                      int& cell) const
{
    if (getControlModeCount() > 0 || ! isDumpLengthValid (message, ZxNLiveDecoder::patchDumpHeaderSize))
        return nullptr;

    PatchAddress address;
    auto raw = parsePatchMessage (message, address);
    if (raw == nullptr)
        return nullptr;

    cell = getCellAt (address);
    if (! juce::isPositiveAndBelow (cell, getPatchCount()) ||
        address.bank * getPatchesPerBank() >= getBankGroupSize() || address.patch >= getPatchesPerBank())
        return nullptr;
    return raw;
}

void ZxNDevice::handlePatchDump (const juce::MidiMessage& message, juce::uint32 writesAnsweredOnArrival,
                                 juce::uint32 loadsAnsweredOnArrival)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The pedal stored the patch whatever the program is doing: under a hold the message waits for its end.
    if (getControlModeCount() > 0)
    {
        const juce::SpinLock::ScopedLockType sl (heldPatchDumpLock);
        heldPatchDumps.push_back ({ message, writesAnsweredOnArrival, loadsAnsweredOnArrival });
        return;
    }

    int cell = -1;
    const auto raw = readPatchMessageOfCell (message, cell);
    if (raw == nullptr)
        return;

    if (wasWrittenSince (cell, writesAnsweredOnArrival))
        return;

    // What the pedal stored is what the cell holds now: Apply, Revert and the question on leaving measure an edit
    // against it.
    bool storedChanged;
    {
        const juce::ScopedLock sl (getLock());
        const auto known = getKnownStoredImage (cell);
        storedChanged = known.getSize() != (size_t)raw->getSize() ||
                        std::memcmp (known.getData(), raw->getData(), known.getSize()) != 0;
        noteStoredImage (cell, *raw);
        if (storedChanged)
            noteStoredOnPedal();
    }

    const bool editBufferHeldByProgram =
        cell == getCurrentCell() &&
        (editBufferLoads.load() != loadsAnsweredOnArrival || loadDamper.getPendingCell() == cell);
    if (! editBufferHeldByProgram)
        takePatchMessage (message, false);

    if (storedChanged)
        sendChangeMessage();
}

void ZxNDevice::takePatchDumpsHeldBack()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (getControlModeCount() > 0)
        return;

    std::vector<HeldPatchDump> held;
    {
        const juce::SpinLock::ScopedLockType sl (heldPatchDumpLock);
        held.swap (heldPatchDumps);
    }
    for (const auto& dump : held)
        handlePatchDump (dump.message, dump.writesAnswered, dump.loadsAnswered);
}

void ZxNDevice::takePatchMessage (const juce::MidiMessage& message, bool anyChange)
{
    JUCE_ASSERT_MESSAGE_THREAD

    int cell = -1;
    const auto raw = readPatchMessageOfCell (message, cell);
    if (raw == nullptr)
        return;

    {
        const juce::ScopedLock sl (getLock());
        const auto old = getPatchSlot (cell);

        auto patch = std::make_shared<ZxNPatchData> (this);
        patch->setRawData (raw);

        const auto selected = old != nullptr ? old->getSelectedUnit() : 0;
        patch->setSelectedUnit (selected);

        if (old != nullptr)
        {
            const auto& held = old->getRawData();
            const bool same =
                anyChange ? (held != nullptr && held->getBytes() == raw->getBytes()) : old->hasSameEffects (*patch);
            if (same)
                return;
        }

        setPatchDataAt (cell, patch);
    }

    sendChangeMessage();
}

bool ZxNDevice::applyParameterChange (const juce::MidiMessage& message, bool overwrittenOnThePedal)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ZxNLiveMessage change;
    if (getControlModeCount() > 0 || ! ZxNLiveDecoder::readParameterChange (message, getDeviceId(), change))
        return false;

    const int unit = change.unit;
    const int parameter = change.parameter;
    const int value = change.value;

    {
        const juce::ScopedLock sl (getLock());
        const auto cell = getCurrentCell();
        const auto patch = juce::isPositiveAndBelow (cell, getPatchCount()) ? getPatchSlot (cell) : nullptr;
        if (patch == nullptr)
            return false;

        if (unit == patchUnit)
        {
            if (parameter == 0)
            {
                if (overwrittenOnThePedal)
                    return false;
                patch->setVolume (value);
            }
            else if (parameter == 2)
            {
                tempo.store (value);
                const auto kind = popups.getOpenKind();
                if (kind == ZxNPopup::Kind::tapTempo || kind == ZxNPopup::Kind::rhythm)
                    postToMessageThread ([value] (ZxNDevice& d) { d.popups.tempoChanged (value); });
                return true;
            }
            else
            {
                return false;
            }
        }
        else if (unit == nameUnit)
        {
            if (parameter >= maxNameLength || overwrittenOnThePedal)
                return false;

            auto name = patch->getName().substring (0, maxNameLength);
            if (value == 0)
                name = name.substring (0, parameter);
            else
                name = name.paddedRight (' ', parameter + 1)
                           .replaceSection (parameter, 1, juce::String::charToString ((juce::juce_wchar)value));

            patch->setNameField (name);
        }
        else
        {
            // The unit is a chain position: the effect whose preceding effects' widths add up to it.
            std::shared_ptr<PlimEffectInfo> effect;
            int position = 0;
            for (const auto& u : patch->getUnits())
            {
                if (position == unit)
                {
                    effect = u;
                    break;
                }
                position += u != nullptr ? u->getSlots() : 1;
                if (position > unit)
                    break;
            }

            if (effect == nullptr || effect->isEmpty() || parameter >= effect->getNumParams() + 2)
            {
                // The pedal changed its patch where the program's copy cannot follow: the copy would go on
                // differing from the pedal's edit buffer unnoticed, and from the cell once the pedal stores it on
                // leaving. The edit buffer is read instead and taken as it is; the patch then differs from its
                // stored image, so leaving it reads the cell back.
                if (! overwrittenOnThePedal)
                {
                    unplacedChangeCell.store (cell);
                    requestCurrentCellData (true);
                }
                return false;
            }

            const bool isRhythm = effect->getId() == rhythmEffectId;
            if (parameter >= 1)
            {
                // The rhythm's echo and its window are the pedal's state, not the patch's: they go on.
                if (! overwrittenOnThePedal)
                    effect->setParamValue (parameter - 2, value);
                if (isRhythm)
                {
                    rhythmEcho.store (true);
                    effect->setDeviceOn (popups.isRhythmShown());
                    if ((parameter == 2 || parameter == 5) && popups.getOpenKind() == ZxNPopup::Kind::rhythm)
                        postToMessageThread ([parameter, value] (ZxNDevice& d)
                                             { d.popups.rhythmParameterChanged (parameter, value); });
                }
            }
            else if (isRhythm)
            {
                // The pedal sends the rhythm's on/off after each change of its parameters: only a lone one is
                // the player pressing the rhythm switch, of this patch: once another one is current, it toggles
                // nothing.
                if (! rhythmEcho.exchange (false))
                    postToMessageThread (
                        [cell] (ZxNDevice& d)
                        {
                            if (d.getCurrentCell() == cell)
                                d.popups.toggleRhythmFromPedal();
                        });
                return true;
            }
            else if (overwrittenOnThePedal)
            {
                return false;
            }
            else
            {
                effect->setOn (value);
            }
        }

        // The image follows at once: it is what the pedal's edit buffer holds now, and what a store, a copy, a
        // file or the question on leaving takes as this patch.
        patch->writeImage();
    }

    sendChangeMessage();
    return true;
}

//==============================================================================
juce::String ZxNDevice::sendParameter (int unit, int parameter, int value)
{
    sendNow (makeCommand ({ 0x64, 0x03, 0x00, (juce::uint8) (unit & 0x7F), (juce::uint8) ((parameter + 2) & 0x7F),
                            (juce::uint8) (value & 0x7F), (juce::uint8) ((value >> 7) & 0x7F), 0x00, 0x00, 0x00 }));
    return {};
}

juce::String ZxNDevice::setTempo (int bpm)
{
    if (bpm == tempo.load())
        return {};

    juce::MidiMessage reply;
    const auto error = sendAndWait (makeCommand ({ 0x64, 0x03, 0x00, 0x0A, 0x02, (juce::uint8) (bpm & 0x7F),
                                                   (juce::uint8) ((bpm >> 7) & 0x01), 0x00, 0x00, 0x00 }),
                                    reply, ZxNReplyPattern::command ({ 0x64, 0x03, 0x01 }));
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    if (reply.getRawDataSize() < 9 || raw[4] != 0x64 || raw[5] != 0x03 || raw[6] != 0x01 || raw[7] != 0x0A)
        return "Invalid device response";

    tempo.store (bpm);
    return {};
}

juce::String ZxNDevice::setDeviceTuner (bool on)
{
    const juce::uint8 command = on ? 0x0B : 0x0C;
    juce::MidiMessage reply;
    return sendAndWait (makeCommand ({ 0x64, command }), reply, ZxNReplyPattern::command ({ 0x64, command }));
}

void ZxNDevice::sendTempo (int bpm)
{
    pendingTempo.store (bpm & 0xFF);
    sendNow (makeCommand ({ 0x64, 0x03, 0x00, 0x0A, 0x02, (juce::uint8) (bpm & 0x7F), (juce::uint8) ((bpm >> 7) & 0x01),
                            0x00, 0x00, 0x00 }));
}

void ZxNDevice::sendDeviceTuner (bool on) { sendNow (makeCommand ({ 0x64, (juce::uint8) (on ? 0x0B : 0x0C) })); }

void ZxNDevice::requestCurrentCellData (bool) { sendNow (makeCommand ({ 0x64, 0x13 })); }

//==============================================================================
void ZxNDevice::dismissOpenPopup() { popups.dismissOpen(); }

ZxNPopupController::Maker ZxNDevice::getPopupMaker (ZxNPopup::Kind kind, juce::Component* anchor, bool openedByUser)
{
    switch (kind)
    {
    case ZxNPopup::Kind::tuner:
        return [this, anchor] (ZxNPopupLauncher& l) { return l.launchTuner (*this, anchor); };

    case ZxNPopup::Kind::tapTempo:
        if (! juce::isPositiveAndBelow (getCurrentCell(), getPatchCount()))
            return {};
        return [this, anchor] (ZxNPopupLauncher& l) { return l.launchTapTempo (*this, anchor); };

    case ZxNPopup::Kind::rhythm:
    {
        const auto cell = getCurrentCell();
        if (! juce::isPositiveAndBelow (cell, getPatchCount()))
            return {};

        PlimEffectInfoSet effects;
        getPresetEffects (cell, effects, nullptr);

        // The rhythm effect and its chain position: the widths of the effects before it added up.
        std::shared_ptr<PlimEffectInfo> rhythm;
        int position = 0;
        for (const auto& effect : effects.effects)
        {
            if (effect != nullptr && effect->getId() == rhythmEffectId)
            {
                rhythm = effect;
                break;
            }
            position += effect != nullptr ? effect->getSlots() : 1;
        }
        if (rhythm == nullptr)
            return {};

        return [this, rhythm, position, openedByUser, anchor] (ZxNPopupLauncher& l)
        { return l.launchRhythm (*this, rhythm, position, openedByUser, anchor); };
    }

    case ZxNPopup::Kind::none:
        break;
    }
    return {};
}

void ZxNDevice::showTunerPopup (bool show, bool sendToPedal, juce::Component* anchor)
{
    popups.showTuner (show, sendToPedal, anchor);
}

void ZxNDevice::showRhythmPopup (bool show, juce::Component* anchor, bool openedByUser)
{
    popups.showRhythm (show, anchor, openedByUser);
}

void ZxNDevice::showTapTempoPopup (bool show, juce::Component* anchor) { popups.showTapTempo (show, anchor); }

void ZxNDevice::popupClosed (ZxNPopup* popup) { popups.popupClosed (popup); }

bool ZxNDevice::isTunerOn() const { return popups.isTunerShown(); }

void ZxNDevice::toggleTuner (juce::Component* anchor) { showTunerPopup (! popups.isTunerShown(), true, anchor); }

bool ZxNDevice::isRhythmOn() const { return popups.isRhythmShown(); }

void ZxNDevice::toggleRhythm (juce::Component* anchor)
{
    if (! popups.isRhythmShown())
        showRhythmPopup (true, anchor, true);
    else
        dismissOpenPopup();
}

bool ZxNDevice::isTapTempoOn() const { return popups.isTapTempoShown(); }

void ZxNDevice::toggleTapTempo (juce::Component* anchor) { showTapTempoPopup (! popups.isTapTempoShown(), anchor); }
