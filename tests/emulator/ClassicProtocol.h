#pragma once

#include "emulator/EmulatorProtocol.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace kz::emu
{
/** The requests every classic pedal (1on and MS families) answers. Cell images and the edit buffer
    are whole edit-buffer messages F0 52 00 <family id> 28 <data> F7.

    - F0 52 00 id 33 F7: the current cell, answered with the program change C0 n.
    - F0 52 00 id 29 F7: the edit buffer, answered with its image.
    - F0 52 00 id 09 00 00 n F7: cell n, answered with F0 52 00 id 08 00 00 n, the data length in two
      7-bit groups (low first), the data, the CRC-32 of the data in five 7-bit groups (low first), F7.
      Cells outside the pedal and dropped cells get no answer.
    - C0 n: selects cell n (the edit buffer takes its image).
    - F0 52 00 id 28 … F7: replaces the edit buffer.
    - B0 4A v: tuner on (v ≥ 40 hex) or off.

    The player's side: turnKnob changes one parameter of the edit buffer and sends the parameter-change
    notice F0 52 00 id 31 <unit> <parameter> <value low 7 bits> <value high 7 bits> F7.

    A classic pedal has no answer that refuses a write: a write it cannot take (failNextStore,
    setIgnoreEveryStore) goes unanswered and changes neither the edit buffer nor the cell. */
class ClassicProtocol : public EmulatorProtocol
{
public:
    /** Pedal behaviour that real pedals may not share. */
    struct Options
    {
        /** Answer an edit-buffer write with the acknowledgement F0 52 00 id 00 00 F7. */
        bool acknowledgeWrites = true;
        /** An edit-buffer write also becomes the current cell's image (the pedal keeps it). */
        bool storeEditBufferWrites = true;
        /** Answer a program change from the program with the same program change. */
        bool echoProgramChange = false;
        /** Made-up images are patches of the family's real size ("Patch <n>", packed by the
            emulator's own classic packing) instead of placeholderDataSize arbitrary bytes. */
        bool familySizedImages = false;
        /** Data bytes of the arbitrary made-up image of a cell that has none. */
        int placeholderDataSize = 16;
        /** A shipped effect catalogue (effects-1on.xml or effects-ms.xml): made-up images are the
            model's factory patches with real effects from it (ClassicFactoryPatches). */
        juce::File factoryCatalogue;
    };

    /** A protocol with the default options. */
    ClassicProtocol();
    /** A protocol with the given options. */
    explicit ClassicProtocol (Options options);

    /** Gives every cell without an image a made-up one (different per cell) and loads the current
        cell into the edit buffer. */
    void attached (PedalEmulator& pedal) override;
    bool handleMessage (PedalEmulator& pedal, const juce::MidiMessage& message) override;

    //==============================================================================
    /** The player turns a knob on the pedal: the 1on models' patch volume (unit 0A, parameter 2), the MS
        models' first parameter of the first effect (unit 0, parameter 2), both at the edit buffer's own
        packing, so that the image stays a valid patch. The parameter takes the value (0-127), or the value
        plus one when it holds the value already, so that a turn always changes the patch; then the notice
        goes to the program. An edit buffer that is not a patch of the family's size is left alone (false).
        Call it without holding the pedal's lock or with it; it takes the lock. */
    bool turnKnob (PedalEmulator& pedal, int value);

    /** The next edit-buffer write goes unanswered and is not taken (neither edit buffer nor cell); the
        writes after it are served again. */
    void failNextStore();
    /** The next count edit-buffer writes go unanswered and are not taken, as by failNextStore; the writes after them
        are served again. */
    void failNextStores (int count);
    /** While on, every edit-buffer write goes unanswered and is not taken, as by a pedal whose memory has
        worn out; off serves them again. */
    void setIgnoreEveryStore (bool on);
    /** The number of edit-buffer writes failNextStore(s) and setIgnoreEveryStore have failed so far. */
    int getFailedStores() const;
    /** Right after answering the next question of which cell it is on (asked while it is on whileOn; -1: on any),
        the player presses the cell's footswitch (PedalEmulator::pressCell): the program hears the answer first, then
        the press. -1 forgets one waiting. */
    void pressAfterNextQuestion (int cell, int whileOn = -1);
    /** True while a press armed by pressAfterNextQuestion waits for its question. */
    bool isPressAfterQuestionArmed() const;
    /** Right after taking the program's next selection of the cell `selected` (-1: of any cell), the player presses the
        cell's footswitch (PedalEmulator::pressCell): the pedal is on the pressed cell when the program's next message
        comes. A cell of -1 forgets one waiting. */
    void pressAfterNextSelection (int cell, int selected);
    /** True while a press armed by pressAfterNextSelection waits for its selection. */
    bool isPressAfterSelectionArmed() const;
    /** The acknowledgement of an edit-buffer write, the one after the next `writesBefore` writes, goes out ms later
        than the pedal's other answers (ms < 0: never); the write itself is taken as usual. Answers sent meanwhile,
        acknowledgements of later writes too, are not held back by it. */
    void delayAcknowledgement (int ms, int writesBefore = 0);

    /** A patch of the family's real size for a cell: the pedal's empty patch named "Patch <cell>",
        as the whole edit-buffer message F0 52 00 id 28 … F7. */
    static juce::MemoryBlock makeFamilyImage (int familyId, int cell);
    /** The made-up image of a cell: F0 52 00 id 28, dataSize bytes that depend on the cell, F7. */
    static juce::MemoryBlock makePlaceholderImage (int familyId, int cell, int dataSize);
    /** The pedal's answer to the data request of a cell with the given image. */
    static juce::MidiMessage makeCellDump (int familyId, int cell, const juce::MemoryBlock& image);
    /** CRC-32 (reflected, polynomial EDB88320) of bytes. */
    static juce::uint32 crc32 (const juce::uint8* data, size_t size);

private:
    Options options;
    std::atomic<bool> failNext{ false }, ignoreEvery{ false };
    std::atomic<int> failedStores{ 0 }, storesToFail{ 0 };
    // The writes still to pass before the acknowledgement that is delayed (-1: none armed), and its delay.
    std::atomic<int> writesBeforeLateAck{ -1 }, lateAckMs{ 0 };
    // The cell pressed after a question (-1: none armed), and the cell the pedal must be on when asked (-1: any).
    // Under pressLock.
    juce::CriticalSection pressLock;
    int pressAfterQuestion = -1, pressWhileOn = -1;
    // The cell pressed after a selection (-1: none armed) and the cell that selection is of. Under pressLock.
    int pressAfterSelection = -1, pressAfterSelectionOf = -1;
};
} // namespace kz::emu
