#pragma once

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
/** The light theme. */
class StandardLookAndFeel : public BaseLookAndFeel
{
public:
    StandardLookAndFeel();
    bool isDarkScheme() const override { return false; }
};
} // namespace cmn
