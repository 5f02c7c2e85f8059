#pragma once

#include "emulator/zxn/ZxnProtocol.h"

#include <string>

namespace kz::emulator
{
/** The player's side of an emulated ZxN pedal: what the pedal sends on its own when someone turns a knob,
    renames the patch, changes the tempo, presses a footswitch or uses the tuner, and the pedal's answers to
    the program's live messages (parameter and tempo writes, tuner on and off, edit-buffer request, patch
    selection). Added in front of ZxnProtocol, whose patch memory serves swaps and moves.

    Knob turns and renames change the pedal's edit buffer too (read and written with the emulator's own PTCF
    code), so an edit-buffer dump afterwards carries them. */
class ZxnPedalActions : public kz::emu::EmulatorProtocol
{
public:
    /** Actions for a pedal of the layout. */
    explicit ZxnPedalActions (ZxnProtocol::Layout layout);

    void attached (kz::emu::PedalEmulator& pedal) override;
    bool handleMessage (kz::emu::PedalEmulator& pedal, const juce::MidiMessage& message) override;

    //==============================================================================
    /** The player chooses a cell: bank select (group and bank) and program change go to the program. */
    void pressFootswitch (int cell);
    /** Sends the bank selects and program change of the cell without choosing it, as a report of a selection
        that comes late: the pedal's current cell and edit buffer stay as they are. */
    void reportCell (int cell);
    /** Right after the pedal next takes a load of its edit buffer (28) or a selection of a patch from the program, and
        has answered it, the player presses the cell's footswitch (pressFootswitch): the program hears the pedal's
        answer first, then the press, and its next message meets the pedal on the pressed patch. -1 forgets one
        waiting. */
    void pressAfterNextLoadOrSelection (int cell);
    /** True while a press armed by pressAfterNextLoadOrSelection waits for its load or selection. */
    bool isPressAfterLoadOrSelectionArmed() const;
    /** Just before the pedal takes the program's next selection of the cell, the player turns a knob (turnKnob) on
        the patch the pedal is still on: the notice reaches the program before the pedal's answer to the selection.
        A cell of -1 forgets one waiting. */
    void turnKnobBeforeNextSelectionOf (int cell, int unit, int parameter, int value);
    /** True while a knob armed by turnKnobBeforeNextSelectionOf waits for its selection. */
    bool isKnobBeforeSelectionArmed() const;
    /** The player turns a knob: parameter (0 on/off, k + 2 the k-th parameter) of a unit to a value. */
    void turnKnob (int unit, int parameter, int value);
    /** The player renames the edit buffer's patch: one name message per changed character, 0 after the end. */
    void rename (const std::string& name);
    /** The player sets the tempo (unit 0A, parameter 2). */
    void changeTempo (int bpm);
    /** The tuner switched on or off at the pedal (64 0B / 64 0C). */
    void switchTuner (bool on);
    /** The tuner hears a note: Control Change 98 (note) and 99 (meter position). */
    void tunerReading (int note, int meter);
    /** The player stores the edit buffer into the current cell: the pedal sends the patch (45). */
    void storeEditBuffer();
    /** The pedal sends its edit buffer unasked (64 12), as after a change made on the pedal. */
    void sendEditBuffer();
    /** Sends any bytes to the program as the pedal's own message. */
    void send (const std::vector<uint8_t>& bytes);

    //==============================================================================
    /** Echo the program's patch selection back with the pedal's own bank select and program change, as a
        pedal does once it has switched (on by default). */
    void setEchoSelection (bool on);
    /** Answer the program's edit-buffer requests (64 13) with a dump (on by default); off, they go
        unanswered, as by a pedal busy elsewhere. */
    void setAnswerEditBufferRequests (bool on);
    /** Answers the program's tempo writes with the bytes instead of 64 03 01 0A ... (empty: normal). */
    void setTempoAnswer (const std::vector<uint8_t>& bytes);
    /** Refuses the program's patch writes (45) to the cell with the status code, storing nothing (-1: none). */
    void failStoreAt (int cell, int code = 3);
    /** The tempo as last written or set. */
    int getTempo() const;
    /** The parameter writes (64 03 00 ...) received from the program, as bytes. */
    std::vector<std::vector<uint8_t>> getParameterWrites() const;
    /** The cells selected by the program, in order. */
    std::vector<int> getSelections() const;

private:
    void reply (const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> editBufferDump() const;
    std::vector<uint8_t> patchMessageOf (int cell, const std::vector<uint8_t>& image) const;
    void applyToEditBuffer (int unit, int parameter, int value);
    int cellOf (int group, int bank, int patch) const;

    kz::emu::PedalEmulator* pedal = nullptr;
    ZxnProtocol::Layout layout;
    mutable juce::CriticalSection lock;
    bool echoSelection = true;
    bool answerEditBufferRequests = true;
    std::vector<uint8_t> tempoAnswer;
    int tempo = 120;
    int failingCell = -1, failingCode = 3;
    int bankGroup = 0, bank = 0;
    // The cell pressed after the program's next load or selection (-1: none armed).
    int pressAfterLoadOrSelection = -1;
    // The knob turned before the program's next selection of knobBeforeSelectionOf (-1: none armed).
    int knobBeforeSelectionOf = -1, knobUnit = 0, knobParameter = 0, knobValue = 0;
    std::vector<std::vector<uint8_t>> parameterWrites;
    std::vector<int> selections;
};

/** An emulated ZxN pedal of a model as makeZxnPedal makes it, with the player's actions in front of its
    protocol. actions and protocol (when given) receive the two parts; an empty port name gives the model's
    display name in capitals. */
std::unique_ptr<kz::emu::PedalEmulator> makeZxnLivePedal (VirtualMidiPortSystem& ports, const ZxnModel& model,
                                                          const juce::File& catalogue,
                                                          std::shared_ptr<DeviceClock> clock, ZxnPedalActions** actions,
                                                          ZxnProtocol** protocol, const juce::String& portName = {});
} // namespace kz::emulator
