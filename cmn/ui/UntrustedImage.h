#pragma once

#include <cstddef>

namespace cmn
{
/** Checks on pictures that come from outside (a download) before JUCE's decoder sees them.

    JUCE's JPEG reader lets libjpeg carry on after a fatal error (its error handler returns instead of
    leaving the decoder) and moves its read position past the end of the data when a marker claims more
    bytes than are left; a damaged JPEG can crash it. */
namespace UntrustedImage
{
    /** True when the bytes hold a JPEG that libjpeg reads from its header to its last line, in the colours
        JUCE asks for, without an error and without running out of data. JUCE decodes such a JPEG safely. */
    bool isSoundJpeg (const void* data, std::size_t size);

    /** True when the bytes begin as a JPEG does. */
    bool looksLikeJpeg (const void* data, std::size_t size);
} // namespace UntrustedImage
} // namespace cmn
