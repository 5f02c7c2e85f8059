/*
 * Replaces the pedal, its effect factory, message boxes, file dialogs and the progress window with
 * in-memory fakes, so that patch file code runs without MIDI or a screen. The fixture installs the
 * boxes, dialogs and runner through their static setters before a test and takes them out again
 * afterwards. The fake device writes the commands it is given to a log behind a mutex, because
 * progress jobs run on threads of their own. A job's completion is posted to the message thread,
 * so a test has to let messages run before it looks at the outcome.
 */
#pragma once

#include "support/TestSupport.h"

#include "cmn/app/MessageBoxes.h"
#include "support/TestApplication.h"
#include "zoom/device/FileDialogPresenter.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectFactory.h"
#include "zoom/device/PlimFileManager.h"
#include "zoom/device/PlimPresetInfo.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/ProgressRunner.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace files_test
{
using Bytes = std::vector<juce::uint8>;

// A null pointer becomes an empty vector, so a logged call without data compares equal to one with
// zero bytes.
inline Bytes bytesOf (const std::shared_ptr<PlimRawPresetData>& data)
{
    return data == nullptr ? Bytes() : Bytes (data->getData(), data->getData() + data->getSize());
}

inline std::shared_ptr<PlimRawPresetData> rawOf (const Bytes& bytes)
{
    return std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size());
}

/** A patch of the fake family: F0, the cell and a marker, padded to the family's size, F7. */
inline Bytes patchBytes (int cell, int marker, int size = 12)
{
    // The mask keeps the filling below 0x80, so that F0 and F7 stay the only bytes with the top
    // bit set. For example patchBytes (7, 6) gives F0, 07, nine times 06, F7: twelve bytes.
    Bytes b ((size_t)size, (juce::uint8) (marker & 0x7F));
    // F0, the cell and F7 need three bytes. Shorter sizes come back as plain marker bytes, and
    // size 0 as an empty vector, which the tests use for a record without data.
    if (size < 3)
        return b;
    b.front() = 0xF0;
    b[1] = (juce::uint8) (cell & 0x7F);
    b.back() = 0xF7;
    return b;
}

class FakeDevice;

/** The fake family's effect factory: patches of the device's own id pass; with conversion, patches of
    the convertible id are taken over; empty patches have the family's size. */
class FakeFactory : public PlimEffectFactory
{
public:
    explicit FakeFactory (PlimDevice* d)
        : PlimEffectFactory (d)
    {
    }

    PlimEffectComp* createEffectComp (const std::shared_ptr<PlimEffectInfo>&) override { return nullptr; }
    std::shared_ptr<PlimRawPresetData> createDefaultPresetData (int) override
    {
        // Tests can set patchSize to 0 to get a factory that has no default patch.
        return patchSize > 0 ? rawOf (patchBytes (0, 0, patchSize)) : nullptr;
    }
    bool acceptsDevice (int familyId) override { return familyId == device->getDeviceId(); }
    std::shared_ptr<PlimEffectProperties> getEffectProperties (const std::shared_ptr<PlimEffectInfo>&) override
    {
        return {};
    }
    std::shared_ptr<PlimPresetInfo> importNativePatch (const juce::MemoryBlock& fileBytes) override
    {
        // Kept before the check, so files that are refused below are listed too.
        nativeImports.push_back (fileBytes);
        // The emptiness test has to come first, since indexing an empty block reads out of bounds.
        // The cast matters where char is signed: the stored byte is then negative and would never
        // equal the plain number 0xF0.
        if (fileBytes.isEmpty() || fileBytes[0] != (char)0xF0)
            return nullptr;
        auto record = std::make_shared<PlimPresetInfo>();
        record->setDeviceId (device->getDeviceId());
        record->setName ("native");
        record->setRawData (
            std::make_shared<PlimRawPresetData> ((const juce::uint8*)fileBytes.getData(), (int)fileBytes.getSize()));
        return record;
    }
    // An empty result means the record is accepted. Conversion changes the caller's record in
    // place: it gets the device's id, and the prefix in its description lets a test see that this
    // path was taken. A refused record is left as it was, and the message ends in its id, for
    // example "current 0x64".
    juce::String validatePreset (std::shared_ptr<PlimPresetInfo>& record, bool allowConversion) override
    {
        if (record->getDeviceId() == device->getDeviceId())
            return {};
        if (allowConversion && record->getDeviceId() == convertibleId)
        {
            record->setDeviceId (device->getDeviceId());
            record->setDescription ("converted: " + record->getDescription());
            return {};
        }
        return "Invalid device type: current 0x" + juce::String::toHexString (record->getDeviceId());
    }

    int patchSize = 12;
    // Differs from the fake device's default id 0x63, so such a record passes only when conversion
    // is allowed.
    int convertibleId = 0x64;
    std::vector<juce::MemoryBlock> nativeImports;
};

/** A device without MIDI: cells in memory, a current cell, and a record of what was sent. */
class FakeDevice : public PlimDevice, private MidiInputHandler
{
public:
    // One entry of the log. The cell field depends on the command: for "edit", "bulk" and
    // "control" it is the flag as 0 or 1, for "request" it is -1, and otherwise it is a cell
    // number.
    struct Call
    {
        juce::String what;
        int cell;
        bool immediate;
        // A copy of the bytes at the time of the call, so later changes to the stored patch do not
        // alter the log.
        Bytes data;
    };

    FakeDevice (int cells = 10, int familyId = 0x63, const juce::String& name = "Zoom G1on",
                const juce::String& model = "G1on")
        : PlimDevice (nullptr, familyId, name),
          modelId (model)
    {
        // Each cell starts with its own number in the second byte, so tests can tell from the
        // bytes which cell a patch came from. The number is cut to 7 bits and repeats from cell
        // 128 on.
        for (int i = 0; i < cells; ++i)
            store.push_back (rawOf (patchBytes (i, 1)));
    }

    juce::String open (int, int, bool) override { return {}; }
    bool isConnected() const override { return connected.load(); }
    void setEditMode (bool on) override
    {
        record ("edit", on ? 1 : 0, true);
        editMode = on;
    }
    bool isEditMode() const override { return editMode; }
    int getCurrentCell() const override { return current.load(); }
    int getNumCells() const override { return (int)store.size(); }
    juce::String getModelId() const override { return modelId; }
    juce::String getVendorName() const override { return "Zoom"; }
    juce::String getNativePatchExtension() const override { return native; }
    juce::StringArray getCompatibleModels() const override { return compatible; }
    juce::String getPresetName (int cell) override
    {
        // The count comes first because operator[] on the map would insert an empty name for a
        // cell that was merely asked about.
        return names.count (cell) ? names[cell] : "Patch " + juce::String (cell);
    }
    void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) override
    {
        // Has to come before the move below, which empties the pointer. A cell out of range is
        // still logged but stored nowhere.
        record ("data", cell, true, data);
        if (juce::isPositiveAndBelow (cell, (int)store.size()))
            store[(size_t)cell] = std::move (data);
    }
    const std::shared_ptr<PlimRawPresetData>& getCellData (int cell) const override
    {
        // The method returns a reference, so the null result for a cell out of range needs an
        // object that outlives the call.
        static const std::shared_ptr<PlimRawPresetData> none;
        return juce::isPositiveAndBelow (cell, (int)store.size()) ? store[(size_t)cell] : none;
    }
    void sendIdentityRequest (bool) override {}
    void selectCell (int cell, bool immediate) override
    {
        record ("select", cell, immediate);
        // Remembered even when the selection is not reported, so that a later request can reveal
        // it. With reportsSelection off and reportsOnRequest on, selecting cell 3 leaves the
        // current cell at 0 until the request makes it 3.
        lastSelected.store (cell);
        if (reportsSelection)
            current.store (cell);
    }
    void requestCurrentCellIndex (bool immediate) override
    {
        record ("request", -1, immediate);
        // Before the first selection lastSelected is -1, and that value would then become the
        // current cell.
        if (reportsOnRequest)
            current.store (lastSelected.load());
    }
    void loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data) override
    {
        // The store is not touched: the loaded bytes appear in the log alone, under the cell that
        // is current at the time.
        record ("load", current.load(), immediate, data);
    }
    void storeCurrentCell (bool immediate) override
    {
        record ("store", current.load(), immediate);
        // Set anew by each store, so a successful one clears an earlier error. It follows the
        // recording, so an onCall hook can still choose refuseStoreAt for the very store it is
        // told about.
        lastStoreError =
            current.load() == refuseStoreAt.load() ? juce::String ("Device error: write failed") : juce::String();
    }
    juce::String getLastStoreError() const override { return lastStoreError; }
    void markBulkTransfer (bool finished) override { record ("bulk", finished ? 1 : 0, true); }
    juce::String setControlMode (bool on) override
    {
        record ("control", on ? 1 : 0, true);
        return {};
    }
    std::shared_ptr<PlimEffectFactory> createEffectFactory() override
    {
        auto made = std::make_shared<FakeFactory> (this);
        // A plain pointer for the tests to look into the factory. Ownership goes to the caller, so
        // it is valid only as long as the caller keeps the result.
        factory = made.get();
        return made;
    }

    /** Opens ports of the pair with the name, so that the device's ports are listed. */
    void plugInto (const std::shared_ptr<VirtualMidiPortSystem>& ports, const juce::String& portName)
    {
        setPortSystem (ports);
        // The device is its own input handler and drops what arrives. A name that is not listed
        // gives index -1, which is passed on as it is.
        inputPort = ports->openInput (ports->getInputNames().indexOf (portName), {}, this);
        outputPort = ports->openOutput (ports->getOutputNames().indexOf (portName), {});
    }

    void identify (int family, int code, const juce::String& firmware)
    {
        setFamilyId (family);
        setDeviceCode (code);
        setFirmwareVersion (firmware);
    }

    std::vector<Call> getCalls()
    {
        // The log is copied under the lock, so a test can walk through the result while a job
        // thread is still adding calls.
        const std::lock_guard<std::mutex> l (callsMutex);
        return calls;
    }
    void clearCalls()
    {
        const std::lock_guard<std::mutex> l (callsMutex);
        calls.clear();
    }
    std::vector<juce::String> callNames()
    {
        // Hides the member map of the same name, which is not meant here.
        std::vector<juce::String> names;
        for (auto& c : getCalls())
            names.push_back (c.what);
        return names;
    }

    std::vector<std::shared_ptr<PlimRawPresetData>> store;
    std::map<int, juce::String> names;
    // Atomic, like the switches below, because a job thread can use the device while the test
    // reads or changes them.
    std::atomic<int> current{ 0 };
    std::atomic<bool> connected{ true };
    std::atomic<bool> reportsSelection{ true };
    /** A pedal that tells its cell only when asked (with reportsSelection off). */
    std::atomic<bool> reportsOnRequest{ false };
    std::atomic<int> lastSelected{ -1 };
    /** The cell whose store the pedal refuses (-1: none). */
    std::atomic<int> refuseStoreAt{ -1 };
    juce::String lastStoreError;
    juce::String modelId, native;
    juce::StringArray compatible;
    FakeFactory* factory = nullptr;
    // Runs on the thread that made the call, after the entry is in the log. Set it before a job
    // starts, since it is read without the lock.
    std::function<void (const Call&)> onCall;

private:
    void handleIncomingMidiMessage (MidiInputPort*, const juce::MidiMessage&) override {}

    void record (const juce::String& what, int cell, bool immediate,
                 const std::shared_ptr<PlimRawPresetData>& data = {})
    {
        Call call{ what, cell, immediate, bytesOf (data) };
        {
            // The lock ends with this block, before the hook runs. The mutex is not recursive, so
            // a hook calling getCalls() or clearCalls() would otherwise deadlock.
            const std::lock_guard<std::mutex> l (callsMutex);
            calls.push_back (call);
        }
        if (onCall)
            onCall (call);
    }

    bool editMode = false;
    std::mutex callsMutex;
    std::vector<Call> calls;
};

/** Captures message boxes; a question is answered with the preset answer (-1 leaves it open). */
struct CapturingBoxes : cmn::MessageBoxPresenter
{
    void present (const cmn::MessageBoxRequest& r) override
    {
        // Stored before it is answered, so a box opened from within the answer is listed after
        // this one. The answer is given before present() returns, and 0 counts as one.
        requests.push_back (r);
        if (r.onResult && answer >= 0)
            r.onResult (answer);
    }

    juce::StringArray texts() const
    {
        juce::StringArray t;
        for (auto& r : requests)
            t.add (r.text);
        return t;
    }

    std::vector<cmn::MessageBoxRequest> requests;
    int answer = -1;
};

/** Answers file dialogs with a preset file (an empty one cancels) and keeps the requests. */
struct ScriptedDialogs : FileDialogPresenter
{
    void browse (const FileDialogRequest& request, Callback callback) override
    {
        requests.push_back (request);
        // Called before browse() returns, so the caller's follow-up work is already done or
        // launched when the call comes back.
        callback (answer);
    }

    std::vector<FileDialogRequest> requests;
    cmn::FileURL answer;
};

/** Runs progress jobs on a plain thread without a window; the completion is posted to the message
    thread as the window does. */
class HeadlessRunner : public ProgressRunner
{
public:
    // The state of one job, shared by the list of runs, the thread and the posted completion, so
    // it lives until the last of them lets go.
    struct Run : ProgressTask
    {
        bool shouldExit() const override { return exitRequested.load(); }
        void setProgressValue (double p) override
        {
            // Values are added on the job's thread, so a test that reads them during the run has
            // to take the same lock.
            const std::lock_guard<std::mutex> l (mutex);
            progress.push_back (p);
        }

        ProgressRunner::Job job;
        std::thread thread;
        // The first flag asks the job to stop, the second is what the completion is told, and the
        // third is set once the completion has returned.
        std::atomic<bool> exitRequested{ false }, cancelled{ false }, completed{ false };
        std::mutex mutex;
        std::vector<double> progress;
    };

    // A std::thread destroyed while joinable ends the program, so each job is waited for. A
    // completion still in the queue holds its own reference to the run.
    ~HeadlessRunner() override
    {
        for (auto& run : runs)
            if (run->thread.joinable())
                run->thread.join();
    }

    void launch (Job job) override
    {
        auto run = std::make_shared<Run>();
        run->job = std::move (job);
        runs.push_back (run);
        run->thread = std::thread (
            [run]
            {
                run->job.run (*run);
                juce::MessageManager::callAsync (
                    [run]
                    {
                        // The completion is taken out before the job is cleared, so whatever the
                        // job captured can be released before the completion runs. The completed
                        // flag comes last: a test that sees it can rely on the completion's
                        // effects.
                        auto completion = std::move (run->job.completion);
                        run->job = {};
                        completion (run->cancelled.load());
                        run->completed.store (true);
                    });
            });
    }

    void cancel()
    {
        // Acts on the job launched last, so there must be one. This flag is set first: a job that
        // stops because of the exit request can then not reach its completion with cancelled still
        // false.
        runs.back()->cancelled.store (true);
        runs.back()->exitRequested.store (true);
    }

    /** Waits until the n-th job has completed. */
    bool waitForCompletion (size_t n = 1, int timeoutMs = 10000)
    {
        // The n-th job counts from 1. The size is checked first, since the job may not have been
        // launched yet.
        return kz::test::waitUntil ([this, n] { return runs.size() >= n && runs[n - 1]->completed.load(); }, timeoutMs);
    }

    std::vector<std::shared_ptr<Run>> runs;
};

/** A fresh application object over empty user folders, with captured boxes, scripted dialogs and a
    headless progress runner. */
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application = std::make_unique<kz::test::TestApplication>();
        application->initialise();
        cmn::MessageBoxPresenter::set (boxes);
        FileDialogPresenter::set (dialogs);
        ProgressRunner::set (runner);
    }

    void TearDown() override
    {
        // Lets posted completions and boxes arrive while the fakes are still installed. The device
        // is released before the application, so its destruction still finds the application
        // object.
        kz::test::pump (20);
        ProgressRunner::set (nullptr);
        FileDialogPresenter::set (nullptr);
        cmn::MessageBoxPresenter::set (nullptr);
        device.reset();
        application.reset();
    }

    kz::test::TestApplication& app() { return *application; }

    /** The boxes shown so far, after letting posted ones arrive. */
    juce::StringArray shownTexts()
    {
        kz::test::pump (30);
        return boxes->texts();
    }

    juce::File file (const juce::String& name) const { return folder.get().getChildFile (name); }

    // Declared before the application, so it is in place when SetUp() creates that object and is
    // destroyed after it.
    kz::test::ScopedConfigHome config;
    std::unique_ptr<kz::test::TestApplication> application;
    kz::test::TempFolder folder;
    std::shared_ptr<CapturingBoxes> boxes = std::make_shared<CapturingBoxes>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<HeadlessRunner> runner = std::make_shared<HeadlessRunner>();
    // Created with the fixture, before SetUp() has made the application, so the device's
    // constructor cannot rely on one.
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
};
} // namespace files_test
