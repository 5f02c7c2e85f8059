#pragma once

#include "zoom/device/PatchBitPiece.h"

#include <array>
#include <vector>

/** Where the fields of a 1on or MS patch image lie.

    A patch image is the whole system-exclusive message F0 52 00 <family id> 28 <packed data> F7; positions count
    from the F0 byte. The packed data carries seven data bits per byte, with a header byte in front of every seven
    data bytes holding their top bits, so every field is located directly in the packed bytes by lists of
    PatchBitPiece records. There are three layouts: the MS-50G and MS-70CDR (six slots, with a flag piece on
    parameter 8), the MS-60B (the MS pieces without the flags, four slots) and the 1on family (five slots and
    the expression-pedal fields). Layouts never change; forFamily hands out one shared copy per layout.
*/
class ZoomPatchLayout
{
public:
    /** Fields of one effect slot, in this order. */
    enum SlotField
    {
        onOffField = 0,
        effectIdField,
        firstParamField,
        numSlotFields = firstParamField + 9
    };

    /** The eleven fields of one slot: on/off, effect id, parameters 1 to 9. */
    using SlotFields = std::array<PatchBitField, numSlotFields>;

    /** Family id of the MS-50G. */
    static constexpr int ms50gId = 0x58;
    /** Family id of the MS-60B. */
    static constexpr int ms60bId = 0x5F;
    /** Family id of the MS-70CDR. */
    static constexpr int ms70cdrId = 0x61;

    /** True for the six 1on models (0x63-0x66, 0x71, 0x73). */
    static bool is1onFamily (int familyId) noexcept;
    /** True for the G1 models (0x63, 0x64, 0x71, 0x73), which have the 1on amplifier bits. */
    static bool isG1Family (int familyId) noexcept;
    /** True for the three MS models (0x58, 0x5F, 0x61). */
    static bool isMsFamily (int familyId) noexcept;
    /** True for any of the nine classic models. */
    static bool isClassicFamily (int familyId) noexcept;

    /** The layout of a family: the MS-60B layout for 0x5F, the MS layout for the other MS ids, the 1on layout
        for every other id. */
    static const ZoomPatchLayout& forFamily (int familyId);

    /** Size of the whole image in bytes: 146, 105 or 134. */
    int imageSize = 0;
    /** Number of effect slots the pedal has: 6, 4 or 5. */
    int slotCount = 0;
    /** The ten image positions of the patch name, in letter order. */
    std::vector<int> namePositions;
    /** The byte whose bits 0-5 hold the processing-limit marks. */
    int markPos = 0;
    /** The byte holding the effect count (the 1on family keeps bit 2 of the count in byte 101). */
    int countPos = 0;
    /** The slot tables; the MS-60B layout holds six slots of which the pedal uses the first four. */
    std::vector<SlotFields> slots;
    /** Expression-pedal fields; empty outside the 1on layout. */
    PatchBitField pedalTargetField, pedalParamField, pedalMinField, pedalMaxField;

    /** True for the MS-60B layout. */
    bool isMs60bLayout() const noexcept { return imageSize == 105; }
    /** True for the 1on layout. */
    bool is1onLayout() const noexcept { return imageSize == 134; }

private:
    static ZoomPatchLayout makeMs (bool withFlags, int imageSize, int slotCount, std::vector<int> names, int markPos);
    static ZoomPatchLayout make1on();
};
