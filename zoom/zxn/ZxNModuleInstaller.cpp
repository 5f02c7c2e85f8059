/*
 * Installs, removes and updates effect modules on the pedal and keeps its effect list in step with
 * the module files. Each operation edits a clone of the held list and hands it back in the outcome
 * once it is saved, so a failed run leaves the held list as it was. Install and update write
 * module files before the saved list names them; uninstall saves the list before deleting the
 * file. saveList keeps the new and the old list in a journal file during the rewrite and clears it
 * when one of them is known to be on the pedal.
 */
#include "zoom/zxn/ZxNModuleInstaller.h"

#include <cstring>

#include "cmn/core/AppServices.h"
#include "cmn/core/UncuttableStep.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNEffectFactory.h"

// The words between underscores in these texts are placeholders filled in by replace calls below,
// so a placeholder renamed here must be renamed there too, or it reaches the user as it stands.
const char* const ZxNModuleInstaller::alreadyInstalledText = "The effect _ENAME_ already installed";
const char* const ZxNModuleInstaller::notInstalledText = "The effect _RNAME_ not installed";
const char* const ZxNModuleInstaller::noRoomText =
    "There is not enough device memory available to load the '_ENAME_' effect. Require: _REQ_, available: "
    "_AVAIL_. You can uninstall not used effects: Effect->Properties->Uninstall.";
const char* const ZxNModuleInstaller::noRoomInUpdateText = "Not enough memory available to load the _ENAME_ effect";
const char* const ZxNModuleInstaller::invalidListText = "Invalid ZDL file";
const char* const ZxNModuleInstaller::listInterruptedText =
    "The pedal was lost while its effect list was being written. The list will be written again when the "
    "pedal is connected next.";
const char* const ZxNModuleInstaller::flushFailedText =
    "The pedal did not take up its changed file list (_ERR_). Switch the pedal off and on again before using "
    "the changed effects.";
const char* const ZxNModuleInstaller::deleteFailedText =
    "The effect was taken off the pedal's effect list, but its file _FN_ could not be deleted: _ERR_";
const char* const ZxNModuleInstaller::listUnknownText =
    "The pedal's effect list has not been read: effects cannot be installed, updated or removed.";

namespace
{
// Exactly four bytes of this are written and compared. Changing them makes parse refuse journals
// already on disk.
const char* const journalMagic = "KZZL";

// The line break goes in only when both texts have content: an empty first text and "x" give "x",
// without a blank line.
juce::String joined (const juce::String& first, const juce::String& second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + "\n" + second;
}

// Serves both the journal and the comparison in pedalHolds, so two lists count as equal when their
// serialized bytes are equal.
juce::MemoryBlock imageOf (const ZxNZdl& list)
{
    juce::MemoryBlock bytes;
    list.serialize (bytes);
    return bytes;
}

/** The pedal's list image as the journal keeps it: the list's own form, so that two lists compare by what
    they list. */
bool readImage (juce::MemoryInputStream& in, ZxNZdl::Categories& categories)
{
    const auto length = in.readInt();
    // The length is checked against what is left before any block is read: a length of 500 with
    // 300 bytes remaining is refused, as are zero and negative lengths.
    if (length <= 0 || length > in.getNumBytesRemaining())
        return false;

    juce::MemoryBlock bytes;
    if (in.readIntoMemoryBlock (bytes, length) != (size_t)length)
        return false;

    juce::MemoryInputStream image (bytes, false);
    // ZxNZdl::parse returns an error text, so empty means success.
    return ZxNZdl::parse (image, categories).isEmpty();
}
} // namespace

//==============================================================================
ZxNListJournal::ZxNListJournal (const PlimDevice& device)
{
    // Without the services the file stays a default juce::File, which the other methods take as
    // having no journal: store and read return false and clear does nothing.
    if (auto* services = cmn::AppServices::get())
        file = services->getUserDataFile (juce::File::createLegalFileName (device.getName()), "zdl");
}

// Writes the magic, then the new list and the old one, each as a length and its bytes, the order
// parse reads them in. Images of 100 and 80 bytes make a file of 4 + 4 + 100 + 4 + 80 = 192 bytes.
// An empty image ends the call before the file is touched.
bool ZxNListJournal::store (const ZxNZdl& next, const ZxNZdl& previous) const
{
    if (file == juce::File())
        return false;

    juce::MemoryOutputStream out;
    out.write (journalMagic, 4);

    for (const auto* list : { &next, &previous })
    {
        const auto image = imageOf (*list);
        if (image.isEmpty())
            return false;

        out.writeInt ((int)image.getSize());
        out.write (image.getData(), image.getSize());
    }

    // Written to a temporary file and moved into place, so a kept list is always whole.
    return file.getParentDirectory().createDirectory() && file.replaceWithData (out.getData(), out.getDataSize());
}

bool ZxNListJournal::read (ZxNZdl::Categories& next, ZxNZdl::Categories& previous) const
{
    // Both lists are emptied first, so no earlier content survives a missing file. Use them only
    // when the result is true, since next is parsed before previous has been checked.
    next.clear();
    previous.clear();
    juce::MemoryBlock bytes;
    // The size is tested before loading, so a file above 1,048,576 bytes is never read into
    // memory.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > 1024 * 1024 || ! file.loadFileAsData (bytes))
        return false;

    return parse (bytes, next, previous);
}

bool ZxNListJournal::parse (const juce::MemoryBlock& bytes, ZxNZdl::Categories& next, ZxNZdl::Categories& previous)
{
    juce::MemoryInputStream in (bytes, false);
    char magic[4] = {};
    if (in.read (magic, 4) != 4 || std::memcmp (magic, journalMagic, 4) != 0)
        return false;

    // The operands must stay in this order, as each reads on from where the last one stopped.
    // Bytes left over after the second list make the whole journal invalid.
    return readImage (in, next) && readImage (in, previous) && in.isExhausted();
}

void ZxNListJournal::clear() const
{
    if (file != juce::File())
        file.deleteFile();
}

bool ZxNListJournal::exists() const { return file != juce::File() && file.existsAsFile(); }

//==============================================================================
ZxNModuleInstaller::ZxNModuleInstaller (ZxNDevice& deviceToUse, std::shared_ptr<ZxNZdl> heldList)
    : device (deviceToUse),
      held (std::move (heldList)),
      journal (deviceToUse)
{
}

// Returns an error text, empty on success; the total is read but not passed on.
juce::String ZxNModuleInstaller::readFreeMemory (juce::uint32& available)
{
    juce::uint32 total = 0;
    return device.requestMemoryUsage (total, available);
}

// The caller takes failuresBefore ahead of its request. False comes back only for a connected
// device whose count was 0 then and is 0 now.
bool ZxNModuleInstaller::isLinkLost (int failuresBefore) const
{
    // Once a request has gone unanswered the device sends nothing more: the link counts as lost.
    return ! device.isConnected() || device.getFailures() != failuresBefore || device.getFailures() != 0;
}

// Reads the list back from the pedal and compares images. A failed or short read counts as not
// holding it, which makes saveList write the old list again.
bool ZxNModuleInstaller::pedalHolds (const ZxNZdl& list)
{
    ZxNZdl onPedal (&device);
    if (onPedal.load().isNotEmpty() || onPedal.getReadLength() < onPedal.getFileSize())
        return false;

    return imageOf (onPedal) == imageOf (list);
}

// A failed flush only adds to the message: the change itself stands and the operation goes on as
// successful.
void ZxNModuleInstaller::noteFlush (const juce::String& flushError, ZxNModuleOutcome& outcome) const
{
    if (flushError.isNotEmpty())
        outcome.message = joined (outcome.message, juce::String (flushFailedText).replace ("_ERR_", flushError));
}

// Returns an empty text when the list was saved or had no changes, else the error.
// previousListBack then tells the caller whether the pedal holds the old list again. The held list
// must not be null, which the callers check first.
juce::String ZxNModuleInstaller::saveList (ZxNZdl& next, ZxNModuleOutcome& outcome, bool& previousListBack)
{
    previousListBack = false;
    if (! next.isDirty())
        return {};

    // From the journal to its clearing the list is rewritten as one step, which even a forced end of the
    // program waits for.
    const cmn::UncuttableStep listRewrite;

    // Kept until the new list is whole on the pedal: a pedal lost in the middle gets it at its next connection.
    journal.store (next, *held);

    // Taken before the save, so that a request left unanswered during it shows up in isLinkLost.
    const auto failuresBefore = device.getFailures();
    juce::String flushError;
    auto error = next.save (&flushError);
    if (error.isEmpty())
    {
        journal.clear();
        noteFlush (flushError, outcome);
        return {};
    }

    if (! isLinkLost (failuresBefore))
    {
        // The pedal refused the new list: it must hold the old one again.
        previousListBack = pedalHolds (*held);
        if (! previousListBack)
        {
            // The clone has no edits of its own, so it is marked changed to be written in full.
            auto back = held->clone();
            back->markChanged();
            previousListBack = back->save().isEmpty();
        }
    }

    // The link is tested again because putting the old list back may itself have lost it. If the
    // pedal is still connected but neither list could be confirmed, the journal stays and only the
    // error is returned, without listInterrupted.
    if (previousListBack)
        journal.clear();
    else if (isLinkLost (failuresBefore))
    {
        outcome.listInterrupted = true;
        error = joined (error, listInterruptedText);
    }

    return error;
}

//==============================================================================
ZxNModuleOutcome ZxNModuleInstaller::install (const Module& module)
{
    // Both guards are locals, so they last until the function returns, early returns included.
    const PlimDevice::BusyGuard busy (device);
    const PlimDevice::ControlModeGuard hold (device);

    ZxNModuleOutcome outcome;
    const auto& effect = module.effect;
    if (effect == nullptr || held == nullptr)
    {
        outcome.message = listUnknownText;
        return outcome;
    }

    if (module.installed)
    {
        outcome.message = juce::String (alreadyInstalledText).replace ("_ENAME_", effect->getName());
        return outcome;
    }

    juce::MemoryBlock data;
    juce::String fileName;
    outcome.message = ZxNEffectFactory::readEffectModuleFile (effect, data, fileName);
    if (outcome.message.isNotEmpty())
        return outcome;

    auto next = held->clone();

    // The figure is read now, not taken from the last report: other changes may have used memory since.
    juce::uint32 available = 0;
    outcome.message = readFreeMemory (available);
    if (outcome.message.isNotEmpty())
        return outcome;

    // The list's file size is counted on top of the module's, in 64 bits so that the sum cannot
    // wrap. An exact fit is refused: 3,000 for the list and 97,000 for the module need more than
    // 100,000 available.
    const auto required = (juce::uint64)next->getFileSize() + (juce::uint64)data.getSize();
    if (required >= available)
    {
        outcome.message = juce::String (noRoomText)
                              .replace ("_ENAME_", effect->getName())
                              .replace ("_REQ_", juce::String ((juce::int64)required))
                              .replace ("_AVAIL_", juce::String ((juce::int64)available));
        return outcome;
    }

    // The second argument means removal: false lists the effect, true takes it off. Doing this on
    // the clone before the transfer stops an effect the list cannot take before anything is
    // written.
    if (! next->setEffectInstalled (effect, false))
    {
        outcome.message = invalidListText;
        return outcome;
    }

    device.markBulkTransfer (false);
    PlimDevice::BulkTransferGuard bracket (device);
    bracket.arm();

    // A module that did not arrive whole is deleted by the write itself; the list does not name it yet.
    outcome.message = device.writeFile (fileName, data);
    if (outcome.message.isNotEmpty())
        return outcome;

    bool previousListBack = false;
    const auto listError = saveList (*next, outcome, previousListBack);
    if (listError.isNotEmpty())
    {
        outcome.message = listError;

        // With the old list back the module is listed nowhere: take it off the pedal again.
        if (previousListBack)
            if (const auto deleteError = device.deleteFile (fileName); deleteError.isNotEmpty())
                outcome.message =
                    joined (outcome.message,
                            juce::String (deleteFailedText).replace ("_FN_", fileName).replace ("_ERR_", deleteError));
        // Refreshed after a failure too, since the writes and deletes may have changed what is
        // free.
        device.refreshMemoryUsage();
        return outcome;
    }

    outcome.list = next;
    outcome.installed.push_back ({ effect->getId(), true });
    outcome.completedUpdates.push_back (effect->getId());
    device.refreshMemoryUsage();
    return outcome;
}

ZxNModuleOutcome ZxNModuleInstaller::uninstall (const Module& module)
{
    const PlimDevice::BusyGuard busy (device);
    const PlimDevice::ControlModeGuard hold (device);

    ZxNModuleOutcome outcome;
    const auto& effect = module.effect;
    if (effect == nullptr || held == nullptr)
    {
        outcome.message = listUnknownText;
        return outcome;
    }

    if (! module.installed)
    {
        outcome.message = juce::String (notInstalledText).replace ("_RNAME_", effect->getName());
        return outcome;
    }

    device.markBulkTransfer (false);
    PlimDevice::BulkTransferGuard bracket (device);
    bracket.arm();

    auto next = held->clone();
    // An effect missing from the list is refused here, before the list or the file on the pedal is
    // touched.
    if (next->findEntry (effect->getId()) == nullptr || ! next->setEffectInstalled (effect, true))
    {
        outcome.message = invalidListText;
        return outcome;
    }

    // The list stops naming the module before the module goes; a failed list leaves both as they were.
    bool previousListBack = false;
    if (const auto listError = saveList (*next, outcome, previousListBack); listError.isNotEmpty())
    {
        outcome.message = listError;
        return outcome;
    }

    // From here the removal counts as done. A file that cannot be deleted only adds a message, so
    // the outcome can carry both a message and a new list.
    outcome.list = next;
    outcome.installed.push_back ({ effect->getId(), false });

    if (const auto deleteError = device.deleteFile (effect->getFileName()); deleteError.isNotEmpty())
        outcome.message = joined (
            outcome.message,
            juce::String (deleteFailedText).replace ("_FN_", effect->getFileName()).replace ("_ERR_", deleteError));
    else
        noteFlush (device.flushFileList(), outcome);

    device.refreshMemoryUsage();
    return outcome;
}

ZxNModuleOutcome ZxNModuleInstaller::update (const std::vector<Module>& modules, ProgressTask& task,
                                             const std::function<void (const juce::String&)>& setStatus)
{
    const PlimDevice::BusyGuard busy (device);
    const PlimDevice::ControlModeGuard hold (device);

    ZxNModuleOutcome outcome;
    if (held == nullptr)
    {
        outcome.message = listUnknownText;
        return outcome;
    }

    auto next = held->clone();

    juce::uint32 available = 0;
    outcome.message = readFreeMemory (available);
    if (outcome.message.isNotEmpty())
        return outcome;

    // Every module is read and the whole run measured before anything is written, so a run never stops
    // half-way for want of memory.
    std::vector<juce::MemoryBlock> data (modules.size());
    // Both vectors run parallel to modules. A null effect leaves its slot empty, so index k means
    // the same module in the writing loop.
    std::vector<juce::String> names (modules.size());
    auto required = (juce::uint64)next->getFileSize();

    for (size_t k = 0; k < modules.size(); ++k)
    {
        const auto& effect = modules[k].effect;
        if (effect == nullptr)
            continue;

        outcome.message = ZxNEffectFactory::readEffectModuleFile (effect, data[k], names[k]);
        if (outcome.message.isNotEmpty())
            return outcome;

        required += data[k].getSize();
        // With a list of 3,000 and 100,000 available, a module of 40,000 passes at 43,000, and a
        // next one of 60,000 makes 103,000 and is the one named. The space of the modules being
        // replaced is not subtracted.
        if (required >= available)
        {
            outcome.message = juce::String (noRoomInUpdateText).replace ("_ENAME_", effect->getName());
            return outcome;
        }
    }

    device.markBulkTransfer (false);
    PlimDevice::BulkTransferGuard bracket (device);
    bracket.arm();

    juce::String failure;
    std::vector<int> written;
    const auto n = (double)modules.size();

    for (size_t k = 0; k < modules.size(); ++k)
    {
        const auto& module = modules[k];
        if (module.effect == nullptr)
            continue;

        // Asked to stop (the program quits): stop between modules, never in the middle of one.
        if (task.shouldExit())
            break;

        // n is a double, so the division keeps its fraction: four modules give 0.24, 0.49, 0.74
        // and 0.99, leaving the last step to the commit.
        task.setProgressValue ((double)(k + 1) / n - 0.01);
        if (setStatus)
            setStatus ("Update : '" + module.effect->getName() + "' ...");

        const auto failuresBefore = device.getFailures();
        failure = device.writeFile (names[k], data[k]);
        if (failure.isNotEmpty())
        {
            // The old module is deleted before its replacement is written; when it could not be put back,
            // the list must stop naming it.
            if (module.installed && (isLinkLost (failuresBefore) || ! device.fileExists (names[k])))
            {
                next->setEffectInstalled (module.effect, true);
                outcome.installed.push_back ({ module.effect->getId(), false });
            }
            break;
        }

        if (! next->setEffectInstalled (module.effect, false))
        {
            failure = invalidListText;
            break;
        }

        written.push_back (module.effect->getId());
    }

    // The modules written so far are listed even when the run ended early.
    task.setProgressValue (0.99);
    if (setStatus)
        setStatus ("Commit changes...");

    bool previousListBack = false;
    const auto listError = saveList (*next, outcome, previousListBack);
    if (listError.isNotEmpty())
    {
        // The module's failure comes first, then the list's. The written modules are not reported
        // as completed, because no saved list names them.
        outcome.message = joined (failure, listError);
        device.refreshMemoryUsage();
        return outcome;
    }

    // A run that changed nothing, such as one stopped before its first module, hands back no list.
    if (! written.empty() || ! outcome.installed.empty())
        outcome.list = next;

    for (auto id : written)
    {
        outcome.installed.push_back ({ id, true });
        outcome.completedUpdates.push_back (id);
    }

    // The message may already hold a flush warning from saveList, so the failure is put before it
    // instead of replacing it.
    outcome.message = joined (failure, outcome.message);
    device.refreshMemoryUsage();
    return outcome;
}
