#include "cmn/app/DocBase.h"

namespace cmn
{
void DocBase::setChanged()
{
    modified.store (true);
    sendChangeMessage();
}

void DocBase::setModified (bool value)
{
    // exchange makes the compare-and-set one step when two threads race
    if (modified.exchange (value) != value)
        sendChangeMessage();
}
} // namespace cmn
