/*
 * Reads catalogue effects from XML and makes the working copies that stand in a patch's chain. A
 * copy has its own on state and parameters, but its installed and update-pending flags are read
 * and written on the catalogue effect it came from. That link is a plain pointer, so the catalogue
 * effect must outlive its copies.
 */
#include "zoom/device/PlimEffectInfo.h"

#include "zoom/device/PlimParamInfo.h"
#include "zoom/device/PlimXmlValues.h"

PlimEffectInfo::PlimEffectInfo (PlimGroupInfo* owningGroup)
    : group (owningGroup)
{
}

PlimEffectInfo::~PlimEffectInfo() = default;

// Meant for a new object: parameters are appended, so a second call would add them again.
void PlimEffectInfo::fromXml (const juce::XmlElement& element)
{
    id = (int)PlimXmlValues::getHex (element, "id");
    name = PlimXmlValues::getText (element, "name");
    visible = PlimXmlValues::getBool (element, "vis", true);
    alwaysOn = PlimXmlValues::getBool (element, "always_on", false);
    versionMask = PlimXmlValues::getHex (element, "ver");
    dsp = PlimXmlValues::getReal (element, "dsp", 0.0);
    description = PlimXmlValues::getText (element, "desc");
    // The present value is passed as the default for a missing attribute, so a new effect keeps 1
    // slot.
    slots = PlimXmlValues::getDecimal (element, "slots", slots);
    pset = PlimXmlValues::getDecimal (element, "pset", pset);
    flags = PlimXmlValues::getHex (element, "flags");
    fileVersion = PlimXmlValues::getText (element, "file_ver");
    fileName = PlimXmlValues::getText (element, "file_name");

    for (auto* paramElement : element.getChildWithTagNameIterator ("param"))
    {
        auto param = std::make_shared<PlimParamInfo> (this);
        param->fromXml (*paramElement);
        params.push_back (std::move (param));
    }
}

std::shared_ptr<PlimEffectInfo> PlimEffectInfo::clone() const
{
    auto copy = std::make_shared<PlimEffectInfo> (group);
    // A copy of a copy points straight at the catalogue effect, not at the copy in between, which
    // may be freed earlier. The const_cast is needed because the flags are later written through
    // this pointer.
    copy->prototype = prototype != nullptr ? prototype : const_cast<PlimEffectInfo*> (this);
    copy->id = id;
    copy->alwaysOn = alwaysOn;
    copy->versionMask = versionMask;
    copy->name = name;
    copy->description = description;
    copy->setRank (rank);
    // Goes through the prototype set above, so it writes the catalogue effect's own flag back
    // unchanged.
    copy->setInstalled (isInstalled());
    copy->on = on;
    copy->slotFlag = slotFlag;
    copy->dsp = dsp;
    // Clamps what fromXml stored as read: 0 becomes 1 and 3 becomes 2.
    copy->setSlots (slots);
    copy->displaySlots = displaySlots;
    copy->setPset (pset);
    copy->flags = flags;
    copy->fileVersion = fileVersion;
    copy->fileName = fileName;
    copy->deviceSwitched = deviceSwitched;
    copy->deviceOn = deviceOn;
    copy->storedData = storedData;

    // Each parameter is cloned with the new effect as owner, so changing a value in the copy
    // leaves this effect alone.
    for (const auto& param : params)
        copy->params.push_back (param->clone (copy.get()));

    return copy;
}

bool PlimEffectInfo::equals (const std::shared_ptr<PlimEffectInfo>& other) const
{
    // The equal counts checked here let the loop below index both lists with the same i.
    if (other == nullptr || other->id != id || other->on != on || other->params.size() != params.size())
        return false;

    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->getType() != other->params[i]->getType() ||
            params[i]->getValue() != other->params[i]->getValue())
            return false;

    return true;
}

void PlimEffectInfo::resetParamsToDefaults()
{
    for (auto& param : params)
        param->resetToDefault();
}

int PlimEffectInfo::getParamValue (int index) const
{
    // The cast to unsigned turns a negative index into a huge one, -1 into 4294967295, so one
    // comparison rejects both ends of the range.
    return (size_t)(unsigned int)index < params.size() ? params[(size_t)index]->getValue() : 0;
}

void PlimEffectInfo::setParamValue (int index, int value)
{
    if ((size_t)(unsigned int)index < params.size())
        params[(size_t)index]->setValue (value);
}

void PlimEffectInfo::addParam (std::shared_ptr<PlimParamInfo> param)
{
    if (param == nullptr)
        return;

    // The owner is set before the move, which leaves param empty.
    param->setOwner (this);
    params.push_back (std::move (param));
}

const PlimEffectInfo& PlimEffectInfo::catalogueEffect() const noexcept
{
    auto* effect = this;

    // Takes at most one step, since clone links every copy directly to the catalogue effect.
    while (effect->prototype != nullptr)
        effect = effect->prototype;

    return *effect;
}

PlimEffectInfo& PlimEffectInfo::catalogueEffect() noexcept
{
    return const_cast<PlimEffectInfo&> (static_cast<const PlimEffectInfo*> (this)->catalogueEffect());
}

bool PlimEffectInfo::isInstalled() const noexcept { return catalogueEffect().installed; }

// On a copy this changes the flag for the catalogue effect and all its other copies; the copy's
// own field stays untouched.
void PlimEffectInfo::setInstalled (bool isInstalled) noexcept { catalogueEffect().installed = isInstalled; }

bool PlimEffectInfo::isUpdatePending() const noexcept { return catalogueEffect().updatePending; }

void PlimEffectInfo::setUpdatePending (bool isPending) noexcept { catalogueEffect().updatePending = isPending; }
