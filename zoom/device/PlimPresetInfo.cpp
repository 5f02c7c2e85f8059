/*
 * Carries one patch cell between a device, an in-memory record and an XML element. Both ways of
 * filling it from a device end in setRawData, which stores a copy of the bytes. toXml writes those
 * bytes as hex text with their count and a hash of that text, and fromXml accepts only a data
 * element in which both agree, so makeDump, hashText and fromXml must change together.
 */
#include "zoom/device/PlimPresetInfo.h"

#include "zoom/device/PlimDevice.h"
#include "zoom/device/PlimRawPresetData.h"
#include "zoom/device/PlimXmlValues.h"

const char* const PlimPresetInfo::corruptDataText = "The patch data is corrupt.";

PlimPresetInfo::PlimPresetInfo() = default;

PlimPresetInfo::~PlimPresetInfo() = default;

void PlimPresetInfo::fromDeviceCell (PlimDevice& device, int cell)
{
    set (device, cell, device.getPresetName (cell), device.getPresetDescription (cell), device.getCellData (cell));
}

void PlimPresetInfo::set (PlimDevice& device, int cell, const juce::String& newName, const juce::String& newDescription,
                          const std::shared_ptr<PlimRawPresetData>& data)
{
    deviceId = device.getDeviceId();
    deviceCode = device.getDeviceCode();
    firmware = device.getFirmwareVersion();
    cellIndex = cell;
    name = newName;
    description = newDescription;
    setRawData (data);
}

void PlimPresetInfo::setRawData (const std::shared_ptr<PlimRawPresetData>& data)
{
    // A record always owns its bytes; a cell without a patch gives an empty patch rather than none,
    // so that a backup holding it still reads back.
    rawData = data != nullptr ? data->copy() : std::make_shared<PlimRawPresetData>();
}

juce::String PlimPresetInfo::makeDump (const PlimRawPresetData& data)
{
    juce::String dump;
    // Three characters per byte is the most needed: two hex digits and a comma.
    dump.preallocateBytes ((size_t)data.getSize() * 3);

    for (int i = 0; i < data.getSize(); ++i)
    {
        if (i > 0)
            dump << ',';

        // Digits are not padded, so the bytes 0A FF 00 give "a,ff,0".
        dump << juce::String::toHexString ((int)data.getData()[i]);
    }

    return dump;
}

// Multiplies by 31 and adds each character, wrapping at 32 bits: "ab" gives 97 * 31 + 98 = 3105,
// and an empty text gives 0. Changing it would make stored patches fail the hash test in fromXml.
juce::uint32 PlimPresetInfo::hashText (const juce::String& text) noexcept
{
    juce::uint32 hash = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        hash = 31u * hash + (juce::uint32)*p;

    return hash;
}

bool PlimPresetInfo::toXml (juce::XmlElement& patch) const
{
    patch.setAttribute ("devId", deviceId);

    // A zero code, like a zero index below, is left out; fromXml passes 0 as the fallback for
    // both.
    if (deviceCode != 0)
        patch.setAttribute ("devCode", deviceCode);

    patch.setAttribute ("ver", firmware);

    if (cellIndex != 0)
        patch.setAttribute ("idx", cellIndex);

    patch.setAttribute ("name", name);
    patch.setAttribute ("desc", description);

    if (rawData != nullptr)
    {
        const auto dump = makeDump (*rawData);
        auto* data = patch.createNewChildElement ("data");
        data->setAttribute ("size", rawData->getSize());
        // Widening the unsigned hash to 64 bits keeps it positive, so it is written with at most
        // eight hex digits.
        data->setAttribute ("hash", juce::String::toHexString ((juce::int64)hashText (dump)));
        data->setAttribute ("dump", dump);
    }

    return true;
}

// The descriptive fields are filled even when the result is a failure; only the patch bytes depend
// on the checks.
juce::Result PlimPresetInfo::fromXml (const juce::XmlElement& patch)
{
    rawData.reset();

    deviceId = PlimXmlValues::getDecimal (patch, "devId", 0);
    deviceCode = PlimXmlValues::getDecimal (patch, "devCode", 0);
    firmware = PlimXmlValues::getText (patch, "ver");
    cellIndex = PlimXmlValues::getDecimal (patch, "idx", 0);
    name = PlimXmlValues::getText (patch, "name");
    description = PlimXmlValues::getText (patch, "desc");

    // The first element that passes both checks wins; a failing one is skipped and the next is
    // tried.
    for (auto* data : patch.getChildWithTagNameIterator ("data"))
    {
        const auto size = PlimXmlValues::getDecimal (*data, "size", 0);
        const auto expected = PlimXmlValues::getHex (*data, "hash");
        const auto dump = PlimXmlValues::getText (*data, "dump");

        if (expected != hashText (dump))
            continue;

        juce::StringArray tokens;

        // A patch of no bytes has an empty dump, which must count as zero tokens to match size 0.
        if (dump.isNotEmpty())
            tokens.addTokens (dump, ",", {});

        // The count must match exactly: "a,ff,0" needs size 3.
        if (tokens.size() != size)
            continue;

        juce::Array<juce::uint8> bytes;
        bytes.ensureStorageAllocated (tokens.size());

        for (const auto& token : tokens)
            bytes.add ((juce::uint8) (PlimXmlValues::parseHex (token) & 0xFF));

        rawData = std::make_shared<PlimRawPresetData> (bytes.getRawDataPointer(), bytes.size());
        return juce::Result::ok();
    }

    // Leaves an empty patch instead of a null pointer, so a later toXml still writes a data
    // element.
    rawData = std::make_shared<PlimRawPresetData>();
    return juce::Result::fail (corruptDataText);
}
