#include "cmn/core/UntrustedJson.h"

#include "cmn/core/Utf8Text.h"

#include <cstring>

namespace cmn
{
namespace
{
    /** Empty when the text's nesting and numbers are within the limits, else the reason. Strings are skipped
        with their escapes, so brackets and digits inside them count for nothing. */
    juce::String checkShape (const char* text, size_t size)
    {
        int depth = 0, digits = 0;
        bool inString = false, escaped = false, inNumber = false, inExponent = false;

        for (size_t i = 0; i < size; ++i)
        {
            const char c = text[i];

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
                continue;
            }

            if (c >= '0' && c <= '9')
            {
                // JUCE reads an exponent into an int: a few digits are all a real number needs.
                if (++digits > (inExponent ? UntrustedJson::maxExponentDigits : UntrustedJson::maxDigits))
                    return "a number is too long";
                inNumber = true;
                continue;
            }

            // An exponent may follow the point directly ("0.e5"): the reader takes it all the same.
            if ((c == 'e' || c == 'E') && inNumber && ! inExponent)
            {
                inExponent = true;
                digits = 0;
                continue;
            }

            if ((c == '+' || c == '-') && inExponent && digits == 0)
                continue;

            // JUCE's reader takes whatever follows a minus sign as the number's first digit, and reads texts in
            // single quotes, which this scan would not skip: neither is JSON, so both are refused.
            if (c == '-')
            {
                auto next = i + 1;
                while (next < size &&
                       (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n'))
                    ++next;
                if (next == size || text[next] < '0' || text[next] > '9')
                    return "a number is malformed";
            }
            else if (c == '\'')
            {
                return "the document is not JSON";
            }

            if (c == '.' && inNumber && ! inExponent)
            {
                digits = 0;
                continue;
            }

            digits = 0;
            inNumber = inExponent = false;

            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > UntrustedJson::maxDepth)
                    return "the document nests too deeply";
            }
            else if (c == ']' || c == '}')
                --depth;
        }

        return {};
    }
} // namespace

juce::var UntrustedJson::parse (const void* data, size_t size, size_t maxSize, juce::String* error)
{
    const auto refuse = [error] (const juce::String& reason)
    {
        if (error != nullptr)
            *error = reason;
        return juce::var();
    };

    if (data == nullptr || size == 0)
        return refuse ("the document is empty");

    if (size > maxSize)
        return refuse ("the document is too large");

    const auto* text = static_cast<const char*> (data);

    if (! Utf8Text::isValid (text, size) || std::memchr (text, 0, size) != nullptr)
        return refuse ("the document is not UTF-8 text");

    if (const auto shape = checkShape (text, size); shape.isNotEmpty())
        return refuse (shape);

    juce::var result;
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text, (int)size), result);

    if (parsed.failed())
        return refuse (parsed.getErrorMessage());

    return result;
}
} // namespace cmn
