/*
 * Holds the product's fixed texts and splits a version text into major, minor and build numbers.
 * The constructor cuts the text at commas and dots and passes up to three pieces to a lenient
 * reader that ignores trailing letters. For example, "2.5b, 7" gives major 2, minor 5 and build 7.
 */
#include "cmn/app/Version.h"

#include "cmn/app/AppBase.h"

namespace cmn
{
namespace
{
    /** Decimal value of the leading number of a token: blanks and one sign may come first;
        a token without leading digits gives 0. */
    int leadingInteger (const juce::String& token)
    {
        auto p = token.getCharPointer();

        while (p.isWhitespace())
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        juce::int64 value = 0;

        // Stopping once the int limit is reached keeps the 64-bit value from overflowing on a long
        // run of digits; the clamp below then makes it fit an int.
        while (p.isDigit() && value < std::numeric_limits<int>::max())
        {
            value = value * 10 + (*p - '0');
            ++p;
        }

        value = juce::jmin (value, (juce::int64) std::numeric_limits<int>::max());
        return (int) (negative ? -value : value);
    }
} // namespace

Version::Version (const juce::String& text)
    : companyName ("Kestrum"),
      productName ("Kestrum Zoom"),
      applicationName ("Kestrum Zoom"),
      copyright (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2024-2026 Kestrum"))),
      windowTitle ("Kestrum Zoom"),
      versionText (text)
{
    if (auto* app = AppBase::getInstanceIfReady())
        editionSuffix = app->getEditionSuffix();

    juce::StringArray tokens;
    tokens.addTokens (text, ",.", {});

    for (auto& t : tokens)
        t = t.trim();

    // Blank pieces go before the count, so "1,,3" gives minor 3.
    tokens.removeEmptyStrings();

    if (tokens.size() >= 3)
        build = leadingInteger (tokens[2]);
    if (tokens.size() >= 2)
        minor = leadingInteger (tokens[1]);
    if (tokens.size() >= 1)
        major = leadingInteger (tokens[0]);
}
} // namespace cmn
