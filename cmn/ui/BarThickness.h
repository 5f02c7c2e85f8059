#pragma once

namespace cmn
{
/** The thickness of toolbars and of collapsed side panels, from the default look-and-feel's
    font-height unit h: roundToInt (roundToInt (1.7 h) + 0.03333 h) times the scale, worked in
    single precision with halves rounded to even (32 for the default font at scale 1). */
int getBarThickness (float scale = 1.0f);
} // namespace cmn
