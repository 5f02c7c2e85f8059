/*
 * Keeps three sparse base images and expands the one that fits the family id into a new full-size
 * block. The 1on bass models reuse the guitar image with a few bytes changed on top.
 */
#include "zoom/classic/ZoomEmptyPatches.h"

#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<std::pair<int, uint8_t>>;

// Each image as the positions and values of its non-zero bytes; byte 3, the family id, is filled in per model.
const Bytes msImage = { { 0, 0xF0 },   { 1, 0x52 },   { 4, 0x28 },   { 26, 0x01 },  { 67, 0x01 },
                        { 129, 0x40 }, { 130, 0x05 }, { 131, 0x0F }, { 132, 0x45 }, { 134, 0x6D },
                        { 135, 0x70 }, { 136, 0x74 }, { 137, 0x79 }, { 138, 0x20 }, { 139, 0x20 },
                        { 140, 0x20 }, { 142, 0x20 }, { 143, 0x20 }, { 145, 0xF7 } };

const Bytes ms60bImage = { { 0, 0xF0 },  { 1, 0x52 },   { 4, 0x28 },   { 6, 0x01 },  { 26, 0x01 }, { 47, 0x01 },
                           { 67, 0x01 }, { 85, 0x10 },  { 88, 0x40 },  { 89, 0x04 }, { 90, 0x0F }, { 91, 0x45 },
                           { 92, 0x6D }, { 94, 0x70 },  { 95, 0x74 },  { 96, 0x79 }, { 97, 0x20 }, { 98, 0x20 },
                           { 99, 0x20 }, { 100, 0x20 }, { 102, 0x20 }, { 104, 0xF7 } };

const Bytes g1Image = { { 0, 0xF0 },   { 1, 0x52 },   { 4, 0x28 },   { 6, 0x01 },   { 26, 0x01 },  { 47, 0x01 },
                        { 67, 0x01 },  { 88, 0x01 },  { 108, 0x20 }, { 110, 0x64 }, { 121, 0x45 }, { 122, 0x6D },
                        { 123, 0x70 }, { 124, 0x74 }, { 126, 0x79 }, { 127, 0x20 }, { 128, 0x20 }, { 129, 0x20 },
                        { 130, 0x20 }, { 131, 0x20 }, { 133, 0xF7 } };

// The bass models start at volume 50 with the pedal on target 8, range 0 to 100.
const Bytes b1Changes = { { 110, 0x32 }, { 111, 0x04 }, { 115, 0x20 }, { 116, 0x03 } };

// The block starts zero-filled, so the tables list only non-zero bytes. Positions are not
// range-checked: each must be below size, and the 0xF7 entry belongs at size - 1, such as 133 for
// 134 bytes.
std::shared_ptr<juce::MemoryBlock> makeImage (int size, int familyId, const Bytes& bytes, const Bytes& changes = {})
{
    auto image = std::make_shared<juce::MemoryBlock> ((size_t)size, true);
    auto* data = static_cast<uint8_t*> (image->getData());

    for (const auto& [position, value] : bytes)
        data[position] = value;

    // Applied after the base bytes so that changes win: position 110 goes from 0x64 (100) to 0x32
    // (50) for a bass model.
    for (const auto& [position, value] : changes)
        data[position] = value;

    // Written last, so no table entry can override the family id.
    data[3] = (uint8_t)familyId;
    return image;
}
} // namespace

std::shared_ptr<juce::MemoryBlock> ZoomEmptyPatches::create (int familyId)
{
    // Ids that share a case get images that differ only in byte 3. The size passed here is also
    // what validatePreset demands of an imported patch.
    switch (familyId)
    {
    case 0x58:
    case 0x61:
        return makeImage (146, familyId, msImage);
    case 0x5F:
        return makeImage (105, familyId, ms60bImage);
    case 0x63:
    case 0x64:
    case 0x71:
    case 0x73:
        return makeImage (134, familyId, g1Image);
    case 0x65:
    case 0x66:
        return makeImage (134, familyId, g1Image, b1Changes);
    default:
        return nullptr;
    }
}
