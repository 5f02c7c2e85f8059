/*
 * Turns XML attribute texts into numbers, flags and strings without reporting malformed input. The
 * number and flag getters test for the attribute first, so the default stands only for an absent
 * one and a present but unusable text is still parsed.
 */
#include "zoom/device/PlimXmlValues.h"

#include "cmn/core/TextNumbers.h"

juce::uint32 PlimXmlValues::parseHex (const juce::String& text) noexcept
{
    juce::uint32 result = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // A character that is no digit gives -1 and is skipped. Beyond eight digits the shift
        // pushes out the earliest: "123456789" gives 0x23456789.
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);

        if (digit >= 0)
            result = (result << 4) | (juce::uint32)digit;
    }

    return result;
}

juce::uint32 PlimXmlValues::getHex (const juce::XmlElement& element, const juce::StringRef name)
{
    return element.hasAttribute (name) ? parseHex (element.getStringAttribute (name)) : 0;
}

int PlimXmlValues::parseDecimal (const juce::String& text) noexcept { return cmn::parseLeadingInteger (text); }

int PlimXmlValues::getDecimal (const juce::XmlElement& element, const juce::StringRef name, int defaultValue)
{
    return element.hasAttribute (name) ? parseDecimal (element.getStringAttribute (name)) : defaultValue;
}

bool PlimXmlValues::getBool (const juce::XmlElement& element, const juce::StringRef name, bool defaultValue)
{
    if (! element.hasAttribute (name))
        return defaultValue;

    // An empty or blank text has the null character here, so it reads as false, not as the
    // default.
    const auto first = element.getStringAttribute (name).trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

double PlimXmlValues::getReal (const juce::XmlElement& element, const juce::StringRef name, double defaultValue)
{
    return element.hasAttribute (name) ? element.getStringAttribute (name).getDoubleValue() : defaultValue;
}

juce::String PlimXmlValues::getText (const juce::XmlElement& element, const juce::StringRef name)
{
    return element.getStringAttribute (name);
}
