/*
 * Builds one catalogue group from its XML element in a single pass, settling duplicate effect ids
 * as they are met.
 */
#include "zoom/device/PlimGroupInfo.h"

#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimXmlValues.h"

#include <map>

PlimGroupInfo::PlimGroupInfo() = default;

PlimGroupInfo::~PlimGroupInfo() = default;

void PlimGroupInfo::fromXml (const juce::XmlElement& element, juce::uint32 mask, juce::uint32 maximum)
{
    // The id lookup below starts empty on each call, so effects left from an earlier fill would
    // not be recognised as duplicates.
    effects.clear();
    id = PlimXmlValues::getDecimal (element, "id", 0);
    name = PlimXmlValues::getText (element, "name");

    std::map<int, size_t> positions;

    for (auto* effectElement : element.getChildWithTagNameIterator ("effect"))
    {
        auto effect = std::make_shared<PlimEffectInfo> (this);
        effect->fromXml (*effectElement);

        // With mask 6 and maximum 4, version mask 3 gives level 2 and stays; version mask 6 gives
        // level 6 and is dropped.
        const auto level = mask & effect->getVersionMask();

        if (level == 0 || level > maximum)
            continue;

        const auto found = positions.find (effect->getId());

        if (found == positions.end())
        {
            // Noted before the push, while the size still equals the new effect's index and the
            // pointer has not been moved from.
            positions[effect->getId()] = effects.effects.size();
            effects.effects.push_back (std::move (effect));
        }
        else
        {
            auto& held = effects.effects[found->second];

            if ((mask & held->getVersionMask()) < level)
                held = std::move (effect);
        }
    }
}
