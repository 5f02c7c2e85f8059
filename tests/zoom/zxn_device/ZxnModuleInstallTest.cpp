/*
 * Runs module installs, updates and removals against an emulated pedal and compares three things
 * afterwards: the files on the pedal, the effect list on the pedal and what the program shows.
 * Each operation runs as a job on a worker, and its outcome is taken over on the message thread,
 * so tests start a job and then call waitForJob before they look at results. Later tests make the
 * pedal fail or fall silent at a chosen step and check that the list never names a module that is
 * missing. Memory figures in the expected texts follow from the module lengths chosen in SetUp.
 */
#include "ZxnModuleFixture.h"

#include "zoom/zxn/ZxNModels.h"
#include "zoom/zxn/ZxNModuleInstaller.h"

#include "cmn/core/UncuttableStep.h"

using namespace zxn_device_test;

namespace
{
const std::string listName = ZxnFileStore::effectListName;

// Matches by id and not by pointer, so it also holds for effect objects that come from another
// factory.
bool listed (const std::vector<std::shared_ptr<PlimEffectInfo>>& list, int id)
{
    return std::any_of (list.begin(), list.end(), [id] (const auto& e) { return e->getId() == id; });
}

// Copies the block into the type the emulator's files use, so both sides can be compared with ==.
// An empty block gives empty Bytes.
Bytes bytesOfBlock (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const juce::uint8*> (block.getData());
    return Bytes (p, p + block.getSize());
}

/** Records what a memory handler is told. */
struct RecordingHandler : PlimDevice::IDeviceMemoryHandler
{
    // An empty error text means success; the effect id tells which operation has ended.
    void memoryOperationFinished (int effectId, const juce::String& error) override
    {
        calls.push_back ({ effectId, error });
    }

    // Kept in order of arrival, so a test can check the number of calls as well as their content.
    std::vector<std::pair<int, juce::String>> calls;
};

/** A G3n whose effect list lacks two module effects (new) and holds one at an older version (updated), with
    a synthetic archive of the three modules. */
class ZxnModules : public ZxnModuleFixture
{
protected:
    // The order matters: the factory exists only once the pedal is connected, and the pedal's
    // files must be changed before the program reads the list again. The logs are cleared last, so
    // that a test sees only the traffic it causes itself.
    void SetUp() override
    {
        ZxnModuleFixture::SetUp();
        connectWithInfo ("zg3n");
        // The effects come in id order, so updated has the lowest id of the three.
        const auto all = moduleEffects();
        ASSERT_GE (all.size(), 3u);
        updated = all[0];
        fresh = all[1];
        third = all[2];

        // These two lose both their list entry and their module file. The updated one keeps its
        // file and changes only its listed version, so it still counts as installed.
        removeFromPedal (fresh->getId());
        removeFromPedal (third->getId());
        editPedalEntry (updated->getId(), [] (auto& e) { e.version = "0.90"; });
        // The edits above went straight into the pedal's file. Without this reload the program
        // would still hold the list from the connection and offer nothing.
        ASSERT_EQ (factory()->loadDeviceEffectList(), "");
        ASSERT_TRUE (listed (factory()->getNewEffects(), fresh->getId()));
        ASSERT_TRUE (listed (factory()->getUpdatedEffects(), updated->getId()));

        // The memory tests count on these lengths: 8502 for the list plus 1300 gives the 9802 in
        // their expected text.
        modules.add (fresh->getFileName(), 1300);
        modules.add (updated->getFileName(), 900);
        modules.add (third->getFileName(), 600);
        // Takes a copy of the archive, so a module added after this call would not be found.
        modules.install();

        // Taken after the edits above, this is the state a failed run is expected to leave or
        // bring back.
        oldList = files().getFile (listName);
        pedal->getTraffic().clear();
        files().clearLog();
    }

    /** The program's list as the pedal would hold it. */
    Bytes heldListImage()
    {
        // Serialises the list the program holds in memory, so that it can be compared byte by byte
        // with the file on the pedal.
        juce::MemoryBlock block;
        factory()->getEffectList()->serialize (block);
        return bytesOfBlock (block);
    }

    /** The user's device goes; the pedal comes back and a new device opens it, reading its list. */
    void reconnect()
    {
        // The members fresh, updated and third are not fetched again here: they still belong to
        // the factory of the earlier device. After this call use their ids and file names, and ask
        // factory() for the present state.
        settle();
        device->close();
        pedal->setMuteFrom (0);
        if (! pedal->isPluggedIn())
            pedal->plugIn();
        // Reset before the new device opens; otherwise a write of the same file during its
        // recovery could silence the pedal once more.
        files().setSilentAtWriteOf ({}, 0);

        // A new object starts without the old one's memory of the failure, so whatever it knows
        // must come from the pedal or from what was stored. Ports and clock have to be set before
        // open uses them.
        device = createZxNModel (manager.get(), ZxnModel::byId ("zg3n").subType, "Test Pedal");
        device->setPortSystem (ports);
        device->setClock (clock);
        manager->makeCurrent (device);
        ASSERT_EQ (device->open (outputIndex(), inputIndex(), true), "");
        ASSERT_EQ (device->queryDeviceInfo(), "");
        pedal->getTraffic().clear();
        ASSERT_NE (factory(), nullptr);
    }

    /** Pulls the pedal out once it has fallen silent, so that the waiting request gives up. */
    void unplugWhenSilent()
    {
        // Silence has to come first. If the clock moved before the hanging request was sent, that
        // request would count its timeout from the later time and go on waiting.
        ASSERT_TRUE (kz::test::waitUntil ([this] { return files().hasFallenSilent(); }, 20000));
        pedal->unplug();
        clock->advance (ZxNDevice::requestTimeoutMs + 100);
    }

    // The three roles: updated is on the pedal at version 0.90, fresh and third are not on it at
    // all.
    std::shared_ptr<PlimEffectInfo> updated, fresh, third;
    Bytes oldList;
};

TEST_F (ZxnModules, InstallWritesTheModuleThenTheListOnce)
{
    // The empty effect, the rhythm and the loopers have no module: refused without a window.
    for (int id : { 0, 0x1e000010, 0x1f000010, 0x1f000040 })
        EXPECT_FALSE (device->installEffect (id, nullptr)) << id;
    // These refusals happen in the call itself, which returns false and starts no job. The refusal
    // at the end of this test is of the other kind: the call returns true and the job reports the
    // error.
    EXPECT_TRUE (runner->runs.empty());

    // Lives on the stack, so the job must be waited for before the test ends.
    RecordingHandler handler;
    ASSERT_TRUE (device->isEffectInstallable (fresh->getId()));
    ASSERT_TRUE (device->installEffect (fresh->getId(), &handler));
    // The first job is completed on the message thread, which this test keeps busy until
    // waitForJob, so the factory is still occupied here however fast the worker is.
    EXPECT_FALSE (factory()->installEffect (third->getId(), nullptr)) << "one operation at a time";
    ASSERT_TRUE (waitForJob());

    ASSERT_EQ (handler.calls.size(), 1u);
    EXPECT_EQ (handler.calls[0], std::make_pair (fresh->getId(), juce::String()));
    EXPECT_TRUE (shownTexts().isEmpty()) << "the handler is told, no box";

    EXPECT_EQ (files().getFile (fresh->getFileName().toStdString()),
               bytesOfBlock (modules.bytesOf (fresh->getFileName())));
    // The module goes first, so that the list never names a file that has not arrived yet.
    EXPECT_EQ (filesOpenedForWriting(), (std::vector<std::string>{ fresh->getFileName().toStdString(), listName }));
    ASSERT_TRUE (pedalEntry (fresh->getId()).has_value());
    EXPECT_EQ (pedalEntry (fresh->getId())->installed, 1);

    EXPECT_TRUE (fresh->isInstalled());
    EXPECT_FALSE (fresh->isUpdatePending());
    EXPECT_FALSE (listed (factory()->getNewEffects(), fresh->getId()));
    EXPECT_EQ (heldListImage(), files().getFile (listName));
    EXPECT_EQ (pedalInconsistencies(), "");
    EXPECT_EQ (programDisagreements(), "");
    // One pair encloses the whole run, the module and the list together, and not one pair per
    // file.
    EXPECT_EQ (protocol->getBrackets(), (std::vector<int>{ 0x56, 0x57 }));

    // Installing it again is refused with its text.
    ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
    // The runner keeps its earlier runs, so the second job has to be asked for by number.
    ASSERT_TRUE (waitForJob (2));
    // With no handler given, the error goes to a message box instead.
    EXPECT_EQ (shownTexts(), juce::StringArray ("The effect " + fresh->getName() + " already installed"));
}

// Three modules share one list write. The modules are written in the order they were passed in,
// not in id order: updated has the lowest id but comes second.
TEST_F (ZxnModules, AnUpdateOfThreeWritesTheListOnceLastAndClearsWhatItOffered)
{
    factory()->loadEffectsToDeviceMemory ({ fresh, updated, third }, nullptr);
    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (shownTexts().isEmpty());

    EXPECT_EQ (filesOpenedForWriting(),
               (std::vector<std::string>{ fresh->getFileName().toStdString(), updated->getFileName().toStdString(),
                                          third->getFileName().toStdString(), listName }));
    for (const auto& e : { fresh, updated, third })
    {
        EXPECT_EQ (files().getFile (e->getFileName().toStdString()), bytesOfBlock (modules.bytesOf (e->getFileName())));
        ASSERT_TRUE (pedalEntry (e->getId()).has_value());
        EXPECT_EQ (pedalEntry (e->getId())->installed, 1);
        // The listed version moves from the 0.90 set in SetUp to that of the module written, which
        // is what ends the offer.
        EXPECT_EQ (juce::String (pedalEntry (e->getId())->version), e->getFileVersion());
        EXPECT_TRUE (e->isInstalled());
        EXPECT_FALSE (e->isUpdatePending()) << "no longer offered";
    }
    EXPECT_TRUE (factory()->getNewEffects().empty());
    EXPECT_TRUE (factory()->getUpdatedEffects().empty());
    EXPECT_EQ (heldListImage(), files().getFile (listName));
    EXPECT_EQ (pedalInconsistencies(), "");

    auto& run = *runner->last();
    EXPECT_EQ (run.job.title, "Update effects");
    EXPECT_FALSE (run.job.canCancel);
    EXPECT_GE (run.job.cancelTimeOutMs, 5000) << "a quit waits for the module being written";
    // Progress is a floating point sum, so the test asks for nearly 1 and not for exactly 1.
    EXPECT_GE (run.progress.load(), 0.98);
    juce::StringArray statuses;
    for (const auto& e : { fresh, updated, third })
        statuses.add ("Update : '" + e->getName() + "' ...");
    statuses.add ("Commit changes...");
    // One status per module and a last one for the list, four in all.
    EXPECT_EQ (run.getStatuses(), statuses);
}

TEST_F (ZxnModules, AnUpdateStartedFromAModalPanelEndsItsModalState)
{
    // The panel is a local object handed over by pointer, so it has to outlive the job; waitForJob
    // sees to that.
    juce::Component panel;
    panel.enterModalState (false);
    ASSERT_TRUE (panel.isCurrentlyModal());

    factory()->loadEffectsToDeviceMemory ({ fresh }, &panel);
    ASSERT_TRUE (waitForJob());
    EXPECT_FALSE (panel.isCurrentlyModal());
    EXPECT_TRUE (fresh->isInstalled());
}

// An effect can only be entered under its group's category. With the category gone there is no
// place for it, and that must be found before a module is sent.
TEST_F (ZxnModules, AnEffectWhoseGroupThePedalDoesNotListIsRefusedBeforeWriting)
{
    // The pedal's list without the category of the effect's group.
    auto list = pedalList();
    const auto groupId = fresh->getGroup()->id;
    list.erase (std::remove_if (list.begin(), list.end(), [groupId] (const auto& c) { return c.id == groupId; }),
                list.end());
    files().putFile (listName, ZxnFileStore::writeList (list));
    // The program must hold the shortened list too, or it would still see the category.
    ASSERT_EQ (factory()->loadDeviceEffectList(), "");
    // oldList from SetUp still has the category, so this test needs a reference of its own.
    const auto listBefore = files().getFile (listName);
    pedal->getTraffic().clear();

    ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (shownTexts(), juce::StringArray ("Invalid ZDL file"));
    EXPECT_TRUE (filesOpenedForWriting().empty());
    EXPECT_EQ (files().getFile (listName), listBefore);
    EXPECT_FALSE (fresh->isInstalled());
}

// Separates the end of the work from the takeover of its result: the worker may change the pedal,
// but the flags and the list the program shows change only on the message thread.
TEST_F (ZxnModules, WhatTheWorkerFoundIsTakenOverOnTheMessageThreadOnly)
{
    const auto listBefore = factory()->getEffectList();
    ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
    EXPECT_EQ (runner->last()->job.title, "Loading the " + fresh->getName() + " ...");

    // The worker ends; until the message thread runs its completion nothing the program shows has changed.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // Plain sleeping keeps the message thread from running the completion. Using waitForJob here
    // would let it run and hide the state in between.
    while (! runner->last()->finished.load() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (2);
    ASSERT_TRUE (runner->last()->finished.load());
    ASSERT_EQ (pedalEntry (fresh->getId())->installed, 1) << "the pedal has it";
    EXPECT_FALSE (fresh->isInstalled());
    EXPECT_TRUE (fresh->isUpdatePending());
    EXPECT_EQ (factory()->getEffectList(), listBefore);

    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (fresh->isInstalled());
    // The program gets a new list object in place of the old one, so a holder of the earlier list
    // does not see it change.
    EXPECT_NE (factory()->getEffectList(), listBefore);
}

// Checks that the job itself keeps the device alive, since neither the manager nor the test does
// so any longer.
TEST_F (ZxnModules, ADeviceLetGoWhileItsModulesAreWrittenLivesUntilTheWorkHasEnded)
{
    const std::weak_ptr<ZxNDevice> watched = device;
    factory()->loadEffectsToDeviceMemory ({ fresh, updated, third }, nullptr);
    manager->forget();
    // From here on device is null, so helpers that go through factory(), such as
    // programDisagreements, must not be called. The checks below use the pedal's files and the
    // weak pointer.
    device.reset();
    ASSERT_FALSE (watched.expired()) << "the work holds it";

    ASSERT_TRUE (waitForJob());
    // Gives the completed job a moment to release its reference before the weak pointer is asked.
    kz::test::pump (20);
    EXPECT_TRUE (files().hasFile (third->getFileName().toStdString()));
    EXPECT_EQ (pedalInconsistencies(), "");
    EXPECT_TRUE (shownTexts().isEmpty());
    EXPECT_TRUE (watched.expired()) << "and lets it go when done";
}

TEST_F (ZxnModules, TheListRewriteIsOneStepThatAForcedEndOfTheProgramWaitsForAndTheModuleWriteIsNot)
{
    // The pedal falls silent in the middle of a write; what the program holds then is what a forced end
    // of the program would find.
    for (const bool inList : { false, true })
    {
        SCOPED_TRACE (inList ? "list" : "module");
        // Each round needs a device that answers, as the round before ended with the pedal pulled
        // out.
        reconnect();
        files().setSilentAtWriteOf (inList ? listName : fresh->getFileName().toStdString(), 1);
        // Remembered because the runs of both rounds pile up in the same runner, and the wait
        // below needs the number of the new one.
        const auto jobsBefore = runner->runs.size();
        ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));

        ASSERT_TRUE (kz::test::waitUntil ([this] { return files().hasFallenSilent(); }, 20000));
        // Asked while the worker hangs in its unanswered request, which is why unplugWhenSilent is
        // not used here: it would unplug before this check could be made.
        EXPECT_EQ (cmn::UncuttableStep::isAnyUnderWay(), inList);

        pedal->unplug();
        clock->advance (ZxNDevice::requestTimeoutMs + 100);
        ASSERT_TRUE (waitForJob (jobsBefore + 1));
        // A step that ends in an error must be closed as well, or the program would wait for it
        // without end.
        EXPECT_FALSE (cmn::UncuttableStep::isAnyUnderWay());
    }
}

// The reverse of an install: the list is written before the file goes. A stop between the two
// leaves a file too many, not a listed module that is missing.
TEST_F (ZxnModules, RemovingTakesTheEffectOffTheListThenDeletesItsModule)
{
    const auto name = updated->getFileName().toStdString();
    ASSERT_TRUE (files().hasFile (name));
    ASSERT_TRUE (device->uninstallEffect (updated->getId(), nullptr));
    ASSERT_TRUE (waitForJob());
    EXPECT_TRUE (shownTexts().isEmpty());

    EXPECT_FALSE (files().hasFile (name));
    // The entry stays on the list and only its installed flag is cleared.
    EXPECT_EQ (pedalEntry (updated->getId())->installed, 0);
    EXPECT_FALSE (updated->isInstalled());
    // Deleting a file does not open it for writing, so only the list shows up here.
    EXPECT_EQ (filesOpenedForWriting(), (std::vector<std::string>{ listName }));
    EXPECT_EQ (heldListImage(), files().getFile (listName));

    // Removing it again is refused with its text.
    ASSERT_TRUE (factory()->uninstallEffect (updated->getId(), nullptr));
    ASSERT_TRUE (waitForJob (2));
    EXPECT_EQ (shownTexts(), juce::StringArray ("The effect " + updated->getName() + " not installed"));
}

TEST_F (ZxnModules, TheMemoryTestReadsTheFigureAfreshAndRefusesBeforeWriting)
{
    // Exactly the list and the module: not below the free memory, so refused.
    files().setMemoryAvailable (8502 + 1300);
    // The need is 8502 + 1300 = 9802 with 9802 available. The need must be smaller than the free
    // memory, so equal is refused, and 9803 below is enough.
    ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
    ASSERT_TRUE (waitForJob());
    EXPECT_EQ (shownTexts(),
               juce::StringArray ("There is not enough device memory available to load the '" + fresh->getName() +
                                  "' effect. Require: 9802, available: 9802. You can uninstall not used effects: "
                                  "Effect->Properties->Uninstall."));
    EXPECT_TRUE (filesOpenedForWriting().empty());
    EXPECT_EQ (files().getRequestCount (0x24), 0);
    EXPECT_FALSE (fresh->isInstalled());

    // One byte more fits.
    files().setMemoryAvailable (8502 + 1301);
    // Nothing was reloaded or reconnected in between, so this passes only if the job asks the
    // pedal for its free memory each time.
    ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
    ASSERT_TRUE (waitForJob (2));
    EXPECT_TRUE (fresh->isInstalled());
}

TEST_F (ZxnModules, AnUpdateIsMeasuredWholeBeforeAnythingIsWritten)
{
    // Each module fits alone, the three together do not.
    files().setMemoryAvailable (8502 + 1300 + 900 + 300);
    // Available are 11002. The need grows from 9802 with the first module to 10702 with the second
    // and 11302 with the third, which is why the text names the third.
    factory()->loadEffectsToDeviceMemory ({ fresh, updated, third }, nullptr);
    ASSERT_TRUE (waitForJob());

    EXPECT_EQ (shownTexts(),
               juce::StringArray ("Not enough memory available to load the " + third->getName() + " effect"));
    EXPECT_TRUE (filesOpenedForWriting().empty());
    // The first two modules would have fitted, yet neither they nor the list are touched.
    EXPECT_EQ (files().getFile (listName), oldList);
    EXPECT_TRUE (updated->isInstalled()) << "a module still on the pedal stays installed";
    EXPECT_TRUE (updated->isUpdatePending());
}

// A stop request does not cut a module in half and does not skip the list: what has been written
// is still entered, so pedal and program agree afterwards.
TEST_F (ZxnModules, AnUpdateAskedToStopEndsAfterTheModuleItIsWritingAndListsWhatWasWritten)
{
    // A slow pedal: the stop request comes while the first module is on its way; the run stops before the
    // second.
    pedal->setLatency (15);
    std::atomic<bool> asked{ false };
    std::thread stopper (
        [&]
        {
            // Looks in the pedal's traffic for a 60 23 message, the sign that a file's data is on
            // its way. The length is tested first, so that short messages are not read past their
            // end.
            const auto writing = [&]
            {
                for (auto& m : pedal->getTraffic().getMessages (TrafficLog::Direction::toPedal))
                    if (m.getRawDataSize() > 6 && m.getRawData()[4] == 0x60 && m.getRawData()[5] == 0x23)
                        return true;
                return false;
            };
            // Bounded at 5000 rounds of 2 ms, about 10 s. The stop is then asked for in any case,
            // so that join cannot hang.
            for (int i = 0; i < 5000 && ! writing(); ++i)
                juce::Thread::sleep (2);
            runner->cancel();
            asked.store (true);
        });
    factory()->loadEffectsToDeviceMemory ({ fresh, updated, third }, nullptr);
    ASSERT_TRUE (waitForJob());
    stopper.join();
    ASSERT_TRUE (asked.load());

    EXPECT_EQ (files().getFile (fresh->getFileName().toStdString()),
               bytesOfBlock (modules.bytesOf (fresh->getFileName())));
    // The run never got as far as the last module, so the pedal must not have it.
    EXPECT_FALSE (files().hasFile (third->getFileName().toStdString()));
    EXPECT_EQ (pedalEntry (fresh->getId())->installed, 1);
    EXPECT_TRUE (fresh->isInstalled());
    EXPECT_FALSE (fresh->isUpdatePending());
    EXPECT_TRUE (third->isUpdatePending()) << "still offered";
    EXPECT_EQ (pedalInconsistencies(), "");
    EXPECT_EQ (heldListImage(), files().getFile (listName));
}

//==============================================================================
enum class Operation
{
    // nameOf uses these values as indices into its op texts, so both have to keep the same order.
    install,
    update,
    remove
};

enum class Fault
{
    // The order here must match the fault texts in nameOf as well.
    moduleWrite,
    listSave,
    moduleDelete,
    flush,
    unplugInModule,
    unplugInList
};

// One step to break in one kind of operation. Not every pair makes sense; faultCases lists those
// that do.
struct FaultCase
{
    Operation operation;
    Fault fault;
};

// Joins two texts into a test name: an update with listSave gives "UpdateOfThreeListSaveFails".
// Each pair has to give a different name, made of letters and digits only.
std::string nameOf (const FaultCase& c)
{
    const char* op[] = { "Install", "UpdateOfThree", "Removal" };
    const char* fault[] = { "ModuleWriteFails", "ListSaveFails",     "DeleteFails",
                            "FlushFails",       "UnpluggedInModule", "UnpluggedInList" };
    return std::string (op[(int)c.operation]) + fault[(int)c.fault];
}

class ZxnModuleFaults : public ZxnModules, public ::testing::WithParamInterface<FaultCase>
{
protected:
    /** The module the fault hits: the first of an install, the second of an update (the one that replaces an
        older module), the one removed. */
    std::shared_ptr<PlimEffectInfo> target()
    {
        switch (GetParam().operation)
        {
        case Operation::install:
            return fresh;
        case Operation::update:
        case Operation::remove:
            return updated;
        }
        // Reached only by a value outside the enumeration; the cases above return for each named
        // one.
        return nullptr;
    }

    // Only arms the emulator. The fault strikes later, when the job reaches the file or the step
    // it is tied to.
    void inject()
    {
        const auto name = target()->getFileName().toStdString();
        switch (GetParam().fault)
        {
        case Fault::moduleWrite:
            // The status -4 is what the test below expects to read as "Disk: out of space"; the
            // list fault uses the same one.
            files().setFailWriteOf (name, -4, 2);
            break;
        case Fault::listSave:
            files().setFailWriteOf (listName, -4, 3);
            break;
        case Fault::moduleDelete:
            files().setFailDeleteOf (name, -5);
            break;
        case Fault::flush:
            // Not tied to a file name, unlike the other faults.
            files().setFlushStatus (-3);
            break;
        case Fault::unplugInModule:
            files().setSilentAtWriteOf (name, 1);
            break;
        case Fault::unplugInList:
            files().setSilentAtWriteOf (listName, 3);
            break;
        }
    }

    // Only starts the job and does not wait, because the unplug faults need the test to act while
    // the job is running.
    void start()
    {
        switch (GetParam().operation)
        {
        case Operation::install:
            ASSERT_TRUE (factory()->installEffect (fresh->getId(), nullptr));
            break;
        case Operation::update:
            factory()->loadEffectsToDeviceMemory ({ fresh, updated, third }, nullptr);
            break;
        case Operation::remove:
            ASSERT_TRUE (factory()->uninstallEffect (updated->getId(), nullptr));
            break;
        }
    }

    // These faults give no error status. The pedal just stops answering, so the job ends only
    // after unplugWhenSilent has moved the clock.
    bool unplugs() const
    {
        return GetParam().fault == Fault::unplugInModule || GetParam().fault == Fault::unplugInList;
    }
};

TEST_P (ZxnModuleFaults, ThePedalsListAndFilesStayConsistentAndTheUserIsTold)
{
    // The fault must be in place before the start, since the worker may reach the step at once.
    inject();
    start();
    if (unplugs())
        unplugWhenSilent();
    ASSERT_TRUE (waitForJob());

    const auto texts = shownTexts();
    ASSERT_EQ (texts.size(), 1) << "the user sees the error";
    const auto text = texts[0];
    const auto opened = filesOpenedForWriting();
    // A failed save allows two openings, the failed write and the one that puts the old list back.
    // When the pedal is pulled out during the save, the second cannot happen.
    EXPECT_LE (std::count (opened.begin(), opened.end(), listName), GetParam().fault == Fault::listSave ? 2 : 1)
        << "the list is written once (and put back once after a failed write)";
    if (! opened.empty() && std::find (opened.begin(), opened.end(), listName) != opened.end())
    {
        // Compares the place of the list with the number of modules. For two modules and then the
        // list, the place is 2 + 1 = 3 and the count 2 + 1 = 3. With a module after the list, as
        // in module, list, module, it would be 2 against 3.
        EXPECT_EQ (std::find (opened.begin(), opened.end(), listName) - opened.begin() + 1,
                   std::count_if (opened.begin(), opened.end(), [] (auto& n) { return n != listName; }) + 1)
            << "no module is written after the list";
    }

    if (unplugs())
    {
        // An update needs its list even when it is cut off in a module, because an earlier module
        // has already been written. An install cut off in its only module has nothing to list, so
        // its text is not checked.
        if (GetParam().fault == Fault::unplugInList || GetParam().operation == Operation::update)
        {
            EXPECT_TRUE (text.contains (ZxNModuleInstaller::listInterruptedText)) << text;
        }

        // The new device has to bring the list back in order by itself; the checks after this look
        // at the result of that recovery.
        reconnect();
        EXPECT_TRUE (factory()->isModuleStateKnown());
        EXPECT_TRUE (shownTexts().size() == 1) << "the list came back without a new error";
        // The full length shows that no half-written list is left behind.
        EXPECT_EQ (files().getFile (listName).size(), 8502u);
        EXPECT_EQ (pedalInconsistencies(), "");
        EXPECT_EQ (programDisagreements(), "");
        // The journal has to be gone once the list is whole, or the next connection would find it
        // again.
        EXPECT_FALSE (ZxNListJournal (*device).exists());
        // The checks below ask fresh, updated and third, which belong to the device from before
        // the reconnect.
        return;
    }

    // From here on the pedal stayed connected, so the program must have tidied up within the job
    // itself.
    EXPECT_EQ (pedalInconsistencies(), "");
    EXPECT_EQ (programDisagreements(), "");
    EXPECT_EQ (heldListImage(), files().getFile (listName)) << "the program holds the pedal's list";

    const auto& op = GetParam().operation;
    switch (GetParam().fault)
    {
    case Fault::moduleWrite:
        EXPECT_EQ (text, "Device File System: Disk: out of space");
        // The other branch means an update, as faultCases has no removal with this fault.
        if (op == Operation::install)
        {
            // The only module failed, so there was nothing to enter and the list is as before.
            EXPECT_EQ (files().getFile (listName), oldList);
            EXPECT_FALSE (fresh->isInstalled());
            EXPECT_TRUE (fresh->isUpdatePending());
        }
        else
        {
            // The first module of the run is written and listed; the second keeps its old module.
            EXPECT_EQ (pedalEntry (fresh->getId())->installed, 1);
            EXPECT_FALSE (fresh->isUpdatePending());
            EXPECT_TRUE (updated->isInstalled());
            EXPECT_TRUE (updated->isUpdatePending());
            EXPECT_TRUE (third->isUpdatePending());
        }
        break;

    case Fault::listSave:
        // Only the beginning is compared, as more text may follow the pedal's error.
        EXPECT_TRUE (text.startsWith ("Device File System: Disk: out of space")) << text;
        EXPECT_EQ (files().getFile (listName), oldList) << "the old list is back";
        if (op == Operation::install)
        {
            // With the old list back nothing refers to the new module, so leaving it would only
            // use up the pedal's memory.
            EXPECT_FALSE (files().hasFile (fresh->getFileName().toStdString())) << "the module is taken off again";
        }
        if (op == Operation::remove)
        {
            // The file is deleted only after the list is saved, so after a failed save the effect
            // is still there and still shown as installed.
            EXPECT_TRUE (updated->isInstalled());
        }
        break;

    case Fault::moduleDelete:
        if (op == Operation::remove)
        {
            // The list was saved before the delete failed, so the effect counts as removed
            // although its file is still on the pedal.
            EXPECT_TRUE (text.contains ("could not be deleted")) << text;
            EXPECT_FALSE (updated->isInstalled());
            EXPECT_EQ (pedalEntry (updated->getId())->installed, 0);
        }
        break;

    case Fault::flush:
        // The list itself was written by then, and the checks above the switch have already shown
        // that program and pedal agree on it.
        EXPECT_TRUE (text.startsWith ("The pedal did not take up its changed file list")) << text;
        break;

    // The two unplug faults, which have returned above.
    default:
        break;
    }
}

// Fourteen pairs. Installs and updates leave out moduleDelete, and a removal leaves out both
// module write faults because it writes no module. A new pair also needs its expectations in the
// switch above.
std::vector<FaultCase> faultCases()
{
    return { { Operation::install, Fault::moduleWrite },   { Operation::install, Fault::listSave },
             { Operation::install, Fault::flush },         { Operation::install, Fault::unplugInModule },
             { Operation::install, Fault::unplugInList },  { Operation::update, Fault::moduleWrite },
             { Operation::update, Fault::listSave },       { Operation::update, Fault::flush },
             { Operation::update, Fault::unplugInModule }, { Operation::update, Fault::unplugInList },
             { Operation::remove, Fault::listSave },       { Operation::remove, Fault::moduleDelete },
             { Operation::remove, Fault::flush },          { Operation::remove, Fault::unplugInList } };
}

// Names each case through nameOf, so a failure shows the operation and the broken step instead of
// a bare index.
INSTANTIATE_TEST_SUITE_P (EveryStep, ZxnModuleFaults, ::testing::ValuesIn (faultCases()),
                          [] (const auto& info) { return nameOf (info.param); });
} // namespace
