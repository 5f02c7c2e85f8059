#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PlimDevice;
class PlimRawPresetData;

/** The portable record of one patch: the family and model it came from, the firmware it was read
    with, its cell, name, description and its own copy of the patch bytes. Patch and backup files hold
    one "patch" element per record. */
class PlimPresetInfo
{
public:
    /** deviceId, deviceCode and cellIndex 0, empty texts, no raw data. */
    PlimPresetInfo();
    /** Releases the raw data. */
    virtual ~PlimPresetInfo();

    /** Fills the record from a device's cell: family id, device code, firmware, cell, the cell's patch
        name and description and a copy of its bytes (empty bytes when the cell holds none). */
    void fromDeviceCell (PlimDevice& device, int cell);
    /** The same with the name, description and bytes given by the caller; the bytes are copied. */
    void set (PlimDevice& device, int cell, const juce::String& name, const juce::String& description,
              const std::shared_ptr<PlimRawPresetData>& data);
    /** Holds a new copy of the given bytes (never the caller's object); empty bytes for none. */
    void setRawData (const std::shared_ptr<PlimRawPresetData>& data);

    /** Writes "devId", "devCode" (when not 0), "ver", "idx" (when not 0), "name" and "desc", and, when
        the record has raw data, appends a "data" child with "size", "hash" and "dump". Always true. */
    bool toXml (juce::XmlElement& patch) const;
    /** Reads a "patch" element. The first "data" child whose hash and size agree with its dump gives
        the bytes; with none the record holds empty bytes and the result is a failure with "The patch
        data is corrupt.". */
    juce::Result fromXml (const juce::XmlElement& patch);

    /** The text a "data" child's dump holds: each byte in lower-case hexadecimal without leading zeros,
        separated by ",". */
    static juce::String makeDump (const PlimRawPresetData& data);
    /** The 32-bit hash of a text: h = 31 x h + code point for every code point. */
    static juce::uint32 hashText (const juce::String& text) noexcept;

    /** Family id of the device the patch came from. */
    int getDeviceId() const noexcept { return deviceId; }
    /** Sets the family id. */
    void setDeviceId (int newId) noexcept { deviceId = newId; }
    /** The device's sub-type (the model within the family). */
    int getDeviceCode() const noexcept { return deviceCode; }
    /** Sets the device's sub-type. */
    void setDeviceCode (int newCode) noexcept { deviceCode = newCode; }
    /** The firmware text when the patch was taken. */
    const juce::String& getFirmware() const noexcept { return firmware; }
    /** Sets the firmware text. */
    void setFirmware (const juce::String& text) { firmware = text; }
    /** The cell the patch was taken from. */
    int getCellIndex() const noexcept { return cellIndex; }
    /** Sets the cell. */
    void setCellIndex (int cell) noexcept { cellIndex = cell; }
    /** The patch name. */
    const juce::String& getName() const noexcept { return name; }
    /** Sets the patch name. */
    void setName (const juce::String& text) { name = text; }
    /** The patch description. */
    const juce::String& getDescription() const noexcept { return description; }
    /** Sets the patch description. */
    void setDescription (const juce::String& text) { description = text; }
    /** The patch bytes (may be none). */
    const std::shared_ptr<PlimRawPresetData>& getRawData() const noexcept { return rawData; }

    /** The failure text of a patch element without usable data. */
    static const char* const corruptDataText;

private:
    int deviceId = 0;
    int deviceCode = 0;
    juce::String firmware;
    int cellIndex = 0;
    juce::String name;
    juce::String description;
    std::shared_ptr<PlimRawPresetData> rawData;
};
