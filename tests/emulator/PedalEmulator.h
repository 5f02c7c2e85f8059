#pragma once

#include "emulator/EmulatorProtocol.h"
#include "emulator/TrafficLog.h"

#include "zoom/device/DeviceClock.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kz::emu
{
/** What a pedal is: the identity it reports, its firmware and its number of cells. */
struct PedalSetup
{
    /** The name of the pedal's MIDI port pair, such as "ZOOM MS Series". */
    juce::String portName;
    /** Family id of the identity reply. */
    int familyId = 0;
    /** Sub-type of the identity reply. */
    int subType = 0;
    /** Firmware text of the identity reply (its first four characters; shorter texts are padded
        with zero bytes). */
    juce::String firmware;
    /** Number of cells (patch memories). */
    int numCells = 0;

    /** The settings of a registry model with its newest firmware; the port is named after the display
        name in capitals unless a name is given. Classic models get their family's number of
        cells (1on 100, MS 50); ZxN models none (their protocol sets it). */
    static PedalSetup forModel (PlimModel model, const juce::String& portName = {});
};

/** How the identity reply is spoiled. */
enum class IdentityFault
{
    none,
    /** 14 bytes: the last firmware character is missing. */
    shortReply,
    /** 16 bytes: a zero byte before the closing F7. */
    longReply,
    /** Third byte 7F instead of 00. */
    deviceByte7F
};

/** An emulated pedal on a virtual MIDI port pair. It answers the universal identity request,
    switches edit mode, and passes every other message to its protocols (added with addProtocol).
    It keeps its cells as images whose form its protocols define, an edit buffer, a current cell,
    a time-stamped traffic log, and faults that tests switch on.

    Messages arrive on the port system's thread; the pedal's state is locked while a message is
    handled, so tests may read it from any thread. */
class PedalEmulator
{
public:
    /** Plugs in a pair named after the settings' port name on the given port system (which must
        outlive the pedal). Time stamps come from the clock (the system's by default). */
    PedalEmulator (VirtualMidiPortSystem& ports, PedalSetup setup, std::shared_ptr<DeviceClock> clock = {});
    /** Unplugs the pair. */
    ~PedalEmulator();

    /** Adds a protocol; it is asked after the protocols added before it. */
    void addProtocol (std::unique_ptr<EmulatorProtocol> protocol);

    //==============================================================================
    /** The settings the pedal was made with. */
    const PedalSetup& getSetup() const noexcept { return setup; }
    /** The port pair (far end) the pedal answers on. */
    VirtualMidiPortSystem::Pair& getPair() noexcept { return *pair; }

    /** Plugs the pair in again after unplug (a new identifier, listed last). */
    void plugIn();
    /** The next plugIn leaves the pedal busy for ms: what it answers in that time (its identity) arrives only once
        that time is over, and with the latency after it (0: prompt, the default). Used once. */
    void setBusyAfterPlugIn (int ms);
    /** Unplugs the pair: it leaves the port lists and carries nothing more. */
    void unplug();
    /** True while the pair is plugged in. */
    bool isPluggedIn() const { return pair->isPluggedIn(); }

    //==============================================================================
    /** True while the pedal is in edit mode. */
    bool isEditMode() const;
    /** Sets the edit-mode state without any message. */
    void setEditMode (bool on);
    /** The pedal's current cell. */
    int getCurrentCell() const;
    /** Selects a cell on the pedal without telling the program: the edit buffer takes its image.
        Cells outside the pedal are ignored. A pedal that stores on leaving first keeps its edit buffer in
        the cell it leaves. */
    void setCurrentCell (int cell);
    /** Selects a cell as a player on the pedal does: like setCurrentCell, then sends the program
        change C0 cell to the program. */
    void pressCell (int cell);
    /** The number of cells. */
    int getNumCells() const noexcept { return setup.numCells; }
    /** A cell's image (empty outside the cells). */
    juce::MemoryBlock getCellImage (int cell) const;
    /** Replaces a cell's image; cells outside the pedal are ignored. */
    void setCellImage (int cell, const juce::MemoryBlock& image);
    /** Called with the cell after every change of a cell's image, under the pedal's lock and so before the
        pedal answers the message that changed it (none: nothing is called). */
    void setCellWrittenCallback (std::function<void (int cell)> callback);
    /** Called with the cell a pedal that stores on leaving has just stored its edit buffer into, as it changes to
        another cell, under the pedal's lock (the cell-written callback follows); the edit buffer still holds what
        was stored. None: nothing is called. */
    void setStoredOnLeavingCallback (std::function<void (int cell)> callback);
    /** Called with each message of the program's that the pedal took, once the pedal and its protocols have handled
        and answered it, under the pedal's lock; a message it missed or left unanswered in a silence is not passed
        on (none: nothing is called). */
    void setTakenCallback (std::function<void (const juce::MidiMessage&)> callback);
    /** The edit buffer's image. */
    juce::MemoryBlock getEditBuffer() const;
    /** Replaces the edit buffer's image. */
    void setEditBuffer (const juce::MemoryBlock& image);
    /** Makes the pedal store its edit buffer into the current cell whenever it changes to another cell, as
        a pedal set to save edits on its own does; nothing tells the program (off by default). */
    void setStoreEditBufferOnLeave (bool on);
    /** True while the tuner is on. */
    bool isTunerOn() const;
    /** Sets the tuner state. */
    void setTunerOn (bool on);

    //==============================================================================
    /** Stops answering from the n-th received message on (counted from 1 since the pedal was
        made; 0 answers always). A muted pedal logs what it receives and does nothing else. */
    void setMuteFrom (int n);
    /** Falls silent when a message of its own frame with the command arrives: that message and every later
        one go unanswered, as after setMuteFrom (-1: never, the default). */
    void setMuteOnCommand (int command);
    /** Answers the next `answered` messages, then leaves the `count` after them unanswered (logged, doing
        nothing, as after setMuteFrom) and answers again from the one after; count 0 stays silent until
        setMuteFrom (0). */
    void setMuteAfter (int answered, int count);
    /** True while a message the pedal receives next would go unanswered by one of the silences above, or will
        once the messages it is still to answer have come (setMuteOnCommand waiting for its command aside). */
    bool isSilenceAhead() const;
    /** The next message of the pedal's own frame with the command is logged and does nothing: it is not
        handled and not answered, as a message the pedal missed. Misses of different commands wait side by side;
        -1 forgets every one still waiting. after: the number of messages with the command let through first. */
    void ignoreNextCommand (int command, int after = 0);
    /** The number of messages that ignoreNextCommand made the pedal miss so far. */
    int getIgnoredCommands() const;
    /** The number of those that had the command. */
    int getIgnoredCommands (int command) const;
    /** The next program change the pedal receives is logged and does nothing: the pedal stays on its patch and
        tells nothing, as a pedal that missed the selection (bank selects before it are taken as usual). */
    void ignoreNextSelection();
    /** The number of selections that ignoreNextSelection made the pedal miss so far. */
    int getIgnoredSelections() const;
    /** Leaves the request for a cell's data unanswered, or answers it again. */
    void setDropCellReply (int cell, bool drop = true);
    /** True when requests for the cell's data go unanswered. */
    bool isCellReplyDropped (int cell) const;
    /** Spoils the identity reply. */
    void setIdentityFault (IdentityFault fault);
    /** Reports another family id in the identity reply (-1: the pedal's own). */
    void setReportedFamilyId (int familyId);
    /** Makes opening the pair's input and/or output port fail. */
    void setPortOpenFailure (bool failInput, bool failOutput);
    /** Delays every reply by ms. */
    void setLatency (int ms);
    /** The number of messages received so far. */
    int getNumReceived() const;

    //==============================================================================
    /** The pedal's traffic. */
    TrafficLog& getTraffic() noexcept { return traffic; }
    /** The clock of the traffic's time stamps. */
    DeviceClock& getClock() const noexcept { return *clock; }

    /** Sends a message to the program (logged, delayed by the latency). Protocols answer with it. */
    void reply (const juce::MidiMessage& message);
    /** The same, extraMs later than the latency: answers sent after it may arrive first. */
    void reply (const juce::MidiMessage& message, int extraMs);
    /** Sends a message built from bytes to the program. */
    void reply (std::initializer_list<juce::uint8> bytes);

    /** True for a message of the pedal's own frame F0 52 00 <family id> <command> … F7 of at least
        minSize bytes. */
    bool isOwnCommand (const juce::MidiMessage& message, int command, int minSize = 6) const;
    /** The identity reply as the pedal sends it now (faults applied). */
    juce::MidiMessage makeIdentityReply() const;

    /** The pedal's lock; protocols run with it held. */
    juce::CriticalSection& getLock() noexcept { return lock; }

    /** From a protocol's handleMessage: runs then once the message being handled has been handled (by the protocols
        after it too), still under the pedal's lock, so that what it sends follows the pedal's answer to it. */
    void afterThisMessage (std::function<void()> then);

private:
    void receive (const juce::MidiMessage& message);
    bool handleCommon (const juce::MidiMessage& message);

    VirtualMidiPortSystem& ports;
    const PedalSetup setup;
    std::shared_ptr<DeviceClock> clock;
    std::shared_ptr<VirtualMidiPortSystem::Pair> pair;
    TrafficLog traffic;

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<EmulatorProtocol>> protocols;
    std::vector<juce::MemoryBlock> cells;
    std::function<void (int)> cellWritten;
    std::function<void (int)> storedOnLeaving;
    std::function<void (const juce::MidiMessage&)> taken;
    std::vector<std::function<void()>> afterMessage;
    juce::MemoryBlock editBuffer;
    int currentCell = 0;
    bool editMode = false;
    bool storeOnLeave = false;
    bool tunerOn = false;
    int received = 0;
    int muteFrom = 0;
    /** The first message answered again after muteFrom (0: none). */
    int muteUntil = 0;
    int muteOnCommand = -1;
    // Per command: the messages with it still to let through before one is missed.
    std::map<int, int> ignoredCommandsWaiting;
    /** The messages missed so far, per command. */
    std::map<int, int> ignoredCommands;
    bool ignoreSelection = false;
    int ignoredSelections = 0;
    std::set<int> droppedCellReplies;
    IdentityFault identityFault = IdentityFault::none;
    int reportedFamilyId = -1;
    int latencyMs = 0;
    int busyAfterPlugInMs = 0;
    /** While busy after a plug-in: when that ends, on the pedal's clock (0: not busy). */
    juce::uint32 busyUntil = 0;

    JUCE_DECLARE_NON_COPYABLE (PedalEmulator)
};
} // namespace kz::emu
