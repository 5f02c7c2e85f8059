// The cell operations of ZxNDevice: selecting a patch on the pedal with a 400 ms debounce of quick
// selections, cell labels, exchanging the current patch with another cell and moving it on a worker.

#include "zoom/zxn/ZxNDevice.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/UncuttableStep.h"
#include "zoom/device/PlimDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/zxn/ZxNPatchData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// How often the debouncer looks at the device clock.
constexpr int debouncerPollMs = 10;
} // namespace

//==============================================================================
ZxNDevice::ChangeCurrCellDempher::ChangeCurrCellDempher (ZxNDevice& owner, int cellToSelect)
    : device (&owner),
      cell (cellToSelect)
{
    restart (cellToSelect);
}

ZxNDevice::ChangeCurrCellDempher::~ChangeCurrCellDempher() { stopTimer(); }

void ZxNDevice::ChangeCurrCellDempher::restart (int cellToSelect)
{
    stopTimer();
    cell = cellToSelect;
    if (auto* owner = device.get())
        due = owner->getClock().now() + (juce::uint32)selectDebounceMs;
    startTimer (debouncerPollMs);
}

void ZxNDevice::ChangeCurrCellDempher::timerCallback()
{
    auto* owner = dynamic_cast<ZxNDevice*> (device.get());
    if (owner == nullptr)
    {
        stopTimer();
        return;
    }

    if ((juce::int32) (owner->getClock().now() - due) < 0)
        return;

    stopTimer();
    owner->debouncerFired (cell);
}

void ZxNDevice::debouncerFired (int cell)
{
    // The debouncer goes first, so that the pedal's answer to this selection is read again.
    auto finished = std::move (debouncer);
    selectionPending.store (false);
    sendPatchSelect (cell);
    juce::MessageManager::callAsync ([finished = std::shared_ptr<ChangeCurrCellDempher> (std::move (finished))] {});
}

int ZxNDevice::getPendingSelection() const { return debouncer != nullptr ? debouncer->getCell() : -1; }

bool ZxNDevice::isSelectionAwaited() const
{
    // A pedal that never reports the patch it took holds up nothing for longer than a request may wait.
    return selectionAwaited.load() >= 0 &&
           (juce::int32) (getClock().now() - selectionSentAt.load()) < (juce::int32)requestTimeoutMs;
}

bool ZxNDevice::isSelectionUnderway() const
{
    return selectionPending.load() || isSelectionAwaited() || placeUnconfirmed.load();
}

//==============================================================================
void ZxNDevice::selectCell (int cell, bool force)
{
    if (! juce::isPositiveAndBelow (cell, getPatchCount()) || (cell == getCurrentCell() && ! force))
        return;

    if (isRestoring())
    {
        const juce::ScopedLock sl (getLock());
        setCurrentCell (cell);
        return;
    }

    if (debouncer != nullptr)
    {
        debouncer->restart (cell);
        return;
    }

    const auto now = getClock().now();
    const auto previous = lastSelectionTime;
    lastSelectionTime = now;

    if (now - previous > (juce::uint32) (selectDebounceMs - 1))
    {
        sendPatchSelect (cell);
        return;
    }

    selectionPending.store (true);
    debouncer = std::make_unique<ChangeCurrCellDempher> (*this, cell);
}

void ZxNDevice::sendPatchSelect (int cell)
{
    PatchAddress address;
    if (! getPatchAddress (cell, address))
        return;

    // The pedal's edit buffer still holds the patch being left: an edit waiting in the damper goes to it now,
    // never to the patch chosen. After an earlier selection the pedal has not reported yet, or while it has not
    // told where it is since it was opened, it may be on another patch: then an edit of the patch left goes nowhere.
    const auto leaving = getCurrentCell();
    if (cell != leaving)
    {
        if (isSelectionAwaited() || placeUnconfirmed.load())
            loadDamper.forgetUnless (cell);
        else
            loadDamper.sendBeforeLeaving (leaving);

        // A selection of the current cell again (after opening, after an exchange) leaves the edit buffer
        // with the current cell's patch: loads of it may go on.
        selectionSentAt.store (getClock().now());
        selectionAwaited.store (cell);
    }

    PatchAddress current;
    const bool sameGroup = getPatchAddress (leaving, current) && current.bankGroup == address.bankGroup;

    const juce::ScopedLock sl (selectSendLock);
    // Until the pedal reports again, the patch it is on is the one the program sent it to.
    reportedSinceSelection.store (-1);
    if (! sameGroup)
        sendNow (juce::MidiMessage::controllerEvent (1, 0, address.bankGroup & 0x7F));
    sendNow (juce::MidiMessage::controllerEvent (1, 32, address.bank & 0x7F));
    sendNow (juce::MidiMessage::programChange (1, address.patch & 0x7F));
}

void ZxNDevice::sendFullPatchSelect (int cell)
{
    PatchAddress address;
    if (! getPatchAddress (cell, address))
        return;

    // A worker and the message thread may both select a patch: the bank selects of one must not come between
    // the other's and its program change.
    const juce::ScopedLock sl (selectSendLock);
    sendNow (juce::MidiMessage::controllerEvent (1, 0, address.bankGroup & 0x7F));
    sendNow (juce::MidiMessage::controllerEvent (1, 32, address.bank & 0x7F));
    sendNow (juce::MidiMessage::programChange (1, address.patch & 0x7F));
}

void ZxNDevice::requestCurrentCellIndex (bool) {}

juce::String ZxNDevice::getCellLabel (int cell) const
{
    if (modelRecord != nullptr)
        return modelRecord->formatCellLabel (cell, getPatchesPerBank());

    return juce::String (cell + 1).paddedLeft ('0', 3);
}

//==============================================================================
void ZxNDevice::swapCurrentCellWith (int cell)
{
    const auto current = getCurrentCell();
    if (cell != current && isPlaceKnownForAMove())
    {
        // A footswitch press while the exchange runs is not applied under the hold: as during a move, it is noted
        // until the hold has ended, and followed at the end.
        cellChosenDuringMove.store (-1);
        takeCellsLeftDuringMove();
        movingPatches.store (true);
        struct MovingScope
        {
            ZxNDevice& device;
            ~MovingScope() { device.movingPatches.store (false); }
        } const moving{ *this };

        const ControlModeGuard hold (*this);

        std::shared_ptr<PlimRawPresetData> a, b;
        {
            const juce::ScopedLock sl (getLock());
            const auto& heldA = getCellData (current);
            const auto& heldB = getCellData (cell);
            if (heldA == nullptr || heldA->getSize() == 0 || heldB == nullptr || heldB->getSize() == 0)
                return;

            a = heldA->copy();
            b = heldB->copy();
        }

        // The current cell takes the other patch and stores it, then the other cell becomes current and takes
        // the first one; the pedal's edit buffer follows each step. Cut between the two stores, the pedal
        // would hold one patch twice and the other not at all.
        const cmn::UncuttableStep exchange;
        loadPresetToEditBuffer (true, b);
        storeCurrentCell (true);

        {
            const juce::ScopedLock sl (getLock());
            setCurrentCell (cell);
        }

        loadPatchToEditBuffer (cell);
        loadPresetToEditBuffer (true, a);
        storeCurrentCell (true);

        // The pedal is still on the first cell, with the other cell's new patch in its edit buffer; a pedal
        // that saves its edit buffer into the patch it leaves would write that over the first cell when the
        // selection below takes it away. Its edit buffer takes what the first cell holds now; a pedal that
        // refused or missed that load, selected again on the cell it is on, takes it from its memory instead.
        auto pressed = cellChosenDuringMove.load();
        if (pressed < 0 || pressed == current)
        {
            if (loadPatchToEditBuffer (current).isNotEmpty())
                sendFullPatchSelect (current);

            // Looked at again after the load: a press that came just before it had the load go to the other patch.
            pressed = cellChosenDuringMove.load();
        }

        // The player took the pedal to another patch meanwhile: the exchange's loads went to that patch's edit
        // buffer, and leaving the first cell, a pedal that saves its edit buffer may have stored one of them
        // there. The first cell is written again, and the edit buffer takes the patch the pedal is on.
        if (pressed >= 0 && pressed != current)
        {
            std::shared_ptr<PlimRawPresetData> first;
            {
                const juce::ScopedLock sl (getLock());
                first = getCellData (current);
            }
            storePatchAt (current, first);
            loadPatchToEditBuffer (pressed);
        }
    }

    // The pedal's own choice of patch during the exchange is followed; else the other cell is chosen.
    if (const auto pressed = cellChosenDuringMove.exchange (-1); pressed >= 0 && pressed != current && pressed != cell)
        patchSelectedOnPedal (pressed);
    else
        selectCell (cell, true);
}

//==============================================================================
/** What a move (or a backup restore, or a return to a stored patch) had the pedal hold when the pedal stopped
    answering: the patch each position it wrote holds as far as the program knows, and the patches the pedal may have
    put back over them from its edit buffer (what those positions held before, and what was loaded into the edit
    buffer). */
struct ZxNDevice::UnfinishedMove : public PlimDeviceManager::ReopeningCheck
{
    using Image = juce::Array<juce::uint8>;
    std::vector<std::pair<int, Image>> meant;
    std::vector<Image> stale;
    // The store left unanswered that would have finished an exchange, and may have reached the pedal: its position
    // and patch. Held there, it is the exchange done, each of its two patches once in the pedal.
    std::vector<std::pair<int, Image>> finishedIfTaken;
    // What the pedal was in the middle of, as the user is told, and whether it went on to another patch then (its
    // footswitch) rather than stopped answering.
    juce::String operation = "a move of patches";
    bool pedalWentOn = false;
    // Positions whose changes the user gave up, with those changes: the patch as stored goes back where the pedal
    // kept them. Anything else there was stored by the player since, and is theirs.
    std::vector<std::pair<int, Image>> givenUp;
};

/** A store the pedal took or not, its answer lost as the pedal was counted as lost: what the user is told of it
    waits for the pedal's memory, read as the pedal is opened again. */
struct ZxNDevice::UnansweredStoreCheck : public PlimDeviceManager::ReopeningCheck
{
    UnansweredStoreCheck (int c, juce::MemoryBlock sent, juce::MemoryBlock heldBefore, juce::String cellLabel)
        : cell (c),
          image (std::move (sent)),
          before (std::move (heldBefore)),
          label (std::move (cellLabel))
    {
    }

    juce::String takeUncheckedNotice() override
    {
        if (std::exchange (noticeTaken, true))
            return {};
        return "The changes to patch \"" + label + "\" may not have been saved: the pedal did not answer.";
    }

    const int cell;
    const juce::MemoryBlock image;
    // What the program knew the pedal's memory to hold there as the store went (empty: nothing known).
    const juce::MemoryBlock before;
    const juce::String label;
    bool noticeTaken = false;
};

bool ZxNDevice::checkUnansweredStore (const UnansweredStoreCheck& store)
{
    juce::MemoryBlock held;
    {
        const juce::ScopedLock sl (getLock());
        if (const auto& data = getCellData (store.cell); data != nullptr && data->getSize() > 0)
            held = juce::MemoryBlock (data->getData(), (size_t)data->getSize());
    }
    if (held.isEmpty())
        return false;

    // Only a patch as it was before the store says the store was not taken. Any other was stored there since, by the
    // player on the pedal or by the program, over the changes or not: that cannot be told. Nor can anything when what
    // the cell held before is not known.
    if (auto* services = cmn::AppServices::get())
    {
        const auto changes = "The changes to patch \"" + store.label + "\"";
        if (held == store.image)
            services->showInfoMessage ("The pedal did not answer when the changes to patch \"" + store.label +
                                       "\" were saved: its memory was read as it was opened again, and it holds them.");
        else if (store.before.isEmpty())
            services->showErrorMessage (changes + " may not have been saved: the pedal did not answer.");
        else if (held == store.before)
            services->showErrorMessage (changes + " were not saved.");
        else
            services->showErrorMessage (changes + " may not have been saved: the pedal did not answer, and another "
                                                  "patch has been saved there since. The program now shows the patch "
                                                  "as the pedal holds it.");
    }
    return true;
}

void ZxNDevice::keepUnansweredStoreForReopening (int cell, juce::MemoryBlock image, juce::MemoryBlock before)
{
    if (auto* manager = getManager())
        manager->keepForReopening (getName(), std::make_shared<UnansweredStoreCheck> (cell, std::move (image),
                                                                                     std::move (before),
                                                                                     getCellLabel (cell)));
}

void ZxNDevice::keepReturnForReopening (int cell, const juce::MemoryBlock& stored, const juce::MemoryBlock& givenUp)
{
    auto* manager = getManager();
    if (manager == nullptr || stored.isEmpty())
        return;

    const auto imageOf = [] (const juce::MemoryBlock& block)
    { return juce::Array<juce::uint8> (static_cast<const juce::uint8*> (block.getData()), (int)block.getSize()); };

    auto check = std::make_shared<UnfinishedMove>();
    check->meant.push_back ({ cell, imageOf (stored) });
    if (! givenUp.isEmpty())
        check->givenUp.push_back ({ cell, imageOf (givenUp) });
    check->operation = "putting a patch back as it was stored";
    manager->keepForReopening (getName(), std::move (check));
}

void ZxNDevice::onRestoreStarted()
{
    restoreLoadedEditBuffer.store (false);
    const auto shown = getCurrentCell();
    {
        const juce::SpinLock::ScopedLockType rl (restoreReportsLock);
        cellsReportedDuringRestore.clear();
        lastCellReportedDuringRestore = -1;
        // The bank the pedal is in, until it reports another (sizes still unknown: none).
        const auto groupSize = getBankGroupSize(), perBank = getPatchesPerBank();
        restoreBankGroup = restoreBank = 0;
        if (shown >= 0 && groupSize > 0 && perBank > 0)
        {
            restoreBankGroup = shown / groupSize;
            restoreBank = (shown % groupSize) / perBank;
        }
    }
    restoreShownCell.store (shown);
    const juce::ScopedLock sl (getLock());
    restoreLoads.clear();
    const auto stored = getKnownStoredImage (shown);
    restoreShownImage = juce::Array<juce::uint8> (static_cast<const juce::uint8*> (stored.getData()),
                                                  (int)stored.getSize());
}

void ZxNDevice::onRestoreFinished()
{
    // The restore loads each patch it writes into the pedal's edit buffer but never moves the pedal, which still
    // shows the cell it showed before, with the last restored patch in its edit buffer. A pedal that saves its
    // edit buffer into the patch it leaves would write that over the cell it shows: the edit buffer takes what
    // that cell holds now.
    const auto shown = restoreShownCell.exchange (-1);
    if (! restoreLoadedEditBuffer.exchange (false) || shown < 0)
        return;

    std::vector<int> reported;
    int lastReported = -1;
    {
        const juce::SpinLock::ScopedLockType rl (restoreReportsLock);
        reported = std::exchange (cellsReportedDuringRestore, {});
        lastReported = std::exchange (lastCellReportedDuringRestore, -1);
    }

    // Each patch the player stepped through is checked against what the pedal's memory is known to hold now (as
    // stored before the restore, or as the restore stored it): leaving it, the pedal stored there whatever the
    // restore had loaded into its edit buffer meanwhile.
    auto check = std::make_shared<UnfinishedMove>();
    {
        const juce::ScopedLock sl (getLock());
        if (! restoreShownImage.isEmpty())
            check->meant.push_back ({ shown, restoreShownImage });
        for (const int cell : reported)
        {
            if (cell == shown || ! juce::isPositiveAndBelow (cell, getNumStoredCells()))
                continue;
            const auto known = getKnownStoredImage (cell);
            if (! known.isEmpty())
                check->meant.push_back (
                    { cell, juce::Array<juce::uint8> (static_cast<const juce::uint8*> (known.getData()),
                                                      (int)known.getSize()) });
        }
        check->stale = std::exchange (restoreLoads, {});
    }
    check->operation = "a backup restore";

    if (isConnected() && getFailures() == 0)
    {
        if (! juce::isPositiveAndBelow (shown, getNumStoredCells()))
            return;

        // The program follows no footswitch while the restore runs. A player who stepped on meanwhile had a pedal
        // that saves on leaving store a restored patch over each cell it left, and the pedal now plays what the
        // restore loaded since in place of the patch it went to. Those cells are checked as after a move the pedal
        // stopped answering in, and the edit buffer takes the patch the pedal is on, so that leaving it keeps it.
        // A pedal that leaves the question unanswered is taken to be where it last said it went.
        auto on = askCurrentCell();
        if (on < 0)
            on = lastReported;
        const bool wentOn = on >= 0 && on != shown && juce::isPositiveAndBelow (on, getNumStoredCells());
        if (! wentOn && reported.empty())
        {
            loadPatchToEditBuffer (shown);
            return;
        }

        check->pedalWentOn = true;
        if (! check->meant.empty() && ! checkUnfinishedMove (*check))
            if (auto* manager = getManager())
                manager->keepForReopening (getName(), check);
        loadPatchToEditBuffer (wentOn ? on : shown);
        return;
    }

    // The pedal stopped answering with a restored patch in that edit buffer: a player who stepped off the cell
    // meanwhile had the pedal store it there. The cell is checked once the pedal is heard again, as after a move
    // (the link may be closed already, and the cells with it).
    auto* manager = getManager();
    if (manager == nullptr || check->meant.empty())
        return;

    manager->keepForReopening (getName(), std::move (check));
}

//==============================================================================
juce::String ZxNDevice::getLastMoveError() const
{
    const juce::ScopedLock sl (moveErrorLock);
    return lastMoveError;
}

void ZxNDevice::checkUnfinishedMoves()
{
    auto* manager = getManager();
    if (manager == nullptr)
        return;

    for (const auto& kept : manager->takeKeptForReopening (getName()))
    {
        if (const auto store = std::dynamic_pointer_cast<const UnansweredStoreCheck> (kept))
        {
            if (! checkUnansweredStore (*store))
                manager->keepForReopening (getName(), kept);
            continue;
        }

        const auto move = std::dynamic_pointer_cast<const UnfinishedMove> (kept);
        if (move != nullptr && ! checkUnfinishedMove (*move))
            manager->keepForReopening (getName(), kept);
    }
}

bool ZxNDevice::checkUnfinishedMove (const UnfinishedMove& move)
{
    using Image = UnfinishedMove::Image;

    const auto imageOf = [this] (int cell)
    {
        const juce::ScopedLock sl (getLock());
        const auto& data = getCellData (cell);
        return data != nullptr ? data->getBytes() : Image();
    };
    const auto timesHeld = [&] (const Image& image)
    {
        int times = 0;
        for (int cell = 0; cell < getNumStoredCells(); ++cell)
            times += imageOf (cell) == image ? 1 : 0;
        return times;
    };

    std::vector<std::pair<int, Image>> toCheck = move.meant;
    juce::StringArray missing;

    // The positions the move wrote are read again: the pedal may have stored over them after the program last heard
    // from it. A position written again here is read once more after the pedal was taken back to its memory: a
    // player who stepped off it in between had the pedal store its edit buffer, the old copy, there again. That is
    // repeated a few times at most, as the player may go on stepping.
    for (int round = 0; round < 3 && ! toCheck.empty(); ++round)
    {
        for (const auto& written : toCheck)
            if (requestPatchAt (written.first).isNotEmpty())
                return false;

        std::vector<std::pair<int, Image>> rewritten;
        for (const auto& [cell, image] : toCheck)
        {
            const auto held = imageOf (cell);
            if (held == image ||
                std::find (move.finishedIfTaken.begin(), move.finishedIfTaken.end(), std::make_pair (cell, held)) !=
                    move.finishedIfTaken.end())
                continue;

            // An old copy that is in another position too is the pedal's own store of its edit buffer, not a patch
            // of the player's: writing the move's patch over it loses nothing.
            const bool oldCopy =
                std::find (move.stale.begin(), move.stale.end(), held) != move.stale.end() && timesHeld (held) > 1;
            const bool givenUp =
                std::find (move.givenUp.begin(), move.givenUp.end(), std::make_pair (cell, held)) != move.givenUp.end();
            const auto patch = std::make_shared<PlimRawPresetData> (image.getRawDataPointer(), image.size());
            if ((oldCopy || givenUp) && storePatchAt (cell, patch).isEmpty())
            {
                takeStoredImage (cell, patch);
                rewritten.push_back ({ cell, image });
                continue;
            }

            if (! isConnected() || getFailures() != 0)
                return false;

            ZxNPatchData meantPatch (this), heldPatch (this);
            meantPatch.setRawData (patch);
            heldPatch.setRawData (std::make_shared<PlimRawPresetData> (held.getRawDataPointer(), held.size()));
            missing.add ("Patch \"" + meantPatch.getName().trim() + "\" (" + getCellLabel (cell) +
                         ") may be missing from the pedal now. That position holds \"" + heldPatch.getName().trim() +
                         "\".");
        }

        if (rewritten.empty())
            break;

        // A pedal still on a position written again holds the old copy in its edit buffer: selected again, it takes
        // the patch from its memory, and stores nothing wrong on leaving.
        if (const auto on = askCurrentCell();
            std::find_if (rewritten.begin(), rewritten.end(), [on] (const auto& w) { return w.first == on; }) !=
            rewritten.end())
            sendFullPatchSelect (on);

        toCheck = std::move (rewritten);
    }

    if (! missing.isEmpty())
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage ((move.pedalWentOn ? "The pedal went on to another patch in the middle of "
                                                          : "The pedal stopped answering in the middle of ") +
                                        move.operation +
                                        ", and stored other patches over some of the positions it had written:\n" +
                                        missing.joinIntoString ("\n"));

    return true;
}

/** The move of one patch to another position, on the worker behind the progress window. */
class ZxNDevice::MoveJob
{
public:
    MoveJob (std::weak_ptr<cmn::DocBase> deviceToUse, int fromCell, int toCell)
        : device (std::move (deviceToUse)),
          from (fromCell),
          to (toCell)
    {
    }

    void run (ProgressTask& task)
    {
        auto owner = std::dynamic_pointer_cast<ZxNDevice> (device.lock());
        if (owner == nullptr)
            return;

        // A footswitch press while the move runs is not applied under the hold: it is noted until the hold has
        // ended, and followed at the end.
        owner->cellChosenDuringMove.store (-1);
        owner->takeCellsLeftDuringMove();
        owner->movingPatches.store (true);
        struct MovingScope
        {
            ZxNDevice& device;
            ~MovingScope() { device.movingPatches.store (false); }
        } const moving{ *owner };

        const BusyGuard busy (*owner);
        const ControlModeGuard hold (*owner);
        owner->markBulkTransfer (false);
        BulkTransferGuard bracket (*owner);
        bracket.arm();

        if (! owner->isEditMode())
            owner->setEditMode (true);

        // A request that went unanswered counts the pedal as lost: nothing more can reach it.
        failuresBefore = owner->getFailures();
        const auto answering = [&] { return owner->isConnected() && owner->getFailures() == failuresBefore; };

        if (task.shouldExit())
            return;

        // The move is a row of exchanges with the moving patch's position: from "to" toward "from", each
        // position j takes the patch now at "from" and "from" takes j's. After every exchange the pedal holds
        // each of its patches exactly once, so a move that ends early (a quit, a store the pedal refused, a
        // pedal lost between two exchanges) loses none; while the pedal answers, no exchange is left half done.
        const int step = to < from ? 1 : -1;
        const double writes = 2.0 * std::abs (from - to);
        int written = 0;
        touched = { from };
        {
            const juce::ScopedLock sl (owner->getLock());
            for (int cell = juce::jmin (from, to); cell <= juce::jmax (from, to); ++cell)
                if (const auto patch = owner->getPatchSlot (cell); patch != nullptr && patch->getRawData() != nullptr)
                    before.push_back (patch->getRawData()->getBytes());
        }

        for (int j = to; j != from; j += step)
        {
            touched.push_back (j);
            const auto moving = owner->getPatchSlot (from);
            const auto displaced = owner->getPatchSlot (j);

            // Even a forced end of the program waits for both stores of the exchange (or for its undoing).
            const cmn::UncuttableStep exchange;
            error = store (*owner, j, moving);
            task.setProgressValue (++written / writes);

            // A failed store may still have been written (its answer lost): while the pedal answers, the
            // exchange is undone by putting back what both positions held before it.
            if (error.isNotEmpty())
            {
                if (answering())
                    store (*owner, j, displaced);
                else
                    error << mayBeMissing (*owner, j, displaced);
                break;
            }

            error = store (*owner, from, displaced);
            task.setProgressValue (++written / writes);

            if (error.isNotEmpty())
            {
                if (answering())
                {
                    store (*owner, from, moving);
                    store (*owner, j, displaced);
                }
                else
                {
                    error << mayBeMissing (*owner, j, displaced);
                    // Its answer may be what was lost: the pedal then holds the exchange finished.
                    if (displaced != nullptr && displaced->getRawData() != nullptr)
                        finishedIfTaken.push_back ({ from, displaced->getRawData()->getBytes() });
                }
                break;
            }

            if (task.shouldExit() || ! answering())
                break;
        }

        if (error.isNotEmpty() && answering())
            readBack (*owner, touched);

        // The pedal is still on the moving patch's old position, with that patch in its edit buffer; a pedal
        // that saves its edit buffer into the patch it leaves would put it back there when the selection of the
        // target takes it away. Its edit buffer takes what that position holds now, unless the player has taken
        // the pedal to another patch already: the load would put that position's patch in the edit buffer of the
        // patch the pedal is on, and should the pedal miss the load that follows the press, it would keep it
        // there on leaving. A pedal that refused or missed the load still holds the moving patch in its edit
        // buffer: selected again on the position it is on, it takes that position's patch from its memory and
        // stores nothing.
        if (written > 0 && answering())
        {
            if (const auto chosen = owner->cellChosenDuringMove.load(); chosen < 0 || chosen == from)
                if (loadEditBuffer (*owner, from).isNotEmpty())
                    owner->sendFullPatchSelect (from);

            // Looked at again after the load: a press that came just before it had the load go to the other patch.
            followPress (*owner, owner->cellChosenDuringMove.load());
        }

        // The pedal stopped answering once the move had written to it. While the program waited, the player may
        // have stepped off a position the move rewrote, and a pedal that stores its edit buffer on leaving put
        // back there what the position held before: the positions are checked once the pedal is heard again.
        wroteAny = written > 0;
        if (wroteAny && ! answering())
            keepForReopening (*owner);
    }

    void completed()
    {
        auto owner = std::dynamic_pointer_cast<ZxNDevice> (device.lock());
        if (owner != nullptr)
        {
            {
                const juce::ScopedLock sl (owner->moveErrorLock);
                owner->lastMoveError = error;
            }
            // The pedal's own choice of patch during the move (up to the end of its hold) is followed; else the
            // moved patch is chosen.
            const auto pressed = owner->cellChosenDuringMove.exchange (-1);
            if (pressed >= 0 && owner->isConnected())
            {
                const bool wasAnswering = owner->getFailures() == failuresBefore;
                followPress (*owner, pressed);
                if (wroteAny && wasAnswering && owner->getFailures() != failuresBefore)
                    keepForReopening (*owner);
            }
            if (pressed >= 0 && pressed != from)
                owner->patchSelectedOnPedal (pressed);
            else if (juce::isPositiveAndBelow (to, owner->getPatchCount()))
                owner->selectCell (to, false);
            owner->noteMoveFinished();
            owner->sendChangeMessage();
        }

        if (auto* services = cmn::AppServices::get())
        {
            if (error.isNotEmpty())
                services->showErrorMessage (error);
            services->repaintMainWindow();
        }
    }

private:
    void keepForReopening (ZxNDevice& owner)
    {
        auto* manager = owner.getManager();
        if (manager == nullptr)
            return;

        auto move = std::make_shared<UnfinishedMove>();
        {
            const juce::ScopedLock sl (owner.getLock());
            for (const int cell : touched)
                if (const auto patch = owner.getPatchSlot (cell); patch != nullptr && patch->getRawData() != nullptr)
                    move->meant.push_back ({ cell, patch->getRawData()->getBytes() });
        }
        move->stale = before;
        move->stale.insert (move->stale.end(), loads.begin(), loads.end());
        move->finishedIfTaken = finishedIfTaken;
        manager->keepForReopening (owner.getName(), std::move (move));
    }

    // The player took the pedal to another patch while the move ran. Leaving the old position, a pedal that saves
    // its edit buffer may have put the moving patch back there: that position is written again. The edit buffer
    // may hold a patch the move has since rewritten, or the load meant for the old position: it takes what the
    // patch the pedal is on holds now, so that leaving that patch later stores nothing wrong.
    // Each patch the move wrote that the player stepped on to and off again meanwhile may have been stored back as
    // it was when the pedal came to it, over what the move has written there since: it is written again too. A
    // player back on the old position has it written again and in the edit buffer for the same reason. A patch
    // the move did not write keeps what the pedal stored there, the player's own edits included.
    void followPress (ZxNDevice& owner, int pressed)
    {
        const auto left = owner.takeCellsLeftDuringMove();
        for (const int cell : left)
        {
            if (cell == from || owner.getPatchSlot (cell) == nullptr)
                continue;
            if (std::find (touched.begin(), touched.end(), cell) != touched.end())
                store (owner, cell, owner.getPatchSlot (cell));
            else
                keepWhatThePedalStored (owner, cell);
        }

        if (pressed < 0 || ((pressed == from || pressed == followed) && left.empty()))
            return;

        followed = pressed;
        store (owner, from, owner.getPatchSlot (from));
        // A pedal that refused or missed the load still holds what the patch held when the player chose it:
        // selected again on it, it takes the patch from its memory and stores nothing, whatever it is left for.
        // A player who stepped on again meanwhile (the pedal has reported another patch since) left it already, and
        // is not taken back.
        if (owner.getPatchSlot (pressed) != nullptr && loadEditBuffer (owner, pressed).isNotEmpty() &&
            owner.reportedCell.load() == pressed)
            owner.sendFullPatchSelect (pressed);
    }

    // A patch the move did not write, left by the player: the program's copy becomes what the pedal stores there.
    // When that is a patch the move loaded into the edit buffer (the load reached the pedal after the press
    // that took it to this patch), the pedal stored the load here on leaving, not anything the player kept:
    // the patch is written again.
    void keepWhatThePedalStored (ZxNDevice& owner, int cell)
    {
        const auto image = owner.readStoredImageOfLeftCell (cell);
        if (image == nullptr)
            return;

        const auto ownCopy = owner.getPatchSlot (cell);
        const auto own = ownCopy != nullptr ? ownCopy->getRawData() : nullptr;
        const bool isOwnCopy = own != nullptr && own->getBytes() == image->getBytes();
        if (! isOwnCopy && std::find (loads.begin(), loads.end(), image->getBytes()) != loads.end())
            store (owner, cell, ownCopy);
        else
            owner.takeStoredImage (cell, image);
    }

    // Loads the program's copy of a patch into the pedal's edit buffer, keeping what was loaded; empty when the
    // pedal took it, else the error.
    juce::String loadEditBuffer (ZxNDevice& owner, int cell)
    {
        if (const auto patch = owner.getPatchSlot (cell); patch != nullptr && patch->getRawData() != nullptr)
            loads.push_back (patch->getRawData()->getBytes());
        return owner.loadPatchToEditBuffer (cell);
    }

    // A pedal that stops answering in the middle of an exchange counts as lost: the exchange can be neither
    // finished nor undone, and the patch it was taking out of its position may now be on the pedal nowhere (the
    // moving patch in both places instead). The user is told which patch, to put it back from a backup.
    static juce::String mayBeMissing (ZxNDevice& owner, int cell, const std::shared_ptr<ZxNPatchData>& displaced)
    {
        if (displaced == nullptr)
            return {};
        return "\n\nThe pedal stopped answering in the middle of the move: patch \"" + displaced->getName().trim() +
               "\" (" + owner.getCellLabel (cell) + ") may be missing from the pedal now.";
    }

    // Writes a patch to a position of the pedal; the program's slot follows only a store the pedal took, so
    // that the slots always hold what the pedal is known to hold.
    static juce::String store (ZxNDevice& owner, int cell, const std::shared_ptr<ZxNPatchData>& patch)
    {
        auto result = owner.storePatchAt (cell, patch != nullptr ? patch->getRawData() : nullptr);
        if (result.isEmpty())
            owner.setPatchDataAt (cell, patch);
        return result;
    }

    // A failed store may still have changed the pedal (a reply lost after the write): the positions the move
    // reached are read again; one that cannot be read keeps the patch its last confirmed store left there.
    static void readBack (ZxNDevice& owner, const std::vector<int>& cells)
    {
        for (auto cell : cells)
        {
            PatchAddress address;
            std::shared_ptr<PlimRawPresetData> data;
            if (owner.getPatchAddress (cell, address) && owner.readPatch (address, data).isEmpty() && data != nullptr)
                owner.setCellData (cell, data);

            if (! owner.isConnected())
                break;
        }
    }

    std::weak_ptr<cmn::DocBase> device;
    const int from, to;
    juce::String error;
    // The device's failure count when the move began, and whether the move wrote to the pedal.
    int failuresBefore = 0;
    bool wroteAny = false;
    // The cell the player chose on the pedal while the move ran, once the move has followed it (-1: none).
    int followed = -1;
    // The positions the move has written, the moving patch's old position first.
    std::vector<int> touched;
    // The images the move has loaded into the pedal's edit buffer.
    std::vector<juce::Array<juce::uint8>> loads;
    // The images of the positions between the two ends of the move before it began.
    std::vector<juce::Array<juce::uint8>> before;
    // The unanswered store that would have finished an exchange: its position and image.
    std::vector<std::pair<int, juce::Array<juce::uint8>>> finishedIfTaken;
};

void ZxNDevice::insertCellToCurrentCellPos (int cell)
{
    int current;
    {
        const juce::ScopedLock sl (getLock());
        current = getCurrentCell();
    }

    if (cell == current || ! juce::isPositiveAndBelow (cell, getPatchCount()) ||
        ! juce::isPositiveAndBelow (current, getPatchCount()))
        return;

    {
        const juce::ScopedLock sl (moveErrorLock);
        lastMoveError.clear();
    }

    if (! isPlaceKnownForAMove())
        return;

    auto job = std::make_shared<MoveJob> (weak_from_this(), current, cell);

    ProgressRunner::Job work;
    work.title = "Moving patch...";
    work.cancelTimeOutMs = 10000;
    // Cut short halfway, a move would leave patches out of place; a quit still stops it after an exchange.
    work.canCancel = false;
    work.run = [job] (ProgressTask& task) { job->run (task); };
    work.completion = [job] (bool) { job->completed(); };
    noteMoveStarted();
    ProgressRunner::get()->launch (std::move (work));
}
