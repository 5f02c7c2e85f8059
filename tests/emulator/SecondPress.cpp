/*
 * Makes one delayed footswitch press on a pedal from a thread of its own. A press is first armed,
 * becomes due when follow is triggered by a message the pedal took or by notePress, and is made by
 * run once its time has come. All of this state is guarded by the pedal's own lock, so a press
 * never lands in the middle of a message being handled.
 */
#include "emulator/SecondPress.h"

#include <cmath>
#include <utility>

namespace kz::emu
{
// The thread is the last member declared, so everything run reads is initialised before it starts.
SecondPress::SecondPress (PedalEmulator& pedalToUse, Press pressToUse)
    : pedal (pedalToUse),
      press (std::move (pressToUse)),
      thread ([this] { run(); })
{
    // The pedal holds a single taken callback, so this replaces any set before.
    pedal.setTakenCallback (
        [this] (const juce::MidiMessage& message)
        {
            if (isLoadSelectionOrRead (pedal, message))
                follow();
        });
}

SecondPress::~SecondPress()
{
    // Once the callback is gone no message the pedal takes reaches the hand (the pedal calls it under its lock).
    pedal.setTakenCallback ({});
    stopping = true;
    wake.signal();
    // The caller must not hold the pedal's lock here: run needs it to get round to its stop check,
    // and the join would never end.
    thread.join();
}

void SecondPress::arm (int cell, int ms, bool afterPresses)
{
    const juce::ScopedLock sl (pedal.getLock());
    armedCell = cell;
    armedMs = juce::jmax (0, ms);
    armedAfterPresses = afterPresses;
    dueCell = -1;
}

void SecondPress::notePress()
{
    const juce::ScopedLock sl (pedal.getLock());
    if (armedAfterPresses)
        follow();
}

bool SecondPress::cancel()
{
    const juce::ScopedLock sl (pedal.getLock());
    const bool waiting = armedCell >= 0 || dueCell >= 0;
    armedCell = dueCell = -1;
    return waiting;
}

bool SecondPress::isArmed() const
{
    const juce::ScopedLock sl (pedal.getLock());
    return armedCell >= 0;
}

bool SecondPress::isDue() const
{
    const juce::ScopedLock sl (pedal.getLock());
    return dueCell >= 0;
}

int SecondPress::getPressesMade() const
{
    const juce::ScopedLock sl (pedal.getLock());
    return made;
}

bool SecondPress::isLoadSelectionOrRead (const PedalEmulator& pedal, const juce::MidiMessage& message)
{
    if (message.isProgramChange())
        return true;
    for (const int command : { 0x28, 0x29, 0x09, 0x46 })
        if (pedal.isOwnCommand (message, command))
            return true;
    const auto* raw = message.getRawData();
    // The minimum of 7 bytes makes raw[5] a data byte and not the closing F7.
    return pedal.isOwnCommand (message, 0x64, 7) && raw[5] == 0x13;
}

void SecondPress::follow()
{
    // Under the pedal's lock.
    if (armedCell < 0)
        return;
    // Disarming here means later messages do not move a press already due. Armed with 30 ms and
    // triggered at 1000, it is due at 1030.
    dueCell = std::exchange (armedCell, -1);
    dueAt = juce::Time::getMillisecondCounterHiRes() + armedMs;
    wake.signal();
}

void SecondPress::run()
{
    while (! stopping)
    {
        int waitMs = 100;
        {
            const juce::ScopedLock sl (pedal.getLock());
            if (dueCell >= 0)
            {
                const auto left = dueAt - juce::Time::getMillisecondCounterHiRes();
                if (left <= 0)
                {
                    // Cleared before the press and under the same lock, so cancel either stops the
                    // press or finds it finished. On an unplugged pedal the press is dropped and
                    // not counted.
                    const auto cell = std::exchange (dueCell, -1);
                    if (pedal.isPluggedIn())
                    {
                        press (cell);
                        ++made;
                    }
                    continue;
                }
                // Rounded up so the thread does not wake just short of the time: 29.6 ms left
                // waits 30.
                waitMs = juce::jmax (1, (int)std::ceil (left));
            }
        }
        // Waits without the lock, so the pedal can go on handling messages.
        wake.wait (waitMs);
    }
}
} // namespace kz::emu
