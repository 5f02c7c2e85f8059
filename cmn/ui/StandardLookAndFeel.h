#pragma once

#include "cmn/ui/BaseLookAndFeel.h"

namespace cmn
{
/** The light theme: the base palette with bluish hover and selection colours. */
class StandardLookAndFeel : public BaseLookAndFeel
{
public:
    StandardLookAndFeel();
};
} // namespace cmn
