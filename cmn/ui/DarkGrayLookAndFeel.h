#pragma once

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
/** The dark theme. */
class DarkGrayLookAndFeel : public BaseLookAndFeel
{
public:
    DarkGrayLookAndFeel();
    bool isDarkScheme() const override { return true; }
};
} // namespace cmn
