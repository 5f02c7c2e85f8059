/*
 * Builds edit-buffer messages for the cells of an emulated classic pedal from an effect catalogue
 * in XML. The constructor filters the catalogue down to the effects that the model runs and whose
 * ids fit its patch layout. makeImage then picks from that list by arithmetic on the cell number,
 * so a cell gets the same patch on every run. An image loaded from a fixture file takes precedence
 * over a generated one. If no effect is usable, generated patches still get a name and their
 * common settings.
 */
#include "emulator/ClassicFactoryPatches.h"

#include "emulator/classic/ClassicPatchFormat.h"
#include "emulator/classic/ClassicPatchImage.h"

namespace kz::emu
{
namespace
{
    using Format = kz::emulator::ClassicPatchFormat;

    bool isMs (int familyId) { return familyId == 0x58 || familyId == 0x5F || familyId == 0x61; }

    /** The catalogue digit of a model (lowest first) and the highest level its firmware runs. */
    void modelDigit (int familyId, const juce::String& firmware, int& digit, int& maximum)
    {
        const bool newBass = firmware == "1.30";

        switch (familyId)
        {
        case 0x58:
            digit = 0;
            maximum = 3;
            return;
        case 0x5F:
            digit = 1;
            maximum = 2;
            return;
        case 0x61:
            digit = 2;
            maximum = 2;
            return;
        case 0x63:
        case 0x71:
            digit = 0;
            maximum = 1;
            return;
        case 0x64:
        case 0x73:
            digit = 1;
            maximum = 1;
            return;
        case 0x65:
            digit = 2;
            maximum = newBass ? 2 : 1;
            return;
        case 0x66:
            digit = 3;
            maximum = newBass ? 2 : 1;
            return;
        // A maximum of 0 marks a family that isn't known here; the constructor then loads nothing.
        default:
            digit = 0;
            maximum = 0;
            return;
        }
    }

    /** The value bits a field of the layout can hold. */
    juce::int64 fieldCapacity (Format::Layout layout, int field)
    {
        // A value's bits may be spread over several runs, so the mask is gathered run by run: runs
        // covering value bits 0-6 and 7-8 give 0x1FF. The constructor uses it both as a bit mask
        // for ids and as the upper limit for parameter values.
        juce::int64 bits = 0;
        for (const auto& run : Format::fieldRuns (layout, field))
            for (int i = 0; i < run.count; ++i)
                bits |= (juce::int64)1 << (run.valueBit + i);
        return bits;
    }

    bool hasPedal (int familyId) { return familyId == 0x64 || familyId == 0x73 || familyId == 0x66; }
} // namespace

ClassicFactoryPatches::ClassicFactoryPatches (int familyIdToUse, const juce::String& firmware,
                                              const juce::File& catalogue)
    : familyId (familyIdToUse)
{
    int digit = 0, maximum = 0;
    modelDigit (familyId, firmware, digit, maximum);

    const auto root = juce::parseXML (catalogue);
    if (root == nullptr || maximum == 0)
        return;

    const auto layout = Format::layoutOf (familyId);
    const auto idBits = fieldCapacity (layout, Format::effectId);

    for (auto* group : root->getChildWithTagNameIterator ("group"))
    {
        const auto groupId = group->getIntAttribute ("id");

        // Bypass is the empty slot.
        if (groupId == 0)
            continue;

        for (auto* element : group->getChildWithTagNameIterator ("effect"))
        {
            const auto id = (juce::int64)element->getStringAttribute ("id").getHexValue64();
            const auto ver = (juce::uint64)element->getStringAttribute ("ver").getHexValue64();
            // Each hex digit of ver is the level for one model. With ver 0x321 and digit 1, the
            // shift leaves 0x32 and the mask gives level 2.
            const auto level = (int)((ver >> (4 * digit)) & 0xF);

            // An id with a bit outside idBits can't be held by the effect-id field, so the effect
            // is left out.
            if (id == 0 || level == 0 || level > maximum || (id & ~idBits) != 0)
                continue;

            Effect effect;
            effect.id = (int)id;
            effect.groupId = groupId;

            int index = 0;
            for (auto* param : element->getChildWithTagNameIterator ("param"))
            {
                if (index >= 9)
                    break;

                const auto capacity = fieldCapacity (layout, Format::param1 + index);
                // A negative default becomes 0 and one too large for the field becomes its
                // capacity; a missing "def" counts as 0.
                effect.defaults.push_back (
                    (int)juce::jlimit ((juce::int64)0, capacity, (juce::int64)param->getIntAttribute ("def", 0)));
                ++index;
            }

            effects.push_back (std::move (effect));
        }
    }

    real = realPatches (familyId, firmware);
}

std::map<int, juce::MemoryBlock> ClassicFactoryPatches::realPatches (int familyId, const juce::String& firmware)
{
    std::map<int, juce::MemoryBlock> patches;

    if (familyId != 0x65 || firmware != "1.30")
        return patches;

    const auto folder = juce::File (KZ_CLASSIC_REAL_PATCHES).getChildFile ("b1on-1.30");

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "patch_*.syx"))
    {
        juce::MemoryBlock image;

        // The number after the first underscore is the cell, so patch_12.syx fills cell 12. A file
        // that can't be read is skipped, and its cell gets a generated patch.
        if (file.loadFileAsData (image))
            patches[file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("_", false, false).getIntValue()] = image;
    }

    return patches;
}

juce::File ClassicFactoryPatches::catalogueFor (int familyId, const juce::File& folder)
{
    return folder.getChildFile (isMs (familyId) ? "effects-ms.xml" : "effects-1on.xml");
}

juce::MemoryBlock ClassicFactoryPatches::makeImage (int cell) const
{
    if (const auto found = real.find (cell); found != real.end())
        return found->second;

    const auto layout = Format::layoutOf (familyId);
    const int slots = Format::slotCount (layout);
    auto patch = kz::emulator::ClassicPatchImage::emptyPatch (familyId);
    patch.name = ("FX " + juce::String (cell + 1)).toStdString();

    if (! effects.empty())
    {
        // With 6 slots, cell 8 gets 1 + 8 % 6 = 3 effects and selects 8 % 3 = 2. Taking the
        // remainder by count keeps the selection on a used slot.
        const int count = 1 + cell % slots;
        patch.effectCount = count;
        patch.selected = cell % count;

        for (int s = 0; s < count; ++s)
        {
            // The steps of 7 and 13 vary the effects between cells and slots, and the remainder
            // wraps them into the list. With 50 effects, cell 8 and slot 2 give 56 + 26 = 82,
            // which is entry 32.
            const auto& effect = effects[(size_t)(cell * 7 + s * 13) % effects.size()];
            auto& slot = patch.slots[(size_t)s];
            slot.effectId = effect.id;
            // One slot in three is off: in cell 8, slot 1 is, since 9 % 3 is 0.
            slot.onOff = (cell + s) % 3 != 0 ? 1 : 0;
            slot.params = {};

            for (size_t k = 0; k < slot.params.size(); ++k)
            {
                // Past the named parameters the pedal keeps values of its own (kept small for every field).
                slot.params[k] = k < effect.defaults.size() ? effect.defaults[k] : 1 + (cell + s + (int)k) % 60;
            }
        }
    }

    // The volume lies between 40 and 119; cell 85 gets 45.
    if (layout == Format::Layout::oneOn)
        patch.volume = 40 + cell % 80;

    if (hasPedal (familyId))
    {
        patch.pedalTarget = 8;
        patch.pedalMin = 0;
        // Lies between 60 and 119, so it stays above pedalMin for every cell.
        patch.pedalMax = 60 + cell % 60;
    }

    const auto message = patch.encode (familyId);
    return { message.data(), message.size() };
}
} // namespace kz::emu
