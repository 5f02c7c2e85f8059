#pragma once

#include "zoom/zxn/ZxNZdl.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PlimDevice;
class PlimEffectInfo;
class ProgressTask;
class ZxNDevice;

/** What a module operation did on the pedal, handed from its worker to the message thread, where the factory
    takes it over (ZxNEffectFactory::commitModuleOutcome). */
struct ZxNModuleOutcome
{
    /** The text to show: the error, or a warning after success; empty when all went well. */
    juce::String message;
    /** The list the pedal now holds, to replace the factory's; none when the pedal kept the factory's list. */
    std::shared_ptr<ZxNZdl> list;
    /** Effect ids with the installed flag they now have. */
    std::vector<std::pair<int, bool>> installed;
    /** Effect ids whose new or updated module is now on the pedal and listed. */
    std::vector<int> completedUpdates;
    /** True when the pedal was lost while its list was being written (the list is written again at the next
        connection). */
    bool listInterrupted = false;
};

/** A copy of the effect list the program is writing to a pedal, with the list the pedal held before, kept in
    the user's data folder from just before the pedal's list is replaced until the new one is whole on the
    pedal. A pedal lost in between is left without a whole list, or with the old one while modules changed; at
    its next connection the new list is written back when the pedal's list is missing, cut short or still the
    old one (the modules it names as installed are on the pedal by then, as modules are written before and
    deleted after the list). A pedal whose list is whole and neither of the two has been changed elsewhere:
    the copy is dropped.

    The file holds the two lists' file images and is named after the device. Without an application there is
    no data folder and nothing is kept. */
class ZxNListJournal
{
public:
    /** The journal of a device (by its name). */
    explicit ZxNListJournal (const PlimDevice& device);

    /** Keeps the images of the list being written and of the list the pedal held; false when they could not
        be kept. */
    bool store (const ZxNZdl& next, const ZxNZdl& previous) const;
    /** The kept lists' categories; false when none is kept or the file cannot be read. */
    bool read (ZxNZdl::Categories& next, ZxNZdl::Categories& previous) const;
    /** Reads a journal file's bytes; false for anything but a whole journal. */
    static bool parse (const juce::MemoryBlock& bytes, ZxNZdl::Categories& next, ZxNZdl::Categories& previous);
    /** Forgets the kept list. */
    void clear() const;
    /** True while a list is kept. */
    bool exists() const;
    /** The file (none without a data folder). */
    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
};

/** The work of the module operations on a worker thread: writing modules read from the module archive,
    deleting them, and writing the pedal's effect list, with the checks and repairs that keep the pedal's list
    and its module files in step:

    - the pedal's free memory is read afresh and every module of a run is tested before anything is written,
      with the running total of the run;
    - modules are written before the list names them and deleted after it no longer does, and the list is
      written once, last, on a copy of the held list;
    - when the list cannot be written, the old list is put back (and a module just written for it removed);
      a pedal lost meanwhile gets the new list at its next connection (ZxNListJournal);
    - an update stopped by a failure, or asked to stop between modules, still lists the modules written;
    - a module whose replacement failed and which is gone from the pedal is listed as not installed.

    The installer reads the catalogue effects' names, ids and file data, never their flags: what the
    operation found is returned as a ZxNModuleOutcome. */
class ZxNModuleInstaller
{
public:
    /** An effect to work on, with its installed flag as the message thread saw it when the operation began. */
    struct Module
    {
        std::shared_ptr<PlimEffectInfo> effect;
        bool installed = false;
    };

    /** Texts of the operations ("_ENAME_" and "_RNAME_" stand for the effect's name). */
    static const char* const alreadyInstalledText;
    static const char* const notInstalledText;
    static const char* const noRoomText;
    static const char* const noRoomInUpdateText;
    static const char* const invalidListText;
    static const char* const listInterruptedText;
    static const char* const flushFailedText;
    static const char* const deleteFailedText;
    static const char* const listUnknownText;

    /** An installer for the device's pedal, starting from the list the factory holds (none: unknown). */
    ZxNModuleInstaller (ZxNDevice& device, std::shared_ptr<ZxNZdl> heldList);

    /** Writes one effect's module and lists it. */
    ZxNModuleOutcome install (const Module& module);
    /** Takes one effect off the list and deletes its module. */
    ZxNModuleOutcome uninstall (const Module& module);
    /** Writes the modules of several effects, then the list once; the task's stop request is taken between
        modules. Status texts go to setStatus when given. */
    ZxNModuleOutcome update (const std::vector<Module>& modules, ProgressTask& task,
                             const std::function<void (const juce::String&)>& setStatus);

private:
    juce::String readFreeMemory (juce::uint32& available);
    juce::String saveList (ZxNZdl& next, ZxNModuleOutcome& outcome, bool& previousListBack);
    bool pedalHolds (const ZxNZdl& list);
    void noteFlush (const juce::String& flushError, ZxNModuleOutcome& outcome) const;
    bool isLinkLost (int failuresBefore) const;

    ZxNDevice& device;
    std::shared_ptr<ZxNZdl> held;
    ZxNListJournal journal;
};
