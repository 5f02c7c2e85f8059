#pragma once

#include <juce_events/juce_events.h>

#include <map>
#include <memory>

class PlimDevice;

/** The user's descriptions of a device's patches, one per cell, for pedals that store no text with a
    patch. They live in "<device name>.descr" in the product's user data folder ("desc_list" with one
    "desc" per cell), written every two minutes when changed and once more when the manager goes.

    The 1on models also know the descriptions of their factory patches: a built-in list keyed by the
    patch name's hash (high 32 bits) and the CRC-32 of the patch bytes (low 32 bits), applied to each
    cell after it is read, so that an unchanged factory patch shows its factory text. */
class PlimDescManager : private juce::Timer
{
    // The list and the flag are guarded by the device lock: the cell loader writes them on its
    // worker, the editors and the timer on the message thread, a restore on its worker.
public:
    /** How often a changed list is written. */
    static constexpr int saveIntervalMs = 120000;

    /** One empty description per cell of the device (not owned) as it is now. The save timer runs on
        the message thread, only while a change waits to be written: a change made on another thread
        starts it there by a posted call. */
    explicit PlimDescManager (PlimDevice* device);
    /** Stops the timer, then writes the file whatever the dirty flag (unless writesFileWhenDestroyed is
        cleared). */
    ~PlimDescManager() override;

    /** Fills the built-in map from a "desc_list" document of "desc" entries with "uid" (64-bit hex) and
        "name"; entries without text or with key 0 are left out, a later key replaces an earlier one. */
    virtual void importUidMap (const juce::String& xmlText);
    /** Replaces the cell's description by the built-in one when the cell's key is known. Called by the
        cell loader with the device lock held; the dirty flag is not touched. */
    virtual void applyStoredDescription (int cell);
    /** Reads the description file; false when it is missing or not a "desc_list" document. Entries
        beyond the cell count are ignored; the dirty flag is not touched. */
    virtual bool load();
    /** Writes the description file; false (the flag kept) when the list is
        empty, the folder cannot be made or the file cannot be written. */
    virtual bool save();
    /** The cell's description; empty for an index outside the list. */
    virtual juce::String getDescription (int cell);
    /** Stores a cell's description; a changed text marks the list for saving (an unchanged one leaves
        a pending change pending). Outside the list nothing happens. */
    virtual void setDescription (int cell, const juce::String& text);

    /** The description file: the device name (made legal for a file name) with ".descr" in the
        product's user data folder; none without an application object. */
    juce::File getFileName() const;
    /** The key of a cell's patch: name hash high, CRC-32/MPEG-2 of the bytes low; 0 for a cell without
        bytes. */
    juce::uint64 makeUid (int cell) const;

    /** True while a change waits to be written. */
    bool isDirty() const;
    /** True while the save timer runs (a change waits for it). */
    bool isSaveTimerRunning() const noexcept { return isTimerRunning(); }
    /** The number of descriptions (the device's cell count when the manager was made). */
    int getNumDescriptions() const;
    /** The built-in descriptions by key. */
    const std::map<juce::uint64, juce::String>& getUidMap() const noexcept { return uidMap; }

    /** Runs the periodic save now (what the timer does every two minutes). */
    void runTimedSave() { timerCallback(); }

protected:
    /** The periodic save: saves when a change is pending. */
    void timerCallback() override;
    /** Stops the periodic save. */
    void stopSaveTimer() { stopTimer(); }

    /** The device that owns the manager. */
    PlimDevice* const device;
    /** Whether the destructor writes the file; a manager that keeps no file clears it. */
    bool writesFileWhenDestroyed = true;

private:
    bool writeFile();
    /** Starts the save timer on the message thread unless it runs. */
    void startSaveTimer();

    juce::StringArray descriptions;
    std::map<juce::uint64, juce::String> uidMap;
    bool dirty = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlimDescManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlimDescManager)
};
