#pragma once

#include "zoom/app/PlimModelFactory.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfoSet.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/device/VirtualMidiPortSystem.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kz::fuzz
{
/** JUCE's message manager on the fuzzing thread, made once: devices post work to it. */
inline void initialiseJuce() { static juce::ScopedJuceInitialiser_GUI juce; }

/** Runs what the code under test posted, so that nothing piles up between inputs. */
inline void runPostedMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); }

/** A closed device of every registered model, made once, in registry order. */
inline const std::vector<std::shared_ptr<PlimDevice>>& allModels()
{
    static PlimHrdwDeviceManager manager (std::make_shared<VirtualMidiPortSystem>());
    static const auto devices = []
    {
        std::vector<std::shared_ptr<PlimDevice>> made;

        for (const auto& row : PlimModelRecord::getAll())
            if (auto device = PlimModelFactory::create (manager, row.familyId,
                                                        row.subType == PlimModelRecord::anySubType ? 0 : row.subType,
                                                        row.displayName))
                made.push_back (device);

        return made;
    }();

    return devices;
}

/** The MIDI message a port would hand on for the bytes: a status byte first (0xF0 when the bytes start with
    a data byte); a system-exclusive message holds data bytes and ends in 0xF7, any other message has the
    length its status byte gives. */
inline juce::MidiMessage messageOf (const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes;

    if (size == 0 || data[0] < 0x80)
        bytes.push_back (0xF0);

    bytes.insert (bytes.end(), data, data + size);

    if (bytes[0] == 0xF0)
    {
        for (size_t i = 1; i < bytes.size(); ++i)
            bytes[i] &= 0x7F;

        bytes.push_back (0xF7);
    }
    else
    {
        bytes.resize ((size_t)juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]), 0);

        for (size_t i = 1; i < bytes.size(); ++i)
            bytes[i] &= 0x7F;
    }

    return juce::MidiMessage (bytes.data(), (int)bytes.size());
}

/** Stops the run when a property that must hold does not. */
inline void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}
} // namespace kz::fuzz
