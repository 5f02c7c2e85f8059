#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

class PlimDevice;
class PlimEffectInfo;

/** The effect list of a ZxN pedal ("FLST_SEQ.ZT2"): which effect modules the pedal holds, grouped by
    category, with each module's file name, version, favourite mark and installed flag.

    The file is a run of 26-byte records (a category's open record ">>>", its effect records, its close record
    "<<<", the next category ...) followed by zero bytes up to its fixed size of 8502 bytes.

    A list is changed only on a private copy (clone) that is saved to the pedal before it replaces the list
    others read. It has no lock of its own. */
class ZxNZdl
{
public:
    struct ZDLCategory;

    /** One module of the list. */
    struct ZDLEffect
    {
        /** The category that holds the entry (not owned). */
        ZDLCategory* category = nullptr;
        /** The module's file name, such as "ZNR.ZD2". */
        juce::String fileName;
        /** The module's version text, such as "1.30". */
        juce::String version;
        /** The favourite mark (the program writes 1 for a ranked effect). */
        juce::uint8 favourite = 0;
        /** Non-zero when the module is on the pedal. */
        juce::uint8 installed = 0;
        /** The effect id. */
        juce::int32 effectId = 0;
        /** Bytes 23-24 and 25 of the record: kept as read, written as 0. */
        juce::uint16 extra16 = 0;
        juce::uint8 extra8 = 0;
    };

    /** One category: the effect group id and its entries in file order. */
    struct ZDLCategory
    {
        juce::uint8 id = 0;
        std::vector<std::shared_ptr<ZDLEffect>> entries;
    };

    using Categories = std::vector<std::shared_ptr<ZDLCategory>>;

    /** The length of a record. */
    static constexpr int recordSize = 26;
    /** The length of the file. */
    static constexpr int defaultFileSize = 8502;

    /** An empty list for the device's file system (the device is not owned and may be null). */
    explicit ZxNZdl (PlimDevice* device);
    virtual ~ZxNZdl();

    /** Reads and parses the pedal's list file and takes its contents; on an error ("Unable to locate ZDL",
        "Unable to read ZDL", "Unable to parse ZDL") the list keeps what it held. */
    juce::String load();
    /** Parses file bytes into new categories. Parsing stops at the first record that is not an open record
        where one is expected; a category without its close record is kept. No bytes at all is an error. */
    static juce::String parse (juce::InputStream& input, Categories& categories);
    /** Takes copies of the categories (new objects, every field copied) and indexes their entries by id. */
    void rebuildIndex (const Categories& categories);
    /** A deep copy with the same device, changed flag and file size. */
    std::shared_ptr<ZxNZdl> clone() const;

    /** Marks an effect's module installed (its entry filled from the catalogue effect, or a new entry at the
        end of its group's category) or not installed (uninstall). False for an empty pointer, an effect the
        list cannot hold (no entry to uninstall, no category of its group, no room in the file for a new
        entry). */
    bool setEffectInstalled (const std::shared_ptr<PlimEffectInfo>& effect, bool uninstall);
    /** Copies a catalogue effect's file name, version, favourite mark, installed flag and id into an entry. */
    static void fillEntry (const std::shared_ptr<PlimEffectInfo>& effect, ZDLEffect& entry);

    /** The file image, filled with zero bytes up to the file size. A list that does not fit in the file is
        refused with "Invalid ZDL file" (bytes stay empty). */
    juce::String serialize (juce::MemoryBlock& bytes) const;
    /** Writes the list to the pedal and makes the pedal take it, when it has been changed; an unchanged list
        sends nothing. A successful save leaves the list unchanged. The list counts as written once the file
        is on the pedal; when the pedal then refuses to take it up, flushError (when given) gets the reason. */
    juce::String save (juce::String* flushError = nullptr);
    /** Marks the list as changed, so that the next save writes it even when nothing in it was changed (to
        put a list back on the pedal). */
    void markChanged() noexcept { dirty = true; }
    /** The number of bytes the last successful load read from the pedal (-1 before one). A list the pedal
        holds whole has the file size; fewer bytes mean a list cut short. */
    int getReadLength() const noexcept { return readLength; }

    /** The categories in file order. */
    const Categories& getCategories() const noexcept { return categories; }
    /** Every entry by effect id (for an id listed twice, the later entry). */
    const std::map<juce::int32, std::shared_ptr<ZDLEffect>>& getIndex() const noexcept { return index; }
    /** The entry of an effect id, or none. */
    std::shared_ptr<ZDLEffect> findEntry (juce::int32 effectId) const;
    /** True when the list has been changed since it was read or saved. */
    bool isDirty() const noexcept { return dirty; }
    /** The length the file is filled up to. */
    int getFileSize() const noexcept { return fileSize; }
    /** The length of the records, without the filling. */
    int getRecordBytes() const;
    /** The device whose file system holds the list. */
    PlimDevice* getDevice() const noexcept { return device; }

private:
    PlimDevice* device;
    Categories categories;
    std::map<juce::int32, std::shared_ptr<ZDLEffect>> index;
    bool dirty = false;
    int fileSize = defaultFileSize;
    int readLength = -1;

    JUCE_LEAK_DETECTOR (ZxNZdl)
};
