/*
 * Declares the look-and-feel that sets its colours on construction and answers true to both dark
 * queries.
 */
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
    bool getDarkFlag() const override { return darkFlag; }

private:
    bool darkFlag = true;
};
} // namespace cmn
