/*
 * Holds the catalogue as two views of the same shared effect objects: the group list gives the
 * order of listings and menus, the id map answers lookups. Because the objects are shared, a rank
 * set through the map shows at once in the next sorted listing. The catalogue has to be read
 * before the family descriptions, which take only ids it lacks, and before the ranks, which are
 * put on effects already entered. Menus are built from the sorted ids, and a changed rank rewrites
 * the whole ranks file.
 */
#include "zoom/device/PlimEffectFactory.h"
#include "cmn/core/PrivateFiles.h"

#include "cmn/core/AppServices.h"
#include "zoom/shared/PlimHashUtils.h"
#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimEffectInfo.h"
#include "zoom/device/PlimGroupInfo.h"
#include "zoom/device/PlimXmlValues.h"

#include <algorithm>

#include <sys/stat.h>

namespace
{
// Root tag shared by saveRanks and loadRanks. Ranks files already written under another tag would
// be ignored by loadRanks.
const char* const ranksRootName = "known_values";
} // namespace

PlimEffectFactory::PlimEffectFactory (PlimDevice* owner)
    : device (owner),
      defaultImage (juce::Image::ARGB, 16, 12, true)
{
}

PlimEffectFactory::~PlimEffectFactory() = default;

void PlimEffectFactory::loadEffectInfos() {}

void PlimEffectFactory::readCatalogue (const juce::XmlElement& root, juce::uint32 mask, juce::uint32 maximum)
{
    for (auto* groupElement : root.getChildWithTagNameIterator ("group"))
    {
        auto group = std::make_shared<PlimGroupInfo>();
        group->fromXml (*groupElement, mask, maximum);

        if (group->effects.effects.empty())
            continue;

        // Other groups may list the empty effect too; it is entered from group 0 alone, so id 0
        // resolves to that group's object.
        for (const auto& effect : group->effects.effects)
            if (effect->getId() != 0 || group->id == 0)
                effects[effect->getId()] = effect;

        // Moved last, because the group pointer is empty afterwards and the loop above still reads
        // it.
        groups.push_back (std::move (group));
    }
}

void PlimEffectFactory::readFamilyDescriptions (const juce::XmlElement& root)
{
    // Every model's digit at every level: an effect is left out only when no model carries it.
    constexpr auto everyModel = 0xFFFFFFFFu;

    for (auto* groupElement : root.getChildWithTagNameIterator ("group"))
    {
        auto group = std::make_shared<PlimGroupInfo>();
        group->fromXml (*groupElement, everyModel, everyModel);
        bool used = false;

        for (const auto& effect : group->effects.effects)
        {
            const auto id = effect->getId();
            // The first description of an id wins here, whereas readCatalogue lets a later one
            // replace an earlier. Ids the catalogue holds are passed over, so the model's own
            // description takes precedence.
            if (id == 0 || effects.count (id) != 0 || familyEffects.count (id) != 0)
                continue;

            familyEffects[id] = effect;
            used = true;
        }

        // Effects point at their group without owning it, so a group that supplied at least one
        // effect must be kept alive. The others are freed here.
        if (used)
            familyGroups.push_back (std::move (group));
    }
}

const std::shared_ptr<PlimEffectInfo>& PlimEffectFactory::getEffectInfo (int id) const
{
    // The result is a reference, so a miss needs an empty pointer that outlives the call.
    static const std::shared_ptr<PlimEffectInfo> none;
    const auto found = effects.find (id);
    return found != effects.end() ? found->second : none;
}

const std::shared_ptr<PlimEffectInfo>& PlimEffectFactory::findPatchEffect (int id) const
{
    if (const auto& own = getEffectInfo (id))
        return own;

    static const std::shared_ptr<PlimEffectInfo> none;
    const auto found = familyEffects.find (id);
    return found != familyEffects.end() ? found->second : none;
}

const std::shared_ptr<PlimGroupInfo>& PlimEffectFactory::findGroup (int groupId) const
{
    static const std::shared_ptr<PlimGroupInfo> none;

    for (const auto& group : groups)
        if (group->id == groupId)
            return group;

    return none;
}

juce::String PlimEffectFactory::getGroupName (int groupId) const
{
    const auto& group = findGroup (groupId);
    return group != nullptr ? group->name : juce::String();
}

void PlimEffectFactory::getGroupIds (juce::Array<int>& out) const
{
    for (const auto& group : groups)
        if (group->id != 0)
            out.add (group->id);
}

const juce::Image& PlimEffectFactory::getEffectImage (int id) const
{
    const auto found = images.find (id);
    return found != images.end() ? found->second : defaultImage;
}

void PlimEffectFactory::getSortedEffectIds (int groupId, juce::Array<int>& out) const
{
    const auto& group = findGroup (groupId);

    if (group == nullptr)
        return;

    // The sort key is a marker, the digit 9 minus rank, then the name. Rank 9 "Chorus" gives
    // "0Chorus" and rank 0 "Amp" gives "9Amp", so Chorus comes first. The rhythm effect's leading
    // space sorts before any digit. This relies on ranks staying within 0..9, which keeps the
    // number to one digit.
    std::vector<std::pair<juce::String, int>> keyed;

    for (const auto& effect : group->effects.effects)
    {
        if (! effect->isVisible())
            continue;

        const juce::String marker (effect->getId() == rhythmEffectId ? " " : "");
        keyed.emplace_back (marker + juce::String (9 - effect->getRank()) + effect->getName(), effect->getId());
    }

    // Stable, so that effects with equal keys keep their catalogue order from one listing to the next.
    std::stable_sort (keyed.begin(), keyed.end(),
                      [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });

    for (const auto& entry : keyed)
        out.add (entry.second);
}

juce::PopupMenu PlimEffectFactory::buildGroupMenu (int groupId, int currentId, bool* containsCurrent) const
{
    // Cleared before anything else, so the caller gets a defined answer for an unknown or empty
    // group as well.
    if (containsCurrent != nullptr)
        *containsCurrent = false;

    juce::Array<int> ids;
    getSortedEffectIds (groupId, ids);

    juce::PopupMenu menu;

    for (const auto id : ids)
    {
        // A popup menu returns 0 when it is dismissed without a choice, so the effect id 0 cannot
        // serve as an item.
        if (id == 0)
            continue;

        const auto& effect = getEffectInfo (id);

        if (effect == nullptr || ! effect->isInstalled())
            continue;

        const auto ticked = currentId != -1 && currentId == id;
        menu.addItem (id, effect->getName(), true, ticked);

        if (ticked && containsCurrent != nullptr)
            *containsCurrent = true;
    }

    return menu;
}

juce::PopupMenu PlimEffectFactory::buildEffectMenu (int currentId) const
{
    juce::Array<int> groupIds;
    getGroupIds (groupIds);

    juce::PopupMenu menu;

    for (const auto groupId : groupIds)
    {
        bool holdsCurrent = false;
        auto submenu = buildGroupMenu (groupId, currentId, &holdsCurrent);

        bool hasItem = false;

        // A group whose effects are all hidden or not installed yields a submenu without real
        // items and is left out. Otherwise holdsCurrent ticks the submenu's own entry, which leads
        // the user to the current effect.
        for (juce::PopupMenu::MenuItemIterator it (submenu); it.next();)
            hasItem = hasItem || ! it.getItem().isSeparator;

        if (hasItem)
            menu.addSubMenu (getGroupName (groupId), submenu, true, nullptr, holdsCurrent);
    }

    return menu;
}

PlimEffectComp* PlimEffectFactory::createEffectCompForId (int id)
{
    const auto& effect = getEffectInfo (id);
    // The block gets a clone, so edits to its on state and parameter values do not reach the
    // catalogue effect.
    return effect != nullptr ? createEffectComp (effect->clone()) : nullptr;
}

int PlimEffectFactory::getRank (int id) const
{
    const auto& effect = getEffectInfo (id);
    return effect != nullptr ? effect->getRank() : 0;
}

bool PlimEffectFactory::setRank (int id, int rank)
{
    const auto& effect = getEffectInfo (id);

    if (effect == nullptr || effect->getRank() == rank)
        return false;

    // The new rank must be stored first, since saveRanks writes what the catalogue holds at that
    // moment. The result is true whether or not the file could be written.
    effect->setRank (rank);
    saveRanks (effect.get());
    return true;
}

juce::File PlimEffectFactory::getRanksFile() const
{
    auto* services = cmn::AppServices::get();

    if (services == nullptr || device == nullptr)
        return {};

    // The name becomes part of a path: characters that are not legal in a file name are dropped.
    return services->getUserDataFile (juce::File::createLegalFileName (device->getName()), "rank");
}

void PlimEffectFactory::loadRanks()
{
    const auto file = getRanksFile();

    if (! file.existsAsFile())
        return;

    juce::XmlDocument document (file);

    // This first pass parses only the outermost element, so a foreign file is turned away by its
    // tag before its whole content is read. The second pass below parses everything and gives null
    // for malformed XML.
    if (auto outer = document.getDocumentElement (true); outer == nullptr || ! outer->hasTagName (ranksRootName))
        return;

    auto root = document.getDocumentElement();

    if (root == nullptr)
        return;

    for (auto* entry : root->getChildWithTagNameIterator ("rank"))
    {
        const auto id = (int)PlimXmlValues::getHex (*entry, "uid");

        // Ids outside the catalogue are passed over. Effects the file does not name keep the rank
        // they have; nothing is reset to 0 first.
        if (const auto& effect = getEffectInfo (id); effect != nullptr)
            effect->setRank (PlimXmlValues::getDecimal (*entry, "value", 0));
    }
}

void PlimEffectFactory::saveRanks (PlimEffectInfo*)
{
    const auto file = getRanksFile();

    if (file == juce::File())
        return;

    juce::XmlElement root (ranksRootName);

    for (const auto& [id, effect] : effects)
    {
        // Rank 0 is the default of a freshly read effect, so leaving it out loses nothing at the
        // next start. An effect set back to 0 simply disappears from the file, as the file is
        // built anew each time.
        if (effect->getRank() <= 0)
            continue;

        auto* entry = root.createNewChildElement ("rank");
        entry->setAttribute ("uid", PlimHashUtils::toHexString ((juce::int64)id));
        entry->setAttribute ("value", effect->getRank());
    }

    cmn::PrivateFiles::writeXml (root, file);
}

PlimDeviceManager* PlimEffectFactory::getDeviceManager() const
{
    return device != nullptr ? device->getManager() : nullptr;
}
