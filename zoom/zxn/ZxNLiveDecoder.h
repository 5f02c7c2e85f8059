#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** One message a ZxN pedal sends on its own, as the live handling sees it. */
struct ZxNLiveMessage
{
    enum class Kind
    {
        /** Nothing the live handling uses (also a dump of a wrong length). */
        other,
        /** Tuner readings: Control Change 98 (note) or 99 (meter position), on any channel. */
        tunerNote,
        tunerMeter,
        /** Any other Control Change. */
        controlChange,
        /** Bank select on channel 1: Control Change 0 (bank group) and 32 (bank). */
        bankGroupSelect,
        bankSelect,
        /** Program change on channel 1. */
        programChange,
        /** The tuner switched on (64 0B) or off (64 0C) at the pedal. */
        tunerOn,
        tunerOff,
        /** An edit-buffer dump (64 12) or a patch message (45) whose length fields agree. */
        editBufferDump,
        patchDump,
        /** A parameter changed on the pedal (64 03, not an answer): unit, parameter, value. */
        parameterChange
    };

    Kind kind = Kind::other;
    /** The Control Change or program value, the tuner reading, or the parameter's value. */
    int value = 0;
    /** Parameter changes: the unit (chain position, 9 name, 10 patch level) and the parameter number. */
    int unit = 0;
    int parameter = 0;
};

/** Reads the messages a ZxN pedal sends on its own: what they are and the numbers they carry. It holds no
    state and touches no device; the device decides what each message changes. */
class ZxNLiveDecoder
{
public:
    /** Header sizes of the dumps: 64 12 is F0 52 id 6E 64 12 xx, size (2 bytes); 45 is F0 52 id 6E 45,
        group, bank, patch, size (2 bytes each). Both end with the packed data, a 5-byte CRC and F7. */
    static constexpr int editBufferDumpHeaderSize = 9;
    static constexpr int patchDumpHeaderSize = 13;
    /** The size of a parameter message. */
    static constexpr int parameterMessageSize = 15;
    /** Tuner note and meter Control Change numbers. */
    static constexpr int tunerNoteController = 98, tunerMeterController = 99;

    /** What a message is, for a family's frames, with dumps checked against the largest patch. */
    static ZxNLiveMessage decode (const juce::MidiMessage& message, int familyId, int maxPatchDataSize);

    /** True for a system-exclusive message F0 52 xx <family> starting with the command bytes. */
    static bool isFrame (const juce::MidiMessage& message, std::initializer_list<juce::uint8> command, int familyId);

    /** True when a dump with a header of the size closes with F7, its size field names 1 to
        maxPatchDataSize bytes and its packed data is exactly as long as that size packs to. */
    static bool isDumpLengthValid (const juce::MidiMessage& message, int headerSize, int maxPatchDataSize);

    /** The parameter change a message carries; false when it is none. */
    static bool readParameterChange (const juce::MidiMessage& message, int familyId, ZxNLiveMessage& change);

    /** The body (from the command byte on, without F0 52 id 6E and F7) of a patch message for a patch
        address that carries an edit-buffer dump's data: 45, the address as 14-bit numbers, then the dump's
        bytes from its size field on. The dump must be a valid one. */
    static std::vector<juce::uint8> patchBodyFromEditBufferDump (const juce::MidiMessage& dump, int bankGroup, int bank,
                                                                 int patch);
};
