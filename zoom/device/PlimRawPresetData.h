#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The bytes of one patch exactly as the pedal family stores and transfers them. Always held by
    std::shared_ptr; cells, patch records and editors share it. */
class PlimRawPresetData
{
public:
    /** No bytes. */
    PlimRawPresetData();
    /** A copy of count bytes (none for a null pointer or a count of 0 or less). */
    PlimRawPresetData (const juce::uint8* data, int count);
    /** A copy of the message's raw bytes, status and end byte included. */
    explicit PlimRawPresetData (const juce::MidiMessage& message);
    /** Releases the bytes. */
    virtual ~PlimRawPresetData();

    /** A new record with the same bytes. */
    std::shared_ptr<PlimRawPresetData> copy() const;
    /** True when the message has the same number of bytes and the same bytes. */
    bool equals (const juce::MidiMessage& message) const;
    /** A count of 0 (or a null pointer) keeps the bytes; a count equal to the size overwrites them in
        place; any other count replaces the content. */
    void setData (const juce::uint8* data, int count);

    /** The bytes. */
    const juce::uint8* getData() const noexcept { return bytes.getRawDataPointer(); }
    /** The number of bytes. */
    int getSize() const noexcept { return bytes.size(); }
    /** The byte array itself. */
    const juce::Array<juce::uint8>& getBytes() const noexcept { return bytes; }

private:
    juce::Array<juce::uint8> bytes;
};
