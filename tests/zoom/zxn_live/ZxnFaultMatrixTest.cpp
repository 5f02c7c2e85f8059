/*
 * Runs four device operations against an emulated pedal while one of six faults strikes, and
 * checks what is left in the pedal, what the user was told and whether the device can be opened
 * again. Each case first records the pedal's cells as the old state and works out the wanted new
 * state, then injects the fault, runs the operation and collects its error text. The faults are
 * lifted before the cells are read back and compared. The fault has to be armed after any
 * preparatory load, so that it hits only the operation under test.
 */
#include "ZxnLiveFixture.h"

#include "zoom/device_files/FilesFixture.h"

#include "emulator/zxn/ZxnPatchImage.h"
#include "support/TestApplication.h"
#include "zoom/device/PlimFileManager.h"

#include <algorithm>
#include <iterator>
#include <thread>

namespace zxn_live_test
{
namespace
{
    // The choice decides which command the fault is tied to (reads for a full load, writes for the
    // rest) and where the error text comes from.
    enum class Operation
    {
        fullLoad,
        backupRestore,
        patchMove,
        storeCurrent
    };

    // A dropped or malformed reply is set up for one reply only, while a wrong CRC, a status error
    // and a late reply stay in force until clearFaults() lifts them. An operation can therefore
    // get over the first two by asking again.
    enum class Fault
    {
        unplug,
        droppedReply,
        wrongCrc,
        statusError,
        lateReply,
        malformedReply
    };

    // Both nameOf() overloads feed the test names built at the end, so two values must not share a
    // text: gtest needs distinct names. The switches have no default, which lets a compiler warn
    // about an enumerator that was left out.
    const char* nameOf (Operation o)
    {
        switch (o)
        {
        case Operation::fullLoad:
            return "full load";
        case Operation::backupRestore:
            return "backup restore";
        case Operation::patchMove:
            return "patch move";
        case Operation::storeCurrent:
            return "store of the current patch";
        }
        return "";
    }

    const char* nameOf (Fault f)
    {
        switch (f)
        {
        case Fault::unplug:
            return "unplug in the middle";
        case Fault::droppedReply:
            return "dropped reply";
        case Fault::wrongCrc:
            return "wrong CRC";
        case Fault::statusError:
            return "pedal status error";
        case Fault::lateReply:
            return "reply after the time-out";
        case Fault::malformedReply:
            return "malformed reply";
        }
        return "";
    }

    constexpr int readCommand = 0x46;
    constexpr int writeCommand = 0x45;

    /** One operation against an emulated ZxN pedal while one fault strikes. */
    class ZxnFaultMatrix : public ZxnLiveFixture, public ::testing::WithParamInterface<std::tuple<Operation, Fault>>
    {
    protected:
        std::unique_ptr<kz::test::TestApplication> application;

        void SetUp() override
        {
            ZxnLiveFixture::SetUp();
            // The application is up before the test body creates a device, and TearDown() releases
            // it only after the device.
            application = std::make_unique<kz::test::TestApplication>();
            application->initialise();
            cmn::MessageBoxPresenter::set (boxes);
            FileDialogPresenter::set (dialogs);
        }

        void TearDown() override
        {
            // The watcher uses the pedal, so it has to end first. This also covers a failed
            // ASSERT, which leaves the test body before clearFaults(); destroying a std::thread
            // that is still joinable would terminate the program.
            stopWatcher();
            ZxnLiveFixture::TearDown();
            FileDialogPresenter::set (nullptr);
            cmn::MessageBoxPresenter::set (nullptr);
            // The base class has closed the device by now but still holds it; letting go here
            // destroys this reference while the application still exists.
            device.reset();
            application.reset();
        }

        /** Plugs in the pedal and makes its device, without opening it. */
        void makePedal()
        {
            // The call also fills in actions and protocol, and inject() and clearFaults() work
            // through protocol, so this has to run before either of them.
            const auto& model = ZxnModel::byId ("zg3n");
            pedal = kz::emulator::makeZxnLivePedal (*ports, model, shippedCatalogue(), clock, &actions, &protocol);
            device = makeDevice();
        }

        // Used for the first device and again for the reopening at the end. The pedal is not
        // touched, so a second device meets the same cells.
        std::shared_ptr<ZxNDevice> makeDevice()
        {
            auto made = createZxNModel (manager.get(), ZxnModel::byId ("zg3n").subType, "Test Pedal");
            made->setPortSystem (ports);
            made->setClock (clock);
            manager->makeCurrent (made);
            return made;
        }

        /** Opens a device and waits for its load to end; the error the user was told, or "". */
        juce::String openAndLoad (ZxNDevice& d)
        {
            // Comparing with the count from before the call makes this work for a second opening
            // too, when the manager already has an entry from the first one.
            const auto before = manager->opened.size();
            const auto in = ports->getInputNames().indexOf (pedal->getSetup().portName);
            const auto out = ports->getOutputNames().indexOf (pedal->getSetup().portName);

            if (auto error = d.open (out, in, false); error.isNotEmpty())
                return error;

            if (! kz::test::waitUntil ([&] { return manager->opened.size() > before; }, 60000))
                return "no end of loading";

            d.stopTimer();
            return manager->opened.back().error;
        }

        // The index in the result is the cell number, so two snapshots can be compared position by
        // position.
        std::vector<Bytes> pedalCells()
        {
            std::vector<Bytes> out;
            for (int cell = 0; cell < pedal->getNumCells(); ++cell)
                out.push_back (pedalImage (cell));
            return out;
        }

        /** Unplugs the pedal once it has received count more messages. */
        void unplugAfter (int count)
        {
            // The target is fixed before the thread starts, so messages sent right after this call
            // count. With 120 messages received and a count of 8, the pedal is unplugged once it
            // has 128. The watcher polls, so a few more may get through first.
            const auto target = pedal->getNumReceived() + count;
            // A separate thread is needed because the test thread may be inside the operation at
            // the moment the plug has to be pulled.
            watcher = std::thread (
                [this, target]
                {
                    while (! stopWatching.load())
                    {
                        if (pedal->getNumReceived() >= target)
                        {
                            pedal->unplug();
                            unplugged.store (true);
                            return;
                        }
                        std::this_thread::sleep_for (std::chrono::microseconds (200));
                    }
                });
        }

        void stopWatcher()
        {
            // Ends the watcher whether or not it reached its target, and does nothing when none
            // was started. The flag is lowered again after the join, so that a later watcher would
            // not stop at once.
            stopWatching.store (true);
            if (watcher.joinable())
                watcher.join();
            stopWatching.store (false);
        }

        // Only the dropped reply, the status error and the malformed reply depend on command, and
        // only the unplugging uses unplugCount. The CRC and delay faults apply whatever the
        // command is.
        void inject (Fault fault, int command, int unplugCount)
        {
            switch (fault)
            {
            case Fault::unplug:
                unplugAfter (unplugCount);
                break;
            case Fault::droppedReply:
                protocol->replaceReplies (command, {}, 1);
                break;
            case Fault::wrongCrc:
                protocol->setCorruptCrc (true);
                break;
            case Fault::statusError:
                protocol->setStatusCode (command, 3);
                break;
            case Fault::lateReply:
                // The delay is taken from the device's own time-out, so the reply stays late if
                // that time-out is changed.
                protocol->setReplyDelay (ZxNDevice::requestTimeoutMs + 2000);
                break;
            case Fault::malformedReply:
                protocol->replaceReplies (command, zxn ({ (juce::uint8)command, 0x01, 0x7F }), 1);
                break;
            }
        }

        void clearFaults()
        {
            // The watcher goes first: once it is joined, unplugged has its final value and nothing
            // can pull the plug again after the pedal is plugged back in below.
            stopWatcher();
            protocol->setCorruptCrc (false);
            protocol->setStatusCode (readCommand, 0);
            protocol->setStatusCode (writeCommand, 0);
            protocol->setReplyDelay (0);
            // A reply held back past the time-out would otherwise answer a request of the next opening.
            protocol->dropHeldReplies();
            // Takes back a replacement that no reply has used up yet; it would otherwise spoil the
            // reopening at the end.
            protocol->replaceReplies (readCommand, {}, 0);
            protocol->replaceReplies (writeCommand, {}, 0);

            if (unplugged.load() && ! pedal->isPluggedIn())
                pedal->plugIn();
        }

        /** The texts of the boxes shown so far. */
        juce::StringArray shownTexts()
        {
            // Boxes may be shown from posted calls, so messages are pumped for a moment before the
            // texts are read.
            kz::test::pump (30);
            return boxes->texts();
        }

        std::shared_ptr<files_test::CapturingBoxes> boxes = std::make_shared<files_test::CapturingBoxes>();
        std::shared_ptr<files_test::ScriptedDialogs> dialogs = std::make_shared<files_test::ScriptedDialogs>();
        kz::test::ScopedConfigHome config;
        kz::test::TempFolder folder;
        std::thread watcher;
        std::atomic<bool> stopWatching{ false }, unplugged{ false };
    };

    Bytes namedPatch (const std::string& name)
    {
        auto patch = kz::emulator::ZxnPatchImage::emptyPatch (ZxnModel::byId ("zg3n"));
        patch.name = name;
        return patch.encode (736);
    }
} // namespace

TEST_P (ZxnFaultMatrix, EachCellHoldsOldOrNewPatchAndTheUserIsTold)
{
    const auto [operation, fault] = GetParam();
    makePedal();

    std::vector<Bytes> before, after;
    juce::String error;

    if (operation == Operation::fullLoad)
    {
        // A load must not change the pedal, so old and new are the same, and only the device's own
        // copy can show that the load failed.
        before = after = pedalCells();
        inject (fault, readCommand, 40);
        error = openAndLoad (*device);
    }
    else
    {
        // The other operations start from a complete load without faults; an error here ends the
        // case.
        ASSERT_EQ (openAndLoad (*device), "");
        before = pedalCells();
        after = before;

        if (operation == Operation::backupRestore)
        {
            // A backup of the pedal as it is, then other patches in its first cells: the restore brings the
            // backup's patches back.
            const auto backup = folder.get().getChildFile ("pedal.zg3n_Backup");
            dialogs->answer = cmn::FileURL (backup);
            device->getFileManager()->createBackup();
            ASSERT_TRUE (backup.existsAsFile());

            for (int cell = 0; cell < 6; ++cell)
            {
                const auto other = namedPatch ("OTHER" + std::to_string (cell));
                pedal->setCellImage (cell, juce::MemoryBlock (other.data(), other.size()));
            }
            // Taken again after the overwrite: the old state now has OTHER0 to OTHER5 in cells 0
            // to 5, while after still holds the patches that were backed up.
            before = pedalCells();

            boxes->answer = 1;
            const auto runs = runner->runs.size();
            inject (fault, writeCommand, 8);
            device->getFileManager()->restoreBackup ({}, cmn::FileURL (backup));
            // Waiting for a new run as well as for completion keeps an earlier, already finished
            // run from ending the wait too soon.
            ASSERT_TRUE (
                kz::test::waitUntil ([&] { return runner->runs.size() > runs && runner->lastCompleted(); }, 60000));
            // The text starting with "All existing" is not counted as an error. If it were, the
            // check for silent failures would pass whenever that box is shown.
            for (const auto& t : shownTexts())
                if (! t.startsWith ("All existing"))
                    error << t;
        }
        else if (operation == Operation::patchMove)
        {
            // Entry n names the old cell whose patch ends up in cell n. Moving cell 5 to position
            // 2 puts old patch 5 in cell 2 and shifts old patches 2, 3 and 4 to cells 3, 4 and 5.
            const std::vector<int> from{ 0, 1, 5, 2, 3, 4 };
            for (size_t cell = 0; cell < from.size(); ++cell)
                after[cell] = before[(size_t)from[cell]];

            device->setCurrentCell (5);
            const auto runs = runner->runs.size();
            inject (fault, writeCommand, 3);
            device->insertCellToCurrentCellPos (2);
            ASSERT_EQ (runner->runs.size(), runs + 1);
            ASSERT_TRUE (kz::test::waitUntil ([&] { return runner->lastCompleted(); }, 60000));
            error = device->getLastMoveError();
        }
        else
        {
            const auto image = namedPatch ("STORED");
            after[12] = image;
            device->setCurrentCell (12);
            device->setCellData (12, std::make_shared<PlimRawPresetData> (image.data(), (int)image.size()));
            inject (fault, writeCommand, 1);
            device->storeCurrentCell (true);
            // Read straight after the call, without waiting for a run as the restore and the move
            // do.
            error = device->getLastStoreError();
        }
    }

    // Messages still under way arrive while the fault is in force; only then is it lifted and the
    // pedal read.
    settle (200);
    clearFaults();

    const auto now = pedalCells();
    bool allNew = true;
    for (size_t cell = 0; cell < now.size(); ++cell)
        allNew = allNew && now[cell] == after[cell];

    if (operation == Operation::patchMove)
    {
        // A move is made of exchanges: each pedal cell holds one of the pedal's own patches, never a
        // mixture, and none is lost, except the one patch in flight when the pedal stopped answering (an
        // unanswered request counts it as lost) in the middle of an exchange.
        auto held = before, left = now;
        // Both std::set_difference and std::binary_search need sorted input. The difference also
        // respects duplicates: if the pedal held A, A, B and now holds A, B, B, one A is reported
        // missing.
        std::sort (held.begin(), held.end());
        std::sort (left.begin(), left.end());
        std::vector<Bytes> missing;
        std::set_difference (held.begin(), held.end(), left.begin(), left.end(), std::back_inserter (missing));
        for (size_t cell = 0; cell < now.size(); ++cell)
            EXPECT_TRUE (std::binary_search (held.begin(), held.end(), now[cell])) << "cell " << cell;
        const bool pedalLost = ! device->isConnected() || device->getFailures() != 0;
        // An exchange cut off halfway can leave A, B as B, B, which loses one patch. That is
        // accepted only if the device lost the connection or counted failures; otherwise nothing
        // may be missing.
        EXPECT_LE (missing.size(), pedalLost ? 1u : 0u) << "patches lost";
    }
    else
    {
        // Each pedal cell holds its old or its new patch, never a mixture.
        for (size_t cell = 0; cell < now.size(); ++cell)
            EXPECT_TRUE (now[cell] == before[cell] || now[cell] == after[cell]) << "cell " << cell;
    }

    // The user is told whenever the operation did not do what was asked.
    const bool deviceAgrees = [&]
    {
        // A disconnected device counts as not agreeing, so such a case passes only with an error
        // text, even if the pedal holds all the new patches.
        if (! device->isConnected())
            return false;
        for (size_t cell = 0; cell < now.size(); ++cell)
            if (deviceImage ((int)cell) != now[cell])
                return false;
        return true;
    }();
    // No error is needed when the operation got over the fault, provided that the pedal holds the
    // wanted patches and the device's copy matches it.
    EXPECT_TRUE (error.isNotEmpty() || (allNew && deviceAgrees)) << "silent failure";

    // ... and told once: no box is shown twice.
    const auto texts = shownTexts();
    for (const auto& text : texts)
        EXPECT_EQ (std::count (texts.begin(), texts.end(), text), 1) << text;

    // No worker is left running.
    for (auto& run : runner->runs)
        EXPECT_TRUE (kz::test::waitUntil ([&] { return run->completed.load(); }, 20000));
    EXPECT_EQ (device->getBusyCount(), 0);
    EXPECT_FALSE (device->isRestoring());

    // The pedal can be opened again, and the program then reads what the pedal holds.
    device->close();
    // A fresh device has no images from the first one, so the comparison below shows what this
    // load really read.
    device = makeDevice();
    ASSERT_EQ (openAndLoad (*device), "");
    for (size_t cell = 0; cell < now.size(); ++cell)
        EXPECT_EQ (deviceImage ((int)cell), now[cell]) << "cell " << cell;
}

// Four operations times six faults give 24 cases.
INSTANTIATE_TEST_SUITE_P (
    AllCells, ZxnFaultMatrix,
    ::testing::Combine (::testing::Values (Operation::fullLoad, Operation::backupRestore, Operation::patchMove,
                                           Operation::storeCurrent),
                        ::testing::Values (Fault::unplug, Fault::droppedReply, Fault::wrongCrc, Fault::statusError,
                                           Fault::lateReply, Fault::malformedReply)),
    [] (const ::testing::TestParamInfo<std::tuple<Operation, Fault>>& info)
    {
        // Test names may hold only letters, digits and underscores, so hyphens become spaces and
        // the words are joined: "full load" with "reply after the time-out" gives
        // full_load_reply_after_the_time_out. Other punctuation in a nameOf() text would need the
        // same treatment.
        auto name = juce::String (nameOf (std::get<0> (info.param))) + " " + nameOf (std::get<1> (info.param));
        return juce::StringArray::fromTokens (name.replace ("-", " "), " ", "").joinIntoString ("_").toStdString();
    });
} // namespace zxn_live_test
