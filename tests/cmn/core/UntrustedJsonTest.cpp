/*
 * Checks that UntrustedJson::parse() returns sound documents as JUCE values and refuses the rest
 * with a void value and a reason. Each test goes through parseText(), which passes bytes, length,
 * size limit and an optional error string. The table of refusals pairs many of its limits with a
 * neighbour just inside them, so a limit that moves by one shows up.
 */
#include "cmn/core/UntrustedJson.h"

#include <gtest/gtest.h>

namespace
{
// Passes the length explicitly, so a zero byte inside the text reaches the parser instead of
// ending the document early.
juce::var parseText (const std::string& text, juce::String* error = nullptr,
                     size_t maxSize = cmn::UntrustedJson::defaultMaxSize)
{
    return cmn::UntrustedJson::parse (text.data(), text.size(), maxSize, error);
}
} // namespace

TEST (UntrustedJson, DocumentsComeBackAsJuceReadsThem)
{
    const auto document = parseText ("{\"name\":\"caf\xC3\xA9 [{\\\"\",\"n\":123456789012345678,\"x\":-1.5e3,"
                                     "\"list\":[1,2,{\"deep\":true}]}");
    ASSERT_TRUE (document.isObject());
    EXPECT_EQ (document["name"].toString(), juce::String::fromUTF8 ("caf\xC3\xA9 [{\""));
    // The number is above 2^53, where a double can no longer hold every integer, so an exact match
    // shows that it was kept as a 64-bit integer on the way.
    EXPECT_EQ ((juce::int64)document["n"], 123456789012345678LL);
    EXPECT_DOUBLE_EQ ((double)document["x"], -1500.0);
    ASSERT_EQ (document["list"].size(), 3);
    EXPECT_TRUE ((bool)document["list"][2]["deep"]);

    // Digits and brackets inside strings are text, not numbers or nesting.
    EXPECT_TRUE (parseText ("[\"" + std::string (40, '7') + std::string (40, '[') + "\"]").isArray());
}

TEST (UntrustedJson, HostileOrBrokenDocumentsAreRefusedWithAReason)
{
    // The depth limit is 32: one bracket pair more is refused, exactly 32 is read.
    const std::string deep = std::string (33, '[') + std::string (33, ']');
    const std::string deepEnough = std::string (32, '[') + std::string (32, ']');
    // A number may have 18 digits before the point and 4 in its exponent, whose sign does not
    // count: "1.5e-3000" passes, "1110E55555" does not. The exponent is measured even where no
    // digit stands between point and "e". The row with a zero byte gives its length, 4, because
    // the string would otherwise end at that byte.
    const struct
    {
        const char* what;
        std::string text;
        size_t maxSize;
        const char* reason; // "" when the document is read
    } cases[] = {
        { "empty", "", 1024, "the document is empty" },
        { "over the size limit", "[1,2,3]", 6, "the document is too large" },
        { "at the size limit", "[1,2,3]", 7, "" },
        { "invalid UTF-8", "[\"\xC0\xAF\"]", 1024, "the document is not UTF-8 text" },
        { "a zero byte", std::string ("[1]\0", 4), 1024, "the document is not UTF-8 text" },
        { "nested 33 deep", deep, 1024, "the document nests too deeply" },
        { "nested 32 deep", deepEnough, 1024, "" },
        { "a 19-digit number", "[1234567890123456789]", 1024, "a number is too long" },
        { "19 digits before a fraction", "[1234567890123456789.5]", 1024, "a number is too long" },
        { "an 18-digit number", "[123456789012345678]", 1024, "" },
        { "a five-digit exponent", "[1110E55555]", 1024, "a number is too long" },
        { "a four-digit exponent with a sign", "[1.5e-3000]", 1024, "" },
        { "an exponent after a fraction", "[2.5E+300]", 1024, "" },
        { "a long exponent right after the point", "[0.e6011111111111]", 1024, "a number is too long" },
        { "a long exponent after a bare point", "[00.E0010000100000]", 1024, "a number is too long" },
        { "a short exponent right after the point", "[1.e5]", 1024, "" },
        { "a minus sign before a text of digits", "{\"a\":-\"28888888888888888888888\"}", 1024,
          "a number is malformed" },
        { "a minus sign at the end", "[1,-", 1024, "a number is malformed" },
        { "a minus sign, a space and digits", "[- 12]", 1024, "" },
        { "a text in single quotes hiding a quote", "['\"', 12345678901234567890123, '\"']", 1024,
          "the document is not JSON" },
        { "minus signs and quotes inside texts", "[\"-'x\", -1.5e-3]", 1024, "" },
        { "not JSON", "{name: 1}", 1024, "?" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // New for each row, so a reason left over from the row before cannot satisfy the checks.
        juce::String error;
        const auto document = parseText (c.text, &error, c.maxSize);

        if (c.reason[0] == 0)
        {
            EXPECT_FALSE (document.isVoid());
            EXPECT_TRUE (error.isEmpty());
        }
        else
        {
            EXPECT_TRUE (document.isVoid());
            // The question mark stands for any reason at all: the wording is left open here and
            // only has to be present.
            if (std::string (c.reason) == "?")
                EXPECT_TRUE (error.isNotEmpty());
            else
                EXPECT_EQ (error, c.reason);
        }
    }
}
