#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Strict reading of text that comes from outside (files, pedals, downloads): UTF-8 as the standard
    defines it (no overlong forms, no surrogates, nothing above U+10FFFF) and UTF-16 read byte by byte,
    so text at any offset of a buffer is read safely. Static only. */
class Utf8Text
{
public:
    Utf8Text() = delete;

    /** True when the bytes are valid UTF-8 throughout (an empty range is valid; zero bytes are valid). */
    static bool isValid (const void* data, size_t size) noexcept;

    /** The valid characters of the bytes, up to the first zero byte or the end. Every invalid sequence
        (an overlong form, a surrogate, a value above U+10FFFF, a cut sequence or a stray byte) is
        dropped whole, so the result's UTF-8 form is always valid. */
    static juce::String decode (const void* data, size_t size);

    /** The characters of UTF-16 code units in the given byte order, up to the first zero unit or the
        end (an odd last byte is ignored). Surrogate pairs are joined; unpaired surrogates are dropped. */
    static juce::String decodeUtf16 (const void* data, size_t size, bool bigEndian);

    /** The text's characters re-encoded as UTF-8, at most maxBytes bytes of whole characters; a
        character that is not a valid code point is left out. */
    static std::string encode (const juce::String& text, size_t maxBytes = std::string::npos);
};
} // namespace cmn
