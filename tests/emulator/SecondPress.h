#pragma once

#include "emulator/PedalEmulator.h"

#include <atomic>
#include <functional>
#include <thread>

namespace kz::emu
{
/** The player's foot on a pedal's footswitches, for a press that comes a few milliseconds after something else: after
    the pedal has taken (and answered) the program's next load, selection or read of a patch, or after a press the
    player made just before. The press lands while the program is still busy with what came before it: the load, the
    read or the report of the first press may be on its way, or just taken.

    The press is made on a thread of its own, under the pedal's lock, by the function given (the pedal's own way of
    pressing a footswitch: a ZxN pedal reports the bank as well). The hand watches what the pedal takes through its
    taken callback, so it is made after the pedal and must go before the pedal does. */
class SecondPress
{
public:
    /** Presses the cell's footswitch on the pedal. */
    using Press = std::function<void (int cell)>;

    SecondPress (PedalEmulator& pedal, Press press);
    /** Stops the hand; a press armed or due is not made. */
    ~SecondPress();

    /** The player will press the cell's footswitch ms after the pedal next takes a load, a selection or a read of a
        patch from the program, or, with afterPresses, after notePress if that comes first. Replaces a press armed or
        due before. */
    void arm (int cell, int ms, bool afterPresses);
    /** The player pressed a footswitch: a press armed to follow one follows it. */
    void notePress();
    /** Forgets a press armed or due that has not been made; true when there was one. */
    bool cancel();

    /** True while a press is armed and waits for what it follows. */
    bool isArmed() const;
    /** True while a press follows what it waited for and is not made yet. */
    bool isDue() const;
    /** The presses made so far. */
    int getPressesMade() const;

    /** True for a message of the program's that loads a patch into the pedal's edit buffer, selects a patch or reads
        one: a program change, and on the pedal's own frame 28 (a load), 29 and 64 13 (the edit buffer asked for),
        09 and 46 (a patch of the memory asked for). */
    static bool isLoadSelectionOrRead (const PedalEmulator& pedal, const juce::MidiMessage& message);

private:
    void follow();
    void run();

    PedalEmulator& pedal;
    Press press;
    juce::WaitableEvent wake;
    std::atomic<bool> stopping{ false };
    // Under the pedal's lock: the press armed (-1: none) and its delay, and the press due (-1: none) and when.
    int armedCell = -1, armedMs = 0, dueCell = -1, made = 0;
    bool armedAfterPresses = false;
    double dueAt = 0;
    std::thread thread;
};
} // namespace kz::emu
