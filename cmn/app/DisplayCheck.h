#pragma once

#include <string>

namespace cmn
{
/** Why the program could show no window: no X display is named ($DISPLAY unset or empty), or the one
    named cannot be opened. Empty when the display opens. The framework itself would fall back to :0 and,
    failing that too, end without a word; the program entry asks this first, before anything else runs. */
std::string whyNoDisplay();
} // namespace cmn
