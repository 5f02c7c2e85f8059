// The patch side of ZxNDevice: cell addresses, patch messages, reads, writes, edit-buffer loads and the
// parsed patch of each cell.

#include "zoom/zxn/ZxNDevice.h"

#include "cmn/core/AppServices.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/zxn/ZxNEffectFactory.h"
#include "zoom/zxn/ZxNPatchData.h"
#include "zoom/zxn/ZxNUtils.h"

#include <cstring>

namespace
{
void append (std::vector<juce::uint8>& out, const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const juce::uint8*> (block.getData());
    out.insert (out.end(), p, p + block.getSize());
}

// A patch message: F0 52 id 6E 45, address (6 bytes), size (2 bytes), packed data, CRC (5 bytes), F7.
constexpr int patchHeaderSize = 13;
constexpr int patchTrailerSize = 6;

bool isPatchFrame (const juce::MidiMessage& message, int familyId)
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();
    return size >= patchHeaderSize + patchTrailerSize && raw[0] == 0xF0 && raw[1] == 0x52 &&
           raw[3] == (juce::uint8)familyId && raw[4] == 0x45 && raw[size - 1] == 0xF7;
}
} // namespace

//==============================================================================
bool ZxNDevice::getPatchAddress (int cell, PatchAddress& address) const
{
    const auto groupSize = getBankGroupSize();
    const auto perBank = getPatchesPerBank();
    if (cell < 0 || groupSize <= 0 || perBank <= 0)
        return false;

    address.bankGroup = cell / groupSize;
    address.bank = (cell % groupSize) / perBank;
    address.patch = (cell % groupSize) % perBank;
    return true;
}

int ZxNDevice::getCellAt (const PatchAddress& address) const
{
    const auto groupSize = getBankGroupSize();
    if (groupSize <= 0)
        return -1;

    return address.bankGroup * groupSize + address.bank * getPatchesPerBank() + address.patch;
}

juce::MidiMessage ZxNDevice::makePatchMessage (const PatchAddress& address, const PlimRawPresetData& data) const
{
    std::vector<juce::uint8> body{ 0x45 };
    for (auto value : { address.bankGroup, address.bank, address.patch, data.getSize() })
        append (body, ZxNUtils::encode14Bit (value));

    append (body, ZxNUtils::pack7Bit (data.getData(), data.getSize()));
    append (body, ZxNUtils::encode32Bit ((juce::int32)ZxNUtils::crc32 (data.getData(), (unsigned int)data.getSize())));
    return makeCommand (body);
}

std::shared_ptr<PlimRawPresetData> ZxNDevice::parsePatchMessage (const juce::MidiMessage& message,
                                                                 PatchAddress& address) const
{
    if (! isPatchFrame (message, getDeviceId()))
        return {};

    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    const auto data = ZxNUtils::unpack7Bit (raw + patchHeaderSize, size - patchHeaderSize - patchTrailerSize);
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto crc = (juce::uint32)ZxNUtils::decode32Bit (raw + size - patchTrailerSize);

    if (ZxNUtils::crc32 (bytes, (unsigned int)data.getSize()) != crc)
        return {};

    address.bankGroup = ZxNUtils::decode7BitNumber (raw + 5, 2);
    address.bank = ZxNUtils::decode7BitNumber (raw + 7, 2);
    address.patch = ZxNUtils::decode7BitNumber (raw + 9, 2);
    return std::make_shared<PlimRawPresetData> (bytes, (int)data.getSize());
}

juce::String ZxNDevice::readPatch (const PatchAddress& address, std::shared_ptr<PlimRawPresetData>& data)
{
    std::vector<juce::uint8> body{ 0x46 };
    for (auto value : { address.bankGroup, address.bank, address.patch })
        append (body, ZxNUtils::encode14Bit (value));
    const auto request = makeCommand (body);

    // Only the patch asked for answers: a patch the pedal sends on its own carries another address.
    auto expected = ZxNReplyPattern::command ({ 0x45 }).where (
        [address] (const juce::MidiMessage& m)
        {
            if (m.getRawDataSize() < patchHeaderSize)
                return true;
            const auto* raw = m.getRawData();
            return ZxNUtils::decode7BitNumber (raw + 5, 2) == address.bankGroup &&
                   ZxNUtils::decode7BitNumber (raw + 7, 2) == address.bank &&
                   ZxNUtils::decode7BitNumber (raw + 9, 2) == address.patch;
        });

    juce::MidiMessage reply;
    const auto error = sendAndWait (request, reply, expected);
    if (error.isNotEmpty())
        return error;

    if (! isPatchFrame (reply, getDeviceId()) || reply.getRawData()[2] != 0x00)
        return "Invalid Get Patch Data response";

    PatchAddress replied;
    auto parsed = parsePatchMessage (reply, replied);
    if (parsed == nullptr)
        return "Invalid the Patch Data";

    data = std::move (parsed);
    return {};
}

juce::String ZxNDevice::writePatch (const PatchAddress& address, const PlimRawPresetData& data)
{
    // Numbered as edit-buffer loads are, under the request lock, and its answer noted by the input thread as it
    // comes: a patch message the pedal sends of a store of its own before it answers this write was sent before it
    // took the write, which is what the cell then holds (handlePatchDump).
    const RequestScope requests (getRequestLock());
    const auto write = ++patchWrites;
    awaitedPatchWrite.store (write);

    juce::MidiMessage reply;
    const auto error = sendAndWait (makePatchMessage (address, data), reply, ZxNReplyPattern::status());
    awaitedPatchWrite.store (0);
    patchWritesAnswered.store (write);
    if (error.isNotEmpty())
        return error;

    const auto* raw = reply.getRawData();
    if (reply.getRawDataSize() < 6 || raw[0] != 0xF0 || raw[1] != 0x52 || raw[2] != 0x00 ||
        raw[3] != (juce::uint8)getDeviceId() || raw[4] != 0x00)
        return "Unable to write Patch Data";

    // A status reply with an error code means nothing was stored; say so rather than report success.
    if (reply.getRawDataSize() == 7)
        if (auto refused = checkDeviceStatus (reply); refused.isNotEmpty())
            return refused;

    noteWriteTaken (getCellAt (address), write);
    return {};
}

void ZxNDevice::noteWriteTaken (int cell, juce::uint32 write)
{
    // A lock of its own: the request lock is held here, and the device lock is taken before it elsewhere.
    const juce::SpinLock::ScopedLockType sl (writeLock);
    if (! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    if (lastWriteTaken.size() <= (size_t)cell)
        lastWriteTaken.resize ((size_t)getPatchCount());

    lastWriteTaken[(size_t)cell] = write;
}

bool ZxNDevice::wasWrittenSince (int cell, juce::uint32 writesAnswered) const
{
    const juce::SpinLock::ScopedLockType sl (writeLock);
    return juce::isPositiveAndBelow (cell, (int)lastWriteTaken.size()) && lastWriteTaken[(size_t)cell] > writesAnswered;
}

juce::String ZxNDevice::requestPatchAt (int cell)
{
    PatchAddress address;
    if (! juce::isPositiveAndBelow (cell, getNumStoredCells()) || ! getPatchAddress (cell, address))
        return "Cell index out of range: " + juce::String (cell);

    std::shared_ptr<PlimRawPresetData> data;
    const auto error = readPatch (address, data);
    if (error.isNotEmpty())
    {
        raiseFailureCount();
        // Wakes the cell loader, which then sees the failure.
        noteCellStored (-1);
        return error;
    }

    noteStoredImage (cell, *data);
    setCellData (cell, data);
    noteCellStored (cell);
    return {};
}

juce::String ZxNDevice::storePatchAt (int cell, const std::shared_ptr<PlimRawPresetData>& data)
{
    PatchAddress address;
    if (! juce::isPositiveAndBelow (cell, getNumStoredCells()) || ! getPatchAddress (cell, address))
        return "Cell index out of range: " + juce::String (cell);

    if (data == nullptr || data->getSize() == 0)
        return "Unable to write Patch Data";

    // The input thread clears the cell when the pedal answers; a report of the cell before then was sent before
    // the pedal took the write.
    storeAwaitedCell.store (cell);
    const auto error = writePatch (address, *data);
    storeAwaitedCell.store (-1);
    if (error.isEmpty())
        noteStoredImage (cell, *data);

    return error;
}

void ZxNDevice::noteStoredImage (int cell, const PlimRawPresetData& image)
{
    const juce::ScopedLock sl (getLock());
    if (! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    if (storedImages.size() <= (size_t)cell)
        storedImages.resize ((size_t)getPatchCount());

    storedImages[(size_t)cell] = juce::MemoryBlock (image.getData(), (size_t)image.getSize());
}

juce::MemoryBlock ZxNDevice::getKnownStoredImage (int cell) const
{
    const juce::ScopedLock sl (getLock());
    return juce::isPositiveAndBelow (cell, (int)storedImages.size()) ? storedImages[(size_t)cell] : juce::MemoryBlock();
}

std::shared_ptr<PlimRawPresetData> ZxNDevice::getStoredCellImage (int cell) const
{
    const auto stored = getKnownStoredImage (cell);
    if (stored.isEmpty())
        return nullptr;
    return std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (stored.getData()),
                                                (int)stored.getSize());
}

bool ZxNDevice::getStoredPresetInfo (int cell, juce::String& name, juce::String& description,
                                     PlimEffectInfoSet& effects, int* selectedEffect)
{
    const auto stored = getStoredCellImage (cell);
    if (stored == nullptr)
        return false;

    ZxNPatchData patch (this);
    patch.setRawData (stored);
    int selected = 0;
    patch.getEffects (effects, selected);
    name = patch.getName();
    description = patch.getComment();
    if (selectedEffect != nullptr)
        *selectedEffect = selected;
    return true;
}

bool ZxNDevice::differsFromStored (int cell)
{
    const juce::ScopedLock sl (getLock());
    if (! juce::isPositiveAndBelow (cell, (int)storedImages.size()) || storedImages[(size_t)cell].isEmpty())
        return false;

    const auto patch = slotOf (cell);
    if (patch == nullptr || patch->getRawData() == nullptr)
        return false;

    const auto& stored = storedImages[(size_t)cell];
    const auto& held = *patch->getRawData();
    if (held.getSize() != (int)stored.getSize() ||
        std::memcmp (held.getData(), stored.getData(), stored.getSize()) != 0)
        return true;

    // A parsed patch whose image could not be rewritten may hold changes the bytes do not show.
    ZxNPatchData storedPatch (this);
    storedPatch.setRawData (std::make_shared<PlimRawPresetData> (static_cast<const juce::uint8*> (stored.getData()),
                                                                 (int)stored.getSize()));
    return ! patch->hasSameEffects (storedPatch);
}

juce::String ZxNDevice::loadPatchToEditBuffer (int cell)
{
    std::shared_ptr<PlimRawPresetData> image;
    {
        const juce::ScopedLock sl (getLock());
        if (! juce::isPositiveAndBelow (cell, getNumStoredCells()))
            return "Invalid cell index";

        const auto& held = getCellData (cell);
        image = held != nullptr ? held->copy() : std::make_shared<PlimRawPresetData>();
    }

    std::vector<juce::uint8> body{ 0x28 };
    append (body, ZxNUtils::pack7Bit (image->getData(), image->getSize()));

    // Counted before it goes, under the request lock so that loads go out and are answered in the order of
    // their numbers: a dump that arrives while this load is on its way shows the patch it replaces. The input
    // thread notes the answer as it comes (handleIncomingMidiMessage), before it reads what follows it; a load
    // left unanswered, or never sent, is marked here, as no answer will follow it.
    const RequestScope requests (getRequestLock());
    const auto load = ++editBufferLoads;
    awaitedEditBufferLoad.store (load);
    // A report heard but not yet followed counts as one that comes after the load: the player chose that patch before
    // the load went, and the program has not followed yet, so the load, meant for the patch shown, reaches the patch
    // chosen.
    const juce::uint32 reportsBefore = reportsHeard.load() - reportsToFollow.load();

    juce::MidiMessage reply;
    const auto error = sendAndWait (makeCommand (body), reply, ZxNReplyPattern::status());
    awaitedEditBufferLoad.store (0);
    editBufferLoadsAnswered.store (load);

    if (error.isNotEmpty())
    {
        editBufferLoadUnanswered (cell, *image, reportsBefore);
        return error;
    }

    if (checkDeviceStatus (reply).isNotEmpty())
    {
        const juce::String refused ("Unable to load a Patch Data to the device memory");
        editBufferLoadRefused (cell, refused, *image);
        return refused;
    }

    // The player chose another patch just before the load reached the pedal: the pedal told of it before it answered
    // the load, so it took the load on the patch chosen, whose edit buffer now holds a patch not its own (a pedal that
    // stores on leaving would keep it there). Selected again, the pedal plays that patch from its memory; the program
    // follows the choice as reported and reads the patch left back as the pedal holds it. A sequence of the program's
    // own places the pedal itself.
    if (const auto landed = reportedAtLoadAnswer.load();
        reportsAtLoadAnswer.load() != reportsBefore && juce::isPositiveAndBelow (landed, getNumStoredCells()) &&
        landed != cell && getControlModeCount() == 0 && ! isRestoring())
    {
        sendFullPatchSelect (landed);
        followPedalAfterReselection();
        return {};
    }

    loadRefusalTold.store (false);
    // The edit buffer holds the program's copy: the changes given up are gone from it.
    auto returned = cell;
    returnRefusedCell.compare_exchange_strong (returned, -1);
    // The edit buffer holds the program's copy now, not the patch as stored before a write.
    auto reloaded = cell;
    chosenBeforeStoreCell.compare_exchange_strong (reloaded, -1);
    return {};
}

void ZxNDevice::followPedalAfterReselection()
{
    // The player may have pressed on to yet another patch before the selection reached the pedal: the selection took
    // the pedal back from there, while the program follows that press as reported and would show a patch the pedal
    // does not play (and load its edits into the edit buffer of the other). The pedal answers in order, so asked now
    // it names the patch it is on after the selection. The program follows it there after the reports already
    // heard (posted in the order they came), unless the pedal has reported another patch since it answered.
    const auto on = askCurrentCell();
    const juce::uint32 heard = reportsHeard.load();
    if (on < 0 || reportedCell.load() != on)
        return;

    postToMessageThread (
        [on, heard] (ZxNDevice& d)
        {
            if (d.reportsHeard.load() != heard || d.getCurrentCell() == on || d.getControlModeCount() > 0)
                return;

            // Leaving the patch with the load in its edit buffer, a pedal that stores on leaving kept the load there,
            // and plays that now: the program's copy is read from the pedal's memory, as the pedal holds it. A press
            // during the read is followed by patchSelectedOnPedal.
            if (auto image = d.readStoredImageOfLeftCell (on))
                d.takeStoredImage (on, std::move (image));
            d.patchSelectedOnPedal (on);
        });
}

void ZxNDevice::editBufferLoadUnanswered (int cell, const PlimRawPresetData& image, juce::uint32 reportsBefore)
{
    if (getControlModeCount() > 0 || isRestoring() || cell != getCurrentCell() || ! isConnected())
        return;

    // The load was to bring back the patch as stored, and the pedal said nothing: it may still play the changes
    // given up.
    const auto stored = getKnownStoredImage (cell);
    if (stored.isEmpty() || stored.getSize() != (size_t)image.getSize() ||
        std::memcmp (stored.getData(), image.getData(), stored.getSize()) != 0)
        return;

    // The player stepped on to another patch while the program waited (its report waits behind this call): the
    // pedal has left the patch already, and is not taken back to it. Leaving it, a pedal that stores its edit
    // buffer on leaving kept the changes given up there: they are not the user's to keep, and the patch as stored
    // is written back once the pedal, counted as lost now, is opened again.
    juce::MemoryBlock givenUp;
    {
        const juce::ScopedLock sl (getLock());
        if (shownReplacedCell == cell)
            givenUp = shownBeforeReplaced;
    }

    if (reportsHeard.load() != reportsBefore && reportedCell.load() != cell)
    {
        keepReturnForReopening (cell, stored, givenUp);
        return;
    }

    // The program counts the pedal as lost now, but it may only have missed this one message, and it is sent on (to
    // the patch the user chose, or as the link closes): a pedal that stores its edit buffer on leaving would keep
    // those changes in the patch. Selected again, it takes the patch from its memory; that changes nothing for a
    // pedal that did take the load.
    sendFullPatchSelect (cell);

    // A pedal that missed the load may miss that selection too: then it still plays the changes given up, and stores
    // them into the patch as it leaves it for the next one. The patch is read again once the pedal is opened again,
    // and the patch as stored is written back if it holds those changes.
    keepReturnForReopening (cell, stored, givenUp);
}

void ZxNDevice::editBufferLoadRefused (int cell, const juce::String& error, const PlimRawPresetData& image)
{
    // A load within a sequence of the program's own (an exchange of cells, a backup restore) is that sequence's
    // to answer for; so is one of a patch the pedal is no longer on.
    if (getControlModeCount() > 0 || isRestoring() || cell != getCurrentCell())
        return;

    // The load was to bring back the patch as stored (Revert, or an edit discarded as the user leaves the patch):
    // the pedal still plays the changes given up, and a pedal that stores on leaving would keep them in the patch.
    // They are not the user's to keep: the patch as stored is written back once the pedal has left it.
    const auto stored = getKnownStoredImage (cell);
    const bool returnToStored = ! stored.isEmpty() && stored.getSize() == (size_t)image.getSize() &&
                                std::memcmp (stored.getData(), image.getData(), stored.getSize()) == 0;
    if (returnToStored)
        returnRefusedCell.store (cell);

    // The pedal goes on playing what its edit buffer held, and a pedal that stores on leaving keeps that. Loading
    // the edit again could reach another patch, had the player moved on meanwhile: the program's copy becomes what
    // the pedal plays instead. Its edit buffer is read and taken as it is, and when that is the patch as stored,
    // nothing is left to apply.
    reloadCheckCell.store (cell);
    requestCurrentCellData (true);

    // Told once until a load is taken again: a pedal that refuses every load would otherwise raise a box per knob.
    // A return to the stored patch is told each time: the user may be leaving the patch, and the pedal keeps
    // playing what they gave up.
    if (loadRefusalTold.exchange (true) && ! returnToStored)
        return;

    if (returnToStored)
    {
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error + "\n\nThe pedal still plays the changes to patch \"" +
                                        getCellLabel (cell) +
                                        "\". If it keeps them when it leaves the patch, the stored patch is "
                                        "written back.");
        return;
    }

    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage (error + "\n\nThe pedal did not take the change to patch \"" + getCellLabel (cell) +
                                    "\": the editor shows the patch as the pedal plays it.");
}

void ZxNDevice::handleCellDataRequest (int cell, bool)
{
    if (! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    // The read runs on the message thread; the posted call keeps the device alive until it has run.
    const auto keepAlive = weak_from_this().lock();
    const juce::WeakReference<PlimDevice> weakDevice (this);
    const auto done = std::make_shared<juce::WaitableEvent>();

    juce::MessageManager::callAsync (
        [keepAlive, weakDevice, cell, done]
        {
            if (auto* device = dynamic_cast<ZxNDevice*> (weakDevice.get()))
            {
                const ControlModeGuard hold (*device);
                device->requestPatchAt (cell);
            }
            done->signal();
        });

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    // The cell loader waits here until the read has ended, so that the request's own time-out, not the
    // loader's shorter wait, decides when a silent pedal has failed.
    auto& clock = getClock();
    const auto start = clock.now();
    // A cancel must not wait for a read the message thread cannot run while it stops this thread.
    while (! clock.wait (*done, 50))
        if ((juce::int32) (clock.now() - start) > requestTimeoutMs + 1000 || juce::Thread::currentThreadShouldExit())
            break;
}

//==============================================================================
void ZxNDevice::sizeSlots()
{
    const auto count = (size_t)juce::jmax (0, getPatchCount());
    if (slots.size() != count)
        slots.resize (count);
}

void ZxNDevice::setCellData (int cell, std::shared_ptr<PlimRawPresetData> data)
{
    if (data == nullptr || data->getSize() == 0 || ! juce::isPositiveAndBelow (cell, getPatchCount()))
        return;

    // Callers on the input thread (patch dumps) and on the message thread meet here: one lock for both.
    const juce::ScopedLock sl (getLock());
    auto patch = std::make_shared<ZxNPatchData> (this);
    patch->setRawData (std::move (data));
    setPatchDataAt (cell, std::move (patch));
}

void ZxNDevice::setPatchDataAt (int cell, std::shared_ptr<ZxNPatchData> patch)
{
    const juce::ScopedLock sl (getLock());
    sizeSlots();
    if (! juce::isPositiveAndBelow (cell, (int)slots.size()))
        return;

    if (patch != nullptr)
    {
        // What the shown patch held before it was replaced: for a return to the patch as stored, the changes given
        // up, which the pedal may keep if it leaves the patch before it takes the return.
        const auto& before = slots[(size_t)cell];
        const auto& replaced = before != nullptr ? before->getRawData() : nullptr;
        const auto& next = patch->getRawData();
        if (cell == getCurrentCell() && replaced != nullptr && replaced->getSize() > 0 && next != nullptr &&
            ! (replaced->getSize() == next->getSize() &&
               std::memcmp (replaced->getData(), next->getData(), (size_t)next->getSize()) == 0))
        {
            shownReplacedCell = cell;
            shownBeforeReplaced.replaceAll (replaced->getData(), (size_t)replaced->getSize());
        }

        PlimHrdwDevice::setCellData (cell, patch->getRawData());
    }

    slots[(size_t)cell] = std::move (patch);
}

std::shared_ptr<ZxNPatchData> ZxNDevice::slotOf (int cell) const
{
    const juce::ScopedLock sl (getLock());
    return juce::isPositiveAndBelow (cell, (int)slots.size()) ? slots[(size_t)cell] : nullptr;
}

std::shared_ptr<ZxNPatchData> ZxNDevice::getPatchSlot (int cell) const { return slotOf (cell); }

const std::shared_ptr<PlimRawPresetData>& ZxNDevice::getCellData (int cell) const
{
    static const auto empty = std::make_shared<PlimRawPresetData>();

    const juce::ScopedLock sl (getLock());
    if (juce::isPositiveAndBelow (cell, (int)slots.size()) && slots[(size_t)cell] != nullptr &&
        slots[(size_t)cell]->getRawData() != nullptr)
        return slots[(size_t)cell]->getRawData();

    return empty;
}

bool ZxNDevice::isCellLoaded (int) { return true; }

juce::String ZxNDevice::getPresetName (int cell)
{
    const juce::ScopedLock sl (getLock());
    const auto patch = slotOf (cell);
    return patch != nullptr ? patch->getName() : juce::String();
}

void ZxNDevice::setPresetName (int cell, const juce::String& name)
{
    const juce::ScopedLock sl (getLock());
    if (const auto patch = slotOf (cell))
        patch->setName (name);
}

juce::String ZxNDevice::getPresetDescription (int cell)
{
    const juce::ScopedLock sl (getLock());
    const auto patch = slotOf (cell);
    return patch != nullptr ? patch->getComment() : juce::String();
}

void ZxNDevice::setPresetDescription (int cell, const juce::String& description)
{
    const juce::ScopedLock sl (getLock());
    if (const auto patch = slotOf (cell))
        patch->setComment (description);
}

void ZxNDevice::getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect)
{
    const juce::ScopedLock sl (getLock());
    if (const auto patch = slotOf (cell))
    {
        int selected = 0;
        patch->getEffects (effects, selected);
        if (selectedEffect != nullptr)
            *selectedEffect = selected;
    }
}

bool ZxNDevice::setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect)
{
    const juce::ScopedLock sl (getLock());
    const auto patch = slotOf (cell);
    return patch != nullptr && patch->setEffects (effects, selectedEffect, true);
}

double ZxNDevice::getPresetDspLoad (int cell)
{
    const juce::ScopedLock sl (getLock());
    const auto patch = slotOf (cell);
    if (patch == nullptr)
        return -1.0; // nothing read, nothing known

    // A parsed patch has looked its effects up, so the catalogue is there.
    const auto* factory = dynamic_cast<const ZxNEffectFactory*> (getEffectFactory().get());
    return factory != nullptr && ! factory->hasDspFigures() ? -1.0 : patch->getDspLoad();
}

//==============================================================================
void ZxNDevice::loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data)
{
    const auto cell = getCurrentCell();
    if (! juce::isPositiveAndBelow (cell, getNumStoredCells()))
        return;

    if (data != nullptr)
        setCellData (cell, std::move (data));

    // While a selection of the program is on its way or waiting, the pedal may be on another patch already: the
    // load waits in the damper, which drops it once the pedal reports that other patch, as it drops an edit. A
    // sequence run under a control-mode hold (an exchange of cells) places the pedal itself and loads at once.
    if (immediate && (getControlModeCount() > 0 || ! isSelectionUnderway()))
    {
        if (isRestoring())
        {
            restoreLoadedEditBuffer.store (true);
            const juce::ScopedLock sl (getLock());
            if (const auto& loaded = getCellData (cell); loaded != nullptr)
                restoreLoads.push_back (loaded->getBytes());
        }
        loadPatchToEditBuffer (cell);
        sendChangeMessage();
    }
    else
    {
        loadDamper.request (cell, true);
    }
}

void ZxNDevice::holdEditLoadsWhileAsked (int cell) { loadDamper.hold (cell); }

void ZxNDevice::releaseEditLoadsHeld (int cell, bool send) { loadDamper.release (cell, send); }

void ZxNDevice::storeCurrentCell (bool) { storePresetToCell (getCurrentCell()); }

void ZxNDevice::storePresetToCell (int cell)
{
    // A pedal already counted as lost is sent nothing: its time-out says nothing of the store, nor of one it left
    // unanswered before, which stays noted.
    const auto reachable = [this] { return isConnected() && getFailureCount() == 0; };
    {
        // An earlier store's error must not speak for this one.
        const juce::ScopedLock sl (storeErrorLock);
        lastStoreError.clear();
        if (reachable())
            unansweredStore = {};
    }

    if (! juce::isPositiveAndBelow (cell, getNumStoredCells()))
        return;

    // The pedal writes a patch to any of its programs by address, its edit buffer untouched: an edit of the
    // patch it plays that still waits for the quiet time goes first, or the pedal could keep the older one.
    loadDamper.sendBeforeStoring (cell);

    std::shared_ptr<PlimRawPresetData> image;
    {
        const juce::ScopedLock sl (getLock());
        image = getCellData (cell);
    }

    const bool sent = reachable();
    const auto before = getKnownStoredImage (cell);
    const auto error = storePatchAt (cell, image);
    // No answer is not a refusal: the pedal may have written the patch and lost only its answer. Whether it did is
    // known once it is opened again, and told then.
    const bool unanswered = sent && error == timeoutText && image != nullptr && image->getSize() > 0;
    {
        const juce::ScopedLock sl (storeErrorLock);
        lastStoreError = error;
        if (unanswered)
            unansweredStore = { cell, juce::MemoryBlock (image->getData(), (size_t)image->getSize()) };
    }
    if (unanswered && ! isRestoring())
        keepUnansweredStoreForReopening (cell, juce::MemoryBlock (image->getData(), (size_t)image->getSize()),
                                         before);
    if (error.isEmpty() && image != nullptr && isRestoring() && cell == restoreShownCell.load())
    {
        const juce::ScopedLock sl (getLock());
        restoreShownImage = image->getBytes();
    }

    // A store that did not happen must not pass for one: the player is told, by the restore's own ending when
    // a backup restore made the store.
    if (error.isNotEmpty() && ! isRestoring())
        if (auto* services = cmn::AppServices::get())
            services->showErrorMessage (error);
}

void ZxNDevice::reloadCurrentCell()
{
    const auto cell = getCurrentCell();
    const auto failuresBefore = getFailureCount();
    const juce::uint32 reportsBefore = reportsHeard.load();

    loadPresetToEditBuffer (true, nullptr);

    // Only a load sent now to a pedal that answered until then, and left unanswered, is written back past the
    // failure: a load kept in the damper has not gone yet.
    if (failuresBefore == 0 && getFailureCount() != 0 && isConnected() && ! isRestoring() &&
        getControlModeCount() == 0 && cell == getCurrentCell())
    {
        writeBackAfterMissedReload (cell, reportsBefore);
        return;
    }

    storePresetToCell (cell);
}

void ZxNDevice::writeBackAfterMissedReload (int cell, juce::uint32 reportsBefore)
{
    std::shared_ptr<PlimRawPresetData> image;
    juce::MemoryBlock givenUp;
    {
        const juce::ScopedLock sl (getLock());
        if (const auto& held = getCellData (cell); held != nullptr && held->getSize() > 0)
            image = held->copy();
        if (shownReplacedCell == cell)
            givenUp = shownBeforeReplaced;
    }
    if (image == nullptr)
        return;

    // The write goes by address, whatever the edit buffer holds: the pedal may still hold the discarded changes in
    // the patch, stored there as the player stepped off it and back.
    juce::String error;
    {
        const RequestScope requests (getRequestLock());
        writingBackToLostPedal.store (true);
        error = storePatchAt (cell, image);
        writingBackToLostPedal.store (false);
    }

    if (error.isEmpty())
    {
        {
            const juce::ScopedLock sl (storeErrorLock);
            lastStoreError.clear();
        }
        // Its edit buffer missed the load and may still hold the discarded changes, which a pedal that stores on
        // leaving would keep in the patch: selected again, it plays the patch from its memory. A pedal the player
        // has taken to another patch meanwhile is not taken back.
        if (reportsHeard.load() == reportsBefore || reportedCell.load() == cell)
            sendFullPatchSelect (cell);
        return;
    }

    const auto named = "\"" + getPresetName (cell).trim() + "\" (" + getCellLabel (cell) + ")";
    const auto told = "The pedal did not confirm that it took patch " + named +
                      " back as stored: the patch may still hold the changes that were discarded.";
    {
        const juce::ScopedLock sl (storeErrorLock);
        lastStoreError = told;
    }
    keepReturnForReopening (cell, juce::MemoryBlock (image->getData(), (size_t)image->getSize()), givenUp);

    if (auto* services = cmn::AppServices::get())
        services->showErrorMessage (told + " It is checked when the pedal is opened again.");
}

juce::String ZxNDevice::getLastStoreError() const
{
    const juce::ScopedLock sl (storeErrorLock);
    return lastStoreError;
}

PlimDevice::UnansweredStore ZxNDevice::getUnansweredStore() const
{
    const juce::ScopedLock sl (storeErrorLock);
    return unansweredStore;
}
