#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The one reader of JSON that comes from outside the program (update documents, web service answers).
    The bytes must be strict UTF-8 within a size limit, nest at most maxDepth arrays and objects, and hold
    no number with more than maxDigits digits in a row or an exponent of more than maxExponentDigits
    (JUCE's reader would overflow on one); then JUCE's
    reader parses them. Static only; safe on any thread. */
class UntrustedJson
{
public:
    UntrustedJson() = delete;

    static constexpr size_t defaultMaxSize = 1024 * 1024;
    static constexpr int maxDepth = 32;
    static constexpr int maxDigits = 18;
    static constexpr int maxExponentDigits = 4;

    /** The document, or a void var (and the reason in error, when given) for no bytes, more than maxSize
        bytes, bytes that are not strict UTF-8 (a zero byte included), deeper nesting, a longer number or
        text that is not JSON. */
    static juce::var parse (const void* data, size_t size, size_t maxSize = defaultMaxSize,
                            juce::String* error = nullptr);
};
} // namespace cmn
