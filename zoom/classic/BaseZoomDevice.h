#pragma once

#include "zoom/classic/ZoomPatchData.h"
#include "zoom/device/PlimHrdwDevice.h"
#include "zoom/device/PlimModelRecord.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zoom
{
/** The base of the nine classic pedal classes (1on and MS families).

    On top of the MIDI device it keeps one decoded patch (ZoomPatchData) per cell next to the cell store,
    reads and writes names and effect chains through it, switches the pedal's tuner by a control change
    with a notice that stays up while the tuner runs, exchanges two cells through the pedal's edit
    buffer, and recognises the pedal's acknowledgement. The family bases supply the cell count and the
    effect factory.

    The patch records and the cell store are guarded by the device lock. A record decodes a copy of
    its cell's image; every write through the device copies the new bytes back into the cell's image
    object in place, so the cell store always holds what the record shows. */
class BaseZoomDevice : public PlimHrdwDevice
{
public:
    /** Shows the tuner notice; the presenter owns it and deletes it when the notice is dismissed. */
    using TunerNoticePresenter = std::function<void (std::unique_ptr<juce::Component> notice)>;

    /** How long after a tuner notice closed the tuner cannot be switched on again. */
    static constexpr int tunerGuardMs = 500;
    /** The tuner's controller number. */
    static constexpr int tunerController = 74;

    /** A closed device of the family; no patch records, tuner off. */
    BaseZoomDevice (PlimDeviceManager* manager, int familyId, const juce::String& name);

    /** The registry row of the device's family (none for a family the registry does not know): the
        model id, number, compatible files, cells, slots and cell names come from it. */
    const PlimModelRecord* getModelRecord() const noexcept { return record; }
    int getModelNumber() const override;
    juce::String getModelId() const override;
    juce::StringArray getCompatibleModels() const override;
    int getNumCells() const override;
    int getNumEffectSlots() const override;
    juce::String getCellLabel (int cell) const override;
    /** Releases the patch records. */
    ~BaseZoomDevice() override;

    juce::String getVendorName() const override { return "Zoom"; }
    int getMaxPresetNameLength() const override { return 10; }
    /** The cell's patch name; empty without a record. Takes no lock. */
    juce::String getPresetName (int cell) override;
    /** Renames the cell's patch (rewriting its image when the name differs); nothing without a record. */
    void setPresetName (int cell, const juce::String& name) override;
    /** Stores the image and makes or re-decodes the cell's record when the image object is new. An
        image the codec refuses leaves the cell without a record. */
    void setCellData (int cell, std::shared_ptr<PlimRawPresetData> data) override;
    /** True when the cell has a patch record. */
    bool isCellLoaded (int cell) override;
    /** Fills the set and the selected index from the cell's record; untouched without one. */
    void getPresetEffects (int cell, PlimEffectInfoSet& effects, int* selectedEffect) override;
    /** Writes the chain into the cell's record; true when the cell's image changed. */
    bool setPresetEffects (int cell, const PlimEffectInfoSet& effects, int selectedEffect) override;
    /** Decodes the image getStoredCellImage gives; the description is the cell's own (the image holds none). */
    bool getStoredPresetInfo (int cell, juce::String& name, juce::String& description, PlimEffectInfoSet& effects,
                              int* selectedEffect) override;
    bool isTunerSupported() const override { return true; }
    bool isTunerOn() const override { return tunerOn; }
    /** Switches the tuner through the send queue (control change 74) and posts the tuner event;
        switching on within 500 ms of a notice closing is refused. The anchor is not used. */
    void toggleTuner (juce::Component* anchor) override;
    /** The pedal keeps what its edit buffer receives, in the patch it is on: a store waits for the pedal to
        acknowledge the loads sent. One not acknowledged in time was not kept: its cells are read again from the
        pedal, the error is kept (getLastStoreError) and, outside a backup restore, shown. */
    void storeCurrentCell (bool immediate) override;
    /** Loads the program's copy of the current cell to undo an edit the pedal has kept already, once earlier loads
        are settled, only where the pedal says it is (writeWherePedalIs): a pedal the player has taken to another
        patch is taken back for the load and then sent on to that patch. A load not acknowledged in time is written
        once more where the pedal says it still is (told, as it took long); one still not acknowledged, or a pedal
        that does not come back, may have left the discarded edit in the patch: the cell is read again, the error
        kept and the user told so. */
    void reloadCurrentCell() override;
    /** The error of the last store (storeCurrentCell, storePresetToCell, reloadCurrentCell, an exchange), empty
        when the pedal acknowledged it. */
    juce::String getLastStoreError() const override;
    /** Exchanges the current cell's patch and description with the cell's, on the pedal and here. Before each of
        the two loads the pedal is asked where it is: a pedal found elsewhere before the first is taken back once, and
        one not on the other cell before the second has the current cell written back as it was (and a patch the
        player took it to meanwhile, which may hold the first load, its own: the patch the pedal names, or the one it
        reported pressing should it leave that question unanswered); either way the exchange ends, nothing
        is written where the pedal is not, the program keeps the cells as they were and the user is told. Each load
        must be acknowledged before the exchange goes on; one that is not in time is written once more where the
        pedal says it still is (told when the exchange then ends well), and one still not acknowledged ends it unless
        the cell, read from the pedal's memory, holds it: the user is told which patch may be missing from the pedal,
        and both cells are read again from it. */
    void swapCurrentCellWith (int cell) override;
    /** A classic move is an exchange. */
    void insertCellToCurrentCellPos (int cell) override;
    /** Shows the cell on the pedal, loads its image, and comes back to the shown cell with the image
        it had: the pedal keeps what its edit buffer receives in the program it shows. A change of the shown
        patch its memory does not hold (a knob turned on the pedal) would be stored on the way: the patch as
        stored is put back first and comes back with it, and the user is told the change is undone. Every load goes
        only where the pedal says it is; a pedal found elsewhere on the way back stays where the player took it. */
    void storePresetToCell (int cell) override;
    /** Asks the pedal which patch it is on and makes that cell current: the device is reported open on that patch
        as the pedal's memory holds it (every cell has been read by address), and the first poll reads the edit
        buffer as a change to it (a knob turned while no program listened). Left before that poll, the patch is read
        again from the pedal's memory, which may have kept the change. A pedal that does not answer in time leaves the
        current cell to the first poll. */
    void findCurrentCellOnOpen() override;
    /** True exactly for the acknowledgement F0 52 00 <family id> 00 00 F7. */
    bool isAwaitedResponse (const juce::MidiMessage& message) override;
    bool acknowledgesEditBufferLoads() const override { return true; }
    /** No description manager for a temporary device; the standard one otherwise. */
    std::shared_ptr<PlimDescManager> createDescManager() override;

    /** The cell's patch record, or a shared empty pointer for a cell outside the cells or without a
        record. Takes no lock: hold the device lock while using it where the cells may change. */
    const std::shared_ptr<ZoomPatchData>& getPatchSlot (int cell) const;

    /** Marks a device made only to read a patch of its model: it never makes a description manager,
        reads or writes no ranks file, and builds its catalogue without the user's ranks. */
    void markTemporary() noexcept { temporary = true; }
    /** True for a device made only to read a patch. */
    bool isTemporary() const noexcept { return temporary; }

    /** The catalogue used by the patch records: the device's effect factory, or for a temporary device
        a factory of its own made without ranks. */
    std::shared_ptr<PlimEffectFactory> getCatalogue();
    /** A new, empty patch record for this device, bound to its catalogue. */
    std::shared_ptr<ZoomPatchData> makePatchData();

    /** Replaces how the tuner notice is shown (the call-out dialog by default; none restores it). */
    static void setTunerNoticePresenter (TunerNoticePresenter presenter);
    /** Forgets when the last tuner notice closed (tests). */
    static void resetTunerNoticeClosingTime();

    /** The acknowledgement message of a family. */
    static bool isAcknowledgement (const juce::MidiMessage& message, int familyId);

    /** A patch the pedal reports choosing right after an exchange may have been chosen before the exchange's
        messages reached it: the cells the exchange wrote and the chosen one are written again with what the
        program holds, each only where the pedal says it is, and the pedal is left on the patch the player chose
        last. Otherwise as for every device. */
    void handleProgramChange (const juce::MidiMessage& message) override;

protected:
    /** Before switching edit mode off with a current cell below numCells: selects a neighbouring cell,
        waits 50 ms, records it as current, selects the former cell again, waits 50 ms and records the former
        cell as current again. */
    void nudgeBeforeEditModeOff (bool on, int numCells);

private:
    const PlimModelRecord* const record;
    class TunerNotice;

    void copyRecordToCell (int cell);
    /** Loads the image into the cell the pedal has just said it is on, waits waitMs for the acknowledgement and asks
        the pedal again where it is: a classic acknowledgement does not say which patch took the load, and the player
        may have pressed a footswitch between the question and the load. A pedal found on another patch (pressed: that
        cell; -1 otherwise) may hold the load there in place of its own: that patch goes back as the pedal's memory
        held it (a record of it in doubt is read first, and one that took the load is not kept), the pedal is taken
        back to the cell, and the image is written again once the pedal says it is there.
        Shortly after a load was given up on, either write is read back from the pedal's memory once acknowledged
        (isLoadHeld) and written once more if it is not there. True when the cell holds the image and no other patch
        took it (a pedal that acknowledged the load and then does not answer the question is taken at its
        acknowledgement); otherwise unconfirmed holds the cells that may not hold what they should (the caller reads
        them again and tells the user). */
    bool writeWherePedalIs (int cell, const std::shared_ptr<PlimRawPresetData>& image, int waitMs,
                            std::vector<int>& unconfirmed, int& pressed);
    /** For a load just acknowledged: true when the cell holds the image. A classic acknowledgement does not say which
        load it answers, and shortly after a load was given up on its late acknowledgement may have been counted for
        this one, which the pedal may have missed: the cell is then read from the pedal's memory (waiting at most
        waitMs) and compared. */
    bool isLoadHeld (int cell, const std::shared_ptr<PlimRawPresetData>& image, int waitMs);
    void showTunerNotice();
    /** editedOnPedal: the cell the program had the pedal on when its patch was last changed on the pedal itself,
        not left since as far as the program had heard before the report (-1: none). When it is one of the
        exchange's cells the change may be in either of them: each is read first, and written again only when it
        still holds the patch it held before the exchange. */
    void rewriteAfterPressDuringExchange (int left, int entered, int pressed, int editedOnPedal);

    std::vector<std::shared_ptr<ZoomPatchData>> patches;
    std::vector<std::shared_ptr<PlimRawPresetData>> patchImages;
    bool tunerOn = false;
    bool temporary = false;
    std::shared_ptr<PlimEffectFactory> temporaryCatalogue;
    // The last exchange, while a report of the pedal may still show a choice made before its messages arrived:
    // the cell it left, the cell it went to (-1: none), and when it was sent.
    int exchangeLeft = -1;
    int exchangeEntered = -1;
    juce::uint32 exchangeSentAt = 0;
    // The patches the last exchange wrote to the cell it left and to the cell it went to.
    std::shared_ptr<PlimRawPresetData> exchangeLeftImage, exchangeEnteredImage;
    juce::CriticalSection storeErrorLock;
    juce::String lastStoreError;
    void setLastStoreError (const juce::String& error);
    /** Loads to the cells were not acknowledged: the cells are read again, the error kept and, outside a backup
        restore, shown. */
    void storeFailed (const std::vector<int>& unconfirmed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BaseZoomDevice)
};
} // namespace zoom
