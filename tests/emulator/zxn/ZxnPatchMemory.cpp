#include "emulator/zxn/ZxnPatchMemory.h"

#include "emulator/PedalEmulator.h"

namespace kz::emulator
{
ZxnPatchMemory::ZxnPatchMemory (const ZxnModel& modelToUse, const juce::File& catalogue)
    : model (modelToUse)
{
    const auto root = juce::parseXML (catalogue);

    if (root == nullptr)
        return;

    for (auto* group : root->getChildWithTagNameIterator ("group"))
    {
        const auto groupId = group->getIntAttribute ("id");

        if (groupId == 0 || groupId == 20)
            continue;

        for (auto* element : group->getChildWithTagNameIterator ("effect"))
        {
            const auto ver = (uint32_t)element->getStringAttribute ("ver").getHexValue64();
            const auto id = (int32_t)element->getStringAttribute ("id").getHexValue64();

            if (id == 0 || ((ver >> (4 * model.catalogueDigit)) & 0xF) == 0)
                continue;

            Effect effect;
            effect.id = id;
            effect.slots = juce::jlimit (1, 2, element->getIntAttribute ("slots", 1));

            for (auto* param : element->getChildWithTagNameIterator ("param"))
                effect.defaults.push_back (juce::jmax (0, param->getIntAttribute ("def", 0)));

            effects.push_back (std::move (effect));
        }
    }
}

ZxnPatchImage ZxnPatchMemory::factoryPatch (int index) const
{
    auto patch = ZxnPatchImage::emptyPatch (model);

    if (effects.empty())
        return patch;

    patch.units.clear();
    patch.name = ("FX " + std::to_string (index + 1)).substr (0, 10);
    patch.comment = index % 3 == 0 ? "Factory patch " + std::to_string (index + 1) : std::string();
    patch.volume = 60 + index % 60;

    int slotsUsed = 0;

    for (int j = 0; j < 3; ++j)
    {
        const auto& effect = effects[(size_t)(index * 7 + j * 13) % effects.size()];

        if (slotsUsed + effect.slots > model.effectSlots)
            break;

        ZxnPatchImage::Unit unit;
        unit.id = effect.id;
        unit.width = effect.slots;
        unit.on = (index + j) % 4 != 0 ? 1 : 0;

        for (size_t k = 0; k < effect.defaults.size() && k < unit.params.size(); ++k)
            unit.params[k] = effect.defaults[k];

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

    for (int i = 0; i < count; ++i)
        images.push_back (factoryPatch (i).encode (model.patchDataSize));

    return images;
}

void ZxnPatchMemory::loadInto (kz::emu::PedalEmulator& pedal) const
{
    const auto images = factoryImages (pedal.getNumCells());

    for (int cell = 0; cell < (int)images.size(); ++cell)
        pedal.setCellImage (cell, juce::MemoryBlock (images[(size_t)cell].data(), images[(size_t)cell].size()));
}
} // namespace kz::emulator
