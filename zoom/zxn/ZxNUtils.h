#pragma once

#include "zoom/device/PatchBitPiece.h"

#include <juce_core/juce_core.h>

/** The byte encodings of the ZxN pedals: numbers in 7-bit groups, the packing of 8-bit data into 7-bit
    bytes and back, the CRC-32 of patch and file transfers, bit fields located by lists of pieces, and the
    fixed fields of a patch image's 24-byte slot record and 12-byte patch-parameter record.

    Every operation is static and a pure function of its arguments, safe on any thread. The class is never
    instantiated. */
class ZxNUtils
{
public:
    /** Nothing to release; the class only groups static operations. */
    virtual ~ZxNUtils() = default;

    //==============================================================================
    /** Length of a slot record of the edit buffer. */
    static constexpr int slotRecordSize = 24;
    /** Length of the patch-parameter record. */
    static constexpr int patchParamsSize = 12;
    /** Number of parameter fields of a slot record. */
    static constexpr int numParamFields = 17;
    /** Id of the rhythm effect. */
    static constexpr int rhythmEffectId = 0x1e000010;

    //==============================================================================
    /** The reflected CRC-32 (polynomial 0xEDB88320, start value 0xFFFFFFFF) without final inversion. */
    static juce::uint32 crc32 (const juce::uint8* bytes, unsigned int length) noexcept;
    /** One byte of the CRC: (crc >> 8) ^ table[(crc ^ b) & 0xFF]. */
    static juce::uint32 crc32Step (juce::uint32 crc, juce::uint8 b) noexcept;

    /** Packs bytes into 7-bit bytes: blocks of up to 7 bytes, each after a header byte holding their top bits
        (0x40 for the block's first byte down to 0x01 for its seventh). n bytes give n + ceil(n / 7). */
    static juce::MemoryBlock pack7Bit (const juce::uint8* bytes, int length);
    /** Unpacks 7-bit bytes made by pack7Bit: m bytes give floor(m * 7 / 8). */
    static juce::MemoryBlock unpack7Bit (const juce::uint8* bytes, int length);

    /** The low 14 bits of a value as two 7-bit groups, least significant first. */
    static juce::MemoryBlock encode14Bit (int value);
    /** The sum of (byte[i] & 0x7F) << (7 * i) for count groups (at most 5 are meaningful). */
    static int decode7BitNumber (const juce::uint8* bytes, int count) noexcept;
    /** A 32-bit value (taken as unsigned) as five 7-bit groups, least significant first. */
    static juce::MemoryBlock encode32Bit (juce::int32 value);
    /** Joins count 7-bit groups, least significant first, into floor((7 * count - 1) / 8) bytes. */
    static juce::MemoryBlock decode7BitGroups (const juce::uint8* groups, int count);
    /** A 32-bit value from five 7-bit groups. */
    static juce::int32 decode32Bit (const juce::uint8* groups);
    /** A 64-bit value from ten 7-bit groups. */
    static juce::int64 decode64Bit (const juce::uint8* groups);

    //==============================================================================
    /** Reads a field from the first length bytes of an image; pieces at or beyond length are skipped. */
    static int readBitField (const juce::uint8* bytes, int length, const PatchBitField& field) noexcept;
    /** Writes a field into the first length bytes of an image; value bits no piece covers are lost and byte
        bits outside the pieces' masks stay. */
    static void writeBitField (int value, juce::uint8* bytes, int length, const PatchBitField& field) noexcept;

    /** The position coded by a single set bit: 1 -> 1, 2 -> 2, 4 -> 3 ... 0x8000 -> 16; anything else -> 0. */
    static int bitToIndex (int value) noexcept;

    /** Copies the longest run of whole characters of the text's UTF-8 form that has at most count bytes and
        at most count characters; writes no terminator. Returns the number of bytes copied. */
    static int copyUtf8Prefix (const juce::String& text, char* destination, int count);
    /** The bytes as text, ending at the first zero byte (zero unit) or after size bytes: UTF-16 after a UTF-16
        byte-order mark, read byte by byte at any offset, else UTF-8 (a UTF-8 byte-order mark is skipped).
        Invalid sequences, overlong forms and unpaired surrogates included, are dropped whole. */
    static juce::String textFromBytes (const juce::uint8* bytes, int size);
    /** The smallest multiple of step that is not below value (value itself for a step of 0 or less). */
    static int roundUpToMultiple (int value, int step) noexcept;

    //==============================================================================
    /** The on/off field of a slot record (1 bit). */
    static const PatchBitField& getOnOffField();
    /** The effect-id field of a slot record (29 bits). */
    static const PatchBitField& getEffectIdField();
    /** Parameter field index + 1 of a slot record (index 0..16); an empty field for other indexes. */
    static const PatchBitField& getParamField (int index);
    /** The unit flag mask of the patch-parameter record (9 bits, bit k for the unit at index k). */
    static const PatchBitField& getUnitFlagsField();
    /** The looper position of the patch-parameter record (one-hot, 9 bits). */
    static const PatchBitField& getLooperPositionField();
    /** The rhythm position of the patch-parameter record (one-hot, 9 bits). */
    static const PatchBitField& getRhythmPositionField();
    /** The patch volume of the patch-parameter record (7 bits). */
    static const PatchBitField& getPatchVolumeField();

    /** The on/off state of a 24-byte slot record. */
    static int readOnOff (const juce::uint8* record) noexcept;
    /** Stores the on/off state into a 24-byte slot record. */
    static void writeOnOff (juce::uint8* record, int on) noexcept;
    /** The effect id of a 24-byte slot record. */
    static int readEffectId (const juce::uint8* record) noexcept;
    /** Stores the effect id into a 24-byte slot record. */
    static void writeEffectId (juce::uint8* record, int effectId) noexcept;
    /** Parameter index + 1 (index 0..16) of a 24-byte slot record; 0 for other indexes. */
    static int readParam (const juce::uint8* record, int index) noexcept;
    /** Stores parameter index + 1 (index 0..16) into a 24-byte slot record; nothing for other indexes. */
    static void writeParam (juce::uint8* record, int index, int value) noexcept;

    /** The unit flag mask of a 12-byte patch-parameter record. */
    static int readUnitFlags (const juce::uint8* params) noexcept;
    /** Stores the unit flag mask. */
    static void writeUnitFlags (juce::uint8* params, int mask) noexcept;
    /** The looper's slot position (0 none; a pattern of several bits reads as 0). */
    static int readLooperPosition (const juce::uint8* params) noexcept;
    /** Stores the looper's slot position one-hot (0 none). */
    static void writeLooperPosition (juce::uint8* params, int position) noexcept;
    /** The rhythm's slot position (0 none; a pattern of several bits reads as 0). */
    static int readRhythmPosition (const juce::uint8* params) noexcept;
    /** Stores the rhythm's slot position one-hot (0 none). */
    static void writeRhythmPosition (juce::uint8* params, int position) noexcept;
    /** The patch volume 0..127. */
    static int readPatchVolume (const juce::uint8* params) noexcept;
    /** Stores the patch volume (its low 7 bits). */
    static void writePatchVolume (juce::uint8* params, int volume) noexcept;

    /** True for the rhythm effect's id. */
    static bool isRhythmEffect (int effectId) noexcept { return effectId == rhythmEffectId; }
    /** True for the ids of the four looper effects. */
    static bool isLooperEffect (int effectId) noexcept;

private:
    ZxNUtils() = delete;
};
