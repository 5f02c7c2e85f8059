#include "zoom/classic/BaseZoomDevice.h"

#include "cmn/core/AppServices.h"
#include "cmn/ui/BaseLookAndFeel.h"
#include "cmn/ui/CallOutDialog.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimRawPresetData.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zoom
{
namespace
{
    // When the last tuner notice closed, on the monotonic device clock; shared by every classic device.
    std::atomic<bool> noticeHasClosed{ false };
    std::atomic<juce::uint32> noticeClosedAt{ 0 };

    juce::CriticalSection presenterLock;
    BaseZoomDevice::TunerNoticePresenter& presenterSlot()
    {
        static BaseZoomDevice::TunerNoticePresenter presenter;
        return presenter;
    }

    std::shared_ptr<juce::MemoryBlock> toBlock (const PlimRawPresetData& data)
    {
        return std::make_shared<juce::MemoryBlock> (data.getData(), (size_t)data.getSize());
    }

    constexpr int nudgePauseMs = 50;
} // namespace

//==============================================================================
/** The content of the tuner call-out: a line telling that the pedal's tuner is on. Closing it
    switches the tuner off again. */
class BaseZoomDevice::TunerNotice : public juce::Component
{
public:
    TunerNotice (BaseZoomDevice& owner)
        : device (&owner),
          clock (owner.getSharedClock())
    {
        const auto fontHeight = (double)baseFontHeight();
        setSize (juce::roundToInt (14.0 * fontHeight), juce::roundToInt (6.0 * fontHeight));
    }

    ~TunerNotice() override
    {
        // The closing time is stored first, so that the toggle below can only switch the tuner off.
        noticeClosedAt.store (clock->now());
        noticeHasClosed.store (true);

        if (auto* d = dynamic_cast<BaseZoomDevice*> (device.get()))
            d->toggleTuner (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds();
        area.removeFromBottom (juce::jmin (area.getHeight(), baseFontHeight()));

        auto& theme = cmn::getDefaultTheme();
        g.setColour (theme.windowBackgroundColour);
        g.fillRect (area);
        g.setColour (theme.textColour);
        g.setFont (theme.baseFont);
        g.drawFittedText ("Device tuner is On\n \n ", area, juce::Justification::centred, 6, 0.0f);
    }

private:
    static int baseFontHeight() { return cmn::getDefaultTheme().fontHeightUnit; }

    juce::WeakReference<PlimDevice> device;
    // Shared: the notice can close after its device is gone, and still notes the time on the same clock.
    std::shared_ptr<DeviceClock> clock;
};

//==============================================================================
BaseZoomDevice::BaseZoomDevice (PlimDeviceManager* managerToUse, int familyIdToUse, const juce::String& nameToUse)
    : PlimHrdwDevice (managerToUse, familyIdToUse, nameToUse),
      record (PlimModelRecord::findByIdentity (familyIdToUse, PlimModelRecord::anySubType))
{
}

int BaseZoomDevice::getModelNumber() const
{
    return record != nullptr ? record->modelNumber : PlimHrdwDevice::getModelNumber();
}

juce::String BaseZoomDevice::getModelId() const
{
    return record != nullptr ? record->modelId : PlimHrdwDevice::getModelId();
}

juce::StringArray BaseZoomDevice::getCompatibleModels() const
{
    return record != nullptr ? record->compatibleModels : PlimHrdwDevice::getCompatibleModels();
}

int BaseZoomDevice::getNumCells() const { return record != nullptr ? record->numCells : PlimHrdwDevice::getNumCells(); }

int BaseZoomDevice::getNumEffectSlots() const
{
    return record != nullptr ? record->effectSlots : PlimHrdwDevice::getNumEffectSlots();
}

juce::String BaseZoomDevice::getCellLabel (int cell) const
{
    return record != nullptr ? record->formatCellLabel (cell, getCellsPerBank()) : PlimHrdwDevice::getCellLabel (cell);
}

BaseZoomDevice::~BaseZoomDevice()
{
    const juce::ScopedLock sl (getLock());
    patches.clear();
    patchImages.clear();
}

//==============================================================================
const std::shared_ptr<ZoomPatchData>& BaseZoomDevice::getPatchSlot (int cell) const
{
    static const std::shared_ptr<ZoomPatchData> none;

    if (cell < 0 || cell >= getNumCells() || cell >= (int)patches.size())
        return none;

    return patches[(size_t)cell];
}

std::shared_ptr<PlimEffectFactory> BaseZoomDevice::getCatalogue()
{
    if (! temporary)
        return getEffectFactory();

    // A temporary device lives on whatever thread reads a patch file: no ranks file is read for it.
    if (temporaryCatalogue == nullptr)
        temporaryCatalogue = createEffectFactory();

    return temporaryCatalogue;
}

std::shared_ptr<ZoomPatchData> BaseZoomDevice::makePatchData()
{
    const auto catalogue = getCatalogue();
    const std::weak_ptr<PlimEffectFactory> weakCatalogue (catalogue);

    auto patch =
        std::make_shared<ZoomPatchData> (getDeviceId(), hasExpressionPedal(),
                                         [weakCatalogue] (int effectId) -> std::optional<ZoomPatchData::CatalogueEntry>
                                         {
                                             const auto factory = weakCatalogue.lock();
                                             if (factory == nullptr)
                                                 return std::nullopt;

                                             const auto& effect = factory->getEffectInfo (effectId);
                                             if (effect == nullptr)
                                                 return std::nullopt;

                                             ZoomPatchData::CatalogueEntry entry;
                                             entry.groupId = effect->getGroup() != nullptr ? effect->getGroup()->id : 0;
                                             entry.versionMask = (int)effect->getVersionMask();
                                             return entry;
                                         });

    patch->setEffectSource (
        [weakCatalogue] (int effectId) -> std::shared_ptr<PlimEffectInfo>
        {
            const auto factory = weakCatalogue.lock();
            return factory != nullptr ? factory->getEffectInfo (effectId) : nullptr;
        });

    return patch;
}

void BaseZoomDevice::copyRecordToCell (int cell)
{
    const auto& record = patches[(size_t)cell];
    const auto& image = patchImages[(size_t)cell];

    if (record == nullptr || image == nullptr || record->getRawData() == nullptr)
        return;

    const auto& bytes = *record->getRawData();

    // Same size, so the cell's image object is overwritten in place and every holder sees the edit.
    if ((int)bytes.getSize() == image->getSize())
    {
        image->setData (static_cast<const juce::uint8*> (bytes.getData()), (int)bytes.getSize());
        noteLocalEdit (cell);
    }
}

juce::String BaseZoomDevice::getPresetName (int cell)
{
    // A restore rewrites the records on its worker: read under the device lock.
    const juce::ScopedLock sl (getLock());
    const auto record = getPatchSlot (cell);
    return record != nullptr ? record->getName() : juce::String();
}

void BaseZoomDevice::setPresetName (int cell, const juce::String& name)
{
    const juce::ScopedLock sl (getLock());
    const auto& record = getPatchSlot (cell);

    if (record != nullptr && record->setName (name) == ZoomPatchData::WriteResult::changed)
        copyRecordToCell (cell);
}

void BaseZoomDevice::setCellData (int cell, std::shared_ptr<PlimRawPresetData> data)
{
    const juce::ScopedLock sl (getLock());

    if (patches.empty())
    {
        const auto numCells = (size_t)juce::jmax (0, getNumCells());
        patches.reserve (numCells);
        patches.assign (numCells, nullptr);
        patchImages.assign (numCells, nullptr);
    }

    PlimHrdwDevice::setCellData (cell, data);

    if (! juce::isPositiveAndBelow (cell, juce::jmin (getNumCells(), (int)patches.size())))
        return;

    auto& record = patches[(size_t)cell];
    auto& image = patchImages[(size_t)cell];

    if (data == nullptr)
    {
        record.reset();
        image.reset();
        return;
    }

    if (record == nullptr)
        record = makePatchData();

    if (image == data)
        return;

    image = data;

    // A malformed image (wrong size, broken framing, a byte of 0x80 or above) gives no record: the cell
    // shows as not loaded instead of showing an older patch over bytes it does not match.
    if (record->setRawData (toBlock (*data)).failed())
    {
        record.reset();
        image.reset();
    }
}

bool BaseZoomDevice::isCellLoaded (int cell)
{
    const juce::ScopedLock sl (getLock());
    return getPatchSlot (cell) != nullptr;
}

void BaseZoomDevice::getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect)
{
    const juce::ScopedLock sl (getLock());

    if (const auto& record = getPatchSlot (cell))
        record->getEffects (effects, selectedEffect);
}

bool BaseZoomDevice::setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect)
{
    const juce::ScopedLock sl (getLock());
    const auto& record = getPatchSlot (cell);

    if (record == nullptr || ! record->setEffects (effects, selectedEffect))
        return false;

    copyRecordToCell (cell);
    return true;
}

bool BaseZoomDevice::getStoredPresetInfo (int cell, juce::String& name, juce::String& description,
                                          PlimEffectInfoSet& effects, int* selectedEffect)
{
    const auto stored = getStoredCellImage (cell);
    if (stored == nullptr)
        return false;

    const auto patch = makePatchData();
    if (patch->setRawData (toBlock (*stored)).failed())
        return false;

    int selected = -1;
    patch->getEffects (effects, &selected);
    name = patch->getName();
    description = getPresetDescription (cell);
    if (selectedEffect != nullptr)
        *selectedEffect = selected;
    return true;
}

//==============================================================================
void BaseZoomDevice::setTunerNoticePresenter (TunerNoticePresenter presenter)
{
    const juce::ScopedLock sl (presenterLock);
    presenterSlot() = std::move (presenter);
}

void BaseZoomDevice::resetTunerNoticeClosingTime()
{
    noticeHasClosed.store (false);
    noticeClosedAt.store (0);
}

void BaseZoomDevice::toggleTuner (juce::Component*)
{
    if (! tunerOn && noticeHasClosed.load())
    {
        const auto sinceClosed = (juce::int32) (getClock().now() - noticeClosedAt.load());
        if (sinceClosed < tunerGuardMs)
            return;
    }

    const bool wasOn = isTunerOn();
    tunerOn = ! wasOn;
    enqueue (tunerSwitchKind, juce::MidiMessage::controllerEvent (1, tunerController, wasOn ? 0x00 : 0x41));

    if (tunerOn)
        showTunerNotice();

    postDeviceEvent (tunerStateChanged);
}

void BaseZoomDevice::showTunerNotice()
{
    auto notice = std::make_unique<TunerNotice> (*this);

    TunerNoticePresenter presenter;
    {
        const juce::ScopedLock sl (presenterLock);
        presenter = presenterSlot();
    }

    if (presenter)
        presenter (std::move (notice));
    else
        cmn::CallOutDialog::launchModal ("Tuner", std::move (notice), {});
}

//==============================================================================
void BaseZoomDevice::insertCellToCurrentCellPos (int cell)
{
    // The exchange runs at once, but it is a move all the same: a list rename that began before it
    // must see that the rows under it changed.
    noteMoveStarted();
    swapCurrentCellWith (cell);
    noteMoveFinished();
}

void BaseZoomDevice::setLastStoreError (const juce::String& error)
{
    const juce::ScopedLock sl (storeErrorLock);
    lastStoreError = error;
}

juce::String BaseZoomDevice::getLastStoreError() const
{
    const juce::ScopedLock sl (storeErrorLock);
    return lastStoreError;
}

void BaseZoomDevice::storeCurrentCell (bool)
{
    setLastStoreError ({});

    std::vector<int> unconfirmed;
    if (! awaitWriteAcknowledgements (unconfirmed))
    {
        storeFailed (unconfirmed);
        return;
    }

    // The pedal keeps what its edit buffer receives, so the program's own edits are stored as they are loaded. A knob
    // turned on the pedal changed only its edit buffer, which the program read into its copy of the patch: that copy
    // is written now, so that the patch keeps the turn. While a selection is on its way the pedal may be on another
    // patch already, and the copy is not sent into it: the patch is then not saved, and the user is told, as for a
    // store the pedal refused (an edit kept back behind the selection that Apply could no longer store, say).
    std::shared_ptr<PlimRawPresetData> copy;
    int cell = -1;
    juce::String name;
    bool selectionOnItsWay = false;
    {
        const juce::ScopedLock sl (getLock());
        cell = getCurrentCell();
        if (isEditBufferOnly() || ! juce::isPositiveAndBelow (cell, getNumCells()))
            return;

        const auto& data = getCellData (cell);
        if (data == nullptr || data->getSize() == 0)
            return;

        const auto stored = getStoredCellImage (cell);
        if (stored != nullptr && stored->getSize() == data->getSize() &&
            std::memcmp (stored->getData(), data->getData(), (size_t)data->getSize()) == 0)
            return;

        selectionOnItsWay = isSelectionOnItsWay();
        copy = data->copy();
        name = getPresetName (cell).trim();
    }

    if (selectionOnItsWay)
    {
        const auto error = "Patch \"" + name + "\" (" + getCellLabel (cell) +
                           ") was not saved: the pedal was on its way to another patch.";
        setLastStoreError (error);
        if (! isRestoring())
            if (auto* services = cmn::AppServices::get())
                services->showErrorMessage (error + " Nothing was written to the pedal.");
        return;
    }

    // Loaded only where the pedal says it is: after a footswitch it has not reported yet (it tells where it is only
    // when asked), the copy would be kept in the patch the player went to. The patch is then not saved, the user is
    // told, and the program follows the pedal as for the report of the press, which leaving the patch reads it back.
    int found = -1;
    if (! confirmPedalIsOn (cell, acknowledgementWaitMs, &found))
    {
        const auto error = "Patch \"" + name + "\" (" + getCellLabel (cell) + ") was not saved: " +
                           (found < 0 ? juce::String ("the pedal did not say which patch it is on.")
                                      : "the pedal is on patch " + getCellLabel (found) + " now.");
        setLastStoreError (error);
        if (found >= 0)
            handleDeviceResponseAsync (juce::MidiMessage::programChange (1, found), true);
        if (! isRestoring())
            if (auto* services = cmn::AppServices::get())
                services->showErrorMessage (error + " Nothing was written to the pedal.");
        return;
    }

    int pressed = -1;
    const bool kept = writeWherePedalIs (cell, copy, acknowledgementWaitMs, unconfirmed, pressed);
    // A footswitch pressed just after the pedal said where it is: the pedal goes where the player chose.
    if (pressed >= 0 && pressed != cell)
        PlimHrdwDevice::selectCell (pressed, false);
    if (! kept)
        storeFailed (unconfirmed);
    else if (pressed >= 0)
        readBackCells ({ pressed });
}

void BaseZoomDevice::storeFailed (const std::vector<int>& unconfirmed)
{
    // The shown patch is read back from the edit buffer, whose answer may be taken for an earlier poll's and dropped.
    // A pedal that drops its edit buffer on leaving keeps the patch as its memory holds it: it is read again from
    // there when the pedal leaves it.
    if (const int current = getCurrentCell();
        std::find (unconfirmed.begin(), unconfirmed.end(), current) != unconfirmed.end())
        notePedalMayHaveEdited (current);
    readBackCells (unconfirmed);
    const auto error = "The pedal did not confirm that it kept the patch written to " + describeCells (unconfirmed) +
                       ": its changes may be missing from the pedal.";
    setLastStoreError (error);

    // A backup restore tells its own failure when it ends.
    if (! isRestoring())
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error + " The program now shows the patch as the pedal holds it.");
}

void BaseZoomDevice::reloadCurrentCell()
{
    setLastStoreError ({});

    // The pedal acknowledges the loads it takes, in order, and says nothing of one it missed: an earlier load still
    // waiting would take the reload's acknowledgement for its own. It is settled first, as the device timer does.
    std::vector<int> unconfirmed;
    if (! awaitWriteAcknowledgements (unconfirmed))
    {
        readBackCells (unconfirmed);
        writesUnconfirmed (unconfirmed);
    }

    const int cell = getCurrentCell();
    std::shared_ptr<PlimRawPresetData> image;
    {
        const juce::ScopedLock sl (getLock());
        if (const auto& held = getCellData (cell); held != nullptr && held->getSize() > 0)
            image = held->copy();
    }
    if (image == nullptr)
        return;

    // A classic acknowledgement does not say which patch took a load. After a footswitch the pedal has not reported
    // yet, the reload would go into the patch the player went to and leave the discarded edit in this one: the pedal
    // is taken back to the patch for it, and goes on where the player chose once the patch is written. A footswitch
    // pressed just after the pedal said where it is is met the same way by the question asked after the load.
    int pressed = -1;
    bool placed = true;
    if (int found = -1; ! confirmPedalIsOn (cell, acknowledgementWaitMs, &found) && found >= 0)
    {
        pressed = found;
        notePedalSentTo (cell, true);
        placed = confirmPedalIsOn (cell);
    }

    // While a load given up on may still be acknowledged, the acknowledgement counted for the reload may be that late
    // one. A read of the patch's memory tells whether the reload was taken only when the memory held something else:
    // one that held the patch as stored already says nothing of the edit buffer, which may still hold the discarded
    // edit (a knob turned on the pedal). The patch is then written once more, as after a reload left unanswered.
    const auto storedBefore = getStoredCellImage (cell);
    const bool readTellsNothing = mayCountALateAcknowledgement() && storedBefore != nullptr &&
                                  image->equals (juce::MidiMessage (storedBefore->getData(), storedBefore->getSize()));
    bool kept = placed && writeWherePedalIs (cell, image, acknowledgementWaitMs, unconfirmed, pressed);
    if (kept && readTellsNothing && pressed < 0)
    {
        kept = false;
        unconfirmed = { cell };
    }

    // The pedal kept the edit as its edit buffer received it, so a reload it missed leaves the discarded edit in the
    // patch. The same patch is written once more where the pedal says it still is: either acknowledgement then says
    // the patch holds it.
    bool wroteAgain = false;
    if (placed && ! kept && cell == getCurrentCell() && confirmPedalIsOn (cell))
    {
        std::vector<int> again;
        wroteAgain = true;
        loadPresetToEditBuffer (true, image);
        kept = awaitWriteAcknowledgements (again) && isLoadHeld (cell, image, acknowledgementWaitMs);
        for (const int written : again)
            if (std::find (unconfirmed.begin(), unconfirmed.end(), written) == unconfirmed.end())
                unconfirmed.push_back (written);
    }

    // The player's press came last: the pedal goes where they chose, and the patch there is read again.
    if (pressed >= 0 && pressed != cell)
        PlimHrdwDevice::selectCell (pressed, false);
    if (kept && pressed >= 0)
        readBackCells ({ pressed });
    if (kept && ! wroteAgain)
        return;

    // A pedal that does not come back to the patch has nothing written: the patch is read from its memory.
    if (! placed)
        unconfirmed = { cell };

    const auto named = "\"" + getPresetName (cell).trim() + "\" (" + getCellLabel (cell) + ")";
    auto* services = isRestoring() ? nullptr : cmn::AppServices::get();
    if (kept)
    {
        // The user waited for it, and a load the pedal left unanswered is never passed over in silence; the patch is
        // as stored, so it is news rather than an error, the outcome first.
        if (services != nullptr)
            services->showInfoMessage ("The changes were discarded. The pedal was slow to confirm that it took patch " +
                                       named + " back as stored: it was written again, and the pedal confirmed it.");
        return;
    }

    readBackCells (unconfirmed);
    const auto error = "The pedal did not confirm that it took patch " + named +
                       " back as stored: the patch may still hold the changes that were discarded.";
    setLastStoreError (error);
    if (services != nullptr)
        services->showErrorMessage (error + " The program now shows the patch as the pedal holds it.");
}

void BaseZoomDevice::storePresetToCell (int cell)
{
    const auto current = getCurrentCell();

    if (cell == current)
    {
        storeCurrentCell (true);
        return;
    }

    setLastStoreError ({});

    if (isEditBufferOnly() || ! juce::isPositiveAndBelow (cell, getNumCells()) ||
        ! juce::isPositiveAndBelow (current, getNumCells()))
        return;

    // The pedal acknowledges the loads it takes, in order, and says nothing of one it missed: while an earlier load
    // waits, the acknowledgement of the row's load would be taken for it. Earlier loads are settled first; one left
    // unanswered in its time may not have been kept, which is told and read back as the device timer does.
    std::vector<int> missed;
    bool shownKept = false;
    if (! awaitWriteAcknowledgements (missed))
    {
        // An acknowledgement may only be late: the pedal then holds the edit of the shown patch all the same. Taken
        // for a change it never stored, the edit would be undone below as the pedal leaves the patch. The shown
        // patch's memory is read: one that holds the program's copy kept the load, and nothing is missing there.
        if (std::find (missed.begin(), missed.end(), current) != missed.end())
        {
            std::shared_ptr<PlimRawPresetData> copy;
            {
                const juce::ScopedLock sl (getLock());
                if (const auto& held = getCellData (current); held != nullptr && held->getSize() > 0)
                    copy = held->copy();
            }
            shownKept = copy != nullptr && readCellHolds (current, *copy, acknowledgementWaitMs);
            if (shownKept)
            {
                missed.erase (std::remove (missed.begin(), missed.end(), current), missed.end());
                // A load left unanswered is never passed over in silence, though nothing is missing: the pedal may
                // have missed an earlier load whose changes a later one brought. News, not an error.
                if (! isRestoring())
                    if (auto* services = cmn::AppServices::get())
                        services->showInfoMessage (
                            "The pedal was slow to confirm that it took the changes to patch \"" +
                            getPresetName (current).trim() + "\" (" + getCellLabel (current) +
                            "): its memory was read, and it holds them.");
            }
        }
        if (! missed.empty())
        {
            readBackCells (missed);
            writesUnconfirmed (missed);
        }
    }

    std::shared_ptr<PlimRawPresetData> image, shown;
    {
        const juce::ScopedLock sl (getLock());
        const auto& heldImage = getCellData (cell);
        const auto& heldShown = getCellData (current);

        if (heldImage == nullptr || heldImage->getSize() == 0 || heldShown == nullptr || heldShown->getSize() == 0)
            return;

        image = heldImage->copy();
        shown = heldShown->copy();
    }

    // A change the shown copy holds beyond what the pedal's memory holds was never stored (a knob turned on the
    // pedal, or a load the pedal missed). It must not reach the patch's memory as a side effect: a pedal that keeps
    // its edit buffer on leaving would store it as it goes to the row, and any would keep it if loaded on the way
    // back. The patch as stored goes into the edit buffer before the pedal leaves, and is what it comes back to.
    auto stored = getStoredCellImage (current);
    if (shownKept || (stored != nullptr && (stored->getSize() == 0 ||
                                            shown->equals (juce::MidiMessage (stored->getData(), stored->getSize())))))
    {
        stored.reset();
    }
    // While a load given up on may still be acknowledged, an acknowledged load of the shown patch is not counted as in
    // its memory (the acknowledgement may be the late one of the other); and after a load the pedal missed, the one
    // counted in its place may be a load it never took. The memory is read before the edit is taken for a change never
    // stored: written back, a load the pedal never took would become a patch nobody kept. What it holds is what the
    // pedal comes back to.
    else if (stored != nullptr && (mayCountALateAcknowledgement() || isMemoryRecordInDoubt (current)))
    {
        if (const auto held = readCellIntoRecord (current, acknowledgementWaitMs); ! held.isEmpty())
        {
            if (shown->equals (juce::MidiMessage (held.getData(), (int)held.getSize())))
                stored.reset();
            else
                stored = std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (held.getData()),
                                                              (int)held.getSize());
        }
    }

    // The pedal takes the writes in edit mode, which an open device keeps on from the end of its loading. It is not
    // taken as a hold here: the release of the last hold switches edit mode off, which on these pedals also steps
    // through a neighbouring patch, and the pedal would then send no notice of its own knobs for the rest of the
    // session.
    setEditMode (true);

    // The patch the user chose while the pedal has not yet reported it (a file dropped on another row, then a
    // row renamed at once): the pedal goes on to it once the cell is written.
    const int chosen = getSelectionOnItsWay();
    // An edit of the shown patch kept back behind that selection never reached the pedal: given to it on the way
    // back, it would be kept in the shown cell (the pedal keeps what its edit buffer receives, and stores it
    // again when it goes on to the chosen cell). The pedal comes back to the cell as its memory holds it.
    const bool editKeptBack = isEditKeptBack();

    // A select or an edit-buffer load still waiting was meant for the cells as they are now; sent
    // in the middle of this it would land in the wrong program.
    dropQueued ({ programChangeKind, editBufferLoadKind });

    // Loaded only where the pedal says it is: after a footswitch it has not reported yet, the load would land in the
    // patch the player went to. A footswitch pressed just after the pedal said so is the player's choice, where the
    // pedal goes once the cell is written.
    int pressed = -1;
    std::vector<int> unconfirmed;
    if (stored != nullptr && ! editKeptBack && confirmPedalIsOn (current))
        writeWherePedalIs (current, stored, acknowledgementWaitMs, unconfirmed, pressed);

    // A footswitch reported just after the pedal answered the check before, so after the program sent it on: the
    // selection undid the press, which is still the player's choice. (One of the cell the pedal was sent to, or of
    // the shown patch it comes back to, changes nothing.)
    const auto notePressBeforeCheck = [&] (int checked)
    {
        if (const int press = getPressBeforeLastCheck(); press >= 0 && press != checked && press != current)
            pressed = press;
    };

    PlimHrdwDevice::selectCell (cell, true);
    setCurrentCell (cell);
    // The store is the pedal's acknowledgement of the load, written once the pedal has said it is on the cell: one
    // that missed the selection would keep the load in the patch it stayed on. The pedal is taken back to the shown
    // patch all the same.
    std::vector<int> rowUnconfirmed;
    bool kept = false;
    const bool onCell = confirmPedalIsOn (cell);
    notePressBeforeCheck (cell);
    if (onCell)
        kept = writeWherePedalIs (cell, image, acknowledgementWaitMs, rowUnconfirmed, pressed);
    else
        rowUnconfirmed = { cell };
    for (const int c : rowUnconfirmed)
        if (std::find (unconfirmed.begin(), unconfirmed.end(), c) == unconfirmed.end())
            unconfirmed.push_back (c);
    kept = kept && unconfirmed.empty();

    PlimHrdwDevice::selectCell (current, true);
    setCurrentCell (current);
    // Loaded, as the writes before, only where the pedal says it is: after a footswitch pressed as it came back, the
    // load would be kept in the pressed patch. The pedal then stays where the player went; the shown patch's memory
    // already holds what the load would have brought.
    if (! editKeptBack)
    {
        int found = -1;
        const bool back = confirmPedalIsOn (current, acknowledgementWaitMs, &found);
        notePressBeforeCheck (current);
        if (back)
        {
            std::vector<int> backUnconfirmed;
            if (! writeWherePedalIs (current, stored != nullptr ? stored : shown, acknowledgementWaitMs,
                                     backUnconfirmed, pressed))
            {
                kept = false;
                for (const int c : backUnconfirmed)
                    if (std::find (unconfirmed.begin(), unconfirmed.end(), c) == unconfirmed.end())
                        unconfirmed.push_back (c);
            }
        }
        else if (found >= 0)
        {
            pressed = found;
        }
    }

    // The unsaved change is gone from the pedal: the program shows the patch as the pedal now plays it, and says so
    // unless the change was a missed load, told above.
    if (stored != nullptr && ! editKeptBack)
    {
        juce::String name;
        {
            const juce::ScopedLock sl (getLock());
            setCellData (current, stored->copy());
            name = getPresetName (current).trim();
        }
        sendChangeMessage();

        // Nothing failed: the program gave the changes up on purpose, which is a warning, not an error.
        if (std::find (missed.begin(), missed.end(), current) == missed.end() && ! isRestoring())
            if (auto* services = cmn::AppServices::get())
                services->showWarningMessage ("The unsaved changes to patch \"" + name + "\" (" +
                                              getCellLabel (current) +
                                              ") were undone: the pedal had to leave the patch to write another one, "
                                              "which would have saved them. The pedal now plays the patch as saved.");
    }

    // The player's press came last: the pedal goes where they chose.
    if (const int next = pressed >= 0 ? pressed : chosen; next >= 0 && next != current)
        PlimHrdwDevice::selectCell (next, false);

    // Read by address, now that the pedal is back on the shown patch: the caller puts back its copy of the cell
    // meanwhile, and the pedal's answer has the last word. After a press the two patches the load may have gone to
    // are read again too.
    if (! kept)
        storeFailed (unconfirmed);
    else if (pressed >= 0)
        readBackCells ({ cell, pressed });
}

bool BaseZoomDevice::writeWherePedalIs (int cell, const std::shared_ptr<PlimRawPresetData>& image, int waitMs,
                                        std::vector<int>& unconfirmed, int& pressed)
{
    const auto notKept = [&unconfirmed] (std::initializer_list<int> cellsToRead)
    {
        for (const int c : cellsToRead)
            if (c >= 0 && std::find (unconfirmed.begin(), unconfirmed.end(), c) == unconfirmed.end())
                unconfirmed.push_back (c);
        return false;
    };

    // The acknowledgement counted may be the late one of a load given up on, which paid for this load: a cell that
    // does not hold what was written gets it once more where the pedal says it still is.
    const auto heldOrWrittenAgain = [&] (int written, const std::shared_ptr<PlimRawPresetData>& patch)
    {
        if (isLoadHeld (written, patch, waitMs))
            return true;
        if (! confirmPedalIsOn (written, waitMs, nullptr))
            return notKept ({ written });
        loadPresetToEditBuffer (true, patch);
        if (awaitWriteAcknowledgements (unconfirmed, waitMs) && isLoadHeld (written, patch, waitMs))
            return true;
        return notKept ({ written });
    };

    // Written again once after a press; a player who presses again meanwhile has the cells read back and is told.
    for (int attempt = 0;; ++attempt)
    {
        loadPresetToEditBuffer (true, image);
        if (! awaitWriteAcknowledgements (unconfirmed, waitMs))
            return false;

        // With no answer the acknowledgement has the last word, as for any load.
        int found = -1;
        if (confirmPedalIsOn (cell, waitMs, &found) || found < 0)
            return heldOrWrittenAgain (cell, image);

        // The load is in the cell or in the pressed patch, whichever the pedal was on when it came.
        pressed = found;
        auto held = getStoredCellImage (found);
        if (held == nullptr || attempt > 0)
            return notKept ({ cell, found });

        // A record in doubt may hold a load the pedal never took: written back, that load would become a patch
        // nobody kept. The pressed patch's memory is read instead. Without the load it is as it was (the load went
        // into the cell); with it, what it held before cannot be told, and its cells are read again and the user told.
        if (isMemoryRecordInDoubt (found))
        {
            const auto memory = readCellIntoRecord (found, waitMs);
            if (memory.isEmpty() || image->equals (juce::MidiMessage (memory.getData(), (int)memory.getSize())))
                return notKept ({ cell, found });
            held = std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (memory.getData()),
                                                        (int)memory.getSize());
        }

        // The pressed patch goes back as its memory held it, checked as any load: without it the load would be
        // the only patch left there.
        notePedalSentTo (found, false);
        loadPresetToEditBuffer (true, held);
        if (! awaitWriteAcknowledgements (unconfirmed, waitMs) || ! heldOrWrittenAgain (found, held) ||
            ! confirmPedalIsOn (found, waitMs, nullptr))
            return notKept ({ cell, found });

        notePedalSentTo (cell, true);
        if (! confirmPedalIsOn (cell, waitMs, nullptr))
            return notKept ({ cell });
    }
}

bool BaseZoomDevice::isLoadHeld (int cell, const std::shared_ptr<PlimRawPresetData>& image, int waitMs)
{
    if (image == nullptr || ! mayCountALateAcknowledgement())
        return true;
    return readCellHolds (cell, *image, waitMs);
}

void BaseZoomDevice::swapCurrentCellWith (int other)
{
    setLastStoreError ({});

    std::shared_ptr<PlimRawPresetData> copyOfCurrent, copyOfOther;
    juce::String currentDescription, otherDescription, leavingName;
    {
        const juce::ScopedLock sl (getLock());
        const int current = getCurrentCell();

        if (current == other || ! juce::isPositiveAndBelow (current, getNumCells()) ||
            ! juce::isPositiveAndBelow (other, getNumCells()))
            return;

        const auto currentImage = getCellData (current);
        const auto otherImage = getCellData (other);

        if (currentImage == nullptr || otherImage == nullptr || currentImage->getSize() == 0 ||
            otherImage->getSize() == 0)
            return;

        currentDescription = getPresetDescription (current);
        otherDescription = getPresetDescription (other);
        leavingName = getPresetName (current);

        copyOfCurrent = currentImage->copy();
        copyOfOther = otherImage->copy();

        // A select or an edit-buffer load still waiting in the queue was meant for the cells as they were;
        // sent after the exchange it would move the pedal or overwrite a swapped cell.
        dropQueued ({ programChangeKind, editBufferLoadKind });

        // Both cells change together, store entry and record, so neither shows bytes it does not hold.
        setCellData (current, copyOfOther);
        setCellData (other, copyOfCurrent);
        setPresetDescription (current, otherDescription);
        setPresetDescription (other, currentDescription);

        // An answer to an edit-buffer request sent before the exchange shows the patch that has just left the
        // current cell: taken, it would put that patch back over the one the exchange brought in.
        noteLocalEdit (current);
    }

    const int left = getCurrentCell();
    const auto named = "\"" + leavingName.trim() + "\" (" + getCellLabel (left) + ")";
    const auto tell = [this] (const juce::String& error, const juce::String& more)
    {
        setLastStoreError (error);
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error + more);
    };
    // The exchange given up before it changed anything in the pedal: the program's copies are as they were.
    const auto putCopiesBack = [&]
    {
        const juce::ScopedLock sl (getLock());
        setCellData (left, copyOfCurrent);
        setCellData (other, copyOfOther);
        setPresetDescription (left, currentDescription);
        setPresetDescription (other, otherDescription);
        noteLocalEdit (left);
    };

    // A classic acknowledgement does not say which patch took a load: before each, the pedal is asked where it is,
    // and a load goes only where the pedal says it is. A load still not acknowledged after the exchange's wait may
    // or may not be in the patch; it is written once more, the same patch to the same cell, once the pedal has said
    // it is still there, so that an acknowledgement of either says the cell holds it. Nor does an acknowledgement say
    // which load it answers: while a load given up on may still be acknowledged, that late acknowledgement may be
    // counted for this one, which the pedal may have missed. The cell is then read from the pedal's memory, and a load
    // it does not hold is written once more the same way.
    // A load given up on because the pedal named another cell when asked (its footswitch pressed as the load
    // went) leaves that cell in loadFoundOn: the load may be in that patch in place of its own.
    std::vector<int> unconfirmed;
    bool wroteAgain = false;
    int loadFoundOn = -1;
    const auto isHeld = [&] (int cell, const std::shared_ptr<PlimRawPresetData>& image)
    { return isLoadHeld (cell, image, exchangeAcknowledgementWaitMs); };
    const auto load = [&] (int cell, const std::shared_ptr<PlimRawPresetData>& image)
    {
        loadFoundOn = -1;
        loadPresetToEditBuffer (true, image);
        if (awaitWriteAcknowledgements (unconfirmed, exchangeAcknowledgementWaitMs) && isHeld (cell, image))
            return true;
        if (! confirmPedalIsOn (cell, exchangeAcknowledgementWaitMs, &loadFoundOn))
            return false;
        loadFoundOn = -1;
        wroteAgain = true;
        loadPresetToEditBuffer (true, image);
        if (awaitWriteAcknowledgements (unconfirmed, exchangeAcknowledgementWaitMs))
            return isHeld (cell, image);

        // Left unacknowledged twice, the load may be in the cell all the same (the pedal keeps what its edit buffer
        // receives; an acknowledgement can be lost). Ended here, an exchange whose first load was kept would leave the
        // patch leaving the shown cell in the pedal nowhere. The cell is read from the pedal's memory: one that holds
        // the load lets the exchange go on.
        return readCellHolds (cell, *image, exchangeAcknowledgementWaitMs);
    };

    // A load that could not be counted as kept ends the exchange: the patch that was leaving the current cell may
    // then be in the pedal nowhere (its cell written over, the other not), which the user is told, and both cells
    // are read again from the pedal.
    const auto failed = [&] (bool first, const juce::String& alsoMissing = {})
    {
        // Not yet written over, as far as the program can tell, the other cell keeps its description.
        if (first)
        {
            const juce::ScopedLock sl (getLock());
            setPresetDescription (left, currentDescription);
            setPresetDescription (other, otherDescription);
        }

        for (const int cell : { left, other })
            if (std::find (unconfirmed.begin(), unconfirmed.end(), cell) == unconfirmed.end())
                unconfirmed.push_back (cell);
        readBackCells (unconfirmed);

        tell ("The pedal did not confirm that it kept a patch written in the middle of the move: patch " + named +
                  " may be missing from the pedal now." + alsoMissing,
              " The program now shows the patches as the pedal holds them.");
    };

    // The pedal on the current patch, where the first load goes. One the player took elsewhere (its footswitch
    // pressed as the move began) writes nothing: the move is called off, as a move still waiting for the pedal is
    // when another patch is chosen, and the program follows the pedal as for the report of the press (which may have
    // been taken for the answer here).
    int found = -1;
    if (! confirmPedalIsOn (left, exchangeAcknowledgementWaitMs, &found))
    {
        putCopiesBack();
        if (found >= 0)
            handleDeviceResponseAsync (juce::MidiMessage::programChange (1, found), true);
        tell (found < 0 ? "The patch was not moved: the pedal did not say which patch it is on."
                        : "The patch was not moved: the pedal was on patch " + getCellLabel (found) +
                              ", not on patch " + named + ", when the move began.",
              " Nothing was written to the pedal.");
        return;
    }

    if (! load (left, copyOfOther))
    {
        failed (true);
        return;
    }

    selectCell (other, true);
    if (! confirmPedalIsOn (other, exchangeAcknowledgementWaitMs, &found))
    {
        // The pedal missed the selection (or the player took it elsewhere): the current patch, written over with
        // the other one, is written back where it was, and the pedal is left where the player chose. Every write goes
        // only where the pedal says it is. Found on a third patch, the pedal was taken there by a footswitch pressed
        // since it said it was here, maybe before the first load reached it: that load is then in the pressed patch
        // in place of its own, which is written back first, while the pedal is still there. A footswitch pressed
        // just after the pedal said it is still here would take the write-back into the pressed patch, which then
        // gets its own back too.
        // A pedal that leaves the question unanswered may be on a patch it reported since it last said where it is
        // (its footswitch), which may hold the first load all the same: it is taken there, and that patch written
        // back, only once it says it is there.
        bool pressedUnconfirmed = false;
        if (found < 0)
        {
            if (const int press = getPressBeforeLastCheck();
                press != left && juce::isPositiveAndBelow (press, getNumCells()))
            {
                found = press;
                pressedUnconfirmed = true;
            }
        }

        std::vector<int> toRead{ left, other };
        int pressed = -1;
        if (found >= 0 && found != left)
        {
            toRead.push_back (found);
            const auto held = getStoredCellImage (found);
            notePedalSentTo (found, pressedUnconfirmed);
            if (held == nullptr ||
                (pressedUnconfirmed && ! confirmPedalIsOn (found, exchangeAcknowledgementWaitMs, nullptr)) ||
                ! writeWherePedalIs (found, held, exchangeAcknowledgementWaitMs, unconfirmed, pressed))
            {
                if (std::find (unconfirmed.begin(), unconfirmed.end(), found) == unconfirmed.end())
                    unconfirmed.push_back (found);
                failed (false);
                return;
            }
        }

        notePedalSentTo (left, found != left);
        int pressedLast = -1;
        if ((found != left && ! confirmPedalIsOn (left, exchangeAcknowledgementWaitMs, nullptr)) ||
            ! writeWherePedalIs (left, copyOfCurrent, exchangeAcknowledgementWaitMs, unconfirmed, pressedLast))
        {
            failed (false);
            return;
        }

        putCopiesBack();
        // The player's last press has the last word.
        if (pressedLast >= 0)
            pressed = pressedLast;
        if (pressed >= 0)
            found = pressed;
        if (found >= 0 && found != left && std::find (toRead.begin(), toRead.end(), found) == toRead.end())
            toRead.push_back (found);
        readBackCells (toRead);
        if (found >= 0 && found != left)
            PlimHrdwDevice::selectCell (found, false);
        const auto error = "The patch was not moved: the pedal did not switch to patch " + getCellLabel (other) +
                           " during the move, so patch " + named + " was written back where it was.";
        tell (error, " The pedal holds both patches as before.");
        return;
    }

    if (! load (other, copyOfCurrent))
    {
        // The patch that left the current cell is now held by no cell the program can count on: its own holds the
        // other patch, and the other cell did not confirm the load. The other cell is read: one that holds the
        // load after all ends the exchange as done; one that holds anything else leaves the patch only in the
        // program, which writes it back where it was (only once the pedal says it is there), and the exchange is
        // undone. An unanswered read tells nothing: written back then, the patch could take the place of the other
        // one, which the load may have moved into the current cell alone.
        const auto held = readCellIntoRecord (other, exchangeAcknowledgementWaitMs);
        const auto holdsLoad = [&copyOfCurrent] (const juce::MemoryBlock& image)
        {
            return image.getSize() == (size_t)copyOfCurrent->getSize() &&
                   std::memcmp (image.getData(), copyOfCurrent->getData(), image.getSize()) == 0;
        };
        if (! holdsLoad (held))
        {
            // A footswitch pressed as the load went: the pedal named that patch when asked, or reported it since it
            // last said where it was. The load may be in that patch in place of its own, which then is in the pedal
            // nowhere. Its memory is read as well: one that holds the load gets its own patch back (as the program
            // knows it from the memory, taken before the read notes the load there), written while the pedal is
            // still on it, before the patch that left the current cell goes back where it was. An unanswered read,
            // or an own patch the program cannot be sure of, ends the exchange with every cell read back and the
            // pressed patch told as well.
            int press = loadFoundOn >= 0 ? loadFoundOn : getPressBeforeLastCheck();
            const bool pressNamed = press >= 0 && press == loadFoundOn;
            if (press == left || press == other || ! juce::isPositiveAndBelow (press, getNumCells()))
                press = -1;

            bool pressHoldsLoad = false;
            juce::String pressMissing;
            std::shared_ptr<PlimRawPresetData> ownOfPress;
            // Ended early, the pressed patch is read back with the others.
            const auto failedAfterPress = [&] (const juce::String& alsoMissing)
            {
                if (press >= 0 && std::find (unconfirmed.begin(), unconfirmed.end(), press) == unconfirmed.end())
                    unconfirmed.push_back (press);
                failed (false, alsoMissing);
            };
            if (press >= 0)
            {
                juce::String pressName;
                {
                    const juce::ScopedLock sl (getLock());
                    pressName = getPresetName (press).trim();
                }
                if (! isMemoryRecordInDoubt (press))
                    ownOfPress = getStoredCellImage (press);
                pressMissing = " The pedal was taken to patch " + getCellLabel (press) +
                               " during the move, which may hold it in place of \"" + pressName + "\" (" +
                               getCellLabel (press) + "): that patch may be missing from the pedal too.";

                const auto pressHeld = readCellIntoRecord (press, exchangeAcknowledgementWaitMs);
                if (pressHeld.isEmpty())
                {
                    failedAfterPress (pressMissing);
                    return;
                }
                pressHoldsLoad = holdsLoad (pressHeld);
            }

            int pressedDuringRestore = -1;
            if (pressHoldsLoad)
            {
                notePedalSentTo (press, ! pressNamed);
                if (ownOfPress == nullptr || ! confirmPedalIsOn (press, exchangeAcknowledgementWaitMs, nullptr) ||
                    ! writeWherePedalIs (press, ownOfPress, exchangeAcknowledgementWaitMs, unconfirmed,
                                         pressedDuringRestore))
                {
                    failedAfterPress (pressMissing);
                    return;
                }
            }

            int pressed = -1;
            notePedalSentTo (left, true);
            if ((held.isEmpty() && ! pressHoldsLoad) ||
                ! confirmPedalIsOn (left, exchangeAcknowledgementWaitMs, nullptr) ||
                ! writeWherePedalIs (left, copyOfCurrent, exchangeAcknowledgementWaitMs, unconfirmed, pressed))
            {
                failedAfterPress (pressHoldsLoad ? juce::String() : pressMissing);
                return;
            }

            putCopiesBack();
            // The player's last press has the last word; the cells the load may have gone to are read again with
            // it.
            if (pressed < 0)
                pressed = pressedDuringRestore >= 0 ? pressedDuringRestore : press;
            std::vector<int> toRead{ left, other };
            for (const int c : { press, pressedDuringRestore, pressed })
                if (c >= 0 && std::find (toRead.begin(), toRead.end(), c) == toRead.end())
                    toRead.push_back (c);
            readBackCells (toRead);
            if (pressed >= 0 && pressed != left)
                PlimHrdwDevice::selectCell (pressed, false);
            if (pressHoldsLoad)
                tell ("The patch was not moved: the pedal was taken to patch " + getCellLabel (press) +
                          " during the move, and patch " + named + ", written to patch " + getCellLabel (other) +
                          ", went into patch " + getCellLabel (press) + " in place of its own. Patch " +
                          getCellLabel (press) + " got its own patch back, and patch " + named +
                          " was written back where it was.",
                      " The pedal holds every patch as before.");
            else
                tell ("The patch was not moved: the pedal did not confirm that it kept patch " + named +
                          " written to patch " + getCellLabel (other) + ", so it was written back where it was.",
                      " The pedal holds both patches as before.");
            return;
        }
    }

    // Written again and then confirmed, the move is done; the user saw it take long and is told why, as news
    // rather than as an error, the outcome first.
    if (wroteAgain)
        if (auto* services = cmn::AppServices::get())
            services->showInfoMessage ("The patches were moved. The pedal was slow to confirm one of the patches "
                                       "written during the move: it was written again, and the pedal confirmed it.");

    // The pedal reports its footswitch only after its latency: a patch chosen there just before these messages
    // arrived is told only once they are sent. That report is watched for.
    const juce::ScopedLock sl (getLock());
    exchangeLeft = left;
    exchangeEntered = other;
    exchangeSentAt = getClock().now();
    exchangeLeftImage = copyOfOther;
    exchangeEnteredImage = copyOfCurrent;
}

void BaseZoomDevice::handleProgramChange (const juce::MidiMessage& message)
{
    int left = -1, entered = -1, editedOnPedal = -1;
    const int cell = message.getRawDataSize() == 2 ? message.getRawData()[1] : -1;
    // A report that answers none of the program's cell-index requests tells of the footswitch, even when it names
    // the cell the exchange went to: a pedal that does not report the program's selections was taken there by
    // the player, and kept the exchange's first load in that cell in place of the one the exchange left.
    const bool answersRequest = isCellIndexRequestOpen();
    {
        const juce::ScopedLock sl (getLock());
        if (exchangeEntered >= 0 &&
            DeviceClock::elapsed (getClock().now(), exchangeSentAt) < (juce::int32)selectionReportLimitMs &&
            juce::isPositiveAndBelow (cell, getNumCells()))
        {
            left = exchangeLeft;
            entered = exchangeEntered;
            // Taken before the report moves the program to the reported cell, which forgets it.
            editedOnPedal = getPedalEditedCell();
        }

        // A report of the cell the exchange started from answers the selection that brought the pedal there,
        // sent before the exchange, and one of the cell it went to that answers a request tells where the
        // exchange left the pedal: the watch goes on (the pedal may have been asked just after a press, and its
        // answer come before the report of the press). Any other ends it: it tells a choice of the player's.
        if (cell == exchangeLeft || (cell == exchangeEntered && answersRequest))
            left = entered = -1;
        else if (juce::isPositiveAndBelow (cell, getNumCells()))
            exchangeLeft = exchangeEntered = -1;
    }

    PlimHrdwDevice::handleProgramChange (message);

    if (entered >= 0 && (cell != entered || ! answersRequest) && isConnected())
        rewriteAfterPressDuringExchange (left, entered, cell, editedOnPedal);
}

void BaseZoomDevice::rewriteAfterPressDuringExchange (int left, int entered, int pressed, int editedOnPedal)
{
    // The pedal may have been on the chosen patch when the exchange's loads came, and kept one there in place of
    // its own, or in place of the patch of the cell it went to next. Each of the three cells is written again with
    // what the program holds for it, the chosen one last so that the pedal stays on it with it in its edit buffer.
    //
    // But a patch changed on the pedal since (a knob turned, heard while the program had the pedal on either cell
    // of the exchange: it leaves the pedal on the other before the program has heard it get there) may be on
    // either of them. The program's copy may then hold that change, read from the edit buffer, which a pedal that
    // drops unsaved edits never kept; and the pedal's memory may hold it, stored as the pedal left, which the
    // program has not read. Each of the two cells is then read from the pedal's memory first, and written again,
    // with the patch the exchange left it, only when it still holds the patch it held before the exchange (the
    // exchange's load missed it); any other patch there is the exchange's own or what the player kept on the
    // pedal, and the program's copy is read from the pedal's memory, as for a patch changed out of its sight.
    struct Checked
    {
        int cell;
        std::shared_ptr<PlimRawPresetData> stored, before;
    };
    std::vector<Checked> checked;
    const bool changedOnPedal = editedOnPedal >= 0 && (editedOnPedal == left || editedOnPedal == entered);
    std::vector<std::pair<int, std::shared_ptr<PlimRawPresetData>>> writes;
    {
        const juce::ScopedLock sl (getLock());
        const int order[] = { left, entered, pressed };
        for (size_t i = 0; i < 3; ++i)
        {
            const int cell = order[i];
            const bool writtenLast = i < 2 && cell == pressed;
            if (! juce::isPositiveAndBelow (cell, getNumCells()) || writtenLast ||
                std::any_of (writes.begin(), writes.end(), [cell] (const auto& w) { return w.first == cell; }))
                continue;

            const auto& image = getCellData (cell);
            if (image == nullptr || image->getSize() == 0)
                continue;

            if (i < 2 && changedOnPedal)
            {
                const auto& written = i == 0 ? exchangeLeftImage : exchangeEnteredImage;
                const auto& before = i == 0 ? exchangeEnteredImage : exchangeLeftImage;
                auto stored = getStoredCellImage (cell);
                if (stored == nullptr && written != nullptr)
                    stored = written->copy();
                if (stored != nullptr && before != nullptr)
                {
                    checked.push_back ({ cell, stored, before->copy() });
                    writes.emplace_back (cell, stored);
                    continue;
                }
            }

            writes.emplace_back (cell, image->copy());
        }
    }

    if (writes.empty() || writes.back().first != pressed)
        return;

    std::vector<int> readAgain;
    for (const auto& c : checked)
    {
        const auto held = readCellIntoRecord (c.cell, acknowledgementWaitMs);
        const auto holds = [&held] (const PlimRawPresetData& image)
        {
            return held.getSize() == (size_t)image.getSize() &&
                   std::memcmp (held.getData(), image.getData(), held.getSize()) == 0;
        };
        if (! held.isEmpty() && ! holds (*c.stored) && holds (*c.before))
            continue;

        const int cell = c.cell;
        writes.erase (std::remove_if (writes.begin(), writes.end(), [cell] (const auto& w) { return w.first == cell; }),
                      writes.end());
        readAgain.push_back (cell);
    }
    if (! readAgain.empty())
        readBackCells (readAgain);

    // Sent as the exchange's own messages are; a select or a load still waiting was meant for the cells as the
    // program thought the pedal had them.
    dropQueued ({ programChangeKind, editBufferLoadKind });

    // Each load goes only where the pedal says it is: a footswitch pressed again as the pedal came to a cell took it
    // elsewhere, where the load would be kept in place of that patch. The pedal is taken back to the cell once, and
    // ends on the patch the player chose last.
    std::vector<int> unconfirmed;
    int chosen = pressed;
    for (const auto& [cell, image] : writes)
    {
        PlimHrdwDevice::selectCell (cell, true);
        setCurrentCell (cell);

        int found = -1;
        if (! confirmPedalIsOn (cell, acknowledgementWaitMs, &found))
        {
            if (found >= 0)
            {
                chosen = found;
                notePedalSentTo (cell, true);
            }
            if (found < 0 || ! confirmPedalIsOn (cell))
            {
                unconfirmed.push_back (cell);
                continue;
            }
        }

        std::vector<int> notKept;
        int pressedNow = -1;
        if (! writeWherePedalIs (cell, image, acknowledgementWaitMs, notKept, pressedNow))
            for (const int c : notKept)
                if (std::find (unconfirmed.begin(), unconfirmed.end(), c) == unconfirmed.end())
                    unconfirmed.push_back (c);
        if (pressedNow >= 0)
            chosen = pressedNow;
    }

    if (chosen >= 0 && chosen != pressed)
        PlimHrdwDevice::selectCell (chosen, false);
    if (! unconfirmed.empty())
        storeFailed (unconfirmed);
}

void BaseZoomDevice::findCurrentCellOnOpen()
{
    // A pedal slow to answer is given its time (the question waits as long as the pedal's pace asks): an answer that
    // came after the question was given up would be taken for the footswitch, and the program would not know where
    // the pedal is until it polls.
    const int cell = askWhichCellPedalIsOn();
    if (! juce::isPositiveAndBelow (cell, getNumCells()))
        return;

    setCurrentCell (cell);
    // The cell was read by address: a knob turned while no program listened is only in the edit buffer, which the
    // first poll reads. A player who steps on before that poll leaves the turn in the patch on a pedal that keeps its
    // edit buffer on leaving, and the patch is then read again from the pedal's memory.
    notePedalMayHaveEdited (cell);
}

bool BaseZoomDevice::isAcknowledgement (const juce::MidiMessage& message, int familyId)
{
    const auto* raw = message.getRawData();
    return message.getRawDataSize() == 7 && raw[0] == 0xF0 && raw[1] == 0x52 && raw[2] == 0x00 &&
           raw[3] == (juce::uint8)familyId && raw[4] == 0x00 && raw[5] == 0x00 && raw[6] == 0xF7;
}

bool BaseZoomDevice::isAwaitedResponse (const juce::MidiMessage& message)
{
    return isAcknowledgement (message, getDeviceId());
}

std::shared_ptr<PlimDescManager> BaseZoomDevice::createDescManager()
{
    if (temporary)
        return {};

    return PlimHrdwDevice::createDescManager();
}

//==============================================================================
void BaseZoomDevice::nudgeBeforeEditModeOff (bool on, int numCells)
{
    if (on)
        return;

    const int current = getCurrentCell();

    if (! juce::isPositiveAndBelow (current, numCells))
        return;

    const int neighbour = current == 0 ? 1 : current - 1;

    PlimHrdwDevice::selectCell (neighbour, true);
    getClock().sleep (nudgePauseMs);
    // Recorded so that the select of the former cell goes out (a cell already current is not selected again).
    setCurrentCell (neighbour);
    PlimHrdwDevice::selectCell (current, true);
    getClock().sleep (nudgePauseMs);

    // The pedal is back on the former cell. Left on the neighbour until the pedal's next report, the program
    // would take the neighbour for the shown patch: a store of another cell made meanwhile (a second rename in
    // the list) would come back to the neighbour, load its patch and leave the pedal there.
    setCurrentCell (current);
}
} // namespace zoom
