/*
 * Validates UTF-8 and converts between raw bytes and juce::String. One sequence reader serves both
 * the strict check, which fails at the first bad sequence, and the lenient decoder, which drops
 * bad ones. UTF-16 decoding and encoding share one UTF-8 writer. Text is gathered as valid UTF-8
 * bytes before a juce::String is made from it.
 */
#include "cmn/core/Utf8Text.h"

namespace cmn
{
namespace
{
    // D800 to DFFF are surrogates, which have meaning only as pairs in UTF-16, and 10FFFF is the
    // last code point.
    bool isScalarValue (juce::uint32 c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

    /** The sequence at the start of [p, end): how many bytes it spans and, when it is valid, its value. A
        lead byte takes the continuation bytes that follow it, up to the count its pattern announces, so an
        invalid sequence is stepped over whole. */
    struct Sequence
    {
        // At least 1 even for an invalid byte, so a caller that steps by it always moves forward.
        size_t size = 1;
        bool valid = false;
        juce::uint32 value = 0;
    };

    // Reads p[0] unconditionally, so p must be before end.
    Sequence readSequence (const juce::uint8* p, const juce::uint8* end) noexcept
    {
        Sequence s;
        const auto lead = p[0];

        if (lead < 0x80)
        {
            s.valid = true;
            s.value = lead;
            return s;
        }

        size_t expected = 0;
        juce::uint32 value = 0;
        // The smallest value that needs this length. It refuses overlong forms: C0 80 would give
        // 0, below 0x80.
        juce::uint32 minimum = 0;

        if ((lead & 0xE0) == 0xC0)
        {
            expected = 2;
            value = lead & 0x1Fu;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            expected = 3;
            value = lead & 0x0Fu;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            expected = 4;
            value = lead & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return s; // a continuation byte on its own, or a lead of no valid length
        }

        size_t taken = 1;

        // E2 82 AC starts with 2, then gives 2 * 64 + 2 = 130 and 130 * 64 + 44 = 8364, which is
        // 20AC. In E2 82 41 the loop stops after two bytes, so 41 is read as a character of its
        // own.
        while (taken < expected && p + taken < end && (p[taken] & 0xC0) == 0x80)
            value = (value << 6) | (p[taken++] & 0x3Fu);

        s.size = taken;
        s.valid = taken == expected && value >= minimum && isScalarValue (value);
        s.value = value;
        return s;
    }

    // Expects a scalar value; E9, for example, becomes C3 A9.
    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out += (char)c;
        }
        else if (c < 0x800)
        {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
        else
        {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }

    juce::String fromValidUtf8 (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), (int)bytes.size());
    }
} // namespace

bool Utf8Text::isValid (const void* data, size_t size) noexcept
{
    // A null pointer passes only as empty text.
    if (data == nullptr)
        return size == 0;

    const auto* p = static_cast<const juce::uint8*> (data);
    const auto* end = p + size;

    while (p < end)
    {
        const auto s = readSequence (p, end);

        if (! s.valid)
            return false;

        p += s.size;
    }

    return true;
}

juce::String Utf8Text::decode (const void* data, size_t size)
{
    if (data == nullptr)
        return {};

    const auto* p = static_cast<const juce::uint8*> (data);
    const auto* end = p + size;
    std::string out;
    out.reserve (size);

    // A zero byte ends the text here, whereas isValid accepts it as an ordinary character.
    while (p < end && *p != 0)
    {
        const auto s = readSequence (p, end);

        // Invalid sequences leave nothing behind, not even a replacement character.
        if (s.valid)
            out.append (reinterpret_cast<const char*> (p), s.size);

        p += s.size;
    }

    return fromValidUtf8 (out);
}

juce::String Utf8Text::decodeUtf16 (const void* data, size_t size, bool bigEndian)
{
    if (data == nullptr)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    // An odd last byte is ignored: 5 bytes hold 2 units.
    const auto numUnits = size / 2;

    // Byte by byte: the text may start at any offset of its buffer.
    auto unitAt = [&] (size_t i) -> juce::uint32
    {
        const juce::uint32 first = bytes[2 * i];
        const juce::uint32 second = bytes[2 * i + 1];
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };

    std::string out;
    out.reserve (numUnits);

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto unit = unitAt (i);

        if (unit == 0)
            break;

        // The bound on i + 1 keeps a high surrogate in the last unit from reading past the data.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < numUnits)
        {
            const auto next = unitAt (i + 1);

            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal. The extra
                // increment skips the second half of the pair.
                appendUtf8 (out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }

        // An unpaired surrogate fails this test and is dropped; the unit after it is then read on
        // its own.
        if (isScalarValue (unit))
            appendUtf8 (out, unit);
    }

    return fromValidUtf8 (out);
}

std::string Utf8Text::encode (const juce::String& text, size_t maxBytes)
{
    std::string out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = (juce::uint32)p.getAndAdvance();

        if (! isScalarValue (c))
            continue;

        const auto before = out.size();
        appendUtf8 (out, c);

        // The character that crosses the limit is removed whole, so the result never ends inside a
        // sequence. With a limit of 2, "a" followed by E9 would need 3 bytes and yields "a".
        if (out.size() > maxBytes)
        {
            out.resize (before);
            break;
        }
    }

    return out;
}
} // namespace cmn
