/*
 * Fills a parameter from its catalogue element, copies it for another effect and reaches its
 * editor through two process-wide functions. All parameters share that one pair, which
 * setEditorHooks replaces as a whole; createEditor and getValueText give an empty result until it
 * has been called. The raw value stands apart from the description: reading XML leaves it alone,
 * while clone carries it along.
 */
#include "zoom/device/PlimParamInfo.h"

#include "zoom/device/PlimXmlValues.h"

#include <cfenv>
#include <cmath>

namespace
{
struct EditorHooks
{
    PlimParamInfo::EditorMaker maker;
    PlimParamInfo::ValueTextReader reader;
};

EditorHooks& editorHooks()
{
    static EditorHooks hooks;
    return hooks;
}
} // namespace

PlimParamInfo::PlimParamInfo (PlimEffectInfo* effect)
    : owner (effect)
{
}

PlimParamInfo::~PlimParamInfo() = default;

// Scales to tenths, rounds and scales back: 0.75 becomes 7.5, then 8, then 0.8, while 0.04 becomes
// 0.
double PlimParamInfo::roundStep (double newStep) noexcept
{
    // std::nearbyint rounds halves to even in the default rounding mode, as the format asks.
    return std::nearbyint (newStep * 10.0) / 10.0;
}

void PlimParamInfo::setStep (double newStep) noexcept { step = roundStep (newStep); }

// The fallbacks passed for max and def are 0, unlike the -1 that a newly built parameter holds.
void PlimParamInfo::fromXml (const juce::XmlElement& element)
{
    // The enum loop below appends, so without clearing a second read would keep the earlier
    // entries.
    enumValues.clear();
    enumTexts.clear();

    name = PlimXmlValues::getText (element, "name");
    type = PlimXmlValues::getDecimal (element, "type", 0);
    invisible = PlimXmlValues::getBool (element, "invisible", false);
    offOn = PlimXmlValues::getBool (element, "off_on", false);
    maxValue = PlimXmlValues::getDecimal (element, "max", 0);
    defaultValue = PlimXmlValues::getDecimal (element, "def", 0);
    displayOffset = PlimXmlValues::getReal (element, "disp", 0.0);
    step = roundStep (PlimXmlValues::getReal (element, "step", 1.0));
    noZero = PlimXmlValues::getBool (element, "no_zero", false);
    pedalAssignable = PlimXmlValues::getDecimal (element, "p", 0);
    blackBack = PlimXmlValues::getBool (element, "black_back", false);
    pd = PlimXmlValues::getDecimal (element, "pd", 0);
    tempo = PlimXmlValues::getDecimal (element, "tempo", 0);
    label = PlimXmlValues::getText (element, "label");
    description = PlimXmlValues::getText (element, "desc");

    for (auto* list : element.getChildWithTagNameIterator ("list"))
        listText = PlimXmlValues::getText (*list, "val").trim().removeCharacters (" ");

    for (auto* item : element.getChildWithTagNameIterator ("enum"))
    {
        enumValues.add (PlimXmlValues::getDecimal (*item, "val", 0));
        enumTexts.add (PlimXmlValues::getText (*item, "disp"));
    }
}

std::shared_ptr<PlimParamInfo> PlimParamInfo::clone (PlimEffectInfo* newOwner) const
{
    // Copying does not take over the weak reference of enable_shared_from_this, so the copy
    // answers shared_from_this with its own pointer.
    auto copy = std::make_shared<PlimParamInfo> (*this);
    copy->owner = newOwner;
    return copy;
}

std::shared_ptr<PlimParamEditorBase> PlimParamInfo::createEditor()
{
    if (type < 1 || type > 4)
        return {};

    // shared_from_this throws std::bad_weak_ptr when no shared pointer holds this parameter.
    const auto& maker = editorHooks().maker;
    return maker ? maker (shared_from_this()) : nullptr;
}

juce::String PlimParamInfo::getValueText()
{
    auto editor = createEditor();
    const auto& reader = editorHooks().reader;

    if (editor == nullptr || ! reader)
        return {};

    return reader (*editor);
}

void PlimParamInfo::setEditorHooks (EditorMaker maker, ValueTextReader reader)
{
    editorHooks() = { std::move (maker), std::move (reader) };
}
