#pragma once

#include "emulator/zxn/ZxnModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kz::emulator
{
/** A ZxN patch as the pedal keeps it, with the emulator's own writer and reader of its PTCF image.

    The slot and patch-parameter records are treated as little-endian bit streams (bit b of byte k is bit
    8k + b) whose fields are runs of consecutive bits; the product describes the same records by byte
    pieces, so tests compare two independent readings of the layout.
*/
struct ZxnPatchImage
{
    /** Number of parameter fields of a slot record. */
    static constexpr int numParams = 17;

    /** One effect of the chain. */
    struct Unit
    {
        /** Effect id. */
        int32_t id = 0;
        /** Chain positions the unit takes (1 or 2 on real pedals). */
        int width = 1;
        /** On/off state. */
        int on = 0;
        /** The 17 parameter fields. */
        std::array<int, numParams> params{};
        /** The bits of the first record that no field covers (byte 15 bits 2-5, then byte 19 bits 6-7 and
            byte 20 bits 0-1): the pedal keeps values there the program does not know. */
        int spare = 0;
    };

    /** Image format number. */
    int formatNumber = 1;
    /** Model mask of the model that wrote the image. */
    int64_t modelMask = 2;
    /** Name bytes (UTF-8, at most 10 are written). */
    std::string name = "Empty";
    /** Text of the TXJ1 chunk. */
    std::string secondText;
    /** Comment (TXE1 chunk). */
    std::string comment;
    /** The chain. */
    std::vector<Unit> units;
    /** Patch volume 0..127. */
    int volume = 100;
    /** Slot positions (0 none) of the rhythm and looper units. */
    int rhythmPosition = 0, looperPosition = 0;
    /** Unit flag mask (9 bits). */
    int unitFlags = 0;
    /** Bits of the patch-parameter payload outside the fields above and the fixed bytes 9-10 of the "n"
        models (the B1X Four keeps its pedal effect's position there, for one). */
    std::array<uint8_t, 12> paramsExtra{};
    /** The text payloads as an image held them (a pedal may leave out the zero byte of a text that fills its
        payload, or keep old bytes after it): written as they are while the texts are unchanged. */
    std::vector<uint8_t> secondTextPayload, commentPayload;
    /** Bytes a pedal left after the chunks (old memory); written right after them, then zeros. */
    std::vector<uint8_t> leftover;

    /** The image: chunks PTCF, TXJ1, TXE1, EDTB, PPRM, then zeros up to dataSize (none when the chunks
        are longer). */
    std::vector<uint8_t> encode (int dataSize) const;
    /** Reads an image; false (and the image left as it is) when it is not a complete PTCF image. Every bit of
        a pedal's image is read into the fields, so encoding what was read gives the image back. */
    bool decode (const std::vector<uint8_t>& image);
    /** The length of the chunks (what offset 4 holds). */
    static int chunksLength (const std::vector<uint8_t>& image);

    /** The model's empty patch: "Empty", volume 100, one empty unit (five on the Four models). */
    static ZxnPatchImage emptyPatch (const ZxnModel& model);
    /** Slot position of unit index: 1 plus the widths of the units before it. */
    int slotPosition (size_t index) const;
    /** Puts a rhythm unit (effect 0x1e000010: pattern in field 0, volume in field 3) in front of the chain, as a
        player adds one on the pedal: units at the end go until the chain fits the positions; the rhythm and
        looper positions and the unit flags follow the units. */
    void putRhythmFirst (int on, int pattern, int volume, int effectPositions);

    /** Field runs of the slot record: start bit and bit count of parameter k (0..16). */
    static std::pair<int, int> paramBits (int k);
    /** Reads count bits from start of a little-endian bit stream. */
    static uint32_t getBits (const uint8_t* bytes, int start, int count);
    /** Writes count bits at start of a little-endian bit stream. */
    static void setBits (uint8_t* bytes, int start, int count, uint32_t value);
};
} // namespace kz::emulator
