#pragma once

#include "emulator/classic/ClassicPatchFormat.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kz::emulator
{
/** A classic (1on, MS) patch as the pedal keeps it, with its packing to and from a patch message.

    This is the emulator's own reading of the patch format, written from the unpacked view, so that tests
    compare two independent implementations.
*/
struct ClassicPatchImage
{
    /** One effect slot. */
    struct Slot
    {
        int onOff = 0;
        int effectId = 0;
        std::array<int, 9> params{};
    };

    /** Patch name, up to ten ASCII letters. */
    std::string name;
    /** Number of effects (the stored value, 0-7). */
    int effectCount = 1;
    /** Selected effect (MS models; the 1on models do not store it). */
    int selected = 0;
    /** Processing-limit marks, bit s for slot s. */
    int marks = 0;
    /** Patch volume (1on models). */
    int volume = 0;
    /** Expression-pedal target, parameter, minimum and maximum (1on models). */
    int pedalTarget = 0, pedalParam = 0, pedalMin = 0, pedalMax = 0;
    /** The slots; the pedal uses 4, 5 or 6 of them. */
    std::array<Slot, 6> slots{};

    /** Reads a patch message of the family (an image of the wrong size reads as a default patch). */
    static ClassicPatchImage decode (int familyId, const std::vector<uint8_t>& message);

    /** Writes the patch as a message of the family. Bits the patch does not describe come from `base`, a
        message of the same family, or from the pedal's blank patch when `base` is empty. */
    std::vector<uint8_t> encode (int familyId, const std::vector<uint8_t>& base = {}) const;

    /** The unpacked bytes of the pedal's blank patch: what no field covers. */
    static std::vector<uint8_t> blankUnpacked (int familyId);

    /** The pedal's own empty patch: "Empty", one bypass effect. */
    static ClassicPatchImage emptyPatch (int familyId);
};
} // namespace kz::emulator
