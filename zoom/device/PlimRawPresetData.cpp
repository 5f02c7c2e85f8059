/*
 * Owns a byte array that is filled by copying, so an instance never refers to memory of its caller
 * or of another instance.
 */
#include "zoom/device/PlimRawPresetData.h"

PlimRawPresetData::PlimRawPresetData() = default;

PlimRawPresetData::PlimRawPresetData (const juce::uint8* data, int count)
{
    if (data != nullptr && count > 0)
        bytes.addArray (data, count);
}

PlimRawPresetData::PlimRawPresetData (const juce::MidiMessage& message)
    : PlimRawPresetData (message.getRawData(), message.getRawDataSize())
{
}

PlimRawPresetData::~PlimRawPresetData() = default;

std::shared_ptr<PlimRawPresetData> PlimRawPresetData::copy() const
{
    return std::make_shared<PlimRawPresetData> (getData(), getSize());
}

bool PlimRawPresetData::equals (const juce::MidiMessage& message) const
{
    const auto size = message.getRawDataSize();
    // With the sizes equal, memcmp stays within both buffers; two empty contents match without it.
    return size == getSize() && (size == 0 || std::memcmp (message.getRawData(), getData(), (size_t)size) == 0);
}

void PlimRawPresetData::setData (const juce::uint8* data, int count)
{
    if (data == nullptr || count <= 0)
        return;

    // Overwriting in place keeps pointers obtained from getData valid; any other count may move
    // the storage.
    if (count == getSize())
    {
        std::memcpy (bytes.getRawDataPointer(), data, (size_t)count);
        return;
    }

    bytes.clearQuick();
    bytes.addArray (data, count);
}
