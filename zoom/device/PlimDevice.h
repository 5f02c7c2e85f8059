#pragma once

#include "cmn/app/DocBase.h"
#include "zoom/device/DeviceClock.h"
#include "zoom/device/MidiPortSystem.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class PlimDeviceManager;
class PlimEffectFactory;
class PlimDescManager;
class PlimFileManager;
class PlimRawPresetData;
class PlimEffectInfoSet;

namespace juce
{
class Component;
}

/** One connected pedal, seen as a document. Views, editors, files and the device manager talk to
    a pedal only through this interface; the MIDI device and the pedal families implement it.

    A device is owned by a std::shared_ptr (except the temporary device of a port check); posted
    calls, guards and popups reach it through juce::WeakReference and do nothing once it is gone. */
class PlimDevice : public cmn::DocBase
{
public:
    /** The events a device posts to its manager (postDeviceEvent). */
    enum EventKind
    {
        deviceLost = 1,
        currentCellChanged = 2,
        parameterChanged = 3,
        tunerStateChanged = 4,
        rhythmStateChanged = 5,
        tapTempoStateChanged = 6,
        memoryUsageChanged = 7
    };

    /** Told when an effect-module load or unload on the pedal has ended. */
    class IDeviceMemoryHandler
    {
    public:
        /** Called when the operation has ended; an empty error means success. */
        virtual void memoryOperationFinished (int effectId, const juce::String& error) = 0;

    protected:
        ~IDeviceMemoryHandler() = default;
    };

    /** Marks the device busy for its lifetime: while any is held the device timer neither polls nor
        declares the device lost. Each change of the count also counts as activity. */
    class BusyGuard
    {
    public:
        /** Raises the busy count of the device. */
        explicit BusyGuard (PlimDevice& device);
        /** Lowers the busy count again, unless the device is gone. */
        ~BusyGuard();

    private:
        juce::WeakReference<PlimDevice> device;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusyGuard)
    };

    /** Holds control mode for its lifetime (holdControlMode true, then false). */
    class ControlModeGuard
    {
    public:
        /** Takes a control-mode hold on the device. */
        explicit ControlModeGuard (PlimDevice& device);
        /** Releases the hold, unless the device is gone. */
        ~ControlModeGuard();

    private:
        juce::WeakReference<PlimDevice> device;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlModeGuard)
    };

    /** Ends a bulk-transfer bracket: its owner calls markBulkTransfer (false) itself, then arms the
        guard, whose destructor calls markBulkTransfer (true). */
    class BulkTransferGuard
    {
    public:
        /** A guard for the device, not yet armed. */
        explicit BulkTransferGuard (PlimDevice& device);
        /** Closes the bracket when armed and the device still exists. */
        ~BulkTransferGuard();
        /** Makes the destructor close the bracket. */
        void arm() noexcept { armed = true; }

    private:
        juce::WeakReference<PlimDevice> device;
        bool armed = false;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BulkTransferGuard)
    };

    /** Carries a device event to the manager on the message thread. The device manager installs it;
        it is called only while the posting device still exists, and it decides whether the manager
        is connected and which of its operations the kind reaches. */
    using EventRouter = std::function<void (PlimDeviceManager& manager, PlimDevice& device, EventKind kind)>;

    /** A closed device of the given family with its display name. */
    PlimDevice (PlimDeviceManager* manager, int familyId, const juce::String& name);
    /** Closes the ports (the base close). */
    ~PlimDevice() override;

    //==============================================================================
    /** The family id (0 after close). */
    virtual int getDeviceId() const;
    /** Makes the effect factory of the device's family; none by default. */
    virtual std::shared_ptr<PlimEffectFactory> createEffectFactory();
    /** Makes the description manager of the device: a new PlimDescManager for it by default. */
    virtual std::shared_ptr<PlimDescManager> createDescManager();
    /** Hands the model's built-in patch descriptions to a new description manager; nothing by default. */
    virtual void loadFactoryDescriptions (const std::shared_ptr<PlimDescManager>& descriptions);
    /** Opens the ports at the given indices and identifies the pedal; with identifyOnly it stops
        there, otherwise it starts loading the cells. Returns an error text, empty on success. */
    virtual juce::String open (int outputIndex, int inputIndex, bool identifyOnly) = 0;
    /** Closes the ports and forgets the pedal's identity; may be called any number of times. */
    virtual void close();
    /** True while both the input and the output port are open. */
    virtual bool isConnected() const;
    /** Called by the manager right after the device became current; nothing by default. */
    virtual void activate();
    /** Called when the editor manager for this device has been built; nothing by default. */
    virtual void onEditorAttached();
    /** Called by the backup restore after it set the restoring flag; nothing by default. */
    virtual void onRestoreStarted();
    /** Called by the backup restore after it cleared the restoring flag; nothing by default. */
    virtual void onRestoreFinished();
    /** Switches the pedal's edit mode when it differs from the current state. */
    virtual void setEditMode (bool on) = 0;
    /** True while the pedal is in edit mode. */
    virtual bool isEditMode() const = 0;
    /** The number that identifies the model to the patch-sharing service; 0 by default. */
    virtual int getModelNumber() const;
    /** The maker's name as the family spells it; empty by default. */
    virtual juce::String getVendorName() const;
    /** The model id of the registry; empty by default. */
    virtual juce::String getModelId() const;
    /** The extension of the family's native single-patch file; empty by default. */
    virtual juce::String getNativePatchExtension() const;
    /** The model ids whose patch files the model accepts; empty by default. */
    virtual juce::StringArray getCompatibleModels() const;
    /** The number of cells; 0 by default. */
    virtual int getNumCells() const;
    /** The number of cells per bank; 1 by default. */
    virtual int getCellsPerBank() const;
    /** The number of effect slots of a patch; 0 by default. */
    virtual int getNumEffectSlots() const;
    /** The length of the effects chain; the number of effect slots by default. */
    virtual int getChainLength() const;
    /** The longest patch name; 0 by default. */
    virtual int getMaxPresetNameLength() const;
    /** The characters a patch name may hold. */
    virtual juce::String getPresetNameCharacters() const;
    /** The pedal's current cell, -1 while not known. */
    virtual int getCurrentCell() const = 0;
    /** True when the current cell is a cell of the pedal, or when the device works on an edit
        buffer only. */
    virtual bool isCurrentCellValid() const;
    /** How often the current cell has changed since the device was made. A change and a change back
        between two looks at the current cell still add two, so a holder of an earlier count can tell
        whether the pedal left a cell at any moment, whatever cell it shows now. */
    juce::uint32 getCellChangeCount() const noexcept { return cellChangeCount.load(); }
    /** The index of an extra cell; -100 (none) by default. */
    virtual int getExtraCellIndex() const;
    /** True for an extra cell; false by default. */
    virtual bool isExtraCell (int cell) const;
    /** True when the device works on an edit buffer only; false by default. */
    virtual bool isEditBufferOnly() const;
    /** The text shown for a cell; its index in decimal by default. */
    virtual juce::String getCellLabel (int cell) const;
    /** The patch name of a cell; "Cell <label> name" by default. */
    virtual juce::String getPresetName (int cell);
    /** Sets the patch name of a cell; nothing by default. */
    virtual void setPresetName (int cell, const juce::String& name);
    /** The user's description of a cell's patch from the description manager; empty for a cell
        outside the pedal. */
    virtual juce::String getPresetDescription (int cell);
    /** Hands the user's description of a cell's patch to the description manager; nothing for a cell
        outside the pedal. */
    virtual void setPresetDescription (int cell, const juce::String& description);
    /** Stores a cell's patch image (the index must lie within the cell store). */
    virtual void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) = 0;
    /** A cell's patch image; an empty pointer for a cell outside the store. */
    virtual const std::shared_ptr<PlimRawPresetData>& getCellData (int cell) const = 0;
    /** A copy of the image the pedal's memory holds for a cell as far as the device knows (as last read from it
        or written into it): a change made on the pedal and not stored makes the cell's patch image differ from
        it. Null for a device that keeps no such record, and while it knows nothing of the cell. */
    virtual std::shared_ptr<PlimRawPresetData> getStoredCellImage (int cell) const;
    /** The name, description and effects (and the selected effect) of the image getStoredCellImage gives for a
        cell, read as getPresetName, getPresetDescription and getPresetEffects read the cell's patch. False, with
        nothing filled, while no image is known, and by default. */
    virtual bool getStoredPresetInfo (int cell, juce::String& name, juce::String& description,
                                      PlimEffectInfoSet& effects, int* selectedEffect);
    /** True when the cell's patch is available; true by default. */
    virtual bool isCellLoaded (int cell);
    /** Fills the effects of a cell's patch and the selected effect; nothing by default. */
    virtual void getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect);
    /** Writes the effects of a cell's patch; returns true when the patch changed (false by default). */
    virtual bool setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect);
    /** True when the effect's module can be installed in the pedal; false by default. */
    virtual bool isEffectInstallable (int effectId);
    /** Installs an effect module in the pedal; true (nothing to do) by default. */
    virtual bool installEffect (int effectId, IDeviceMemoryHandler* handler);
    /** Removes an effect module from the pedal; true (nothing to do) by default. */
    virtual bool uninstallEffect (int effectId, IDeviceMemoryHandler* handler);
    /** True when the pedal keeps effect modules in its memory; false by default. */
    virtual bool hasEffectMemory() const;
    /** The used part of the pedal's effect memory in percent, negative while it is not known; 0 by
        default. */
    virtual double getMemoryUsage() const;
    /** True when patches carry a patch volume; false by default. */
    virtual bool hasPresetVolume() const;
    /** True when the model has an expression pedal; false by default. */
    virtual bool hasExpressionPedal() const;
    /** True when the tuner can be switched from the program; false by default. */
    virtual bool isTunerSupported() const;
    /** The tuner state; false by default. */
    virtual bool isTunerOn() const;
    /** Switches the tuner; nothing by default. */
    virtual void toggleTuner (juce::Component* anchor);
    /** True when the rhythm unit can be shown; false by default. */
    virtual bool isRhythmSupported() const;
    /** The rhythm state; false by default. */
    virtual bool isRhythmOn() const;
    /** Shows or hides the rhythm unit; nothing by default. */
    virtual void toggleRhythm (juce::Component* anchor);
    /** The rhythm pattern and volume that the rhythm popup left when it last closed. */
    virtual void getRhythmSettings (int& pattern, int& volume) const;
    /** True when tap tempo can be shown; false by default. */
    virtual bool isTapTempoSupported() const;
    /** The tap-tempo state; false by default. */
    virtual bool isTapTempoOn() const;
    /** Shows or hides tap tempo; nothing by default. */
    virtual void toggleTapTempo (juce::Component* anchor);
    /** True when the DSP capacity is above 0. */
    virtual bool hasDspLoad() const;
    /** The DSP capacity of a patch; 0 by default. */
    virtual double getDspCapacity() const;
    /** The DSP load of a cell's patch in percent, negative when it is not known (an effect of the patch has
        no DSP figure); 0 by default. */
    virtual double getPresetDspLoad (int cell);
    /** Sends the universal identity request at once or queued. */
    virtual void sendIdentityRequest (bool immediate) = 0;
    /** Switches control mode; by default edit mode, sent at once. Returns an error text. */
    virtual juce::String setControlMode (bool on);
    /** Opens (false) or closes (true) a bulk-transfer bracket; nothing by default. */
    virtual void markBulkTransfer (bool finished);
    /** Selects a cell on the pedal at once or queued. */
    virtual void selectCell (int cell, bool immediate) = 0;
    /** True while a selection the program sent may still take the pedal to another cell than the current one
        (the pedal has not said where it went); false by default. */
    virtual bool isSelectionOnItsWay() const { return false; }
    /** A question about leaving the edit of the cell is on screen: an edit of it that waits to be loaded into the
        pedal stays back until it is answered, so that the pedal (one that stores its edit buffer on leaving, above
        all) does not get an edit the user may yet discard. Nothing by default: loads are sent as they come. */
    virtual void holdEditLoadsWhileAsked (int cell) { juce::ignoreUnused (cell); }
    /** The question about the cell is answered: an edit held back goes on to the pedal (send), or is forgotten
        when the user discarded it. Nothing by default. */
    virtual void releaseEditLoadsHeld (int cell, bool send) { juce::ignoreUnused (cell, send); }
    /** Asks the pedal for its current cell at once or queued. */
    virtual void requestCurrentCellIndex (bool immediate) = 0;
    /** Loads a patch image (the current cell's when data is empty) into the pedal's edit buffer. */
    virtual void loadPresetToEditBuffer (bool immediate, std::shared_ptr<PlimRawPresetData> data) = 0;
    /** Stores the edit buffer into the current cell; nothing by default. */
    virtual void storeCurrentCell (bool immediate);
    /** Puts the program's copy of the current cell back into the pedal as the patch to keep, undoing an edit:
        loads it into the edit buffer and stores it (loadPresetToEditBuffer, then storeCurrentCell) by default. */
    virtual void reloadCurrentCell();
    /** Stores an edit of the current cell that was kept from the pedal because a selection of another cell was
        on its way: the pedal is taken back to the cell, given the edit and sent on to the cell selected. True
        when there was one; false (nothing sent) otherwise, and by default. */
    virtual bool storeKeptBackEdit();
    /** Why the last storeCurrentCell did not store the patch; empty when it did (or when the
        family cannot tell, as the classic pedals keep what is in the edit buffer). */
    virtual juce::String getLastStoreError() const { return {}; }
    /** A store the pedal was sent but never answered: the pedal may or may not hold the image. */
    struct UnansweredStore
    {
        /** The cell written; -1 when the last store was answered or refused, or the family cannot tell. */
        int cell = -1;
        /** The image that was sent. */
        juce::MemoryBlock image;
    };
    /** The last storeCurrentCell or storePresetToCell when its answer never came (the device is then lost);
        none by default. */
    virtual UnansweredStore getUnansweredStore() const { return {}; }
    /** Writes this program's copy of a cell into the same cell of the pedal (after a rename of a patch
        that is not shown, say); the current cell and the pedal's edit buffer stay as they were. The
        current cell is stored with storeCurrentCell. Nothing by default. */
    virtual void storePresetToCell (int cell);
    /** Exchanges the current cell with another; nothing by default. */
    virtual void swapCurrentCellWith (int cell);
    /** Moves a cell to the current cell's position; nothing by default. */
    virtual void insertCellToCurrentCellPos (int cell);
    /** How many moves of patches between positions have ended (counted before the change message that
        reports the end): a view that saw the count change knows that the patch at the cell it shows may
        be another one now, though the current cell has not changed. */
    int getFinishedMoveCount() const noexcept { return finishedMoves.load(); }
    /** How many times the pedal has loaded the patch it plays again from its memory, dropping an edit the
        program's copy held (its footswitch pressed for that patch). */
    int getPatchReloadCount() const noexcept { return patchReloads.load(); }
    /** True from the start of a move of patches until its end is counted: the program's copies of the cells
        it passes are rewritten meanwhile, and the pedal is busy with its stores. */
    bool isMoveUnderway() const noexcept { return startedMoves.load() != finishedMoves.load(); }
    /** How often the pedal has reported choosing, of its own accord (its footswitch), the patch it was already
        on: each time it put that patch back into its edit buffer as stored, whatever edit the buffer held. */
    int getReselectionCount() const noexcept { return reselections.load(); }
    /** How many times the pedal has told of a store of its own (the player stored its edit buffer on the pedal)
        that changed what the program knows a cell of its memory to hold (getStoredCellImage): a view that saw the
        count change measures the patch it shows against what its cell holds now. */
    int getStoredOnPedalCount() const noexcept { return storesOnPedal.load(); }

    //==============================================================================
    /** The display name, such as "Zoom G3n". */
    const juce::String& getName() const noexcept { return name; }
    /** The four-character firmware text of the identity reply; empty while not identified. */
    juce::String getFirmwareVersion() const;
    /** The sub-type of the identity reply; 255 while not identified. */
    int getDeviceCode() const noexcept { return subType.load(); }
    /** The index of the open input port in the system's input list; -1 when closed. */
    int getInputIndex() const noexcept { return inputIndex; }
    /** The index of the open output port in the system's output list; -1 when closed. */
    int getOutputIndex() const noexcept { return outputIndex; }
    /** The owning manager (may be none; none once the manager has let the device go). */
    PlimDeviceManager* getManager() const noexcept { return manager.load(); }
    /** Cuts the link to the manager for good: a manager that goes away calls it for every device it
        opened, so that an open's completion or an event posted earlier and delivered later reaches
        no manager. Message thread. */
    void detachFromManager() noexcept { manager.store (nullptr); }
    /** True while both ports are open and the port system still lists them (an unplugged pedal's
        ports leave the lists). Any thread. */
    bool arePortsListed() const;

    /** Posts a device event to the message thread (any thread may call it). When the call runs and
        the device still exists, the event router carries a kind from 1 to 7 to the manager; other
        kinds, a missing manager and a missing router do nothing. The posted call holds a
        std::weak_ptr when the device has a shared owner, so that a device released on another
        thread meanwhile is never touched. */
    void postDeviceEvent (int kind);

    /** Counted request for control mode: the count goes up or down by one and never below 0; when it
        crosses between 0 and positive, setControlMode (hold) is called, and when that fails the
        change of the count is undone. One lock covers the count and the switch, so that holders on
        several threads switch the mode exactly once. */
    void holdControlMode (bool hold);
    /** The number of control-mode holders. */
    int getControlModeCount() const noexcept { return controlModeCount.load(); }

    /** The effect factory, made on first use with createEffectFactory; while that gives none,
        every call asks again. */
    const std::shared_ptr<PlimEffectFactory>& getEffectFactory();

    /** The description manager, made on first use: createDescManager, loadFactoryDescriptions, then
        the manager's load. Any thread; made under the device lock. */
    const std::shared_ptr<PlimDescManager>& getDescManager();
    /** The file manager (patch and backup files), made on first use under the device lock and kept
        for the device's life. */
    const std::shared_ptr<PlimFileManager>& getFileManager();

    /** Selects the next cell (queued) unless the current one is the last. */
    void selectNextCell();
    /** Selects the previous cell (queued) unless the current one is the first. */
    void selectPreviousCell();

    /** The device lock (recursive): cells, current cell, send queue and parsed patch data. */
    juce::CriticalSection& getLock() const noexcept { return deviceLock; }

    /** True while a backup restore runs on the device. */
    bool isRestoring() const noexcept { return restoring.load(); }
    /** Set by the backup restore for its whole run. */
    void setRestoring (bool isRunning) noexcept { restoring.store (isRunning); }

    /** The number of live busy guards. */
    int getBusyCount() const;
    /** The time of the last received message, busy-guard change or late or busy timer tick. */
    juce::uint32 getLastActivityTime() const;
    /** Records activity at the given time. */
    void setLastActivityTime (juce::uint32 time);
    /** When a message was last written to the output. */
    juce::uint32 getLastSendTime() const noexcept { return lastSendTime.load(); }
    /** When a message was last put into the send queue. */
    juce::uint32 getLastEnqueueTime() const noexcept { return lastEnqueueTime.load(); }

    /** The clock of every timed behaviour of the device. */
    DeviceClock& getClock() const noexcept { return *clock; }
    /** The same clock, shared: for what may outlive the device and still read the time. */
    std::shared_ptr<DeviceClock> getSharedClock() const noexcept { return clock; }
    /** Replaces the clock (the system's by default); set it before the device is used. */
    void setClock (std::shared_ptr<DeviceClock> newClock);

    /** The ports the device opens (the system's by default); set it before the device is opened. */
    MidiPortSystem& getPortSystem() const;
    /** Replaces the port system the device opens its ports on. */
    void setPortSystem (std::shared_ptr<MidiPortSystem> newPortSystem);

    /** Installs the carrier of device events to the manager (process-wide; none clears it). */
    static void setEventRouter (EventRouter router);
    /** Remembers the rhythm pattern and volume of the rhythm popup when it closes (process-wide). */
    static void storeRhythmSettings (int pattern, int volume);

protected:
    /** Replaces the family id (from the identity reply). */
    void setFamilyId (int newFamilyId) noexcept { familyId.store ((juce::uint8)newFamilyId); }
    /** Replaces the sub-type (from the identity reply). */
    void setDeviceCode (int newSubType) noexcept { subType.store ((juce::uint8)newSubType); }
    /** Replaces the firmware text (from the identity reply). */
    void setFirmwareVersion (const juce::String& firmware);
    /** Hands the outcome of an open that started loading cells to the manager (message thread): an
        empty error when the device is ready, else the text to show. device is this device's shared
        pointer. Nothing without a manager. */
    void reportDeviceOpened (const std::shared_ptr<PlimDevice>& device, const juce::String& error);
    /** Counts a change of the current cell (getCellChangeCount); every writer of the current cell calls it
        when the cell it writes differs from the one held. */
    void noteCellChange() noexcept { ++cellChangeCount; }
    /** Stamps the last-send time. */
    void setLastSendTime (juce::uint32 time) noexcept { lastSendTime.store (time); }
    /** Stamps the last-enqueue time. */
    void setLastEnqueueTime (juce::uint32 time) noexcept { lastEnqueueTime.store (time); }

    /** The open input port (none when closed). */
    std::unique_ptr<MidiInputPort> inputPort;
    /** The open output port (none when closed). */
    std::unique_ptr<MidiOutputPort> outputPort;
    /** Index of the input port in the system's input list; -1 when closed. */
    int inputIndex = -1;
    /** Index of the output port in the system's output list; -1 when closed. */
    int outputIndex = -1;

    /** Counts a move that has started; message thread, before its work is launched. */
    void noteMoveStarted() noexcept { ++startedMoves; }
    /** Counts a move that has ended; message thread, before the change message. */
    void noteMoveFinished() noexcept { ++finishedMoves; }
    /** Counts a reload of the current patch from the pedal's memory; message thread, before the change message. */
    void notePatchReloaded() noexcept { ++patchReloads; }
    /** Counts a choice on the pedal of the patch it was already on; message thread. */
    void noteReselected() noexcept { ++reselections; }
    /** Counts a store of the pedal's own that changed the record of a cell; message thread, before the change
        message. */
    void noteStoredOnPedal() noexcept { ++storesOnPedal; }

private:
    void deliverDeviceEvent (int kind);

    std::atomic<int> startedMoves{ 0 }, finishedMoves{ 0 };
    std::atomic<int> patchReloads{ 0 };
    std::atomic<int> reselections{ 0 };
    std::atomic<int> storesOnPedal{ 0 };

    std::atomic<int> controlModeCount{ 0 };
    juce::CriticalSection controlModeLock;
    std::atomic<PlimDeviceManager*> manager;
    std::shared_ptr<PlimEffectFactory> effectFactory;
    std::shared_ptr<PlimDescManager> descManager;
    std::shared_ptr<PlimFileManager> fileManager;
    std::atomic<juce::uint8> familyId;
    std::atomic<juce::uint8> subType{ 255 };
    juce::String firmware;
    mutable juce::SpinLock firmwareLock;
    const juce::String name;
    mutable juce::CriticalSection deviceLock;
    std::atomic<bool> restoring{ false };
    std::atomic<juce::uint32> lastSendTime{ 0 };
    std::atomic<juce::uint32> lastEnqueueTime{ 0 };
    std::atomic<juce::uint32> cellChangeCount{ 0 };
    juce::uint32 lastActivityTime = 0;
    int busyCount = 0;
    juce::CriticalSection busyLock;
    std::shared_ptr<DeviceClock> clock;
    std::shared_ptr<MidiPortSystem> portSystem;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimDevice)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimDevice)
};
