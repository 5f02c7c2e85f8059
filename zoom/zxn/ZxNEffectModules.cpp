/*
 * Keeps the catalogue in step with the pedal's effect list and runs the work that adds, removes or
 * renews modules. A list read from the pedal goes through recovery of a cut-off write, adoption
 * into the catalogue and marking, in that order, before the state counts as known. An operation
 * claims operationRunning, packs what it needs into a ModuleJob and hands it to the
 * ProgressRunner. The job's run step works on the pedal and records an outcome; its completion
 * step gives that to commitModuleOutcome, which updates the catalogue and frees the flag.
 */
#include "zoom/zxn/ZxNEffectFactory.h"

#include "cmn/core/AppServices.h"
#include "cmn/core/BinResManager.h"
#include "zoom/shared/PlimResources.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/zxn/ZxNDevice.h"
#include "zoom/zxn/ZxNModuleInstaller.h"
#include "zoom/zxn/ZxNZdl.h"

#include <algorithm>

// The factory's effect-module side: which modules the pedal holds, and installing, updating and removing them.

namespace
{
constexpr int rhythmAndLooperGroup = 20;

juce::CriticalSection archiveLock;

// Hands out a reference to the one slot all factories share, so callers hold archiveLock while
// they read or assign it.
ZxNEffectFactory::ModuleArchiveSource& archiveSlot()
{
    static ZxNEffectFactory::ModuleArchiveSource source;
    return source;
}

std::unique_ptr<juce::ZipFile> openModuleArchive()
{
    // The source is copied under the lock but called after its release, so a slow source does not
    // hold up threads that want the slot.
    ZxNEffectFactory::ModuleArchiveSource source;
    {
        const juce::ScopedLock sl (archiveLock);
        source = archiveSlot();
    }

    // Only an unset source falls back to the embedded archive. A source that returns null is taken
    // at its word, and the reader then reports the file as not found.
    return source ? source() : cmn::BinResManager::getZipFile (PlimResources::zipZxnEffectModules);
}

/** A job of the module operations: it keeps the device and its factory alive until it has ended, whatever
    happens to the device meanwhile. */
struct ModuleJob
{
    enum class Kind
    {
        install,
        uninstall,
        update
    };

    Kind kind = Kind::install;
    std::shared_ptr<PlimDevice> device;
    std::shared_ptr<PlimEffectFactory> factory;
    // The list as it stood at launch, which the installer starts from.
    std::shared_ptr<ZxNZdl> heldList;
    // Install and uninstall use front(), so they need one entry here; an update may have none.
    std::vector<ZxNModuleInstaller::Module> modules;
    // Not owned: it has to stay alive until completed() has run.
    PlimDevice::IDeviceMemoryHandler* handler = nullptr;
    juce::Component::SafePointer<juce::Component> parent;
    // Filled by run() and read by completed(). The runner calls them one after the other, so no
    // lock guards it.
    ZxNModuleOutcome outcome;

    void run (ProgressTask& task)
    {
        auto* zxn = dynamic_cast<ZxNDevice*> (device.get());
        if (zxn == nullptr)
            return;

        ZxNModuleInstaller installer (*zxn, heldList);
        switch (kind)
        {
        case Kind::install:
            outcome = installer.install (modules.front());
            break;
        case Kind::uninstall:
            outcome = installer.uninstall (modules.front());
            break;
        case Kind::update:
            outcome =
                installer.update (modules, task, [&task] (const juce::String& text) { task.setStatusMessage (text); });
            break;
        }
    }

    // The commit comes first, so a handler that is told the end already sees the new flags and may
    // start the next operation at once.
    void completed()
    {
        if (auto* zxnFactory = dynamic_cast<ZxNEffectFactory*> (factory.get()))
            zxnFactory->commitModuleOutcome (outcome);

        // A handler hears of success too, with an empty message. Without a handler, and for
        // updates, only a non-empty message is shown.
        if (handler != nullptr && kind != Kind::update)
            handler->memoryOperationFinished (modules.front().effect->getId(), outcome.message);
        else if (outcome.message.isNotEmpty())
            if (auto* services = cmn::AppServices::get())
                services->showErrorMessage (outcome.message);

        // The pointer becomes null when the component is deleted meanwhile. The modal state ends
        // after a failed update as well.
        if (parent != nullptr)
            parent->exitModalState (1);
    }
};
} // namespace

void ZxNEffectFactory::setModuleArchiveSource (ModuleArchiveSource source)
{
    const juce::ScopedLock sl (archiveLock);
    archiveSlot() = std::move (source);
}

//==============================================================================
void ZxNEffectFactory::forgetModuleState()
{
    // The installed flags and the last list keep their old values, so they say nothing about the
    // pedal until a list has been taken over again.
    moduleStateKnown.store (false);
    newEffects.clear();
    updatedEffects.clear();
    for (const auto& [id, effect] : effects)
        effect->setUpdatePending (false);
}

// Starts both lists afresh, so marking again makes no duplicates. An effect lands on one of them
// at most: missing on the pedal means new, older there means updated.
void ZxNEffectFactory::markFromList (const ZxNZdl& list)
{
    newEffects.clear();
    updatedEffects.clear();

    for (const auto& [id, effect] : effects)
    {
        const auto* group = effect->getGroup();
        // An effect without a group is handled like group 0, as one that needs no module.
        const auto groupId = group != nullptr ? group->id : 0;
        effect->setUpdatePending (false);

        if (groupId == 0 || groupId == rhythmAndLooperGroup)
        {
            effect->setInstalled (true);
            continue;
        }

        const auto entry = list.findEntry (id);
        if (entry == nullptr)
        {
            effect->setInstalled (false);
            effect->setUpdatePending (true);
            newEffects.push_back (effect);
            continue;
        }

        // A listed entry can still carry installed 0; such an effect shows as not installed but
        // does not count as new.
        effect->setInstalled (entry->installed != 0);
        // Ranks stop at 9, so a favourite value of 12 becomes 9.
        effect->setRank (juce::jmin (9, (int)entry->favourite));

        if (effect->getFileVersion().compare (entry->version) > 0)
        {
            effect->setUpdatePending (true);
            updatedEffects.push_back (effect);
        }
    }
}

// Moves effects from familyEffects into the model's own table. It has to run before markFromList,
// which walks only that table.
void ZxNEffectFactory::adoptListedEffects (const ZxNZdl& list)
{
    if (! ownTableMissing)
        return;

    // The listed effects join the catalogue in the family's group and effect order; the groups come after
    // the empty effect's.
    for (const auto& familyGroup : familyGroups)
    {
        for (const auto& effect : familyGroup->effects.effects)
        {
            const auto id = effect->getId();
            const auto described = familyEffects.find (id);
            // The pointer comparison skips an effect whose id is described by another object in
            // familyEffects. An id adopted earlier is no longer found there, so a repeated call
            // adds nothing twice.
            if (described == familyEffects.end() || described->second != effect || list.findEntry (id) == nullptr)
                continue;

            auto group = findGroup (familyGroup->id);
            if (group == nullptr)
            {
                // A group is made only when its first listed effect turns up, so no empty groups
                // appear.
                group = std::make_shared<PlimGroupInfo>();
                group->id = familyGroup->id;
                group->name = familyGroup->name;
                groups.push_back (group);
            }

            group->effects.effects.push_back (effect);
            effects[id] = effect;
            familyEffects.erase (described);
        }
    }
}

// Returns an error only when writing the list back fails. The restored flag tells the caller that
// the contents of list were replaced.
juce::String ZxNEffectFactory::restoreInterruptedList (ZxNZdl& list, bool listReadable, bool& restored)
{
    restored = false;
    ZxNListJournal journal (*zxnDevice);
    if (! journal.exists())
        return {};

    ZxNZdl::Categories next, previous;
    if (! journal.read (next, previous))
    {
        // A journal that cannot be read gives nothing to restore from, so it is dropped and the
        // list stays as read.
        journal.clear();
        return {};
    }

    ZxNZdl written (zxnDevice);
    written.rebuildIndex (next);
    ZxNZdl before (zxnDevice);
    before.rebuildIndex (previous);

    const auto imageOf = [] (const ZxNZdl& l)
    {
        juce::MemoryBlock bytes;
        l.serialize (bytes);
        return bytes;
    };

    // With a file size of 5000 and a read length of 3000 the list is cut short and gets rewritten.
    // A whole list is rewritten only if it still equals the image from before the write, meaning
    // the new one never arrived.
    const auto whole = listReadable && list.getReadLength() >= list.getFileSize();
    if (whole && imageOf (list) != imageOf (before))
    {
        // The new list arrived, or the list was changed elsewhere since: nothing of ours to finish.
        journal.clear();
        return {};
    }

    written.markChanged();
    const auto error = written.save();
    // The journal stays in place after a failed save, so the next load can try again.
    if (error.isNotEmpty())
        return error;

    journal.clear();
    list.rebuildIndex (written.getCategories());
    restored = true;
    return {};
}

juce::String ZxNEffectFactory::loadDeviceEffectList()
{
    auto list = std::make_shared<ZxNZdl> (zxnDevice);
    const auto error = list->load();
    return takeDeviceEffectList (std::move (list), error);
}

juce::String ZxNEffectFactory::takeDeviceEffectList (std::shared_ptr<ZxNZdl> list, juce::String error)
{
    // A list missing after one of our writes was cut off is no error when it can be put back.
    const bool missing = error == "Unable to locate ZDL";
    // Other read errors skip the recovery and lead straight to the unknown state.
    if (error.isEmpty() || missing)
    {
        bool restored = false;
        const auto restoreError = restoreInterruptedList (*list, error.isEmpty(), restored);
        if (restoreError.isNotEmpty())
            error = restoreError;
        else if (restored)
            error.clear();
    }

    if (error.isNotEmpty())
    {
        forgetModuleState();
        return error;
    }

    // The order matters: the list is stored before the flag is raised, so a thread that sees the
    // state as known also finds the list, and adopted effects are in the table before marking.
    setEffectList (list);
    adoptListedEffects (*list);
    markFromList (*list);
    moduleStateKnown.store (true);
    return {};
}

//==============================================================================
bool ZxNEffectFactory::isEffectInstallable (int id) const
{
    // The refusal goes by id here but by group in markFromList, so a further effect without a
    // module has to satisfy both.
    if (id == 0 || id == rhythmEffectId || id == 0x1f000010 || id == 0x1f000020 || id == 0x1f000030 || id == 0x1f000040)
        return false;

    return isModuleStateKnown() && getEffectInfo (id) != nullptr;
}

// On failure data is left empty and fileName untouched; both are filled only on success.
juce::String ZxNEffectFactory::readEffectModuleFile (const std::shared_ptr<PlimEffectInfo>& effect,
                                                     juce::MemoryBlock& data, juce::String& fileName)
{
    data.reset();
    const auto name = effect != nullptr ? effect->getFileName() : juce::String();

    const auto archive = openModuleArchive();
    if (archive == nullptr || name.isEmpty())
        return "Unable to find the effect file: " + name;

    // The entry belongs to the archive and is valid only while that is open. Names must match
    // exactly, including case and any folder part.
    const juce::ZipFile::ZipEntry* found = nullptr;
    for (int i = 0; i < archive->getNumEntries() && found == nullptr; ++i)
        if (const auto* entry = archive->getEntry (i); entry != nullptr && entry->filename == name)
            found = entry;

    if (found == nullptr)
        return "Unable to find the effect file: " + name;

    // A module is a few hundred kilobytes at most; an entry that claims more is not one, and is never read
    // whole into memory.
    constexpr juce::int64 maxModuleBytes = 4 * 1024 * 1024;
    if (found->uncompressedSize > maxModuleBytes)
        return "Invalid the effect file: " + name;

    std::unique_ptr<juce::InputStream> stream (archive->createStreamForEntry (*found));
    if (stream == nullptr)
        return "Unable to load the effect file: " + name;

    // The size in the archive is only a claim, so one byte beyond the limit is requested: an entry
    // that unpacks to more yields 4194305 bytes and is refused below.
    stream->readIntoMemoryBlock (data, (ssize_t)maxModuleBytes + 1);
    if (data.isEmpty() || (juce::int64)data.getSize() > maxModuleBytes)
    {
        data.reset();
        return "Invalid the effect file: " + name;
    }

    fileName = name;
    return {};
}

void ZxNEffectFactory::refreshMemoryUsage() { zxnDevice->refreshMemoryUsage(); }

bool ZxNEffectFactory::launchSingle (int id, bool install, PlimDevice::IDeviceMemoryHandler* handler)
{
    const auto& effect = getEffectInfo (id);
    if (! isEffectInstallable (id) || effect == nullptr)
        return false;

    auto device = std::dynamic_pointer_cast<PlimDevice> (zxnDevice->weak_from_this().lock());
    // The exchange is tested last, so the flag is taken only once a device is held, and of two
    // callers just one sees false. No return may follow before the launch, since
    // commitModuleOutcome is what clears the flag.
    if (device == nullptr || operationRunning.exchange (true))
        return false;

    auto job = std::make_shared<ModuleJob>();
    job->kind = install ? ModuleJob::Kind::install : ModuleJob::Kind::uninstall;
    job->device = device;
    job->factory = device->getEffectFactory();
    job->heldList = getEffectList();
    // The installed state is taken here, on the calling thread, for the worker to use.
    job->modules.push_back ({ effect, effect->isInstalled() });
    job->handler = handler;

    ProgressRunner::Job work;
    // An effect named Chorus gives "Loading the Chorus ...".
    work.title = juce::String (install ? "Loading the _ENAME_" : "Unloading the _ENAME_")
                     .replace ("_ENAME_", effect->getName()) +
                 " ...";
    work.canCancel = false;
    work.cancelTimeOutMs = 10000;
    // Both callbacks share ownership of the job, which keeps it alive until the runner has let go
    // of them.
    work.run = [job] (ProgressTask& task) { job->run (task); };
    work.completion = [job] (bool) { job->completed(); };
    ProgressRunner::get()->launch (std::move (work));
    return true;
}

bool ZxNEffectFactory::installEffect (int id, PlimDevice::IDeviceMemoryHandler* handler)
{
    return launchSingle (id, true, handler);
}

bool ZxNEffectFactory::uninstallEffect (int id, PlimDevice::IDeviceMemoryHandler* handler)
{
    return launchSingle (id, false, handler);
}

void ZxNEffectFactory::loadEffectsToDeviceMemory (const std::vector<std::shared_ptr<PlimEffectInfo>>& effectsToLoad,
                                                  juce::Component* parent)
{
    if (effectsToLoad.empty() || ! isModuleStateKnown())
        return;

    auto device = std::dynamic_pointer_cast<PlimDevice> (zxnDevice->weak_from_this().lock());
    if (device == nullptr || operationRunning.exchange (true))
        return;

    auto job = std::make_shared<ModuleJob>();
    job->kind = ModuleJob::Kind::update;
    job->device = device;
    job->factory = device->getEffectFactory();
    job->heldList = getEffectList();
    job->parent = parent;
    // Effects that need no module or are not in the catalogue are left out. If none remain the job
    // still runs, so that its completion frees the flag and closes the parent.
    for (const auto& effect : effectsToLoad)
        if (effect != nullptr && isEffectInstallable (effect->getId()))
            job->modules.push_back ({ effect, effect->isInstalled() });

    ProgressRunner::Job work;
    work.title = "Update effects";
    work.canCancel = false;
    // A quit asks the run to stop; it stops after the module it is writing, which may take a while.
    work.cancelTimeOutMs = 10000;
    work.run = [job] (ProgressTask& task) { job->run (task); };
    work.completion = [job] (bool) { job->completed(); };
    ProgressRunner::get()->launch (std::move (work));
}

void ZxNEffectFactory::commitModuleOutcome (const ZxNModuleOutcome& outcome)
{
    operationRunning.store (false);

    // Without a list in the outcome the current one stays in force.
    if (outcome.list != nullptr)
        setEffectList (outcome.list);

    for (const auto& [id, installed] : outcome.installed)
        if (const auto& effect = getEffectInfo (id))
            effect->setInstalled (installed);

    for (auto id : outcome.completedUpdates)
    {
        const auto& effect = getEffectInfo (id);
        if (effect == nullptr)
            continue;

        effect->setUpdatePending (false);
        const auto isIt = [id] (const std::shared_ptr<PlimEffectInfo>& e) { return e != nullptr && e->getId() == id; };
        // The id is taken off both lists, as an update may have been for a new or an older module.
        newEffects.erase (std::remove_if (newEffects.begin(), newEffects.end(), isIt), newEffects.end());
        updatedEffects.erase (std::remove_if (updatedEffects.begin(), updatedEffects.end(), isIt),
                              updatedEffects.end());
    }

    // Listeners are called later on the message thread, when all changes above are complete; they
    // are told after a failed operation too.
    zxnDevice->sendChangeMessage();
}
