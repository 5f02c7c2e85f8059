#pragma once

#include "zoom/device/PlimRawPresetData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace kz::test
{
/** Raw MIDI bytes, compared and printed element by element in test failures. */
using Bytes = std::vector<juce::uint8>;

/** A pedal's system-exclusive frame: F0 52 00 <family> <body> F7. Made at its full size and filled in:
    growing a vector from a short literal trips false bounds warnings of GCC 12. */
inline Bytes zoomFrame (juce::uint8 family, const Bytes& body)
{
    Bytes out (body.size() + 5, 0xF7);
    const juce::uint8 head[] = { 0xF0, 0x52, 0x00, family };
    std::copy (std::begin (head), std::end (head), out.begin());
    std::copy (body.begin(), body.end(), out.begin() + 4);
    return out;
}

inline Bytes bytesOf (const juce::MidiMessage& m) { return { m.getRawData(), m.getRawData() + m.getRawDataSize() }; }

inline Bytes bytesOf (const std::shared_ptr<PlimRawPresetData>& data)
{
    return data == nullptr ? Bytes() : Bytes (data->getData(), data->getData() + data->getSize());
}

/** The patch's bytes as a memory block (the pedal emulator's form); empty for none. */
inline juce::MemoryBlock blockOf (const std::shared_ptr<PlimRawPresetData>& data)
{
    return data != nullptr ? juce::MemoryBlock (data->getData(), (size_t)data->getSize()) : juce::MemoryBlock();
}

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const juce::uint8*> (block.getData());
    return { p, p + block.getSize() };
}

inline juce::MidiMessage messageOf (const Bytes& bytes) { return juce::MidiMessage (bytes.data(), (int)bytes.size()); }

inline std::shared_ptr<PlimRawPresetData> rawOf (const Bytes& bytes)
{
    return std::make_shared<PlimRawPresetData> (bytes.data(), (int)bytes.size());
}
} // namespace kz::test
