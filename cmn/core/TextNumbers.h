#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** The usual decimal reading of a text: blanks and one sign may come first, then the leading
    digits are taken; a text without leading digits gives 0. An overlong number keeps its low
    32 bits rather than overflowing. */
int parseLeadingInteger (const juce::String& text) noexcept;
} // namespace cmn
