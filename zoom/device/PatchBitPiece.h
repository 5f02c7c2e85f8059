#pragma once

#include <cstdint>
#include <vector>

struct PatchBitPiece;

/** A value stored in a byte image as a list of pieces; its value is the OR of its pieces. */
using PatchBitField = std::vector<PatchBitPiece>;

/** One piece of a bit field in a byte image.

    The piece takes the bits `mask` of the byte at `position` and moves them by `shift` places into the value:
    left for a shift of 0 or more, right by its magnitude for a negative shift. The special shift `flagShift`
    marks a flag piece: it is never read, and writing sets its bits when the value is non-zero and clears them
    otherwise. The classic pedal families and the ZxN family both describe their patch images with these pieces.
*/
struct PatchBitPiece
{
    /** The shift that marks a write-only flag piece. */
    static constexpr int flagShift = 0xFFFF;

    /** Byte position in the image. */
    int position = 0;
    /** Bits of that byte that belong to the piece; only the low eight bits matter. */
    int mask = 0;
    /** Where the masked bits go in the value (see the class description). */
    int shift = 0;

    /** True for a write-only flag piece. */
    bool isFlag() const noexcept { return shift == flagShift; }

    /** Reads a field from the first `length` bytes of an image; pieces at or beyond `length` and flag pieces
        are skipped. */
    static int readField (const uint8_t* bytes, int length, const PatchBitField& field) noexcept
    {
        uint32_t value = 0;

        for (const auto& piece : field)
        {
            if (piece.position < 0 || piece.position >= length || piece.isFlag())
                continue;

            const uint32_t bits = bytes[piece.position] & (uint32_t)(piece.mask & 0xFF);
            value |= piece.shift >= 0 ? bits << piece.shift : bits >> -piece.shift;
        }

        return (int)value;
    }

    /** Writes a field into the first `length` bytes of an image; pieces at or beyond `length` are skipped.

        Only the value bits that the pieces cover are stored: higher bits are dropped and a negative value
        leaves the low bits of its two's complement. Bits of a byte outside a piece's mask stay as they were.
    */
    static void writeField (uint8_t* bytes, int length, const PatchBitField& field, int value) noexcept
    {
        for (const auto& piece : field)
        {
            if (piece.position < 0 || piece.position >= length)
                continue;

            const auto mask = (uint8_t)(piece.mask & 0xFF);
            auto& byte = bytes[piece.position];

            if (piece.isFlag())
            {
                byte = (uint8_t)(value != 0 ? (byte | mask) : (byte & ~mask));
                continue;
            }

            // Arithmetic shift: a negative value stores the low bits of its two's complement.
            const uint32_t moved =
                piece.shift >= 0 ? (uint32_t)(value >> piece.shift) : (uint32_t)value << -piece.shift;
            byte = (uint8_t)((byte & ~mask) | (moved & mask));
        }
    }
};
