#pragma once

// The program with emulated pedals in place of the system's MIDI ports, for tests and benchmarks. The
// test build's entry (EmulatedMain.cpp) starts it as a process; whole-program tests start the same
// application object in their own process, where they can reach the emulated pedals' memory.
//   KZ_EMULATED_PEDALS      model ids, comma separated (for example "zg3n,Ms50g"): the pedals plugged in
//   KZ_EMULATED_OPEN        "first": opens the first pedal the scan finds
//   KZ_EMULATED_READY_FILE  a file created once the opened pedal's cells are all read
//   KZ_EMULATED_TIMELINE_FILE a file that gets a line for each step of the start with the first pedal, when it
//                           ended and how many messages the pedal had received by then (StartupTimeline.h)
//   KZ_EMULATED_EXIT_REPORT a file written after the program has shut down: for each pedal a line
//                           "pedal <index> edit-mode <on|off>", then "sent <hex>" for each message it got
//   KZ_EMULATED_SETTING_FILE a file watched while the program runs: once it appears, its "key=value" is
//                           set in the settings (as a preference change does, saved later) and it is deleted
//   KZ_EMULATED_MOVE_FILE   a file watched while the program runs: once it appears, the open pedal's current
//                           patch is moved to the position it holds (as a drag in the patch list does), and
//                           it is deleted
//   KZ_EMULATED_RENAME_FILE a file watched while the program runs: once it appears, its text is typed into the
//                           shown patch's name field (an edit not yet stored), and it is deleted once the view
//                           shows the patch as changed
//   KZ_EMULATED_SELECT_FILE a file watched while the program runs: once it appears, the row of the patch list it
//                           names is selected as a click on it does, and it is deleted
//   KZ_EMULATED_BOX_LOG     a file that gets a line "shown|<title>|<button texts...>" for each box the program
//                           shows modally (questions, messages, progress windows), then "text|<title>|<its
//                           message on one line>" and "button|<title>|<text>|<x y w h>" for each button (where it
//                           is in the box's window), and "closed|<title>" when it goes
//   KZ_EMULATED_ANSWER_FILE a file watched while a box is shown: once it names one of the box's buttons, that
//                           button is clicked and the file deleted
//   KZ_EMULATED_LATENCY_MS  every pedal answers this many milliseconds late (a slow pedal) once the opened
//                           pedal's cells are read
//   KZ_EMULATED_STORE_FAULT how the ZxN pedals meet the program's patch writes: "refuse" answers each with the
//                           status "Flash Write Error Defect" and stores nothing; "silent" falls silent at the
//                           first one, answering neither it nor anything after it
//   KZ_EMULATED_MEMORY_FILE the first pedal's cells, one line "<cell> <hex>" each, written at start and again
//                           whenever a cell changes, before the pedal answers: what a real pedal would keep
//                           when the program ends in any way

#include "emulated_app/StartupTimeline.h"
#include "emulator/PedalEmulator.h"
#include "zoom/app/PlimApplication.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <memory>
#include <vector>

namespace kz::emulator
{
class ZxnPedalActions;
class ZxnProtocol;
} // namespace kz::emulator

namespace kz::emu
{
class ClassicProtocol;
} // namespace kz::emu

namespace kz::emulated
{
/** The registry's row of a model id (compared without case), or none. */
const PlimModelRecord* findModel (const juce::String& modelId);

/** An emulated pedal of the model, plugged into the ports: the registry's identity and newest firmware,
    its cells filled with factory patches of the shipped catalogues. None for a model the emulator does
    not serve. zxnProtocol and zxnActions (when given) receive the protocol and the player's side of a ZxN
    pedal, for fault injection and actions on the pedal, and none for another family; classicProtocol
    likewise receives a classic pedal's protocol, and none for a ZxN pedal. */
std::unique_ptr<kz::emu::PedalEmulator> makePedal (VirtualMidiPortSystem& ports, const PlimModelRecord& model,
                                                   kz::emulator::ZxnProtocol** zxnProtocol = nullptr,
                                                   kz::emulator::ZxnPedalActions** zxnActions = nullptr,
                                                   kz::emu::ClassicProtocol** classicProtocol = nullptr);

/** The product's application with the pedals named in KZ_EMULATED_PEDALS plugged into virtual ports
    before it starts. */
class EmulatedApplication : public PlimApplication
{
public:
    EmulatedApplication();
    ~EmulatedApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    /** The plugged-in pedals in the order of KZ_EMULATED_PEDALS (unknown models left out); they stay until
        the application object is deleted. */
    const std::vector<std::unique_ptr<kz::emu::PedalEmulator>>& getPedals() const noexcept { return pedals; }
    /** The protocol of the pedal at the index when it is a ZxN pedal (none otherwise), for fault injection. */
    kz::emulator::ZxnProtocol* getZxnProtocol (size_t index) const
    {
        return index < zxnProtocols.size() ? zxnProtocols[index] : nullptr;
    }
    /** The protocol of the pedal at the index when it is a classic pedal (none otherwise), for the player's
        knobs and fault injection. */
    kz::emu::ClassicProtocol* getClassicProtocol (size_t index) const
    {
        return index < classicProtocols.size() ? classicProtocols[index] : nullptr;
    }
    /** The player's side of the pedal at the index when it is a ZxN pedal (none otherwise). */
    kz::emulator::ZxnPedalActions* getZxnActions (size_t index) const
    {
        return index < zxnActions.size() ? zxnActions[index] : nullptr;
    }

private:
    class FirstPedalOpener;
    class FileTrigger;
    class BoxWatcher;

    void writeExitReport (const juce::File& file) const;

    std::shared_ptr<VirtualMidiPortSystem> ports;
    std::vector<std::unique_ptr<kz::emu::PedalEmulator>> pedals;
    std::unique_ptr<StartupTimeline> timeline;
    std::vector<kz::emulator::ZxnProtocol*> zxnProtocols;
    std::vector<kz::emulator::ZxnPedalActions*> zxnActions;
    std::vector<kz::emu::ClassicProtocol*> classicProtocols;
    std::unique_ptr<FirstPedalOpener> opener;
    std::vector<std::unique_ptr<FileTrigger>> triggers;
    std::unique_ptr<BoxWatcher> boxWatcher;
};
} // namespace kz::emulated
