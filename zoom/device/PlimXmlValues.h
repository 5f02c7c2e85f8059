#pragma once

#include <juce_core/juce_core.h>

/** How the effect descriptions, the favourite ranks file and the patch elements turn attribute texts
    into values. Every reader looks the attribute up by its exact name and takes the first one of that
    name; a missing attribute gives the stated default. Static only. */
class PlimXmlValues
{
public:
    PlimXmlValues() = delete;

    /** Every hexadecimal digit of the text in order, every other character skipped, accumulated into
        the low 32 bits: "0x1A", "1a" and "0x001a" all give 26; a text without digits gives 0. */
    static juce::uint32 parseHex (const juce::String& text) noexcept;

    /** The hexadecimal value of an attribute; 0 when it is absent. */
    static juce::uint32 getHex (const juce::XmlElement& element, const juce::StringRef name);

    /** Leading blanks skipped, an optional sign, then decimal digits up to the first other character
        ("0x10" gives 0). */
    static int parseDecimal (const juce::String& text) noexcept;

    /** The decimal value of an attribute, or the default when it is absent. */
    static int getDecimal (const juce::XmlElement& element, const juce::StringRef name, int defaultValue);

    /** True when the first character after leading blanks is 1, t, T, y or Y; the default when the
        attribute is absent. */
    static bool getBool (const juce::XmlElement& element, const juce::StringRef name, bool defaultValue);

    /** The decimal floating-point value of an attribute, or the default when it is absent. */
    static double getReal (const juce::XmlElement& element, const juce::StringRef name, double defaultValue);

    /** The attribute's text unchanged; empty when it is absent. */
    static juce::String getText (const juce::XmlElement& element, const juce::StringRef name);
};
