/*
 * Supplies the cell contents of an emulated pedal from two sources: captured patch files, and
 * patches computed from an effect catalogue. The constructor reads both once, so everything made
 * later depends only on the model, the files on disk and the cell index. factoryImages puts the
 * two together, captured images first, and loadInto copies the result into a pedal's cells.
 * Unreadable input is dropped without an error and the gap is filled by computed patches.
 */
#include "emulator/zxn/ZxnPatchMemory.h"

#include "emulator/PedalEmulator.h"
#include "emulator/zxn/ZxnWire.h"

namespace kz::emulator
{
std::vector<ZxnPatchMemory::RealPatch> ZxnPatchMemory::realPatches (const ZxnModel& model)
{
    const char* folder = model.id == "zg3n" ? "g3n-2.20" : model.id == "zb1xf" ? "b1xfour-2.00" : nullptr;
    std::vector<RealPatch> found;

    if (folder == nullptr)
        return found;

    // The sort fixes which capture lands in which cell, as the position in this list later becomes
    // the cell number and a directory listing has no guaranteed order.
    auto files =
        juce::File (KZ_ZXN_REAL_PATCHES).getChildFile (folder).findChildFiles (juce::File::findFiles, false, "patch_*");
    files.sort();

    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* bytes = static_cast<const uint8_t*> (block.getData());
        const auto length = block.getSize();
        RealPatch patch{ (juce::String (folder) + "/" + file.getFileName()).toStdString(), {} };

        // Files without the syx extension are taken as the bare image, with no check of their
        // content.
        if (! file.hasFileExtension ("syx"))
        {
            patch.image.assign (bytes, bytes + length);
        }
        else if (length > 19 && bytes[0] == 0xF0 && bytes[4] == 0x45 && bytes[length - 1] == 0xF7)
        {
            // A patch message: 13 bytes of head, the packed image, its CRC in five groups, F7.
            const auto size = (size_t)ZxnWire::fromGroups (bytes + 11, 2);
            patch.image = ZxnWire::unpack (std::vector<uint8_t> (bytes + 13, bytes + length - 6));

            // Unpacking may yield more bytes than the message announces, so the CRC covers just
            // the first size bytes and the surplus is cut off afterwards. A short or damaged
            // capture is left out, which moves the later ones down a cell.
            if (patch.image.size() < size ||
                ZxnWire::crc (std::vector<uint8_t> (patch.image.begin(), patch.image.begin() + (long)size)) !=
                    (uint32_t)ZxnWire::fromGroups (bytes + length - 6, 5))
                continue;

            patch.image.resize (size);
        }

        if (! patch.image.empty())
            found.push_back (std::move (patch));
    }

    return found;
}

ZxnPatchMemory::ZxnPatchMemory (const ZxnModel& modelToUse, const juce::File& catalogue)
    : model (modelToUse),
      real (realPatches (modelToUse))
{
    const auto root = juce::parseXML (catalogue);

    if (root == nullptr)
        return;

    for (auto* group : root->getChildWithTagNameIterator ("group"))
    {
        const auto groupId = group->getIntAttribute ("id");

        // A group without an id attribute reads as 0 and is skipped as well.
        if (groupId == 0 || groupId == 20)
            continue;

        for (auto* element : group->getChildWithTagNameIterator ("effect"))
        {
            const auto ver = (uint32_t)element->getStringAttribute ("ver").getHexValue64();
            const auto id = (int32_t)element->getStringAttribute ("id").getHexValue64();

            // Each hex digit of ver belongs to one model, counted from the lowest. With digit 2, a
            // ver of 0x0100 gives 1 and the effect is kept, while 0x0010 gives 0 and it is
            // skipped.
            if (id == 0 || ((ver >> (4 * model.catalogueDigit)) & 0xF) == 0)
                continue;

            Effect effect;
            effect.id = id;
            effect.slots = juce::jlimit (1, 2, element->getIntAttribute ("slots", 1));

            // Negative defaults become 0 because the slot fields are unsigned bit runs.
            for (auto* param : element->getChildWithTagNameIterator ("param"))
                effect.defaults.push_back (juce::jmax (0, param->getIntAttribute ("def", 0)));

            effects.push_back (std::move (effect));
        }
    }
}

// Everything here is arithmetic on the index, so the same index and catalogue give the same patch
// on each run.
ZxnPatchImage ZxnPatchMemory::factoryPatch (int index) const
{
    auto patch = ZxnPatchImage::emptyPatch (model);

    if (effects.empty())
        return patch;

    patch.units.clear();
    patch.name = ("FX " + std::to_string (index + 1)).substr (0, 10);
    patch.comment = index % 3 == 0 ? "Factory patch " + std::to_string (index + 1) : std::string();
    patch.volume = 60 + index % 60;

    // What real patches hold besides: a Japanese text (Shift-JIS "patch"), bits of no known meaning in the
    // patch parameters and old bytes after the chunks.
    patch.secondText = std::string ("\x83\x70\x83\x62\x83\x60 ") + std::to_string (index + 1);
    patch.paramsExtra[3] = (uint8_t)(index % 2 != 0 ? 0x80 : 0);
    patch.paramsExtra[4] = (uint8_t)(index % 3 == 1 ? 0x01 : 0);
    if (index % 4 == 1)
        patch.leftover = { 'P', 'P', 'R', 'M', 0x0C, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, (uint8_t)(index & 0x7F) };

    std::vector<const Effect*> wide;
    for (const auto& effect : effects)
        if (effect.slots > 1)
            wide.push_back (&effect);

    int slotsUsed = 0;

    for (int j = 0; j < 3; ++j)
    {
        // With index 2 and j 1 the pick is effect 2 * 7 + 13 = 27, modulo the number of effects;
        // the same effect may occur twice in a chain.
        const auto& effect = j == 0 && ! wide.empty() ? *wide[(size_t)index % wide.size()]
                                                      : effects[(size_t)(index * 7 + j * 13) % effects.size()];

        // The chain ends at the first effect that doesn't fit, even if a narrower one would
        // follow.
        if (slotsUsed + effect.slots > model.effectSlots)
            break;

        ZxnPatchImage::Unit unit;
        unit.id = effect.id;
        unit.width = effect.slots;
        unit.on = (index + j) % 4 != 0 ? 1 : 0;
        // The uncovered bits number 4 + 2 + 2 = 8, hence the mask.
        unit.spare = (index * 5 + j + 1) & 0xFF;

        for (size_t k = 0; k < effect.defaults.size() && k < unit.params.size(); ++k)
            unit.params[k] = effect.defaults[k];

        // Stored values past the parameters the catalogue names (8-bit fields and the last 6-bit one).
        for (auto k = effect.defaults.size(); k < effect.defaults.size() + 2 && k < unit.params.size(); ++k)
            unit.params[k] = (int)(index + k) % 60 + 1;

        patch.units.push_back (unit);
        slotsUsed += effect.slots;
    }

    while (model.isFour() && patch.units.size() < 5)
        patch.units.push_back ({});

    return patch;
}

std::vector<std::vector<uint8_t>> ZxnPatchMemory::factoryImages (int count) const
{
    std::vector<std::vector<uint8_t>> images;

    // Captured images go in at their own length; the data size is applied to computed patches
    // alone.
    for (int i = 0; i < count; ++i)
        images.push_back ((size_t)i < real.size() ? real[(size_t)i].image
                                                  : factoryPatch (i).encode (model.patchDataSize));

    return images;
}

void ZxnPatchMemory::loadInto (kz::emu::PedalEmulator& pedal) const
{
    const auto images = factoryImages (pedal.getNumCells());

    for (int cell = 0; cell < (int)images.size(); ++cell)
        pedal.setCellImage (cell, juce::MemoryBlock (images[(size_t)cell].data(), images[(size_t)cell].size()));
}
} // namespace kz::emulator
